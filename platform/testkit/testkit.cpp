#include "platform/testkit/testkit.h"

#include <QDir>
#include <QProcess>
#include <clocale>

namespace oxl::testkit {

void failTestOnScriptFailure(ScriptedInteraction& script) {
    script.onFailure = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
}

bool SetGermanNumericLocale(QTemporaryDir& scratch) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name)) return true;
    if (!scratch.isValid()) return false;
    const QString target = scratch.filePath(QStringLiteral("de_DE.UTF-8"));
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                                  QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
    if (!localedef.waitForFinished(120000) || !QDir(target).exists()) return false;
    qputenv("LOCPATH", scratch.path().toLocal8Bit());
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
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
