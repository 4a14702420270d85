// Build-time guard and embedder of the card records.
//
//   cardbase_embed <data folder> <output folder>
//     Checks the whole data set (bloco001.txt .. bloco100.txt, one line of 100 digits per record, in
//     row order) and the period offset constants against every rule of the card base; on success writes
//     one binary per block in the exact row form (length byte 100, then the 100 digits) and an assembly
//     file that embeds them, so a loader is one block copy and nothing is read at run time.
//   cardbase_embed --check <file>...
//     Checks loose record files as one record set (the record and distinctness rules only); used by
//     the tests with small fixtures.
//
// Every breach is reported as "file:line: rule: detail"; any breach exits with status 1 and writes
// nothing, which fails the build.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BlockTable.h"
#include "PeriodOffsets.h"

namespace {

using Mask = std::uint64_t;  // bit n set = number n (1..50) present
constexpr Mask kAllNumbers = ((Mask{1} << 51) - 1) & ~Mask{1};
constexpr int kRecordChars = 100;
constexpr int kCards = 99999;
constexpr int kMaxReports = 50;

struct Record {
    std::string text;
    std::string file;  // as named in reports
    int line = 0;
    bool valid = false;  // passed the per-record rules
    std::array<Mask, 10> columns{};
};

class Reporter {
public:
    void breach(const std::string& where, const std::string& rule, const std::string& detail) {
        if (++count_ <= kMaxReports)
            std::fprintf(stderr, "%s: %s: %s\n", where.c_str(), rule.c_str(), detail.c_str());
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

std::string at(const Record& r) { return r.file + ":" + std::to_string(r.line); }

std::string columnName(int c) {
    return "column " + std::to_string(c % 5 + 1) + " of chance " + (c < 5 ? "A" : "B");
}

std::string numbersOf(Mask m) {
    std::string s;
    for (int n = 1; n <= 63; ++n)
        if (m & (Mask{1} << n)) s += (s.empty() ? "" : " ") + std::to_string(n);
    return "{" + s + "}";
}

bool readLines(const std::string& path, const std::string& shownName, std::vector<Record>& out,
               Reporter& report) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.breach(shownName, "missing file", "cannot be read");
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        Record r;
        r.text = line;
        r.file = shownName;
        r.line = ++number;
        out.push_back(std::move(r));
    }
    return true;
}

// Rules of one record, first breach only: length, digits, range, permutation, ascending columns.
void checkRecord(Record& r, Reporter& report) {
    const std::string& t = r.text;
    if (t.size() != kRecordChars) {
        report.breach(at(r), "length",
                      std::to_string(t.size()) + " characters, a record has exactly 100 digits");
        return;
    }
    for (int i = 0; i < kRecordChars; ++i) {
        if (t[i] < '0' || t[i] > '9') {
            report.breach(at(r), "digits", "character " + std::to_string(i + 1) + " is not a digit");
            return;
        }
    }
    std::array<int, 50> numbers{};
    for (int i = 0; i < 50; ++i) {
        numbers[i] = (t[2 * i] - '0') * 10 + (t[2 * i + 1] - '0');
        if (numbers[i] < 1 || numbers[i] > 50) {
            report.breach(at(r), "range",
                          "number " + std::to_string(i + 1) + " is \"" + t.substr(2 * i, 2) +
                              "\", numbers run from 01 to 50");
            return;
        }
    }
    Mask seen = 0;
    for (int i = 0; i < 50; ++i) {
        const Mask bit = Mask{1} << numbers[i];
        if (seen & bit) {
            report.breach(at(r), "permutation",
                          "the number " + std::to_string(numbers[i]) + " stands twice (number " +
                              std::to_string(i + 1) + ")");
            return;
        }
        seen |= bit;
    }
    for (int c = 0; c < 10; ++c) {
        Mask m = 0;
        for (int k = 0; k < 5; ++k) {
            const int v = numbers[5 * c + k];
            if (k > 0 && v <= numbers[5 * c + k - 1]) {
                report.breach(
                    at(r), "ascending",
                    columnName(c) + " does not strictly ascend at number " + std::to_string(5 * c + k + 1));
                return;
            }
            m |= Mask{1} << v;
        }
        r.columns[c] = m;
    }
    r.valid = true;
}

// Reports every key that occurs more than once, naming both places.
template <typename Describe>
void reportRepeats(std::vector<std::pair<Mask, std::uint32_t>>& keys, Reporter& report,
                   const std::string& rule, Describe describe) {
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].first == keys[i - 1].first) {
            report.breach(describe(keys[i].second), rule,
                          numbersOf(keys[i].first) + " also stands at " + describe(keys[i - 1].second));
        }
    }
}

// Whole-set rules: all records, all columns and all chances different.
void checkSet(const std::vector<Record>& records, Reporter& report) {
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < records.size(); ++i)
        if (records[i].valid) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return records[a].text < records[b].text || (records[a].text == records[b].text && a < b);
    });
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (records[order[i]].text == records[order[i - 1]].text)
            report.breach(at(records[order[i]]), "distinct records",
                          "the same record as " + at(records[order[i - 1]]));
    }

    // Keys carry (record index × 10 + column) or (record index × 2 + chance) to name the place.
    std::vector<std::pair<Mask, std::uint32_t>> columns, chances;
    columns.reserve(order.size() * 10);
    chances.reserve(order.size() * 2);
    for (std::uint32_t i : order) {
        const auto& c = records[i].columns;
        for (std::uint32_t k = 0; k < 10; ++k) columns.push_back({c[k], i * 10 + k});
        chances.push_back({c[0] | c[1] | c[2] | c[3] | c[4], i * 2});
        chances.push_back({c[5] | c[6] | c[7] | c[8] | c[9], i * 2 + 1});
    }
    reportRepeats(columns, report, "distinct columns", [&](std::uint32_t key) {
        return at(records[key / 10]) + " (" + columnName(static_cast<int>(key % 10)) + ")";
    });
    reportRepeats(chances, report, "distinct chances", [&](std::uint32_t key) {
        return at(records[key / 2]) + std::string(key % 2 ? " (chance B)" : " (chance A)");
    });
}

// Across each run of 5,000 rows (and so across the base), every number stands in every column.
void checkCoverage(const std::vector<Record>& records, Reporter& report) {
    for (int start = 0; start <= kCards; start += 5000) {
        const int first = std::max(start, 1), last = std::min(start + 4999, kCards);
        std::array<Mask, 10> seen{};
        for (int row = first; row <= last; ++row)
            for (int c = 0; c < 10; ++c) seen[c] |= records[row - 1].columns[c];
        for (int c = 0; c < 10; ++c) {
            if (seen[c] != kAllNumbers) {
                report.breach(
                    "rows " + std::to_string(first) + ".." + std::to_string(last), "column coverage",
                    "numbers " + numbersOf(kAllNumbers & ~seen[c]) + " never stand in " + columnName(c));
            }
        }
    }
}

void checkOffsets(Reporter& report) {
    using namespace cardbase;
    const int constants[] = {kReferenceYear, kReferenceMonth, kYearStep, kMonthStep};
    for (int v : constants)
        if (v <= 0 || v >= 65536)
            report.breach("PeriodOffsets.h", "offset constants",
                          std::to_string(v) + " is not a positive number below 65,536");
    std::set<std::int32_t> seen;
    for (int year = kFirstYear; year <= kLastYear; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // 64-bit arithmetic here, so an overflow of the 32-bit formula would show as a mismatch.
            const long long wide = static_cast<long long>(kReferenceYear - year) * kYearStep +
                                   static_cast<long long>(kReferenceMonth - month) * kMonthStep;
            const std::int32_t p = rotationOffset(month, year);
            const std::string period = std::to_string(month) + "/" + std::to_string(year);
            if (wide != p || p < 0 || p > kCards - 1)
                report.breach("PeriodOffsets.h", "offset range",
                              "period " + period + " gets " + std::to_string(wide) + ", not in 0..99998");
            else if (!seen.insert(p).second)
                report.breach("PeriodOffsets.h", "distinct offsets",
                              "period " + period + " repeats the offset " + std::to_string(p));
        }
    }
}

std::string blockFileName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "bloco%03d", number);
    return name;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return static_cast<bool>(out);
}

// Quotes a path for the assembler's .incbin.
std::string asmString(const std::string& s) {
    std::string q = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') q += '\\';
        q += ch;
    }
    return q + "\"";
}

bool embed(const std::vector<Record>& records, const std::string& outFolder) {
    std::ostringstream s;
    s << "/* Generated by cardbase_embed from cardbase/data; do not edit. */\n"
      << "\t.section .rodata.cardbase,\"a\"\n";
    std::size_t next = 0;
    int number = 1;
    for (const cardbase::BlockRange& block : cardbase::kBlocks) {
        const std::string name = blockFileName(number++);
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(block.count) * 101);
        for (int k = 0; k < block.count; ++k) {
            bytes += static_cast<char>(kRecordChars);
            bytes += records[next++].text;
        }
        const std::string bin = outFolder + "/" + name + ".bin";
        if (!writeFile(bin, bytes)) return false;
        s << "\t.globl qv_" << name << "\n\t.type qv_" << name << ", @object\n\t.size qv_" << name << ", "
          << bytes.size() << "\n\t.balign 64\nqv_" << name << ":\n\t.incbin " << asmString(bin) << "\n";
    }
    s << "\t.section .note.GNU-stack,\"\",@progbits\n";
    return writeFile(outFolder + "/CardRecords.S", s.str());
}

int checkLooseFiles(int argc, char** argv) {
    Reporter report;
    std::vector<Record> records;
    for (int i = 2; i < argc; ++i) {
        std::string path = argv[i];
        readLines(path, path.substr(path.find_last_of('/') + 1), records, report);
    }
    for (Record& r : records) checkRecord(r, report);
    checkSet(records, report);
    checkOffsets(report);
    if (report.count()) {
        std::fprintf(stderr, "card records: %d breach(es)\n", report.count());
        return 1;
    }
    std::printf("card records: %zu records pass\n", records.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--check") return checkLooseFiles(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <output folder>\n       %s --check <file>...\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string dataFolder = argv[1], outFolder = argv[2];
    Reporter report;
    std::vector<Record> records;
    records.reserve(kCards);
    int number = 1;
    for (const cardbase::BlockRange& block : cardbase::kBlocks) {
        const std::string name = blockFileName(number++) + ".txt";
        const std::size_t before = records.size();
        if (!readLines(dataFolder + "/" + name, name, records, report)) continue;
        const std::size_t got = records.size() - before;
        if (got != static_cast<std::size_t>(block.count)) {
            report.breach(name, "block size",
                          std::to_string(got) + " records; the block writes rows " +
                              std::to_string(block.first) + ".." +
                              std::to_string(block.first + block.count - 1) + ", " +
                              std::to_string(block.count) + " records");
        }
    }
    for (Record& r : records) checkRecord(r, report);
    checkSet(records, report);
    // Row coverage needs the rows where they belong.
    if (report.count() == 0) checkCoverage(records, report);
    checkOffsets(report);
    if (report.count()) {
        std::fprintf(stderr, "card records: %d breach(es); the card base is not built\n", report.count());
        return 1;
    }
    return embed(records, outFolder) ? 0 : 1;
}
