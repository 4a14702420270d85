/*
 * Defines the two card tables; static storage starts them zero-filled.
 */
#include "BaseCartelas.h"

RegistroCartela BaseCartelas[kBaseRows + 1];
RegistroCartela BaseCartelasAux[kBaseRows + 1];
