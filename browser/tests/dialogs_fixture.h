#pragma once
// The library browser module loaded on its own (as the main program's task loads it) over the real kernel:
// an installation in a temporary folder (settings from the shipped template, library files by name, the
// registered-type profile) and a new design. What the dialogs' tests start from.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "browser/clsOxlbrwsr.h"
#include "browser/data/browser_state.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "platform/testkit/testkit.h"

namespace oxl::browser::test {

using ui::anything;
using ui::containing;

class BrowserDialogsTest : public testkit::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings file: the shipped template with the folders in the temporary installation, and the
    // given sections' keys replaced ("DEVLIBS" -> {"A.PART", ...}).
    void writeSettings(const std::map<QString, QStringList>& lists = {});
    QString settingsPath() const { return root + QStringLiteral("/OXLEN2K.INI"); }
    QString libDir() const { return root + QStringLiteral("/LIB"); }
    QString sysDir() const { return root + QStringLiteral("/SYS"); }
    static void touch(const QString& path);

    // Loads the module and shows its window; false when it did not come up.
    bool startFromTask();
    frmO32_LibBrowser* window() const;
    BrowserState& state() const;

    QString root;
    std::shared_ptr<com::ModuleClass> module;
};

}  // namespace oxl::browser::test
