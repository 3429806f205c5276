#pragma once
// The print dialog control (O2kDlg) over QPrinter: printer and page set-up through the interaction
// service, margins kept in millimetres, printable size and resolution of the chosen printer, and the
// document: the control starts it, breaks its pages and ends it. Print to file writes PDF.
#include <QObject>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <memory>

#include "oxl_forms_export.h"
#include "oxlkrn/draw.h"

namespace oxl::forms {

class FormHost;

class OXL_FORMS_EXPORT PrintDialogControl : public QObject {
    Q_OBJECT
public:
    explicit PrintDialogControl(FormHost& host, QObject* parent = nullptr);
    ~PrintDialogControl() override;

    int Unit = 1;  // length unit of the page set-up dialog: 0 inches, 1 millimetres
    int Scale() const { return scale_; }
    void setScale(int mode);  // 3 printer dots, 5 inches, 6 millimetres
    float MarginLeft() const { return fromMm(marginMm_[0]); }
    void setMarginLeft(float v) { marginMm_[0] = toMm(v); }
    float MarginRight() const { return fromMm(marginMm_[1]); }
    void setMarginRight(float v) { marginMm_[1] = toMm(v); }
    float MarginTop() const { return fromMm(marginMm_[2]); }
    void setMarginTop(float v) { marginMm_[2] = toMm(v); }
    float MarginBottom() const { return fromMm(marginMm_[3]); }
    void setMarginBottom(float v) { marginMm_[3] = toMm(v); }
    int Orientation = 1;  // 1 portrait, 2 landscape
    int PaperSize = 9;    // 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5 ...
    QString PaperSizeString = QStringLiteral("A4 sheet, 210- by 297-millimeters");
    bool PrintToFile = false;
    QString PrintFileName;
    QString InitDir, DefaultExt, Filter, DialogTitle;
    bool CancelError = false;
    int Flags =
        0;  // 262147 print dialog; 64 printer set-up; low two bits afterwards: 0 all, 1 selection, 2 pages
    int FromPage = 1, ToPage = 1, Min = 1, Max = 1;

    // The chosen printer; with none, where the job goes instead (a PDF file).
    QString printerName() const { return printerName_.isEmpty() ? QStringLiteral("PDF file") : printerName_; }
    void setPrinterName(const QString& name) { printerName_ = name; }
    int printableWidth() const;  // in the units of Scale
    int printableHeight() const;
    int dpiX() const;
    int dpiY() const;
    bool ShowPrinter();  // printer set-up (Flags 64) or print dialog; false when cancelled
    bool ShowPageSetup();
    // false: nothing to print (a cancelled file choice, a printer that cannot start). Without a printer
    // the job goes to a file, chosen as for print to file.
    bool StartDoc(const QString& name);
    bool choiceCancelled() const {
        return choiceCancelled_;
    }  // the last StartDoc's file choice was cancelled
    void NewPage();
    void EndDoc();  // harmless when no document is open
    bool docOpen() const { return painter_.isActive(); }
    QString outputFile() const { return outputFile_; }  // the file of the last document ("" on a printer)
    KDrawSurface* hDC() { return surface_.get(); }      // exists for the control's whole life

    // Paper code names and sizes (millimetres); A4 for an unknown code.
    static QString paperSizeText(int code);
    static QPageSize pageSizeOf(int code);
    // A file choice that asks for PostScript is offered as PDF.
    static QString pdfFilter(const QString& filter);
    static QString pdfExtension(const QString& ext);

private:
    class Surface;
    float fromMm(float mm) const;
    float toMm(float v) const;
    QSize printableDots() const;
    int scale_ = 6;
    float marginMm_[4] = {10, 10, 10, 10};
    QString printerName_;
    QString outputFile_;
    bool choiceCancelled_ = false;
    FormHost& host_;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    std::unique_ptr<KDrawSurface> surface_;
};

}  // namespace oxl::forms
