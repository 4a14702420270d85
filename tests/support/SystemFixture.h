#pragma once
// The whole system built offscreen in a fresh working folder with service doubles.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include "TestDoubles.h"
#include "mainwindow/Forms.h"
#include "mainwindow/UnitMenu.h"

namespace qvtest {

class System {
public:
    // Builds the eight windows as start-up does (the fake clock says 13/12/2026).
    System() { baseSelected = qv::createWindows(fakes.services()); }
    explicit System(const std::function<void(const QString& folder)>& prepareFolder) {
        prepareFolder(folder.path());
        baseSelected = qv::createWindows(fakes.services());
    }
    ~System() { qv::destroyWindows(); }
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    TMainForm* main() const { return MainForm; }
    qv::LocalTables& tables() const { return MainForm->state.tables; }

    WorkFolder folder;  // first: made current before the windows exist
    FakeServices fakes;
    bool baseSelected = false;
};

// Finds a named control below `root`; fails the test loudly when it is missing.
template <class T = QWidget>
T* find(QObject* root, const QString& name) {
    T* w = root ? root->findChild<T*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << "no control named " << name.toStdString();
    return w;
}

// Clicks a named button, failing when it is missing or disabled.
inline void click(QObject* root, const QString& name) {
    auto* b = find<QAbstractButton>(root, name);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << name.toStdString() << " is disabled";
    b->click();
}

}  // namespace qvtest
