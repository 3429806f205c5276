// The wire-list import in the whole program: started by the main program's task, importing through its
// window with the libraries the first start installs, and closed by its commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextBrowser>
#include <map>

#include "main/app/tests/program_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/host/module_host.h"
#include "main/project/project_model.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "shared/helpers/lookups.h"
#include "shared/services/info_box.h"
#include "shared/services/module_state.h"
#include "wireimport/window/WIMPMAIN.h"
#include "wireimport/window/clsOxlwrimp.h"

namespace oxl::wireimport {
namespace {

using ui::Answer;
using ui::containing;

class WireImportProgramTest : public main::testing::ProgramTest {
protected:
    // Starts the module through the task "Import wire list" of whichever explorer node lists it.
    clsOxlwrimp* startModule() {
        bool found = false;
        for (const char* key : {"OX1", "OX2", "OX3", "OX4_1", "OX5"}) {
            clickExplorerNode(QString::fromLatin1(key));
            if (taskIds().contains(QStringLiteral("TSK,18"))) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "no explorer node lists TSK,18";
        if (!found) return nullptr;
        script.onMessageBox(containing(QStringLiteral("Save Project"))).answer(Answer::No);
        clickTask(QStringLiteral("TSK,18"));
        settle();
        auto module = window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP"));
        return dynamic_cast<clsOxlwrimp*>(module.get());
    }
    // The program started, then the module from its task: its window, null (with a failure) without one.
    WIMPMAIN* startWindow() {
        start();
        clsOxlwrimp* module = startModule();
        EXPECT_NE(module, nullptr);
        return module ? module->window() : nullptr;
    }
    // Imports the file through the module's window (format 0 wire list, 1 OrCad PCB II netlist) into a
    // new project, the clear question answered Yes.
    // `refusal`, when given, is the box the import is expected to show after the project question.
    void importFile(WIMPMAIN& w, const QString& file, int format, const QString& refusal = {}) {
        ASSERT_TRUE(testkit::chooseMenu(
            *w.menuBar(), {QStringLiteral("Format"),
                           format == 0 ? QStringLiteral("Tarvex/Oxlen") : QStringLiteral("OrCad PCB II")}));
        script.onFileDialog().answer(file);
        QTest::mouseClick(w.F_InpFile[0], Qt::LeftButton);
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        if (!refusal.isEmpty()) script.onMessageBox(containing(refusal)).answer(Answer::OK);
        QTest::mouseClick(w.F_Continue, Qt::LeftButton);
        settle();
    }
    void saveProject() {
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,7"));
    }
    // The window's status line whole: a text cut to the line's width is whole in its tool tip.
    static QString statusLine(WIMPMAIN& w) {
        const QLabel* label = w.staMessage->panel(QStringLiteral("MSG"))->label();
        return label->toolTip().isEmpty() ? label->text() : label->toolTip();
    }
    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static shared::AppState stateOfImport() {
        shared::AppState state;
        shared::ParseModuleStateText(shared::KernelString(QStringLiteral("O2KWRIMP")), state);
        return state;
    }
    static int32_t layout(const char* name) {
        int32_t status = 1, id = 0;
        shared::FindComponentByName(status, 1, id, QString::fromLatin1(name));
        return status == 0 ? id : 0;
    }
    // The open design as a board tool sees it: each layout component with its part, and each net with the
    // pads it holds ("R1,2"), nets without pads left out.
    static std::map<QString, QString> boardDesign() {
        std::map<QString, QString> out;
        int32_t pos = OM_GetFirst(DB_LayCompMap());
        while (const int32_t c = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) {
            KLayoutCompRecord rec;
            if (c > 0 && L_ReadComponent(c, rec) != 0)
                out[QString::fromLatin1(rec.name)] =
                    rec.partId ? QString::fromLatin1(O_GetName(D_Device(rec.partId))) : QString();
        }
        pos = OM_GetFirst(DB_NetMap());
        while (const int32_t n = OM_SearchMask(DB_NetMap(), pos, 0, 0)) {
            QStringList pads;
            int32_t npos = OM_GetFirst(N_NodeMap(n));
            while (const int32_t node = OM_SearchMask(N_NodeMap(n), npos, 0, 0)) {
                KNodeRecord rec;
                KLayoutCompRecord comp;
                if (N_ReadNode(n, node, rec) != 0 && rec.layComp != 0 &&
                    L_ReadComponent(rec.layComp, comp) != 0)
                    pads << QString::fromLatin1(comp.name) + u',' + QString::number(rec.layEntry);
            }
            pads.sort();
            if (!pads.isEmpty())
                out[QStringLiteral("net ") + QString::fromLatin1(O_GetName(N_Net(n)))] = pads.join(u' ');
        }
        return out;
    }
    // Runs an export task of the main program into the file; the export window's status.
    QString exportTo(const QString& task, const QString& title, const QString& file) {
        QString result;
        script.onFileDialog(containing(title)).answer(file);
        script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& form) {
            auto& exporter = dynamic_cast<main::OXLSASC&>(form);
            QTest::mouseClick(exporter.F_Continue, Qt::LeftButton);
            result = exporter.statusText();
            QTest::mouseClick(exporter.F_Return, Qt::LeftButton);
        });
        clickExplorerNode(QStringLiteral("OX2"));  // the tools group lists the exports
        clickTask(task);
        return result;
    }
    // Opens a project file through the Open task, a changed project left unsaved.
    void openProject(const QString& file) {
        if (window().IsProjectChanged())
            script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
        script.onFileDialog().answer(file);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        settle();
    }
};

TEST_F(WireImportProgramTest, ImportsAWireListIntoANewProjectAndClosesOnItsCommand) {
    start();
    // The user's layers and packaging preferences go into the new project.
    shr::SettingsService& settings = window().context().settings();
    settings.WriteSetting(QStringLiteral("LAYERS"), QStringLiteral("0"), QStringLiteral("TOPSIDE,1,3"));
    settings.WriteSetting(QStringLiteral("PACKAGING"), QStringLiteral("PREFCOMPNAME"),
                          QStringLiteral("1,0,1,0,2,Arial"));
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());

    const QString file = dataFolder() + QStringLiteral("/JOB/demo.wrl");
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_WRIMP_DATA "/demo.wrl"), file));
    script.onFileDialog().answer(file);
    QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
    EXPECT_EQ(w->InputFile, file);
    // The chosen path shows whole, or elided in the middle so that its file name stays in view.
    QLabel* shown = w->F_InpFileName[0];
    EXPECT_EQ(shown->toolTip(), file);
    EXPECT_TRUE(shown->text().endsWith(QLatin1String("demo.wrl"))) << shown->text().toStdString();
    EXPECT_TRUE(shown->text().startsWith(file.left(4))) << shown->text().toStdString();
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width());
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
    EXPECT_STREQ(O_GetName(DB_DataBase()), "DEMOBOARD1");
    const int32_t u1 = layout("U1");
    ASSERT_NE(u1, 0);
    KLayoutCompRecord rec;
    ASSERT_NE(L_ReadComponent(u1, rec), 0);
    EXPECT_EQ(rec.gateSlots, 4);
    EXPECT_STREQ(O_GetName(OA_Object(DB_LayerArray(), 1)), "TOPSIDE");
    EXPECT_EQ(E_SysTable(2)[0], 3);
    int32_t status = 1, gate = 0;
    shared::FindComponentByName(status, 0, gate, QStringLiteral("U1/2"));
    ASSERT_EQ(status, 0);
    KItemRecord name;
    ASSERT_NE(I_ReadItem(C_CompText(gate, OA_SearchMask(C_CompTextArray(gate), 1, 2)), name), 0);
    EXPECT_EQ(name.kind, 8);
    EXPECT_EQ(name.style2, 2);
    EXPECT_STREQ(name.fontName, "Arial");
    EXPECT_TRUE(w->F_Continue->isVisible());
    EXPECT_FALSE(w->F_Cancel->isVisible());
    EXPECT_TRUE(w->staMessage->panel(QStringLiteral("MSG"))->Text().contains(QStringLiteral("imported O.K")));

    // Key and verb compare with exact case.
    w->AP_ExeCmd(QStringLiteral("o2kwrimp,EX"));
    settle();
    ASSERT_NE(module->window(), nullptr);
    w->AP_ExeCmd(QStringLiteral("O2KWRIMP,EX"));
    settle();
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP")), nullptr);
}

// A wire list names its project in letters beyond ASCII, in UTF-8 or in the 8-bit code page: the explorer
// and the question asked when the program is closed through the window system name it alike.
TEST_F(WireImportProgramTest, TheExitQuestionNamesAnImportedProjectAsTheExplorerDoes) {
    start();
    QFile sample(QStringLiteral(OXL_WRIMP_DATA "/demo.wrl"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray demo = sample.readAll();
    const QString name = QStringLiteral("TEST\u00dc");
    const struct {
        const char* code;
        QByteArray bytes;
    } rows[] = {{"UTF-8", name.toUtf8()}, {"Windows-1252", QByteArray("TEST\xdc")}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        clsOxlwrimp* module = startModule();
        ASSERT_NE(module, nullptr);
        WIMPMAIN* w = module->window();
        ASSERT_NE(w, nullptr);
        const QString file = dataFolder() + QStringLiteral("/JOB/umlaut.wrl");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray(demo).replace("DEMOBOARD1", r.bytes));
        out.close();
        script.onFileDialog().answer(file);
        QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        QTest::mouseClick(w->F_Continue, Qt::LeftButton);
        settle();
        ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
        w->AP_ExeCmd(QStringLiteral("O2KWRIMP,EX"));
        settle();

        const forms::TreeView::Node* project = window().treeExp->Nodes(QStringLiteral("OX3"));
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->Text(), QStringLiteral("Project [ ") + name + QStringLiteral(" ]"));
        script.clearRecord();
        script.onMessageBox(containing(QStringLiteral("Save before Exit"))).answer(Answer::Cancel);
        EXPECT_FALSE(testkit::closeBox(&window())) << "Cancel keeps the program";
        settle();
        ASSERT_FALSE(script.record().empty());
        const QString asked = script.record().back().text;
        EXPECT_TRUE(asked.contains(QStringLiteral("<") + name + QStringLiteral(">"))) << asked.toStdString();
        EXPECT_TRUE(window().isVisible());
    }
}

// The same through File > Exit, as a user leaves: a home named in letters beyond ASCII, a Windows-1252 list
// whose header names the project "TESTÜ", the import window still open.
TEST_F(WireImportProgramTest, FileExitAfterAnImportNamesTheProjectInItsOwnLetters) {
    ASSERT_TRUE(useHomeNamed(QStringLiteral("h\u00f6m\u00e9-\u00fc")));
    start();
    QFile sample(QStringLiteral(OXL_WRIMP_DATA "/demo.wrl"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    const QString file = dataFolder() + QStringLiteral("/JOB/umlaut.wrl");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(sample.readAll().replace("DEMOBOARD1", "TEST\xdc"));
    out.close();
    importFile(*w, file, 0);
    ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
    const QString name = QStringLiteral("TEST\u00dc");
    EXPECT_TRUE(window().caption().contains(name)) << window().caption().toStdString();
    script.clearRecord();
    script.onMessageBox(containing(QStringLiteral("Save before Exit"))).answer(Answer::Cancel);
    EXPECT_FALSE(exitProgram()) << "Cancel keeps the program";
    ASSERT_FALSE(script.record().empty());
    const QString asked = script.record().back().text;
    EXPECT_TRUE(asked.contains(QStringLiteral("Project: <") + name + QStringLiteral("> has changed.")))
        << asked.toStdString();
}

TEST_F(WireImportProgramTest, AFailedImportLeavesTheOpenProjectAndAllClosesTheWindow) {
    start();
    const std::string before = O_GetName(DB_DataBase());
    const int32_t comps = OM_GetCount(DB_LayCompMap());
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    const QString file = dataFolder() + QStringLiteral("/JOB/bad.wrl");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("(PATH,BAD()\r\n(COMPONENTS\r\nU1,NOSUCHPART\r\n)\r\n)\r\n");
    f.close();
    script.onFileDialog().answer(file);
    QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onMessageBox(containing(QStringLiteral("bad.wrl, line 3"))).answer(Answer::OK);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    EXPECT_EQ(w->LastResult.status, RunFailed);
    EXPECT_EQ(O_GetName(DB_DataBase()), before);
    EXPECT_EQ(OM_GetCount(DB_LayCompMap()), comps);
    // The unresolved references are listed in the information window, not in the message box.
    EXPECT_FALSE(script.record().back().text.contains(QLatin1String("NOSUCHPART")))
        << script.record().back().text.toStdString();
    shared::InfoBox* info = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<shared::InfoBox*>(top); box && box->isVisible()) info = box;
    ASSERT_NE(info, nullptr);
    const QStringList listing = info->F_TxtBuffer->toPlainText().split(u'\n');
    ASSERT_GE(listing.size(), 2);
    EXPECT_EQ(listing[0].trimmed(), QStringLiteral("Wirelist Import - Unresolved Component References:"));
    EXPECT_TRUE(listing[1].startsWith(QStringLiteral("U1             \tPart not found: NOSUCHPART")))
        << listing[1].toStdString();

    // A binary file chosen as a wire list is refused by its name, never shown byte by byte.
    const QString binary = dataFolder() + QStringLiteral("/JOB/picture.wrl");
    {
        QFile b(binary);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0";
        b.write(png, sizeof png - 1);
    }
    script.onFileDialog().answer(binary);
    QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onMessageBox(containing(QStringLiteral("not a wire list"))).answer(Answer::OK);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    EXPECT_EQ(w->LastResult.status, RunFailed);
    const ui::Shown& refused = script.record().back();
    EXPECT_TRUE(refused.text.contains(QLatin1String("picture.wrl"))) << refused.text.toStdString();
    EXPECT_FALSE(refused.text.contains(QLatin1String("PNG"))) << refused.text.toStdString();
    EXPECT_EQ(O_GetName(DB_DataBase()), before);
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP")), nullptr);
}

// A file refused as no wire list (a binary file in either format, a letter, a list whose header is
// followed by binary bytes) never has a byte of it in the status line: while the refusal's box is up the
// line already says why, and so does a dictionary that cannot be read.
TEST_F(WireImportProgramTest, TheStatusLineShowsNoByteOfARefusedFileAndSaysWhyWhileTheBoxIsUp) {
    WIMPMAIN* w = startWindow();
    ASSERT_NE(w, nullptr);
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0QZX\r\n";
    const QByteArray binary(png, sizeof png - 1);
    const struct {
        const char* file;
        int format;
        QByteArray bytes;
        const char* foreign;  // a text of the file's bytes the status line must never show
    } cases[] = {
        {"picture.wrl", 0, binary, "PNG"},
        {"picture.net", 1, binary, "PNG"},
        {"letter.wrl", 0, QByteArray("Dear reader,\r\nthis is a letter.\r\n"), "Dear"},
        {"halfbinary.wrl", 0, QByteArray("(PATH,HALF()\r\n(COMPONENTS\r\nQZX\x01\x02\r\n)\r\n)\r\n"), "QZX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = job + QLatin1String(c.file);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        ASSERT_TRUE(testkit::chooseMenu(
            *w->menuBar(), {QStringLiteral("Format"), c.format == 0 ? QStringLiteral("Tarvex/Oxlen")
                                                                    : QStringLiteral("OrCad PCB II")}));
        script.onFileDialog().answer(file);
        QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        // The status line is read while the box is up.
        QString duringBox, boxText;
        ui::Matcher refusal{[&](const ui::Shown& shown) {
                                if (!shown.text.contains(QLatin1String("not a wire list"))) return false;
                                duringBox = statusLine(*w);
                                boxText = shown.text;
                                return true;
                            },
                            QStringLiteral("the refusal")};
        script.onMessageBox(refusal).answer(Answer::OK);
        QTest::mouseClick(w->F_Continue, Qt::LeftButton);
        settle();
        EXPECT_EQ(w->LastResult.status, RunFailed);
        EXPECT_TRUE(boxText.contains(QLatin1String(c.file))) << boxText.toStdString();
        EXPECT_FALSE(boxText.contains(QLatin1String(c.foreign))) << boxText.toStdString();
        EXPECT_TRUE(duringBox.startsWith(QLatin1String(" Wirelist Import failed - ")))
            << duringBox.toStdString();
        EXPECT_TRUE(duringBox.endsWith(QLatin1String("not a wire list"))) << duringBox.toStdString();
        EXPECT_FALSE(duringBox.contains(QLatin1String(c.foreign))) << duringBox.toStdString();
        for (const QChar ch : duringBox) EXPECT_TRUE(ch.isPrint()) << int(ch.unicode());
        EXPECT_EQ(statusLine(*w), duringBox) << "the line keeps the answer after the box";
    }

    // A dictionary that is no regular file: the line names it and why while the box is up.
    const QString folder = dataFolder() + QStringLiteral("/SYS/FOLDER.OXD");
    ASSERT_TRUE(QDir().mkpath(folder));
    QString duringBox;
    script.onFileDialog(containing(QStringLiteral("Select Dictionary file for Part Names:"))).answer(folder);
    script
        .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                      duringBox = statusLine(*w);
                                      return shown.text.contains(QStringLiteral("Can't read file: "));
                                  },
                                  QStringLiteral("the dictionary refusal")})
        .answer(Answer::OK);
    QTest::mouseClick(w->F_InpFile[1], Qt::LeftButton);
    EXPECT_TRUE(duringBox.startsWith(QLatin1String("Can't read file: FOLDER.OXD")))
        << duringBox.toStdString();
    EXPECT_FALSE(duringBox.contains(QLatin1String("Parsing"))) << duringBox.toStdString();
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
}

// A name with an inch mark keeps its quote through an import, the main program's wire-list export and an
// import of that export; a pin written "2A" is pin 2.
TEST_F(WireImportProgramTest, AQuoteInANameSurvivesExportAndImportAndAPinIsReadByItsNumber) {
    WIMPMAIN* w = startWindow();
    ASSERT_NE(w, nullptr);
    const QString in = dataFolder() + QStringLiteral("/JOB/jack.wrl");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "(PATH,JACK()\r\n(COMPONENTS\r\nJACK1/4\",*SOT23\r\nR1,R1K\r\n)\r\n"
            "(NODES\r\n(SIG\r\nJACK1/4\",1\r\nR1,2A\r\n)\r\n)\r\n),JACK\r\n");
    }
    const auto netOf = [](int32_t component, int32_t entry) {
        N_SetNodeView(1);
        int32_t net = 0;
        const int32_t node = component ? N_FindCompEntry(component, entry, net) : 0;
        N_SetNodeView(0);
        return node ? QString::fromLatin1(O_GetName(N_Net(net))) : QString();
    };
    const auto expectDesign = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
        EXPECT_EQ(netOf(layout("JACK1/4\""), 1), QStringLiteral("SIG"));
        EXPECT_EQ(netOf(layout("R1"), 2), QStringLiteral("SIG"));
        EXPECT_EQ(netOf(layout("R1"), 1), QString());
    };
    importFile(*w, in, 0);
    expectDesign("imported");

    // The main program's wire-list export writes the name as it came.
    const QString out = dataFolder() + QStringLiteral("/JOB/jackout.wrl");
    script.onFileDialog(containing(QStringLiteral("Wirelist File Name:"))).answer(out);
    script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& form) {
        auto& exporter = dynamic_cast<main::OXLSASC&>(form);
        QTest::mouseClick(exporter.F_Continue, Qt::LeftButton);
        QTest::mouseClick(exporter.F_Return, Qt::LeftButton);
    });
    clickExplorerNode(QStringLiteral("OX2"));
    clickTask(QStringLiteral("TSK,20"));
    const QByteArray written = readAll(out);
    EXPECT_TRUE(written.contains("\r\nJACK1/4\",*SOT23\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("\r\nJACK1/4\",1\r\n")) << written.toStdString();

    importFile(*w, out, 0);
    expectDesign("exported and imported again");
}

// A line longer than any record is refused as soon as its first piece is read, in the import's own words,
// with the line's number; a file larger than any wire list (sparse: no disk taken) is refused unread; a
// dictionary with such a line says so. The open project stays.
TEST_F(WireImportProgramTest, LinesLongerThanAnyRecordAndHugeFilesAreRefusedAtOnce) {
    start();
    const std::string before = O_GetName(DB_DataBase());
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    const QByteArray tenMegabytes(10 << 20, 'A');
    struct Case {
        const char* name;
        int format;
        QByteArray bytes;
        qint64 size;        // sparse zeros to this size when not 0
        const char* says;   // in the box
        const char* title;  // of the box, when given
    } const cases[] = {
        {"LONG.wrl", 0, "(PATH,LONG()\r\n" + tenMegabytes + "\r\n)\r\n", 0,
         "Line too long\r\nFile: LONG.wrl, line 2", nullptr},
        {"ONELINE.wrl", 0, tenMegabytes, 0, "Invalid record\r\nLine too long\r\nFile: ONELINE.wrl, line 1",
         nullptr},
        {"LONG.net", 1, "( {comment}\r\n" + tenMegabytes, 0, "Line too long\r\nFile: LONG.net, line 2",
         nullptr},
        {"HUGE.wrl", 0, {}, qint64(2) << 30, "Can't read file: ", "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dataFolder() + QStringLiteral("/JOB/") + QString::fromLatin1(c.name);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        if (c.size) {
            ASSERT_TRUE(f.resize(c.size));
        }
        f.close();
        script.clearRecord();
        importFile(*w, file, c.format, QString::fromLatin1(c.says));
        EXPECT_EQ(w->LastResult.status, RunFailed);
        ASSERT_FALSE(script.record().empty());
        if (c.title) {
            EXPECT_EQ(script.record().back().title, QString::fromLatin1(c.title));
        }
        EXPECT_EQ(O_GetName(DB_DataBase()), before);
        QFile::remove(file);
    }
    const QString dictionary = dataFolder() + QStringLiteral("/SYS/LONG.OXD");
    QFile d(dictionary);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("R1K,RES_1K\r\n" + tenMegabytes);
    d.close();
    script.onFileDialog(containing(QStringLiteral("Select Dictionary file for Part Names:")))
        .answer(dictionary);
    script.onMessageBox(containing(QStringLiteral("Can't read file: ") + dictionary)).answer(Answer::OK);
    QTest::mouseClick(w->F_InpFile[1], Qt::LeftButton);
    EXPECT_EQ(script.record().back().title, QStringLiteral("Line too long (line 2)"));
    EXPECT_EQ(w->PartNameDictionary.size(), 1u);
}

// A pin text that cannot be placed is told at once in the import's own message box, and the import goes
// on: the wire list is appended and the gate is made.
TEST_F(WireImportProgramTest, AnAppendedPartWhosePinTheSymbolLacksIsToldInTheImportMessageBox) {
    WIMPMAIN* w = startWindow();
    ASSERT_NE(w, nullptr);
    const QString demo = dataFolder() + QStringLiteral("/JOB/demo.wrl");
    QFile::remove(demo);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_WRIMP_DATA "/demo.wrl"), demo));
    importFile(*w, demo, 0);
    ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
    // A one-gate part of the project whose second pin no entry of the gate's symbol bears.
    const int32_t part = D_CreateDevice(0, "NANDODD", "U", "DIP14 Odd NAND");
    ASSERT_NE(part, 0);
    const int32_t group = D_AddGroup(part, "A", "NAND2");
    ASSERT_NE(group, 0);
    KLayoutCompRecord u1;
    ASSERT_NE(L_ReadComponent(layout("U1"), u1), 0);
    KPinRecord pin;
    ASSERT_NE(D_ReadPin(D_GroupPinArray(u1.partId, 1), 1, pin), 0);
    ASSERT_NE(D_AddPin(D_GroupPinArray(part, group), pin.number, pin.name), 0);
    ASSERT_NE(D_AddPin(D_GroupPinArray(part, group), 2, "NOSUCH"), 0);
    const QString odd = dataFolder() + QStringLiteral("/JOB/odd.wrl");
    QFile f(odd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("(PATH,OTHER()\r\n(COMPONENTS\r\nU8,NANDODD\r\n)\r\n(NODES\r\n(N8\r\nU8,1\r\n)\r\n)\r\n)\r\n");
    f.close();
    script.onFileDialog().answer(odd);
    QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
    QTest::mouseClick(w->F_Append, Qt::LeftButton);
    script.onMessageBox(ui::titled(QStringLiteral("Oxlen 2000 - Oxlen 2000 (Wirelist Import)")))
        .answer(Answer::OK);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
    const ui::Shown& told = script.record().back();
    EXPECT_TRUE(told.text.startsWith(QLatin1String("Can't find entry in Symbol: \r\nNAND2/NOSUCH")))
        << told.text.toStdString();
    EXPECT_NE(layout("U8"), 0);
    EXPECT_NE(layout("U1"), 0) << "appended, not replaced";
    EXPECT_EQ(w->F_Continue->isVisible(), true);
}

// A board outline of two corners and a position of a component the list lacks are told at once in the
// load-error box, each in its turn, and the import goes on to its end.
TEST_F(WireImportProgramTest, BoardAndPositionProblemsAreToldAtOnceAndTheImportGoesOn) {
    start();
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    const QString file = dataFolder() + QStringLiteral("/JOB/told.wrl");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "(PATH,TOLD()\r\n(COMPONENTS\r\nR1,R1K\r\n)\r\n(BOARD,0.01,0.02\r\n0,0\r\n1,1\r\n)\r\n"
        "(POSITIONS\r\nJ9,1,1,0\r\n)\r\n)\r\n");
    f.close();
    script.onFileDialog().answer(file);
    QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    // While a box of the running import is up, the module's state says it is working (field 3).
    QStringList working;
    const ui::Matcher loadError{[&](const ui::Shown& s) {
                                    if (s.title != u"Wirelist Load Error: ") return false;
                                    working << QString::number(stateOfImport().working);
                                    return true;
                                },
                                QStringLiteral("load error box")};
    script.onMessageBox(loadError).answer(Answer::OK).times(2);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
    EXPECT_EQ(working, (QStringList{QStringLiteral("-1"), QStringLiteral("-1")}));
    EXPECT_EQ(stateOfImport().working, 0);
    EXPECT_STREQ(O_GetName(DB_DataBase()), "TOLD");
    EXPECT_NE(layout("R1"), 0);
    std::vector<ui::Shown> boxes;
    for (const ui::Shown& s : script.record())
        if (s.kind == ui::Shown::Kind::MessageBox && s.title == u"Wirelist Load Error: ") boxes.push_back(s);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.startsWith(
        QLatin1String("Board Outline Definition Invalid\r\nLess than 3 corners\r\nFile: told.wrl, line 5")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[1].text.startsWith(QLatin1String("Can't find component:\r\nJ9,1,1,0")))
        << boxes[1].text.toStdString();
    EXPECT_TRUE(w->LastResult.log.empty());
}

// Each import makes a new project: Save writes the imported project's own file in the job folder, never
// the file of the project that was open before; an existing file this session did not write is replaced
// only when the user says so.
TEST_F(WireImportProgramTest, SaveAfterAnImportWritesTheImportedProjectsFileNotTheOneOpenBefore) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const QString before = job + QStringLiteral("BEFORE.OPB");
    script.onFileDialog().answer(before);
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, before);
    const QByteArray beforeBytes = readAll(before);
    ASSERT_FALSE(beforeBytes.isEmpty());

    QByteArray wrl = readAll(QStringLiteral(OXL_WRIMP_DATA "/demo.wrl"));
    wrl.replace("DEMOBOARD1", "LONGPROJECTNAME");
    const QString wireList = job + QStringLiteral("LONGPROJECTNAME.WRL");
    {
        QFile f(wireList);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wrl);
    }
    const QString netlist = job + QStringLiteral("Board.NET");
    QFile::remove(netlist);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_WRIMP_DATA "/demo.net"), netlist));

    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* kind;
        QString file;
        int format;
    } imports[] = {{"wire list", wireList, 0}, {"OrCad PCB II netlist", netlist, 1}};
    for (const auto& c : imports) {
        SCOPED_TRACE(c.kind);
        importFile(*w, c.file, c.format);
        ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
        const QString name = QString::fromLatin1(O_GetName(DB_DataBase()));
        const QString own = job + name + QStringLiteral(".OPB");
        EXPECT_EQ(window().project().state().ProjectPath, own);
        EXPECT_TRUE(window().caption().contains(name));
        QFile::remove(own);
        saveProject();
        EXPECT_EQ(window().project().state().ProjectPath, own);
        EXPECT_TRUE(QFile::exists(own)) << own.toStdString();
        EXPECT_EQ(readAll(before), beforeBytes) << "the project open before was written over";
    }

    // The imported project's file exists from an earlier session: Save asks; No offers the file dialog
    // (cancelled here) and writes nothing, Yes replaces the file.
    const QString earlier = job + QStringLiteral("Earlier.NET");
    QFile::remove(earlier);
    ASSERT_TRUE(QFile::copy(netlist, earlier));
    const QString own = job + QStringLiteral("Earlier.OPB");
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    importFile(*w, earlier, 1);
    ASSERT_EQ(w->LastResult.status, RunDone);
    ASSERT_EQ(window().project().state().ProjectPath, own);
    script.onMessageBox(containing(QStringLiteral("already exists"))).answer(Answer::No);
    script.onFileDialog(containing(QStringLiteral("Project File Name"))).cancel();
    saveProject();
    EXPECT_EQ(readAll(own), QByteArray("kept"));
    script.onMessageBox(containing(QStringLiteral("already exists"))).answer(Answer::Yes);
    saveProject();
    EXPECT_NE(readAll(own), QByteArray("kept"));
    EXPECT_EQ(readAll(before), beforeBytes);
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
}

// The wire list and the OrCad PCB II netlist the main program exports of each shipped sample import back
// into a new project with every component and every connection, nothing logged: SPICEDEMO's circuits (a
// project name of 9 letters in the wire list's header) and BOARDEMO. Keeps out a wire list refused as
// "Invalid record" for a name longer than 8 characters, and connections lost between export and import.
TEST_F(WireImportProgramTest, TheSamplesExportsImportBackWithEveryComponentAndConnection) {
    start();
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const struct {
        const char* sample;
        const char* circuit;  // made current as the user does, its layout opened from the explorer
        const char* stem;     // of the exported files
    } cases[] = {
        {"SPICEDEMO", "MAINHIER", "SD_MAIN"},  {"SPICEDEMO", "AMPLIFIER", "SD_AMPLI"},
        {"SPICEDEMO", "RECTIFIER", "SD_RECT"}, {"SPICEDEMO", "DIVIDER", "SD_DIVID"},
        {"BOARDEMO", nullptr, "BOARDEMO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + (c.circuit ? c.circuit : ""));
        const QString sample = QLatin1String(c.sample);
        openProject(job + sample + QStringLiteral(".OPB"));
        ASSERT_EQ(QString::fromLatin1(O_GetName(DB_DataBase())), sample);
        if (c.circuit) {
            const int32_t h = OM_FindName(DB_HierarchyMap(), c.circuit);
            ASSERT_GT(h, 0);
            clickExplorerNode(QStringLiteral("OX7_%1").arg(h));
            clickTask(QStringLiteral("TSK,35"));
            ASSERT_EQ(DB_CurHier(), h);
        }
        const std::map<QString, QString> design = boardDesign();
        ASSERT_GE(design.size(), 4u);
        const QString wrl = job + QLatin1String(c.stem) + QStringLiteral(".WRL"),
                      net = job + QLatin1String(c.stem) + QStringLiteral(".NET");
        // Other readers of wire lists take project names of 8 characters: the export warns and writes.
        if (sample.size() > 8)
            script.onMessageBox(containing(QStringLiteral("longer than 8 characters"))).answer(Answer::OK);
        ASSERT_EQ(exportTo(QStringLiteral("TSK,20"), QStringLiteral("Wirelist File Name:"), wrl),
                  u"Wirelist(Oxlen 2000/Tarvex3 format) saved O.K");
        ASSERT_EQ(exportTo(QStringLiteral("TSK,22"), QStringLiteral("OrCad PCB II Wirelist File Name:"), net),
                  u"Wirelist (OrCad PCB II format) saved O.K");

        importFile(*w, wrl, 0);
        ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
        EXPECT_EQ(QString::fromLatin1(O_GetName(DB_DataBase())), sample) << "the header's name, whole";
        EXPECT_TRUE(w->LastResult.log.empty()) << w->LastResult.log.front().describe().toStdString();
        EXPECT_EQ(boardDesign(), design) << "wire list";

        importFile(*w, net, 1);
        ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
        EXPECT_EQ(QString::fromLatin1(O_GetName(DB_DataBase())), QLatin1String(c.stem));
        EXPECT_TRUE(w->LastResult.log.empty()) << w->LastResult.log.front().describe().toStdString();
        EXPECT_EQ(boardDesign(), design) << "OrCad PCB II netlist";
        EXPECT_TRUE(
            w->staMessage->panel(QStringLiteral("MSG"))->Text().contains(QStringLiteral("imported O.K")));
    }
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
}

// An OrCad PCB II netlist pin that names no entry of its package ("A1" on a package without grid labels) is
// listed in the information window with the file's name and its line, and the import goes on to its end.
// Keeps out a pin dropped while the import says "imported O.K" with nothing listed.
TEST_F(WireImportProgramTest, ANetlistPinThatNamesNoEntryIsListedWithItsFileAndLine) {
    WIMPMAIN* w = startWindow();
    ASSERT_NE(w, nullptr);
    const QString file = dataFolder() + QStringLiteral("/JOB/demo.net");
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_WRIMP_DATA "/demo.net"), file));
    importFile(*w, file, 1);
    ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
    EXPECT_TRUE(w->staMessage->panel(QStringLiteral("MSG"))->Text().contains(QStringLiteral("imported O.K")));
    EXPECT_NE(layout("R1"), 0);
    shared::InfoBox* info = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<shared::InfoBox*>(top); box && box->isVisible()) info = box;
    ASSERT_NE(info, nullptr) << "nothing listed";
    EXPECT_TRUE(info->F_TxtBuffer->toPlainText().contains(
        QStringLiteral("Invalid Pin Number: R1:A1 VCC File: demo.net, line 11")))
        << info->F_TxtBuffer->toPlainText().toStdString();
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
}

// A project name that is a path, in a wire list's header or in a netlist's file name, is refused with the
// import's own error before the open project is touched: it stays open with its file, and Save writes that
// file, nothing outside the job folder.
TEST_F(WireImportProgramTest, AProjectNameThatIsAPathIsRefusedAndTheOpenProjectKept) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const QString before = job + QStringLiteral("BEFORE.OPB");
    script.onFileDialog().answer(before);
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, before);
    const int32_t circuits = OM_GetCount(DB_HierarchyMap());
    const QByteArray demo = readAll(QStringLiteral(OXL_WRIMP_DATA "/demo.wrl"));
    auto plant = [](const QString& file, const QByteArray& text) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    const struct {
        const char* file;
        QByteArray header;  // replaces the fixture's first line; empty: the netlist fixture as it is
        int format;
        const char* says;
        const char* why;  // in the status line after the failure
    } cases[] = {
        {"ZZ.WRL", "(PATH,../ZZ()", 0, "Invalid record",
         "Invalid record (line 1): (PATH,../ZZ() - the project name is no name: it holds a folder separator"},
        {"ESC.WRL", "(PATH,../../../../../../escape/ESC()", 0, "Invalid record",
         "the project name is no name: it holds a folder separator"},
        {"C:ZZ.NET",
         {},
         1,
         "Can't Create Data Base",
         "Can't Create Data Base: C:ZZ - the project name is no name: it begins with a drive"},
        {"a\\b.NET",
         {},
         1,
         "Can't Create Data Base",
         "Can't Create Data Base: a\\b - the project name is no name: it holds a folder separator"},
    };
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = job + QLatin1String(c.file);
        QByteArray text = c.format == 0 ? demo : readAll(QStringLiteral(OXL_WRIMP_DATA "/demo.net"));
        if (!c.header.isEmpty()) text.replace(0, text.indexOf('\n'), c.header);
        ASSERT_TRUE(plant(file, text));
        ASSERT_TRUE(testkit::chooseMenu(
            *w->menuBar(), {QStringLiteral("Format"), c.format == 0 ? QStringLiteral("Tarvex/Oxlen")
                                                                    : QStringLiteral("OrCad PCB II")}));
        script.onFileDialog().answer(file);
        QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        script.onMessageBox(containing(QLatin1String(c.says))).answer(Answer::OK);
        QTest::mouseClick(w->F_Continue, Qt::LeftButton);
        settle();
        EXPECT_EQ(w->LastResult.status, RunFailed);
        // The status line says why, as the box does; never a disk error that did not happen. Cut to the
        // line's width, it keeps its start and the reason at its end in view.
        const QString status = statusLine(*w);
        EXPECT_TRUE(status.startsWith(QLatin1String(" Wirelist Import failed - "))) << status.toStdString();
        EXPECT_TRUE(status.endsWith(QLatin1String(c.why))) << status.toStdString();
        EXPECT_FALSE(status.contains(QLatin1String("Disk/Data Error"))) << status.toStdString();
        const QString shown = w->staMessage->panel(QStringLiteral("MSG"))->Text();
        EXPECT_TRUE(shown.startsWith(QLatin1String(" Wirelist Import failed"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QLatin1String("separator")) || shown.endsWith(QLatin1String("drive")))
            << shown.toStdString();
        EXPECT_EQ(window().project().state().ProjectPath, before);
        EXPECT_EQ(window().project().state().ProjectName, u"BEFORE");
        EXPECT_EQ(OM_GetCount(DB_HierarchyMap()), circuits);
    }
    window().project().SetProjectChanged(1);
    saveProject();
    EXPECT_FALSE(window().IsProjectChanged());
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("/ZZ.OPB")));
    EXPECT_FALSE(
        QFileInfo::exists(QDir::cleanPath(job + QStringLiteral("../../../../../../escape/ESC.OPB"))));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/escape")));
    EXPECT_FALSE(QFileInfo::exists(job + QStringLiteral("C:ZZ.OPB")));
    EXPECT_FALSE(QFileInfo::exists(job + QStringLiteral("b.OPB"))) << "a\\b.NET imported as \"b\"";
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
}

// The Format menu names the format in the caption and shows only what that format uses; Help Topics shows
// the module's own page; Import with no file chosen says the file cannot be read and changes nothing.
TEST_F(WireImportProgramTest, FormatMenuHelpAndAnImportWithoutAFile) {
    start();
    const std::string before = O_GetName(DB_DataBase());
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    forms::Tool* wrl = w->mnuBar->findTool(QStringLiteral("M_Format1"));
    forms::Tool* net = w->mnuBar->findTool(QStringLiteral("M_Format2"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Oxlen 2000 - Wirelist Import (Tarvex3/Oxlen 2000 format)"));
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(), QStringLiteral("Select File"));
    EXPECT_TRUE(wrl->checked());
    EXPECT_FALSE(net->checked());
    EXPECT_EQ(w->F_InpFile[0]->text(), QStringLiteral("Select"));
    EXPECT_EQ(w->F_Append->text(), QStringLiteral("Append Wirelist Mode"));
    struct Step {
        const char* entry;
        const char* caption;
        bool netlist;
    };
    const Step steps[] = {
        {"OrCad PCB II", "Oxlen 2000 - Wirelist Import (OrCad PCB II format)", true},
        {"OrCad PCB II", "Oxlen 2000 - Wirelist Import (OrCad PCB II format)", true},
        {"Tarvex/Oxlen", "Oxlen 2000 - Wirelist Import (Tarvex3/Oxlen 2000 format)", false}};
    QTest::mouseClick(w->F_Append, Qt::LeftButton);
    ASSERT_TRUE(w->AppendMode);
    for (const Step& step : steps) {
        ASSERT_TRUE(
            testkit::chooseMenu(*w->menuBar(), {QStringLiteral("Format"), QString::fromLatin1(step.entry)}));
        EXPECT_EQ(w->ImportMode, step.netlist ? 1 : 0) << step.entry;
        EXPECT_EQ(w->windowTitle(), QString::fromLatin1(step.caption));
        EXPECT_EQ(net->checked(), step.netlist);
        EXPECT_EQ(wrl->checked(), !step.netlist);
        EXPECT_EQ(w->F_FileSELFrame[2]->isVisible(), !step.netlist) << "symbol/package dictionary";
        EXPECT_EQ(w->F_Append->isVisible(), !step.netlist);
        EXPECT_TRUE(w->F_FileSELFrame[1]->isVisible());
        EXPECT_TRUE(w->AppendMode) << "the box keeps its value";
    }
    QTest::mouseClick(w->F_Append, Qt::LeftButton);
    ASSERT_FALSE(w->AppendMode);

    ASSERT_TRUE(testkit::chooseMenu(*w->menuBar(), {QStringLiteral("Help"), QStringLiteral("Help Topics")}));
    settle();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->source().toLocalFile().endsWith(QLatin1String("O2Kwrimp.help/index.html")))
        << help.window()->source().toString().toStdString();
    EXPECT_EQ(help.window()->documentTitle(), QStringLiteral("Wirelist Import"));
    // The page names the status texts the window shows, and no disk error the import never reports.
    const QString page = help.window()->toPlainText();
    for (const char* said : {"Wirelist imported O.K", "Wirelist Import cancelled",
                             "Wirelist Import failed - ", "Can't read file: "})
        EXPECT_TRUE(page.contains(QLatin1String(said))) << said;
    EXPECT_FALSE(page.contains(QLatin1String("Disk/Data Error")));

    // A dictionary that cannot be read is said so and dropped; its label shows the start folder again.
    const QString gone = dataFolder() + QStringLiteral("/SYS/GONE.OXD");
    script.onFileDialog(containing(QStringLiteral("Select Dictionary file for Part Names:"))).answer(gone);
    script.onMessageBox(containing(QStringLiteral("Can't read file: ") + gone)).answer(Answer::OK);
    QTest::mouseClick(w->F_InpFile[1], Qt::LeftButton);
    EXPECT_EQ(w->PartNameDictionary.size(), 1u);
    EXPECT_EQ(w->F_InpFileName[1]->toolTip(), w->SysDir);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(), QString());

    // No file chosen: the reader never runs, the project stays, the window is idle again.
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onMessageBox(containing(QStringLiteral("Can't read file: "))).answer(Answer::OK);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    EXPECT_EQ(w->LastResult.status, RunFailed);
    EXPECT_EQ(script.record().back().text, QStringLiteral("Can't read file: "));
    EXPECT_FALSE(script.record().back().title.isEmpty());
    // The status line says why, with the reason the box's title gives.
    EXPECT_EQ(statusLine(*w), QStringLiteral(" Wirelist Import failed - Can't read file: (") +
                                  script.record().back().title + u')');
    EXPECT_EQ(O_GetName(DB_DataBase()), before);
    EXPECT_TRUE(w->F_Continue->isVisible());
    EXPECT_FALSE(w->F_Cancel->isVisible());
    // Closing the module closes its help.
    ASSERT_TRUE(help.window()->isVisible());
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
    EXPECT_TRUE(help.window() == nullptr || !help.window()->isVisible());
}

}  // namespace
}  // namespace oxl::wireimport
