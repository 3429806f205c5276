// The print preview's page model: sheets for given paper, margins and scale, their numbering, the fit to
// one page, scale normalisation, the run of sheets in a grid of views and the layout arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "shared/preview/page_model.h"

using oxl::shared::AssignPagesToViews;
using oxl::shared::ComputeViewLayout;
using oxl::shared::NormaliseScale;
using oxl::shared::PageModel;
using oxl::shared::PageRecord;

namespace {

constexpr int32_t kMm = 100000;        // design units per millimetre
constexpr int32_t kSheetW = 20320000;  // 4800 dots at 600 dpi
constexpr int32_t kSheetH = 25400000;  // 6000 dots at 600 dpi

// A 600 dpi printer with 4800 x 6000 printable dots; margins in millimetres.
PageModel model(double margin = 0) {
    PageModel m;
    m.control.dpiX = m.control.dpiY = 600;
    m.control.printableWidthDots = 4800;
    m.control.printableHeightDots = 6000;
    m.control.marginLeft = m.control.marginRight = m.control.marginTop = m.control.marginBottom = margin;
    return m;
}

}  // namespace

TEST(PageModelTest, PrinterMetricsInDesignUnits) {
    PageModel m = model();
    ASSERT_TRUE(m.ReadPrinterMetrics(true));
    EXPECT_EQ(m.PrintWidth, kSheetW);  // 203.2 mm
    EXPECT_EQ(m.PrintHeight, kSheetH);
    EXPECT_EQ(m.UnitsPerDot, 4233);
    m.ScaleMult = 1;
    m.ScaleDiv = 2;
    ASSERT_TRUE(m.ReadPrinterMetrics(false));
    EXPECT_EQ(m.UnitsPerDot, 8467);

    // An inch host reads the control's margins in inches.
    PageModel inch = model(0.5);
    inch.unitFactor = 1 / 25.4;
    inch.ComputeMargins();
    EXPECT_DOUBLE_EQ(inch.MarginLeft, 0.5 * 25.4 * kMm);
    // Without margins every margin is 2540 whatever the control holds.
    PageModel none = model(10);
    none.NoMargins = true;
    none.ComputeMargins();
    EXPECT_EQ(none.MarginLeft, 2540);
    EXPECT_EQ(none.MarginBottom, 2540);
}

TEST(PageModelTest, ZeroResolutionOrPaperIsRefused) {
    PageModel m = model();
    ASSERT_TRUE(m.ReadPrinterMetrics(true));
    PageModel bad = m;
    bad.control.dpiX = 0;
    EXPECT_FALSE(bad.ReadPrinterMetrics(true));
    EXPECT_EQ(bad.PrintWidth, kSheetW);
    EXPECT_EQ(bad.UnitsPerDot, 4233);
    bad = m;
    bad.control.printableHeightDots = 0;
    EXPECT_FALSE(bad.ReadPrinterMetrics(true));
    // A scale of zero computes no sheets and keeps the last ones.
    bad = m;
    bad.ScaleDiv = 0;
    EXPECT_FALSE(bad.ComputeSheets());
    EXPECT_EQ(bad.SheetCount, m.SheetCount);
    EXPECT_EQ(bad.unitsPerDotFor(1, 0), 0);
}

TEST(PageModelTest, SheetCountsForPaperMarginsAndScale) {
    struct Case {
        const char* what;
        int32_t width, height;
        double margin, mult, div;
        int32_t cols, rows;
        int32_t dotsW = 4800, dotsH = 6000;  // printable dots at 600 dpi
    };
    const Case cases[] = {
        {"exactly one sheet wide", kSheetW, kSheetH / 2, 0, 1, 1, 1, 1},
        {"slightly wider", kSheetW + 1000, kSheetH / 2, 0, 1, 1, 2, 1},
        {"2.5 sheets wide", kSheetW * 5 / 2, kSheetH, 0, 1, 1, 3, 1},
        {"two sheets at 1:2", kSheetW * 2, kSheetH * 2, 0, 1, 2, 1, 1},
        {"half a sheet at 2:1", kSheetW / 2, kSheetH / 2 + 1000, 0, 2, 1, 1, 2},
        {"fits inside the margins", kSheetW - 20 * kMm, kSheetH - 20 * kMm, 10, 1, 1, 1, 1},
        {"runs into the right margin", kSheetW - 19 * kMm, kSheetH - 20 * kMm, 10, 1, 1, 2, 1},
        {"runs into the bottom margin", kSheetW - 20 * kMm, kSheetH - 19 * kMm, 10, 1, 1, 1, 2},
        {"no size at all", 0, 0, 0, 1, 1, 1, 1},
        {"landscape paper takes it across", 250 * kMm, 150 * kMm, 0, 1, 1, 1, 1, 6000, 4800},
        {"A3 printable area", 400 * kMm, 280 * kMm, 10, 1, 1, 2, 1, 7016, 9921},
        {"A3 at 1:2", 800 * kMm, 560 * kMm, 10, 1, 2, 2, 1, 7016, 9921},
    };
    for (const Case& c : cases) {
        PageModel m = model(c.margin);
        m.control.printableWidthDots = c.dotsW;
        m.control.printableHeightDots = c.dotsH;
        m.ScaleMult = c.mult;
        m.ScaleDiv = c.div;
        m.Extents = {-1000, -2000, -1000 + c.width, -2000 + c.height};
        ASSERT_TRUE(m.ReadPrinterMetrics(true)) << c.what;
        EXPECT_EQ(m.SheetCols, c.cols) << c.what;
        EXPECT_EQ(m.SheetRows, c.rows) << c.what;
        EXPECT_EQ(m.SheetCount, c.cols * c.rows) << c.what;
        EXPECT_EQ(m.SheetRecords.size(), size_t(c.cols * c.rows + 1)) << c.what;
    }
}

TEST(PageModelTest, SheetsAreNumberedRowByRowFromTheTopLeft) {
    PageModel m = model(10);
    m.Extents = {0, 0, kSheetW * 5 / 2, kSheetH * 3 / 2};  // 3 x 2 sheets
    ASSERT_TRUE(m.ReadPrinterMetrics(true));
    ASSERT_EQ(m.SheetCols, 3);
    ASSERT_EQ(m.SheetRows, 2);
    const auto& s = m.SheetRecords;
    // The drawing's top left corner lies inside the first sheet's margins.
    EXPECT_EQ(s[1].CentreX, kSheetW / 2 - 10 * kMm);
    EXPECT_EQ(s[1].CentreY, kSheetH * 3 / 2 + 10 * kMm - kSheetH / 2);
    EXPECT_EQ(s[2].CentreX - s[1].CentreX, kSheetW);
    EXPECT_EQ(s[3].CentreX - s[1].CentreX, 2 * kSheetW);  // top right
    EXPECT_EQ(s[3].CentreY, s[1].CentreY);
    EXPECT_EQ(s[4].CentreX, s[1].CentreX);  // bottom left
    EXPECT_EQ(s[1].CentreY - s[4].CentreY, kSheetH);
    EXPECT_EQ(s[6].CentreX, s[3].CentreX);

    // At 1:2 a sheet covers twice the drawing.
    m.ScaleDiv = 2;
    ASSERT_TRUE(m.ComputeSheets());
    EXPECT_EQ(m.SheetCount, 2);
    EXPECT_EQ(m.SheetRecords[2].CentreX - m.SheetRecords[1].CentreX, 2 * kSheetW);
}

TEST(PageModelTest, CentreModeCentresTheDrawingInItsSheets) {
    PageModel m = model(10);
    m.Extents = {1000, 1000, 1000 + kSheetW * 3 / 2, 1000 + kSheetH / 2};
    ASSERT_TRUE(m.ReadPrinterMetrics(true));
    ASSERT_EQ(m.SheetCols, 2);
    ASSERT_EQ(m.SheetRows, 1);
    m.CentreMode = true;
    ASSERT_TRUE(m.ComputeSheets());
    EXPECT_EQ(m.SheetCount, 2);
    EXPECT_DOUBLE_EQ(m.MarginLeft, m.MarginRight);
    EXPECT_DOUBLE_EQ(m.MarginTop, m.MarginBottom);
    const int32_t border = (m.SheetRecords[1].CentreX + m.SheetRecords[2].CentreX) / 2;
    EXPECT_NEAR(border, 1000 + kSheetW * 3 / 4, 1);
    EXPECT_NEAR(m.SheetRecords[1].CentreY, 1000 + kSheetH / 4, 1);
}

TEST(PageModelTest, FitToPageFindsTheScale) {
    const double usableW = kSheetW - 20.0 * kMm, usableH = kSheetH - 20.0 * kMm;
    struct Case {
        const char* what;
        double width, height;
        const char* text;
    };
    const Case cases[] = {
        {"half as wide, less than half as high", usableW / 2, usableH / 3, "2:1"},
        {"2.5 times too wide", usableW * 2.5, usableH, "1:2.50"},
        {"exactly the usable area", usableW, usableH, "1:1"},
        {"too high limits", usableW / 4, usableH * 4, "1:4"},
    };
    for (const Case& c : cases) {
        PageModel m = model(10);
        m.Extents = {0, 0, int32_t(std::lround(c.width)), int32_t(std::lround(c.height))};
        ASSERT_TRUE(m.ReadPrinterMetrics(true)) << c.what;
        ASSERT_TRUE(m.FitToPage()) << c.what;
        EXPECT_EQ(m.scaleText(), c.text) << c.what;
        EXPECT_EQ(m.SheetCount, 1) << c.what;  // the fitted drawing is one sheet
        EXPECT_EQ(m.UnitsPerDot, m.unitsPerDotFor(m.ScaleMult, m.ScaleDiv)) << c.what;
    }
    // Nothing to fit, or margins that leave no room: refused, the scale stays.
    PageModel empty = model(10);
    ASSERT_TRUE(empty.ReadPrinterMetrics(true));
    EXPECT_FALSE(empty.FitToPage());
    EXPECT_EQ(empty.scaleText(), "1:1");
    PageModel full = model(102);  // 204 mm of margins across a 203.2 mm sheet
    full.Extents = {0, 0, 1000, 1000};
    ASSERT_TRUE(full.ReadPrinterMetrics(true));
    EXPECT_FALSE(full.FitToPage());
    EXPECT_EQ(full.ScaleMult, 1);
    EXPECT_EQ(full.ScaleDiv, 1);
}

TEST(PageModelTest, ScaleNormalisation) {
    struct Case {
        double m, d;
        const char* text;
    };
    const Case cases[] = {
        {2, 1, "2:1"},     {1, 3, "1:3"},    {1, 1, "1:1"},    {3, 2, "300:200"},
        {0, 5, "1:50"},    {200, 1, "50:1"}, {1, 100, "1:50"}, {7, 1, "7:1"},
        {2, 3, "200:300"}, {2, 2, "1:1"},    {-4, 1, "1:50"},  {1, 2.5, "100:250"},
    };
    for (const Case& c : cases) {
        double m = c.m, d = c.d;
        NormaliseScale(m, d);
        EXPECT_EQ(PageModel::ScaleText(m, d), c.text) << c.m << ":" << c.d;
        EXPECT_GE(m / d, 0.02 - 1e-12);
        EXPECT_LE(m / d, 50 + 1e-12);
    }
    EXPECT_EQ(PageModel::ScaleText(1, 0.5), "1:.50");
}

TEST(PageModelTest, SheetsAssignedToViews) {
    auto sheets = [](int n) {
        std::vector<PageRecord> s(size_t(n) + 1);
        for (int i = 1; i <= n; ++i) s[size_t(i)].CentreX = i * 100;
        return s;
    };
    struct Case {
        const char* what;
        int cols, rows, current, count;
        bool restore;
        int multiFirst;
        std::vector<int> pages;  // 0: the view stays hidden
    };
    const Case cases[] = {
        {"one view", 1, 1, 3, 10, false, 0, {3}},
        {"grid from the current sheet", 2, 2, 5, 10, false, 0, {5, 6, 7, 8}},
        {"last grid is full", 2, 2, 9, 10, false, 0, {7, 8, 9, 10}},
        {"fewer sheets than views", 2, 2, 1, 3, false, 0, {1, 2, 3, 0}},
        {"back to the run shown before", 2, 2, 6, 10, true, 5, {5, 6, 7, 8}},
        {"run shown before no longer holds the sheet", 2, 2, 9, 12, true, 5, {9, 10, 11, 12}},
        {"three across", 3, 1, 4, 6, false, 0, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        const auto s = sheets(c.count);
        const auto v = AssignPagesToViews(c.cols, c.rows, c.current, c.restore, c.multiFirst, c.count, s);
        ASSERT_EQ(v.size(), c.pages.size() + 1) << c.what;
        EXPECT_FALSE(v[0].Used) << c.what;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(v[i + 1].Used, c.pages[i] != 0) << c.what << " view " << i + 1;
            EXPECT_EQ(v[i + 1].Page, c.pages[i]) << c.what << " view " << i + 1;
            if (c.pages[i]) {
                EXPECT_EQ(v[i + 1].CentreX, c.pages[i] * 100) << c.what;
            }
        }
    }
}

TEST(PageModelTest, ViewLayoutArithmetic) {
    // Fit a 2 x 2 grid into 1010 x 810 pixels for an 800 x 1100 pixel sheet: the height limits.
    auto fit = ComputeViewLayout(1010, 810, 800, 1100, 0, 2, 2, 50, 250, 8, 4);
    EXPECT_FALSE(fit.fellBack);
    EXPECT_NEAR(fit.a, 276.36, 0.01);
    EXPECT_EQ(fit.b, 380);
    EXPECT_EQ(fit.zoom, 35);
    EXPECT_EQ(fit.cols, 2);

    // A fit that needs more than the largest zoom shows the grid at the largest zoom.
    auto big = ComputeViewLayout(2000, 2000, 100, 100, 0, 1, 1, 50, 250, 8, 4);
    EXPECT_TRUE(big.fellBack);
    EXPECT_EQ(big.zoom, 250);
    EXPECT_EQ(big.a, 250);
    EXPECT_EQ(big.offX, (2000 - 260) / 2.0);

    // Fixed zoom 250% on a small window: not one sheet fits.
    auto tooLarge = ComputeViewLayout(400, 300, 800, 1100, 1, 1, 1, 250, 250, 8, 4);
    EXPECT_EQ(tooLarge.zoomTooLarge, 1);
    EXPECT_EQ(tooLarge.cols, 1);
    EXPECT_EQ(tooLarge.rows, 1);
    EXPECT_LT(tooLarge.offX, 0);

    // Exactly three views fit across: (W - 10) / (a + 20) = 3.0 gives 2 columns (2.5 to the even 2).
    auto three = ComputeViewLayout(3 * 120 + 10, 2000, 100, 100, 1, 1, 1, 100, 250, 8, 4);
    EXPECT_EQ(three.cols, 2);
    EXPECT_EQ(three.zoomTooLarge, 0);
    // Many small sheets are cut to the largest grid.
    auto many = ComputeViewLayout(5000, 5000, 100, 100, 1, 1, 1, 10, 250, 8, 4);
    EXPECT_EQ(many.cols, 8);
    EXPECT_EQ(many.rows, 4);
}
