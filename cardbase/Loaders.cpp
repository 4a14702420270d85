#include "Loaders.h"

#include <cstring>

#include "BaseCartelas.h"
#include "BlockTable.h"

// The records of each block, in row form, embedded at build time by cardbase_embed (CardRecords.S).
#define QV_DECLARE_RECORDS(num, first, count) extern "C" const RegistroCartela qv_bloco##num[count];
QV_CARD_BLOCKS(QV_DECLARE_RECORDS)
#undef QV_DECLARE_RECORDS

// One copy per block; source, destination and size are all fixed when the program is built.
#define QV_DEFINE_LOADER(num, first, count)                                      \
    void CarregaBloco##num() {                                                   \
        static_assert((first) >= 1 && (first) + (count)-1 <= kCardCount);        \
        std::memcpy(&BaseCartelas[first], qv_bloco##num, sizeof(qv_bloco##num)); \
    }
QV_CARD_BLOCKS(QV_DEFINE_LOADER)
#undef QV_DEFINE_LOADER

#define QV_CALL_LOADER(num, first, count) CarregaBloco##num();
void CarregaTodosBlocos() { QV_CARD_BLOCKS(QV_CALL_LOADER) }
#undef QV_CALL_LOADER
