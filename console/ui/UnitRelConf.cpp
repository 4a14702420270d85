/*
 * Builds the card check sheet's layout object with its object name.
 */
#include "UnitRelConf.h"

TFormRelConf* FormRelConf = nullptr;

TFormRelConf::TFormRelConf(QObject* parent) : QObject(parent) { setObjectName("FormRelConf"); }
