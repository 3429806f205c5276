#include "main/window/backup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>

namespace oxl::main {

QString BackupFileName(const QString& jobFolder, const QString& projectName, const QString& projectFile) {
    QString name = projectName.trimmed();
    // The name goes into a file name: separators would leave the job folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty() || name == u"." || name == u"..") name = QStringLiteral("Untitled");
    if (!projectFile.isEmpty()) {
        const QString folder = QFileInfo(projectFile).absoluteDir().absolutePath();
        const QByteArray hash =
            QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
        name += QLatin1Char('-') + QString::fromLatin1(hash);
    }
    return QDir(jobFolder).filePath(name + QStringLiteral(".BAK"));
}

bool WriteBackupAtomically(const QString& path, const std::function<int(const QString&)>& save) {
    const QFileInfo target(path);
    if (!target.absoluteDir().exists()) return false;
    const QString temp = target.absoluteDir().filePath(QStringLiteral(".%1.part").arg(target.fileName()));
    QFile::remove(temp);
    if (save(temp) == 0 || !QFileInfo::exists(temp)) {
        QFile::remove(temp);
        return false;
    }
    // rename replaces the old backup in one step on the same file system.
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

void ProjectBackup::setInterval(float minutes) {
    const long r = std::lround(minutes);
    interval_ = r < 1 ? 1 : int(r);
}

bool ProjectBackup::tick() {
    if (hooks_.moduleBusy && hooks_.moduleBusy()) {
        minutes_ = 0;
        return false;
    }
    minutes_ += 1;
    // Reached or passed: an interval lowered while the timer runs still gives the next backup at once.
    if (minutes_ < float(interval_)) return false;
    if (hooks_.publishBusy) hooks_.publishBusy(true);
    const QString file = hooks_.fileName();
    if (hooks_.hourglass) hooks_.hourglass(true);
    if (hooks_.beforeSave) hooks_.beforeSave();
    const bool ok = WriteBackupAtomically(file, hooks_.save);
    if (!ok && hooks_.failed) hooks_.failed(file);
    if (hooks_.hourglass) hooks_.hourglass(false);
    minutes_ = 0;
    if (hooks_.publishBusy) hooks_.publishBusy(false);
    return ok;
}

}  // namespace oxl::main
