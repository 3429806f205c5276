/*
 * Seeds a user's data folder and settings file from the program folder, or tops up a data folder
 * when the settings file is already there. The settings file is written last, so a run that ends
 * without it is done again in full by the next call. Failures are gathered as text in one list: a
 * file that cannot be copied does not stop the others, while a failed settings step ends the run.
 */
#include "main/window/firststart.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/compat/safefile.h"

namespace oxl::main {

namespace {

// Far beyond any file of the installation's template or settings template.
constexpr qint64 kMaxTemplateFileBytes = qint64(256) << 20;

// A file of the installation: only a regular one, opened without waiting, of bounded size.
bool readTemplate(const QString& src, QByteArray& bytes, QStringList& problems) {
    QString why;
    if (compat::ReadFileBounded(src, kMaxTemplateFileBytes, bytes, &why)) return true;
    problems << QStringLiteral("cannot read %1 (%2)").arg(src, compat::ReadRefusalReason(src, why));
    return false;
}

void copyTree(const QString& from, const QString& to, QStringList& problems) {
    // Only files are listed, so an empty template folder is not recreated; folders are made when a
    // file needs one.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = QDir(to).filePath(QDir(from).relativeFilePath(src));
        // The user's own file stays; a link, FIFO or device standing there is named and left alone.
        if (const QString kind = compat::NonRegularKind(dst); !kind.isEmpty()) {
            problems << QStringLiteral("%1 is %2, not copied").arg(dst, kind);
            continue;
        }
        // Asked after the kind check, because exists() follows a link and answers no for one whose
        // target is gone.
        if (QFileInfo::exists(dst)) continue;
        QByteArray bytes;
        if (!readTemplate(src, bytes, problems)) continue;
        QString why;
        // A failed mkpath skips the write and leaves why empty, which selects the "Path not found"
        // text.
        if (!QDir().mkpath(QFileInfo(dst).absolutePath()) || !compat::WriteFileSafely(dst, bytes, &why)) {
            problems << QStringLiteral("cannot copy %1 to %2 (%3)")
                            .arg(src, dst, why.isEmpty() ? QStringLiteral("Path not found") : why);
            continue;
        }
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

    QByteArray text;
    if (!readTemplate(QDir(programFolder).filePath(QStringLiteral("OXLEN2K.INI.in")), text, r.problems))
        return r;
    // Every placeholder gets the absolute path; a relative one would change its meaning with the
    // working directory.
    text.replace("<data>", QFile::encodeName(data));
    if (!QDir().mkpath(QFileInfo(settingsFile).absolutePath())) {
        r.problems << QStringLiteral("cannot create %1").arg(QFileInfo(settingsFile).absolutePath());
        return r;
    }
    if (QString why; !compat::WriteFileSafely(settingsFile, text, &why)) {
        r.problems << QStringLiteral("cannot write %1 (%2)").arg(settingsFile, why);
        return r;
    }
    // Set even when problems has entries: a folder or copy that failed does not hold back the
    // settings file.
    r.seeded = true;
    return r;
}

}  // namespace oxl::main
