// The card base: the hundred loader blocks against the committed data files, and the selection
// of a period (refusals, rotation, period text).

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "BaseCartelas.h"
#include "BlockTable.h"
#include "CardBaseSelection.h"
#include "Loaders.h"
#include "TestDoubles.h"

namespace {

// The block number is zero-padded to three digits, so block 7 becomes "/bloco007.txt" under the
// data directory.
std::string blockFile(int block) {
    char name[32];
    std::snprintf(name, sizeof name, "/bloco%03d.txt", block);
    return std::string(QV_CARDBASE_DATA_DIR) + name;
}

// Stored records 1..99,999 read from the data files (index 0 unused).
const std::vector<std::string>& storedRecords() {
    // The records are built once per run. Slot 0 is a placeholder so that index s is stored record
    // s, and lines are appended in block order with their line ends trimmed.
    static const std::vector<std::string> records = [] {
        std::vector<std::string> all(1);
        for (int b = 1; b <= 100; ++b) {
            QFile f(QString::fromStdString(blockFile(b)));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << blockFile(b);
            while (!f.atEnd()) all.push_back(f.readLine().trimmed().toStdString());
        }
        return all;
    }();
    return records;
}

// len gives the length because text carries no terminator.
std::string rowText(const RegistroCartela& row) { return std::string(row.text, row.len); }

// The whole row is compared byte for byte with a zero-initialised one, so len, text and padding
// must all be zero, as clearTables leaves them.
bool rowIsEmpty(const RegistroCartela& row) {
    static const RegistroCartela empty{};
    return std::memcmp(&row, &empty, sizeof row) == 0;
}

// Every row 1..99,999 holds stored record ((p + j - 1) mod 99,999) + 1, whole (in both tables
// after a selection); row 100,000 of both stays empty.
void expectRotatedBy(int p, bool auxToo = true) {
    // ASSERT inside the loop stops at the first wrong row instead of reporting up to 99,999
    // failures.
    const auto& stored = storedRecords();
    ASSERT_EQ(stored.size(), 100000u);
    for (int j = 1; j <= kCardCount; ++j) {
        // For example p = 99,079 and j = 921 give (99,079 + 920) mod 99,999 + 1 = 1, so row 921
        // holds the first stored record.
        const int s = (p + j - 1) % kCardCount + 1;
        ASSERT_EQ(BaseCartelas[j].len, 100) << "row " << j;
        ASSERT_EQ(rowText(BaseCartelas[j]), stored[s]) << "row " << j << ", offset " << p;
        if (auxToo) {
            ASSERT_EQ(std::memcmp(&BaseCartelasAux[j], &BaseCartelas[j], sizeof(RegistroCartela)), 0) << j;
        }
    }
    EXPECT_TRUE(rowIsEmpty(BaseCartelas[kBaseRows]));
    EXPECT_TRUE(rowIsEmpty(BaseCartelasAux[kBaseRows]));
}

void clearTables() {
    // The tables are global and shared by every test here, so tests zero them to keep earlier
    // results from passing for new ones.
    std::memset(BaseCartelas, 0, sizeof BaseCartelas);
    std::memset(BaseCartelasAux, 0, sizeof BaseCartelasAux);
}

// Rows 0..kBaseRows of both tables are copied when the snapshot is built; unchanged() compares
// those copies with the full arrays byte for byte.
struct Snapshot {
    std::vector<RegistroCartela> base{BaseCartelas, BaseCartelas + kBaseRows + 1};
    std::vector<RegistroCartela> aux{BaseCartelasAux, BaseCartelasAux + kBaseRows + 1};
    bool unchanged() const {
        return std::memcmp(base.data(), BaseCartelas, sizeof BaseCartelas) == 0 &&
               std::memcmp(aux.data(), BaseCartelasAux, sizeof BaseCartelasAux) == 0;
    }
};

// first and count are the rows this loader is expected to write, checked against the table by
// EachBlockWritesExactlyItsOwnRows.
struct Loader {
    void (*load)();
    int first;
    int count;
};
// QV_CARD_BLOCKS expands this macro once per block, turning each CarregaBlocoN into one table
// entry; the #undef keeps the macro from leaking past the table.
#define QV_LOADER_ENTRY(num, first, count) {CarregaBloco##num, first, count},
const Loader kLoaders[] = {QV_CARD_BLOCKS(QV_LOADER_ENTRY)};
#undef QV_LOADER_ENTRY

}  // namespace

TEST(CardBaseLoaders, AllBlocksWriteStoredRecordSIntoRowSAndLeaveRow100000Empty) {
    clearTables();
    CarregaTodosBlocos();
    // Offset 0 means row j holds stored record j.
    expectRotatedBy(0, false);  // offset 0 = the stored order; the scratch table is not the loaders'
}

TEST(CardBaseLoaders, SeamsHoldTheLastAndFirstLinesOfNeighbouringBlockFiles) {
    // Rows replaced by something else first: a shorter text must become the whole record.
    for (int r = 1; r <= kBaseRows; ++r) {
        // A 3-byte "xyz" in every row shows that each loader sets len to 100 and does not merely
        // copy text over the old value.
        BaseCartelas[r].len = 3;
        std::memcpy(BaseCartelas[r].text, "xyz", 3);
    }
    CarregaTodosBlocos();
    struct Seam {
        int row, block, line;
    };
    const Seam seams[] = {{1, 1, 1},      {999, 1, 999},     {1000, 2, 1},   {4000, 4, 1001},
                          {4001, 5, 1},   {13000, 13, 1001}, {13001, 14, 1}, {17000, 17, 1001},
                          {17001, 18, 1}, {99999, 100, 1000}};
    for (const Seam& s : seams) {
        QFile f(QString::fromStdString(blockFile(s.block)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        std::string line;
        for (int n = 0; n < s.line; ++n) line = f.readLine().trimmed().toStdString();
        EXPECT_EQ(BaseCartelas[s.row].len, 100) << "row " << s.row;
        EXPECT_EQ(rowText(BaseCartelas[s.row]), line) << "row " << s.row;
    }
    EXPECT_EQ(BaseCartelas[kBaseRows].len, 3);  // row 100,000 is nobody's
}

TEST(CardBaseLoaders, EachBlockWritesExactlyItsOwnRows) {
    const auto& stored = storedRecords();
    for (const Loader& l : kLoaders) {
        // Every byte is set to 0xEE, so a neighbour row that still reads 0xEE after the load
        // proves the loader stayed inside its own rows.
        std::memset(BaseCartelas, 0xEE, sizeof BaseCartelas);
        l.load();
        const int last = l.first + l.count - 1;
        EXPECT_EQ(BaseCartelas[l.first - 1].len, 0xEE) << "row before " << l.first;
        EXPECT_EQ(BaseCartelas[last + 1].len, 0xEE) << "row after " << last;
        EXPECT_EQ(rowText(BaseCartelas[l.first]), stored[l.first]);
        EXPECT_EQ(rowText(BaseCartelas[last]), stored[last]);
    }
    // The 0xEE fill is wiped here so it cannot reach later tests.
    clearTables();
}

TEST(CardBaseSelection, RefusedPeriodsShowOneMessageAndChangeNothing) {
    struct Case {
        int month, year;
        bool selectedBefore;
    };
    // The month cases go outside 1..12, the year cases fall outside the range the offset test
    // sweeps, and selectedBefore checks refusal both over an earlier selection and over empty
    // tables.
    const Case cases[] = {{0, 2030, true}, {13, 2030, true},  {6, 2023, true},  {6, 2051, true},
                          {0, 2051, true}, {-1, 2024, false}, {0, 2051, false}, {12, 2051, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.month).arg(c.year).toStdString());
        qvtest::FakeDialogs dialogs;
        clearTables();
        if (c.selectedBefore) {
            ASSERT_TRUE(qv::selecionaBase(5, 2030, dialogs, nullptr));
            // Calls made during the setup selection are dropped so that the single message counted
            // below belongs to the refusal.
            dialogs.clear();
        }
        const Snapshot before;
        // The text is preset so the test can show that a refusal leaves it untouched.
        QString text = QStringLiteral("Indefinida");
        EXPECT_FALSE(qv::selecionaBase(c.month, c.year, dialogs, &text));
        EXPECT_EQ(text, QStringLiteral("Indefinida"));
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, qvtest::DialogCall::Information);
        EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("A base não foi alterada."));
        EXPECT_EQ(dialogs.calls[0].caption, QStringLiteral("Data inválida"));
        EXPECT_TRUE(before.unchanged());
    }
}

TEST(CardBaseSelection, AcceptedPeriodsRotateTheStoredRecordsAndGiveTheText) {
    struct Case {
        int month, year;
        const char* text;
    };
    const Case cases[] = {
        {1, 2024, "01/2024"}, {12, 2050, "12/2050"}, {3, 2025, "03/2025"}, {12, 2031, "12/2031"}};
    const auto& stored = storedRecords();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearTables();
        qvtest::FakeDialogs dialogs;
        QString text;
        ASSERT_TRUE(qv::selecionaBase(c.month, c.year, dialogs, &text));
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        const int p = qv::periodOffset(c.month, c.year);
        expectRotatedBy(p);
        EXPECT_EQ(rowText(BaseCartelas[1]), stored[p + 1]);
        // With p > 0 the last stored record lands at row kCardCount - p and the first right after
        // it; for p = 99,079 that is row 920, then row 921.
        if (p > 0) {  // the wrap
            EXPECT_EQ(rowText(BaseCartelas[kCardCount - p]), stored[kCardCount]);
            EXPECT_EQ(rowText(BaseCartelas[kCardCount + 1 - p]), stored[1]);
        }
    }
}

TEST(CardBaseSelection, KnownCardsOfKnownPeriodsHoldTheirRecords) {
    // Literal records, not computed from the offset: a change to any of the four offset
    // constants moves these cards onto other records.
    // Stored record s: chance A on the first line, chance B on the second.
    const char* const stored1 =
        "02101719400823282934071121414914153038450925323943"
        "01030512182233353748262731475024364244460406131620";
    const char* const stored99999 =
        "14162934401719233145010210203607212442500611183046"
        "27373839430812253235032647484904131533410509222844";
    const char* const stored99080 =
        "13283147480208183541152234394203040520331623273245"
        "25373843440111122140060919303610142649500717242946";
    const char* const stored99079 =
        "14242629300531324247021216174904101937432025272845"
        "01030913393435384050060721234622333644480811151841";
    const char* const stored88585 =
        "13192043480926274042040510172406283745490811163844"
        "12143336390207153247182223415003293435460121253031";
    const char* const stored38585 =
        "02071342460323283440181920364524303347480611161743"
        "01043739411215222735102629325008142138440509253149";
    const char* const stored94823 =
        "04061122490102131527182834404407192032371726293335"
        "05243142451012213050141639464808253638410309234347";
    struct Case {
        int month, year, card;
        const char* record;
    };
    // At offset 88,584, card 50,000 gives (88,584 + 49,999) mod 99,999 + 1 = 38,585, and card
    // 11,416 wraps to (88,584 + 11,415) mod 99,999 + 1 = 1.
    const Case cases[] = {
        // The first period (offset 99,079): the wrap falls between cards 920 and 921.
        {1, 2024, 1, stored99080},
        {1, 2024, 920, stored99999},
        {1, 2024, 921, stored1},
        {1, 2024, 99999, stored99079},
        // December 2026 (offset 88,584).
        {12, 2026, 1, stored88585},
        {12, 2026, 11415, stored99999},
        {12, 2026, 11416, stored1},
        {12, 2026, 50000, stored38585},
        // March 2025 (offset 94,822).
        {3, 2025, 1, stored94823},
        {3, 2025, 5177, stored99999},
        {3, 2025, 5178, stored1},
        // The last period is the stored order.
        {12, 2050, 1, stored1},
        {12, 2050, 99999, stored99999},
    };
    qvtest::FakeDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("card %1 of %2/%3").arg(c.card).arg(c.month).arg(c.year).toStdString());
        ASSERT_TRUE(qv::selecionaBase(c.month, c.year, dialogs, nullptr));
        EXPECT_EQ(rowText(BaseCartelas[c.card]), c.record);
    }
}

TEST(CardBaseSelection, TheBaseDependsOnlyOnThePeriodSelectedLast) {
    qvtest::FakeDialogs dialogs;
    clearTables();
    ASSERT_TRUE(qv::selecionaBase(8, 2041, dialogs, nullptr));
    // Selecting the same period again, or after other periods, must reproduce these tables
    // exactly, so the result never depends on what the tables held before.
    const Snapshot alone;

    ASSERT_TRUE(qv::selecionaBase(8, 2041, dialogs, nullptr));
    EXPECT_TRUE(alone.unchanged()) << "selected twice";

    for (auto [month, year] : {std::pair{1, 2024}, {12, 2050}, {3, 2025}}) {
        ASSERT_TRUE(qv::selecionaBase(month, year, dialogs, nullptr));
        ASSERT_TRUE(qv::selecionaBase(8, 2041, dialogs, nullptr));
        EXPECT_TRUE(alone.unchanged()) << "after " << month << "/" << year;
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST(CardBaseSelection, OffsetsOfAllAcceptedPeriodsAreDistinctAndInRange) {
    std::set<int> seen;
    for (int year = 2024; year <= 2050; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int p = qv::periodOffset(month, year);
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 99998);
            seen.insert(p);
        }
    }
    // 27 years of 12 months give 324 periods; all distinct offsets within 0..99,998 mean no two
    // periods share a rotation.
    EXPECT_EQ(seen.size(), 324u);
    EXPECT_EQ(qv::periodOffset(12, 2050), 0);
    EXPECT_EQ(qv::periodText(3, 2025), QStringLiteral("03/2025"));
    EXPECT_EQ(qv::periodText(12, 2024), QStringLiteral("12/2024"));
}
