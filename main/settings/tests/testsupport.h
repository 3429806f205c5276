#pragma once
// A settings store on a settings file of its own in a temporary folder, with a host that records the notices
// and answers every dialog from a script.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "main/settings/frame.h"
#include "main/settings/sections.h"
#include "main/settings/settingshost.h"
#include "main/settings/settingsstore.h"
#include "platform/compat/codec.h"
#include "platform/shr/settings.h"
#include "platform/ui/scripted_interaction.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace oxl::main::testing {

class TestHost : public SettingsHost {
public:
    QString serverPath = QStringLiteral("/opt/oxlen/");
    int32_t lcid = 0x0409;
    QStringList notices;  // "ALL UP", "MAIN Oxlen2000,UP", "O2KEXPLR O2KEXPLR,RF"
    ui::ScriptedInteraction script;

    QString GetServerPath() override { return serverPath; }
    void NotifyAll(const QString& command) override { notices << QStringLiteral("ALL ") + command; }
    void SendIfLoaded(const QString& key, const QString& command) override {
        notices << key + u' ' + command;
    }
    void MainWindowExeCmd(const QString& command) override { notices << QStringLiteral("MAIN ") + command; }
    int32_t SystemDefaultLCID() override { return lcid; }
    ui::Interaction& ui() override { return script; }
    QString MessageTitle() override { return QStringLiteral("Oxlen 2000 - Oxlen 2000 (Test)"); }
};

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SettingsStore store;
    shr::SettingsService service;
    TestHost host;
    SettingsEnv env{store, service, host};
    int files = 0;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        host.script.onFailure = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
        // A distinct colour in every slot of the program's colour table.
        for (int i = 0; i < 32; ++i) store.ColourTable[size_t(i)] = 0x010101 * (i + 1);
        useFile(QString());
    }

    // A settings file of its own for each case: the given text, or no file at all when text is null.
    QString useFile(const QString& text) {
        const QString path = dir.filePath(QStringLiteral("case%1/OXLEN2K.INI").arg(++files));
        QDir().mkpath(QFileInfo(path).path());
        if (!text.isNull()) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(compat::toAnsi(text));
        }
        service.SetFileName(path);
        return path;
    }

    QString read(const QString& section, const QString& key) {
        return service.ReadSetting(section, key, QStringLiteral("<missing>"));
    }
};

}  // namespace oxl::main::testing
