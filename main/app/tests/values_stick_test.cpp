// What a project keeps once for all its circuits (bus and wire widths, layer flags and names, sizes, grids,
// text sizes, colours) stays as the user set it through every other step of the real program: Add circuit,
// Add page, Save As, a restart and an open, ASCII save and load, the SPICE editor's Temp Save and Load and
// each settings dialog left with an untouched Accept. So do the records the design's objects hold (the
// thermal records of parts and layout components among them).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "main/app/tests/program_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/exchange/tests/attached_files.h"
#include "main/host/module_host.h"
#include "main/options/OPTMAIN.h"
#include "main/project/OXLHIER.h"
#include "main/project/PropOxlMain.h"
#include "main/project/project_label.h"
#include "main/project/project_model.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/forms/controls/tree_view.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "shared/module_context.h"
#include "thermal/dialogs/frmCmpThmParams.h"
#include "thermal/window/THMMAIN.h"
#include "thermal/window/clsOxltherm.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

// The saved tables (byte sizes as the kernel's layout gives them), the text size table and the layer names,
// read straight from the kernel.
struct Kept {
    std::map<int, QByteArray> tables;
    QByteArray texts;
    std::array<QByteArray, 32> names;

    static Kept read() {
        static const std::pair<int, int> sizes[] = {{1, 64}, {2, 32},  {3, 56},   {4, 56},  {5, 56}, {6, 56},
                                                    {7, 28}, {8, 20},  {9, 192},  {10, 12}, {11, 4}, {13, 4},
                                                    {14, 4}, {15, 64}, {20, 128}, {21, 128}};
        Kept k;
        for (auto [n, bytes] : sizes)
            if (const uint8_t* t = E_SysTable(n))
                k.tables[n] = QByteArray(reinterpret_cast<const char*>(t), bytes);
        if (const uint8_t* t = DB_TextSizeTable())
            k.texts = QByteArray(reinterpret_cast<const char*>(t), 384);
        for (int i = 1; i <= 32; ++i)
            if (const char* name = O_GetName(OA_Object(DB_LayerArray(), i))) k.names[size_t(i - 1)] = name;
        return k;
    }
    // What differs from the other, named: empty when nothing does.
    std::string differences(const Kept& o) const {
        std::string out;
        for (const auto& [n, bytes] : tables)
            if (o.tables.count(n) == 0 || o.tables.at(n) != bytes)
                out += " table " + std::to_string(n) + " " + bytes.toHex().toStdString() + " -> " +
                       (o.tables.count(n) ? o.tables.at(n).toHex().toStdString() : std::string("none"));
        if (texts != o.texts) out += " text sizes";
        for (size_t i = 0; i < 32; ++i)
            if (names[i] != o.names[i])
                out += " layer " + std::to_string(i + 1) + " '" + names[i].toStdString() + "' -> '" +
                       o.names[i].toStdString() + "'";
        return out;
    }
};

class ValuesStickTest : public ProgramTest {
protected:
    // The SPICE editor opened on the first circuit, Temp Save from its menu bar, then Temp Load (its question
    // answered Yes).
    void tempSaveAndLoadInTheEditor() {
        clickExplorerNode(QStringLiteral("OX4_1"));
        clickTask(QStringLiteral("TSK,24"));
        settle();
        // The SPICE editor's window: the one whose menu bar holds Temp Save.
        forms::CommandBar* bar = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (forms::CommandBar* b : top->findChildren<forms::CommandBar*>())
                if (top->isVisible() && b->findTool(QStringLiteral("M_Tsave"))) bar = b;
        ASSERT_NE(bar, nullptr) << "the SPICE editor did not open";
        testkit::toolClick(*bar, QStringLiteral("M_Tsave"));
        script.onMessageBox(containing(QStringLiteral("Load Temporary Backup"))).answer(Answer::Yes);
        testkit::toolClick(*bar, QStringLiteral("M_Tload"));
        settle(20);
    }
    // Under an X server with OXL_SHOTS naming a folder, the screen as it is now, for a person to look at.
    static void shot(const char* name) {
        const QString folder = qEnvironmentVariable("OXL_SHOTS");
        if (folder.isEmpty()) return;
        settle(50);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QDir(folder).filePath(QLatin1String(name) + QLatin1String(".png")));
    }
    // Project properties from the project node: bus and wire width ticked and typed in inches, Accept.
    void setWidths(const QString& bus, const QString& wire) {
        PropOxlMain* props = openProperties();
        ASSERT_NE(props, nullptr);
        forms::O2kGrid& g = *props->ogrdSettings;
        for (auto [row, text] : {std::pair{1, bus}, std::pair{2, wire}}) {
            testkit::simulateCheck(g, row, 1);
            testkit::simulateEdit(g, row, 2, text);
        }
        shot("01-project-properties");
        QTest::mouseClick(props->cmdAccept, Qt::LeftButton);
        settle();
        ASSERT_EQ(window().context().forms().find<PropOxlMain>(), nullptr);
    }
    // Project properties from the project node, on the page of the widths (its second tab, clicked).
    PropOxlMain* openProperties() {
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,12"));
        settle();
        PropOxlMain* props = window().context().forms().find<PropOxlMain>();
        if (!props || !props->isVisible()) return nullptr;
        QTabBar* tabs = props->tabMain->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        settle();
        return props->tabMain->currentIndex() == 1 ? props : nullptr;
    }
    // Letters typed into the cell's editor, one key each (also letters outside ASCII), then Enter.
    static void typeIntoCell(forms::O2kGrid& grid, int row, int col, const QString& text) {
        testkit::clickCell(grid, row, col);
        QWidget* editor = grid.cellEditor();
        ASSERT_NE(editor, nullptr) << "cell " << row << "," << col << " opened no editor";
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        if (grid.cellEditor()) QTest::keyClick(grid.cellEditor(), Qt::Key_Return);
    }
    // Project options from the project node, on the layers page; the edits run on its grid; then Accept.
    void projectOptions(const std::function<void(forms::O2kGrid&)>& edit) {
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,11"));
        OPTMAIN* options = window().context().forms().find<OPTMAIN>();
        ASSERT_NE(options, nullptr);
        ASSERT_EQ(options->OptionsMode, 1) << "not the project's options";
        forms::TreeView::Node* page = options->treOpt->Nodes(QStringLiteral("Col~3"));
        ASSERT_NE(page, nullptr);
        page->EnsureVisible();
        QTest::mouseClick(options->treOpt->viewport(), Qt::LeftButton, {},
                          options->treOpt->visualRect(page->index()).center());
        edit(*options->ogrdOpt);
        shot(shotName_);
        script.setLenient(true);  // whatever the Accept asks is answered by its default
        QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
        settle();
        script.setLenient(false);
        ASSERT_EQ(window().context().forms().find<OPTMAIN>(), nullptr);
    }
    // The options from a node's task, on one page of its tree (clicked); the edits run on its grid; Accept.
    void optionsPage(const char* node, const char* task, const char* pageKey,
                     const std::function<void(forms::O2kGrid&)>& edit) {
        clickExplorerNode(QString::fromLatin1(node));
        clickTask(QString::fromLatin1(task));
        OPTMAIN* options = window().context().forms().find<OPTMAIN>();
        ASSERT_NE(options, nullptr);
        forms::TreeView::Node* page = options->treOpt->Nodes(QString::fromLatin1(pageKey));
        ASSERT_NE(page, nullptr);
        page->EnsureVisible();
        QTest::mouseClick(options->treOpt->viewport(), Qt::LeftButton, {},
                          options->treOpt->visualRect(page->index()).center());
        ASSERT_EQ(options->CurrentPageKey, QString::fromLatin1(pageKey));
        edit(*options->ogrdOpt);
        shot(shotName_);
        script.setLenient(true);  // whatever the Accept asks is answered by its default
        QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
        settle();
        script.setLenient(false);
        ASSERT_EQ(window().context().forms().find<OPTMAIN>(), nullptr);
    }
    void addCircuit(const QString& name) {
        clickExplorerNode(QStringLiteral("OX3"));
        script.onModalForm(QStringLiteral("OXLHIER"), [name](QWidget& w) {
            auto& dialog = dynamic_cast<OXLHIER&>(w);
            QTest::keyClicks(dialog.txtCreateHier, name);
            QTest::mouseClick(dialog.cmdAddHier, Qt::LeftButton);
            shot("04-add-circuit");
            QTest::mouseClick(dialog.F_Accept, Qt::LeftButton);
        });
        clickTask(QStringLiteral("TSK,13"));
    }
    // The ASCII window's Continue and then Close.
    template <class Window>
    static void runAsciiWindow(QWidget& w) {
        auto& window = dynamic_cast<Window&>(w);
        QTest::mouseClick(window.F_Continue, Qt::LeftButton);
        QTest::mouseClick(window.F_Return, Qt::LeftButton);
    }
    // The thermal analyser on the layout of circuit 1, from its task.
    thermal::THMMAIN* openThermal() {
        clickExplorerNode(QStringLiteral("OX7_1"));
        clickTask(QStringLiteral("TSK,37"));
        settle();
        auto* module = dynamic_cast<thermal::clsOxltherm*>(
            window().moduleHost().moduleOf(QStringLiteral("O2KTHERM")).get());
        thermal::THMMAIN* w = module ? module->mainWindow() : nullptr;
        return w && w->isVisible() ? w : nullptr;
    }
    // A run from the function tool; the case temperature (degrees C) it gives the component.
    static double runAndRead(thermal::THMMAIN& w, const KLayoutCompRecord& component) {
        w.atvTherm->clickTool(*w.atvTherm->findTool(QStringLiteral("FT_Run")));
        EXPECT_TRUE(w.HasResult());
        int32_t found = 0;
        double t = 0, junction = 0;
        EXPECT_EQ(thm::THM_A_TemperatureGet(component.x, component.y, found, t, junction), 1);
        return t;
    }
    // The layout component of that name in the current circuit.
    static int32_t layoutComponent(const char* name, KLayoutCompRecord& rec) {
        int32_t pos = OM_GetFirst(DB_LayCompMap());
        while (const int32_t c = OM_SearchMask(DB_LayCompMap(), pos, 0, 0))
            if (L_ReadComponent(c, rec) != 0 && QByteArray(rec.name) == name) return c;
        return 0;
    }
    const char* shotName_ = "options";
    static int32_t tableLong(int n) {
        int32_t v = 0;
        if (const uint8_t* t = E_SysTable(n)) std::memcpy(&v, t, 4);
        return v;
    }
    static bool layerOn(int layer) {
        uint16_t words[2] = {};
        if (const uint8_t* t = E_SysTable(11)) std::memcpy(words, t, 4);
        return (words[(layer - 1) / 16] >> ((layer - 1) % 16)) & 1u;
    }
    static QByteArray layerName(int layer) {
        return QByteArray(O_GetName(OA_Object(DB_LayerArray(), layer)));
    }
    void writeSetting(const char* section, const char* key, const char* value) {
        ASSERT_EQ(window().context().settings().WriteSetting(
                      QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value)),
                  0);
    }
};

TEST_F(ValuesStickTest, WhatTheProjectKeepsOnceStaysThroughEveryOtherStep) {
    start();
    // The user's values: bus 0.03" (76200 design units of 10 nm), wire 0.015" (38100); layer 2 (COMP.MASK)
    // switched off; then, in a second visit, layers 3 and 4 renamed.
    setWidths(QStringLiteral("0.03"), QStringLiteral("0.015"));
    EXPECT_EQ(tableLong(13), 76200);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(E_SysTable(13)), 4).toHex(), "a8290100");
    EXPECT_EQ(tableLong(14), 38100);
    EXPECT_EQ(tableLong(19), 38100 + 20320);
    ASSERT_TRUE(layerOn(2)) << "the shipped settings switch COMP.MASK on";
    const bool layer1 = layerOn(1), layer3 = layerOn(3);
    shotName_ = "02-options-layer-off";
    projectOptions([](forms::O2kGrid& g) { testkit::simulateCheck(g, 2, 2); });
    EXPECT_FALSE(layerOn(2));
    shotName_ = "03-options-renamed";
    projectOptions([](forms::O2kGrid& g) {
        testkit::simulateEdit(g, 3, 1, QStringLiteral("INNEN1"));
        typeIntoCell(g, 4, 1, QStringLiteral("Lage-ä"));
    });
    EXPECT_FALSE(layerOn(2)) << "renaming another layer switched COMP.MASK back on";
    EXPECT_EQ(layerOn(1), layer1);
    EXPECT_EQ(layerOn(3), layer3);
    EXPECT_EQ(layerName(3), "INNEN1");
    EXPECT_EQ(layerName(4), "Lage-\xE4");
    EXPECT_EQ(tableLong(13), 76200);
    EXPECT_EQ(tableLong(14), 38100);
    Kept set = Kept::read();
    auto expectKept = [&](const char* after) {
        EXPECT_EQ(set.differences(Kept::read()), "") << "after " << after;
    };

    // The settings file says otherwise from now on: nothing of it may reach the project.
    writeSetting("SIZES", "Buswidth", "50800");
    writeSetting("SIZES", "Wirewidth", "5080");
    writeSetting("LAYERS", "1", "COMP.MASK ,1,11");
    writeSetting("LAYERS", "2", "A,1,3");
    writeSetting("LAYERS", "3", "B,1,4");

    addCircuit(QStringLiteral("AMP"));
    ASSERT_GT(OM_FindName(DB_HierarchyMap(), "AMP"), 0);
    expectKept("Add circuit");

    clickExplorerNode(QStringLiteral("OX4_2"));
    clickTask(QStringLiteral("TSK,27"));
    expectKept("Add page");
    shot("05-add-page");

    const QString file = dataFolder() + QStringLiteral("/JOB/Werte.OPB");
    script.onFileDialog().answer(file);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    expectKept("Save As");

    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());
    start();
    script.onFileDialog().answer(file);
    clickTool(QStringLiteral("mnuOpendb"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    expectKept("a restart and Open");
    shot("06-reopened");
    EXPECT_FALSE(window().IsProjectChanged());

    // Each settings dialog left with an untouched Accept.
    PropOxlMain* props = openProperties();
    ASSERT_NE(props, nullptr);
    QTest::mouseClick(props->cmdAccept, Qt::LeftButton);
    settle();
    expectKept("an untouched Accept of Project properties");
    shotName_ = "07-options-untouched";
    projectOptions([](forms::O2kGrid&) {});
    expectKept("an untouched Accept of Project options");
    EXPECT_EQ(window().store().Layers[1].Enabled, 0) << "the options' copy shows COMP.MASK on";

    // ASCII save and load back.
    const QString ascii = dataFolder() + QStringLiteral("/JOB/Werte.OPA");
    script.onFileDialog().answer(ascii);
    script.onModalForm(QStringLiteral("OXLSASC"), runAsciiWindow<OXLSASC>);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,9"));
    ASSERT_TRUE(QFile::exists(ascii));
    script.onFileDialog().answer(ascii);
    script.setLenient(true);  // the changed project's question: not saved
    script.onModalForm(QStringLiteral("OXLLASC"), runAsciiWindow<OXLLASC>);
    clickTask(QStringLiteral("TSK,10"));
    script.setLenient(false);
    ASSERT_GT(OM_FindName(DB_HierarchyMap(), "AMP"), 0) << "the ASCII project was not loaded";
    expectKept("ASCII save and load");
    shot("08-ascii-loaded");

    // Temp Save and Temp Load of the SPICE editor, which refreshes every module and the explorer.
    ASSERT_NO_FATAL_FAILURE(tempSaveAndLoadInTheEditor());
    expectKept("Temp Save and Temp Load");
    shot("09-temp-loaded");

    // Saved and read from the file without the program.
    script.onFileDialog().answer(file);
    script.setLenient(true);  // replacing the file is confirmed
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    script.setLenient(false);
    closeQuietly();
    ASSERT_GT(DB_LoadDataBase(QFile::encodeName(file).constData()), 0);
    expectKept("in the saved file");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(E_SysTable(13)), 4).toHex(), "a8290100");
    DB_DiscardDataBase();
}

// The thermal records a user sets stay, with every other named file of the design: on the shipped board
// sample, Q1's maximum power typed into the thermal analyser's Component parameters dialog and accepted
// (Q1's "$PART_THERMO_LC") and the parts' "$PART_THERMO" come back byte for byte from Project ASCII save and
// a load into a new project, from Save As, a restart and Open, and from the SPICE editor's Temp Save and
// Temp Load; a run then reads Q1 at the temperature the accepted record gave it.
TEST_F(ValuesStickTest, ThermalRecordsAndEveryNamedFileStayThroughEveryOtherStep) {
    start();
    const QString sample = dataFolder() + QStringLiteral("/JOB/BOARDEMO.OPB");
    ASSERT_TRUE(QFile::exists(sample));
    script.onFileDialog().answer(sample);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,6"));
    ASSERT_STREQ(O_GetName(DB_DataBase()), "BOARDEMO");

    thermal::THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    KLayoutCompRecord q1;
    const int32_t q1Id = layoutComponent("Q1", q1);
    ASSERT_GT(q1Id, 0);
    const double shipped = runAndRead(*w, q1);
    script.onModalForm(QStringLiteral("frmCmpThmParams"), [&](QWidget& d) {
        auto& f = dynamic_cast<thermal::frmCmpThmParams&>(d);
        QApplication::processEvents();
        EXPECT_EQ(f.ogrdCmpThmParams->TextMatrix(3, 1), QStringLiteral("0.5 W"));
        testkit::simulateEdit(*f.ogrdCmpThmParams, 3, 1, QStringLiteral("1.5"));
        QTest::mouseClick(f.cmdOK, Qt::LeftButton);
    });
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("3001")));
    double px = 0, py = 0;
    w->DesignToPixel(q1.x, q1.y, px, py);
    const QPoint at(int(std::lround(px)), int(std::lround(py)));
    w->activateWindow();
    QApplication::setActiveWindow(w);
    w->ViewPicture->setFocus();
    QTest::mouseMove(w->ViewPicture, at);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, at);
    ASSERT_TRUE(script.pending().isEmpty()) << "the Component parameters dialog did not open on Q1";
    const double accepted = runAndRead(*w, q1);
    EXPECT_GT(accepted, shipped) << "three times Q1's power left it as hot as before";
    shot("10-thermal-accepted");
    ASSERT_TRUE(testkit::closeBox(w));

    // Q1's record holds the 1.5 W (a double at byte 20); the parts hold theirs.
    const std::map<std::string, QByteArray> files = AttachedFileContents();
    const std::string q1Key = "circuit 1 lay. comp. " + std::to_string(q1Id) + " file ";
    int partRecords = 0;
    bool q1Record = false;
    for (const auto& [key, bytes] : files) {
        if (key.starts_with("part ") && key.find("\"$PART_THERMO\"") != std::string::npos) ++partRecords;
        if (!key.starts_with(q1Key) || key.find("\"$PART_THERMO_LC\"") == std::string::npos) continue;
        ASSERT_EQ(bytes.size(), 76);
        double maxPower = 0;
        std::memcpy(&maxPower, bytes.constData() + 20, 8);
        EXPECT_EQ(maxPower, 1.5);
        q1Record = true;
    }
    EXPECT_TRUE(q1Record);
    EXPECT_GT(partRecords, 0);
    auto expectStays = [&](const char* after, const char* shotName) {
        EXPECT_EQ(AttachedFileDifferences(files, AttachedFileContents()), "") << "after " << after;
        thermal::THMMAIN* again = openThermal();
        ASSERT_NE(again, nullptr) << "after " << after;
        KLayoutCompRecord rec;
        ASSERT_EQ(layoutComponent("Q1", rec), q1Id) << "after " << after;
        EXPECT_EQ(runAndRead(*again, rec), accepted) << "after " << after;
        shot(shotName);
        ASSERT_TRUE(testkit::closeBox(again));
    };

    // Project ASCII save; a new project; Project ASCII load.
    const QString ascii = dataFolder() + QStringLiteral("/JOB/Platine.OPA");
    script.onFileDialog().answer(ascii);
    script.onModalForm(QStringLiteral("OXLSASC"), runAsciiWindow<OXLSASC>);
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,9"));
    ASSERT_TRUE(QFile::exists(ascii));
    script.setLenient(true);  // the changed project is not saved
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,5"));
    script.setLenient(false);
    ASSERT_EQ(OM_GetCount(DB_DeviceMap()), 0) << "no new project";
    script.onFileDialog().answer(ascii);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onModalForm(QStringLiteral("OXLLASC"), runAsciiWindow<OXLLASC>);
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,10"));
    ASSERT_GT(OM_GetCount(DB_DeviceMap()), 0) << "the ASCII project was not loaded";
    expectStays("Project ASCII save and load", "11-thermal-after-ascii");

    // Save As, a restart, Open.
    const QString file = dataFolder() + QStringLiteral("/JOB/Platine.OPB");
    script.onFileDialog().answer(file);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());
    start();
    script.onFileDialog().answer(file);
    clickTool(QStringLiteral("mnuOpendb"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    expectStays("Save As, a restart and Open", "12-thermal-after-open");

    // Temp Save and Temp Load of the SPICE editor.
    ASSERT_NO_FATAL_FAILURE(tempSaveAndLoadInTheEditor());
    expectStays("Temp Save and Temp Load", "13-thermal-after-temp-load");
}

// A width held in units its display rounds (0.7 mm = 70000 units, shown as 0.02756") and an edit that leaves
// the shown text as it was, Enter in the cell, in Project properties (ticked) and in Project options: the
// width stays 70000, never the display read back (70002).
TEST_F(ValuesStickTest, AnEditLeavingTheShownTextKeepsEveryDigitOfTheWidth) {
    start();
    {
        PropOxlMain* props = openProperties();
        ASSERT_NE(props, nullptr);
        testkit::simulateListPick(props->cboUnits, 1);  // millimetres
        testkit::simulateCheck(*props->ogrdSettings, 1, 1);
        testkit::simulateEdit(*props->ogrdSettings, 1, 2, QStringLiteral("0.7"));
        QTest::mouseClick(props->cmdAccept, Qt::LeftButton);
        settle();
    }
    ASSERT_EQ(tableLong(13), 70000);

    PropOxlMain* props = openProperties();
    ASSERT_NE(props, nullptr);
    ASSERT_EQ(props->cboUnits->currentIndex(), 0);  // inches
    forms::O2kGrid& g = *props->ogrdSettings;
    testkit::simulateCheck(g, 1, 1);
    ASSERT_EQ(g.TextMatrix(1, 2), QStringLiteral("0.02756\""));
    testkit::simulateEdit(g, 1, 2, QString());
    QTest::mouseClick(props->cmdAccept, Qt::LeftButton);
    settle();
    EXPECT_EQ(tableLong(13), 70000) << "Project properties";

    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,11"));
    OPTMAIN* options = window().context().forms().find<OPTMAIN>();
    ASSERT_NE(options, nullptr);
    forms::TreeView::Node* page = options->treOpt->Nodes(QStringLiteral("Siz~22"));
    ASSERT_NE(page, nullptr);
    page->EnsureVisible();
    QTest::mouseClick(options->treOpt->viewport(), Qt::LeftButton, {},
                      options->treOpt->visualRect(page->index()).center());
    const QString shown = options->ogrdOpt->TextMatrix(1, 1);
    testkit::simulateEdit(*options->ogrdOpt, 1, 1, QString());
    EXPECT_EQ(options->ogrdOpt->TextMatrix(1, 1), shown);
    script.setLenient(true);
    QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
    settle();
    script.setLenient(false);
    EXPECT_EQ(tableLong(13), 70000) << "Project options, the width shown as " << shown.toStdString();
}

// The Designer and Remarks boxes take no more than the project label keeps (25 letters, a line end two): the
// letters typed past that are not taken, and what the boxes show after Accept is what the label holds after
// Save As, a restart and an open.
TEST_F(ValuesStickTest, TheDesignerAndRemarksBoxesTakeNoMoreThanTheLabelKeeps) {
    start();
    auto open = [&]() -> PropOxlMain* {
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,12"));
        settle();
        PropOxlMain* props = window().context().forms().find<PropOxlMain>();
        return props && props->isVisible() && props->tabMain->currentIndex() == 0 ? props : nullptr;
    };
    // Windows-1252 letters beyond ASCII ("ü", "ö", "ä", the dash, "€"), each one byte of the label.
    const QString designer = QStringLiteral("M\u00fcller\u2013L\u00fcdenscheidt \u20ac K\u00f6ln, Entwurf 2"),
                  line1 = QStringLiteral("Stand: M\u00e4rz 2026"),
                  line2 = QStringLiteral("\u00c4nderung 5\u20ac und mehr");
    ASSERT_GT(designer.size(), 25);
    const QString designerKept = designer.left(25);
    const QString remarksKept = line1 + u'\n' + line2.left(25 - line1.size() - 2);
    const QString remarksStored = line1 + QStringLiteral("\r\n") + line2.left(25 - line1.size() - 2);

    PropOxlMain* props = open();
    ASSERT_NE(props, nullptr);
    QApplication::setActiveWindow(props->window());
    // Each box clicked, then typed into where the focus is, a key a letter (the box takes its whole text
    // for replacing as it gets the focus).
    auto typeInto = [&](QWidget* box, const QStringList& lines) {
        QTest::mouseClick(box, Qt::LeftButton);
        settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, box);
        for (qsizetype l = 0; l < lines.size(); ++l) {
            if (l > 0) QTest::keyClick(focus, Qt::Key_Return);
            for (const QChar c : lines[l])
                QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    };
    typeInto(props->txtFields[1], {designer});
    typeInto(props->txtRemarks, {line1, line2});
    EXPECT_EQ(props->txtFields[1]->text().toStdString(), designerKept.toStdString());
    EXPECT_EQ(props->txtRemarks->toPlainText().toStdString(), remarksKept.toStdString());
    // A letter typed at the start of a full box is not taken either: no letter already there is cut.
    for (QWidget* box :
         {static_cast<QWidget*>(props->txtFields[1]), static_cast<QWidget*>(props->txtRemarks)}) {
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("X"), Qt::NoModifier);
    }
    EXPECT_EQ(props->txtFields[1]->text().toStdString(), designerKept.toStdString());
    EXPECT_EQ(props->txtRemarks->toPlainText().toStdString(), remarksKept.toStdString());
    shot("10-designer-remarks");
    QTest::mouseClick(props->cmdAccept, Qt::LeftButton);
    settle();
    ASSERT_EQ(window().context().forms().find<PropOxlMain>(), nullptr);
    EXPECT_TRUE(window().IsProjectChanged());

    const QString file = dataFolder() + QStringLiteral("/JOB/Etikett.OPB");
    script.onFileDialog().answer(file);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());

    start();
    script.onFileDialog().answer(file);
    clickTool(QStringLiteral("mnuOpendb"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    ProjectLabel label;
    ReadProjectLabel(label);
    EXPECT_EQ(compat::toAnsi(label.Description), compat::toAnsi(designerKept));
    EXPECT_EQ(compat::toAnsi(label.Revision), compat::toAnsi(remarksStored));
    props = open();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->txtFields[1]->text().toStdString(), designerKept.toStdString());
    EXPECT_EQ(props->txtRemarks->toPlainText().toStdString(), remarksKept.toStdString());
    QTest::mouseClick(props->cmdCancel, Qt::LeftButton);
    settle();

    // Project ASCII save and load back: the two lines of the remarks make one record the load reads.
    const QString ascii = dataFolder() + QStringLiteral("/JOB/Etikett.OPA");
    script.onFileDialog().answer(ascii);
    script.onModalForm(QStringLiteral("OXLSASC"), runAsciiWindow<OXLSASC>);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,9"));
    ASSERT_TRUE(QFile::exists(ascii));
    script.onFileDialog().answer(ascii);
    script.setLenient(true);  // the project's question: cleared
    script.onModalForm(QStringLiteral("OXLLASC"), runAsciiWindow<OXLLASC>);
    clickTask(QStringLiteral("TSK,10"));
    script.setLenient(false);
    for (const ui::Shown& shown : script.record())
        EXPECT_FALSE(shown.title.contains(QStringLiteral("ASCII load error")))
            << shown.title.toStdString() << ": " << shown.text.toStdString();
    ProjectLabel loaded;
    ReadProjectLabel(loaded);
    EXPECT_EQ(compat::toAnsi(loaded.Description), compat::toAnsi(designerKept));
    EXPECT_EQ(compat::toAnsi(loaded.Revision), compat::toAnsi(remarksStored));
    props = open();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->txtRemarks->toPlainText().toStdString(), remarksKept.toStdString());
    shot("16-remarks-after-ascii");
    QTest::mouseClick(props->cmdCancel, Qt::LeftButton);
    settle();
}

// A project opened after a restart and saved under another name, with nothing touched, keeps the layer it
// holds switched off (table 11 as it was), the widths it holds and its layer names; the settings file's
// differ.
TEST_F(ValuesStickTest, OpenAndSaveAsUntouchedKeepTheProjectsLayerFlagsAndWidths) {
    start();
    shotName_ = "aus-options-layer-off";
    projectOptions([](forms::O2kGrid& g) { testkit::simulateCheck(g, 2, 2); });
    ASSERT_FALSE(layerOn(2));
    const QByteArray flags(reinterpret_cast<const char*>(E_SysTable(11)), 4);
    const QString aus = dataFolder() + QStringLiteral("/JOB/Aus.OPB");
    script.onFileDialog().answer(aus);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, aus);
    const Kept saved = Kept::read();
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());

    start();
    ASSERT_TRUE(layerOn(2)) << "the settings file switches COMP.MASK on";
    script.onFileDialog().answer(aus);
    clickTool(QStringLiteral("mnuOpendb"));
    ASSERT_EQ(window().project().state().ProjectPath, aus);
    const QString again = dataFolder() + QStringLiteral("/JOB/Wieder.OPB");
    script.onFileDialog().answer(again);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, again);
    closeQuietly();
    ASSERT_GT(DB_LoadDataBase(QFile::encodeName(again).constData()), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(E_SysTable(11)), 4).toHex(), flags.toHex());
    EXPECT_EQ(saved.differences(Kept::read()), "");
    DB_DiscardDataBase();
}

// A page or board size typed with more digits than its cell shows (2.26" shown as 2.3") is kept whole by the
// settings file through the options opened again and left with an untouched Accept, in the system options
// and in the project's: the next board is never 2.3" wide.
TEST_F(ValuesStickTest, AFormatSizeTypedWithMoreDigitsThanShownStaysThroughAnUntouchedAccept) {
    start();
    const auto read = [this](const char* key) {
        return window().context().settings().ReadSetting(QStringLiteral("FORMATS"), QString::fromLatin1(key),
                                                         {});
    };
    shotName_ = "14-board-format-typed";
    optionsPage("OX1", "TSK,1", "For~2", [](forms::O2kGrid& g) {
        typeIntoCell(g, 1, 2, QStringLiteral("2.26"));
        EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("2.26\""));
        typeIntoCell(g, 7, 3, QStringLiteral("99.6"));  // whole millimetres: 100
    });
    optionsPage("OX1", "TSK,1", "For~1",
                [](forms::O2kGrid& g) { typeIntoCell(g, 6, 3, QStringLiteral("11.05")); });
    ASSERT_EQ(read("BI1").toStdString(), "A, 2.26, 3");
    ASSERT_EQ(read("BM1").toStdString(), "A, 150, 100");
    ASSERT_EQ(read("I6").toStdString(), "A(portrait), 8.5, 11.05");
    for (const char* node : {"OX1", "OX3"}) {
        SCOPED_TRACE(node);
        const char* task = QLatin1String(node) == u"OX1" ? "TSK,1" : "TSK,11";
        shotName_ = "15-board-format-untouched";
        optionsPage(node, task, "For~2", [](forms::O2kGrid& g) {
            EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("2.26\""));
            EXPECT_EQ(g.TextMatrix(7, 3), QStringLiteral("100mm"));
        });
        optionsPage(node, task, "For~1", [](forms::O2kGrid&) {});
        EXPECT_EQ(read("BI1").toStdString(), "A, 2.26, 3");
        EXPECT_EQ(read("BM1").toStdString(), "A, 150, 100");
        EXPECT_EQ(read("I6").toStdString(), "A(portrait), 8.5, 11.05");
    }
    // After a restart too.
    closeQuietly();  // the project the options changed is not saved
    start();
    optionsPage("OX1", "TSK,1", "For~2",
                [](forms::O2kGrid& g) { EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("2.26\"")); });
    EXPECT_EQ(read("BI1").toStdString(), "A, 2.26, 3");
    EXPECT_EQ(read("I6").toStdString(), "A(portrait), 8.5, 11.05");
}

// A symbol line width set in the project's options to 0.011811" (30000 units, shown in Project properties as
// 0.01181", which reads back as 29997) is taken whole when it is picked from the list of the symbol outline
// and when Enter is pressed on it untouched.
TEST_F(ValuesStickTest, AWidthPickedFromThePropertiesListIsTheTablesEntryWhole) {
    start();
    shotName_ = "17-symbol-line-width";
    optionsPage("OX3", "TSK,11", "Siz~23",
                [](forms::O2kGrid& g) { typeIntoCell(g, 4, 1, QStringLiteral("0.011811")); });
    int32_t widths[16] = {};
    std::memcpy(widths, E_SysTable(15), sizeof widths);
    ASSERT_EQ(widths[3], 30000);
    PropOxlMain* props = openProperties();
    ASSERT_NE(props, nullptr);
    ASSERT_EQ(props->cboUnits->currentIndex(), 0);  // inches
    forms::O2kGrid& g = *props->ogrdSettings;
    testkit::simulateCheck(g, 3, 1);
    testkit::simulateListPick(g, 3, 2, 3);
    EXPECT_EQ(g.TextMatrix(3, 2), QStringLiteral("0.01181\""));
    EXPECT_EQ(props->quantity(3), 30000);
    // Enter on the list left as it shows.
    testkit::clickCell(g, 3, 2);
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(props->quantity(3), 30000);
    QTest::mouseClick(props->cmdCancel, Qt::LeftButton);
    settle();
}

}  // namespace
}  // namespace oxl::main::testing
