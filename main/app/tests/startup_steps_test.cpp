// The steps the start-up, New project and a new circuit take, seen through the real program: what the kernel
// holds afterwards, what a saved project carries, what the user is shown.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/host/waveform_exchange.h"
#include "main/project/OXLHIER.h"
#include "main/project/project_model.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/shr/settings.h"
#include "platform/shr/waveform.h"
#include "platform/testkit/numeric_locale.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

// The settings-file values the kernel's tables carry, read straight from the kernel.
struct KernelValues {
    // Every value starts at 0, so a table the kernel does not have shows up as a failed comparison
    // rather than as garbage.
    int32_t text1Height = 0, text1Width = 0, text31Width = 0;
    int32_t busWidth = 0, wireWidth = 0, symbolLine16 = 0;
    QString layer1, layer32;
    int32_t layer1Colour = 0, category0 = 0;

    static KernelValues read() {
        KernelValues v;
        // Reads the index-th 32-bit value of a kernel table, at byte offset 4 * index. The copy
        // avoids relying on the alignment of the byte pointer, and a missing table gives 0.
        auto tableLong = [](int32_t table, int index) {
            int32_t x = 0;
            if (const uint8_t* t = E_SysTable(table)) std::memcpy(&x, t + 4 * index, 4);
            return x;
        };
        // The text table is read as 32 entries of three values. Entry n starts at 3 * n, with its
        // height at +1 and its width at +2: entry 1 gives texts[4] and texts[5], and entry 31
        // gives texts[95], the last one.
        if (const uint8_t* t = DB_TextSizeTable()) {
            int32_t texts[96];
            std::memcpy(texts, t, sizeof texts);
            v.text1Height = texts[4];
            v.text1Width = texts[5];
            v.text31Width = texts[31 * 3 + 2];
        }
        v.busWidth = tableLong(13, 0);
        v.wireWidth = tableLong(14, 0);
        // Index 15 is the sixteenth line width, so a list that is cut short on its way to the
        // kernel is noticed here.
        v.symbolLine16 = tableLong(15, 15);
        // The kernel counts layers from 1 and the settings file from 0: key "0" arrives as layer 1
        // and key "31" as layer 32.
        v.layer1 = QString::fromLatin1(O_GetName(OA_Object(DB_LayerArray(), 1)));
        v.layer32 = QString::fromLatin1(O_GetName(OA_Object(DB_LayerArray(), 32)));
        // Unlike the size tables, the colours are compared by the first byte of their table, so
        // only the first layer and the first category are looked at.
        v.layer1Colour = E_SysTable(2) ? E_SysTable(2)[0] : 0;
        v.category0 = E_SysTable(1) ? E_SysTable(1)[0] : 0;
        return v;
    }
};

// Compares the kernel with what writeUsersSettings() wrote. Only the width of text size 1 is a
// parameter: the test changes it between steps to tell which state of the settings file the kernel
// holds. The trace puts the step's name into each failure.
void expectUsersValues(const KernelValues& v, int32_t text1Width, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(v.text1Height, 100);  // 600 / 6
    EXPECT_EQ(v.text1Width, text1Width);
    EXPECT_EQ(v.text31Width, 22);
    EXPECT_EQ(v.busWidth, 777);
    EXPECT_EQ(v.wireWidth, 1000);
    EXPECT_EQ(v.symbolLine16, 160);
    EXPECT_EQ(v.layer1, QStringLiteral("COPPERTOP"));
    EXPECT_EQ(v.layer32, QStringLiteral("COPPERBOTTOM"));
    EXPECT_EQ(v.layer1Colour, 7);
    EXPECT_EQ(v.category0, 9);
}

// Adds settings-file helpers to the program fixture. They go through the running program's window,
// so start() has to come before them.
class StartupStepsTest : public ProgramTest {
protected:
    // WriteSetting must return 0. A failed assertion here leaves only this helper; the test is
    // marked as failed but carries on.
    void write(const char* section, const char* key, const char* value) {
        ASSERT_EQ(window().context().settings().WriteSetting(
                      QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value)),
                  0);
    }
    // The user's own sizes, text sizes, layers and colours in the settings file.
    void writeUsersSettings() {
        // Height and width of text size 1: the kernel is expected to hold 600 / 6 = 100 for the
        // height and 11 for the width.
        write("TEXTS", "T1", "600, 11");
        write("TEXTS", "T31", "1200, 22");
        write("SIZES", "Buswidth", "777");
        write("SIZES", "Wirewidth", "1000");
        // Sixteen different widths, so that the last one, 160, can be recognised at index 15 of
        // the kernel's table.
        write("SIZES", "LineWidths", "10,20,30,40,50,60,70,80,90,100,110,120,130,140,150,160");
        // The name comes first and the colour last: this line is expected back as layer 1,
        // COPPERTOP, with colour 7.
        write("LAYERS", "0", "COPPERTOP,1,7");
        write("LAYERS", "31", "COPPERBOTTOM,1,31");
        write("CATEGORIES", "0", "Outline,9,");
    }
};

TEST_F(StartupStepsTest, TheSettingsFileReachesTheKernelAtStartAndNewProjectAndANewCircuitKeepsTheProjects) {
    // The first start only serves to write the settings. The program is closed and started again
    // so that the values have to come in through the start-up itself.
    start();
    writeUsersSettings();
    closeQuietly();

    start();
    expectUsersValues(KernelValues::read(), 11, "after start-up");

    // Changed while the program runs: width 12 after New project shows that the settings file was
    // read again, where 11 would mean the start-up values were kept.
    write("TEXTS", "T1", "600, 12");
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    clickTool(QStringLiteral("mnuNewdb"));
    expectUsersValues(KernelValues::read(), 12, "after New project");

    // A new circuit shares what the project keeps once: a settings file changed since reaches it not.
    write("TEXTS", "T1", "600, 13");
    clickExplorerNode(QStringLiteral("OX1"));
    clickExplorerNode(QStringLiteral("OX3"));
    // The handler is set up before the task is clicked, because the modal dialog opens and is
    // worked inside that click.
    script.onModalForm(QStringLiteral("OXLHIER"), [](QWidget& w) {
        auto& dialog = dynamic_cast<OXLHIER&>(w);
        QTest::keyClicks(dialog.txtCreateHier, QStringLiteral("PREAMP"));
        QTest::mouseClick(dialog.cmdAddHier, Qt::LeftButton);
        QTest::mouseClick(dialog.F_Accept, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,13"));
    // Still 12 and not 13: creating the circuit did not take the text size from the changed
    // settings file.
    expectUsersValues(KernelValues::read(), 12, "after a new circuit");

    const QString file = dataFolder() + QStringLiteral("/JOB/Sizes.OPB");
    // The answer for the file dialog has to be waiting before the save task asks for a name.
    script.onFileDialog().answer(file);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,7"));
    ASSERT_TRUE(QFile::exists(file));

    // Other defaults in the settings file now: the project keeps its own layers, colours, text sizes and
    // sizes, through the open and a save after it.
    write("LAYERS", "0", "OTHERTOP,1,3");
    // Each value written here differs from the one expected below, for example colour 4 against 9
    // and bus width 999 against 777, so a table refilled from the settings file fails the check.
    write("CATEGORIES", "0", "Outline,4,");
    write("TEXTS", "T1", "600, 14");
    write("SIZES", "Buswidth", "999");
    write("SIZES", "LineWidths", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    script.onFileDialog().answer(file);
    clickTool(QStringLiteral("mnuOpendb"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    expectUsersValues(KernelValues::read(), 12, "after the open");
    clickExplorerNode(QStringLiteral("OX3"));
    // Saves the opened project again, this time with no file dialog scripted. The file read at the
    // end is therefore the result of a save, an open and a second save.
    clickTask(QStringLiteral("TSK,7"));
    // The program is closed before the kernel loads the file directly, so the values checked next
    // are not those of the running project.
    closeQuietly();

    // The file itself holds every table, read without the program.
    ASSERT_GT(DB_LoadDataBase(QFile::encodeName(file).constData()), 0);
    expectUsersValues(KernelValues::read(), 12, "in the saved file");
    // Drops the directly loaded database so that it does not stay in the kernel after this test.
    DB_DiscardDataBase();
}

// A user whose locale writes a decimal comma (LANG=de_DE.UTF-8, which the application object hands to the
// C library): from the program's start on, a value typed "4.7k" is 4700 again (it read 4), and the numbers
// the C library writes (the kernel's texts, the engines' decks and answers) keep the point.
TEST_F(StartupStepsTest, AUsersDecimalCommaLocaleLeavesEveryNumberOfTheProgramWithThePoint) {
    QTemporaryDir scratch;
    // Called with a null pointer, setlocale only reports the current locale. The text is copied
    // because a later setlocale call may overwrite it.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // The folder passed in is declared first so that it exists for the whole test. Where no such
    // locale can be made there is nothing to check, so the test is skipped.
    if (!testkit::SetGermanNumericLocale(scratch)) GTEST_SKIP() << "no German C locale could be made";
    // Shows that the comma locale is really in force; without this the checks after start() could
    // pass on a system that never left the point.
    EXPECT_NE(E_GetFloatValue("4.7k"), 4700.0);  // the fault, before the start
    start();
    EXPECT_DOUBLE_EQ(E_GetFloatValue("4.7k"), 4700.0);
    char written[16];
    // Checks the writing direction as well: under a decimal-comma locale the same call would give
    // "7,5".
    std::snprintf(written, sizeof written, "%.1f", 7.5);
    EXPECT_STREQ(written, "7.5");
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // EXPECT checks above do not leave the test when they fail, so they cannot skip this line.
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST_F(StartupStepsTest, TheStartUpProjectHasItsLabelHierarchyStackColoursAndNumberFormats) {
    start();
    // The store's colour table is the kernel's, as the options dialog and the previews read it.
    ASSERT_NE(E_SysTable(0), nullptr);
    int32_t kernelColours[32];
    // Copies all 32 colours as 32-bit values, so the loop compares whole entries and not single
    // bytes.
    std::memcpy(kernelColours, E_SysTable(0), sizeof kernelColours);
    for (size_t i = 0; i < 32; ++i) EXPECT_EQ(window().store().ColourTable[i], kernelColours[i]) << i;
    EXPECT_NE(window().store().ColourTable[15], 0) << "white is missing";
    EXPECT_EQ(window().context().numberFormats.UnitFormat[0], QStringLiteral("#0.0000#"));
    EXPECT_EQ(window().context().numberFormats.UnitFormat[1], QStringLiteral("###0.000"));
    EXPECT_EQ(window().context().numberFormats.AngleFormat, QStringLiteral("##0.0#"));
    // A positive result from the name lookup means that the object is in the project's file map.
    EXPECT_GT(OM_FindName(DB_FileMap(), "DBLABEL"), 0) << "no project label";
    EXPECT_GT(OM_FindName(DB_FileMap(), "HIERSTCK"), 0) << "no hierarchy stack";
    // A project that was only just set up must not count as edited by the user.
    EXPECT_FALSE(window().IsProjectChanged());
}

TEST_F(StartupStepsTest, ASimulationResultPublishedAnywhereReachesTheRunningWaveformViewer) {
    start();
    shr::WaveformData* own = window().moduleHost().waveform().resultObject();
    ASSERT_NE(own, nullptr) << "the start-up made no waveform-data object";
    EXPECT_EQ(shr::WaveformData::attachedObject(), own);

    // The viewer has to be running before the set is published, as the test is about a result
    // reaching an open viewer.
    ASSERT_TRUE(window().moduleHost().StartModuleByKey(QStringLiteral("O2KDIAGR"), 0));
    auto viewer = std::dynamic_pointer_cast<outside::WaveformViewerStandIn>(
        window().moduleHost().moduleOf(QStringLiteral("O2KDIAGR")));
    ASSERT_NE(viewer, nullptr);
    // The number of diagrams is compared with this count, so the test does not depend on the
    // viewer starting empty.
    const size_t before = viewer->diagrams().size();

    shr::WaveCurve time{shr::WaveCurve::XAxis, 12, {0.f, 1e-3f, 2e-3f}, {}, "TIME", "s"};
    shr::WaveCurve out{shr::WaveCurve::Analog, 12, {0.f, 2.5f, 5.f}, {}, "V(OUT)", "V"};
    // A separate object, not the program's own one: the checks below show that its content arrives
    // in both the program's object and the viewer.
    shr::WaveformData published;  // as a simulator module publishes its set
    published.setSource(1);
    published.setAnalysisType(2);
    published.setDataSetName("TRAN1");
    published.setCurves({time, out});
    published.publish();
    settle();

    EXPECT_EQ(own->dataSetName(), "TRAN1");
    // An assertion rather than an expectation, because back() on an empty list would be undefined.
    ASSERT_EQ(viewer->diagrams().size(), before + 1) << "the viewer was not shown the set";
    const outside::DiagramSet& shown = viewer->diagrams().back();
    EXPECT_EQ(shown.name, QStringLiteral("TRAN1"));
    EXPECT_EQ(shown.analysisType, 2);
    EXPECT_EQ(shown.dataKind, 1);
    ASSERT_EQ(shown.curves.size(), 2u);
    EXPECT_EQ(shown.curves[1].name, "V(OUT)");
    // The samples are compared exactly, which works because they are only passed on and not
    // calculated: 0, 2.5 and 5 have to arrive unchanged.
    EXPECT_EQ(shown.curves[1].samples, out.samples);
}

TEST_F(StartupStepsTest, AutomaticHelpShowsTheTopicOfEveryProjectActionAndOfTheViewMenu) {
    start();
    auto* help = dynamic_cast<os::HtmlHelpService*>(&session->platform().help());
    ASSERT_NE(help, nullptr);
    // Off (the installed setting): New project remembers its topic and shows nothing.
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    clickTool(QStringLiteral("mnuNewdb"));
    EXPECT_EQ(window().context().helpContext, 26604);
    // Having no help window yet and having a hidden one both count as nothing shown.
    EXPECT_TRUE(help->window() == nullptr || !help->window()->isVisible());

    // Switches automatic help on. The same New project step is then repeated, so this setting is
    // the only intended difference from the first round.
    clickTool(QStringLiteral("mnuAutoHelp"));
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    clickTool(QStringLiteral("mnuNewdb"));
    EXPECT_EQ(window().context().helpContext, 26604);
    ASSERT_NE(help->window(), nullptr) << "automatic help showed nothing";
    EXPECT_TRUE(help->window()->isVisible());
    EXPECT_TRUE(help->shownFile().endsWith(QLatin1String("Oxlen2000.hlp"), Qt::CaseInsensitive))
        << help->shownFile().toStdString();

    clickTool(QStringLiteral("mnuTaskLists"));
    // Works out to 133012; the topic for the tools entry below is 133 higher, 133145.
    EXPECT_EQ(window().context().helpContext, 10 * 13301 + 2);
    clickTool(QStringLiteral("mnuTaskLists"));
    clickTool(QStringLiteral("mnuTasktools"));
    EXPECT_EQ(window().context().helpContext, 10 * 13301 + 133 + 2);
    clickTool(QStringLiteral("mnuTasktools"));

    // The setting stays on: the next start shows the help window at once, placed on the left.
    closeQuietly();
    start();
    // The help service is fetched again from the session of the second start instead of reusing
    // the earlier pointer, which came from the session before the close.
    auto* again = dynamic_cast<os::HtmlHelpService*>(&session->platform().help());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->window(), nullptr) << "the start-up showed no help with automatic help on";
    EXPECT_TRUE(again->window()->isVisible());
}

TEST_F(StartupStepsTest, TheMainWindowAndItsDialogsGetTheChosenUserInterfaceFont) {
    start();
    const shared::UiFont chosen = window().context().selectedFont;
    EXPECT_FALSE(chosen.face.isEmpty()) << "no user-interface font chosen";
    EXPECT_EQ(chosen.size, 8);
    EXPECT_EQ(window().treeExp->font().family(), chosen.face);

    // Set by the handler, so that a dialog that never opened fails the test instead of silently
    // skipping the font checks inside it.
    bool seen = false;
    clickExplorerNode(QStringLiteral("OX3"));
    script.onModalForm(QStringLiteral("OXLHIER"), [&](QWidget& w) {
        auto& dialog = dynamic_cast<OXLHIER&>(w);
        seen = true;
        EXPECT_EQ(dialog.txtCreateHier->font().family(), chosen.face);
        EXPECT_EQ(dialog.txtCreateHier->font().pointSize(), 8);
        // The modal dialog has to be closed here for the task click below to return.
        QTest::mouseClick(dialog.F_Cancel, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,13"));
    EXPECT_TRUE(seen);
}

TEST_F(StartupStepsTest, TheCircuitDialogChecksANameWhenTheFocusLeavesTheBox) {
    start();
    clickExplorerNode(QStringLiteral("OX3"));
    script.onModalForm(QStringLiteral("OXLHIER"), [&](QWidget& w) {
        auto& dialog = dynamic_cast<OXLHIER&>(w);
        // Qt gives keyboard focus only within the active window, so the dialog is activated first;
        // the assertion below confirms that the box really has the focus before it is left.
        QApplication::setActiveWindow(&dialog);
        dialog.txtCreateHier->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), dialog.txtCreateHier.data());
        QTest::keyClicks(dialog.txtCreateHier, QStringLiteral("mainhier"));
        // Leaving for the circuit list checks the name: it exists already.
        script.onMessageBox(containing(QStringLiteral("already exists"))).answer(Answer::OK);
        // Moving the focus triggers the name check. The message is scripted just before, and the
        // name typed in small letters is expected back in capitals.
        dialog.F_BrowseList[0]->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(dialog.txtCreateHier->text(), QStringLiteral("MAINHIER"));
        // Leaving again without typing asks nothing.
        dialog.txtCreateHier->setFocus();
        // No message box is scripted for this second departure, so the check must stay silent
        // while the text is unchanged.
        dialog.F_BrowseList[1]->setFocus();
        QApplication::processEvents();
        QTest::mouseClick(dialog.F_Cancel, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,13"));
}

TEST_F(StartupStepsTest, ACommandLineFolderThatIsNotThereIsNamedAndTheUsersFileIsUsed) {
    // A path in the test's home folder that this test does not create. The message is scripted
    // before start() because it appears during the start.
    const QString missing = home() + QStringLiteral("/nowhere");
    script.onMessageBox(containing(QStringLiteral("Path: ") + missing + QStringLiteral(" not available")))
        .answer(Answer::OK);
    start(missing);
    // The start goes on after the message and falls back to the user's own settings file.
    EXPECT_EQ(window().SettingsFilePath(), settingsFile());
}

TEST_F(StartupStepsTest, TheAdapterDialogsCloseWithTheProgram) {
    start();
    for (const char* task : {"TSK,43", "TSK,44"}) {
        clickExplorerNode(QStringLiteral("OX2"));
        clickTask(QString::fromLatin1(task));
    }
    // True as soon as one of the two dialogs is visible, so a false result after the exit means
    // that both are gone.
    auto adapterShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() &&
                (w->objectName() == u"SubcircuitAdapter" || w->objectName() == u"ModelAdapter"))
                return true;
        return false;
    };
    ASSERT_TRUE(adapterShown());
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());
    settle();
    EXPECT_FALSE(adapterShown()) << "an adapter dialog outlived the program";
}

// The installed program folder with a vector font file of its own in the language folder: every other
// entry links to the installation.
class VectorFontTest : public StartupStepsTest {
protected:
    // Builds the folder and points OXLEN_HOME at it, so it has to run before start(). A null array
    // asks for a valid font written by the kernel; other content is written to the file as it
    // stands.
    void useFontFile(const QByteArray& bytes) {
        ASSERT_TRUE(folder_.isValid());
        const QDir installed(QString::fromLocal8Bit(qgetenv("OXLEN_HOME")));
        QDir mine(folder_.path());
        // COUNTRY is left out of the links and made as a real folder below, since a font written
        // through a linked folder would land in the installation.
        for (const QFileInfo& e : installed.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (e.fileName() != u"COUNTRY") {
                ASSERT_TRUE(QFile::link(e.absoluteFilePath(), mine.filePath(e.fileName())));
            }
        const QDir english(installed.filePath(QStringLiteral("COUNTRY/English")));
        ASSERT_TRUE(mine.mkpath(QStringLiteral("COUNTRY/English")));
        for (const QFileInfo& e : english.entryInfoList(QDir::Files))
            ASSERT_TRUE(QFile::link(e.absoluteFilePath(),
                                    mine.filePath(QStringLiteral("COUNTRY/English/") + e.fileName())));
        const QString font = mine.filePath(QStringLiteral("COUNTRY/English/OXL32VFONT.OXF"));
        if (bytes.isNull()) {
            ASSERT_EQ(K_VectorFontWrite(QFile::encodeName(font).constData()), 1);
        } else {
            QFile f(font);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Set last: the installed folder is read from the same variable at the top of this method,
        // and the new folder is complete by now.
        env_.set("OXLEN_HOME", QFile::encodeName(folder_.path()));
    }

private:
    // Members are destroyed in reverse order, so env_ goes before the folder that the variable
    // points to is removed.
    QTemporaryDir folder_;
    testkit::EnvGuard env_;
};

TEST_F(VectorFontTest, AFontFileInTheLanguageFolderIsLoadedQuietly) {
    // The empty braces make a null array, which selects the valid font written by the kernel.
    useFontFile({});
    start();  // the strict script fails on any message
    EXPECT_TRUE(window().isVisible());
}

TEST_F(VectorFontTest, ADamagedFontFileIsReportedAndTheProgramGoesOn) {
    useFontFile(QByteArrayLiteral("NOTAFONT and nothing else"));
    // Scripted before start() because the font is loaded during the start. The visible window
    // afterwards shows that the message does not end the program.
    script.onMessageBox(containing(QStringLiteral("Can't load local vector font, default assumed.")))
        .answer(Answer::OK);
    start();
    EXPECT_TRUE(window().isVisible());
}

}  // namespace
}  // namespace oxl::main::testing
