#pragma once
// Names planted where the program writes or reads a file, as an attacker or an unlucky user leaves them: a
// link to a private file, a link to a device node, a dangling link, a FIFO, a device node, a folder. Header
// only, so that the tests of the lowest layers can use it without the rest of the test kit.
//
// The device node is made in the test's own scratch folder with the numbers of the null device; the code
// under test must refuse it before opening it, and no test ever opens it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oxl::testkit {

struct PlantedTarget {
    const char* label;  // for SCOPED_TRACE
    const char* kind;   // as compat::NonRegularKind names it
    std::function<bool(const QString& at)> plant;
};

// What a planted name is and names: equal before and after a refused write means nothing was touched.
struct FileIdentity {
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t rdev = 0;
    off_t size = 0;
    bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity IdentityOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, st.st_mode, st.st_ino, st.st_rdev, st.st_size};
}

// The table of planted targets; `scratch` is an existing folder of the test where the private file
// ("private.txt", holding "precious data") and the device node live. A row whose plant() returns false
// could not be made here (a device node needs the right to make one) and is skipped.
inline std::vector<PlantedTarget> PlantedTargets(const QString& scratch) {
    const QByteArray privateFile = QFile::encodeName(scratch + QStringLiteral("/private.txt"));
    const QByteArray node = QFile::encodeName(scratch + QStringLiteral("/node"));
    {
        QFile f(QString::fromLocal8Bit(privateFile));
        if (!f.exists() && f.open(QIODevice::WriteOnly)) f.write("precious data");
    }
    auto device = [node] {
        struct stat st {};
        if (::lstat(node.constData(), &st) == 0) return S_ISCHR(st.st_mode);
        return ::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    };
    auto at = [](const QString& p) { return QFile::encodeName(p); };
    return {
        {"link to a private file", "a symbolic link",
         [=](const QString& p) { return ::symlink(privateFile.constData(), at(p).constData()) == 0; }},
        {"link to a device node", "a symbolic link",
         [=](const QString& p) { return device() && ::symlink(node.constData(), at(p).constData()) == 0; }},
        {"dangling link", "a symbolic link",
         [=](const QString& p) { return ::symlink("no such file", at(p).constData()) == 0; }},
        {"FIFO", "a FIFO", [=](const QString& p) { return ::mkfifo(at(p).constData(), 0600) == 0; }},
        {"device node", "a device",
         [=](const QString& p) {
             return device() && ::mknod(at(p).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         }},
        {"folder", "a folder", [=](const QString& p) { return ::mkdir(at(p).constData(), 0700) == 0; }},
    };
}

// Removes what PlantedTargets() planted at `path` (a folder only when empty).
inline void RemovePlanted(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    if (::unlink(p.constData()) != 0) ::rmdir(p.constData());
}

inline QByteArray PrivateFileBytes(const QString& scratch) {
    QFile f(scratch + QStringLiteral("/private.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Frees a reader or writer caught opening a FIFO (a reader waits there for a writer, a writer for a reader)
// after ten seconds, so that a refusal that did not happen fails the test instead of holding it for good.
class FifoRelease {
public:
    explicit FifoRelease(std::string path) : path_(std::move(path)), thread_([this] { watch(); }) {}
    ~FifoRelease() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool released() const { return released_; }

private:
    void watch() {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
        }
        released_ = true;
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);  // a reading engine sees the end
        char buffer[4096];
        for (int i = 0; reader >= 0 && i < 1000; ++i) {  // a writing engine is drained until it closes
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (reader >= 0) ::close(reader);
    }
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> released_{false};
    std::thread thread_;
};

}  // namespace oxl::testkit
