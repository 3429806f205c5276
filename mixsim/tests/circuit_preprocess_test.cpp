// The preprocess run and its result window on designs built with kernel calls and the real engine: the
// counts and net lists the engine gives, the primitives list, the reasons of a refusal, and the hooks
// that the simulator window calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "mixsim/circuit/SIMPREPROCES.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/tests/circuit_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "platform/testkit/planted.h"

using namespace oxl::mixsim;
using oxl::mixsim::testing::CircuitTest;
namespace mm = oxl::mm;

namespace {

class PreprocessTest : public CircuitTest {
protected:
    // The window's form after the hook ran it.
    SIMPREPROCES* runWindow(bool& accepted) {
        SimHooks hooks;
        InstallSimHooks(hooks);
        EXPECT_TRUE(hooks.Preprocess);
        accepted = hooks.Preprocess(window, true);
        return ctx.forms().find<SIMPREPROCES>();
    }
    static QStringList comboItems(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        items.sort();
        return items;
    }
    static QStringList gridRows(oxl::forms::O2kGrid* g) {
        QStringList rows;
        for (int r = 0; r < g->Rows(); ++r) rows << g->TextMatrix(r, 0);
        return rows;
    }
};

TEST_F(PreprocessTest, MixedRcCircuitShowsTheEnginesCountsNetsAndPrimitives) {
    newDesign();
    comp("V1", -11, {{"P", "IN"}, {"N", "SPL0"}});
    comp("R1", -1, {{"A", "IN"}, {"B", "OUT"}});
    comp("C1", -2, {{"A", "OUT"}, {"B", "SPL0"}});
    comp("U1", 1, {{"A", "OUT"}, {"Y", "D1"}});
    comp("U2", 2, {{"A", "D1"}, {"Y", "DOUT"}});
    comp("R2", -1, {{"A", "DOUT"}, {"B", "SPL0"}});
    saveAndReopen();
    bool accepted = false;
    SIMPREPROCES* form = runWindow(accepted);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(accepted) << SimCircuit().PreprocessMessage;
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(DB_CurHier(), mainHier);
    EXPECT_TRUE(window.module().PreprocessDone);
    EXPECT_EQ(window.status.last(), QStringLiteral("Preprocess completed"));
    const mm::PreprocessResult& r = SimCircuit().PreprocessResult;
    EXPECT_EQ(r.components, 6);
    EXPECT_EQ(form->lblNoComponents->text(), QString::number(r.components));
    EXPECT_EQ(form->lblNoPrimitives->text(), QString::number(r.primitives));
    EXPECT_EQ(form->lblNoAngInputs->text(), QString::number(r.inputAD));
    EXPECT_EQ(form->lblNoDigOutputs->text(), QString::number(r.digitalOutputs));
    const QString analog = r.mixedNets ? QStringLiteral("%1 (%2)").arg(r.analogNets).arg(r.mixedNets)
                                       : QString::number(r.analogNets);
    EXPECT_EQ(form->lblNoAnalgNet->text(), analog);
    // The net lists hold the design's names, as many as the engine counts.
    EXPECT_EQ(comboItems(form->cboDigital), QStringList({"D1"}));
    EXPECT_LE(form->cboDigital->count(), mm::MM_GetDigNetSize());
    EXPECT_LE(form->cboAnalog->count(), mm::MM_GetAngNetSize());
    EXPECT_EQ(comboItems(form->cboAnalog), QStringList({"DOUT", "IN", "OUT", "SPL0"}));
    EXPECT_EQ(form->cboAnalog->currentIndex(), 0);
    // The primitives: the engine's message fields but the last.
    const QStringList rows = gridRows(form->orgdPrimlist);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), QStringLiteral("Primitives: %1").arg(r.primitives));
    EXPECT_EQ(rows.size(), r.primitives + 1);
    form->cmdOk_Click();
    QApplication::processEvents();
    EXPECT_EQ(ctx.forms().find<SIMPREPROCES>(), nullptr);
}

// A name planted where the engine writes its text results is named in the preprocess window with what it is;
// the circuit is preprocessed all the same and the name is left as it was.
TEST_F(PreprocessTest, APlantedTextOutputIsNamedWithWhatItIs) {
    newDesign();
    comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
    comp("R1", -1, {{"A", "IN"}, {"B", "SPL0"}});
    saveAndReopen();
    QTemporaryDir job, scratch;
    mm::setJobFolder(job.path().toStdString());
    const QString out = job.filePath(QStringLiteral("MixMode.out"));
    for (const oxl::testkit::PlantedTarget& t : oxl::testkit::PlantedTargets(scratch.path())) {
        SCOPED_TRACE(t.label);
        if (!t.plant(out)) continue;
        const oxl::testkit::FileIdentity before = oxl::testkit::IdentityOf(out);
        bool accepted = false;
        SIMPREPROCES* form = runWindow(accepted);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(accepted) << SimCircuit().PreprocessMessage;
        const QStringList rows = gridRows(form->orgdPrimlist);
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[0],
                  QStringLiteral("MixMode.out in the job folder: the name is %1; no text results can be "
                                 "written")
                      .arg(QLatin1String(t.kind)));
        EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Primitives: "))) << rows[1].toStdString();
        EXPECT_EQ(oxl::testkit::IdentityOf(out), before);
        form->cmdOk_Click();
        QApplication::processEvents();
        oxl::testkit::RemovePlanted(out);
    }
    // A regular file is emptied, and nothing is said.
    bool accepted = false;
    SIMPREPROCES* form = runWindow(accepted);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(gridRows(form->orgdPrimlist).first().startsWith(QStringLiteral("Primitives: ")));
    EXPECT_TRUE(QFileInfo(out).isFile());
    mm::setJobFolder({});
}

TEST_F(PreprocessTest, ASymbolWithoutFunctionShowsTheReasons) {
    newDesign();
    comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
    comp("R1", -1, {{"A", "IN"}, {"B", "SPL0"}});
    comp("Q7", 0, {{"A", "IN"}, {"B", "SPL0"}});
    bool accepted = true;
    SIMPREPROCES* form = runWindow(accepted);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(window.module().PreprocessDone);
    EXPECT_EQ(window.status.last(), QStringLiteral("Error in Circuit, Preprocess failed ..."));
    EXPECT_EQ(DB_CurHier(), mainHier);
    const QStringList rows = gridRows(form->orgdPrimlist);
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("Errors: "))) << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Q7: no simulation function"))) << rows.join(u'|').toStdString();
    EXPECT_EQ(form->cboAnalog->count(), 0);
}

// A component the kernel names "Q€Ÿ" in its 8-bit letters, without a simulation function: the result window
// names it in those letters. (It showed the control characters U+0080 and U+009F.)
TEST_F(PreprocessTest, TheReasonsNameComponentsInTheirOwnLetters) {
    newDesign();
    comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
    comp("R1", -1, {{"A", "IN"}, {"B", "SPL0"}});
    comp("Q\x80\x9F", 0, {{"A", "IN"}, {"B", "SPL0"}});
    bool accepted = true;
    SIMPREPROCES* form = runWindow(accepted);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(accepted);
    const QStringList rows = gridRows(form->orgdPrimlist);
    EXPECT_TRUE(rows.contains(QStringLiteral("Q\u20AC\u0178: no simulation function")))
        << rows.join(u'|').toStdString();
}

// The page the window's start leaves waiting is drawn while the engine parses the circuit, the kernel on the
// user's circuit then; once more at the end, when the window has it still waiting (the engine never got the
// circuit). The flat circuit is current again for the rest of the preprocess.
TEST_F(PreprocessTest, TheWaitingPageIsDrawnWhileTheEngineParsesOrBeforeTheResult) {
    const struct {
        const char* name;
        int32_t thirdFunction;  // 0: a symbol without a simulation function, refused before the engine
        bool accepted;
        std::vector<std::pair<bool, int32_t>> draws;  // (engine loading, current circuit) of each call
    } cases[] = {{"accepted", -1, true, {{true, 0}, {false, 0}}}, {"refused", 0, false, {{false, 0}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newDesign();
        comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
        comp("R1", -1, {{"A", "IN"}, {"B", "OUT"}});
        comp("X3", c.thirdFunction, {{"A", "OUT"}, {"B", "SPL0"}});
        window.pageDraws.clear();
        EXPECT_EQ(RunCircuitPreprocess(window), c.accepted) << SimCircuit().PreprocessMessage;
        std::vector<std::pair<bool, int32_t>> expected = c.draws;
        for (auto& d : expected) d.second = mainHier;
        EXPECT_EQ(window.pageDraws, expected);
        EXPECT_EQ(DB_CurHier(), mainHier);
        EXPECT_FALSE(oxl::ngs::Session::instance().loading());
        if (c.accepted) {
            EXPECT_EQ(SimCircuit().PreprocessResult.components, 3);
        }
    }
}

TEST_F(PreprocessTest, HooksBuildAndPreprocessWithoutAWindowAndStopOnAFailedBuild) {
    newDesign();
    comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
    comp("R1", -1, {{"A", "IN"}, {"B", "OUT"}});
    comp("R2", -1, {{"A", "OUT"}, {"B", "SPL0"}});
    SimHooks hooks;
    InstallSimHooks(hooks);
    ASSERT_TRUE(hooks.BuildFlatCircuit);
    EXPECT_EQ(hooks.BuildFlatCircuit(window), 0);
    EXPECT_TRUE(hooks.Preprocess(window, false));
    EXPECT_EQ(ctx.forms().find<SIMPREPROCES>(), nullptr);
    ASSERT_EQ(mm::MM_BPSimulation(), 1);
    // A sub-circuit instance whose port number is past its I/O list: the build fails and the old flat
    // circuit goes.
    circuit("SUB");
    comp("RS", -1, {{"A", "A"}, {"B", "SPL0"}});
    ports({"A"});
    DB_SetCurHier(mainHier);
    const int32_t x = instance("X1", "SUB", {"OUT"});
    const int32_t texts = C_CompTextArray(x);
    OA_Delete(texts, IA_SearchMaskLink(texts, 1, 32, 1));
    const int32_t t = I_MakeText(0, 0, 0, 100, 100, "9", 32, 0, 0);
    I_ChangeItemLink(t, 1);
    OA_Add(texts, t);
    EXPECT_EQ(hooks.BuildFlatCircuit(window), 17392);
    EXPECT_FALSE(hooks.Preprocess(window, false));
    EXPECT_EQ(OM_Object(DB_HierarchyMap(), kFlatCircuitId), 0);
    EXPECT_EQ(DB_CurHier(), mainHier);
}

TEST(PreprocessMessageRows, AllFieldsButTheLastTrimmed) {
    EXPECT_EQ(PreprocessMessageRows("A, B ,C"), QStringList({"A", "B"}));
    EXPECT_EQ(PreprocessMessageRows("A,B,C,"), QStringList({"A", "B", "C"}));
    EXPECT_EQ(PreprocessMessageRows("Primitives: 2,R1,C1," + std::string(20, ' ')),
              QStringList({"Primitives: 2", "R1", "C1"}));
}

}  // namespace
