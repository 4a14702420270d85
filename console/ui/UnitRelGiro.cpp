/*
 * Builds the lucky spin report's layout object with its object name.
 */
#include "UnitRelGiro.h"

TFormRelGiro* FormRelGiro = nullptr;

TFormRelGiro::TFormRelGiro(QObject* parent) : QObject(parent) { setObjectName("FormRelGiro"); }
