/*
 * Turns the printer's metrics, the margins, the drawing's extents and a print scale into a grid of
 * sheets, each with its centre in drawing coordinates. PrintWidth and PrintHeight start at zero,
 * so ReadPrinterMetrics has to fill them before ComputeSheets or FitToPage can succeed. Margins
 * and printable size are lengths on paper while sheet centres are lengths in the drawing, so the
 * scale is applied on the way from one to the other. AssignPagesToViews and ComputeViewLayout then
 * serve the screen and, like NormaliseScale, work on their arguments alone.
 */
#include "shared/preview/page_model.h"

#include <algorithm>
#include <cmath>

#include "platform/compat/numbers.h"

namespace oxl::shared {

using compat::Nearest;

namespace {

bool isWhole(double v) {
    return v == std::floor(v);
}

// Sheets needed for a length a (in sheets): the next whole number up, never fewer than one. A length
// that exceeds a whole number only by the rounding of the tile to whole design units (a drawing fitted to
// one page) needs no further sheet.
int32_t sheetsFor(double a) {
    const double mag = std::fabs(a);
    // 2.5 rounds to 2 and is raised to 3; 2.7 already rounds to 3 and stays there.
    int32_t n = std::abs(Nearest(a));
    if (mag > n + 1e-6) ++n;
    return std::max<int32_t>(n, 1);
}

}  // namespace

void PageModel::ComputeMargins() {
    // Takes precedence over CentreMode, so a drawing without margins is not centred.
    if (NoMargins) {
        MarginRight = MarginLeft = MarginTop = MarginBottom = 2540;
        return;
    }
    if (!CentreMode) {
        // For an inch host unitFactor is 1/25.4, so a margin of 0.5 becomes 0.5 * 25.4 * 100000 =
        // 1270000.
        const double k = unitFactor > 0 ? unitScale / unitFactor : unitScale;
        MarginRight = control.marginRight * k;
        MarginLeft = control.marginLeft * k;
        MarginTop = control.marginTop * k;
        MarginBottom = control.marginBottom * k;
        return;
    }
    if (ScaleDiv <= 0 || ScaleMult <= 0) return;
    const double w = double(Extents[2] - Extents[0]) * ScaleMult / ScaleDiv;
    const double h = double(Extents[3] - Extents[1]) * ScaleMult / ScaleDiv;
    // Half of the paper the scaled drawing leaves free in the present grid: two sheets of 20320000
    // and a drawing of 30480000 at 1:1 give 5080000 a side.
    MarginLeft = MarginRight = (SheetCols * PrintWidth - w) / 2;
    MarginTop = MarginBottom = (SheetRows * PrintHeight - h) / 2;
}

int32_t PageModel::unitsPerDotFor(double mult, double div) const {
    if (mult <= 0 || div <= 0 || PrinterDpiX <= 0) return 0;
    // At 600 dpi, 1:1 gives 2540000 / 600 = 4233 and 1:2 gives 8467.
    return Nearest(div * 2540000.0 / (double(PrinterDpiX) * mult));
}

bool PageModel::ReadPrinterMetrics(bool recompute) {
    ComputeMargins();
    // A printer without resolution or printable area cannot be mapped: keep what was there.
    if (control.dpiX <= 0 || control.dpiY <= 0 || control.printableWidthDots <= 0 ||
        control.printableHeightDots <= 0)
        return false;
    PrinterDpiX = control.dpiX;
    PrinterDpiY = control.dpiY;
    const int32_t perInch = Nearest(unitScale * 25.4);
    // 4800 dots at 600 dpi give 4800 * 2540000 / 600 = 20320000; the product exceeds 32 bits, so
    // plain int32_t arithmetic would overflow.
    PrintWidth = compat::MulDiv(control.printableWidthDots, perInch, PrinterDpiX);
    PrintHeight = compat::MulDiv(control.printableHeightDots, perInch, PrinterDpiY);
    // A result of 0 means the scale is unusable, and the previous value stays.
    if (const int32_t u = unitsPerDotFor(ScaleMult, ScaleDiv)) UnitsPerDot = u;
    if (recompute) return ComputeSheets();
    return true;
}

bool PageModel::ComputeSheets() {
    // Needed again after ReadPrinterMetrics, because centred margins depend on the printable size
    // it has just replaced.
    ComputeMargins();
    if (PrintWidth <= 0 || PrintHeight <= 0 || ScaleMult <= 0 || ScaleDiv <= 0) return false;
    // Paper to drawing units: at 1:2 a 10 mm margin covers 20 mm of the drawing.
    const double mL = MarginLeft * ScaleDiv / ScaleMult;
    const double mT = MarginTop * ScaleDiv / ScaleMult;
    const double mR = MarginRight * ScaleDiv / ScaleMult;
    const double mB = MarginBottom * ScaleDiv / ScaleMult;
    const auto [x1, y1, x2, y2] = Extents;
    // The tile holds the drawing with all four margins, so nothing is printed into the right or bottom
    // margin of the last sheets either.
    const double W = Nearest(double(x2 - x1) + mL + mR);
    const double H = Nearest(double(y2 - y1) + mT + mB);
    // Centred margins are derived from the grid, so an existing grid is kept. SheetCount must
    // equal SheetCols * SheetRows, as it sizes the records that the loops below fill.
    if (!CentreMode || SheetCols < 1 || SheetRows < 1) {
        SheetCols = sheetsFor(W * ScaleMult / ScaleDiv / PrintWidth);
        SheetRows = sheetsFor(H * ScaleMult / ScaleDiv / PrintHeight);
        SheetCount = SheetCols * SheetRows;
    }
    const double sw = ScaleDiv * PrintWidth / ScaleMult;
    const double sh = PrintHeight * ScaleDiv / ScaleMult;
    const double L = Nearest(x1 - mL);
    // Y grows upwards, so the first row hangs from y2 and later rows are subtracted.
    const double T = Nearest(y2 + mT);
    SheetRecords.assign(static_cast<size_t>(SheetCount) + 1, PageRecord{});
    int32_t k = 0;
    for (int32_t r = 1; r <= SheetRows; ++r)
        for (int32_t c = 1; c <= SheetCols; ++c) {
            PageRecord& s = SheetRecords[static_cast<size_t>(++k)];
            // Centres lie at odd multiples of half a sheet: 1/2 for column 1, 3/2 for column 2.
            s.CentreX = Nearest((2 * c - 1) * sw / 2 + L);
            s.CentreY = Nearest(T - (2 * r - 1) * sh / 2);
        }
    return true;
}

bool PageModel::FitToPage() {
    const double w = double(Extents[2] - Extents[0]);
    const double h = double(Extents[3] - Extents[1]);
    ComputeMargins();
    const double uw = PrintWidth - MarginLeft - MarginRight;
    const double uh = PrintHeight - MarginTop - MarginBottom;
    if (uw <= 0 || uh <= 0 || (w <= 0 && h <= 0) || PrinterDpiX <= 0) return false;
    const double rx = w / uw, ry = h / uh;
    // The tighter direction decides: ratios of 2.5 across and 1 down give 1:2.5.
    double div = rx > ry ? rx : ry;
    double mult = 1;
    // Keeps the smaller side at 1, so a ratio of 0.5 becomes 2:1. The division is sound because w
    // or h is positive by now.
    if (div <= 1) {
        mult = 1 / div;
        div = 1;
    }
    ScaleMult = mult;
    ScaleDiv = div;
    UnitsPerDot = unitsPerDotFor(ScaleMult, ScaleDiv);
    return ComputeSheets();
}

QString PageModel::ScaleNumber(double value) {
    return isWhole(value) ? compat::CStr(value) : compat::Format(value, u"#.00");
}

QString PageModel::ScaleText(double mult, double div) {
    return ScaleNumber(mult) + QLatin1Char(':') + ScaleNumber(div);
}

void NormaliseScale(double& m, double& d) {
    // Zero and negative input become 0.01, which keeps the divisions below defined.
    m = std::clamp(m, 0.01, 100.0);
    d = std::clamp(d, 0.01, 100.0);
    if (m / d > 100)
        m = 100 * d;
    else if (d / m > 100)
        d = 100 * m;
    // Moves decimals into the whole part for the remainder tests below: 1:2.5 becomes 100:250.
    while (m < 100 && d < 100) {
        m *= 10;
        d *= 10;
    }
    if (m / d > 50) {
        m = 50;
        d = 1;
    } else if (m / d < 0.02) {
        m = 1;
        d = 50;
    }
    // Reduces only when one side divides the other: 200:100 becomes 2:1 and 100:300 becomes 1:3,
    // but 300:200 stays.
    int32_t a = Nearest(m), b = Nearest(d);
    if (b != 0 && a % b == 0) {
        m = m / d;
        d = 1;
    }
    a = Nearest(m);
    b = Nearest(d);
    if (a != 0 && b % a == 0) {
        d = d / m;
        m = 1;
    }
}

std::vector<PageRecord> AssignPagesToViews(int32_t cols, int32_t rows, int32_t currentPage, bool restoreMulti,
                                           int32_t multiFirstSheet, int32_t sheetCount,
                                           const std::vector<PageRecord>& sheets) {
    const int32_t k = std::max(cols, 1) * std::max(rows, 1);
    int32_t f = currentPage;
    if (restoreMulti && std::abs(multiFirstSheet - currentPage) < k) f = multiFirstSheet;
    std::vector<PageRecord> views(static_cast<size_t>(k) + 1);
    // Moves the run back so the last grid is full: sheet 9 of 10 in four views starts at 7. With
    // fewer sheets than views the start falls below 1 and is raised next.
    if (sheetCount - f < k) f = sheetCount + 1 - k;
    f = std::max(f, 1);
    // The bound comes from the vector itself, whose element 0 is no sheet. Views past it keep Used
    // false and Page 0.
    const int32_t last = static_cast<int32_t>(sheets.size()) - 1;
    for (int32_t i = 1; i <= k; ++i) {
        const int32_t p = f + i - 1;
        if (p > last) break;
        PageRecord& v = views[static_cast<size_t>(i)];
        v = sheets[static_cast<size_t>(p)];
        v.Page = p;
        v.Used = true;
    }
    return views;
}

ViewLayout ComputeViewLayout(double W, double H, double pw, double ph, int viewMode, int32_t cols,
                             int32_t rows, double zoom, double zoomMax, int32_t colsMax, int32_t rowsMax) {
    ViewLayout l;
    l.cols = std::max(cols, 1);
    l.rows = std::max(rows, 1);
    l.zoom = zoom;
    if (pw <= 0 || ph <= 0) return l;  // no sheet to show
    // Mode 0 keeps the grid and finds the zoom; any other mode keeps the zoom and finds the grid.
    if (viewMode == 0) {
        l.a = (W - 10) / l.cols - 20;
        l.b = (H - 10) / l.rows - 20;
        if (l.a / pw < l.b / ph)
            l.b = l.a * ph / pw;
        else
            l.a = l.b * pw / ph;
        // Only the reported zoom is rounded; the view keeps its exact size, such as 276.36 wide at
        // 34.5%, reported as 35.
        const double z = Nearest(l.a * 100 / pw);
        if (z > zoomMax) {
            // The grid would need more than the largest zoom: show it at the largest zoom.
            l.fellBack = true;
            l.zoom = zoomMax;
            l.a = pw * zoomMax / 100;
            l.b = ph * zoomMax / 100;
        } else {
            l.zoom = z;
        }
    } else {
        l.a = pw * zoom / 100;
        l.b = ph * zoom / 100;
        // Taking off a half before rounding drops a partial view: 3.7 becomes 3.2 and then 3.
        l.cols = Nearest((W - 10) / (l.a + 20) - 0.5);
        l.rows = Nearest((H - 10) / (l.b + 20) - 0.5);
        if (l.cols <= 0 || l.rows <= 0) {
            l.zoomTooLarge = 1;
            l.cols = l.rows = 1;
        }
        l.cols = std::min(l.cols, std::max(colsMax, 1));
        l.rows = std::min(l.rows, std::max(rowsMax, 1));
    }
    l.offY = (H - (l.b + 10) * l.rows) / 2;
    // Negative when the views are larger than the container.
    l.offX = (W - (l.a + 10) * l.cols) / 2;
    return l;
}

}  // namespace oxl::shared
