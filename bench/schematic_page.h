// The page of the schematic window benchmarks: 2,000 sample-library components with their wires and
// junctions inside a page outline, the view that shows it in a 1920 x 1080 image, and the start of a
// repaint as the windows' paint does it. Needs OXL_TEMPLATE_LIB (the installed template library folder).
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/sample_symbol.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/modwin/rulers.h"

namespace oxl::bench {

constexpr int32_t kMm = 100000;
constexpr int kWidth = 1920, kHeight = 1080;
inline const KViewRecord kView{22000, kWidth, kHeight, 205 * kMm, 165 * kMm, 0};

// A new design "BENCH": the page outline, then 2,000 components in a 50 x 40 grid 8 mm apart, a wire with
// two junctions beside each, all on one net, which it returns.
inline int32_t createComponentGridPage() {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("BENCH", circuit, page);
    const int32_t symbols[] = {loadSampleSymbol("RES"), loadSampleSymbol("CAP"), loadSampleSymbol("NPN")};
    const int32_t outline = -100 - DB_CurPage();
    B_CreateBranch(outline, 4, 0);
    const int32_t corners[5][2] = {{0, 0}, {410 * kMm, 0}, {410 * kMm, 330 * kMm}, {0, 330 * kMm}, {0, 0}};
    int32_t first = 0;
    for (int i = 0; i < 5; ++i) {
        const int32_t j = i == 4 ? first : J_CreateJunction(0, 2, corners[i][0], corners[i][1]);
        if (i == 0) first = j;
        B_InsertRecord(outline, -1, 5, j);
    }
    const int32_t net = N_CreateNet(0, 1, "N");
    for (int i = 0; i < 2000; ++i) {
        const int32_t x = (5 + (i % 50) * 8) * kMm, y = (5 + (i / 50) * 8) * kMm;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "R" + std::to_string(i + 1);
#pragma GCC diagnostic pop
        C_CreateComponent(0, name.c_str(), 1, 0, symbols[i % 3], 1, x, y, 0);
        const int32_t b = B_CreateBranch(0, 1, net);
        B_InsertRecord(b, -1, 5, J_CreateJunction(0, 3, x + 3 * kMm, y));
        B_InsertRecord(b, -1, 5, J_CreateJunction(0, 3, x + 3 * kMm, y + 4 * kMm));
    }
    return net;
}

// The start of a window's repaint of kView: layout nodes, thick pens freed past 32, background, shadow
// bitmap.
inline void openWindowRepaint(int32_t dc) {
    N_SetNodeView(0);
    G_OpenDC(dc, kView, 1);
    if (G_GetThickPens(dc) > 32) G_FreeThickPen(dc, 0, 0);
    G_ChangeBackgroundColor(dc, 63);
    G_CreateShadowBitmap(dc);
}

// The 1920 x 1080 image a repaint draws into, its kernel drawing context and the rulers' view size.
struct RepaintTarget {
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    std::unique_ptr<KDrawSurface> surface = K_ImageSurface(image);
    int32_t dc = G_GetDC(surface.get());
    oxl::shared::RulerSettings rulers = [] {
        oxl::shared::RulerSettings r;
        r.viewWidth = kWidth;
        r.viewHeight = kHeight;
        return r;
    }();
    RepaintTarget() = default;
    RepaintTarget(const RepaintTarget&) = delete;
    RepaintTarget& operator=(const RepaintTarget&) = delete;
    ~RepaintTarget() { G_DeleteDC(dc); }
};

}  // namespace oxl::bench
