#include "platform/outside/page_print.h"

#include <QCoreApplication>
#include <algorithm>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/paths.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "shared/module_context.h"
#include "shared/preview/oxl_preview.h"
#include "shared/preview/preview_host.h"

namespace oxl::outside {

namespace {

constexpr int32_t kMm = 100000;  // design units per millimetre

// Makes a circuit and page current for the length of a drawing and puts the former ones back.
class PlaceKeeper {
public:
    PlaceKeeper() : circuit_(DB_CurHier()), page_(DB_CurPage()) {}
    ~PlaceKeeper() {
        DB_SetCurHier(circuit_);
        DB_SetCurPage(page_);
    }

private:
    int32_t circuit_, page_;
};

class PagePreviewHost : public shared::PreviewHost {
public:
    PagePreviewHost(QString key, int32_t circuit, int32_t page)
        : key_(std::move(key)), circuit_(circuit), page_(page) {}
    int DrawPageContents(int32_t dc, int32_t&, int32_t&, int32_t&, int32_t&) override {
        PlaceKeeper keep;
        if (DB_SetCurHier(circuit_) == 0 || DB_SetCurPage(page_) == 0) return 1;
        G_SetStyle(dc, 0);
        G_SetColor(dc, 61);
        G_SetDrawMode(dc, 8);
        B_DrawAllRecords(dc, -100 - page_, 1);
        G_SetDrawMode(dc, 0);
        C_DrawAllComponents(dc, 1);
        B_DrawAllBranchMask(dc, 1, 1, 1);
        J_DrawAllJunctions(dc, 1);
        return 0;
    }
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

std::array<int32_t, 4> PageExtents(int32_t circuitId, int32_t pageId) {
    PlaceKeeper keep;
    KRect frame{}, f{};
    bool any = false;
    auto unite = [&](const KRect& r) {
        if (!any) {
            frame = r;
            any = true;
            return;
        }
        frame.x1 = std::min(frame.x1, r.x1);
        frame.y1 = std::min(frame.y1, r.y1);
        frame.x2 = std::max(frame.x2, r.x2);
        frame.y2 = std::max(frame.y2, r.y2);
    };
    if (DB_SetCurHier(circuitId) != 0 && DB_SetCurPage(pageId) != 0) {
        if (B_FrameBranchLines(-100 - pageId, 63, f)) unite(f);
        int32_t pos = OM_GetFirst(DB_SchCompMap());
        for (int32_t id; (id = OM_SearchOnPage(DB_SchCompMap(), pos, pageId)) != 0;)
            if (id > 0 && C_FrameCompItems(id, f)) unite(f);
        pos = OM_GetFirst(DB_BranchMap());
        for (int32_t id; (id = OM_SearchOnPage(DB_BranchMap(), pos, pageId)) != 0;)
            if (id > 0 && B_FrameBranchLines(id, -1, f)) unite(f);
    }
    if (!any || frame.x2 <= frame.x1 || frame.y2 <= frame.y1) return {0, 0, 297 * kMm, 210 * kMm};
    return {frame.x1, frame.y1, frame.x2, frame.y2};
}

bool ShowPagePreview(const QString& moduleKey, const QString& moduleName, int32_t circuitId, int32_t pageId,
                     bool printManager) {
    if (!os::Platform::hasCurrent() || DB_DataBase() == 0 || pageId == 0) return false;
    shared::ModuleContext ctx(moduleKey, moduleName, os::Platform::current());
    // The preview's Help button opens the suite's help at the preview's topic.
    ctx.helpFile =
        compat::paths::join(os::Platform::current().programFolder(), QStringLiteral("OXLEN2000.HLP"));
    ctx.settings().SetUnitScale(kMm);
    if (const char* ini = E_GetString("IniFile"); ini && *ini)
        ctx.settings().SetFileName(QString::fromUtf8(ini));
    PagePreviewHost host(moduleKey, circuitId, pageId);
    std::array<int32_t, 4> extents = PageExtents(circuitId, pageId);
    const QString caption = moduleName + QStringLiteral(" - ") +
                            QString::fromUtf8(O_GetName(OM_Object(DB_HierarchyMap(), circuitId)));
    if (printManager) {
        shared::PageSetupObject settings;
        shared::OxlPreview::ShowPrnMgrPreview(ctx, host, extents, caption, 0, 1, 0, 0, 0, settings);
    } else {
        shared::OxlPreview::ShowPreview(ctx, host, extents, caption, 0, 0, 0, 0);
    }
    ctx.forms().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

}  // namespace oxl::outside
