// The open design kept while an ASCII load replaces it: in memory where there is room for two designs, else a
// copy on disk, so that the load's peak memory is one design and the file.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "main/exchange/ascii_project.h"
#include "oxlkrn/kernel.h"

namespace oxl::main {

namespace {

QByteArray CopyPath(const QTemporaryDir& dir) {
    return QFile::encodeName(dir.filePath(QStringLiteral("kept.OPB")));
}

}  // namespace

KeptDesign::KeptDesign() = default;

KeptDesign::~KeptDesign() {
    Drop();
}

namespace {

// A figure of a /proc file's "Key:   <n> kB" line, in bytes; -1 when it is missing.
double procBytes(const char* file, const char* key) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
        if (!line.startsWith(prefix)) continue;
        bool ok = false;
        const double kb = line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble(&ok);
        return ok ? kb * 1024 : -1;
    }
    return -1;
}

}  // namespace

bool KeptDesign::RoomForSecondDesign() {
    const double free = procBytes("/proc/meminfo", "MemAvailable");
    const double used = procBytes("/proc/self/status", "VmRSS");
    return free >= 0 && used >= 0 && free > used;
}

bool KeptDesign::KeepInMemory() {
    Drop();
    openDataBase_ = DB_DataBase();
    if (openDataBase_ == 0) return false;
    inMemory_ = kept_ = K_KeepDataBase() != 0;
    return kept_;
}

bool KeptDesign::Keep() {
    Drop();
    openDataBase_ = DB_DataBase();
    if (openDataBase_ == 0) return false;
    kept_ = true;
    // The folder is private to the user: the copy holds the whole design.
    auto dir = std::make_unique<QTemporaryDir>();
    if (dir->isValid() && DB_SaveDataBase(CopyPath(*dir).constData()) != 0) {
        dir_ = std::move(dir);
        return true;
    }
    // No room on disk (or no temporary folder): the kernel sets it aside in memory when it is replaced.
    inMemory_ = K_KeepDataBase() != 0;
    kept_ = inMemory_;
    return kept_;
}

bool KeptDesign::KeepAsItsFile(const QString& path) {
    Drop();
    openDataBase_ = DB_DataBase();
    if (openDataBase_ == 0 || path.isEmpty() || !QFileInfo(path).isFile()) return false;
    file_ = path;
    kept_ = true;
    return true;
}

bool KeptDesign::BringBack() {
    bool back = false;
    if (!kept_) {
        back = false;
    } else if (inMemory_) {
        back = K_BringBackDataBase() != 0;
    } else if (DB_DataBase() == openDataBase_) {
        back = true;  // never replaced: it is still open
    } else if (!file_.isEmpty()) {
        back = DB_LoadDataBase(QFile::encodeName(file_).constData()) != 0;
    } else {
        back = dir_ && DB_LoadDataBase(CopyPath(*dir_).constData()) != 0;
    }
    Drop();
    return back;
}

void KeptDesign::Drop() {
    if (inMemory_) K_DropKeptDataBase();
    inMemory_ = kept_ = false;
    openDataBase_ = 0;
    dir_.reset();
    file_.clear();
}

}  // namespace oxl::main
