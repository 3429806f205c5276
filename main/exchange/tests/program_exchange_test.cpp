// The ASCII project save and load as the user runs them: the main window's tasks, the file dialogs, the
// save and load windows, real files in the program's job folder.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "main/app/tests/program_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/project/project_label.h"
#include "main/project/project_model.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

class AsciiProgramTest : public ProgramTest {
protected:
    // Continue, then the window's result line, then Close.
    template <class Window>
    auto runWindow(QString& result) {
        return [&result](QWidget& w) {
            auto& window = dynamic_cast<Window&>(w);
            QTest::mouseClick(window.F_Continue, Qt::LeftButton);
            result = window.statusText();
            EXPECT_FALSE(window.F_Continue->isVisible());
            QTest::mouseClick(window.F_Return, Qt::LeftButton);
        };
    }
    void saveAs(const QString& file, QString& result) {
        script.onFileDialog().answer(file);
        script.onModalForm(QStringLiteral("OXLSASC"), runWindow<OXLSASC>(result));
        clickExplorerNode(QStringLiteral("OX1"));
        clickTask(QStringLiteral("TSK,9"));
    }
    // The started program's project with a circuit PREAMP (7) and a net, saved through the task to
    // JOB/<name>.
    QString startAndSave(const char* name) {
        start();
        EXPECT_EQ(DB_CreateHierarchy(7, "PREAMP"), 7);
        EXPECT_EQ(N_CreateNet(3, 0, "IN,1"), 3);
        const QString file = dataFolder() + QStringLiteral("/JOB/") + QLatin1String(name);
        QString result;
        saveAs(file, result);
        EXPECT_EQ(result, u"Project saved O.K");
        return file;
    }
    // Save Project As through the task, to that file.
    void saveProjectAs(const QString& file) {
        script.onFileDialog().answer(file);
        clickExplorerNode(QStringLiteral("OX1"));
        clickTask(QStringLiteral("TSK,8"));
    }
    static bool hasCircuit(const char* name) { return OM_FindName(DB_HierarchyMap(), name) > 0; }
    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(AsciiProgramTest, SavedAndLoadedThroughTheTasksAFailedLoadKeepsTheOpenProject) {
    const QString a = startAndSave("Amp.OPA");
    QString result;
    const QByteArray saved = readAll(a);
    ASSERT_TRUE(saved.endsWith("9999,End\r\n"));

    // The load replaces the project by the file's.
    ASSERT_EQ(OM_Delete(DB_HierarchyMap(), 7), 1);
    ASSERT_FALSE(hasCircuit("PREAMP"));
    window().project().SetProjectChanged(1);
    script.onFileDialog().answer(a);
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_EQ(result, u"Project loaded O.K");
    EXPECT_TRUE(hasCircuit("PREAMP"));
    EXPECT_FALSE(window().IsProjectChanged());
    EXPECT_TRUE(window().project().state().ProjectPath.endsWith(QLatin1String(".OPB")));
    const QString a2 = dataFolder() + QStringLiteral("/JOB/Amp2.OPA");
    saveAs(a2, result);
    EXPECT_EQ(readAll(a2), saved);

    // A damaged file is refused with its line; the open project stays as it was.
    const QString damaged = dataFolder() + QStringLiteral("/JOB/Damaged.OPA");
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = saved;
        text.replace("9999,End", "1234, 1\r\n9999,End");
        f.write(text);
    }
    ASSERT_EQ(DB_CreateHierarchy(8, "KEPT"), 8);
    window().project().SetProjectChanged(1);
    const ProjectState before = window().project().state();
    script.onFileDialog().answer(damaged);
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
    script.onMessageBox(containing(QStringLiteral("Unrecognized record type"))).answer(Answer::OK);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
    EXPECT_TRUE(hasCircuit("KEPT"));
    EXPECT_TRUE(hasCircuit("PREAMP"));
    EXPECT_TRUE(window().IsProjectChanged());
    EXPECT_EQ(window().project().state().ProjectPath, before.ProjectPath);
    EXPECT_EQ(window().project().state().ProjectTitle, before.ProjectTitle);
    EXPECT_EQ(window().project().state().Label.Description, before.Label.Description);

    // Cancel in the file dialog changes nothing.
    script.onFileDialog().cancel();
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_TRUE(hasCircuit("KEPT"));
    EXPECT_TRUE(window().IsProjectChanged());
}

// An ASCII project a UTF-8 editor wrote loads with its letters ("PRÜF", never "PRÃœF"); one holding a letter
// the design's 8-bit names have none for is refused naming it, and the open project stays.
TEST_F(AsciiProgramTest, AUtf8AsciiProjectLoadsWithItsLettersOrIsRefusedNamingThem) {
    const QString a = startAndSave("Amp.OPA");
    const QByteArray saved = readAll(a);
    ASSERT_TRUE(saved.contains("PREAMP"));
    auto written = [&](const char* name, const QByteArray& circuit) {
        const QString file = dataFolder() + QStringLiteral("/JOB/") + QLatin1String(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(saved).replace("PREAMP", circuit));
        return file;
    };
    const QString utf8 = written("Utf8.OPA",
                                 "PR\xc3\x9c"
                                 "F");
    const QString other = written("Other.OPA",
                                  "\xd0\x96"
                                  "AR");
    QString result;
    window().project().SetProjectChanged(1);
    script.onFileDialog().answer(utf8);
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_EQ(result, u"Project loaded O.K");
    EXPECT_TRUE(
        hasCircuit("PR\xdc"
                   "F"));
    EXPECT_FALSE(hasCircuit("PREAMP"));

    script.clearRecord();
    window().project().SetProjectChanged(1);
    script.onFileDialog().answer(other);
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
    script.onMessageBox(containing(QStringLiteral("cannot keep these letters: \u0416"))).answer(Answer::OK);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
    EXPECT_TRUE(
        hasCircuit("PR\xdc"
                   "F"));
    EXPECT_FALSE(hasCircuit("?AR"));
}

// An ASCII project named "TESTÜ" in the file's 8-bit letters: the Explorer, the wire-list import's question
// and the Exit question all name it "TESTÜ".
TEST_F(AsciiProgramTest, AnImportedProjectIsNamedAlikeInTheExplorerAndTheQuestions) {
    const QString a = startAndSave("Amp.OPA");
    QByteArray bytes = readAll(a);
    const int at = bytes.indexOf("0001,");
    ASSERT_EQ(at, 0);
    bytes.replace(at + 5, bytes.indexOf(',', at + 5) - at - 5, "TEST\xdc");
    const QString file = dataFolder() + QStringLiteral("/JOB/Test.OPA");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString name = QStringLiteral("TEST\u00dc");
    QString result;
    script.onFileDialog().answer(file);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickTask(QStringLiteral("TSK,10"));
    ASSERT_EQ(result, u"Project loaded O.K");
    forms::TreeView::Node* project = window().treeExp->Nodes(QStringLiteral("OX3"));
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->Text().contains(u' ' + name + u' ')) << project->Text().toStdString();
    script.onMessageBox(containing(QStringLiteral("Save Project: ") + name)).answer(Answer::No);
    clickExplorerNode(QStringLiteral("OX2"));
    clickTask(QStringLiteral("TSK,18"));
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    window().project().SetProjectChanged(1);
    script.onMessageBox(containing(QStringLiteral("Project: <") + name + QStringLiteral("> has changed.")))
        .answer(Answer::No);
    EXPECT_TRUE(exitProgram());
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
}

// What the open project is, as far as a failed load must leave it.
struct OpenProject {
    int32_t circuits, components, nets;
    QString path, title;
    bool changed;
    bool operator==(const OpenProject&) const = default;
};

TEST_F(AsciiProgramTest, HostileFilesAreRefusedNamedAndLeaveTheOpenProjectAsItWas) {
    start();
    ASSERT_EQ(DB_CreateHierarchy(7, "PREAMP"), 7);
    ASSERT_EQ(N_CreateNet(3, 0, "IN,1"), 3);
    ASSERT_EQ(N_CreateNet(4, 0, "OUT,1"), 4);
    const int32_t part = D_CreateDevice(0, "7400", "U", "DIP14");
    ASSERT_NE(part, 0);
    ASSERT_NE(C_CreateComponent(0, "U1", 1, part, 0, 1, 1000, 1000, 0), 0);
    const QString job = dataFolder() + QStringLiteral("/JOB");
    const QString good = job + QStringLiteral("/Good.OPA");
    QString result;
    saveAs(good, result);
    ASSERT_EQ(result, u"Project saved O.K");
    const QByteArray saved = readAll(good);
    window().project().state().ProjectPath = job + QStringLiteral("/Kept.OPB");
    window().project().SetProjectChanged(1);
    auto now = [this] {
        const ProjectState& s = window().project().state();
        return OpenProject{OM_GetCount(DB_HierarchyMap()),
                           OM_GetCount(DB_SchCompMap()),
                           OM_GetCount(DB_NetMap()),
                           s.ProjectPath,
                           s.ProjectTitle,
                           window().IsProjectChanged()};
    };
    const OpenProject before = now();
    ASSERT_GE(before.components, 1);

    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    auto write = [](const QString& file, const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    QByteArray longLine = saved;
    longLine.insert(longLine.indexOf('\n') + 1, QByteArray(2 << 20, '7'));
    QByteArray pastTheBound = saved;
    pastTheBound.insert(pastTheBound.indexOf('\n') + 1, QByteArray((64 << 10) + 1, '7'));
    // The header's circuit id beyond 32 bits.
    const QByteArray farNumber = "0001,FAR,1.0, 99999999999, 1\r\n" + saved.mid(saved.indexOf('\n') + 1);
    struct Case {
        const char* name;
        std::function<void(const QString&)> plant;
        const char* says;    // in the message that names the file
        bool refusedUnread;  // the window closes itself: nothing was read
    };
    const Case cases[] = {
        {"a line of 2 MiB", [&](const QString& f) { write(f, longLine); }, "line longer than", false},
        {"a line one byte past 64 KB", [&](const QString& f) { write(f, pastTheBound); },
         "line longer than 65536 characters", false},
        {"a number beyond 32 bits", [&](const QString& f) { write(f, farNumber); }, "99999999999", false},
        {"a link to a device", [](const QString& f) { QFile::link(QStringLiteral("/dev/zero"), f); },
         "Path/File access error", true},
        {"a FIFO", [](const QString& f) { ::mkfifo(QFile::encodeName(f).constData(), 0600); },
         "Path/File access error", true},
        {"a file beyond any project",
         [](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(qint64(600) << 20));  // sparse: no disk taken
         },
         "File too large", true},
        {"a link out of the folder to a damaged file",
         [&](const QString& f) {
             const QString target = outside.filePath(QStringLiteral("Far.OPA"));
             write(target, farNumber);
             QFile::link(target, f);
         },
         "99999999999", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = job + QStringLiteral("/Hostile%1.OPA").arg(++n);
        c.plant(file);
        script.onFileDialog().answer(file);
        script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
        script
            .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                          return shown.text.contains(file) &&
                                                 shown.text.contains(QString::fromLatin1(c.says)) &&
                                                 shown.text.size() < 1000;
                                      },
                                      QStringLiteral("the file named with why")})
            .answer(Answer::OK);
        result.clear();
        if (c.refusedUnread)
            script.onModalForm(QStringLiteral("OXLLASC"), [](QWidget& w) {
                QTest::mouseClick(dynamic_cast<OXLLASC&>(w).F_Continue, Qt::LeftButton);
            });
        else
            script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
        clickTask(QStringLiteral("TSK,10"));
        if (!c.refusedUnread) {
            EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
        }
        EXPECT_EQ(now(), before);
        EXPECT_TRUE(hasCircuit("PREAMP"));
    }

    // An exception out of the reader after it discarded the open design (here the interaction service
    // refuses the load-error box) brings the project back all the same, and the file is named.
    const QString damaged = job + QStringLiteral("/Damaged.OPA");
    QByteArray text = saved;
    text.replace("9999,End", "1234, 1\r\n9999,End");
    write(damaged, text);
    auto kept = script.onFailure;
    QStringList refusals;
    script.onFailure = [&](const QString& m) { refusals << m; };
    script.onFileDialog().answer(damaged);
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
    script.onMessageBox(containing(QStringLiteral("Can't read file: ") + damaged)).answer(Answer::OK);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickTask(QStringLiteral("TSK,10"));
    script.onFailure = kept;
    EXPECT_EQ(refusals.size(), 1);
    EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
    EXPECT_EQ(now(), before);
}

// A binary file chosen as an ASCII project is refused without a byte of it in the load window's status
// line: while the refusal's box is up the line says what the box says.
TEST_F(AsciiProgramTest, TheStatusLineShowsNoByteOfARefusedFileWhileTheBoxIsUp) {
    start();
    const QString file = dataFolder() + QStringLiteral("/JOB/picture.OPA");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0QZX\r\n";
        f.write(png, sizeof png - 1);
    }
    const auto loadWindow = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<OXLLASC*>(w); form && form->isVisible()) return form;
        return static_cast<OXLLASC*>(nullptr);
    };
    QString duringBox, title, result;
    script.onFileDialog().answer(file);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script
        .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                      if (!shown.title.contains(QStringLiteral("ASCII load error")))
                                          return false;
                                      title = shown.title;
                                      if (OXLLASC* w = loadWindow()) duringBox = w->statusText();
                                      return true;
                                  },
                                  QStringLiteral("the refusal")})
        .answer(Answer::OK);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(duringBox, title);
    for (const char* bytes : {"PNG", "IHDR", "QZX", "Tp:"})
        EXPECT_FALSE(duringBox.contains(QLatin1String(bytes))) << duringBox.toStdString();
}

// A project name in the file's header that is a path (it would become the project's file in the job
// folder) is refused with the load's error naming the reason, whether the open project was changed (kept in
// memory) or is held by its file; the open project stays, and Save writes only its own file in the job
// folder.
TEST_F(AsciiProgramTest, AProjectNameThatIsAPathIsRefusedAndSaveStaysInTheJobFolder) {
    const QString good = startAndSave("Named.OPA");
    const QByteArray saved = readAll(good);
    const QString job = dataFolder() + QStringLiteral("/JOB");
    const QString kept = job + QStringLiteral("/Kept.OPB");
    saveProjectAs(kept);
    ASSERT_EQ(window().project().state().ProjectPath, kept);
    const QString escaped = QDir::cleanPath(job + QStringLiteral("/../../../../../../escape/ESC.OPB"));
    const QString escapedHome = home() + QStringLiteral("/escape");
    const struct {
        const char* name;
        const char* reason;
    } names[] = {{"../../../../../../escape/ESC", "separator"}, {"..", "\"..\""}, {"C:ESC", "drive"}};
    for (const bool changed : {true, false}) {
        for (const auto& c : names) {
            SCOPED_TRACE(std::string(c.name) + (changed ? " (changed)" : " (held by its file)"));
            QByteArray text = saved;
            const qsizetype end = text.indexOf('\n');
            QList<QByteArray> header = text.left(end).split(',');
            ASSERT_GE(header.size(), 5);
            header[1] = c.name;
            text.replace(0, end, header.join(','));
            const QString file = job + QStringLiteral("/Path.OPA");
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(text);
            }
            window().project().SetProjectChanged(changed ? 1 : 0);
            script.onFileDialog().answer(file);
            if (changed)
                script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
            else
                script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
            script.onMessageBox(containing(QStringLiteral("is no name"))).answer(Answer::OK);
            QString result;
            script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
            clickTask(QStringLiteral("TSK,10"));
            EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
            EXPECT_TRUE(hasCircuit("PREAMP"));
            EXPECT_EQ(window().project().state().ProjectPath, kept);
            EXPECT_EQ(window().project().state().ProjectName, u"Kept");
            EXPECT_EQ(window().IsProjectChanged(), changed);
            bool boxNamedIt = false;
            for (const ui::Shown& s : script.record())
                boxNamedIt =
                    boxNamedIt || (s.text.contains(QLatin1String("is no name")) &&
                                   s.text.contains(QLatin1String(c.reason)) && s.text.contains(file));
            EXPECT_TRUE(boxNamedIt);
            script.clearRecord();
        }
    }
    // Save writes the open project's own file (asking first: the design came back from memory, not from
    // that file), nothing outside the job folder.
    window().project().SetProjectChanged(1);
    script.onMessageBox(containing(QStringLiteral("Kept.OPB already exists"))).answer(Answer::Yes);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,7"));
    EXPECT_FALSE(window().IsProjectChanged());
    EXPECT_FALSE(QFileInfo::exists(escaped));
    EXPECT_FALSE(QFileInfo::exists(escapedHome));
    EXPECT_FALSE(QFileInfo::exists(job + QStringLiteral("/C:ESC.OPB")));
}

// The file is read while its records are: one that shrinks under the load ends it as a file cut short does,
// and the open project comes back.
TEST_F(AsciiProgramTest, AFileThatShrinksWhileItIsLoadedFailsAsACutFileAndKeepsTheOpenProject) {
    const QString file = startAndSave("Shrinking.OPA");
    QString result;
    // Blank lines before the end record make the file longer than any one piece the load reads.
    QByteArray text = readAll(file);
    QByteArray blanks;
    for (int i = 0; i < 400; ++i) blanks += QByteArray(1000, ' ') + "\r\n";
    text.replace("9999,End", blanks + "9999,End");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    ASSERT_EQ(OM_Delete(DB_HierarchyMap(), 7), 1);
    window().project().SetProjectChanged(1);
    const int32_t nets = OM_GetCount(DB_NetMap());
    const QString path = window().project().state().ProjectPath;

    bool shrunk = false;
    script.onFileDialog().answer(file);
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
    script
        .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                      return shown.title.contains(QStringLiteral("Invalid record")) &&
                                             shown.text.contains(file) &&
                                             shown.text.contains(QStringLiteral("(end of file)"));
                                  },
                                  QStringLiteral("the file cut short")})
        .answer(Answer::OK);
    script.onModalForm(QStringLiteral("OXLLASC"), [&](QWidget& w) {
        auto& window = dynamic_cast<OXLLASC&>(w);
        // Once the load has shown its first record, the file loses all but its first line.
        QTimer shrink;
        shrink.setInterval(0);
        QObject::connect(&shrink, &QTimer::timeout, [&] {
            if (!window.statusText().startsWith(u"Tp:")) return;
            shrink.stop();
            shrunk = QFile::resize(file, text.indexOf('\n') + 1);
        });
        shrink.start();
        QTest::mouseClick(window.F_Continue, Qt::LeftButton);
        shrink.stop();
        result = window.statusText();
        QTest::mouseClick(window.F_Return, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_TRUE(shrunk);
    EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
    EXPECT_FALSE(hasCircuit("PREAMP"));
    EXPECT_EQ(OM_GetCount(DB_NetMap()), nets);
    EXPECT_TRUE(window().IsProjectChanged());
    EXPECT_EQ(window().project().state().ProjectPath, path);
}

TEST_F(AsciiProgramTest, APasswordProtectedProjectAsksForItsPasswordBeforeTheSave) {
    start();
    ProjectLabel& label = window().project().state().Label;
    SetLabelPassword(label, QStringLiteral("open sesame"));
    label.PasswordFlag = 1;
    ASSERT_TRUE(WriteProjectLabel(label));
    auto typed = [](const QString& text) {
        return [text](QWidget& w) {
            auto* edit = w.findChild<QLineEdit*>(QStringLiteral("F_Password"));
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    };
    // Only the first word typed: refused, no file dialog.
    script.onModalForm(QStringLiteral("OPTNINPT"), typed(QStringLiteral("open")));
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,9"));
    ASSERT_FALSE(script.record().empty());
    EXPECT_EQ(script.record().back().kind, ui::Shown::Kind::Beep);

    const QString file = dataFolder() + QStringLiteral("/JOB/Locked.OPA");
    QString result;
    script.onModalForm(QStringLiteral("OPTNINPT"), typed(QStringLiteral("open sesame")));
    saveAs(file, result);
    EXPECT_EQ(result, u"Project saved O.K");
    EXPECT_TRUE(QFileInfo::exists(file));
    ProjectLabel stored;
    ReadProjectLabel(stored);
    EXPECT_TRUE(PasswordMatches(stored, QStringLiteral("open sesame")));
}

// An older file without release tag is converted after its load; a value beyond the drawing area fails
// the load with the range error and the open project comes back.
TEST_F(AsciiProgramTest, AnOlderFileIsConvertedAndARangeErrorKeepsTheOpenProject) {
    start();
    auto older = [](int32_t x) {
        return QByteArray(
                   "0001,OLD,1.0, 1, 1\r\n"
                   "1000, 1,MAINHIER, 0, 0, 0, 0\r\n"
                   "1400, 7, 0, ") +
               QByteArray::number(x) +
               ", 100\r\n"
               "2000, 1,MAINPAGE, 0, 0, 0, 0, 0, 0, 0, 0\r\n"
               "1001, 1\r\n"
               "9999,End\r\n";
    };
    auto write = [](const QString& file, const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QString ok = dataFolder() + QStringLiteral("/JOB/Old.OXA");
    const QString far = dataFolder() + QStringLiteral("/JOB/Far.OXA");
    write(ok, older(1000));
    write(far, older(90000));
    QString result;
    script.onFileDialog().answer(ok);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_EQ(result, u"Project loaded O.K");
    KBendPointRecord bend;
    ASSERT_NE(T_ReadBendPoint(7, bend), 0);
    EXPECT_EQ(bend.x, 2540000);
    EXPECT_EQ(window().project().state().ProjectName, u"OLD");

    script.onFileDialog().answer(far);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onMessageBox(containing(QStringLiteral("Range Error: "))).answer(Answer::OK);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickTask(QStringLiteral("TSK,10"));
    EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
    ASSERT_NE(T_ReadBendPoint(7, bend), 0);
    EXPECT_EQ(bend.x, 2540000);  // the project loaded before is back
    EXPECT_EQ(window().project().state().ProjectName, u"OLD");
}

// The loaded project is a new one: Save writes it to its own file in the job folder, and the file of the
// project open before stays as it was.
TEST_F(AsciiProgramTest, SaveAfterALoadWritesTheLoadedProjectsFileNotTheOneOpenBefore) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const QString before = job + QStringLiteral("BEFORE.OPB");
    saveProjectAs(before);
    ASSERT_EQ(window().project().state().ProjectPath, before);
    const QByteArray beforeBytes = readAll(before);
    const QString file = job + QStringLiteral("After.OXA");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "0001,AFTER,1.0, 1, 1\r\n1000, 1,MAINHIER, 0, 0, 0, 0\r\n"
            "2000, 1,MAINPAGE, 0, 0, 0, 0, 0, 0, 0, 0\r\n1001, 1\r\n9999,End\r\n");
    }
    QString result;
    script.onFileDialog().answer(file);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
    clickTask(QStringLiteral("TSK,10"));
    ASSERT_EQ(result, u"Project loaded O.K");
    const QString own = job + QStringLiteral("AFTER.OPB");
    EXPECT_EQ(window().project().state().ProjectPath, own);
    clickTask(QStringLiteral("TSK,7"));
    EXPECT_EQ(window().project().state().ProjectPath, own);
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_EQ(readAll(before), beforeBytes);
}

// A project its file holds as it is (saved, unchanged since) is not copied aside for a load. A file refused
// by what the file alone decides (an unknown record, a circuit under a name another circuit holds, a circuit
// to open that the file never made) leaves it open as it is; a file refused only once its design is made (a
// position beyond the drawing area in converted units) opens that file again. Either way the project is its
// file's as before.
TEST_F(AsciiProgramTest, AFailedLoadOpensAnUnchangedProjectAgainFromItsFile) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const QString own = job + QStringLiteral("OWN.OPB");
    saveProjectAs(own);
    ASSERT_EQ(window().project().state().ProjectPath, own);
    ASSERT_EQ(DB_CreateHierarchy(8, "KEPT"), 8);
    clickTask(QStringLiteral("TSK,7"));
    const QByteArray ownBytes = readAll(own);
    const struct {
        const char* header;
        const char* record;
        const char* error;  // nullptr: the window's result alone
        bool openedAgain;
    } cases[] = {{"0001,OTHER,1.0, 1, 1", "1234, 1", "Unrecognized record type", false},
                 {"0001,OTHER,1.0, 1, 1", "1000, 2,MAINHIER, 0, 0, 0, 0", "Incorrect record sequence", false},
                 {"0001,OTHER,1.0, 5, 1,$NT20$", "1000, 2,SECOND, 0, 0, 0, 0", nullptr, false},
                 // Beyond the drawing area only once the older units are converted in the loaded design.
                 {"0001,OTHER,1.0, 1, 1", "1400, 5, 0, 200000000, 0", "Range Error: ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        ASSERT_FALSE(window().IsProjectChanged());
        ASSERT_TRUE(window().project().FileHoldsOpenDesign());
        const int32_t open = DB_DataBase();
        const QString damaged = job + QStringLiteral("Damaged.OXA");
        {
            QFile f(damaged);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(c.header) +
                    "\r\n1000, 1,MAINHIER, 0, 0, 0, 0\r\n2000, 1,MAINPAGE, 0, 0, 0, 0, 0, 0, 0, 0\r\n" +
                    c.record + "\r\n9999,End\r\n");
        }
        QString result;
        script.onFileDialog().answer(damaged);
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        if (c.error) script.onMessageBox(containing(QString::fromLatin1(c.error))).answer(Answer::OK);
        script.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>(result));
        clickTask(QStringLiteral("TSK,10"));
        EXPECT_EQ(result, u"Project load failed - Disk/Data Error");
        // Left open, or opened again from the file as a new database: the file's design, the file holding it.
        EXPECT_EQ(DB_DataBase() != open, c.openedAgain);
        EXPECT_TRUE(hasCircuit("KEPT"));
        EXPECT_FALSE(window().IsProjectChanged());
        EXPECT_EQ(window().project().state().ProjectPath, own);
        EXPECT_TRUE(window().project().FileHoldsOpenDesign());
        EXPECT_EQ(readAll(own), ownBytes);
    }
}

}  // namespace
}  // namespace oxl::main::testing
