#pragma once
// The Brazilian locale and a fixed time zone for a test executable, whatever the machine says:
// before the QApplication is made.

#include <QtGlobal>
#include <clocale>
#include <ctime>

namespace qvtest {

inline void useTestLocale() {
    qputenv("LANG", "pt_BR.UTF-8");
    qputenv("LC_ALL", "pt_BR.UTF-8");
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    std::setlocale(LC_ALL, "");
}

}  // namespace qvtest
