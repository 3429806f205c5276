// The circuit part as the user meets it in the simulator window started through the main program: the
// start-up preprocess window, the parameter tool (option 0) and the function editor (option 1) on a
// component of the engine's fixture divider.
#include <QApplication>

#include "mixsim/circuit/SIMPREPROCES.h"
#include "mixsim/circuit/SIMVSED.h"
#include "mixsim/circuit/frmSimSetup.h"
#include "mixsim/circuit/sim_functions.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/forms/registry.h"

namespace oxl::mixsim::testing {
namespace {

class CircuitWindowTest : public SimProgramWithFunctionsTest {
protected:
    // The engine fixture's divider with a page outline.
    void design() {
        SimProgramTest::design({{"V1", -10, {{"VDC", "10"}}, {{"P", "IN"}, {"N", "SPL0"}}},
                                {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
                                {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}});
    }
    void chooseTool(SIMMAIN& w, int tool, int option) {
        w.SelectFunctionTool(tool);
        for (forms::Tool* t : w.menus.optionTools)
            if (t) t->setChecked(false);
        w.menus.optionTools[size_t(option)]->setChecked(true);
    }
    void clickOn(SIMMAIN& w, const char* component) {
        KComponentRecord rec{};
        ASSERT_GT(C_ReadComponent(mm::testing::componentId(component), rec), 0);
        w.ExecFunctionTool(rec.x, rec.y);
    }
};

TEST_F(CircuitWindowTest, StartUpPreprocessParameterToolAndFunctionEditor) {
    start();
    design();
    SIMMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // The start-up flattened the circuit and showed the preprocess result.
    SIMPREPROCES* pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->accepted());
    EXPECT_EQ(pre->lblNoComponents->text(), QStringLiteral("3"));
    EXPECT_EQ(w->statusText().trimmed(), QStringLiteral("Preprocess completed"));
    EXPECT_TRUE(w->module().PreprocessDone);
    // The Preprocess command shows it again centred over the simulator, below its menus and tool bars
    // (its designed place, the screen's corner, lay over them).
    w->setGeometry(40, 30, 640, 560);
    w->M_Preprocess_Click();
    pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->widget().isVisible());
    const QRect sim = w->frameGeometry(), form = pre->widget().frameGeometry();
    EXPECT_NEAR(form.center().x(), sim.center().x(), 2);
    EXPECT_NEAR(form.top(), sim.top() + (sim.height() - form.height()) / 2 + 46, 2);
    EXPECT_GT(form.top(), sim.top() + 46);

    // Tool 0, option 0 on R1: the parameter window; 2.2k accepted.
    chooseTool(*w, 0, 0);
    script.onModalForm(QStringLiteral("frmSimSetup"), [](QWidget& form) {
        auto& f = static_cast<frmSimSetup&>(form);
        EXPECT_EQ(f.opnDesc->Caption(), QStringLiteral("Resistor"));
        f.ogrdPrimlist->setTextMatrix(1, 1, QStringLiteral("2.2k"));
        emit f.ogrdPrimlist->EditEnd(1, 1);
        f.cmdAccept->click();
    });
    clickOn(*w, "R1");
    const int32_t r1 = mm::testing::componentId("R1");
    const int32_t object = OM_Object(DB_SchCompMap(), r1);
    const int32_t file = OM_FindName(O_GetFileMap(object), "MIXSIM_WORK");
    ASSERT_GT(file, 0);
    std::string work(size_t(FO_GetLength(object, file)), '\0');
    FO_Seek(object, file, 0, 0);
    FO_Read(object, file, work.data(), int32_t(work.size()));
    EXPECT_NE(work.find("P.R=2200"), std::string::npos) << work;

    // Tool 0, option 1: the function editor; Cancel leaves no working copy.
    chooseTool(*w, 0, 1);
    script.onModalForm(QStringLiteral("SIMVSED"), [](QWidget& form) {
        auto& f = static_cast<SIMVSED&>(form);
        EXPECT_EQ(f.F_Simcode0->Caption(), QStringLiteral("-1"));
        EXPECT_EQ(f.F_Simlist->count(), 3);  // the empty line, A, B
        f.F_Cancel->click();
    });
    clickOn(*w, "R1");
    EXPECT_EQ(OM_FindName(DB_SymbMap(), "@COPY@"), 0);
}

}  // namespace
}  // namespace oxl::mixsim::testing
