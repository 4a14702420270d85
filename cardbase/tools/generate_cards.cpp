// Makes the card records of the base once; the output is committed under cardbase/data/ and the
// build only checks and embeds it. Run again only to replace the whole data set:
//   generate_cards <data folder>
// Fixed seed and our own generator (xoshiro256**, seeded by SplitMix64), so the same build of this
// tool gives the same files on any platform and library.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "BlockTable.h"

namespace {

constexpr std::uint64_t kSeed = 0x51A7'C0DE'2050'0012ull;
constexpr int kRecords = 99999;

class Rng {
public:
    explicit Rng(std::uint64_t seed) {
        for (auto& w : s_) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            w = z ^ (z >> 31);
        }
    }
    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // Uniform in [0, n), without modulo bias.
    int below(int n) {
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % static_cast<std::uint64_t>(n);
        std::uint64_t v;
        do v = next();
        while (v >= limit);
        return static_cast<int>(v % static_cast<std::uint64_t>(n));
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<std::uint64_t, 4> s_{};
};

using Mask = std::uint64_t;  // bit n set = number n (1..50) present

struct Record {
    std::array<std::array<int, 5>, 10> columns;
};

// Draws one record: nine columns at random from the numbers still free, each rejected while its set
// is already a column somewhere in the base; the tenth column is what is left, and the whole record
// is drawn again when that one (or either chance) is taken.
Record drawRecord(Rng& rng, const std::unordered_set<Mask>& usedColumns,
                  const std::unordered_set<Mask>& usedChances) {
    for (;;) {
        Record r{};
        std::array<Mask, 10> masks{};
        std::vector<int> free;
        for (int n = 1; n <= 50; ++n) free.push_back(n);
        bool ok = true;
        for (int c = 0; c < 10 && ok; ++c) {
            const int attempts = c == 9 ? 1 : 200;  // the last column is forced
            ok = false;
            for (int attempt = 0; attempt < attempts && !ok; ++attempt) {
                // Partial Fisher-Yates: five numbers at random from the free ones.
                for (int k = 0; k < 5; ++k) {
                    const int j = k + rng.below(static_cast<int>(free.size()) - k);
                    std::swap(free[k], free[j]);
                }
                Mask m = 0;
                for (int k = 0; k < 5; ++k) m |= Mask{1} << free[k];
                if (usedColumns.count(m)) continue;
                std::copy(free.begin(), free.begin() + 5, r.columns[c].begin());
                std::sort(r.columns[c].begin(), r.columns[c].end());
                masks[c] = m;
                free.erase(free.begin(), free.begin() + 5);
                ok = true;
            }
        }
        if (!ok) continue;
        const Mask a = masks[0] | masks[1] | masks[2] | masks[3] | masks[4];
        const Mask b = masks[5] | masks[6] | masks[7] | masks[8] | masks[9];
        if (usedChances.count(a) || usedChances.count(b)) continue;
        return r;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    Rng rng(kSeed);
    std::unordered_set<Mask> usedColumns, usedChances;
    usedColumns.reserve(kRecords * 10 * 2);
    usedChances.reserve(kRecords * 2 * 2);
    std::vector<std::string> lines;
    lines.reserve(kRecords);
    for (int s = 0; s < kRecords; ++s) {
        const Record r = drawRecord(rng, usedColumns, usedChances);
        std::string text;
        Mask a = 0, b = 0;
        for (int c = 0; c < 10; ++c) {
            Mask m = 0;
            for (int n : r.columns[c]) {
                text += static_cast<char>('0' + n / 10);
                text += static_cast<char>('0' + n % 10);
                m |= Mask{1} << n;
            }
            usedColumns.insert(m);
            (c < 5 ? a : b) |= m;
        }
        usedChances.insert(a);
        usedChances.insert(b);
        lines.push_back(std::move(text));
    }

    int next = 0;
    int number = 1;
    for (const cardbase::BlockRange& block : cardbase::kBlocks) {
        char name[64];
        std::snprintf(name, sizeof name, "/bloco%03d.txt", number++);
        const std::string path = folder + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            std::perror(path.c_str());
            return 1;
        }
        for (int k = 0; k < block.count; ++k) {
            std::fputs(lines[next++].c_str(), f);
            std::fputc('\n', f);
        }
        if (std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    std::printf("wrote %d records to %s\n", next, folder.c_str());
    return 0;
}
