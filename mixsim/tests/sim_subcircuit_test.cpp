// The simulator's sub-circuit tool as its user meets it: the main program started through its own start-up,
// the simulator opened on the engine's fixture circuit, the tool clicked on a component and the circuit
// assignment dialog (SCHAHIER) answered by the script.
#include <QSignalSpy>
#include <cstring>

#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/kernel.h"
#include "shared/designinfo/SPICHIER.h"
#include "shared/family/hier_stack.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::mixsim::testing {
namespace {

using designinfo::SPICHIER;

std::vector<mm::testing::Part> divider() {
    return {{"V1", -10, {{"VDC", "10"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
            {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}};
}

class SimSubCircuitTest : public SimProgramTest {
protected:
    // A further circuit of the design with one page; the main circuit stays current.
    static int32_t circuit(const char* name) {
        const int32_t h = DB_CreateHierarchy(0, name);
        EXPECT_GT(h, 1);
        DB_SetCurHier(h);
        EXPECT_GT(DB_CreatePage(0, "SUBPAGE"), 0);
        DB_SetCurHier(1);
        DB_SetCurPage(1);
        return h;
    }
    // The sub-circuit tool with exactly these options pressed.
    static void chooseTool(SIMMAIN& w, std::initializer_list<int> options) {
        w.SelectFunctionTool(1);
        for (int o = 0; o <= 10; ++o) w.menus.SetOSTValue(o, false);
        for (int o : options) w.menus.SetOSTValue(o, true);
    }
    void clickOn(SIMMAIN& w, const char* component) {
        KComponentRecord rec{};
        ASSERT_GT(C_ReadComponent(mm::testing::componentId(component), rec), 0);
        w.ExecFunctionTool(rec.x, rec.y);
        settle(20);
    }
    // Back to the parent circuit with the tool's option 0.
    void goBack(SIMMAIN& w) {
        w.menus.optionTools[0]->setChecked(true);
        OptionToolChosen(w, 0);
        settle(20);
        w.menus.optionTools[0]->setChecked(false);
    }
    static size_t stackDepth(SIMMAIN& w) {
        shared::ReadHierStack(w.module());
        return w.module().HierStack.size();
    }
    static QStringList entries(const SPICHIER& f) {
        QStringList out;
        for (int i = 0; i < f.F_List->ListCount(); ++i) out << f.F_List->List(i);
        return out;
    }
    static void pick(SPICHIER& f, const QString& name) {
        const int found = static_cast<int>(entries(f).indexOf(name));
        ASSERT_GE(found, 0) << name.toStdString();
        f.F_List->setListIndex(found);
    }
    // The next SCHAHIER dialog chooses `circuit` and applies.
    void applyInDialog(const QString& circuit) {
        script.onModalForm(QStringLiteral("SCHAHIER"), [circuit](QWidget& d) {
            auto& f = dynamic_cast<SPICHIER&>(d);
            pick(f, circuit);
            f.F_Apply_Click();
        });
    }
    static int32_t modified() {
        int32_t v = 0;
        std::memcpy(&v, E_SysTable(18), sizeof v);
        return v;
    }
    static void clearModified() {
        const int32_t zero = 0;
        std::memcpy(E_SysTable(18), &zero, sizeof zero);
    }
    // The sub-circuit records of a circuit: its "!SSN" entries (none when it has no records).
    static int32_t subcircuitNodes(int32_t h) {
        const int32_t keep = DB_CurHier();
        DB_SetCurHier(h);
        int32_t status = 1;
        std::vector<spicedata::SubcircuitNode> nodes;
        spicedata::ReadSubcircuitNodes(status, nodes);
        DB_SetCurHier(keep);
        return status == 0 ? static_cast<int32_t>(nodes.size()) : 0;
    }
    static bool allUp(const QSignalSpy& sent) {
        for (const auto& args : sent)
            if (args.at(1).toString() == u"All,UP") return true;
        return false;
    }
    void close() {
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        settle(20);
    }
};

TEST_F(SimSubCircuitTest, AComponentWithoutACircuitIsAssignedOneAndEntered) {
    start();
    design(divider());
    const int32_t sub = circuit("SUBCKT");
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t r1 = mm::testing::componentId("R1");
    // As the menu profile ships it, the tool assigns: its Reassign option starts released.
    w->SelectFunctionTool(1);
    ASSERT_NE(w->menus.optionTools[1], nullptr);
    EXPECT_FALSE(w->menus.optionTools[1]->checked());
    chooseTool(*w, {});
    clearModified();
    QSignalSpy sent(w, &SIMMAIN::NotifyClass);

    // Cancelled: the design, the circuit and the stack are as they were, and no module is told anything.
    int shown = 0;
    script.onModalForm(QStringLiteral("SCHAHIER"), [&](QWidget& d) {
        ++shown;
        auto& f = dynamic_cast<SPICHIER&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Assign Hierarchy down MAIN:R1"));
        EXPECT_EQ(f.F_SelectFrame->title(), QStringLiteral("Select Circuit: "));
        // Neither the current circuit nor the simulator's flat circuit is offered.
        EXPECT_EQ(entries(f), QStringList{QStringLiteral("SUBCKT")});
        EXPECT_EQ(f.F_AllInstances->text(), QStringLiteral("All instances of smb: SYM_R1"));
        f.F_Cancel_Click();
    });
    clickOn(*w, "R1");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(DB_CurHier(), 1);
    EXPECT_EQ(stackDepth(*w), 1u);
    EXPECT_TRUE(spice::ComponentSubcircuitTag(r1).isEmpty());
    EXPECT_EQ(modified(), 0);
    EXPECT_FALSE(allUp(sent));

    // Applied: R1 stands for SUBCKT, which got a port per pin and its records, and the window descends.
    applyInDialog(QStringLiteral("SUBCKT"));
    clickOn(*w, "R1");
    ASSERT_EQ(DB_CurHier(), sub);
    EXPECT_TRUE(w->caption().endsWith(QStringLiteral("(CIRCUIT: SUBCKT)"))) << w->caption().toStdString();
    ASSERT_EQ(stackDepth(*w), 2u);
    EXPECT_EQ(w->module().HierStack[1].CompId, r1);
    EXPECT_TRUE(allUp(sent));
    EXPECT_EQ(modified(), 1);
    EXPECT_EQ(subcircuitNodes(sub), 2);

    // Back up, a second click enters SUBCKT at once: the dialog is not shown again.
    goBack(*w);
    ASSERT_EQ(DB_CurHier(), 1);
    EXPECT_TRUE(spice::ComponentSubcircuitTag(r1).startsWith(QStringLiteral("X,SUBCKT,hierarchy")))
        << spice::ComponentSubcircuitTag(r1).toStdString();
    clickOn(*w, "R1");
    EXPECT_EQ(DB_CurHier(), sub);
    EXPECT_EQ(stackDepth(*w), 2u);
    goBack(*w);
    close();
}

TEST_F(SimSubCircuitTest, OptionOneReassignsAnotherCircuitOrNone) {
    start();
    design(divider());
    const int32_t sub = circuit("SUBCKT");
    const int32_t other = circuit("SUB2");
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t r1 = mm::testing::componentId("R1");

    // Option 1 on a component that stands for nothing: no dialog, nothing changes.
    chooseTool(*w, {1});
    clickOn(*w, "R1");
    EXPECT_EQ(DB_CurHier(), 1);
    EXPECT_EQ(stackDepth(*w), 1u);

    chooseTool(*w, {});
    applyInDialog(QStringLiteral("SUBCKT"));
    clickOn(*w, "R1");
    ASSERT_EQ(DB_CurHier(), sub);
    goBack(*w);
    ASSERT_EQ(DB_CurHier(), 1);

    // Reassign cancelled: R1 keeps SUBCKT, the window stays, option 1 stays pressed.
    chooseTool(*w, {1});
    script.onModalForm(QStringLiteral("SCHAHIER"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICHIER&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Reassign Hierarchy down MAIN:R1"));
        EXPECT_EQ(f.F_SelectFrame->title(), QStringLiteral("Select New Circuit: "));
        EXPECT_EQ(entries(f),
                  (QStringList{QStringLiteral("(none)"), QStringLiteral("SUBCKT"), QStringLiteral("SUB2")}));
        f.F_Cancel_Click();
    });
    clickOn(*w, "R1");
    EXPECT_EQ(DB_CurHier(), 1);
    EXPECT_EQ(stackDepth(*w), 1u);
    EXPECT_TRUE(w->menus.optionTools[1]->checked());
    EXPECT_TRUE(spice::ComponentSubcircuitTag(r1).startsWith(QStringLiteral("X,SUBCKT,")));

    // Reassigned to SUB2: the window enters SUB2, option 1 is released, SUBCKT (no user left) loses its
    // records.
    applyInDialog(QStringLiteral("SUB2"));
    clickOn(*w, "R1");
    ASSERT_EQ(DB_CurHier(), other);
    ASSERT_EQ(stackDepth(*w), 2u);
    EXPECT_EQ(w->module().HierStack[1].CompId, r1);
    EXPECT_FALSE(w->menus.optionTools[1]->checked());
    EXPECT_EQ(w->menus.sets[size_t(w->CurrentMenuGroup)].ActiveTool, 1);
    EXPECT_EQ(subcircuitNodes(other), 2);
    EXPECT_EQ(subcircuitNodes(sub), 0);
    goBack(*w);
    ASSERT_EQ(DB_CurHier(), 1);
    EXPECT_TRUE(spice::ComponentSubcircuitTag(r1).startsWith(QStringLiteral("X,SUB2,hierarchy")));

    // "(none)": R1 stands for nothing, the window stays on the main circuit, the design is marked changed.
    chooseTool(*w, {1});
    clearModified();
    applyInDialog(QStringLiteral("(none)"));
    clickOn(*w, "R1");
    EXPECT_EQ(DB_CurHier(), 1);
    EXPECT_EQ(stackDepth(*w), 1u);
    EXPECT_TRUE(spice::ComponentSubcircuitTag(r1).isEmpty());
    EXPECT_EQ(subcircuitNodes(other), 0);
    EXPECT_EQ(modified(), 1);
    close();
}

TEST_F(SimSubCircuitTest, ACircuitOfAnotherSymbolIsRefusedInTheSimulatorsErrorBox) {
    start();
    design(divider());
    const int32_t sub = circuit("SUBCKT");
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    chooseTool(*w, {});
    applyInDialog(QStringLiteral("SUBCKT"));
    clickOn(*w, "R1");
    ASSERT_EQ(DB_CurHier(), sub);
    goBack(*w);

    // R2 (another symbol) cannot stand for SUBCKT: the box says why, the dialog stays until cancelled.
    script.onMessageBox(ui::containing("(Sub)circuit: SUBCKT already assigned to other type of component"))
        .answer(ui::Answer::OK);
    bool stayed = false;
    script.onModalForm(QStringLiteral("SCHAHIER"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICHIER&>(d);
        pick(f, QStringLiteral("SUBCKT"));
        f.F_Apply_Click();
        stayed = f.isVisible();
        f.F_Cancel_Click();
    });
    clickOn(*w, "R2");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(DB_CurHier(), 1);
    EXPECT_EQ(stackDepth(*w), 1u);
    EXPECT_TRUE(spice::ComponentSubcircuitTag(mm::testing::componentId("R2")).isEmpty());
    close();
}

}  // namespace
}  // namespace oxl::mixsim::testing
