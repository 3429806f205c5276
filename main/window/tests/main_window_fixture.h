// The main window over the real kernel, the shipped installation data and a temporary settings folder
// seeded as on a first start; every question is answered through the scripted interaction.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <memory>

#include "main/window/OXLPRJMAIN.h"
#include "main/window/firststart.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "platform/outside/standins.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"

namespace oxl::main::testing {

class MainWindowFixture : public testkit::PlatformTest {
protected:
    void SetUp() override {
        setProgramFolder(QStringLiteral(OXL_PROGRAM_DIR));
        platform.config = QDir(platform.root()).filePath(QStringLiteral("config"));
        platform.data = QDir(platform.root()).filePath(QStringLiteral("data"));
        iniFile = QDir(platform.config).filePath(QStringLiteral("OXLEN2K.INI"));
        const FirstStartResult r = SeedUserFolders(platform.program, platform.data, iniFile);
        ASSERT_TRUE(r.seeded) << r.problems.join(u'\n').toStdString();
        outside::registerOutsideStandIns();
    }
    void TearDown() override {
        script.setLenient(true);
        if (ctx) unloadDialogs();
        if (window && !window->isUnloaded()) ctx->forms().unload(*window);
        window = nullptr;
        ctx.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DB_DiscardDataBase();
        qunsetenv("OXLEN_HOME");
        testkit::PlatformTest::TearDown();
    }
    // Forms a test opened over the main window, unloaded before it.
    virtual void unloadDialogs() {}

    void setProgramFolder(const QString& folder) {
        platform.program = folder;
        qputenv("OXLEN_HOME", QFile::encodeName(folder));
    }
    OXLPRJMAIN& load() {
        ctx = std::make_unique<shared::ModuleContext>(QStringLiteral("Oxlen2000"),
                                                      QStringLiteral("Oxlen2000"), platform);
        window = &ctx->forms().load<OXLPRJMAIN>(*ctx, QString());
        return *window;
    }

    QString iniFile;
    std::unique_ptr<shared::ModuleContext> ctx;
    OXLPRJMAIN* window = nullptr;
};

}  // namespace oxl::main::testing
