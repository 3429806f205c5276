#include "browser/tests/dialogs_fixture.h"

#include "browser/tests/sim_refs_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/outside/standins.h"
#include "shared/services/module_state.h"

namespace oxl::browser::test {

void BrowserDialogsTest::SetUp() {
    testkit::PlatformTest::SetUp();
    root = platform.root() + QStringLiteral("/install");
    QDir().mkpath(libDir());
    QDir().mkpath(sysDir());
    // The dialogs only list the library files: empty files named as the shipped ones do.
    for (const char* lib : {"SAMPLE.PART", "SAMPLE.SYMBOL", "SAMPLE.PACKAGE", "SAMPLE.PADSTACK"})
        touch(libDir() + u'/' + QString::fromLatin1(lib));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS/O2KBRWSR.ini"),
                            sysDir() + QStringLiteral("/O2KBRWSR.ini")));
    QFile::setPermissions(sysDir() + QStringLiteral("/O2KBRWSR.ini"), QFile::ReadOwner | QFile::WriteOwner);
    // The start-up reads the simulation references.
    ASSERT_TRUE(InstallSimulationReferences(sysDir(), root + QStringLiteral("/OXS_SBK"), libDir()));
    writeSettings();
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
    shared::SetKernelString(QStringLiteral("IniFile"), settingsPath());
    shared::SetKernelString(QStringLiteral("O2KBRWSR"), QString());
    shared::SetKernelString(QStringLiteral("MW_O2KBRWSR"), QString());
    shared::SetKernelString(QStringLiteral("SSQ"), QStringLiteral("0"));
    outside::registerOutsideStandIns();
}

void BrowserDialogsTest::TearDown() {
    if (frmO32_LibBrowser* w = window()) w->AP_ExeCmd(QStringLiteral("O2KBRWSR,EX"));
    module.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DB_DiscardDataBase();
    testkit::PlatformTest::TearDown();
}

void BrowserDialogsTest::touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

void BrowserDialogsTest::writeSettings(const std::map<QString, QStringList>& lists) {
    QFile in(QStringLiteral(OXL_SOURCE_DIR "/data/program/OXLEN2K.INI.in"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QStringList lines =
        QString::fromLatin1(in.readAll()).replace(QStringLiteral("<data>"), root).split(u'\n');
    for (const auto& [section, entries] : lists) {
        const qsizetype header = lines.indexOf(u'[' + section + u']');
        ASSERT_GE(header, 0) << section.toStdString();
        while (header + 1 < lines.size() && !lines[header + 1].startsWith(u'[')) lines.removeAt(header + 1);
        for (qsizetype i = entries.size(); i >= 1; --i)
            lines.insert(header + 1, QString::number(i) + u'=' + entries[i - 1]);
    }
    QFile out(settingsPath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(compat::toAnsi(lines.join(u'\n')));
}

bool BrowserDialogsTest::startFromTask() {
    if (!module) {
        module = CreateBrowserModule(platform);
        module->Load(0);
    }
    return window() && window()->isVisible();
}

frmO32_LibBrowser* BrowserDialogsTest::window() const {
    auto* b = dynamic_cast<clsOxlbrwsr*>(module.get());
    return b ? b->window() : nullptr;
}

BrowserState& BrowserDialogsTest::state() const {
    return dynamic_cast<clsOxlbrwsr&>(*module).state();
}

}  // namespace oxl::browser::test
