// The entry-name check of the function editor against the standard function library.
#include <gtest/gtest.h>

#include "mixsim/circuit/sim_functions.h"
#include "mixsim/tests/circuit_fixture.h"
#include "oxlkrn/kernel.h"

using namespace oxl::mixsim;
using oxl::mixsim::testing::CircuitTest;

namespace {

// Builds symbols with a given function code and entry names, runs FixEntrySimNames on them against
// the scanned library functions, then reads the symbol back from the kernel. Status, names and
// code are compared separately, because the call reports through the status and also changes the
// stored symbol. SetUp has to fill the function list first, as each check is made against it.
class FunctionsTest : public CircuitTest {
protected:
    void SetUp() override {
        newDesign();
        functions =
            oxl::mm::scanSimFunctionLibraries(std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB");
        // A fatal failure here skips the test body, so an empty scan is not mistaken for wrong
        // name checks.
        ASSERT_GT(functions.size(), 1u);
    }
    std::vector<std::string> names(int32_t sym) {
        KSymbolRecord rec;
        S_ReadSymbol(sym, rec);
        std::vector<std::string> out;
        // Kernel entries count from 1, so the loop includes entryCount itself.
        for (int32_t e = 1; e <= rec.entryCount; ++e) {
            KEntryRecord er;
            S_ReadEntry(sym, e, er);
            // A null name reads as empty, so a cleared entry compares equal to "" in either form.
            out.push_back(er.simName ? er.simName : "");
        }
        return out;
    }
    int32_t code(int32_t sym) {
        KSymbolRecord rec;
        S_ReadSymbol(sym, rec);
        return rec.simCode;
    }
    std::vector<oxl::mm::SimFunctionInfo> functions;
};

TEST_F(FunctionsTest, CheckResultsAndRepairs) {
    struct Case {
        const char* what;
        int32_t function;
        std::vector<std::string> entries;
        int32_t fix;
        int32_t status;
        std::vector<std::string> after;
        int32_t codeAfter;
    };
    // With fix 0 bad names are still blanked but the code stays, even the unknown 4242; with fix 1
    // the code becomes 0 and the valid A and Y go too.
    const Case cases[] = {
        {"valid names", 4, {"A", "B", "Y"}, 0, FixHasSimCode, {"A", "B", "Y"}, 4},
        {"blanks around a valid name stay", 4, {" A ", "B", "Y"}, 0, FixHasSimCode, {" A ", "B", "Y"}, 4},
        {"another letter case is removed",
         4,
         {"a", "B", "Y"},
         0,
         FixHasSimCode | FixUnknownName,
         {"", "B", "Y"},
         4},
        {"a doubled name stays on the last entry",
         4,
         {"A", "A", "Y"},
         0,
         FixHasSimCode | FixDoubledName,
         {"", "A", "Y"},
         4},
        {"no function clears every name", 0, {"A", "B"}, 0, FixNoFunction | FixUnknownName, {"", ""}, 0},
        {"an unknown code", 4242, {"A"}, 0, FixHasSimCode | FixNoFunction | FixUnknownName, {""}, 4242},
        {"fixing drops the code and every name",
         4,
         {"A", "Q", "Y"},
         1,
         FixHasSimCode | FixUnknownName | FixNoFunction,
         {"", "", ""},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index comes from the address of c, so c must stay a reference into cases; it gives
        // each symbol its own name, CHK0, CHK1 and so on.
        const int32_t sym = symbol(std::string("CHK") + std::to_string(&c - cases), c.function, c.entries);
        // No expected status is -1, so a call that leaves the status unset fails.
        int32_t status = -1;
        FixEntrySimNames(status, c.fix, sym, functions);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(names(sym), c.after);
        EXPECT_EQ(code(sym), c.codeAfter);
    }
    // For a symbol number this test never created the status is 0, without even FixNoFunction,
    // although fixing is requested.
    int32_t status = -1;
    FixEntrySimNames(status, 1, 99999, functions);
    EXPECT_EQ(status, 0);
}

}  // namespace
