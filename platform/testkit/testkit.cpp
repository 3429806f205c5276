/*
 * Ties the script to GoogleTest: a script failure is reported as it happens, and steps still
 * waiting when a test ends are reported by TearDown.
 */
#include "platform/testkit/testkit.h"

namespace oxl::testkit {

void failTestOnScriptFailure(ScriptedInteraction& script) {
    script.onFailure = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
}

PlatformTest::PlatformTest() {
    failTestOnScriptFailure(script);
}

void PlatformTest::TearDown() {
    const QStringList left = script.pending();
    EXPECT_TRUE(left.isEmpty()) << "scripted but never shown: "
                                << left.join(QStringLiteral("; ")).toStdString();
}

}  // namespace oxl::testkit
