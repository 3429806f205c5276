#pragma once
// Drawing of design objects into views and printers, help and cursors. Everything here runs on the
// user-interface thread, throws nothing and returns 0 on failure, like the rest of the kernel.
//
// A drawing context (G_GetDC) is bound to one KDrawSurface. The kernel never paints inside a Qt paint
// event: it draws into the surface's base image (and its preview group during overlay passes) and calls
// present() where the picture must show what was drawn.
#include <QCursor>
#include <QRgb>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>

#include "oxlkrn/records.h"
#include "oxlkrn_export.h"

class QImage;
class QPainter;
class QPrinter;
class QWidget;

class OXLKRN_EXPORT KDrawSurface {  // what a drawing context draws on
public:
    virtual ~KDrawSurface() = default;
    virtual QSize pixelSize() const = 0;     // drawing area in pixels (printer: printable dots)
    virtual double dotsPerInch() const = 0;  // 96 for screens, the printer's resolution for printers
    virtual QPainter&
    basePainter() = 0;  // painter on the base image whenever the kernel draws (also between passes)
    virtual QPainter* groupPainter() = 0;  // the preview group, shown XOR-ed over the base image;
                                           // nullptr for printers and image surfaces
    virtual void clearGroup() = 0;  // empties the preview group (overlay pass opened, G_CloseDC(dc, 1))
    virtual void clear(QRgb background) = 0;  // base image filled with the background; preview group emptied
    virtual void present() = 0;  // "show what was drawn": screens update, images and printers nothing
};

// Surfaces the kernel supplies; the caller owns both, beyond their contexts. An image surface draws into
// the caller's image (use QImage::Format_RGB32 so that exclusive drawing is exact) and has no preview
// group. A printer surface opens its painter on the printer at the first pass (which starts the document);
// its owner calls printer.newPage() between sheets, and destroying the surface ends the document.
OXLKRN_EXPORT std::unique_ptr<KDrawSurface> K_ImageSurface(QImage& image);
OXLKRN_EXPORT std::unique_ptr<KDrawSurface> K_PrinterSurface(QPrinter& printer);

// contexts and passes
OXLKRN_EXPORT int32_t G_GetDC(KDrawSurface* surface);
OXLKRN_EXPORT int32_t G_DeleteDC(int32_t dc);
OXLKRN_EXPORT int32_t G_OpenDC(int32_t dc, const KViewRecord& view, int32_t mode);
OXLKRN_EXPORT int32_t G_CloseDC(int32_t dc, int32_t show);
OXLKRN_EXPORT int32_t G_ChangeBackgroundColor(int32_t dc, int32_t colour);
OXLKRN_EXPORT int32_t G_CreateShadowBitmap(int32_t dc);
OXLKRN_EXPORT int32_t G_GetThickPens(int32_t dc);
OXLKRN_EXPORT int32_t G_FreeThickPen(int32_t dc, int32_t r1, int32_t r2);
OXLKRN_EXPORT int32_t G_CopyToClipBoard(int32_t dc);
OXLKRN_EXPORT int32_t G_CopyScreen(QWidget* window, int32_t left, int32_t top, int32_t right, int32_t bottom);

// pen and mode
OXLKRN_EXPORT int32_t G_SetDrawMode(int32_t dc, int32_t mode);
// The context's current draw mode (-1: no such context); engines drawing for a module read its bits.
OXLKRN_EXPORT int32_t G_GetDrawMode(int32_t dc);
OXLKRN_EXPORT int32_t G_SetColor(int32_t dc, int32_t colour);
OXLKRN_EXPORT int32_t G_SetRgbColor(int32_t dc, QRgb rgb);  // an explicit colour (thermal maps, legends)
OXLKRN_EXPORT int32_t G_SetStyle(int32_t dc, int32_t style);
OXLKRN_EXPORT int32_t G_SetWidth(int32_t dc, int32_t width);
OXLKRN_EXPORT int32_t G_SetTextMode(int32_t dc, int32_t angle, int32_t size1, int32_t size2);
OXLKRN_EXPORT int32_t G_SetTextMirror(int32_t dc, int32_t on);

// primitives and conversions (design units unless stated)
OXLKRN_EXPORT int32_t G_Line(int32_t dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
OXLKRN_EXPORT int32_t G_MoveTo(int32_t dc, int32_t x, int32_t y);
OXLKRN_EXPORT int32_t G_LineTo(int32_t dc, int32_t x, int32_t y);
OXLKRN_EXPORT int32_t G_Rectangle(int32_t dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle);
OXLKRN_EXPORT int32_t G_Square(int32_t dc, int32_t x, int32_t y, int32_t size);
OXLKRN_EXPORT int32_t G_Circle(int32_t dc, int32_t x, int32_t y, int32_t r);
OXLKRN_EXPORT int32_t G_Triangle(int32_t dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                 int32_t y3);
OXLKRN_EXPORT int32_t G_Text(int32_t dc, int32_t x, int32_t y, const char* text);
OXLKRN_EXPORT int32_t G_PixelText(int32_t dc, int32_t x, int32_t y, const char* text);
OXLKRN_EXPORT int32_t G_GetTextSize(int32_t size1, int32_t size2, int32_t chars, int32_t extent[2]);
OXLKRN_EXPORT int32_t G_DPtoLP(int32_t dc, KPoint& p);
OXLKRN_EXPORT int32_t G_LPtoDP(int32_t dc, KPoint& p);
OXLKRN_EXPORT int32_t G_DrawGrid(int32_t dc, const KRect& pixels, int32_t spacing, int32_t shown);
OXLKRN_EXPORT int32_t G_GetGridMode(int32_t dc);
OXLKRN_EXPORT int32_t G_SetGridMode(int32_t dc, int32_t mode);
OXLKRN_EXPORT int32_t G_AngleAdj(int32_t angle);
OXLKRN_EXPORT int32_t G_PtoR(int32_t length, int32_t degrees, int32_t xy[2]);
OXLKRN_EXPORT int32_t G_VectorFontLoad(const char* path);
// Writes the font in use in the format G_VectorFontLoad reads (the installation data generator); 1, or 0
// when the file cannot be written.
OXLKRN_EXPORT int32_t K_VectorFontWrite(const char* path);

// help and cursors
OXLKRN_EXPORT void K_SetHelpHandler(std::function<int32_t(QWidget*, const char*, int32_t)> handler);
OXLKRN_EXPORT int32_t H_DispTopic(QWidget* owner, const char* helpFile, int32_t context);
OXLKRN_EXPORT int32_t G_SelectCur(int32_t n);
OXLKRN_EXPORT QCursor G_Cursor(int32_t cursor);  // the Qt cursor of a kernel cursor handle
OXLKRN_EXPORT int32_t G_DelCur(int32_t cursor);

// What the families draw, in the current pass, on the current page or board, in category or layer
// colours unless draw-mode bit 8 asks for the pen colour. A call made with draw-mode bit 2 or 16 undoes
// itself when repeated.
OXLKRN_EXPORT int32_t S_DrawSymbol(int32_t dc, int32_t id, int32_t mode, int32_t flags);
OXLKRN_EXPORT int32_t S_DrawItem(int32_t dc, int32_t id, int32_t index);
OXLKRN_EXPORT int32_t I_DrawItem(int32_t dc, int32_t item);
OXLKRN_EXPORT int32_t C_DrawComponent(int32_t dc, int32_t id);
OXLKRN_EXPORT int32_t C_DrawAllComponents(int32_t dc, int32_t selector);
OXLKRN_EXPORT int32_t C_DrawCompText(int32_t dc, int32_t id, int32_t index);
OXLKRN_EXPORT int32_t L_DrawComponent(int32_t dc, int32_t id);
OXLKRN_EXPORT int32_t L_DrawAllComponents(int32_t dc, int32_t selector);
OXLKRN_EXPORT int32_t N_DrawAllNodes(int32_t dc, int32_t selector);
OXLKRN_EXPORT int32_t N_DrawNetNodes(int32_t dc, int32_t net, int32_t selector);
OXLKRN_EXPORT int32_t N_DrawNetRatsnest(int32_t dc, int32_t net, int32_t option, int32_t flag);
OXLKRN_EXPORT int32_t B_DrawRecords(int32_t dc, int32_t branch, int32_t first, int32_t last);
OXLKRN_EXPORT int32_t B_DrawAllRecords(int32_t dc, int32_t branch, int32_t selector);
OXLKRN_EXPORT int32_t B_DrawBranchAllTexts(int32_t dc, int32_t branch, int32_t selector);
OXLKRN_EXPORT int32_t B_DrawBranchText(int32_t dc, int32_t branch, int32_t index);
OXLKRN_EXPORT int32_t B_DrawAllJunctions(int32_t dc, int32_t branch, int32_t selector);
OXLKRN_EXPORT int32_t B_DrawAllBranchMask(int32_t dc, int32_t a, int32_t b, int32_t scope);
OXLKRN_EXPORT int32_t J_DrawAllJunctions(int32_t dc, int32_t selector);
OXLKRN_EXPORT int32_t T_DrawAllRecords(int32_t dc, int32_t trace, int32_t selector);
OXLKRN_EXPORT int32_t T_DrawAllTraceMask(int32_t dc, int32_t a, int32_t b);
OXLKRN_EXPORT int32_t T_DrawLayoutText(int32_t dc, int32_t index);
OXLKRN_EXPORT int32_t T_DrawLayoutAllTexts(int32_t dc, int32_t selector);
OXLKRN_EXPORT int32_t V_DrawAllVias(int32_t dc, int32_t selector);
