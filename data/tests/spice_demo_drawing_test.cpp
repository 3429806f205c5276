// The SPICE sample's pages and the packed large design drawn by the kernel's family calls on the editors'
// picture format and, stroke by stroke through the raster engine, on another format: the same picture, at
// the whole page's view, at a larger window's and zoomed in.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <string>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

namespace {

int generate(const QString& folder, const QStringList& extra) {
    QProcess p;
    p.start(
        QStringLiteral(OXL_DATA_GENERATOR),
        QStringList{QStringLiteral("spicedemo"), folder, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                    QStringLiteral(OXL_TEMPLATE_DIR "/LIB")} +
            extra);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
}

// Draws the current page as the editors do (components, wires with their texts, junctions, the outline)
// into `image` with the view centred on `frame` at `scale` design units a pixel.
void drawPage(QImage& image, const KRect& frame, int32_t scale) {
    auto surface = K_ImageSurface(image);
    const int32_t dc = G_GetDC(surface.get());
    const KViewRecord view{
        scale, image.width(), image.height(), (frame.x1 + frame.x2) / 2, (frame.y1 + frame.y2) / 2, 0};
    ASSERT_EQ(G_OpenDC(dc, view, 1), 1);
    G_ChangeBackgroundColor(dc, 63);
    C_DrawAllComponents(dc, 1);
    B_DrawAllBranchMask(dc, 1, 1, 1);
    J_DrawAllJunctions(dc, 1);
    G_SetColor(dc, 61);
    B_DrawAllRecords(dc, -100 - DB_CurPage(), 1);
    G_CloseDC(dc, 1);
    G_DeleteDC(dc);
}

int inkOf(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != background;
    return n;
}

// Every page of every circuit of the design in `file`; the pages drawn with some ink.
int comparePages(const QString& file) {
    if (DB_LoadDataBase(QFile::encodeName(file).constData()) == 0) return 0;
    // Distinct colours for the drawing categories, white behind them.
    uint8_t saved[64];
    std::memcpy(saved, E_SysTable(1), sizeof saved);
    for (int i = 0; i < 64; ++i) E_SysTable(1)[i] = uint8_t(1 + i % 14);
    E_SysTable(1)[31] = 15;
    E_SysTable(1)[63] = 15;
    int drawn = 0;
    const int32_t circuits = DB_HierarchyMap();
    int32_t pos = OM_GetFirst(circuits);
    while (const int32_t circuit = OM_SearchMask(circuits, pos, 0, 0)) {
        if (DB_SetCurHier(circuit) == 0) continue;
        const int32_t pages = DB_PageMap();
        int32_t at = OM_GetFirst(pages);
        while (const int32_t page = OM_SearchMask(pages, at, 0, 0)) {
            KRect frame{};
            if (DB_SetCurPage(page) == 0 || B_FrameBranchLines(-100 - page, -1, frame) == 0) continue;
            SCOPED_TRACE(std::to_string(circuit) + "/" + std::to_string(page));
            const int32_t w = frame.x2 - frame.x1, h = frame.y2 - frame.y1;
            for (const QSize size : {QSize(704, 680), QSize(1280, 1000)}) {
                const int32_t whole = std::max(w / (size.width() - 20), h / (size.height() - 20)) + 1;
                for (const int32_t scale : {whole, whole / 4 + 1}) {
                    QImage editor(size, QImage::Format_RGB32), plain(size, QImage::Format_RGB888);
                    drawPage(editor, frame, scale);
                    drawPage(plain, frame, scale);
                    EXPECT_EQ(editor, plain.convertToFormat(QImage::Format_RGB32))
                        << size.width() << " " << scale;
                    drawn += inkOf(editor) > 1000;
                }
            }
        }
    }
    std::memcpy(E_SysTable(1), saved, sizeof saved);
    DB_DiscardDataBase();
    return drawn;
}

TEST(SpiceDemoDrawing, PagesAreDrawnAsTheRasterEngineDrawsEachStroke) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = dir.filePath(QStringLiteral("sample")),
                  packed = dir.filePath(QStringLiteral("packed"));
    ASSERT_EQ(generate(sample, {}), 0);
    ASSERT_EQ(generate(packed, {QStringLiteral("2000"), QStringLiteral("packed")}), 0);
    EXPECT_GE(comparePages(sample + QStringLiteral("/SPICEDEMO.OPB")), 8);
    EXPECT_GE(comparePages(packed + QStringLiteral("/SPICEDEMO.OPB")), 8);
}

}  // namespace
