#pragma once
// What a test of forms and modules starts from: a FakePlatform whose strict script fails the running
// test on any unscripted interaction, and the input helpers.
#include <gtest/gtest.h>

#include "platform/testkit/fake_platform.h"
#include "platform/testkit/input.h"

namespace oxl::testkit {

// Makes every failure of the script a failure of the running test, even when the code under test
// catches the exception.
void failTestOnScriptFailure(ScriptedInteraction& script);

class PlatformTest : public ::testing::Test {
protected:
    PlatformTest();
    void TearDown() override;  // steps left unused fail the test
    FakePlatform platform;
    ScriptedInteraction& script = platform.script();
};

}  // namespace oxl::testkit
