#pragma once
// The project backup: one tick a minute while the timer runs; after the set number of idle minutes the
// whole design database is written into the job folder. The tick and the writing are apart from the
// window so that a test drives the ticks as a clock would.
#include <QString>
#include <functional>

#include "oxlen_main_export.h"

namespace oxl::main {

// The backup file of a project: "<job folder>/<project name>.BAK" for a project never saved; for a saved
// one "<name>-<8 hex digits of its folder>.BAK", so that two projects of one name in different folders do
// not overwrite each other's backup. A name too long for the file system is shortened as NameBeside does.
OXLEN_MAIN_EXPORT QString BackupFileName(const QString& jobFolder, const QString& projectName,
                                         const QString& projectFile);

// The kernel's writer: false and why on failure.
using SaveFunction = std::function<bool(const QString& path, QString& why)>;

// Writes the database to path through a temporary file in the same folder that replaces the old backup
// only once complete. False and why (may be null) when anything failed: the old backup then stays as it
// was, and a link, folder, FIFO or device at path is left untouched.
OXLEN_MAIN_EXPORT bool WriteBackupAtomically(const QString& path, const SaveFunction& save,
                                             QString* why = nullptr);

class OXLEN_MAIN_EXPORT ProjectBackup {
public:
    struct Hooks {
        std::function<bool()> moduleBusy;            // a loaded module reports itself busy
        std::function<void(bool busy)> publishBusy;  // the main program's state
        std::function<void(bool on)> hourglass;
        std::function<void()> beforeSave;   // undo heaps and the simulator's work
        std::function<QString()> fileName;  // the backup file of the open project
        SaveFunction save;                  // the kernel's writer
        std::function<void(const QString& path, const QString& why)> failed;  // "Can't save project"
    };
    explicit ProjectBackup(Hooks hooks) : hooks_(std::move(hooks)) {}

    // The interval in minutes as the settings give it (at least 1); a fractional one is kept as it is, so
    // the backup waits until the counted minutes reach it.
    void setInterval(float minutes);
    float interval() const { return interval_; }
    float minutes() const { return minutes_; }

    // One minute. True when a backup was written.
    bool tick();

private:
    Hooks hooks_;
    float interval_ = 5;
    float minutes_ = 0;
};

}  // namespace oxl::main
