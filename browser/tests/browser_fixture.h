#pragma once
// The library browser over the real kernel and the main program's module host: an installation in a
// temporary folder (settings from the shipped template, the sample libraries, the registered-type
// profile), a design with circuits, parts, symbols, packages and components, and helpers that drive the
// window as a user does.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "browser/clsOxlbrwsr.h"
#include "browser/data/browser_state.h"
#include "browser/tests/install_fixture.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "main/host/host_actions.h"
#include "main/host/module_host.h"

namespace oxl::browser::test {

using ui::containing;

class BrowserTest : public BrowserInstallTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QString subcircuitDir() const { return root + QStringLiteral("/OXS_SBK"); }
    // A copy of a shipped sample library under another name in the library folder.
    void copySample(const QString& sample, const QString& as);

    // The host starts the browser from its task; false when it did not come up.
    bool startFromTask();
    clsOxlbrwsr* browser() const;
    frmO32_LibBrowser* window() const;
    BrowserState& state() const { return browser()->state(); }
    // Types the criterion into row `row` of the tab's grid and presses Find Now (or Find in List).
    void setCriterion(int kind, int row, const QString& value);
    void findNow(int kind, const QString& name, const QString& library = QStringLiteral("[ALL LIBRARIES]"));
    // The names of a result list, in row order.
    QStringList listedNames(int kind) const;
    // The texts of a row (name, then the shown columns).
    QStringList rowTexts(int kind, int row) const;

    // Design helpers: objects with the property texts the libraries use.
    int32_t addPart(const QString& name, const QString& package = QStringLiteral("DIP14"));
    int32_t addSymbol(const QString& name, int status);  // 1 schematic symbol, 2 package
    int32_t addCircuit(const QString& name);

    std::unique_ptr<main::HostActions> actions;
    std::unique_ptr<main::ModuleHost> host;
};

}  // namespace oxl::browser::test
