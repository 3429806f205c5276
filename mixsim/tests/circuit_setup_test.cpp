// The component parameter window driven through the parameter tool's hook: typed values reach the
// engine and, accepted, the simulated circuit; a cancel or a value that is no number changes nothing.
#include <gtest/gtest.h>

#include "mixsim/circuit/frmSimSetup.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/tests/circuit_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"

using namespace oxl::mixsim;
using oxl::mixsim::testing::CircuitTest;
namespace mm = oxl::mm;

namespace {

class SetupTest : public CircuitTest {
protected:
    // V1 10 V, R1 1k (the function's default) from IN to OUT, R2 3k from OUT to ground.
    void divider() {
        newDesign();
        const int32_t v1 = comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
        r1 = comp("R1", -1, {{"A", "IN"}, {"B", "OUT"}});
        const int32_t r2 = comp("R2", -1, {{"A", "OUT"}, {"B", "SPL0"}});
        work(OM_Object(DB_SchCompMap(), v1), "OXMMW 1\nFUNC=-10\nP.VDC=10\n");
        work(OM_Object(DB_SchCompMap(), r2), "OXMMW 1\nFUNC=-1\nP.R=3k\n");
        saveAndReopen();
        ASSERT_TRUE(RunCircuitPreprocess(window)) << SimCircuit().PreprocessMessage;
        window.module().cpDCid = r1;
        window.module().ProbeRecord.component = r1;
    }
    // The bias point at OUT as the engine reports it.
    std::string biasAtOut() {
        EXPECT_TRUE(RunCircuitPreprocess(window)) << SimCircuit().PreprocessMessage;
        mm::ProbeRecord tp;
        tp.kind = 0x4080;
        tp.net = nets.at({mainHier, "OUT"});
        EXPECT_EQ(mm::MM_AddTp(tp), 1);
        EXPECT_EQ(mm::MM_BPSimulation(), 1);
        const auto text = mm::MM_SaveTp(tp);
        mm::MM_DeleteAllTp();
        return text ? *text : std::string("<none>");
    }
    static int rowOf(frmSimSetup& f, const QString& name) {
        for (int r = 1; r < f.ogrdPrimlist->Rows(); ++r)
            if (f.ogrdPrimlist->TextMatrix(r, 0) == name) return r;
        return -1;
    }
    static void type(frmSimSetup& f, int row, const QString& text) {
        f.ogrdPrimlist->setTextMatrix(row, 1, text);
        emit f.ogrdPrimlist->EditEnd(1, row);
    }
    void openAndDrive(const std::function<void(frmSimSetup&)>& drive) {
        script.onModalForm(QStringLiteral("frmSimSetup"),
                           [drive](QWidget& w) { drive(static_cast<frmSimSetup&>(w)); });
        SimHooks hooks;
        InstallSimHooks(hooks);
        ASSERT_TRUE(hooks.ShowParameterSetup);
        hooks.ShowParameterSetup(window);
    }
    int beeps() const {
        int n = 0;
        for (const auto& s : script.record()) n += s.kind == oxl::ui::Shown::Kind::Beep;
        return n;
    }
    int32_t r1 = 0;
};

TEST_F(SetupTest, AcceptedValueChangesTheBiasPoint) {
    divider();
    EXPECT_EQ(biasAtOut(), "7.500 V");
    openAndDrive([&](frmSimSetup& f) {
        EXPECT_EQ(f.ComponentId, r1);
        EXPECT_EQ(f.opnComp->Caption(), QStringLiteral("S_-1_A_B"));
        EXPECT_EQ(f.opnSim->Caption(), QStringLiteral("-1"));
        EXPECT_EQ(f.opnDesc->Caption(), QStringLiteral("Resistor"));
        EXPECT_FALSE(f.cmdSetup->isVisible());
        EXPECT_FALSE(f.cmdHelp->isVisible());
        const int row = rowOf(f, QStringLiteral("R"));
        ASSERT_GE(row, 1);
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("1k"));
        type(f, row, QStringLiteral("2.2k"));
        // The kernel's number, written back with the description's unit.
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("2200 Ohm"));
        f.cmdAccept->click();
    });
    // 10 V * 3k / 5.2k
    EXPECT_EQ(biasAtOut(), "5.769 V");
    EXPECT_EQ(E_SysTable(18)[0], 1);
}

TEST_F(SetupTest, CancelAndTheCloseBoxKeepTheEnginesValue) {
    divider();
    openAndDrive([&](frmSimSetup& f) {
        type(f, rowOf(f, QStringLiteral("R")), QStringLiteral("4.7k"));
        f.cmdCancel->click();
    });
    EXPECT_EQ(biasAtOut(), "7.500 V");
    openAndDrive([&](frmSimSetup& f) {
        const int row = rowOf(f, QStringLiteral("R"));
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("1k"));
        type(f, row, QStringLiteral("4.7k"));
        f.close();
    });
    EXPECT_EQ(biasAtOut(), "7.500 V");
}

TEST_F(SetupTest, AValueThatIsNoNumberIsRefusedWithABeep) {
    divider();
    openAndDrive([&](frmSimSetup& f) {
        const int row = rowOf(f, QStringLiteral("R"));
        const int before = beeps();
        type(f, row, QStringLiteral("abc"));
        EXPECT_EQ(beeps(), before + 1);
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("1k"));
        f.cmdAccept->click();
    });
    EXPECT_EQ(biasAtOut(), "7.500 V");
}

TEST_F(SetupTest, AComponentWithoutFunctionOpensNoWindow) {
    newDesign();
    const int32_t q = comp("Q1", 0, {{"A", "IN"}, {"B", "SPL0"}});
    window.module().cpDCid = q;
    window.module().ProbeRecord.component = q;
    ShowParameterSetup(window);
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(window.status.last(), QStringLiteral("No Simulation function attached to component S_0_A_B"));
}

TEST(SimParamSampleText, FieldsUnitsAndChoices) {
    const SimParamSample s =
        ParseSimParamSample(QStringLiteral(" FAMILY \t CMOS5 \tLogic family [V] { TTL , CMOS5 }"));
    EXPECT_EQ(s.Name, QStringLiteral("FAMILY"));
    EXPECT_EQ(s.Values, QStringList({"CMOS5", "TTL", "CMOS5"}));
    EXPECT_EQ(DescriptionUnit(s.Description), QStringLiteral("V"));
    EXPECT_EQ(ParseSimParamSample(QStringLiteral("R\t1k")).Name, QString());
    EXPECT_EQ(ParseSimParamSample(QStringLiteral("C\t1u\tCap {  }")).Values.size(), 1);
    EXPECT_EQ(DescriptionUnit(QStringLiteral("Width [mm")), QString());
    EXPECT_TRUE(LooksLikeNumber(QStringLiteral(" -2.2k")));
    EXPECT_TRUE(LooksLikeNumber(QStringLiteral(".5")));
    EXPECT_FALSE(LooksLikeNumber(QStringLiteral("abc")));
    EXPECT_FALSE(LooksLikeNumber(QStringLiteral("")));
}

}  // namespace
