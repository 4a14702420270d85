<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="Numero" fieldtype="i4"/><FIELD attrname="Lote" fi