#pragma once
// A German numeric locale for the C library (a decimal comma), for tests of what a user with such a locale
// meets. Header only, so that the tests of the lowest libraries take it without the test kit's own.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>

namespace oxl::testkit {

// An installed German locale, or one compiled into scratch. False when neither can be had; the caller
// restores the locale it had.
inline bool SetGermanNumericLocale(QTemporaryDir& scratch) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name)) return true;
    if (!scratch.isValid()) return false;
    const QString target = scratch.filePath(QStringLiteral("de_DE.UTF-8"));
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                                  QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
    if (!localedef.waitForFinished(120000) || !QDir(target).exists()) return false;
    qputenv("LOCPATH", scratch.path().toLocal8Bit());
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

}  // namespace oxl::testkit
