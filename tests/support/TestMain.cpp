// Shared main for the tests: one QApplication for the whole executable, on the offscreen
// platform, with the Brazilian locale and a fixed time zone whatever the machine says.
#include <gtest/gtest.h>

#include <QApplication>

#include "TestLocale.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qvtest::useTestLocale();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
