// Fuzz target for the table file reader. Beyond not crashing, it checks that the fast reader of
// the plain row form agrees with the general reader, and that whatever is read writes back and
// reads again to the same table.

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "TableFile.h"

namespace {

// Prints the reason and aborts, so the fuzzer records the input as a crash.
void fail(const char* what) {
    std::fprintf(stderr, "tables fuzz: %s\n", what);
    std::abort();
}

// Two tables match when their fields agree in name, type and size and every slot's cells agree in
// kind and value.
bool sameTable(const qv::TableStore& a, const qv::TableStore& b) {
    if (a.fields.size() != b.fields.size() || a.slotCount() != b.slotCount()) return false;
    for (qsizetype i = 0; i < a.fields.size(); ++i)
        if (a.fields[i].name != b.fields[i].name || a.fields[i].type != b.fields[i].type ||
            a.fields[i].size != b.fields[i].size)
            return false;
    for (int s = 0; s < a.slotCount(); ++s)
        for (int f = 0; f < a.width(); ++f) {
            const qv::Cell& x = a.slot(s)[f];
            const qv::Cell& y = b.slot(s)[f];
            if (x.kind != y.kind) return false;
            if (x.kind == qv::Cell::Int && x.v != y.v) return false;
            // Text cells are compared by the strings they index in each table's own texts, so two
            // tables whose text lists are ordered differently still match.
            if (x.kind == qv::Cell::Text && a.texts[x.v] != b.texts[y.v]) return false;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qv::TableStore store;
    const QString problem = qv::readDataPacket(bytes, store);
    qv::TableStore general;
    const QString generalProblem = qv::readDataPacketGeneral(bytes, general);
    // An empty problem string means success, so both readers must succeed together or fail
    // together.
    if (problem.isEmpty() != generalProblem.isEmpty()) fail("fast and general readers disagree on success");
    // An input that both readers reject ends the run here.
    if (!problem.isEmpty()) return 0;
    if (!sameTable(store, general)) fail("fast and general readers read different tables");

    std::deque<int> order;
    // Every slot is listed in slot order, so the written file should give back the same rows in
    // the same order.
    for (int s = 0; s < store.slotCount(); ++s) order.push_back(s);
    QString writeProblem;
    const QByteArray written = qv::writeDataPacket(store, order, &writeProblem);
    if (!writeProblem.isEmpty()) fail("a table that was read cannot be written");
    qv::TableStore again;
    if (!qv::readDataPacket(written, again).isEmpty()) fail("a written table cannot be read back");
    if (!sameTable(store, again)) fail("a table changed on its way through the file");
    return 0;
}
