// The simulator's design browser on a design built through the kernel: two circuits, a sub-circuit used
// twice, a recursive use, a power net, a bus with an empty slot, a layout component packed from a schematic
// one, and the simulator's flat circuit; against a small stand-in of the simulator window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "mixsim/browser/SchInfo.h"
#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/testkit/testkit.h"
#include "shared/designinfo/testing/tree_lines.h"
#include "shared/spicedata/demo_design.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace oxl::mixsim {
namespace {

using forms::TreeView;

class FakeWindow : public SimWindowApi, public designinfo::DesignInfoHost {
public:
    explicit FakeWindow(shared::ModuleContext& ctx) : ctx_(ctx) {}
    SimModule& module() override { return m_; }
    shared::ModuleContext& context() override { return ctx_; }
    QWidget* widget() override { return &widget_; }
    void setStatusText(const QString&) override {}
    void redrawButtonClick(int mode, int32_t id, const QString& name) override {
        redraws << QStringLiteral("%1 %2 %3").arg(mode).arg(id).arg(name);
    }
    bool runPreprocess() override { return true; }
    void showSimKernelError(int32_t code, const QString& item) override {
        errors << QString::number(code) + u' ' + item;
    }
    void setInputBlocked(bool) override {}
    designinfo::DesignInfoHost& designInfoHost() override { return *this; }
    // As the window does it: the stack, its error box, the zoom through the redraw command.
    void ReadHierStack() override { ++stackReads; }
    QString StackTopName() override { return stackTop; }
    QString HierarchyPathPrefix(int) override { return QString(); }
    void ShowKernelError(int code, const QString& text) override { showSimKernelError(code, text); }
    void ZoomOnComponent(const QString& name) override { redrawButtonClick(3, 0, name); }
    QStringList redraws, errors;
    int stackReads = 0;
    QString stackTop;  // the circuit the user stepped down from (none: no descent)

private:
    shared::ModuleContext& ctx_;
    SimModule m_;
    QWidget widget_;
};

int32_t mark(int32_t net, int32_t node, int32_t status) {
    return O_Mask(N_Node(net, node), status, 6);
}

class BrowserTest : public testkit::PlatformTest {
protected:
    void SetUp() override {
        std::string circuitName = "TOP", page = "PAGE1";
        ASSERT_NE(DB_CreateDataBase("BRWTEST", circuitName, page), 0);
        top = DB_CurHier();
        spicedata::DemoBuilder b;
        res = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2);
        S_ChangeSimCode(res, 17);
        O_Mask(S_Symbol(res), 1, 3);  // a schematic symbol
        S_ChangeEntryAttrib(res, 1, "A", 0);
        S_ChangeEntryAttrib(res, 2, "B", 0);
        const int32_t subA = b.symbol(QStringLiteral("SPICE_A"), QStringLiteral("X,A,hierarchy"), 2);
        const int32_t subLone = b.symbol(QStringLiteral("SPICE_LONE"), QStringLiteral("X,LONE,hierarchy"), 2);
        S_ChangeEntryAttrib(subLone, 1, "L1", 0);
        S_ChangeEntryAttrib(subLone, 2, "L2", 0);
        ground = b.ground();
        in = b.net(QStringLiteral("IN"));
        vcc = b.net(QStringLiteral("VCC"));
        O_Mask(N_Net(vcc), 2 | 4, 2 | 4);  // power and named
        O_Mask(N_Net(in), 4, 6);
        // R1 is packed into U1: pin 1 is wired on both sides, pin 2 on the schematic only.
        pkg = S_CreateSymbol(0, "PKG0805");
        O_Mask(S_Symbol(pkg), 2, 3);
        S_InsertEntry(pkg, 1, 0, 0);
        S_InsertEntry(pkg, 2, 100, 0);
        part = D_CreateDevice(0, "RES0805", "", "0805 resistor\x80stock");
        r1 = C_CreateComponent(0, "R1", 1, part, res, 1, 0, 0, 0);
        u1 = L_CreateComponent(0, "U1", 0, part, pkg, 1, 0, 0, 0);
        C_ChangeCompPackInfo(r1, u1, 1);
        const int32_t n1 = N_CreateNode(in, 0, r1, 1, u1, 1), n2 = N_CreateNode(ground, 0, r1, 2, u1, 2);
        mark(in, n1, 6);
        mark(ground, n2, 2);
        r2 = b.component(QStringLiteral("R2"), res, {vcc, in});
        ASSERT_NE(b.component(QStringLiteral("XA1"), subA, {in, ground}), 0);
        ASSERT_NE(b.component(QStringLiteral("XA2"), subA, {vcc, ground}), 0);
        bus = N_CreateBus(0, 0, "DATA");
        N_SetBusMember(bus, in, 0);
        N_SetBusMember(bus, vcc, 2);
        a = b.subSheet(QStringLiteral("A"), QStringLiteral("shared"),
                       {QStringLiteral("P1"), QStringLiteral("P2")});
        ASSERT_NE(a, 0);
        ASSERT_NE(b.component(QStringLiteral("RA"), res, {1, 2}), 0);
        lone = b.subSheet(QStringLiteral("LONE"), QString(), {QStringLiteral("Q1"), QStringLiteral("Q2")});
        ASSERT_NE(b.component(QStringLiteral("XL"), subLone, {1, 2}), 0);
        // What a preprocess leaves behind.
        ASSERT_NE(DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$"), 0);
        // The browser reads the project as it comes back from its file.
        ASSERT_TRUE(dir.isValid());
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("BRWTEST.OPB")));
        ASSERT_NE(DB_SaveDataBase(path.constData()), 0);
        DB_DiscardDataBase();
        ASSERT_NE(DB_LoadDataBase(path.constData()), 0);
        ASSERT_NE(DB_SetCurHier(top), 0);
        window = std::make_unique<FakeWindow>(ctx);
        SimHooks hooks;
        InstallSimHooks(hooks);
        ASSERT_TRUE(hooks.ShowDesignInfo && hooks.CloseDesignInfo);
    }
    void TearDown() override {
        ctx.forms().unloadAll();
        DB_DiscardDataBase();
        PlatformTest::TearDown();
    }
    SchInfo& open() { return ShowDesignInfo(*window); }
    static QStringList entries(SchInfo& f) {
        QStringList out;
        for (int i = 0; i < f.F_List->ListCount(); ++i) out << f.F_List->List(i);
        return out;
    }
    static QStringList rows(forms::ListView& list) {
        QStringList out;
        for (int r = 1; r <= list.ItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list.columnCount(); ++c)
                cells << (c == 0 ? list.ItemAt(r)->Text() : list.ItemAt(r)->SubItems(c));
            out << cells.join(u'|');
        }
        return out;
    }
    static QRgb cellColour(forms::ListView& list, int row, int column) {
        return list.ItemAt(row)->ForeColor(column);
    }
    static void tab(SchInfo& f, int n) {
        f.tabInfo->setSelectedItem(n);
        ASSERT_EQ(f.CurrentTab, n);
    }
    static void select(SchInfo& f, const QString& entry) {
        int hit = -1;
        for (int i = 0; i < f.F_List->ListCount() && hit < 0; ++i)
            if (f.F_List->List(i) == entry) hit = i;
        ASSERT_GE(hit, 0) << entry.toStdString();
        f.F_List->setCurrentRow(hit, QItemSelectionModel::ClearAndSelect);
    }
    static QStringList lines(TreeView& tree) { return designinfo::testing::TreeLines(tree); }
    shared::ModuleContext ctx{QStringLiteral("O2KSIM"), QStringLiteral("O2Ksim"), platform};
    QTemporaryDir dir;
    std::unique_ptr<FakeWindow> window;
    int32_t top = 0, a = 0, lone = 0, res = 0, pkg = 0, part = 0, r1 = 0, r2 = 0, u1 = 0, bus = 0;
    int32_t ground = 0, in = 0, vcc = 0;
};

TEST_F(BrowserTest, EveryTabListsAndCountsItsItems) {
    SchInfo& f = open();
    EXPECT_EQ(&open(), &f);  // created once
    struct Case {
        int tab;
        QString caption;
        QStringList items;
        QString count;
    } cases[] = {
        {1, "Schematic Editor : Layout Components Informations", {"U1"}, "Layout Components :  1   "},
        {2,
         "Schematic Editor : Schematic Components Informations",
         {"R1", "R2", "XA1", "XA2"},
         "Schematic Components :  4   "},
        {3, "Schematic Editor : Parts Informations", {"RES0805"}, "Parts :  1   "},
        {4, "Schematic Editor : Packages Informations", {"PKG0805"}, "Packages :  1   "},
        {6, "Schematic Editor : Nets Informations", {"IN", "SPL0", "VCC"}, "Nets :  3   "},
        {7, "Schematic Editor : Buses Informations", {"DATA"}, "Buses :  1   "},
    };
    for (const Case& c : cases) {
        tab(f, c.tab);
        EXPECT_EQ(f.caption(), c.caption) << c.tab;
        EXPECT_EQ(entries(f), c.items) << c.tab;
        EXPECT_EQ(f.staStatus->panel(1)->Text(), c.count) << c.tab;
        EXPECT_EQ(f.cboFind->count(), c.items.size()) << c.tab;
    }
    // Symbols: the schematic ones, bullets left out, and the simulation function code in the summary.
    const int32_t smap = DB_SymbMap();
    for (const char* name : {"#Bullet2", "X#BULLET"}) O_Mask(OM_Object(smap, S_CreateSymbol(0, name)), 1, 3);
    tab(f, 5);
    EXPECT_FALSE(entries(f).contains("#Bullet2"));
    EXPECT_TRUE(entries(f).contains("X#BULLET"));
    EXPECT_FALSE(entries(f).contains("PKG0805"));
    select(f, "SPICE_R");
    EXPECT_EQ(f.staStatus->panel(3)->Text(), "MM Model Code : 17   ");
    EXPECT_EQ(rows(*f.lvwInfo), (QStringList{"R1|RES0805|PAGE1", "R2|None|PAGE1"}));
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "Number of Entries : 2   ");
}

// Names with code-page characters list as the code page reads them, in the list's order, bullets among
// them left out: the accented letters of Latin-1 and the characters the code page puts at 0x80 to 0x9F.
TEST_F(BrowserTest, CodePageNamesListAsTheKernelHoldsThem) {
    for (const char* name : {"R\xC4", "R\x80", "R\x9A"})
        ASSERT_NE(C_CreateComponent(0, name, 1, part, res, 1, 0, 0, 0), 0) << name;
    for (const char* name : {"#BULLET\x80", "#bullet\xE9", "S\x80"})
        O_Mask(OM_Object(DB_SymbMap(), S_CreateSymbol(0, name)), 1, 3);
    SchInfo& f = open();
    tab(f, 2);
    const QStringList comps{
        "R1",  "R2", QString::fromUtf8("R\u00C4"), QString::fromUtf8("R\u0161"), QString::fromUtf8("R\u20AC"),
        "XA1", "XA2"};
    EXPECT_EQ(entries(f), comps);
    EXPECT_EQ(f.cboFind->count(), comps.size());
    EXPECT_EQ(f.cboFind->itemText(4), QString::fromUtf8("R\u20AC"));
    // The details of such a name: the kernel finds the component by it.
    select(f, QString::fromUtf8("R\u20AC"));
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "Part: RES0805   ");
    EXPECT_TRUE(window->errors.isEmpty()) << window->errors.join(u',').toStdString();
    tab(f, 5);
    // The sample's own symbols are schematic ones too.
    EXPECT_EQ(entries(f), (QStringList{"SPICE_A", "SPICE_LONE", "SPICE_R", QString::fromUtf8("S\u20AC")}));
}

TEST_F(BrowserTest, ComponentDetailsGivePinsNetsAndBothSidesOfTheConnection) {
    SchInfo& f = open();
    tab(f, 2);
    select(f, "R1");
    EXPECT_EQ(rows(*f.lvwInfo), (QStringList{"A|IN|Connected", "B|SPL0|Connected"}));
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "Part: RES0805   ");
    EXPECT_EQ(f.staStatus->panel(3)->Text(), "Symbol: SPICE_R   ");
    EXPECT_EQ(f.staStatus->panel(5)->Text(), "   Packed   ");
    select(f, "R2");
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "Part: none   ");
    EXPECT_EQ(f.staStatus->panel(5)->Text(), "   Unpacked   ");
    EXPECT_EQ(rows(*f.lvwInfo), (QStringList{"A|VCC|Unconnected", "B|IN|Unconnected"}));
    EXPECT_EQ(cellColour(*f.lvwInfo, 1, 2), 0xFF0000u);

    // The layout side, with the layout view set before: it is set again afterwards.
    N_SetNodeView(1);
    tab(f, 1);
    EXPECT_EQ(rows(*f.lvwInfo), (QStringList{"1|IN|Connected", "2|SPL0|Unconnected"}));
    EXPECT_EQ(cellColour(*f.lvwInfo, 2, 2), 0xFF0000u);
    EXPECT_EQ(f.staStatus->panel(3)->Text(), "Package: PKG0805   ");
    EXPECT_EQ(N_SetNodeView(0), 1);

    // A part lists its components, unpacked ones in red, and its package text.
    tab(f, 3);
    EXPECT_EQ(rows(*f.lvwInfo), (QStringList{"R1|SPICE_R|PAGE1|Packed"}));
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "Package & Description : 0805 resistor   ");
    tab(f, 4);
    EXPECT_EQ(rows(*f.lvwInfo), (QStringList{"U1|RES0805"}));
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "No. of Pins : 2   ");
}

TEST_F(BrowserTest, RightClickOffersTheZoomOnTheEntryOrTheRowsComponent) {
    SchInfo& f = open();
    tab(f, 2);
    select(f, "R2");
    f.F_List_MouseDown(2, 0, 0, 0);
    EXPECT_TRUE(f.mnuZoom->isVisible());
    EXPECT_EQ(f.mnuZoom->text(), "Redraw : R2");
    f.mnuPopMenus->hide();
    // On a net the row's schematic component is offered, and the menu's entry zooms on it.
    tab(f, 6);
    select(f, "IN");
    const QStringList inRows = rows(*f.lvwInfo);
    const int r1 = int(inRows.indexOf("U1|1|Connected|R1|A|Connected")) + 1;
    ASSERT_GT(r1, 0) << inRows.join(u'\n').toStdString();
    f.lvwInfo->setCurrentItem(f.lvwInfo->ItemAt(r1));
    f.F_List_MouseDown(2, 0, 0, 0);
    EXPECT_EQ(f.mnuZoom->text(), "Redraw : R1");
    f.mnuPopMenus->hide();
    f.mnuZoom->trigger();
    EXPECT_EQ(window->redraws, QStringList{"3 0 R1"});
    // Other buttons offer nothing.
    f.mnuZoom->setText(QString());
    f.F_List_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(f.mnuZoom->text(), "");
}

TEST_F(BrowserTest, NetAndBusDetails) {
    SchInfo& f = open();
    tab(f, 6);
    select(f, "IN");
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "Net Status: Named   ");
    const QStringList inRows = rows(*f.lvwInfo);
    EXPECT_TRUE(inRows.contains("U1|1|Connected|R1|A|Connected")) << inRows.join(u'\n').toStdString();
    EXPECT_TRUE(inRows.contains("Not Applicable|||R2|B|Unconnected")) << inRows.join(u'\n').toStdString();
    const int grey = int(inRows.indexOf("Not Applicable|||R2|B|Unconnected")) + 1;
    EXPECT_EQ(f.lvwInfo->ItemAt(grey)->ForeColor(0), 0x808080u);
    EXPECT_NE(cellColour(*f.lvwInfo, grey, 3), 0x808080u);  // the schematic side keeps its colour
    select(f, "VCC");
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "Net Status: Pwr/Gnd   ");

    // A click on a net's row remembers the component, and the page it lies on goes to panel 3.
    f.lvwInfo->setCurrentItem(f.lvwInfo->ItemAt(1));
    f.lvwInfo_Click();
    EXPECT_EQ(f.LastSchComp, f.lvwInfo->ItemAt(1)->SubItems(3));
    EXPECT_EQ(f.staStatus->panel(3)->Text(), "Page: PAGE1   ");

    // The bus: slot indexes with the place of a sign; the empty slot adds no row.
    tab(f, 7);
    EXPECT_EQ(rows(*f.lvwInfo), (QStringList{"IN| 0", "VCC| 2"}));
}

TEST_F(BrowserTest, TreeShowsEveryCircuitButTheFlatOneAndClicksKeepTheCurrentCircuit) {
    SchInfo& f = open();
    tab(f, 8);
    EXPECT_EQ(f.caption(), "Schematic Editor : Current Hierarchy Stack Informations");
    EXPECT_EQ(window->stackReads, 1);  // the stack is read afresh for the tree
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "");
    const QStringList got = lines(*f.tvwHierStructure);
    const QStringList expected = {
        "TOP ( Current Hierarchy Stack )|CURHIER",
        "  R1|SCOMP",
        "  R2|SCOMP",
        "  XA1 ( A )|SUBHIER",
        "    RA|SCOMP",
        "  XA2 ( A )|SUBHIER",
        "    RA|SCOMP",
        "LONE ( Other Hierarchy )|HIER",
        "  XL ( LONE )  ( Recursive Hierarchy! )|SUBHIER",
    };
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(got.join(u'\n').contains("$$MM_FLAT_CIRCUIT$$"));
    EXPECT_EQ(f.tvwHierStructure->NodeAt(1)->ForeColor(), 0xFF0000u);
    EXPECT_EQ(OM_FindMask(DB_HierarchyMap(), 512, 512), 0);
    // Back on the tab the tree is built afresh: every circuit is marked again, so the same tree comes.
    tab(f, 1);
    tab(f, 8);
    EXPECT_EQ(lines(*f.tvwHierStructure), expected);
    EXPECT_EQ(window->stackReads, 2);

    // A component of another circuit: its details, and the current circuit stays.
    TreeView::Node* xl = nullptr;
    for (int i = 1; i <= f.tvwHierStructure->NodeCount(); ++i)
        if (f.tvwHierStructure->NodeAt(i)->Text().startsWith("XL")) xl = f.tvwHierStructure->NodeAt(i);
    ASSERT_NE(xl, nullptr);
    f.tvwHierStructure_NodeClick(xl);
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Schematic Component with Sub Circuit   ");
    EXPECT_EQ(rows(*f.lvwHierInfo), (QStringList{"L1|Q1|Unconnected", "L2|Q2|Unconnected"}));
    EXPECT_EQ(DB_CurHier(), top);

    // Tags naming no circuit, the flat one or an unknown kind.
    struct Case {
        const char* tag;
        const char* panel;
    } cases[] = {
        {"SCOMP**@##0", "kept"}, {"SCOMP**@##-100", "kept"}, {"SCOMP", "kept"}, {"FOO**@##3", "Unknown   "}};
    for (const Case& c : cases) {
        f.staStatus->panel(1)->setText("kept");
        xl->Tag = QString::fromLatin1(c.tag);
        f.tvwHierStructure_NodeClick(xl);
        EXPECT_EQ(f.staStatus->panel(1)->Text(), c.panel) << c.tag;
        EXPECT_EQ(DB_CurHier(), top);
    }

    // A sub-circuit tag naming a circuit that is not there (any more): the tree still completes.
    spicedata::DemoBuilder b;
    ASSERT_NE(
        b.component(QStringLiteral("XG"),
                    b.symbol(QStringLiteral("SPICE_G"), QStringLiteral("X,GONE,hierarchy"), 2), {in, ground}),
        0);
    f.DisplayCurHierStructure();
    EXPECT_TRUE(lines(*f.tvwHierStructure).contains("  XG|SCOMP"));
    EXPECT_EQ(OM_FindMask(DB_HierarchyMap(), 512, 512), 0);
    EXPECT_EQ(DB_CurHier(), top);
}

// Stepped down into A from TOP: the tree starts at TOP, the top of the stack, with A below it.
TEST_F(BrowserTest, TheTreeStartsAtTheTopOfTheStack) {
    ASSERT_NE(DB_SetCurHier(a), 0);
    window->stackTop = QStringLiteral("TOP");
    SchInfo& f = open();
    tab(f, 8);
    const QStringList got = lines(*f.tvwHierStructure);
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.first(), QStringLiteral("TOP ( Current Hierarchy Stack )|CURHIER"))
        << got.join(u'\n').toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("  XA1 ( A )|SUBHIER"))) << got.join(u'\n').toStdString();
    EXPECT_EQ(DB_CurHier(), a);
    DB_SetCurHier(top);
}

TEST_F(BrowserTest, FlatCircuitCurrentListsNoCircuitItems) {
    ASSERT_NE(DB_SetCurHier(-100), 0);
    SchInfo& f = open();
    for (int t : {1, 2, 6, 7}) {
        tab(f, t);
        EXPECT_EQ(f.F_List->ListCount(), 0) << t;
    }
    tab(f, 3);
    EXPECT_EQ(entries(f), QStringList{"RES0805"});  // the design's parts are not the circuit's
    tab(f, 8);
    EXPECT_FALSE(lines(*f.tvwHierStructure).join(u'\n').contains("CURHIER"));
    EXPECT_FALSE(lines(*f.tvwHierStructure).join(u'\n').contains("FLAT"));
    DB_SetCurHier(top);
}

// The user's keys go to the editable box that has the focus, never straight to its inner line edit.
TEST_F(BrowserTest, TheFindBoxAnswersKeysTypedWhereTheFocusIs) {
    SchInfo& f = open();
    tab(f, 6);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::mouseClick(f.cboFind->lineEdit(), Qt::LeftButton, {}, QPoint(5, 5));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QLineEdit* edit = f.cboFind->lineEdit();
    QTest::keyClicks(focus, "v");
    EXPECT_EQ(edit->text(), "VCC");
    QTest::keyClick(focus, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "V");
    EXPECT_EQ(edit->selectedText(), "");
    QTest::keyClicks(focus, "zz");
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "");
    QTest::keyClicks(focus, "IN");
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(f.F_List->List(f.F_List->ListIndex()), "IN");
}

TEST_F(BrowserTest, FindBoxCompletesAndFindsWithCase) {
    SchInfo& f = open();
    tab(f, 6);
    // Typing completes with the first entry that begins with the text, ignoring case; the rest selected.
    QLineEdit* edit = f.cboFind->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "v");
    EXPECT_EQ(edit->text(), "VCC");
    EXPECT_EQ(edit->selectedText(), "CC");
    QTest::keyClick(edit, Qt::Key_Backspace);  // deletes the selection; not completed again
    EXPECT_EQ(edit->text(), "V");              // the typed letter took the entry's case
    QTest::keyClicks(edit, "c");               // the next change completes again
    EXPECT_EQ(edit->text(), "VCC");

    struct Case {
        const char* typed;
        const char* selected;  // entry selected afterwards
        const char* box;       // find box afterwards
    } cases[] = {
        {"IN", "IN", "IN"}, {"  VCC  ", "VCC", "  VCC  "}, {"vcc", "VCC", ""}, {"V", "VCC", ""},
        {"", "VCC", ""},
    };
    for (const Case& c : cases) {
        f.cboFind->setEditText(QString::fromLatin1(c.typed));
        int key = os::vk::Return, shift = 0;
        f.cboFind_KeyDown(key, shift);
        EXPECT_EQ(f.F_List->List(f.F_List->ListIndex()), c.selected) << c.typed;
        EXPECT_EQ(f.cboFind->currentText(), c.box) << c.typed;
    }
    // Duplicates: the first in list order.
    const int32_t dup = N_CreateNet(0, 0, "IN");
    ASSERT_NE(dup, 0);
    tab(f, 7);
    tab(f, 6);
    f.cboFind->setEditText("IN");
    int key = os::vk::Return, shift = 0;
    f.cboFind_KeyDown(key, shift);
    EXPECT_EQ(f.F_List->currentRow(), 0);
    ASSERT_EQ(f.SelectedIds.size(), 1u);
    EXPECT_EQ(f.SelectedIds[0], f.F_List->ItemData(0));
}

TEST_F(BrowserTest, SelectionZoomAndRefresh) {
    SchInfo& f = open();
    tab(f, 2);
    // Two selected entries empty the details.
    select(f, "R1");
    ASSERT_GT(f.lvwInfo->ItemCount(), 0);
    f.F_List->setSelected(1, true);
    EXPECT_EQ(f.lvwInfo->ItemCount(), 0);
    EXPECT_EQ(f.SelectedIds.size(), 2u);
    EXPECT_EQ(f.staStatus->panel(2)->Text(), "");

    // Double-clicks zoom once per entry; an unknown name goes to the window all the same, which says 23.
    select(f, "R2");
    f.F_List_DblClick();
    f.F_List_DblClick();
    select(f, "XA1");
    f.F_List_DblClick();
    EXPECT_EQ(window->redraws, (QStringList{"3 0 R2", "3 0 XA1"}));

    // A component that is not there: message 23 and nothing shown.
    f.ShowSchCompDetails("NOSUCH");
    EXPECT_EQ(window->errors, QStringList{"23 NOSUCH"});
    EXPECT_EQ(f.lvwInfo->ItemCount(), 0);

    // In-place refresh of the nets: the same ids come back selected after a net was added.
    tab(f, 6);
    select(f, "VCC");
    const std::vector<int32_t> before = f.SelectedIds;
    ASSERT_EQ(before.size(), 1u);
    ASSERT_NE(N_CreateNet(0, 4, "AAA"), 0);
    f.UpdateSchComponents("update_net");  // case counts: nothing
    EXPECT_EQ(f.F_List->ListCount(), 3);
    f.UpdateSchComponents("UPDATE_BUS");  // not the tab shown: nothing
    EXPECT_EQ(f.F_List->ListCount(), 3);
    f.UpdateSchComponents("UPDATE_NET");
    EXPECT_EQ(entries(f), (QStringList{"AAA", "IN", "SPL0", "VCC"}));
    EXPECT_EQ(f.SelectedIds, before);
    ASSERT_EQ(f.F_List->SelectedRows().size(), 1u);
    EXPECT_EQ(f.F_List->List(f.F_List->SelectedRows().front()), "VCC");
    EXPECT_EQ(f.staStatus->panel(1)->Text(), "Nets :  4   ");
    EXPECT_EQ(f.ShownIndex, 3);
}

TEST_F(BrowserTest, PlacementAndSplitterComeBackAndEscapeCloses) {
    window->widget()->setGeometry(340, 60, 800, 600);
    SchInfo& f = open();
    // Nothing saved yet: it opens at the simulator's corner, and a second showing leaves it where it is.
    EXPECT_EQ(f.pos(), window->widget()->frameGeometry().topLeft());
    f.move(500, 300);
    open();
    EXPECT_EQ(f.pos(), QPoint(500, 300));
    f.moveForm(450, 600, 9000, 7000);
    f.SizeControls(100);
    EXPECT_NEAR(forms::controlRect(f.picSplitter).left, 2000, 15);
    f.SizeControls(100000);
    EXPECT_NEAR(forms::controlRect(f.picSplitter).left, f.scaleWidth() - 2400, 15);
    // Dropped on a details list: the split follows the drop point.
    f.lvwInfo_DragDrop(f.picSplitter, 500, 10);
    EXPECT_NEAR(forms::controlRect(f.picSplitter).left, f.scaleWidth() - 2400, 15);
    f.SizeControls(3300);
    EXPECT_NEAR(forms::controlRect(f.cboFind).width, forms::controlRect(f.F_List).width - 120, 30);
    f.lvwInfo_DragDrop(nullptr, 10, 10);  // not the bar: nothing
    EXPECT_NEAR(forms::controlRect(f.picSplitter).left, 3300, 15);
    f.moveForm(450, 600, 1000, 1000);  // springs back
    EXPECT_GE(f.width(), 6000 - 15);
    EXPECT_GE(f.height(), 3000 - 15);
    f.moveForm(450, 600, 9000, 7000);
    f.SizeControls(3300);
    tab(f, 5);
    const double width = f.width();
    int key = os::vk::Escape, shift = 0;
    f.Form_KeyDown(key, shift);
    EXPECT_EQ(ctx.forms().find<SchInfo>(), nullptr);
    // Kept in the simulator's own section.
    EXPECT_NE(platform.userSettings().GetSetting("Oxlen2000", "O2KSIM", "SchInfo_WIDTH", "-1"), "-1");
    EXPECT_NE(platform.userSettings().GetSetting("Oxlen2000", "O2KSIM", "picSplitter_LEFT", "-1"), "-1");
    SchInfo& again = open();
    EXPECT_NEAR(again.width(), width, 30);
    EXPECT_NEAR(forms::controlRect(again.picSplitter).left, 3300, 30);
    EXPECT_EQ(again.CurrentTab, 1);
    CloseDesignInfo(*window);
    EXPECT_EQ(ctx.forms().find<SchInfo>(), nullptr);
}

TEST_F(BrowserTest, DetailColumnsFitTheirContents) {
    SchInfo& f = open();
    f.moveForm(300, 300, 9000, 7000);
    tab(f, 2);
    select(f, "R1");
    const double w1 = f.DetailColumnWidth(1), w3 = f.DetailColumnWidth(3);
    EXPECT_NEAR(w3, f.textWidth("Connected") + f.textWidth("    "), 2);  // wider than its header "Status"
    const double W = forms::controlRect(f.lvwInfo).width;
    EXPECT_NEAR(forms::pixelsToTwips(f.lvwInfo->columnWidth(1)), std::abs(std::nearbyint(W - (w1 + w3)) - 90),
                30);
    // The column's header is the least.
    f.lvwInfo->Clear();
    EXPECT_NEAR(f.DetailColumnWidth(1), f.textWidth("Entry Name") + f.textWidth("    "), 2);
}

TEST_F(BrowserTest, RestColumnsShareWhatTheFittedOnesLeave) {
    SchInfo& f = open();
    f.moveForm(300, 300, 9000, 7000);
    auto width = [&](int column) { return forms::pixelsToTwips(f.lvwInfo->columnWidth(column - 1)); };
    const double px = forms::pixelsToTwips(1);
    // Packages and buses: two halves of the list less 90.
    for (int t : {4, 7}) {
        tab(f, t);
        const double W = forms::controlRect(f.lvwInfo).width;
        EXPECT_NEAR(width(1), std::nearbyint(std::abs(W - 90) / 2), px) << t;
        EXPECT_NEAR(width(2), width(1), px) << t;
    }
    // Nets: the pin, status and entry columns fitted, the two component columns halve the rest.
    tab(f, 6);
    select(f, "IN");
    const double W = forms::controlRect(f.lvwInfo).width;
    double fitted = 0;
    for (int c : {2, 3, 5, 6}) {
        EXPECT_NEAR(width(c), f.DetailColumnWidth(c), px) << c;
        fitted += f.DetailColumnWidth(c);
    }
    f.FitDetailColumns();
    const double half = std::nearbyint(std::abs(std::nearbyint(W - fitted - 90) / 2));
    EXPECT_NEAR(width(1), half, px);
    EXPECT_NEAR(width(4), half, px);
}

}  // namespace
}  // namespace oxl::mixsim
