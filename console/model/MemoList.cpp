#include "MemoList.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qv {

namespace {

// Lines made between two looks at the stop flag.
constexpr int kLinesBetweenLooks = 4096;

bool hasBatchLine(const char* fields) { return fieldValue(fields + 5, 4) > 0; }

// The records' characters are Latin-1 (digits as a rule): one byte each in UTF-8 up to 0x7F, two above.
void appendLatin1(char*& out, const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            *out++ = char(c);
        } else {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
}

void appendBytes(char*& out, const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    out += length;
}

void appendNumber(char*& out, int value) { out = std::to_chars(out, out + 11, value).ptr; }

// "Cartela 00077A  coluna 3"
void appendCardLine(char*& out, const char* fields, char chance, Prize prize) {
    appendBytes(out, "Cartela ");
    appendLatin1(out, fields, 5);
    appendLatin1(out, &chance, 1);
    appendBytes(out, "  ");
    appendBytes(out, memoPrize(prize));
}

// "    Lote:12 Lan:3 Reg:7"
void appendBatchLine(char*& out, const char* fields) {
    appendBytes(out, "    Lote:");
    appendNumber(out, fieldValue(fields + 5, 4));
    appendBytes(out, " Lan:");
    appendNumber(out, fieldValue(fields + 9, 3));
    appendBytes(out, " Reg:");
    appendNumber(out, fieldValue(fields + 12, 3));
}

// The most bytes a line takes with its line break (a card line whose 6 characters take two bytes
// each, or a batch line of three numbers), and about what one takes as a rule.
constexpr qsizetype kMostLineBytes = 64;
constexpr qsizetype kUsualLineBytes = 30;

}  // namespace

void MemoList::set(const DrawState& state, std::vector<WinningChance>&& winners) {
    // The caller gets the earlier list's room back, so that the next check fills it without growing.
    winners_.swap(winners);
    winners.clear();
    const size_t n = state.CartelasSorteio.size();
    records_.resize(n);
    bool batches = false;
    for (size_t k = 0; k < n; ++k) {
        std::memcpy(records_[k].text, state.CartelasSorteio[k].text + 100, sizeof(Fields::text));
        batches = batches || hasBatchLine(records_[k].text);
    }
    firstLine_.clear();
    lines_ = int(winners_.size());
    if (!batches) return;
    firstLine_.reserve(winners_.size());
    lines_ = 0;
    for (const WinningChance& w : winners_) {
        firstLine_.push_back(lines_);
        lines_ += hasBatchLine(records_[size_t(w.record - 1)].text) ? 2 : 1;
    }
}

void MemoList::clear() {
    winners_.clear();
    records_.clear();
    firstLine_.clear();
    lines_ = 0;
}

// The winner and the kind of line i (a batch line follows its card line).
std::pair<size_t, bool> MemoList::locate(int i) const {
    if (firstLine_.empty()) return {size_t(i), false};
    const size_t w =
        size_t(std::upper_bound(firstLine_.begin(), firstLine_.end(), i) - firstLine_.begin()) - 1;
    return {w, firstLine_[w] != i};
}

QString MemoList::line(int i) const { return text(i, i); }

QString MemoList::text() const { return text(0, lines_ - 1); }

QString MemoList::text(int first, int last) const { return QString::fromUtf8(utf8(first, last)); }

QByteArray MemoList::utf8(int first, int last, const std::atomic<bool>* stop) const {
    QByteArray bytes;
    first = std::max(first, 0);
    last = std::min(last, lines_ - 1);
    if (first > last) return bytes;
    // About the room the lines take, grown when the lines are longer.
    bytes.resize(qsizetype(last - first + 1) * kUsualLineBytes);
    qsizetype used = 0;
    auto [w, batch] = locate(first);
    for (int i = first; i <= last; ++i) {
        if ((i - first) % kLinesBetweenLooks == kLinesBetweenLooks - 1 && stop &&
            stop->load(std::memory_order_relaxed))
            return QByteArray();
        if (bytes.size() - used < kMostLineBytes)
            bytes.resize(bytes.size() + bytes.size() / 2 + kMostLineBytes);
        char* out = bytes.data() + used;
        if (i > first) *out++ = '\n';
        const WinningChance& win = winners_[w];
        const char* fields = records_[size_t(win.record - 1)].text;
        if (batch) {
            appendBatchLine(out, fields);
            batch = false;
            ++w;
        } else {
            appendCardLine(out, fields, win.chance, win.prize);
            batch = !firstLine_.empty() && hasBatchLine(fields);
            if (!batch) ++w;
        }
        used = out - bytes.constData();
    }
    bytes.truncate(used);
    bytes.squeeze();
    return bytes;
}

QString memoText(const DrawState& state, const CheckOutcome& outcome) {
    MemoList list;
    list.set(state, std::vector<WinningChance>(outcome.winners));
    return list.text();
}

}  // namespace qv
