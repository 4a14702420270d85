/*
 * Builds the draw report's layout object with its object name.
 */
#include "UnitSantinho.h"

TFormSantinho* FormSantinho = nullptr;

TFormSantinho::TFormSantinho(QObject* parent) : QObject(parent) { setObjectName("FormSantinho"); }
