// The ASCII project save and load as the user runs them: the main window's tasks, the file dialogs, the
// save and load windows, real files in the program's job folder.
#include <QFile>
#include <QFileInfo>
#include <QTest>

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
    static bool hasCircuit(const char* name) { return OM_FindName(DB_HierarchyMap(), name) > 0; }
    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(AsciiProgramTest, SavedAndLoadedThroughTheTasksAFailedLoadKeepsTheOpenProject) {
    start();
    ASSERT_EQ(DB_CreateHierarchy(7, "PREAMP"), 7);
    ASSERT_EQ(N_CreateNet(3, 0, "IN,1"), 3);
    const QString a = dataFolder() + QStringLiteral("/JOB/Amp.OPA");
    QString result;
    saveAs(a, result);
    EXPECT_EQ(result, u"Project saved O.K");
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
    script.onFileDialog().answer(before);
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,8"));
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

}  // namespace
}  // namespace oxl::main::testing
