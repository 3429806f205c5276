#pragma once
// What the thermal module's tests start from: a fake platform with a strict script, the module's context
// and state, a settings file whose library folder holds the sample libraries, and a sample board.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"
#include "thermal/engine/analysis.h"
#include "thermal/engine/state.h"

namespace oxl::thermal::testing {

inline constexpr int32_t kMm = 100000;

// The window as the run sees it: every call recorded.
class RecordingHost : public ThermalWindowHost {
public:
    void ShowStatusMessage(const QString& text) override { calls << QStringLiteral("status ") + text; }
    void SelectFunctionTool(int tool) override { calls << QStringLiteral("tool %1").arg(tool); }
    void ShowIsothermDisplay() override { calls << QStringLiteral("isotherms"); }
    void RequestRedraw() override { calls << QStringLiteral("redraw"); }
    void DrawColorScale() override { calls << QStringLiteral("scale"); }
    void SetBusyPointer(bool busy) override {
        calls << (busy ? QStringLiteral("busy") : QStringLiteral("idle"));
    }
    QStringList calls;
};

class ThermalTest : public testkit::PlatformTest {
protected:
    ThermalTest();
    ~ThermalTest() override;

    // A 60 x 40 mm board outline from the corners (closed by a repeat of the first).
    void outline(const std::vector<std::pair<int32_t, int32_t>>& corners);
    // Parts and packages from the sample libraries; returns the part's id.
    int32_t part(const char* name);
    int32_t package(const char* name);
    int32_t place(const char* name, const char* partName, int32_t x, int32_t y, int32_t angle = 0);
    // The sample board: outline, twelve components of sample parts.
    void sampleBoard();
    // "THERMO_A/B/C" with n announced records of which `written` are written.
    void olderObject(const char* name, int headerSize, int recordSize, int32_t n,
                     const std::vector<std::vector<uint8_t>>& records);
    std::vector<uint8_t> componentRecord(int32_t component) const;  // "$PART_THERMO_LC", empty when none
    std::vector<uint8_t> partRecord(int32_t partId) const;

    QTemporaryDir dir;
    QString ini;
    shared::ModuleContext ctx{QStringLiteral("O2KTHERM"), QStringLiteral("O2Ktherm"), platform};
    ThermalModuleState st;
    RecordingHost host;
    std::map<std::string, int32_t> components;  // by name
    std::map<std::string, int32_t> parts, packages;
};

}  // namespace oxl::thermal::testing
