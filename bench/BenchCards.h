#pragma once
// Cards 1 to `count` validated in memory, without batch numbers, as the entry "1-N" leaves them.

#include "Table.h"

namespace qvbench {

inline void validateCards(qv::Table& vali, int count) {
    for (int n = 1; n <= count; ++n) {
        vali.insert();
        vali.setValue("Numero", n);
        vali.setValue("Lote", 0);
        vali.setValue("Lan", 0);
        vali.setValue("Regional", 0);
        vali.post();
    }
}

}  // namespace qvbench
