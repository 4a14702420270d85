#pragma once
// Selecting the card base of a month and year (the model side of SelecionaBase; the window writes
// the period text into its labels).

#include <QString>

#include "Services.h"

namespace qv {

// True for months 1..12 and years 2024..2050.
bool periodAccepted(int month, int year);

// Rows by which the stored records are rotated for an accepted period: 0..99,998, different for
// every accepted period.
int periodOffset(int month, int year);

// "MM/AAAA": the month with two digits, a slash, the year.
QString periodText(int month, int year);

// Refuses a month outside 1..12 (tested first) or a year outside 2024..2050 with one message and
// returns false, changing nothing. Otherwise reloads the hundred blocks, rotates rows 1..99,999 of
// BaseCartelas for the period (card j gets stored record ((p + j - 1) mod 99,999) + 1, through
// BaseCartelasAux), writes the period text to *periodTextOut (when given) and returns true.
bool selecionaBase(int month, int year, DialogService& dialogs, QString* periodTextOut);

}  // namespace qv
