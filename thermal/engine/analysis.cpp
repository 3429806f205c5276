// Running the thermal analysis.
#include "thermal/engine/analysis.h"

#include "oxlkrn/kernel.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/shr/settings.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "thermal/dialogs/frmTASettings.h"
#include "thermal/engine/messages.h"

namespace oxl::thermal {

// Deletes the pinned temperature labels, runs the engine over the board, shows the new result, and
// sends the display colours after a settings dialog. A run has a fixed order: the engine takes the
// board shape, the old labels go, the analysis runs, and only then does the display switch to
// isotherms. Both engine steps report failure as 0 and share one error path, which copies the
// engine's code into the module state. Label deletion walks the text array from its end, so a
// removal that closes the gap cannot make it skip an item.
int32_t DeleteTemperatureLabels() {
    const int32_t texts = DB_LayoutTextArray();
    int32_t deleted = 0;
    for (int32_t i = OA_GetCount(texts); i >= 1; --i) {
        KItemRecord rec{};
        if (!I_ReadItem(OA_Object(texts, i), rec)) continue;
        if ((rec.attribute & kTemperatureLabelBit) && OA_Delete(texts, i)) ++deleted;
    }
    return deleted;
}

bool RunThermalAnalysis(shared::ModuleContext& ctx, ThermalModuleState& st, ThermalWindowHost& host) {
    shared::ShowContextHelp(ctx, 3, 2, 0, 0, 0);
    host.SetBusyPointer(true);
    shr::SettingsService& svc = ctx.settings();
    host.ShowStatusMessage(svc.Message(QStringLiteral("Setting Board shape ..."), QStringLiteral("3992")));
    // Adding 10000 moves an engine code into its own range of the message table: engine code 3 is
    // looked up as 10003, "Too big board". The busy pointer goes off before the message box opens.
    auto engineFailed = [&] {
        st.EngineErrorCode = thm::THM_A_ErrorCode();
        st.EngineErrorFunc = thm::THM_A_ErrorFunc();
        host.SetBusyPointer(false);
        ShowThermalError(ctx, st, st.EngineErrorCode + 10000, QString());
    };
    if (thm::THM_A_BoardShapeSet() == 0) {
        engineFailed();
        host.SelectFunctionTool(2);
        return false;
    }
    // The labels belong to the result they were pinned on; a refused shape keeps them.
    DeleteTemperatureLabels();
    host.ShowStatusMessage(svc.Message(QStringLiteral("Analysis in progress..."), QStringLiteral("3914")));
    if (host.RunEngine([] { return thm::THM_A_AnalyseBoard(); }) == 0) {
        // The previous result and display stay as they were.
        engineFailed();
        return false;
    }
    st.DisplayMode = 4;
    host.ShowIsothermDisplay();
    host.RequestRedraw();
    host.DrawColorScale();
    host.SetBusyPointer(false);
    return true;
}

void ThermalSettingsCommand(shared::ModuleContext& ctx, ThermalModuleState& st, ThermalWindowHost& host,
                            int page, bool menuHelp) {
    if (menuHelp) shared::ShowContextHelp(ctx, 3, 1, 0, 0, 0);
    EditThermalSettings(ctx, st, page);
    // The board and cooling pages change nothing shown; the temperatures move the scale; the display page
    // (and the whole form) may change the colours.
    if (page == 2) host.DrawColorScale();
    // A negative page stands for the whole form, which includes the colours, so it needs the same
    // refresh as page 3.
    if (page == 3 || page < 0) {
        SendColorTable(st);
        host.DrawColorScale();
        host.RequestRedraw();
    }
}

void ShowFormModal(shared::ModuleContext& ctx, forms::FormBase& form, bool centred) {
    shared::ModalOptions options;
    options.place =
        centred ? shared::ModalOptions::Place::ScreenCentre : shared::ModalOptions::Place::AsDesigned;
    shared::ShowModal(ctx, form, options);
}

// The lowest number wins if two palette entries have the same colour.
int32_t PaletteNumberOf(int32_t rgb) {
    for (int32_t n = 0; n < 16; ++n)
        if (int32_t(thm::PaletteColour(n)) == rgb) return n;
    return -1;
}

void SendColorTable(ThermalModuleState& st) {
    for (int i = 0; i < 16; ++i) {
        const int32_t n = PaletteNumberOf(st.ColorTable[size_t(i)]);
        if (n >= 0) st.ColorIndexTable[size_t(i)] = n;
    }
    thm::THM_A_SetColorTable(st.ColorIndexTable);
}

}  // namespace oxl::thermal
