/*
 * Keeps a table's rows in memory, reads them from the table's file in the working folder and
 * writes them back through the whole-file calls, and moves a cursor over the rows the way a
 * dataset does. Rows live in slots of a TableStore. `order` lists those slots sorted by the index
 * fields, `visible` holds the ones the filter keeps, and `cur` points into whichever of the two is
 * shown. A change goes through insert() or edit(), then setValue() on the pending cells, then
 * post(), which checks the unique indexes, places the row and emits row or reset signals. A closed
 * table keeps its rows together with file stamps, so open() can skip reading a file that has not
 * changed, and rows whose write failed are kept.
 */
#include "Table.h"

#include <sys/stat.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <tuple>

#include "TableFile.h"
#include "TableStore.h"

namespace qv {

namespace {

// One collator is built on first use and shared by every table. It uses pt_BR rules with numeric
// mode off, so "10" sorts before "9" as plain text.
const QCollator& collator() {
    static const QCollator c = [] {
        QCollator col{QLocale(QStringLiteral("pt_BR"))};
        col.setNumericMode(false);
        return col;
    }();
    return c;
}

// Drops a leading "c:" or "C:", so that "c:cartelas.xml" names "cartelas.xml" relative to the
// current folder. Any other name is returned as it is.
QString stripDrive(const QString& name) {
    if (name.size() >= 2 && (name[0] == u'c' || name[0] == u'C') && name[1] == u':') return name.mid(2);
    return name;
}

// Absolute path of a table file: "c:" means the working folder; an existing file whose name
// differs only in case is the one meant. Only looks: any thread may ask, and none moves the program
// to another folder by asking.
QString resolvePath(const QString& name, FileSystem& fs) {
    // The stripped name is resolved against the current folder. An absolute name stays absolute.
    QFileInfo fi(QDir::current(), stripDrive(name));
    struct stat st;
    // Anything at the exact path wins, whatever its kind. The case-insensitive search below runs
    // only when nothing answers to the exact name.
    if (fs.stat(QFile::encodeName(fi.absoluteFilePath()), &st) == 0) return fi.absoluteFilePath();
    QDir parent = fi.absoluteDir();
    const QByteArray folder = QFile::encodeName(parent.absolutePath());
    const QString wanted = fi.fileName();
    if (!wanted.isEmpty() && fs.stat(folder, &st) == 0 && S_ISDIR(st.st_mode)) {
        // Only file entries are listed, hidden and system ones included. The first entry whose
        // name matches without regard to case is taken.
        const QStringList entries = fs.list(folder, {}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& e : entries)
            if (e.compare(wanted, Qt::CaseInsensitive) == 0) return parent.absoluteFilePath(e);
    }
    // With no match, the exact path is returned even though nothing is there, so that a later
    // write creates the file under the name as given.
    return fi.absoluteFilePath();
}

// An exact name match is preferred over a case-insensitive one. With fields "Nome" and "nome",
// asking for "nome" gives the second field. -1 means the field is unknown.
int indexIn(const QVector<FieldDef>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return i;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Splits a list separated by semicolons and drops blanks, so "a; b;;c " gives ["a", "b", "c"].
QStringList splitNames(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts)) {
        QString t = n.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// The same text serves as the whole sentence and as the cause. These messages name no file path
// that could be left out.
FileResult failure(const QString& text) { return FileResult{false, text, text}; }

// Slot numbers of the lookup hash, in zeroed memory straight from the system: the pages of a hash
// made big for the rows to come take no memory until a row lands on them.
class Buckets {
public:
    // An empty Buckets has size 0. Every caller builds a real one before probing, because a mask
    // of size minus one would wrap around.
    Buckets() = default;
    // calloc hands back memory with every slot at 0, which is the hash's mark for an empty bucket.
    // That makes a fresh table empty without a pass to clear it.
    explicit Buckets(size_t n) : p_(static_cast<int*>(std::calloc(n, sizeof(int)))), n_(n) {
        // A failed allocation becomes std::bad_alloc, the same as with new.
        if (!p_) throw std::bad_alloc();
    }
    size_t size() const { return n_; }
    int& operator[](size_t i) { return p_.get()[i]; }
    int operator[](size_t i) const { return p_.get()[i]; }
    // Swaps ownership only. lookupAdd relies on this to grow the hash: it swaps in a bigger array
    // and rehashes from the old one.
    void swap(Buckets& other) {
        std::swap(p_, other.p_);
        std::swap(n_, other.n_);
    }

private:
    // Frees with free() because the memory came from calloc().
    struct Free {
        void operator()(int* p) const { std::free(p); }
    };
    std::unique_ptr<int, Free> p_;
    size_t n_ = 0;
};

}  // namespace

// The table's private state. The Table methods below are thin wrappers over it.
struct Table::Impl {
    explicit Impl(FileSystem& fs) : files(fs) {}
    enum class State { Browse, Insert, Edit };
    struct UniqueIndex {
        QString name;
        QStringList fields;
    };

    // Back-pointer to the owning Table, set in the constructor. Signals and the filter go through
    // it.
    Table* q;
    QString fileName;
    // Fields given by addField(). While open, fields() answers from the store's fields, which a
    // file read may have set.
    QVector<FieldDef> defs;
    QStringList indexNames;
    QVector<UniqueIndex> uniques;
    QStringList required;
    std::shared_ptr<RowRule> rowRule;
    std::function<bool(const Table&, int)> filter;

    // The data. Kept while closed: it serves as the cache of the file (diskSig) and keeps rows
    // whose write failed (unsaved).
    TableStore store;
    // A deque, so the insertions and erasures done by post() and deleteCurrent() can happen at any
    // point. It holds store slots, not row numbers.
    std::deque<int> order;     // slots in index order
    std::vector<int> visible;  // slots passing the filter, in index order
    // True exactly when a filter is set. count() and slotAt() then read `visible` instead of
    // `order`.
    bool filtered = false;
    // Sort keys of the pooled texts, filled lazily by sortKey(). They are cleared whenever the
    // text pool is replaced.
    std::vector<std::optional<QCollatorSortKey>> sortKeys;  // by text id
    // Index field names resolved to field numbers. Names the store lacks are skipped, so this may
    // be shorter than indexNames.
    std::vector<int> keyFields;                             // index fields, as field numbers
    // When this equals indexNames, `order` is already sorted and ensureSorted() does nothing.
    // Clearing it forces a sort.
    QStringList sortedBy;                                   // index the order follows
    // True when the store holds rows of this table, even while closed. open() relies on it to
    // reuse the held rows.
    bool haveRows = false;
    FileStamp diskSig;  // the file as this table last read or wrote it, while the rows are still its
    FileStamp seen;     // the file as this table last read or wrote it, whatever became of the rows
    bool unsaved = false;
    bool markBad = false;
    bool readOnly = false;
    FileSystem& files;
    // Read cap handed to readWholeFile. It can be raised for a table whose file may pass the
    // default.
    qint64 fileSizeCap = kMaxTableFileBytes;
    // Rows expected. This sizes the store and the first lookup hash so neither grows while they
    // arrive.
    qint64 reservedRows = 0;

    bool isOpen = false;
    bool modified = false;
    State state = State::Browse;
    // Position of the current row among the rows shown, 0-based. It is -1 when nothing is shown.
    int cur = -1;
    bool bof = true;
    bool eof = true;
    // The cells of the row being inserted or edited. In Insert or Edit, currentCells() reads
    // these.
    std::vector<Cell> pending;
    int editSlot = -1;
    // True only while the filter runs. It makes valueAt() take row numbers as positions in
    // `order`, which is what the filter is passed.
    bool filterMode = false;
    // Set by deleteAll(). Per-row signals and resets are held back, and one reset wraps the whole
    // batch.
    bool batch = false;
    // While set, post() of a new row on a table with no unique index parks the row in bulkSlots.
    // The sort waits for endBulkInsert().
    bool bulk = false;
    std::vector<int> bulkSlots;  // posted in the bulk insertion, in the order of posting

    // The lookup hash: open addressing with linear probing over slot numbers (slot + 1; 0 is empty),
    // built at the first lookup and then kept up to date with every change of the rows.
    QStringList lookupNames;
    // lookupNames resolved to field numbers when the hash is built. rowHash() and valuesHash()
    // both go through fields in this order.
    std::vector<int> lookupFields;
    Buckets buckets;
    // Entries in the hash. lookupAdd doubles the array once this would pass half of its size.
    size_t lookupUsed = 0;
    bool lookupBuilt = false;
    // Bumped on every change to the rows, including wholesale replacement. Callers compare values
    // to learn whether the rows changed.
    quint64 changes = 0;  // changeCount()

    // While closed, the declared fields stand in. Once open, the fields the file actually had are
    // used.
    const QVector<FieldDef>& fields() const { return isOpen ? store.fields : defs; }
    int count() const { return int(filtered ? visible.size() : order.size()); }
    // pos is a 0-based position among the rows shown, with no bounds check. Callers keep 0 <= pos
    // < count().
    int slotAt(int pos) const { return filtered ? visible[size_t(pos)] : order[size_t(pos)]; }

    // Grows the cache to the pool size on demand, since post() and setValue() can intern new
    // texts. Each key is computed at most once per text id.
    const QCollatorSortKey& sortKey(int id) {
        if (sortKeys.size() < size_t(store.texts.size())) sortKeys.resize(size_t(store.texts.size()));
        auto& k = sortKeys[size_t(id)];
        if (!k) k = collator().sortKey(store.texts[id]);
        return *k;
    }

    // Cells of different kinds order by kind, Null first. Integers compare numerically and texts
    // by collator key. The same text id compares equal without looking at a key.
    int cmpCell(const Cell& a, const Cell& b) {
        if (a.kind != b.kind) {
            if (a.kind == Cell::Null) return -1;
            if (b.kind == Cell::Null) return 1;
            return a.kind < b.kind ? -1 : 1;
        }
        switch (a.kind) {
            case Cell::Null:
                return 0;
            case Cell::Int:
                return a.v < b.v ? -1 : (a.v > b.v ? 1 : 0);
            case Cell::Text:
                if (a.v == b.v) return 0;
                return sortKey(a.v).compare(sortKey(b.v));
        }
        return 0;
    }

    // Compares two slots field by field over the first n of fieldNos. The first difference
    // decides.
    int cmpOn(int sa, int sb, const std::vector<int>& fieldNos, size_t n) {
        const Cell* a = store.slot(sa);
        const Cell* b = store.slot(sb);
        for (size_t k = 0; k < n; ++k) {
            int c = cmpCell(a[fieldNos[k]], b[fieldNos[k]]);
            if (c) return c;
        }
        return 0;
    }
    // Stricter than cmpOn: the kinds must match and so must the values or text ids. Two texts the
    // collator ranks as equal but held under different ids count as different.
    bool exactlyEqual(int sa, int sb, const std::vector<int>& fieldNos) const {
        const Cell* a = store.slot(sa);
        const Cell* b = store.slot(sb);
        for (int f : fieldNos)
            if (a[f].kind != b[f].kind || (a[f].kind != Cell::Null && a[f].v != b[f].v)) return false;
        return true;
    }

    // The kind goes in the high 32 bits and the value in the low ones. Null mixes in 0 whatever
    // its stored value, so equal Null cells hash alike.
    static quint64 mix(quint64 h, const Cell& c) {
        h ^= (quint64(c.kind) << 32) | quint32(c.kind == Cell::Null ? 0 : c.v);
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    // Hash of the lookup fields' values: of a row's cells, or of values given in lookup order.
    quint64 rowHash(const Cell* cells) const {
        quint64 h = 0;
        for (int f : lookupFields) h = mix(h, cells[f]);
        return h;
    }
    static quint64 valuesHash(const std::vector<Cell>& values) {
        quint64 h = 0;
        for (const Cell& c : values) h = mix(h, c);
        return h;
    }
    // Whether the row in `slot` holds `values` in the fields `fieldNos` (value k in field k).
    bool slotHolds(int slot, const std::vector<int>& fieldNos, const std::vector<Cell>& values) const {
        const Cell* c = store.slot(slot);
        for (size_t k = 0; k < fieldNos.size(); ++k) {
            const Cell& a = c[fieldNos[k]];
            if (a.kind != values[k].kind || (a.kind != Cell::Null && a.v != values[k].v)) return false;
        }
        return true;
    }

    // Frees the hash. lookupReady() rebuilds it from the current rows at the next lookup.
    void lookupDrop() {
        buckets = Buckets();
        lookupUsed = 0;
        lookupBuilt = false;
    }
    // Linear probe from the row's home bucket to the first free bucket. The mask works because the
    // bucket count is always a power of two: 64 doubled as often as needed.
    void lookupPut(int slot) {
        const size_t mask = buckets.size() - 1;
        size_t i = rowHash(store.slot(slot)) & mask;
        while (buckets[i]) i = (i + 1) & mask;
        buckets[i] = slot + 1;
    }
    // Does nothing until the hash is built. lookupReady() then adds every row at once.
    void lookupAdd(int slot) {
        if (!lookupBuilt) return;
        // Keeps the load at most one half. With 64 buckets and 32 used, the next add moves
        // everything into 128 buckets first.
        if ((lookupUsed + 1) * 2 > buckets.size()) {
            Buckets old(std::max<size_t>(buckets.size() * 2, 64));
            old.swap(buckets);
            for (size_t i = 0; i < old.size(); ++i)
                if (old[i]) lookupPut(old[i] - 1);
        }
        lookupPut(slot);
        ++lookupUsed;
    }
    // Must run while the slot still holds the values it was hashed with. post() and
    // deleteCurrent() call it before they overwrite or free the row.
    void lookupRemove(int slot) {
        if (!lookupBuilt) return;
        const size_t mask = buckets.size() - 1;
        size_t i = rowHash(store.slot(slot)) & mask;
        while (buckets[i] && buckets[i] != slot + 1) i = (i + 1) & mask;
        // The slot was not in the hash, for example because it was hashed under other values, so
        // there is nothing to remove.
        if (!buckets[i]) return;
        // Backward shift: every later entry of the run that may move up does, so no probe stops
        // short of its entry.
        for (size_t j = i;;) {
            j = (j + 1) & mask;
            if (!buckets[j]) break;
            const size_t home = rowHash(store.slot(buckets[j] - 1)) & mask;
            // An entry at j may move to i only if i lies on its probe path from home. That is true
            // when j is at least as far from home as from i. Example with mask 7: i=2, j=4, home=2
            // gives 2 >= 2, so it moves to 2.
            if (((j - home) & mask) >= ((j - i) & mask)) {
                buckets[i] = buckets[j];
                i = j;
            }
        }
        // The last bucket vacated ends the run, so later probes stop at the right place.
        buckets[i] = 0;
        --lookupUsed;
    }
    // Builds the hash at the first question; false without lookup fields.
    bool lookupReady() {
        // With no lookup fields, locate() and contains() fall back to scanning.
        if (lookupNames.isEmpty()) return false;
        if (!lookupBuilt) {
            lookupFields.clear();
            for (const QString& n : lookupNames) {
                const int f = indexIn(store.fields, n);
                // A lookup field missing from the file leaves the hash unbuilt, so every query
                // scans.
                if (f < 0) return false;
                lookupFields.push_back(f);
            }
            // Room for the rows reserved without growing (growth waits until more than half is used).
            size_t room = 64;
            while (qint64(room) < 2 * reservedRows + 2) room *= 2;
            buckets = Buckets(room);
            lookupUsed = 0;
            lookupBuilt = true;
            // Rows parked by a bulk insertion go in too, so contains() finds them before
            // endBulkInsert() sorts them in.
            for (int s : order) lookupAdd(s);
            for (int s : bulkSlots) lookupAdd(s);
        }
        return true;
    }
    // True when `fieldNos` are the lookup fields in some order; `ordered` then holds the values
    // given for them (`values`, in the order of `fieldNos`) in lookup order.
    bool lookupUsable(const std::vector<int>& fieldNos, const std::vector<Cell>& values,
                      std::vector<Cell>& ordered) {
        if (!lookupReady()) return false;
        // The hash serves only a query on exactly the lookup fields. A query on fewer or more
        // fields scans instead.
        if (fieldNos.size() != lookupFields.size()) return false;
        ordered.clear();
        for (int f : lookupFields) {
            auto it = std::find(fieldNos.begin(), fieldNos.end(), f);
            if (it == fieldNos.end()) return false;
            // Reorders the given values into lookup order so that valuesHash() matches rowHash().
            ordered.push_back(values[size_t(it - fieldNos.begin())]);
        }
        return true;
    }
    // Slots whose lookup fields hold `values` (in lookup order).
    template <class F>
    void forEachHolding(const std::vector<Cell>& values, F&& found) const {
        const size_t mask = buckets.size() - 1;
        // Walks the probe run from the values' home bucket to the first empty bucket. Every slot
        // holding the values, hidden or parked rows included, is passed to `found`.
        for (size_t i = valuesHash(values) & mask; buckets[i]; i = (i + 1) & mask)
            if (slotHolds(buckets[i] - 1, lookupFields, values)) found(buckets[i] - 1);
    }

    // Position of a slot among the rows shown, by its index keys; -1 when it is not shown.
    int shownPosOf(int slot) {
        // equal_range needs the view sorted by keyFields, which ensureSorted() and post() keep
        // true. find() then picks out the slot among rows with equal keys.
        auto find = [&](const auto& view) {
            auto lo = view.begin(), hi = view.end();
            if (!keyFields.empty()) {
                auto less = [&](int a, int b) { return cmpOn(a, b, keyFields, keyFields.size()) < 0; };
                std::tie(lo, hi) = std::equal_range(view.begin(), view.end(), slot, less);
            }
            auto it = std::find(lo, hi, slot);
            return it == hi ? -1 : int(it - view.begin());
        };
        return filtered ? find(visible) : find(order);
    }

    void computeKeyFields() {
        keyFields.clear();
        for (const QString& n : indexNames) {
            int f = indexIn(store.fields, n);
            if (f >= 0) keyFields.push_back(f);
        }
    }

    // Sorts `order` only when the index changed or sortedBy was cleared, as load() and
    // takeRowsFrom() do.
    void ensureSorted() {
        if (sortedBy == indexNames) return;
        computeKeyFields();
        // The texts' order found once, among the few texts of the pool: the rows are then compared
        // by numbers alone (as cmpCell orders them: empty, integers, texts).
        std::vector<int> rank(size_t(store.texts.size()));
        std::vector<int> byText(rank.size());
        std::iota(byText.begin(), byText.end(), 0);
        std::stable_sort(byText.begin(), byText.end(),
                         [this](int a, int b) { return sortKey(a).compare(sortKey(b)) < 0; });
        for (size_t i = 0; i < byText.size(); ++i)
            rank[size_t(byText[i])] = i > 0 && sortKey(byText[i - 1]).compare(sortKey(byText[i])) == 0
                                          ? rank[size_t(byText[i - 1])]
                                          : int(i);
        auto less = [this, &rank](int sa, int sb) {
            const Cell* a = store.slot(sa);
            const Cell* b = store.slot(sb);
            for (int f : keyFields) {
                const Cell& x = a[f];
                const Cell& y = b[f];
                if (x.kind != y.kind) return x.kind < y.kind;
                const int vx = x.kind == Cell::Text ? rank[size_t(x.v)] : x.v;
                const int vy = y.kind == Cell::Text ? rank[size_t(y.v)] : y.v;
                // Two Null cells tie, whatever value they hold, so the comparison moves on to the
                // next field.
                if (x.kind != Cell::Null && vx != vy) return vx < vy;
            }
            return false;
        };
        // Stable, so rows with equal keys keep the order they had. After a read, that is file
        // order. A file already in order skips the sort.
        if (!keyFields.empty() && !std::is_sorted(order.begin(), order.end(), less))
            std::stable_sort(order.begin(), order.end(), less);
        sortedBy = indexNames;
    }

    // After the rows or the filter changed wholesale: the rows shown again, on the first.
    void showFromFirst() {
        rebuildVisible();
        // Current row is the first one shown, or -1 when nothing is shown.
        cur = count() ? 0 : -1;
        bof = true;
        eof = count() == 0;
    }

    void rebuildVisible() {
        visible.clear();
        // The filter is asked once per row in `order`, with the row's 1-based position there.
        // filterMode makes valueAt() read that same numbering.
        filtered = bool(filter);
        if (!filtered) return;
        filterMode = true;
        for (size_t i = 0; i < order.size(); ++i)
            if (filter(*q, int(i) + 1)) visible.push_back(order[i]);
        filterMode = false;
    }

    // Linear search. It serves moves that happen once per change, not lookups.
    int orderPosOf(int slot) const {
        auto it = std::find(order.begin(), order.end(), slot);
        return it == order.end() ? -1 : int(it - order.begin());
    }
    int viewPosOf(int slot) const {
        if (!filtered) return orderPosOf(slot);
        auto it = std::find(visible.begin(), visible.end(), slot);
        return it == visible.end() ? -1 : int(it - visible.begin());
    }

    // False when any field of the unique index is unknown or the index lists no fields.
    // violation() and firstDuplicate() then skip that index.
    bool uniqueFieldNos(const UniqueIndex& u, std::vector<int>& out) const {
        out.clear();
        for (const QString& n : u.fields) {
            int f = indexIn(store.fields, n);
            if (f < 0) return false;
            out.push_back(f);
        }
        return !out.empty();
    }
    // True when the unique fields are the first index fields in the same order. `order` is then
    // sorted by them and binary search applies.
    bool isIndexPrefix(const std::vector<int>& fieldNos) const {
        return fieldNos.size() <= keyFields.size() &&
               std::equal(fieldNos.begin(), fieldNos.end(), keyFields.begin());
    }

    // Renders the key for a message, e.g. "Cartela = 12, Nome = \"Ana\"". A Null cell is shown as
    // "vazio".
    QString describeKey(int slot, const std::vector<int>& fieldNos) const {
        QStringList parts;
        const Cell* c = store.slot(slot);
        for (int f : fieldNos) {
            QString v = c[f].kind == Cell::Null  ? QStringLiteral("vazio")
                        : c[f].kind == Cell::Int ? QString::number(c[f].v)
                                                 : QStringLiteral("\"%1\"").arg(store.texts[c[f].v]);
            parts << QStringLiteral("%1 = %2").arg(store.fields[f].name, v);
        }
        return parts.join(QStringLiteral(", "));
    }

    // A row of `order` other than `exclude` with the same values as `slot` on a unique index.
    QString violation(int slot, int exclude) {
        std::vector<int> fieldNos;
        for (const UniqueIndex& u : uniques) {
            if (!uniqueFieldNos(u, fieldNos)) continue;
            auto clash = [&](int other) {
                return other != exclude && other != slot && exactlyEqual(other, slot, fieldNos);
            };
            bool found = false;
            if (isIndexPrefix(fieldNos)) {
                auto less = [&](int a, int b) { return cmpOn(a, b, fieldNos, fieldNos.size()) < 0; };
                // Rows mostly come in ascending order: above the last key there is nothing to find.
                if (!order.empty() && less(order.back(), slot)) continue;
                auto [lo, hi] = std::equal_range(order.begin(), order.end(), slot, less);
                // The range equal under the collator may hold texts that differ. exactlyEqual
                // decides within it.
                found = std::any_of(lo, hi, clash);
            } else {
                found = std::any_of(order.begin(), order.end(), clash);
            }
            if (found)
                return QStringLiteral("Já existe um registro com %1 (índice único \"%2\").")
                    .arg(describeKey(slot, fieldNos), u.name);
        }
        return {};
    }

    // First pair of rows that breaks a unique index, described; empty when none.
    QString firstDuplicate(const UniqueIndex& u) {
        std::vector<int> fieldNos;
        if (!uniqueFieldNos(u, fieldNos)) return {};
        auto less = [&](int a, int b) { return cmpOn(a, b, fieldNos, fieldNos.size()) < 0; };
        std::vector<int> sorted(order.begin(), order.end());
        // A copy sorted by the unique fields, unless `order` already is.
        if (!isIndexPrefix(fieldNos)) std::stable_sort(sorted.begin(), sorted.end(), less);
        for (size_t i = 0; i < sorted.size();) {
            size_t j = i + 1;
            while (j < sorted.size() && !less(sorted[i], sorted[j])) ++j;
            for (size_t a = i; a < j; ++a)
                for (size_t b = a + 1; b < j; ++b)
                    if (exactlyEqual(sorted[a], sorted[b], fieldNos))
                        return QStringLiteral("há mais de um registro com %1 (índice único \"%2\")")
                            .arg(describeKey(sorted[a], fieldNos), u.name);
            i = j;
        }
        return {};
    }

    // The field numbers of a lookup and its values as cells; false when a field is unknown or a
    // value cannot stand in its field (then no row can hold it).
    bool lookupTarget(const Table& t, const QStringList& fields, const QVariantList& values,
                      std::vector<int>& fieldNos, std::vector<Cell>& target) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const int f = t.fieldIndex(fields[i]);
            Cell c;
            // New texts are not interned: a text absent from the pool cannot be in any row, so the
            // lookup fails at once and the pool does not grow.
            if (f < 0 || !makeCell(f, values[i], c, false)) return false;
            fieldNos.push_back(f);
            target.push_back(c);
        }
        return true;
    }

    // Cell for a value given by the caller; false when it does not fit the field.
    bool makeCell(int f, const QVariant& value, Cell& out, bool internNew) {
        out = Cell{};
        // An invalid or null QVariant gives a Null cell and is accepted.
        if (!value.isValid() || value.isNull()) return true;
        const FieldDef& def = store.fields[f];
        if (def.type == FieldType::Integer) {
            // A string for an integer field is trimmed and parsed. "  12 " gives 12, a blank
            // string gives Null, and "12a" is refused.
            if (value.typeId() == QMetaType::QString) {
                QString t = value.toString().trimmed();
                if (t.isEmpty()) return true;
                bool ok = false;
                int v = t.toInt(&ok);
                if (!ok) return false;
                out = Cell{v, Cell::Int};
                return true;
            }
            bool ok = false;
            qlonglong v = value.toLongLong(&ok);
            // Other types must convert and fit in 32 bits. 3000000000 is refused, not wrapped.
            if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                return false;
            out = Cell{qint32(v), Cell::Int};
            return true;
        }
        QString t = xmlSafeText(value.toString());
        // Text longer than the field's size is cut. With size 5, "abcdefg" is stored as "abcde".
        // Empty text after that becomes Null.
        if (def.size > 0 && t.size() > def.size) t.truncate(def.size);
        if (t.isEmpty()) return true;
        if (!internNew) {
            auto it = store.textIds.constFind(t);
            if (it == store.textIds.constEnd()) return false;
            out = Cell{it.value(), Cell::Text};
            return true;
        }
        // Interns the text, so equal texts share one id and compare by id.
        out = Cell{store.intern(t), Cell::Text};
        return true;
    }

    QVariant cellValue(const Cell& c) const {
        switch (c.kind) {
            case Cell::Null:
                return QVariant();
            case Cell::Int:
                return QVariant(int(c.v));
            case Cell::Text:
                return QVariant(store.texts[c.v]);
        }
        return QVariant();
    }

    // Null when closed, or in Browse with no current row. While inserting or editing, the pending
    // cells are what value() and its kin read.
    const Cell* currentCells() const {
        if (!isOpen) return nullptr;
        if (state != State::Browse) return pending.data();
        if (cur < 0 || cur >= count()) return nullptr;
        return store.slot(slotAt(cur));
    }

    // In a batch, deleteAll() sends one reset pair itself, so nested resets are held back.
    void beginReset() {
        if (!batch) emit q->aboutToReset();
    }
    void endReset() {
        if (!batch) emit q->layoutReset();
    }

    // Empties the store back to the declared fields and forgets the file stamps. Nothing held then
    // counts as the file's cache.
    void dropData() {
        store.reset(defs);
        order.clear();
        visible.clear();
        sortKeys.clear();
        bulkSlots.clear();
        lookupDrop();
        ++changes;
        haveRows = false;
        diskSig = FileStamp{};
        seen = FileStamp{};
        unsaved = false;
        reserveStore();
    }
    void reserveStore() {
        if (reservedRows > 0) store.reserveSlots(reservedRows);
    }

    // Any change to the rows voids diskSig, so open() no longer takes the held rows for the file's
    // content. Recorded bad values are dropped because their slots may have moved.
    void touched() {
        ++changes;
        modified = true;
        diskSig = FileStamp{};
        store.badValues.clear();
    }

    // Both stamps are taken from the path after the write, so the next open() finds the file
    // unchanged and reuses the rows.
    void saved(const QString& path) {
        modified = false;
        unsaved = false;
        diskSig = seen = stampOf(path, files);
    }

    // Writes when rows changed since open/create or when the file is missing (anything but a
    // regular file at its path counts as missing, and the write is refused).
    FileResult writeIfNeeded() {
        // A read-only table never writes and reports success.
        if (readOnly) return {};
        const QString path = resolvePath(fileName, files);
        // An unmodified table is written only when no regular file is at its path, for example
        // after the file was removed.
        if (!modified && stampOf(path, files).regular) return {};
        QString problem;
        const QByteArray bytes = writeDataPacket(store, order, &problem);
        // A serialization problem fails without touching the file. Otherwise the bytes replace the
        // file whole.
        FileResult r = problem.isEmpty() ? writeWholeFile(path, bytes, files)
                                         : FileResult{false, cannotWriteText(path, problem), problem};
        if (r.ok)
            saved(path);
        else
            unsaved = true;
        return r;
    }

    // Takes a file's content as the table's fields and rows; false with the reason when it is no table.
    QString load(const QByteArray& bytes) {
        TableStore fresh;
        // Parses into a separate store. A failed parse leaves the table empty, since dropData()
        // runs either way.
        QString problem = readDataPacket(bytes, fresh, markBad, rowRule.get());
        dropData();
        if (!problem.isEmpty()) return problem;
        store = std::move(fresh);
        reserveStore();
        const int n = store.slotCount();
        // File order first. ensureSorted() in openLoaded() then sorts stably, so equal keys keep
        // file order.
        for (int i = 0; i < n; ++i) order.push_back(i);
        sortedBy.clear();  // file order: sort stably at once
        haveRows = true;
        modified = false;
        return {};
    }

    // Opens on the rows held now, once the required fields and unique indexes are checked.
    FileResult openLoaded(const QString& path) {
        auto refuse = [&](const QString& problem) {
            return FileResult{false, cannotReadText(path, problem), problem};
        };
        // A file lacking any required field is refused before anything is shown.
        for (const QString& r : required)
            if (indexIn(store.fields, r) < 0) return refuse(QStringLiteral("falta o campo \"%1\"").arg(r));
        // Sorting comes before the duplicate check, because firstDuplicate() skips its own sort
        // when the unique fields are an index prefix.
        ensureSorted();
        for (const auto& u : uniques) {
            QString dup = firstDuplicate(u);
            if (!dup.isEmpty()) return refuse(dup);
        }
        // From now on the declared fields follow the file's. dropData() later resets to these.
        defs = store.fields;
        beginReset();
        isOpen = true;
        state = State::Browse;
        showFromFirst();
        endReset();
        if (count()) emit q->afterScroll();
        return {};
    }

    // Opens on the rows of `o` (shared block by block until either side writes).
    FileResult shareRowsOf(const Impl& o, const FileStamp& stamp, const QString& path) {
        // Copies the store: the comment above says blocks stay shared until either side writes.
        // Only the other table's rows in `order` come along, not its filter or current row.
        store = o.store;
        order = o.order;
        // The hash is this table's own and is rebuilt at the first lookup.
        lookupDrop();
        ++changes;  // rows made anew, as after a read
        sortKeys.clear();
        // The other table's sort state comes too. When both index on the same fields,
        // ensureSorted() then finds nothing to do.
        sortedBy = o.sortedBy;
        computeKeyFields();
        haveRows = true;
        diskSig = seen = stamp;
        modified = false;
        unsaved = false;
        return openLoaded(path);
    }

    // Ends insert/edit the way a move does: the row is posted (dropped when it cannot be).
    void checkBrowse() {
        // Called before any move. A pending row that cannot be posted is dropped, so a move never
        // leaves the table mid-edit.
        if (state == State::Browse) return;
        if (!q->post().ok) q->cancel();
    }
};

Table::Table(const QString& fileName, FileSystem& files, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(files)) {
    d->q = this;
    d->fileName = fileName;
}

Table::~Table() = default;

QString Table::fileName() const { return d->fileName; }
void Table::setFileName(const QString& fileName) { d->fileName = fileName; }
QString Table::resolvedPath() const { return resolvePath(d->fileName, d->files); }

void Table::clearFields() { d->defs.clear(); }
// Text fields get a size of at least 1, and integer fields size 0, which means no cut.
void Table::addField(const QString& name, FieldType type, int size) {
    d->defs.push_back(FieldDef{name, type, type == FieldType::Text ? qMax(1, size) : 0});
}
const QVector<FieldDef>& Table::fields() const { return d->fields(); }
int Table::fieldIndex(const QString& name) const { return indexIn(d->fields(), name); }

void Table::setIndexFieldNames(const QString& names) {
    d->indexNames = splitNames(names);
    if (!d->isOpen) return;
    d->checkBrowse();
    // The current row is remembered by slot, so it stays current after the resort moves it.
    int curSlot = d->cur >= 0 ? d->slotAt(d->cur) : -1;
    d->beginReset();
    d->ensureSorted();
    d->rebuildVisible();
    // The row may be hidden now. In that case cur becomes -1, since viewPosOf() finds nothing.
    d->cur = curSlot >= 0 ? d->viewPosOf(curSlot) : (d->count() ? 0 : -1);
    d->endReset();
}
QString Table::indexFieldNames() const { return d->indexNames.join(u';'); }

FileResult Table::addUniqueIndex(const QString& name, const QString& fieldNames) {
    Impl::UniqueIndex u{name, splitNames(fieldNames)};
    auto it =
        std::find_if(d->uniques.begin(), d->uniques.end(), [&](const auto& x) { return x.name == name; });
    // An index of the same name is replaced, not duplicated.
    if (it != d->uniques.end())
        *it = u;
    else
        d->uniques.push_back(u);
    if (!d->isOpen) return {};
    // The index stays registered even when rows already break it. The failure only reports the
    // first pair found.
    QString dup = d->firstDuplicate(u);
    if (!dup.isEmpty()) return failure(QStringLiteral("A tabela \"%1\" %2.").arg(d->fileName, dup));
    return {};
}

void Table::deleteIndex(const QString& name) {
    d->uniques.erase(
        std::remove_if(d->uniques.begin(), d->uniques.end(), [&](const auto& x) { return x.name == name; }),
        d->uniques.end());
}

void Table::setLookupFields(const QString& fieldNames) {
    d->lookupNames = splitNames(fieldNames);
    // The hash is rebuilt on the next lookup over the new fields.
    d->lookupDrop();
}

void Table::reserveRows(qint64 rows) {
    d->reservedRows = std::max<qint64>(0, rows);
    d->reserveStore();
    // Dropped so that the next build sizes the hash for the reserved rows.
    d->lookupDrop();
}

void Table::setFileSizeCap(qint64 bytes) { d->fileSizeCap = bytes; }

void Table::setRequiredFields(const QString& fieldNames) { d->required = splitNames(fieldNames); }

void Table::setRowRule(std::shared_ptr<RowRule> rule) { d->rowRule = std::move(rule); }

void Table::setBadValuesMarked(bool marked) { d->markBad = marked; }

void Table::setReadOnly(bool readOnly) { d->readOnly = readOnly; }
FileSystem& Table::fileSystem() const { return d->files; }

QVector<Table::BadValue> Table::badValues() const {
    QVector<BadValue> out;
    if (!d->isOpen || d->store.badValues.empty()) return out;
    // Maps each slot to its position in `order`. Bad values are reported by 1-based row number in
    // index order, ignoring the filter.
    std::vector<int> posOf(size_t(d->store.slotCount()), -1);
    for (size_t i = 0; i < d->order.size(); ++i) posOf[size_t(d->order[i])] = int(i);
    for (const auto& b : d->store.badValues) {
        const int pos = posOf[size_t(b.slot)];
        // A slot no longer in `order`, for example a deleted row, is left out.
        if (pos >= 0) out.push_back({pos + 1, d->store.fields[b.field].name, b.text});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BadValue& a, const BadValue& b) { return a.recNo < b.recNo; });
    return out;
}

void Table::createDataSet() {
    // Exactly one beginReset is sent, here when already open or below when not, and it is matched
    // by the endReset at the end.
    if (d->isOpen) d->beginReset();
    d->state = Impl::State::Browse;
    d->dropData();
    // An empty table counts as having rows, so it is written on close like any other.
    d->haveRows = true;
    d->modified = false;
    // No rows means nothing to sort. The index is marked as already followed.
    d->sortedBy = d->indexNames;
    d->computeKeyFields();
    if (!d->isOpen) d->beginReset();
    d->isOpen = true;
    d->rebuildVisible();
    d->cur = -1;
    d->bof = d->eof = true;
    d->endReset();
}

FileResult Table::open() {
    if (d->isOpen) return {};
    const QString path = resolvePath(d->fileName, d->files);
    // Rows whose last write failed are reopened as they are, whatever the disk holds now.
    const bool keepUnsaved = d->unsaved && d->haveRows;
    if (!keepUnsaved) {
        const FileStamp stamp = stampOf(path, d->files);
        // Held rows are reused only when they still match the file, meaning the same stamp, so the
        // read is skipped.
        if (!(d->haveRows && stamp.regular && stamp == d->diskSig)) {
            const FileContent content = readWholeFile(path, d->files, d->fileSizeCap);
            if (content.status != FileContent::Read) {
                // The table's held rows are dropped before the failure is returned, so a later
                // open() reads again.
                d->dropData();
                if (content.status == FileContent::Missing)
                    return failure(QStringLiteral("O arquivo \"%1\" não existe.").arg(shownPath(path)));
                return FileResult{false, content.error, content.cause};
            }
            const QString problem = d->load(content.bytes);
            if (!problem.isEmpty()) return FileResult{false, cannotReadText(path, problem), problem};
            // The stamp was taken before the read. A write landing in between makes later stamps
            // differ, and the file is read again.
            d->diskSig = d->seen = stamp;
        }
    }
    return d->openLoaded(path);
}

FileResult Table::openFrom(const QByteArray& content) {
    if (d->isOpen) return {};
    const QString path = resolvePath(d->fileName, d->files);
    // No stamp is recorded, so a later open() after close reads the file itself.
    const QString problem = d->load(content);
    if (!problem.isEmpty()) return FileResult{false, cannotReadText(path, problem), problem};
    return d->openLoaded(path);
}

FileResult Table::openSharingRowsOf(const Table& other) {
    if (d->isOpen) return {};
    const QString path = resolvePath(d->fileName, d->files);
    const Impl& o = *other.d;
    const FileStamp stamp = stampOf(path, d->files);
    // Sharing is allowed only when the other table is open on exactly the bytes now on disk at the
    // same path. Anything else reads the file.
    const bool asOnDisk = o.isOpen && o.haveRows && o.state == Impl::State::Browse && !o.modified &&
                          !o.unsaved && stamp.regular && stamp == o.diskSig &&
                          resolvePath(o.fileName, d->files) == path;
    if (!asOnDisk) return open();
    return d->shareRowsOf(o, stamp, path);
}

FileResult Table::openOnRowsOf(const Table& other) {
    if (d->isOpen) return {};
    const Impl& o = *other.d;
    const QString path = resolvePath(d->fileName, d->files);
    // Shares whatever rows the other table has, saved or not. Only its stamp of the file as last
    // seen comes along.
    if (!o.isOpen || o.state != Impl::State::Browse)
        return failure(QStringLiteral("A tabela \"%1\" não está aberta.").arg(o.fileName));
    return d->shareRowsOf(o, o.seen, path);
}

FileResult Table::reopenOnHeldRows() {
    // Closes without writing, so held rows, modified ones included, become unsaved. openLoaded()
    // then shows them again after the usual checks.
    closeWithoutWriting();
    if (!d->haveRows) return failure(QStringLiteral("A tabela \"%1\" não tem linhas.").arg(d->fileName));
    return d->openLoaded(resolvePath(d->fileName, d->files));
}

FileResult Table::close() {
    if (!d->isOpen) return {};
    // A row still being inserted or edited is discarded, not posted, before the write.
    if (d->state != Impl::State::Browse) cancel();
    FileResult r = d->writeIfNeeded();
    closeWithoutWriting();
    return r;
}

void Table::closeWithoutWriting() {
    if (!d->isOpen) return;
    if (d->state != Impl::State::Browse) cancel();
    // Changes not yet written stay held as unsaved, so the next open() brings them back.
    if (d->modified) d->unsaved = true;
    d->beginReset();
    d->isOpen = false;
    d->cur = -1;
    d->bof = d->eof = true;
    d->endReset();
    emit afterClose();
}

FileResult Table::save() {
    if (!d->isOpen) return {};
    return d->writeIfNeeded();
}

// Serializes the rows in `order`, whether open or closed, without writing anything.
QByteArray Table::fileBytes(QString* problem) const { return writeDataPacket(d->store, d->order, problem); }

// Records the file as written by someone else's call, for example after the caller wrote
// fileBytes() itself.
void Table::markSaved() { d->saved(resolvePath(d->fileName, d->files)); }

void Table::takeRowsFrom(Table& other) {
    if (other.d->state != Impl::State::Browse) other.cancel();
    cancel();
    d->beginReset();
    d->state = Impl::State::Browse;
    // The rows move, not copy. The other table is emptied below.
    d->store = std::move(other.d->store);
    d->order = std::move(other.d->order);
    d->lookupDrop();
    ++d->changes;
    d->defs = d->store.fields;
    d->sortKeys.clear();
    d->sortedBy.clear();
    // sortedBy was just cleared, so the moved rows are sorted by this table's index.
    d->ensureSorted();
    d->haveRows = true;
    d->diskSig = other.d->diskSig;
    d->seen = other.d->seen;
    d->modified = other.d->modified;
    // Unsaved is cleared even when the other table's write had failed. Only `modified` carries
    // over.
    d->unsaved = false;
    d->isOpen = true;
    d->showFromFirst();
    d->endReset();

    other.d->beginReset();
    other.d->isOpen = false;
    // The other table is closed and loses its rows and stamps.
    other.d->dropData();
    other.d->cur = -1;
    other.d->bof = other.d->eof = true;
    other.d->endReset();
    if (d->count()) emit afterScroll();
}

bool Table::isOpen() const { return d->isOpen; }
bool Table::isModified() const { return d->modified; }

void Table::setFilter(std::function<bool(const Table&, int row)> keep) {
    d->filter = std::move(keep);
    if (!d->isOpen) return;
    d->checkBrowse();
    d->beginReset();
    d->showFromFirst();
    d->endReset();
    // afterScroll is sent only when there is a row to scroll to.
    if (d->count()) emit afterScroll();
}

void Table::clearFilter() { setFilter({}); }

void Table::first() {
    if (!d->isOpen) return;
    d->checkBrowse();
    d->cur = d->count() ? 0 : -1;
    d->bof = true;
    d->eof = d->count() == 0;
    emit afterScroll();
}

void Table::last() {
    if (!d->isOpen) return;
    d->checkBrowse();
    // On an empty table cur becomes -1 with both bof and eof set.
    d->cur = d->count() - 1;
    d->eof = true;
    d->bof = d->count() == 0;
    emit afterScroll();
}

void Table::next() { moveBy(1); }
void Table::prior() { moveBy(-1); }

int Table::moveBy(int distance) {
    if (!d->isOpen || distance == 0) return 0;
    d->checkBrowse();
    // Moving further in a direction already at its end does nothing and returns 0.
    if ((distance > 0 && d->eof) || (distance < 0 && d->bof)) return 0;
    const int n = d->count();
    qint64 target = qint64(d->cur) + distance;
    d->bof = d->eof = false;
    // Targets are clamped. With 5 rows and cur 3, moveBy(10) goes to 4, sets eof and returns 1.
    // moveBy(-10) goes to 0, sets bof and returns -3.
    if (target >= n) {
        target = n - 1;
        d->eof = true;
    }
    if (target < 0) {
        target = n ? 0 : -1;
        d->bof = true;
    }
    int moved = int(target) - d->cur;
    if (moved) {
        d->cur = int(target);
        emit afterScroll();
    }
    return moved;
}

bool Table::eof() const { return d->eof; }
bool Table::bof() const { return d->bof; }
int Table::recordCount() const { return d->isOpen ? d->count() : 0; }
int Table::recNo() const {
    // While a row is being inserted it has no number yet, so 0 is returned.
    return d->isOpen && d->state != Impl::State::Insert && d->cur >= 0 ? d->cur + 1 : 0;
}

void Table::setRecNo(int recNo) {
    if (!d->isOpen || recNo < 1 || recNo > d->count()) return;
    d->checkBrowse();
    // Checked again because checkBrowse() may post or drop a pending row, which changes the count.
    if (recNo > d->count()) return;
    d->bof = d->eof = false;
    if (recNo - 1 == d->cur) return;
    d->cur = recNo - 1;
    emit afterScroll();
}

QVariant Table::value(const QString& field) const {
    int f = fieldIndex(field);
    const Cell* c = d->currentCells();
    return f < 0 || !c ? QVariant() : d->cellValue(c[f]);
}

int Table::asInteger(const QString& field) const {
    int f = fieldIndex(field);
    const Cell* c = d->currentCells();
    if (f < 0 || !c) return 0;
    if (c[f].kind == Cell::Int) return c[f].v;
    // A text cell is read as an integer after trimming. Text that does not parse gives 0.
    if (c[f].kind == Cell::Text) return d->store.texts[c[f].v].trimmed().toInt();
    return 0;
}

QString Table::asString(const QString& field) const {
    int f = fieldIndex(field);
    const Cell* c = d->currentCells();
    if (f < 0 || !c) return {};
    if (c[f].kind == Cell::Int) return QString::number(c[f].v);
    if (c[f].kind == Cell::Text) return d->store.texts[c[f].v];
    return {};
}

bool Table::isNull(const QString& field) const {
    int f = fieldIndex(field);
    const Cell* c = d->currentCells();
    return f < 0 || !c || c[f].kind == Cell::Null;
}

QVariant Table::valueAt(int recNo, int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= d->store.width()) return {};
    int slot;
    // While the filter runs, row numbers count positions in `order`, as rebuildVisible() passes
    // them.
    if (d->filterMode) {
        if (recNo < 1 || recNo > int(d->order.size())) return {};
        slot = d->order[size_t(recNo - 1)];
    } else {
        if (!d->isOpen || recNo < 1 || recNo > d->count()) return {};
        slot = d->slotAt(recNo - 1);
    }
    return d->cellValue(d->store.slot(slot)[fieldIndex]);
}

bool Table::integerAt(int recNo, int fieldIndex, int* value) const {
    if (!d->isOpen || fieldIndex < 0 || fieldIndex >= d->store.width() || recNo < 1 || recNo > d->count())
        return false;
    const Cell& c = d->store.slot(d->slotAt(recNo - 1))[fieldIndex];
    if (c.kind != Cell::Int) return false;
    *value = c.v;
    return true;
}

void Table::insert() {
    if (!d->isOpen) return;
    d->checkBrowse();
    d->state = Impl::State::Insert;
    // Every pending cell starts Null.
    d->pending.assign(size_t(d->store.width()), Cell{});
    // Inside a bulk insertion, views are not told of each new row.
    if (!d->bulk) emit afterScroll();
}

void Table::edit() {
    if (!d->isOpen || d->state != Impl::State::Browse) return;
    // Editing an empty table starts an insertion instead.
    if (d->count() == 0) {
        insert();
        return;
    }
    d->state = Impl::State::Edit;
    d->editSlot = d->slotAt(d->cur);
    const Cell* c = d->store.slot(d->editSlot);
    // Pending starts as a copy of the row, so only the fields set change.
    d->pending.assign(c, c + d->store.width());
}

bool Table::setValue(const QString& field, const QVariant& value) {
    if (!d->isOpen || d->state == Impl::State::Browse) return false;
    int f = fieldIndex(field);
    if (f < 0) return false;
    Cell c;
    // Interns new texts, since the posted row will hold them.
    if (!d->makeCell(f, value, c, true)) return false;
    d->pending[size_t(f)] = c;
    return true;
}

FileResult Table::post() {
    if (!d->isOpen) return failure(QStringLiteral("A tabela \"%1\" está fechada.").arg(d->fileName));
    if (d->state == Impl::State::Browse) return {};
    const int width = d->store.width();
    // The pending row goes into a fresh slot first, so the unique check and the sort compare it as
    // a stored row.
    int s = d->store.allocSlot();
    std::copy(d->pending.begin(), d->pending.end(), d->store.writableSlot(s));
    const bool inserting = d->state == Impl::State::Insert;
    QString clash = d->violation(s, inserting ? -1 : d->editSlot);
    if (!clash.isEmpty()) {
        // On a clash the slot is freed but the state stays Insert or Edit with the pending cells,
        // so the caller can change them and post again.
        d->store.freeSlot(s);
        return failure(clash);
    }
    auto less = [this](int a, int b) { return d->cmpOn(a, b, d->keyFields, d->keyFields.size()) < 0; };
    // Parking in bulkSlots is allowed only without unique indexes, because violation() checks only
    // the rows in `order`.
    if (inserting && d->bulk && d->uniques.isEmpty()) {
        d->bulkSlots.push_back(s);
        d->lookupAdd(s);
        d->state = Impl::State::Browse;
        d->touched();
        return {};
    }
    if (inserting) {
        // Appending is the common case: a key not below the last one goes at the end. Otherwise
        // upper_bound puts it after the rows with equal keys.
        auto it = d->order.empty() || !less(s, d->order.back())
                      ? d->order.end()
                      : std::upper_bound(d->order.begin(), d->order.end(), s, less);
        const int pos = int(it - d->order.begin());
        // Views get per-row signals only when positions in `order` are positions shown. Filtered
        // or batched changes reset the whole view.
        const bool rowSignals = !d->filtered && !d->batch;
        if (rowSignals)
            emit rowAboutToBeInserted(pos + 1);
        else
            d->beginReset();
        d->order.insert(it, s);
        d->lookupAdd(s);
        d->state = Impl::State::Browse;
        d->rebuildVisible();
        d->cur = d->filtered ? d->viewPosOf(s) : pos;
        // A row the filter hides is not current. The first row shown becomes current instead.
        if (d->cur < 0) d->cur = d->count() ? 0 : -1;  // the new row is hidden by the filter
        d->bof = d->eof = d->count() == 0;
        d->touched();
        if (rowSignals)
            emit rowInserted(pos + 1);
        else
            d->endReset();
    } else {
        const int e = d->editSlot;
        // Compares the old and new key cells to decide whether the row has to move in `order`.
        const bool sameKeys = d->exactlyEqual(s, e, d->keyFields);
        // Removed from the hash under its old values, before they are overwritten.
        d->lookupRemove(e);
        Cell* target = d->store.writableSlot(e);  // unshares first, so the source is the same array
        std::copy(d->store.slot(s), d->store.slot(s) + width, target);
        d->lookupAdd(e);
        // The temporary slot is freed. The row keeps its own slot, so anything holding that slot
        // stays valid.
        d->store.freeSlot(s);
        d->state = Impl::State::Browse;
        d->touched();
        // Same keys and no filter: the row stays where it is, and only that row is redrawn.
        if (sameKeys && !d->filtered) {
            emit rowChanged(d->cur + 1);
        } else {
            d->beginReset();
            if (!sameKeys) {
                d->order.erase(d->order.begin() + d->orderPosOf(e));
                // Reinserted after any rows with equal keys, as a new row would be.
                d->order.insert(std::upper_bound(d->order.begin(), d->order.end(), e, less), e);
            }
            d->rebuildVisible();
            d->cur = d->viewPosOf(e);
            if (d->cur < 0) d->cur = d->count() ? 0 : -1;
            d->endReset();
        }
    }
    emit afterPost();
    return {};
}

void Table::cancel() {
    d->state = Impl::State::Browse;
    d->pending.clear();
    d->editSlot = -1;
}

FileResult Table::deleteCurrent() {
    if (!d->isOpen) return failure(QStringLiteral("A tabela \"%1\" está fechada.").arg(d->fileName));
    // A row being inserted is not in the store yet, so deleting it only discards it.
    if (d->state == Impl::State::Insert) {
        cancel();
        return {};
    }
    // An edit in progress is discarded, and the row being edited is deleted as it was stored.
    cancel();
    if (d->count() == 0) return failure(QStringLiteral("Não há registro para excluir: a tabela está vazia."));
    const int pos = d->cur;
    const int s = d->slotAt(pos);
    if (!d->batch) emit rowAboutToBeRemoved(pos + 1);
    if (d->filtered) {
        d->visible.erase(d->visible.begin() + pos);
        // Filtered: the row leaves both `visible` and `order`. `pos` indexes `visible`, and the
        // slot is searched for in `order`.
        d->order.erase(d->order.begin() + d->orderPosOf(s));
    } else {
        d->order.erase(d->order.begin() + pos);
    }
    // Taken out of the hash while the slot still holds its cells.
    d->lookupRemove(s);
    d->store.freeSlot(s);
    // The row that moved up becomes current. After deleting the last row, the new last row is
    // current. An emptied table gets -1.
    d->cur = std::min(pos, d->count() - 1);
    d->bof = d->eof = d->count() == 0;
    d->touched();
    if (!d->batch) emit rowRemoved(pos + 1);
    emit afterScroll();
    return {};
}

void Table::deleteAll() {
    if (!d->isOpen) return;
    cancel();
    emit aboutToReset();
    d->batch = true;
    first();
    while (d->count() > 0) deleteCurrent();
    d->batch = false;
    emit layoutReset();
}

void Table::deleteRows(const QVector<int>& recNos) {
    if (!d->isOpen) return;
    cancel();
    const int n = d->count();
    std::vector<char> drop(size_t(n), 0);
    bool any = false;
    // Row numbers count 1-based positions among the rows shown. Numbers out of range are ignored,
    // and repeats are harmless.
    for (int r : recNos)
        if (r >= 1 && r <= n) drop[size_t(r - 1)] = any = 1;
    if (!any) return;
    std::vector<char> dropSlot(size_t(d->store.slotCount()), 0);
    for (int pos = 0; pos < n; ++pos)
        if (drop[size_t(pos)]) dropSlot[size_t(d->slotAt(pos))] = 1;
    d->beginReset();
    std::deque<int> kept;
    for (int s : d->order) {
        if (dropSlot[size_t(s)])
            d->store.freeSlot(s);
        else
            kept.push_back(s);
    }
    d->order = std::move(kept);
    // Rebuilding the hash once costs less than removing many rows one by one.
    d->lookupDrop();
    d->touched();
    d->showFromFirst();
    d->endReset();
    emit afterScroll();
}

bool Table::isEditing() const { return d->state != Impl::State::Browse; }

quint64 Table::changeCount() const { return d->changes; }

void Table::beginBulkInsert() {
    if (!d->isOpen) return;
    // A pending row is posted before the insertion begins, so it does not become a parked row.
    d->checkBrowse();
    d->bulk = true;
}

void Table::endBulkInsert() {
    if (!d->bulk) return;
    // A last pending row is posted, and so parked, before the parked rows are placed.
    d->checkBrowse();
    d->bulk = false;
    if (d->bulkSlots.empty()) return;
    std::vector<int> added = std::move(d->bulkSlots);
    d->bulkSlots.clear();
    // The last row posted becomes current afterwards, wherever the sort puts it.
    const int last = added.back();
    auto less = [this](int a, int b) { return d->cmpOn(a, b, d->keyFields, d->keyFields.size()) < 0; };
    // Stable: rows with equal keys keep the order they were posted in, after the rows already there.
    std::stable_sort(added.begin(), added.end(), less);
    const int before = int(d->order.size());
    // When the smallest new key is not below the last existing key, the new rows are appended and
    // views can take a row-range signal.
    const bool atEnd = d->order.empty() || !less(added.front(), d->order.back());
    const bool rowSignals = atEnd && !d->filtered && !d->batch;
    if (rowSignals)
        emit rowsAboutToBeInserted(before + 1, before + int(added.size()));
    else
        d->beginReset();
    if (atEnd) {
        d->order.insert(d->order.end(), added.begin(), added.end());
    } else {
        std::deque<int> merged;
        // std::merge takes rows from `order` first on equal keys, so existing rows stay ahead of
        // new ones with the same key.
        std::merge(d->order.begin(), d->order.end(), added.begin(), added.end(), std::back_inserter(merged),
                   less);
        d->order = std::move(merged);
    }
    ++d->changes;  // the rows posted are among the rows now
    d->rebuildVisible();
    // Unlike post(), the hash needs no update here: parked rows were added to it as they were
    // posted.
    d->cur = d->shownPosOf(last);
    if (d->cur < 0) d->cur = d->count() ? 0 : -1;  // the last row is hidden by the filter
    d->bof = d->eof = d->count() == 0;
    if (rowSignals)
        emit rowsInserted(before + 1, before + int(added.size()));
    else
        d->endReset();
    emit afterPost();
}

bool Table::locate(const QStringList& fields, const QVariantList& values) {
    if (!d->isOpen || fields.isEmpty() || fields.size() != values.size()) return false;
    d->checkBrowse();
    std::vector<int> fieldNos;
    std::vector<Cell> target;
    // An unknown field, or a value that no row can hold, fails at once.
    if (!d->lookupTarget(*this, fields, values, fieldNos, target)) return false;
    std::vector<Cell> ordered;
    if (d->lookupUsable(fieldNos, target, ordered)) {
        int best = -1;
        // Of all matches, the one shown first wins. Rows hidden by the filter, or still parked,
        // have no shown position and are skipped.
        d->forEachHolding(ordered, [&](int slot) {
            const int pos = d->shownPosOf(slot);
            if (pos >= 0 && (best < 0 || pos < best)) best = pos;
        });
        if (best < 0) return false;
        d->bof = d->eof = false;
        if (best != d->cur) {
            d->cur = best;
            emit afterScroll();
        }
        return true;
    }
    int lo = 0, hi = d->count();
    // Only the first field is narrowed on. For example, with index "Serie;Numero" and a locate on
    // Serie and Nome, the scan covers only the rows whose Serie matches.
    if (!d->keyFields.empty() && fieldNos[0] == d->keyFields[0]) {
        // The rows are in index order: narrow to the run equal on the first index field.
        const int f = fieldNos[0];
        const Cell t = target[0];
        auto narrow = [&](const auto& view) {
            // The two comparators have the argument orders lower_bound and upper_bound expect:
            // slot then value, and value then slot.
            auto below = [&](int slot, const Cell& c) { return d->cmpCell(d->store.slot(slot)[f], c) < 0; };
            auto above = [&](const Cell& c, int slot) { return d->cmpCell(c, d->store.slot(slot)[f]) < 0; };
            lo = int(std::lower_bound(view.begin(), view.end(), t, below) - view.begin());
            hi = int(std::upper_bound(view.begin() + lo, view.end(), t, above) - view.begin());
        };
        if (d->filtered)
            narrow(d->visible);
        else
            narrow(d->order);
    }
    // A linear check over the narrowed range, taking the first position that holds every value.
    for (int pos = lo; pos < hi; ++pos) {
        if (!d->slotHolds(d->slotAt(pos), fieldNos, target)) continue;
        d->bof = d->eof = false;
        if (pos != d->cur) {
            d->cur = pos;
            emit afterScroll();
        }
        return true;
    }
    return false;
}

bool Table::contains(const QStringList& fields, const QVariantList& values) {
    if (!d->isOpen || fields.isEmpty() || fields.size() != values.size()) return false;
    std::vector<int> fieldNos;
    std::vector<Cell> target;
    if (!d->lookupTarget(*this, fields, values, fieldNos, target)) return false;
    // contains() ignores the filter, and neither moves the cursor nor ends an edit.
    auto holds = [&](int slot) { return d->slotHolds(slot, fieldNos, target); };
    std::vector<Cell> ordered;
    if (d->lookupUsable(fieldNos, target, ordered)) {
        bool found = false;
        d->forEachHolding(ordered, [&](int) { found = true; });
        return found;
    }
    // Without the hash, parked rows are searched as well as the rows in `order`.
    return std::any_of(d->order.begin(), d->order.end(), holds) ||
           std::any_of(d->bulkSlots.begin(), d->bulkSlots.end(), holds);
}

bool Table::locate(const QString& field, const QVariant& value) {
    return locate(QStringList{field}, QVariantList{value});
}

bool Table::findKey(const QVariantList& values) {
    // The values fill the first index fields in order. More values than index fields fail.
    if (values.isEmpty() || values.size() > d->indexNames.size()) return false;
    return locate(d->indexNames.mid(0, values.size()), values);
}

// The pictures and sounds are no table files, and the windows and the sound player that ask for them
// hold no file system: their names are resolved on the machine itself.
QString workingFilePath(const QString& fileName) { return resolvePath(fileName, realFileSystem()); }

void deleteTableFile(const QString& fileName, FileSystem& fs) {
    // Removes whatever the name resolves to. The result of unlink is not looked at.
    fs.unlink(QFile::encodeName(resolvePath(fileName, fs)));
}

bool tableFileExists(const QString& fileName, FileSystem& fs) {
    struct stat st;
    // True only for a regular file. A folder or other entry at the name counts as no table file.
    return fs.stat(QFile::encodeName(resolvePath(fileName, fs)), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace qv
