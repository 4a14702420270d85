/*
 * Lists the card base's loader blocks once as an X-macro, each entry giving a three-digit block
 * number, a first row and a row count, and expands that list here into the constexpr array
 * kBlocks. A constexpr walk over the array, checked by static_assert, stops the build unless the
 * blocks run back to back from row 1 and end just before row 100,000.
 */
#pragma once
// The hundred loader blocks of the card base: block number (three digits, for names), first row, rows.
// One list for the loaders, the build-time checker and the tests, so they cannot disagree.

#define QV_CARD_BLOCKS(X) \
    X(001, 1, 999)        \
    X(002, 1000, 1000)    \
    X(003, 2000, 1000)    \
    X(004, 3000, 1001)    \
    X(005, 4001, 999)     \
    X(006, 5000, 1000)    \
    X(007, 6000, 1000)    \
    X(008, 7000, 1000)    \
    X(009, 8000, 1000)    \
    X(010, 9000, 1000)    \
    X(011, 10000, 1000)   \
    X(012, 11000, 1000)   \
    X(013, 12000, 1001)   \
    X(014, 13001, 999)    \
    X(015, 14000, 1000)   \
    X(016, 15000, 1000)   \
    X(017, 16000, 1001)   \
    X(018, 17001, 999)    \
    X(019, 18000, 1000)   \
    X(020, 19000, 1000)   \
    X(021, 20000, 1000)   \
    X(022, 21000, 1000)   \
    X(023, 22000, 1000)   \
    X(024, 23000, 1000)   \
    X(025, 24000, 1000)   \
    X(026, 25000, 1000)   \
    X(027, 26000, 1000)   \
    X(028, 27000, 1000)   \
    X(029, 28000, 1000)   \
    X(030, 29000, 1000)   \
    X(031, 30000, 1000)   \
    X(032, 31000, 1000)   \
    X(033, 32000, 1000)   \
    X(034, 33000, 1000)   \
    X(035, 34000, 1000)   \
    X(036, 35000, 1000)   \
    X(037, 36000, 1000)   \
    X(038, 37000, 1000)   \
    X(039, 38000, 1000)   \
    X(040, 39000, 1000)   \
    X(041, 40000, 1000)   \
    X(042, 41000, 1000)   \
    X(043, 42000, 1000)   \
    X(044, 43000, 1000)   \
    X(045, 44000, 1000)   \
    X(046, 45000, 1000)   \
    X(047, 46000, 1000)   \
    X(048, 47000, 1000)   \
    X(049, 48000, 1000)   \
    X(050, 49000, 1000)   \
    X(051, 50000, 1000)   \
    X(052, 51000, 1000)   \
    X(053, 52000, 1000)   \
    X(054, 53000, 1000)   \
    X(055, 54000, 1000)   \
    X(056, 55000, 1000)   \
    X(057, 56000, 1000)   \
    X(058, 57000, 1000)   \
    X(059, 58000, 1000)   \
    X(060, 59000, 1000)   \
    X(061, 60000, 1000)   \
    X(062, 61000, 1000)   \
    X(063, 62000, 1000)   \
    X(064, 63000, 1000)   \
    X(065, 64000, 1000)   \
    X(066, 65000, 1000)   \
    X(067, 66000, 1000)   \
    X(068, 67000, 1000)   \
    X(069, 68000, 1000)   \
    X(070, 69000, 1000)   \
    X(071, 70000, 1000)   \
    X(072, 71000, 1000)   \
    X(073, 72000, 1000)   \
    X(074, 73000, 1000)   \
    X(075, 74000, 1000)   \
    X(076, 75000, 1000)   \
    X(077, 76000, 1000)   \
    X(078, 77000, 1000)   \
    X(079, 78000, 1000)   \
    X(080, 79000, 1000)   \
    X(081, 80000, 1000)   \
    X(082, 81000, 1000)   \
    X(083, 82000, 1000)   \
    X(084, 83000, 1000)   \
    X(085, 84000, 1000)   \
    X(086, 85000, 1000)   \
    X(087, 86000, 1000)   \
    X(088, 87000, 1000)   \
    X(089, 88000, 1000)   \
    X(090, 89000, 1000)   \
    X(091, 90000, 1000)   \
    X(092, 91000, 1000)   \
    X(093, 92000, 1000)   \
    X(094, 93000, 1000)   \
    X(095, 94000, 1000)   \
    X(096, 95000, 1000)   \
    X(097, 96000, 1000)   \
    X(098, 97000, 1000)   \
    X(099, 98000, 1000)   \
    X(100, 99000, 1000)

namespace cardbase {

// One block's span of rows, in the form the tiling check walks.
struct BlockRange {
    int first;  // first row the block writes
    int count;  // rows it writes
};

// Drops the block number and keeps only first and count; the trailing comma is allowed inside the
// braced list.
#define QV_BLOCK_RANGE(num, first, count) {first, count},
// Entries keep the list's order, so kBlocks[0] is block 001 and kBlocks[99] is block 100.
inline constexpr BlockRange kBlocks[] = {QV_CARD_BLOCKS(QV_BLOCK_RANGE)};
#undef QV_BLOCK_RANGE

// Counted from the array, so adding or removing a line in the list changes it and trips the
// assertion below.
inline constexpr int kBlockCount = static_cast<int>(sizeof(kBlocks) / sizeof(kBlocks[0]));

// The blocks write rows 1..99,999, each once, in ascending order, and never row 100,000.
constexpr bool blocksTileTheBase() {
    // The row the next block must start on; the first block must begin at row 1.
    int next = 1;
    for (const BlockRange& b : kBlocks) {
        // Catches a gap, an overlap, blocks out of order and a block with no rows: block 005 must
        // start at 4001 because block 004 covers rows 3000 to 4000.
        if (b.first != next || b.count < 1) return false;
        next += b.count;
    }
    // The last block, 99000 plus 1000, leaves next at 100000, so row 99,999 is the last one
    // written.
    return next == 100000;
}
static_assert(kBlockCount == 100, "a hundred blocks");
static_assert(blocksTileTheBase(), "blocks cover rows 1..99,999 without gap or overlap");

}  // namespace cardbase
