#include "main/window/firststart.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/compat/safefile.h"

namespace oxl::main {

namespace {

void copyTree(const QString& from, const QString& to, QStringList& problems) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = QDir(to).filePath(QDir(from).relativeFilePath(src));
        if (QFileInfo::exists(dst)) continue;
        if (!QDir().mkpath(QFileInfo(dst).absolutePath()) || !QFile::copy(src, dst)) {
            problems << QStringLiteral("cannot copy %1 to %2").arg(src, dst);
            continue;
        }
        // The template may be read-only; the user's copy is the user's.
        QFile(dst).setPermissions(QFile(dst).permissions() | QFileDevice::WriteOwner);
    }
}

}  // namespace

FirstStartResult SeedUserFolders(const QString& programFolder, const QString& dataFolder,
                                 const QString& settingsFile) {
    FirstStartResult r;
    const QString data = QDir(dataFolder).absolutePath();
    if (QFileInfo::exists(settingsFile)) {
        // An installation seeded by an earlier build gains the template files it lacks; its own stay.
        const QString templ = QDir(programFolder).filePath(QStringLiteral("template"));
        if (QFileInfo(data).isDir() && QFileInfo(templ).isDir()) copyTree(templ, data, r.problems);
        return r;
    }
    for (const char* sub : {"JOB", "LIB", "SYS", "OXS_CML", "OXS_UDN", "OXS_MOD", "OXS_SBK", "OXS_WRK"})
        if (!QDir().mkpath(QDir(data).filePath(QString::fromLatin1(sub))))
            r.problems
                << QStringLiteral("cannot create %1").arg(QDir(data).filePath(QString::fromLatin1(sub)));
    const QString templ = QDir(programFolder).filePath(QStringLiteral("template"));
    if (QFileInfo(templ).isDir()) copyTree(templ, data, r.problems);

    QFile in(QDir(programFolder).filePath(QStringLiteral("OXLEN2K.INI.in")));
    if (!in.open(QIODevice::ReadOnly)) {
        r.problems << QStringLiteral("cannot read %1").arg(in.fileName());
        return r;
    }
    QByteArray text = in.readAll();
    text.replace("<data>", QFile::encodeName(data));
    if (!QDir().mkpath(QFileInfo(settingsFile).absolutePath())) {
        r.problems << QStringLiteral("cannot create %1").arg(QFileInfo(settingsFile).absolutePath());
        return r;
    }
    if (!compat::WriteFileSafely(settingsFile, text)) {
        r.problems << QStringLiteral("cannot write %1").arg(settingsFile);
        return r;
    }
    r.seeded = true;
    return r;
}

}  // namespace oxl::main
