/*
 * Shows one schematic page in the shared preview window by supplying a host that draws the page
 * through the kernel. ShowPagePreview creates the module context and the host as locals and passes
 * both to the preview, which calls back into the host for its drawing. Both must therefore outlive
 * the window, and the forms are unloaded before the function returns.
 */
#include "shared/preview/page_preview.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/outside/page_print.h"
#include "platform/shr/settings.h"
#include "shared/module_context.h"
#include "shared/preview/oxl_preview.h"
#include "shared/preview/preview_host.h"

namespace oxl::shared {

namespace {

constexpr int32_t kMm = 100000;  // design units per millimetre

class PagePreviewHost : public PreviewHost {
public:
    PagePreviewHost(QString key, int32_t circuit, int32_t page)
        : key_(std::move(key)), circuit_(circuit), page_(page) {}
    // Returns 1 before drawing anything if the circuit or page cannot be selected, otherwise 0.
    // The four reference arguments are ignored, so screen and printer get the same drawing.
    int DrawPageContents(int32_t dc, int32_t&, int32_t&, int32_t&, int32_t&) override {
        // Stands before the selection below so that the early return is covered too.
        outside::KeepCurrentPage keep;
        if (DB_SetCurHier(circuit_) == 0 || DB_SetCurPage(page_) == 0) return 1;
        G_SetStyle(dc, 0);
        G_SetColor(dc, 61);
        G_SetDrawMode(dc, 8);
        // The page goes in as -100 - page_, so page 3 is passed as -103. Draw mode 8 applies to
        // this call only.
        B_DrawAllRecords(dc, -100 - page_, 1);
        G_SetDrawMode(dc, 0);
        C_DrawAllComponents(dc, 1);
        B_DrawAllBranchMask(dc, 1, 1, 1);
        J_DrawAllJunctions(dc, 1);
        return 0;
    }
    // Millimetres, which makes unitFactor() 1.0 and agrees with kMm.
    int lengthUnit() const override { return 1; }
    QRgb screenColour(int) const override { return 0xFFFFFF; }
    void setPrintDrawMode(int32_t) override {}
    void setPreviewOpen(bool) override {}
    QIcon windowIcon() const override { return {}; }
    QString pageSettingsKey() const override { return key_; }

private:
    QString key_;
    int32_t circuit_, page_;
};

}  // namespace

bool ShowPagePreview(const QString& moduleKey, const QString& moduleName, int32_t circuitId, int32_t pageId,
                     bool printManager) {
    // The platform test comes first because current() is used right after it.
    if (!os::Platform::hasCurrent() || DB_DataBase() == 0 || pageId == 0) return false;
    ModuleContext ctx(moduleKey, moduleName, os::Platform::current());
    // The preview's Help button opens the suite's help at the preview's topic.
    ctx.helpFile =
        compat::paths::join(os::Platform::current().programFolder(), QStringLiteral("OXLEN2000.HLP"));
    ctx.settings().SetUnitScale(kMm);
    // A null or empty name leaves the settings' file name as it is.
    if (const char* ini = E_GetString("IniFile"); ini && *ini)
        ctx.settings().SetFileName(QFile::decodeName(ini));
    PagePreviewHost host(moduleKey, circuitId, pageId);
    std::array<int32_t, 4> extents = outside::PageExtents(circuitId, pageId);
    const QString caption = moduleName + QStringLiteral(" - ") +
                            compat::fromAnsi(O_GetName(OM_Object(DB_HierarchyMap(), circuitId)));
    if (printManager) {
        PageSetupObject settings;
        OxlPreview::ShowPrnMgrPreview(ctx, host, extents, caption, 0, 1, 0, 0, 0, settings);
    } else {
        OxlPreview::ShowPreview(ctx, host, extents, caption, 0, 0, 0, 0);
    }
    ctx.forms().unloadAll();
    // Deferred deletions would otherwise wait for the event loop, when ctx and host are already
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // True means the preview was shown; the window's own result is not passed on.
    return true;
}

}  // namespace oxl::shared
