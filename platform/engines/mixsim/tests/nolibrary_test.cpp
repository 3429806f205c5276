// Without the engine library, or without its code models, a preprocess refuses with a readable field and
// nothing crashes. A program of its own: once loaded, the library stays in the process.
#include <gtest/gtest.h>

#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/testkit/env_guard.h"

using namespace oxl::mm;

TEST(MixsimWithoutEngine, PreprocessRefusesWithAReadableField) {
    oxl::testkit::EnvGuard env;
#ifdef OXL_NO_CODE_MODELS
    // The engine itself loads, but neither its start-up script nor the fallback folder has code models.
    env.set("SPICE_LIB_DIR", "/nonexistent/ngspice");
    env.set("SPICE_SCRIPTS", "/nonexistent/ngspice/scripts");
    env.set("OXLEN_CODEMODEL_DIR", "/nonexistent/codemodels");
    const std::string expected = "Errors: 1,Code models are not installed (package ngspice),";
#else
    env.set("OXLEN_NGSPICE_LIBRARY", "/nonexistent/libngspice.so.0");
    const std::string expected = "Errors: 1,SPICE engine not available";
#endif
    setFunctionFolder(std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB");
    ASSERT_TRUE(oxl::mm::testing::buildDesign({{"V1", -11, {}, {{"P", "IN"}, {"N", "SPL0"}}},
                                               {"U1", 2, {}, {{"A", "IN"}, {"Y", "OUT"}}},
                                               {"R1", -1, {}, {{"A", "OUT"}, {"B", "SPL0"}}}}));
    PreprocessResult r;
    std::string message;
    EXPECT_EQ(MM_Preprocess(r, message, 0), 0);
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
    EXPECT_EQ(MM_BPSimulation(), 0);
    int32_t c1 = 0, c0 = 0;
    EXPECT_EQ(MM_TDSimulation(c1, c0, 0, {}), 0);
    MM_Exit();
}
