#pragma once
// The card base: one table of 100,000 rows for the whole process, rows indexed from 1.
// Row n holds the record of card n for the period selected last; row 100,000 stays empty.

#include <cstddef>

// One row: a length byte and up to 100 single-byte characters (101 bytes, no padding).
struct RegistroCartela {
    unsigned char len;
    char text[100];
};
static_assert(sizeof(RegistroCartela) == 101, "a row is a length byte and 100 characters");

inline constexpr int kBaseRows = 100000;  // rows 1..100000
inline constexpr int kCardCount = 99999;  // rows that hold cards

// Index n is row n; index 0 is never used. Zero-filled at start: every row the empty text.
extern RegistroCartela BaseCartelas[kBaseRows + 1];
extern RegistroCartela BaseCartelasAux[kBaseRows + 1];
