<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="Numero" fieldtype="i4"/><FIELD attrname="Lote" fieldtype="i4"/><FIELD attrname="Lan" fieldtype="i4"/><FIELD attrname="Regional" fieldtype="i4"/>
</FIELDS><PARAMS/></METADATA>
<ROWDATA>
<ROW Numero="1" Lote="0" Lan="0" Regional="0"/>
<ROW Numero="7" Lote="12" Lan="3" Regional="4"/>
<ROW Numero="9"/>
</ROWDATA>
</DATAPACKET>
