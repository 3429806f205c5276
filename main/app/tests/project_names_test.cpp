// Projects named with letters beyond ASCII, in folders named so under a home folder named so: saved under
// exactly the name typed and opened again from the Open dialog and the recent list, through the program's
// own start-up, menus and file dialogs. Names that are no file names are refused before anything is written.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/project/OXLHIER.h"
#include "main/project/PropOxlMain.h"
#include "main/project/project_label.h"
#include "main/project/project_model.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/registry.h"
#include "platform/os/user_settings.h"
#include "platform/outside/outside_module.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "shared/preview/oxl_preview.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

// Typed as a keyboard of that script types: each key gives its letter.
void typeLetters(QWidget* box, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class ProjectNamesTest : public ProgramTest {
protected:
    // The names of the open project's circuits, in id order.
    static QStringList circuits() {
        QStringList names;
        const int32_t map = DB_HierarchyMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t id = OM_SearchMask(map, pos, 0, 0))
            if (id > 0) names << compat::fromAnsi(O_GetName(OM_Object(map, id)));
        return names;
    }
    void openFromDialog(const QString& file) {
        script.onFileDialog(containing(QStringLiteral("Select Project File to Load"))).answer(file);
        clickTool(QStringLiteral("mnuOpendb"));
    }
    void saveAs(const QString& file) {
        script.onFileDialog(containing(QStringLiteral("Project File Name"))).answer(file);
        clickTool(QStringLiteral("mnuSavedbas"));
    }
    // Clicks the recent-files entry that names the file; false when none does.
    bool openRecent(const QString& file) {
        for (int k = 1; k <= 4; ++k) {
            const QString name = QStringLiteral("mnuRfile%1").arg(k);
            forms::Tool* tool = window().atbTask->findTool(name);
            if (tool && tool->visible() && tool->caption().endsWith(u' ' + file)) {
                clickTool(name);
                return true;
            }
        }
        return false;
    }
    QString openPath() { return window().project().state().ProjectPath; }
    // The paths of the recent list, as the settings file keeps them.
    QStringList recentPaths() {
        QStringList paths;
        for (int k = 1; k <= 4; ++k) {
            const QString v = window().context().settings().ReadSetting(
                QStringLiteral("RecentFiles"), QString::number(k), QStringLiteral("none"));
            if (v == u"none") break;
            if (!v.isEmpty()) paths << v;
        }
        return paths;
    }
};

// The shipped samples open from a home folder named "hömé"; Save As into "Projekte-ü" keeps
// each name exactly as typed (letters Windows-1252 lacks included), and every file opens again with its
// circuits from the Open dialog and, after a restart, from the recent list.
TEST_F(ProjectNamesTest, NamesWithAnyLetterAreSavedAsTypedAndOpenFromTheDialogAndTheRecentList) {
    ASSERT_TRUE(useHomeNamed(QStringLiteral("h\u00f6m\u00e9")));
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    // The folders the first start wrote into the settings read back as they are on disk.
    EXPECT_EQ(window().JobDir() + u'/', job);
    openFromDialog(job + QStringLiteral("BOARDEMO.OPB"));
    ASSERT_EQ(openPath(), job + QStringLiteral("BOARDEMO.OPB"));
    EXPECT_FALSE(circuits().isEmpty());
    openFromDialog(job + QStringLiteral("SPICEDEMO.OPB"));
    ASSERT_EQ(openPath(), job + QStringLiteral("SPICEDEMO.OPB"));
    const QStringList demo = circuits();
    ASSERT_GE(demo.size(), 2) << demo.join(u',').toStdString();

    const QString folder = home() + QStringLiteral("/Projekte-\u00fc");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList names = {QStringLiteral("Schaltung-\u00fc.OPB"), QStringLiteral("my test l\u00e9.OPB"),
                               QStringLiteral("\u00f8st\u00e9.OPB"),
                               QStringLiteral("\u041f\u0440\u043e\u0435\u043a\u0442.OPB")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = folder + u'/' + name;
        saveAs(file);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).contains(name))
            << QDir(folder).entryList().join(u'|').toStdString();
        EXPECT_EQ(openPath(), file);
        EXPECT_TRUE(window().caption().contains(name.section(u'.', 0, 0)))
            << window().caption().toStdString();
        // A new project first, so that the open reads the file.
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        clickTool(QStringLiteral("mnuNewdb"));
        ASSERT_TRUE(openPath().isEmpty());
        openFromDialog(file);
        EXPECT_EQ(openPath(), file);
        EXPECT_EQ(circuits(), demo);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), names.size()) << "nothing else was written";
    script.onMessageBox(containing(QStringLiteral("Exit Oxlen 2000"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());

    start();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = folder + u'/' + name;
        ASSERT_TRUE(openRecent(file)) << "not in the recent list";
        EXPECT_EQ(openPath(), file);
        EXPECT_EQ(circuits(), demo);
    }
}

// A project file whose name is as long as the system takes (255 bytes, in letters of two and three bytes)
// is saved under exactly that name through Save As, saved again over itself, and opens after a restart
// with its circuits; nothing else is left in its folder.
TEST_F(ProjectNamesTest, ANameAsLongAsTheSystemTakesIsSavedUnderItselfAndOpensAfterARestart) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    openFromDialog(job + QStringLiteral("SPICEDEMO.OPB"));
    const QStringList demo = circuits();
    ASSERT_GE(demo.size(), 2) << demo.join(u',').toStdString();
    // "é" two bytes, "€" three: 2 + 81 * 3 + 3 * 2 + 4 = 255.
    const QString name =
        QStringLiteral("Pr") + QString(81, QChar(0x20AC)) + QString(3, QChar(0xE9)) + QStringLiteral(".OPB");
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    const QString folder = home() + QStringLiteral("/lang");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + u'/' + name;
    saveAs(file);
    ASSERT_EQ(openPath(), file);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    // Saved again over itself: the temporary file beside it fits the folder as well.
    window().project().SetProjectChanged(1);
    clickTool(QStringLiteral("mnuSavedb"));
    EXPECT_FALSE(window().IsProjectChanged());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    script.onMessageBox(containing(QStringLiteral("Exit Oxlen 2000"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());

    start();
    ASSERT_NE(openPath(), file);
    openFromDialog(file);
    EXPECT_EQ(openPath(), file);
    EXPECT_EQ(circuits(), demo);
    EXPECT_TRUE(window().caption().contains(name.section(u'.', 0, 0))) << window().caption().toStdString();
}

// A project named with "&" ("R&D v1.2.OPB", "A&&B.OPB") shows in the File menu's recent entries exactly as
// saved and opens from there: the "&" never turned into a mnemonic that hid it or left a wrong path.
TEST_F(ProjectNamesTest, RecentEntriesShowAndOpenNamesWithAmpersands) {
    start();
    const QString folder = home() + QStringLiteral("/R&D");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList files = {folder + QStringLiteral("/R&D v1.2.OPB"),
                               folder + QStringLiteral("/A&&B.OPB")};
    for (const QString& file : files) {
        saveAs(file);
        ASSERT_EQ(openPath(), file);
    }
    script.onMessageBox(containing(QStringLiteral("Exit Oxlen 2000"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());

    start();
    // The newest first; each entry reads "<number>. <path>" once the menu has taken its mnemonic.
    const QStringList shown = {QStringLiteral("1. ") + files[1], QStringLiteral("2. ") + files[0]};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(shown[k].toStdString());
        ASSERT_TRUE(testkit::chooseMenu(*window().menuBar(), {QStringLiteral("File"), shown[k]}));
        EXPECT_EQ(openPath(), files[1 - k]);
    }
}

// A name typed in Save As that is no file name (a line break, a backslash the kernel takes for a folder, a
// drive) is refused with a box naming the reason; nothing is written and the project keeps its file.
TEST_F(ProjectNamesTest, SaveAsRefusesANameThatIsNoFileName) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB");
    const QString kept = job + QStringLiteral("/Kept.OPB");
    saveAs(kept);
    ASSERT_EQ(openPath(), kept);
    const QStringList before = QDir(job).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const struct {
        QString name;
        const char* reason;
    } cases[] = {{QStringLiteral("Line\nBreak.OPB"), "line break"},
                 {QStringLiteral("Tab\tName.OPB"), "control character"},
                 {QStringLiteral("sub\\Name.OPB"), "folder separator"},
                 {QStringLiteral("C:Name.OPB"), "drive"},
                 {QStringLiteral("Name.OP\nB"), "line break"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        script.clearRecord();
        script.onMessageBox(containing(QStringLiteral("Can't save project"))).answer(Answer::OK);
        saveAs(job + u'/' + c.name);
        ASSERT_FALSE(script.record().empty());
        EXPECT_TRUE(script.record().back().text.contains(QLatin1String(c.reason)))
            << script.record().back().text.toStdString();
        EXPECT_EQ(QDir(job).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(openPath(), kept);
        EXPECT_EQ(window().project().state().ProjectName, u"Kept");
    }
}

// A circuit name with letters the design's 8-bit names cannot keep is refused with a box that names the
// name and those letters; a name of Windows-1252 letters is created as typed, upper-cased.
TEST_F(ProjectNamesTest, ACircuitNameTheDesignCannotKeepIsRefusedNamingIt) {
    start();
    const auto addCircuit = [this](const QString& name) {
        clickExplorerNode(QStringLiteral("OX3"));
        script.onModalForm(QStringLiteral("OXLHIER"), [name](QWidget& w) {
            auto& dialog = dynamic_cast<OXLHIER&>(w);
            // Typed as a keyboard of that script types: each key gives its letter.
            for (const QChar c : name)
                QTest::sendKeyEvent(QTest::Click, dialog.txtCreateHier, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            QTest::mouseClick(dialog.cmdAddHier, Qt::LeftButton);
            QTest::mouseClick(dialog.F_Accept, Qt::LeftButton);
        });
        clickTask(QStringLiteral("TSK,13"));
    };
    const QStringList before = circuits();
    script.onMessageBox(containing(QStringLiteral("not a valid circuit name"))).answer(Answer::OK);
    addCircuit(QStringLiteral("\u0416\u0410\u0420"));
    ASSERT_FALSE(script.record().empty());
    const QString shown = script.record().back().text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("\u0416\u0410\u0420"))) << shown.toStdString();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("A circuit name cannot keep these letters: \u0416\u0410\u0420")))
        << shown.toStdString();
    EXPECT_EQ(circuits(), before);

    addCircuit(QStringLiteral("\u00fcber"));
    EXPECT_EQ(circuits(), before + QStringList{QStringLiteral("\u00dcBER")});
}

// A file may be named in any letters: the caption and the explorer show its own title, never the "?" the
// design's 8-bit name holds. An ASCII project keeps the name in 8-bit letters: its save refuses such a name
// before any file is asked for or written, naming the letters, and never says "Project saved O.K".
TEST_F(ProjectNamesTest, AProjectNamedInOtherLettersShowsItsTitleAndTheAsciiSaveRefusesIt) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const QString name = QStringLiteral("\u0441\u0445\u0435\u043c\u0430-\u56de\u8def");
    saveAs(job + name + QStringLiteral(".OPB"));
    ASSERT_EQ(openPath(), job + name + QStringLiteral(".OPB"));
    EXPECT_TRUE(window().caption().contains(name)) << window().caption().toStdString();
    const forms::TreeView::Node* project = window().treeExp->Nodes(QStringLiteral("OX3"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->Text(), QStringLiteral("Project [ ") + name + QStringLiteral(" ]"));

    const QStringList before = QDir(job).entryList(QDir::Files);
    script.clearRecord();
    script.onMessageBox(containing(QStringLiteral("cannot keep these letters"))).answer(Answer::OK);
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,9"));
    ASSERT_FALSE(script.record().empty());
    const QString shown = script.record().back().text;
    EXPECT_TRUE(shown.contains(name)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(": \u0441\u0445\u0435\u043c\u0430\u56de\u8def")))
        << shown.toStdString();
    EXPECT_EQ(QDir(job).entryList(QDir::Files), before);
}

// However a path was typed in Save As or the Open dialog (".", "..", doubled separators), the project keeps
// its clean spelling and the recent list holds the file once.
TEST_F(ProjectNamesTest, APathTypedWithDotsStandsOnceInTheRecentList) {
    ASSERT_TRUE(useHomeNamed(QStringLiteral("h\u00f6m\u00e9-\u00fc")));
    start();
    const QString folder = home() + QStringLiteral("/Projekte-\u00fc");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    const QString clean = folder + QStringLiteral("/Stufe-\u00dc.OPB");
    saveAs(folder + QStringLiteral("/sub/..//./Stufe-\u00dc.OPB"));
    EXPECT_EQ(openPath(), clean);
    ASSERT_TRUE(QFile::exists(clean));
    const QStringList typed = {clean, folder + QStringLiteral("/sub/../Stufe-\u00dc.OPB"),
                               folder + QStringLiteral("//./Stufe-\u00dc.OPB")};
    for (const QString& path : typed) {
        SCOPED_TRACE(path.toStdString());
        script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
        clickTool(QStringLiteral("mnuNewdb"));
        openFromDialog(path);
        EXPECT_EQ(openPath(), clean);
        EXPECT_EQ(recentPaths().count(clean), 1) << recentPaths().join(u'|').toStdString();
        EXPECT_EQ(recentPaths().filter(QStringLiteral("Stufe-\u00dc")).size(), 1)
            << recentPaths().join(u'|').toStdString();
    }
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    clickTool(QStringLiteral("mnuNewdb"));
    ASSERT_TRUE(openRecent(clean));
    EXPECT_EQ(openPath(), clean);
}

// The project label keeps Designer, Remarks and the password in 8-bit letters: a text with letters it has
// none for ("R=10Ω", "Проект-回路") is refused in Project Properties with a box that names those letters,
// and the label stays as it was; Windows-1252 letters are kept as typed.
TEST_F(ProjectNamesTest, ProjectPropertiesRefuseLettersTheLabelCannotKeep) {
    OXLPRJMAIN& w = start();
    auto open = [&]() -> PropOxlMain* {
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,12"));
        settle();
        PropOxlMain* props = w.context().forms().find<PropOxlMain>();
        return props && props->isVisible() ? props : nullptr;
    };
    const ProjectLabel before = w.project().state().Label;
    const QString omega = QStringLiteral("R=10\u03a9"),
                  project = QStringLiteral("\u041f\u0440\u043e\u0435\u043a\u0442-\u56de\u8def");
    const struct {
        int box;  // 1 Designer, 2 Remarks, 3 password (with its confirmation)
        QString typed, letters;
    } cases[] = {{1, omega, QStringLiteral("\u03a9")},
                 {2, project, QStringLiteral("\u041f\u0440\u043e\u0435\u043a\u0442\u56de\u8def")},
                 {3, QStringLiteral("\u56de\u8def"), QStringLiteral("\u56de\u8def")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        PropOxlMain* props = open();
        ASSERT_NE(props, nullptr);
        QWidget* box =
            c.box == 2 ? static_cast<QWidget*>(props->txtRemarks) : props->txtFields[size_t(c.box)];
        box->setFocus();
        typeLetters(box, c.typed);
        if (c.box == 3) {
            props->txtFields[4]->setFocus();
            typeLetters(props->txtFields[4], c.typed);
            props->chkField->setChecked(true);
        }
        script.clearRecord();
        script.onMessageBox(containing(QStringLiteral("cannot keep these letters: ") + c.letters))
            .answer(Answer::OK);
        QTest::mouseClick(props->cmdAccept, Qt::LeftButton);
        settle();
        ASSERT_FALSE(script.record().empty());
        EXPECT_EQ(w.context().forms().find<PropOxlMain>(), props) << "the window stays to be mended";
        EXPECT_EQ(w.project().state().Label.toBytes(), before.toBytes());
        EXPECT_FALSE(w.IsProjectChanged());
        QTest::mouseClick(props->cmdCancel, Qt::LeftButton);
        settle();
    }
    PropOxlMain* props = open();
    ASSERT_NE(props, nullptr);
    props->txtFields[1]->setFocus();
    typeLetters(props->txtFields[1], QStringLiteral("Pr\u00fcfer \u20ac"));
    QTest::mouseClick(props->cmdAccept, Qt::LeftButton);
    settle();
    EXPECT_EQ(w.context().forms().find<PropOxlMain>(), nullptr);
    EXPECT_EQ(w.project().state().Label.Description.trimmed(), QStringLiteral("Pr\u00fcfer \u20ac"));
}

// A circuit's name is kept in 8-bit letters: the print preview shows it from them ("STUFE-Ü", never
// "STUFE-\ufffd") in its caption, its print dialog's title and the title of the PDF it prints.
TEST_F(ProjectNamesTest, ThePrintPreviewNamesACircuitWithItsOwnLetters) {
    {
        // The print manager's preview prints to a file.
        QDir().mkpath(home() + QStringLiteral("/.config/oxlen2000"));
        os::UserSettings us(home() + QStringLiteral("/.config/oxlen2000/user-settings.ini"));
        us.SaveSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KPRNMG"), QStringLiteral("PrintToFile"),
                       QStringLiteral("-1"));
    }
    start();
    const QString circuit = QStringLiteral("STUFE-\u00dc");
    clickExplorerNode(QStringLiteral("OX3"));
    script.onModalForm(QStringLiteral("OXLHIER"), [](QWidget& w) {
        auto& dialog = dynamic_cast<OXLHIER&>(w);
        typeLetters(dialog.txtCreateHier, QStringLiteral("stufe-\u00fc"));
        QTest::mouseClick(dialog.cmdAddHier, Qt::LeftButton);
        // Picked in the list, it is the current circuit, whose page the print manager prints.
        QComboBox* list = dialog.F_BrowseList[0];
        const int i = list->findText(QStringLiteral(".STUFE-\u00dc"), Qt::MatchEndsWith);
        ASSERT_GE(i, 0);
        testkit::simulateListPick(list, i);
        QTest::mouseClick(dialog.F_Accept, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,13"));
    ASSERT_TRUE(circuits().contains(circuit)) << circuits().join(u',').toStdString();
    // The page node of that circuit: "OX6_<circuit>_1".
    QString pageKey;
    for (int n = 1; n <= 9 && pageKey.isEmpty(); ++n) {
        const forms::TreeView::Node* node = window().treeExp->Nodes(QStringLiteral("OX4_%1").arg(n));
        if (node && node->Text().contains(circuit)) pageKey = QStringLiteral("OX6_%1_1").arg(n);
    }
    ASSERT_FALSE(pageKey.isEmpty());
    EXPECT_TRUE(window().caption().endsWith(QStringLiteral("(Circuit: ") + circuit + u')'))
        << window().caption().toStdString();
    clickExplorerNode(pageKey);
    clickTask(QStringLiteral("TSK,33"));
    auto manager = window().moduleHost().moduleOf(QStringLiteral("O2KPRNMG"));
    ASSERT_NE(manager, nullptr);
    auto* preview = dynamic_cast<outside::OutsideModule&>(*manager).core().window()->findChild<QPushButton*>(
        QStringLiteral("preview"));
    ASSERT_NE(preview, nullptr);
    QString caption, dialogTitle, printed;
    const QString pdf = home() + QStringLiteral("/stufe.pdf");
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& w) {
        auto& p = dynamic_cast<shared::OxlPreview&>(w);
        caption = p.windowTitle();
        // The print dialog of the preview's print tool, and a print of the sheets to a PDF file.
        script.onPrintDialog([&](ui::PrintDialogRequest& r) {
            dialogTitle = r.title;
            return false;
        });
        p.atvPrev->clickTool(
            *p.atvPrev->band(QStringLiteral("SB_Prns"))->tool(QStringLiteral("ATB_Printers")));
        script.onFileDialog().answer(pdf);
        p.atvPrev->clickTool(
            *p.atvPrev->band(QStringLiteral("SB_Prns"))->tool(QStringLiteral("ATB_PrintAll")));
        for (int i = 0; i < 500 && (p.lastPrintFile().isEmpty() || p.Printing); ++i) QTest::qWait(20);
        printed = p.lastPrintFile();
        p.atvPrev->clickTool(*p.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    });
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_TRUE(caption.endsWith(QStringLiteral(" - ") + circuit)) << caption.toStdString();
    EXPECT_TRUE(dialogTitle.endsWith(circuit)) << dialogTitle.toStdString();
    ASSERT_EQ(printed, pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The document's title, as the PDF keeps a text beyond ASCII: UTF-16, big-endian, after its mark.
    QByteArray utf16;
    for (const QChar c : circuit) utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
    const qsizetype title = bytes.indexOf("/Title");
    ASSERT_GE(title, 0);
    const QByteArray field = bytes.mid(title, 400);
    EXPECT_TRUE(field.contains(utf16) || field.contains(circuit.toUtf8())) << field.toHex().toStdString();
}

}  // namespace
}  // namespace oxl::main::testing
