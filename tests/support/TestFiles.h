#pragma once
// Whole files as a test reads and writes them: another program's edit put in place, or what the
// program wrote read back.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qvtest {

// What the file at `path` holds; nothing when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file at `path` with `bytes`, every one of them written.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

}  // namespace qvtest
