// The backup: ticks driven as a clock would, the file name and the atomic write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "main/window/backup.h"
#include "platform/testkit/planted.h"

namespace oxl::main {
namespace {

// Drives a ProjectBackup by hand, one tick() per simulated minute, and checks on which ticks a
// backup appears, what is reported when a save fails and how backup names are built. The rig's
// hooks are lambdas over its own members: a test steers a run through busy and failSave, then
// reads the outcome from log, reasons and the files in dir. These members are declared before
// backup, so they exist before the hooks can use them and outlive it on destruction. The name and
// write functions are also called directly, without the rig.
struct BackupRig {
    QTemporaryDir dir;
    bool busy = false;
    bool failSave = false;
    QStringList log;
    QStringList reasons;
    // The hooks capture this, so the rig has to stay where it was built; hooks carried into
    // another rig would still act on the first one.
    ProjectBackup backup{
        ProjectBackup::Hooks{[this] { return busy; },
                             [this](bool b) { log << (b ? QStringLiteral("busy") : QStringLiteral("idle")); },
                             {},
                             [this] { log << QStringLiteral("heaps"); },
                             [this] { return BackupFileName(dir.path(), QStringLiteral("Untitled"), {}); },
                             [this](const QString& path, QString& why) {
                                 QFile f(path);
                                 // With failSave set the condition ends before open(), so a forced
                                 // failure neither creates nor truncates path.
                                 if (failSave || !f.open(QIODevice::WriteOnly)) {
                                     why = QStringLiteral("the disk is full");
                                     return false;
                                 }
                                 // The log's length goes into the content, so a later save writes
                                 // other bytes once the log has grown, and comparing bytes can
                                 // tell an old backup from a new one.
                                 f.write("project " + QByteArray::number(log.size()));
                                 return true;
                             },
                             [this](const QString& path, const QString& why) {
                                 log << QStringLiteral("failed:") + path;
                                 reasons << why;
                             }}};
    // The ticks (1-based) on which a backup was written.
    std::vector<int> run(int ticks, std::function<void(int)> before = {}) {
        std::vector<int> at;
        for (int i = 1; i <= ticks; ++i) {
            // Called ahead of the tick, so a busy state set here already counts for minute i.
            // Numbering starts at 1 in each call, while the backup's own count carries over from
            // one run to the next.
            if (before) before(i);
            if (backup.tick()) at.push_back(i);
        }
        return at;
    }
};

TEST(ProjectBackup, FiresEveryIntervalOfIdleMinutes) {
    BackupRig r;
    r.backup.setInterval(5);
    EXPECT_EQ(r.run(15), (std::vector<int>{5, 10, 15}));
    EXPECT_TRUE(QFile::exists(QDir(r.dir.path()).filePath(QStringLiteral("Untitled.BAK"))));
    // Three backups were made; the first three entries show the order within one: busy goes on
    // before the heaps step and off at the end.
    EXPECT_EQ(r.log.mid(0, 3),
              (QStringList{QStringLiteral("busy"), QStringLiteral("heaps"), QStringLiteral("idle")}));
}

TEST(ProjectBackup, ABusyModuleRestartsTheCount) {
    BackupRig r;
    r.backup.setInterval(3);
    // The assignment also clears busy on the other ticks. If a busy tick merely paused the count,
    // ticks 1, 3 and 4 would bring the first backup on 4 instead of 5.
    const auto at = r.run(10, [&](int i) { r.busy = i == 2 || i == 6; });
    // Idle from 3: backup on 5; busy 6 restarts; idle 7,8,9: backup on 9.
    EXPECT_EQ(at, (std::vector<int>{5, 9}));
}

// A fractional interval is never rounded down: 2.4 minutes give the backup on the third tick, not before the
// interval has passed.
TEST(ProjectBackup, FractionalIntervalWaitsUntilReachedAndALoweredIntervalStillFires) {
    struct Case {
        float interval;
        int first;
    };
    for (const Case& c : {Case{2.5f, 3}, Case{2.4f, 3}, Case{0.2f, 1}, Case{7.6f, 8}}) {
        BackupRig r;
        r.backup.setInterval(c.interval);
        // Runs exactly as many ticks as the first backup should need, so a single entry equal to
        // c.first proves it came neither late nor early: for 7.6, a count of 7 is too low and 8 is
        // enough.
        const auto at = r.run(c.first);
        ASSERT_EQ(at.size(), 1u) << c.interval;
        EXPECT_EQ(at.front(), c.first) << c.interval;
    }
    BackupRig r;
    r.backup.setInterval(10);
    r.run(6);
    r.backup.setInterval(4);  // the count has passed the new interval
    // Six minutes are counted already and this tick makes seven, past the new interval of 4. A
    // test for equality would never fire here; reaching or passing the interval does.
    EXPECT_EQ(r.run(1), (std::vector<int>{1}));
}

TEST(ProjectBackup, AFailedSaveKeepsTheOldBackupAndReports) {
    BackupRig r;
    r.backup.setInterval(1);
    ASSERT_EQ(r.run(1).size(), 1u);
    const QString file = QDir(r.dir.path()).filePath(QStringLiteral("Untitled.BAK"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    r.failSave = true;
    EXPECT_TRUE(r.run(1).empty());
    EXPECT_TRUE(r.log.contains(QStringLiteral("failed:") + file));
    // The text the save hook put into why arrives unchanged in the failure hook.
    EXPECT_EQ(r.reasons, QStringList{QStringLiteral("the disk is full")});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Hidden is asked for as well, since a temporary file whose name starts with a dot would
    // otherwise go unseen.
    EXPECT_EQ(QDir(r.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
    // A failed attempt also puts the count back to 0, so the next one comes after a full interval.
    EXPECT_FLOAT_EQ(r.backup.minutes(), 0.0f);
}

TEST(ProjectBackup, APlantedNameIsNamedAndLeftAsItWas) {
    QTemporaryDir scratch;
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch.path())) {
        SCOPED_TRACE(t.label);
        BackupRig r;
        r.backup.setInterval(1);
        const QString file = QDir(r.dir.path()).filePath(QStringLiteral("Untitled.BAK"));
        // A kind of target that cannot be set up here is passed over instead of failing the test.
        if (!t.plant(file)) continue;
        const testkit::FileIdentity before = testkit::IdentityOf(file);
        EXPECT_TRUE(r.run(1).empty());
        // Comparing the filtered log with a list of one entry checks both the path and that the
        // failure was reported once.
        EXPECT_EQ(r.log.filter(QStringLiteral("failed:")), QStringList{QStringLiteral("failed:") + file});
        EXPECT_EQ(r.reasons, QStringList{QStringLiteral("the name is ") + QString::fromLatin1(t.kind)});
        EXPECT_EQ(testkit::IdentityOf(file), before);
        EXPECT_EQ(testkit::PrivateFileBytes(scratch.path()), QByteArray("precious data"));
        // System is included because names such as FIFOs are not listed without it, and the
        // planted name must show up as the sole entry.
        EXPECT_EQ(QDir(r.dir.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Untitled.BAK")})
            << "no temporary file left";
    }
}

TEST(BackupFileName, ProjectsOfOneNameInTwoFoldersDoNotCollide) {
    EXPECT_EQ(BackupFileName(QStringLiteral("/job"), QStringLiteral("Untitled"), {}),
              QStringLiteral("/job/Untitled.BAK"));
    const QString a =
        BackupFileName(QStringLiteral("/job"), QStringLiteral("AMP"), QStringLiteral("/one/AMP.OPB"));
    const QString b =
        BackupFileName(QStringLiteral("/job"), QStringLiteral("AMP"), QStringLiteral("/two/AMP.OPB"));
    EXPECT_NE(a, b);
    // The part between the dash and the ending is derived from the project's path; its exact text
    // is left open here.
    EXPECT_TRUE(a.startsWith(QLatin1String("/job/AMP-")) && a.endsWith(QLatin1String(".BAK")));
    // The same path must give the same name, or each backup would land beside the last one instead
    // of replacing it.
    EXPECT_EQ(a,
              BackupFileName(QStringLiteral("/job"), QStringLiteral("AMP"), QStringLiteral("/one/AMP.OPB")));
    // A name cannot lead out of the job folder.
    EXPECT_EQ(BackupFileName(QStringLiteral("/job"), QStringLiteral("../x"), {}),
              QStringLiteral("/job/.._x.BAK"));
}

// A project whose file name is as long as the system takes (251 bytes and its ".OPB") has a backup all the
// same: its name keeps what fits of the project's name and the folder's tag, and the backup and its temporary
// file are written beside each other in the job folder, nothing else left there.
TEST(BackupFileName, AProjectNamedAsLongAsTheSystemTakesHasABackup) {
    QTemporaryDir job;
    ASSERT_TRUE(job.isValid());
    // "ü" is two bytes: 1 + 125 * 2 = 251.
    const QString name = QStringLiteral("P") + QString(125, QChar(0xFC));
    ASSERT_EQ(QFile::encodeName(name + QStringLiteral(".OPB")).size(), 255);
    const QString project = job.filePath(name + QStringLiteral(".OPB"));
    // The name and ".BAK" alone make 251 + 4 = 255 bytes, so a folder tag fits only if the
    // project's name is shortened.
    const QString backup = BackupFileName(job.path(), name, project);
    const QString file = QFileInfo(backup).fileName();
    EXPECT_EQ(QFileInfo(backup).absolutePath(), QFileInfo(job.path()).absoluteFilePath());
    // Measured in encoded bytes, as the file system counts them: "ü" is one QChar but two bytes.
    EXPECT_LE(QFile::encodeName(file).size(), 255);
    EXPECT_TRUE(file.startsWith(QStringLiteral("P\u00fc\u00fc"))) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".BAK"))) << file.toStdString();
    // Decoding puts U+FFFD where a UTF-8 sequence is incomplete, so its absence shows that the cut
    // fell between two letters.
    EXPECT_FALSE(file.contains(QChar(0xFFFD))) << "a letter cut in two";
    // The folder's tag stays: the same project name in another folder has another backup.
    EXPECT_NE(backup, BackupFileName(job.path(), name, QStringLiteral("/elsewhere/") + name));
    EXPECT_EQ(backup, BackupFileName(job.path(), name, project));

    // The second round finds a backup already in place, so it checks replacing as well as
    // creating.
    for (int round = 0; round < 2; ++round) {
        QString why;
        ASSERT_TRUE(WriteBackupAtomically(
            backup,
            [&](const QString& path, QString& error) {
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly)) {
                    error = f.errorString();
                    return false;
                }
                // write() gives -1 on an error, which counts as a failed save. Leaving the lambda
                // destroys f, which closes the file before the caller goes on.
                return f.write("round " + QByteArray::number(round)) > 0;
            },
            &why))
            << why.toStdString();
    }
    QFile written(backup);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("round 1"));
    EXPECT_EQ(QDir(job.path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
}

}  // namespace
}  // namespace oxl::main
