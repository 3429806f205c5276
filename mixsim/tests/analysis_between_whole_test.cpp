// Values typed between whole numbers into the analysis window's count cells: the correction of a field is
// applied to the number typed, the rounding to a whole number comes after it.
#include <QApplication>
#include <cmath>
#include <functional>

#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/tests/analysis_fixture.h"
#include "platform/forms/registry.h"
#include "mixsim/analysis/analysis_run.h"
#include "platform/shr/waveform.h"
#include <span>

using namespace oxl;
using namespace oxl::mixsim;
using namespace oxl::mixsim::testing;

namespace {

class AnalysisBetweenWhole : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        build(dividerCircuit());
        hooks.ShowAnalysisWindow = nullptr;
        InstallSimHooks(hooks);
    }
    void TearDown() override {
        if (frmSimAnalysis* f = FindAnalysisWindow(window)) ctx.forms().unload(*f);
        AnalysisTest::TearDown();
    }
    SimHooks hooks;
};

}  // namespace

TEST_F(AnalysisBetweenWhole, CorrectionComesBeforeRounding) {
    hooks.ShowAnalysisWindow(window);
    frmSimAnalysis* f = FindAnalysisWindow(window);
    ASSERT_NE(f, nullptr);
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
        {"ACSWEP", 3, "10.5", [](AnalysisRecords& r) { return r.ACSim.pointsPerDecade; }, 10},
        // Monte Carlo tolerance: no correction, halves to the even neighbour.
        {"MNTCLO", 4, "7.6", [](AnalysisRecords& r) { return r.MonteCarlo.tolerance1; }, 8},
        {"MNTCLO", 4, "2.5", [](AnalysisRecords& r) { return r.MonteCarlo.tolerance1; }, 2},
        // Iteration limit: no lower correction.
        {"GENRAL", 3, "2.6", [](AnalysisRecords& r) { return r.SimOption.iterLimit; }, 3},
    };
    QString shown;
    for (const Case& c : cases) {
        if (shown != QLatin1String(c.node)) f->SelectNode(QString::fromLatin1(c.node));
        shown = QString::fromLatin1(c.node);
        f->ogrdAnalysis->setTextMatrix(c.row, 1, QString::fromLatin1(c.typed));
        emit f->ogrdAnalysis->EditEnd(1, c.row);
        EXPECT_EQ(c.field(f->records), c.expected) << c.node << " row " << c.row << " typed " << c.typed;
    }
}

// The number of values a result record gives: its byte count for logic records, else the byte count / 4
// taken to the nearest whole number (halves to the even one); the bytes go in from the first value.
TEST(AnalysisResultRecords, ValueCountOfARecord) {
    struct Case {
        int32_t kind;
        int32_t byteCount;
        size_t values;
    };
    const std::vector<Case> cases = {
        {1, 8, 2}, {1, 10, 2}, {1, 11, 3}, {1, 6, 2}, {1, 7, 2}, {1, 5, 1}, {1, 14, 4}, {0, 12, 3}, {3, 10, 10},
    };
    std::vector<std::byte> block(64, std::byte{0});
    for (size_t i = 0; i < block.size(); ++i) block[i] = std::byte(i + 1);
    for (const Case& c : cases) {
        mm::McrData r;
        r.recordKind = c.kind;
        r.byteCount = c.byteCount;
        r.data = std::span<const std::byte>(block.data(), size_t(c.byteCount));
        const shr::WaveCurve curve = curveOf(r);
        const size_t got = c.kind == 3 ? curve.logic.size() : curve.samples.size();
        EXPECT_EQ(got, c.values) << "kind " << c.kind << " bytes " << c.byteCount;
    }
}
