// The process's own memory figures, for tests and benches that check what the program gives back.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace oxl::testkit {

// A kB figure of /proc/self/status ("VmRSS", "RssAnon", ...); 0 when the system has none.
inline long long statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

inline long long residentKb() {
    return statusKb("VmRSS");
}

}  // namespace oxl::testkit
