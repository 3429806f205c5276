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
#include "browser/tests/install_fixture.h"
#include "browser/window/frmO32_LibBrowser.h"

namespace oxl::browser::test {

using ui::anything;
using ui::containing;

class BrowserDialogsTest : public BrowserInstallTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void touch(const QString& path);

    // Loads the module and shows its window; false when it did not come up.
    bool startFromTask();
    frmO32_LibBrowser* window() const;
    BrowserState& state() const;

    std::shared_ptr<com::ModuleClass> module;
};

}  // namespace oxl::browser::test
