#pragma once
// Whole-file reads and writes for the file tests, byte for byte, with no line-end or code-page handling.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace oxl::compat::test {

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace oxl::compat::test
