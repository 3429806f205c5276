// Values typed between whole numbers into the analysis window's count cells: the correction of a field is
// applied to the number typed, the rounding to a whole number comes after it. And the number of values a
// result record hands to the waveform viewer when its byte count lies between whole values.
#include <QApplication>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>

#include "mixsim/analysis/analysis_run.h"
#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/shr/waveform.h"

namespace oxl::mixsim::testing {
namespace {

class AnalysisBetweenWhole : public SimProgramTest {
protected:
    void TearDown() override {
        mm::setJobFolder({});
        ProgramTest::TearDown();
    }
    // The set-up window as the user opens it: Simulation, Analysis... in the simulator on the divider.
    frmSimAnalysis* openFromTheMenu() {
        start();
        design({{"V1", -10, {{"VDC", "10"}, {"VAC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
                {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
                {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}});
        w_ = open();
        if (w_ == nullptr) return nullptr;
        testkit::toolClick(*w_->atvSchema, QStringLiteral("M_Sim"));
        settle(5);
        return FindAnalysisWindow(*w_);
    }
    void closeAll(frmSimAnalysis& f) {
        f.cmdCancel->click();
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        settle(20);
    }
    SIMMAIN* w_ = nullptr;
};

// 0.6 harmonics is below 1 and becomes 9; rounded first it was taken as 1. Every count cell of the pages
// corrects the number typed and rounds it afterwards (halves to the even neighbour), and shows the count.
TEST_F(AnalysisBetweenWhole, CorrectionComesBeforeRounding) {
    frmSimAnalysis* f = openFromTheMenu();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    struct Case {
        const char* node;
        int row;
        const char* typed;
        std::function<double(AnalysisRecords&)> field;
        double expected;
    };
    const std::vector<Case> cases = {
        // Harmonics: below 1 becomes 9.
        {"FOURIR", 1, "0.6", [](AnalysisRecords& r) { return r.Fourier.harmonics; }, 9},
        {"FOURIR", 1, "0.9", [](AnalysisRecords& r) { return r.Fourier.harmonics; }, 9},
        {"FOURIR", 1, "0.4", [](AnalysisRecords& r) { return r.Fourier.harmonics; }, 9},
        {"FOURIR", 1, "1", [](AnalysisRecords& r) { return r.Fourier.harmonics; }, 1},
        {"FOURIR", 1, "2.6", [](AnalysisRecords& r) { return r.Fourier.harmonics; }, 3},
        {"FOURIR", 1, "-0.4", [](AnalysisRecords& r) { return r.Fourier.harmonics; }, 9},
        // Degree of polynomial: below 1 becomes 1.
        {"FOURIR", 2, "0.4", [](AnalysisRecords& r) { return r.Fourier.polyDegree; }, 1},
        {"FOURIR", 2, "0.6", [](AnalysisRecords& r) { return r.Fourier.polyDegree; }, 1},
        {"FOURIR", 2, "10.4", [](AnalysisRecords& r) { return r.Fourier.polyDegree; }, 10},
        // AC points per decade: below 1 becomes 1.
        {"ACSWEP", 3, "0.4", [](AnalysisRecords& r) { return r.ACSim.pointsPerDecade; }, 1},
        {"ACSWEP", 3, "0.6", [](AnalysisRecords& r) { return r.ACSim.pointsPerDecade; }, 1},
        {"ACSWEP", 3, "10.5", [](AnalysisRecords& r) { return r.ACSim.pointsPerDecade; }, 10},
        // Monte Carlo tolerance: no correction, halves to the even neighbour; samples at least 1.
        {"MNTCLO", 4, "7.6", [](AnalysisRecords& r) { return r.MonteCarlo.tolerance1; }, 8},
        {"MNTCLO", 4, "2.5", [](AnalysisRecords& r) { return r.MonteCarlo.tolerance1; }, 2},
        {"MNTCLO", 5, "0.4", [](AnalysisRecords& r) { return r.MonteCarlo.samples1; }, 1},
        {"MNTCLO", 5, "3.5", [](AnalysisRecords& r) { return r.MonteCarlo.samples1; }, 4},
        // Iteration limit: no lower correction.
        {"GENRAL", 3, "2.6", [](AnalysisRecords& r) { return r.SimOption.iterLimit; }, 3},
        {"GENRAL", 3, "-0.4", [](AnalysisRecords& r) { return r.SimOption.iterLimit; }, 0},
    };
    forms::O2kGrid& g = *f->ogrdAnalysis;
    QString shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " row " + std::to_string(c.row) + " typed " + c.typed);
        if (shown != QLatin1String(c.node)) f->SelectNode(QString::fromLatin1(c.node));
        shown = QString::fromLatin1(c.node);
        settle(2);
        testkit::simulateEdit(g, c.row, 1, QString::fromLatin1(c.typed));
        settle(2);
        EXPECT_EQ(c.field(f->records), c.expected);
        EXPECT_TRUE(g.TextMatrix(c.row, 1).startsWith(QString::number(c.expected)))
            << g.TextMatrix(c.row, 1).toStdString();
    }
    closeAll(*f);
}

// The number of values a result record gives: its byte count for logic records, else the byte count / 4
// taken to the nearest whole number (halves to the even one); the bytes go in from the first value. Cut
// down, 11 bytes lost their last value. (The engine of this suite hands whole values only: no run reaches
// a record between them, so the hand-off's own conversion is driven here.)
TEST(AnalysisResultRecords, ValueCountOfARecord) {
    struct Case {
        int32_t kind;
        int32_t byteCount;
        size_t values;
    };
    const std::vector<Case> cases = {
        {1, 8, 2}, {1, 10, 2}, {1, 11, 3}, {1, 6, 2},   {1, 7, 2},
        {1, 5, 1}, {1, 14, 4}, {0, 12, 3}, {3, 10, 10},
    };
    alignas(float) std::byte block[64];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = std::byte(i + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " bytes " + std::to_string(c.byteCount));
        mm::McrData r;
        r.recordKind = c.kind;
        r.byteCount = c.byteCount;
        r.data = std::span<const std::byte>(block, size_t(c.byteCount));
        const shr::WaveCurve curve = curveOf(r);
        if (c.kind == 3) {
            ASSERT_EQ(curve.logic.size(), c.values);
            EXPECT_EQ(std::memcmp(curve.logic.data(), block, c.values), 0);
            continue;
        }
        ASSERT_EQ(curve.samples.size(), c.values);
        // The record's bytes from the first value on, as many as the values hold; zeros after them.
        std::vector<std::byte> expected(c.values * 4, std::byte{0});
        std::memcpy(expected.data(), block, std::min(c.values * 4, size_t(c.byteCount)));
        EXPECT_EQ(std::memcmp(curve.samples.data(), expected.data(), expected.size()), 0);
    }
}

}  // namespace
}  // namespace oxl::mixsim::testing
