// Shared main for the tests: one QApplication for the whole executable, on the offscreen
// platform, with the Brazilian locale and a fixed time zone whatever the machine says.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <ctime>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "pt_BR.UTF-8");
    qputenv("LC_ALL", "pt_BR.UTF-8");
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
