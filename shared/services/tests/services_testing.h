#pragma once
// What the tests of the shared services start from: a fake platform with a strict script, two module
// contexts, and a main window that records what the services call on it.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/com/module.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"
#include "shared/services/module_state.h"

namespace oxl::shared::testing {

// The module main window's public methods, recorded; its window is a plain top-level widget.
class RecordingMainWindow : public com::ModuleMainWindow {
public:
    struct Call {
        QString method, a, b;
        int mode = 0;
    };
    explicit RecordingMainWindow(const QString& caption) {
        widget_.setObjectName(QStringLiteral("MAINWIN"));
        widget_.setWindowTitle(caption);
        widget_.resize(400, 300);
    }
    void AP_ExeCmd(const QString& sCommand) override {
        calls.push_back({QStringLiteral("AP_ExeCmd"), sCommand, {}, 0});
    }
    void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd = {}) override {
        if (shellFails) throw std::runtime_error("the main program cannot be reached");
        calls.push_back({QStringLiteral("AP_Shell"), sFileName, Cmd, iMode});
    }
    void AP_SendCmd(const QString& Aname, const QString& sCommand) override {
        calls.push_back({QStringLiteral("AP_SendCmd"), Aname, sCommand, 0});
    }
    void AP_SendCmdAll(const QString& sCommand) override {
        calls.push_back({QStringLiteral("AP_SendCmdAll"), sCommand, {}, 0});
    }
    void ShutDown() override { calls.push_back({QStringLiteral("ShutDown"), {}, {}, 0}); }
    QWidget& window() override { return widget_; }

    std::vector<Call> calls;
    bool shellFails = false;

private:
    QWidget widget_;
};

// Kernel shared strings live as long as the process: each test starts from empty slots and flags.
inline void clearKernelStrings() {
    const QStringList keys{QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                           QStringLiteral("O2KSIM"),    QStringLiteral("O2KTHERM"),
                           QStringLiteral("O2KBRWSR"),  QStringLiteral("O2KDIAGR")};
    for (const QString& k : keys) {
        SetKernelString(k, QString());
        SetKernelString(QStringLiteral("MW_") + k.toUpper(), QString());
    }
    SetKernelString(QStringLiteral("AllAps"), QString());
    SetKernelString(QStringLiteral("O2KDIAGR_BUSY"), QString());
}

class ServicesTest : public testkit::PlatformTest {
protected:
    ServicesTest() { clearKernelStrings(); }
    ~ServicesTest() override { clearKernelStrings(); }
    ModuleContext spiced{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
    ModuleContext sim{QStringLiteral("O2KSIM"), QStringLiteral("O2Ksim"), platform};
};

}  // namespace oxl::shared::testing
