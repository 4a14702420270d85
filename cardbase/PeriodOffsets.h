#pragma once
// How far the stored card sequence is rotated for each month and year. These four constants belong
// with the card records: changing them changes which record every card number designates.
// The build-time checker proves that every accepted period gets an offset in 0..99,998 and that the
// 324 periods get 324 different offsets.

#include <cstdint>

namespace cardbase {

inline constexpr int kReferenceYear = 2050;
inline constexpr int kReferenceMonth = 12;
inline constexpr int kYearStep = 3691;  // rows of rotation per year before the reference year
inline constexpr int kMonthStep = 283;  // rows of rotation per month before the reference month

inline constexpr int kFirstYear = 2024;
inline constexpr int kLastYear = 2050;

// Offset for an accepted period (month 1..12, year kFirstYear..kLastYear), in 32-bit signed arithmetic.
constexpr std::int32_t rotationOffset(std::int32_t month, std::int32_t year) {
    return (kReferenceYear - year) * kYearStep + (kReferenceMonth - month) * kMonthStep;
}

}  // namespace cardbase
