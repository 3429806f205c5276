#pragma once
// The print preview's page model: the printer's geometry in design units, the margins, the print scale
// and how the drawing's extents are tiled onto printer sheets; the assignment of sheets to the views on
// screen and the arithmetic of their layout. No widgets: the window feeds it the print dialog control's
// values.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "oxlshared_export.h"

namespace oxl::shared {

struct PageRecord {  // one per printer sheet, and one per sheet view on screen
    int32_t Page = 0;
    int32_t CentreX = 0;
    int32_t CentreY = 0;
    bool Used = false;
};

class OXLSHARED_EXPORT PageModel {
public:
    // From the caller: the drawing's extents x1, y1, x2, y2 in design units.
    std::array<int32_t, 4> Extents{0, 0, 0, 0};
    // Print scale: one design unit of the drawing is ScaleMult / ScaleDiv design units on paper.
    double ScaleMult = 1.0, ScaleDiv = 1.0;
    // Margins on paper, design units.
    double MarginRight = 0, MarginLeft = 0, MarginTop = 0, MarginBottom = 0;
    int32_t PrinterDpiX = 0, PrinterDpiY = 0;
    double PrintWidth = 0, PrintHeight = 0;  // printable area of one sheet on paper, design units
    int32_t UnitsPerDot = 0;
    int32_t SheetCols = 0, SheetRows = 0, SheetCount = 0;
    std::vector<PageRecord> SheetRecords{PageRecord{}};  // element 0 unused; sheets from 1
    bool CentreMode = false;
    bool NoMargins = false;

    // What the print dialog control holds: margins in the host's length unit, resolution and printable
    // size in dots. The window copies them in before each computation.
    struct ControlValues {
        double marginLeft = 10, marginRight = 10, marginTop = 10, marginBottom = 10;
        int32_t dpiX = 0, dpiY = 0;
        int32_t printableWidthDots = 0, printableHeightDots = 0;
    } control;
    double unitScale = 100000;  // design units per millimetre (GetUnitScale)
    double unitFactor = 1.0;    // the host's length units per millimetre

    void ComputeMargins();
    // false (and nothing changed) for a resolution or printable size of zero.
    bool ReadPrinterMetrics(bool recompute);
    // false (and the sheets as they were) when the printable area or the scale is not positive.
    bool ComputeSheets();
    // The scale that puts the whole drawing on one sheet inside the margins; false (nothing changed)
    // when the drawing has no size or the margins leave no room.
    bool FitToPage();
    int32_t unitsPerDotFor(double mult, double div) const;  // 0 when it cannot be computed
    QString scaleText() const { return ScaleText(ScaleMult, ScaleDiv); }

    // m & ":" & d, each whole number written plainly and any other with the format "#.00".
    static QString ScaleText(double mult, double div);
    static QString ScaleNumber(double value);
};

// Brings a print scale into the allowed form (ratios between 1:50 and 50:1).
OXLSHARED_EXPORT void NormaliseScale(double& m, double& d);

// The run of consecutive sheets that a grid of cols x rows views shows; elements 0..cols*rows.
OXLSHARED_EXPORT std::vector<PageRecord> AssignPagesToViews(int32_t cols, int32_t rows, int32_t currentPage,
                                                            bool restoreMulti, int32_t multiFirstSheet,
                                                            int32_t sheetCount,
                                                            const std::vector<PageRecord>& sheets);

// The arithmetic of laying the sheet views out in a container of W x H pixels for a sheet of
// pw x ph pixels at 100%.
struct ViewLayout {
    bool fellBack = false;  // the fit needed more than zoomMax and took zoomMax instead
    double a = 0, b = 0;    // a view's width and height
    int32_t cols = 1, rows = 1;
    double zoom = 0;
    int32_t zoomTooLarge = 0;
    double offX = 0, offY = 0;
};
OXLSHARED_EXPORT ViewLayout ComputeViewLayout(double W, double H, double pw, double ph, int viewMode,
                                              int32_t cols, int32_t rows, double zoom, double zoomMax,
                                              int32_t colsMax, int32_t rowsMax);

}  // namespace oxl::shared
