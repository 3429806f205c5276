#include "main/window/backup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/compat/safefile.h"

namespace oxl::main {

QString BackupFileName(const QString& jobFolder, const QString& projectName, const QString& projectFile) {
    QString name = projectName.trimmed();
    // The name goes into a file name: separators would leave the job folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty() || name == u"." || name == u"..") name = QStringLiteral("Untitled");
    QString tail;
    if (!projectFile.isEmpty()) {
        const QString folder = QFileInfo(projectFile).absoluteDir().absolutePath();
        const QByteArray hash =
            QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
        tail = QLatin1Char('-') + QString::fromLatin1(hash);
    }
    // A project name as long as the system allows still has a backup: the name shortened, never the tail.
    return compat::NameBeside(QDir(jobFolder).filePath(name), QString(), tail + QStringLiteral(".BAK"));
}

bool WriteBackupAtomically(const QString& path, const SaveFunction& save, QString* why) {
    auto fail = [&](const QString& text) {
        if (why) *why = text;
        return false;
    };
    const QFileInfo target(path);
    if (!target.absoluteDir().exists()) return fail(QStringLiteral("the job folder does not exist"));
    // A link, folder, FIFO or device planted where the backup goes is named, never replaced.
    auto planted = [](const QString& p) {
        const QString kind = compat::NonRegularKind(p);
        return kind.isEmpty() ? QString() : QStringLiteral("the name is ") + kind;
    };
    if (const QString kind = planted(path); !kind.isEmpty()) return fail(kind);
    const QString temp =
        compat::NameBeside(target.absoluteFilePath(), QStringLiteral("."), QStringLiteral(".part"));
    QString error;
    QFile::remove(temp);  // left by a killed backup; a link there is removed, never followed
    if (!save(temp, error) || !QFileInfo(temp).isFile()) {
        QFile::remove(temp);
        return fail(error.isEmpty() ? QStringLiteral("the project could not be written") : error);
    }
    // The complete backup replaces the old one in one step on the same file system.
    if (!compat::MoveFileSafely(temp, target.absoluteFilePath(), compat::ExistingTarget::Replace, &error)) {
        QFile::remove(temp);
        const QString kind = planted(path);
        return fail(kind.isEmpty() ? error : kind);
    }
    return true;
}

void ProjectBackup::setInterval(float minutes) {
    // Rounded, 2.4 minutes would give a backup after 2; the counted minutes must reach the interval itself.
    interval_ = minutes >= 1 ? minutes : 1;
}

bool ProjectBackup::tick() {
    if (hooks_.moduleBusy && hooks_.moduleBusy()) {
        minutes_ = 0;
        return false;
    }
    minutes_ += 1;
    // Reached or passed: an interval lowered while the timer runs still gives the next backup at once.
    if (minutes_ < interval_) return false;
    if (hooks_.publishBusy) hooks_.publishBusy(true);
    const QString file = hooks_.fileName();
    if (hooks_.hourglass) hooks_.hourglass(true);
    if (hooks_.beforeSave) hooks_.beforeSave();
    QString why;
    const bool ok = WriteBackupAtomically(file, hooks_.save, &why);
    if (!ok && hooks_.failed) hooks_.failed(file, why);
    if (hooks_.hourglass) hooks_.hourglass(false);
    minutes_ = 0;
    if (hooks_.publishBusy) hooks_.publishBusy(false);
    return ok;
}

}  // namespace oxl::main
