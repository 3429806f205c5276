/*
 * Collects printer, paper, margin and file choices through the host's dialogs and turns them into
 * a job painted on a QPrinter. StartDoc sets up the printer and opens the painter, NewPage breaks
 * pages and EndDoc closes the painter; the surface from hDC hands out that same painter, which is
 * active only in between. Margins are stored in millimetres and converted by the current scale
 * when read or set. Resolution and printable size come from the platform's printer metrics, with
 * PDF values where these report nothing.
 */
#include "platform/forms/controls/print_dialog.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <cmath>

#include "platform/forms/form.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"

namespace oxl::forms {

namespace {

constexpr int kPdfDpi = 600;  // resolution of the PDF printer used for files and when no printer exists

// Ties a PaperSize code to Qt's page id and to the text kept in PaperSizeString.
struct Paper {
    int code;
    QPageSize::PageSizeId id;
    const char* text;
};
constexpr Paper kPapers[] = {
    {1, QPageSize::Letter, "Letter, 8 1/2- by 11-inches"},
    {3, QPageSize::Tabloid, "Tabloid, 11- by 17-inches"},
    {5, QPageSize::Legal, "Legal, 8 1/2- by 14-inches"},
    {8, QPageSize::A3, "A3 sheet, 297- by 420-millimeters"},
    {9, QPageSize::A4, "A4 sheet, 210- by 297-millimeters"},
    {11, QPageSize::A5, "A5 sheet, 148- by 210-millimeters"},
    {12, QPageSize::B4, "B4 sheet, 250- by 354-millimeters"},
    {13, QPageSize::B5, "B5 sheet, 182- by 257-millimeters"},
};

const Paper& paperOf(int code) {
    for (const Paper& p : kPapers)
        if (p.code == code) return p;
    // Index 4 is the A4 row, the fallback for unknown codes; a row inserted above it would change
    // the fallback.
    return kPapers[4];
}

// With no printer name or no platform the metrics are default ones; callers take values of zero or
// less as unknown and use their own.
os::PrinterMetrics metricsOf(const QString& printer) {
    if (printer.isEmpty() || !os::Platform::hasCurrent()) return {};
    return os::Platform::current().printerMetrics(printer);
}

}  // namespace

// The printer surface of the control: paints only between StartDoc and EndDoc, through the control's
// painter; no preview group, nothing to present.
class PrintDialogControl::Surface final : public KDrawSurface {
public:
    explicit Surface(PrintDialogControl& c) : c_(c) {}
    // Asked of the control on each call, so a change of printer, paper or orientation takes effect
    // without a new surface.
    QSize pixelSize() const override { return c_.printableDots(); }
    double dotsPerInch() const override { return c_.dpiX(); }
    QPainter& basePainter() override { return c_.painter_; }
    QPainter* groupPainter() override { return nullptr; }
    void clearGroup() override {}
    void clear(QRgb) override {}
    void present() override {}

private:
    PrintDialogControl& c_;
};

PrintDialogControl::PrintDialogControl(FormHost& host, QObject* parent)
    : QObject(parent), host_(host), surface_(std::make_unique<Surface>(*this)) {
    // The first printer listed becomes the chosen one. If there is none the name stays empty, and
    // StartDoc then prints to a file.
    if (os::Platform::hasCurrent()) {
        const QStringList printers = os::Platform::current().printerNames();
        if (!printers.isEmpty()) printerName_ = printers.first();
    }
}

PrintDialogControl::~PrintDialogControl() {
    // Closes a job left open while its printer still exists.
    EndDoc();
}

void PrintDialogControl::setScale(int mode) {
    // Other modes are ignored and the scale stays as it was.
    if (mode == 3 || mode == 5 || mode == 6) scale_ = mode;
}

// A 10 mm margin at 600 dpi reads as 10 / 25.4 * 600 = 236.2 dots in scale 3 and as 0.39 inches in
// scale 5.
float PrintDialogControl::fromMm(float mm) const {
    switch (scale_) {
        case 3:
            return static_cast<float>(mm / 25.4 * dpiX());
        case 5:
            return static_cast<float>(mm / 25.4);
        default:
            return mm;
    }
}

// The inverse of fromMm: a value set and read in the same scale comes back the same, apart from
// float rounding.
float PrintDialogControl::toMm(float v) const {
    switch (scale_) {
        case 3:
            return dpiX() > 0 ? static_cast<float>(v * 25.4 / dpiX()) : 0.0f;
        case 5:
            return static_cast<float>(v * 25.4);
        default:
            return v;
    }
}

int PrintDialogControl::dpiX() const {
    const os::PrinterMetrics m = metricsOf(printerName_);
    return m.dpiX > 0 ? m.dpiX : kPdfDpi;
}

int PrintDialogControl::dpiY() const {
    const os::PrinterMetrics m = metricsOf(printerName_);
    return m.dpiY > 0 ? m.dpiY : kPdfDpi;
}

// A4 without metrics at 600 dpi gives 210 / 25.4 * 600 = 4961 by 7016 dots. Both sources are taken
// as portrait and swapped for landscape, giving 7016 by 4961.
QSize PrintDialogControl::printableDots() const {
    const os::PrinterMetrics m = metricsOf(printerName_);
    QSize dots;
    if (m.printableWidthDots > 0 && m.printableHeightDots > 0) {
        dots = QSize(m.printableWidthDots, m.printableHeightDots);
    } else {  // the PDF printer prints the whole sheet
        const QSizeF mm = pageSizeOf(PaperSize).size(QPageSize::Millimeter);
        dots = QSize(static_cast<int>(std::lround(mm.width() / 25.4 * dpiX())),
                     static_cast<int>(std::lround(mm.height() / 25.4 * dpiY())));
    }
    if (Orientation == 2) dots.transpose();
    return dots;
}

int PrintDialogControl::printableWidth() const {
    const int dots = printableDots().width();
    // Dots are returned directly; other scales go through millimetres and are rounded to whole
    // units, so 4961 dots at 600 dpi become 210 mm or 8 inches.
    return scale_ == 3 ? dots
                       : static_cast<int>(std::lround(fromMm(static_cast<float>(dots * 25.4 / dpiX()))));
}

int PrintDialogControl::printableHeight() const {
    const int dots = printableDots().height();
    return scale_ == 3 ? dots
                       : static_cast<int>(std::lround(fromMm(static_cast<float>(dots * 25.4 / dpiY()))));
}

QString PrintDialogControl::paperSizeText(int code) {
    return QString::fromLatin1(paperOf(code).text);
}

QPageSize PrintDialogControl::pageSizeOf(int code) {
    return QPageSize(paperOf(code).id);
}

// Keeps the caller's form: ".PS" becomes ".pdf" and "ps" becomes "pdf". Any other extension is
// returned as given, blanks included.
QString PrintDialogControl::pdfExtension(const QString& ext) {
    QString e = ext.trimmed();
    const bool dot = e.startsWith(QLatin1Char('.'));
    if (e.mid(dot ? 1 : 0).compare(QLatin1String("ps"), Qt::CaseInsensitive) == 0)
        return dot ? QStringLiteral(".pdf") : QStringLiteral("pdf");
    return ext;
}

// The filter is a list of text and pattern pairs. The first PostScript pair becomes the PDF pair
// and later ones are dropped: "PS|*.ps|All|*.*" gives "PDF files (*.pdf)|*.pdf|All|*.*".
QString PrintDialogControl::pdfFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    bool pdf = false;
    // The word boundary keeps patterns such as *.psd from matching.
    const QRegularExpression ps(QStringLiteral("\\*\\.ps\\b"), QRegularExpression::CaseInsensitiveOption);
    // A last text without a pattern is left out, and an empty filter stays empty.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i + 1].contains(ps)) {
            if (!pdf) out << QStringLiteral("PDF files (*.pdf)") << QStringLiteral("*.pdf");
            pdf = true;
            continue;
        }
        out << parts[i] << parts[i + 1];
    }
    return out.join(QLatin1Char('|'));
}

bool PrintDialogControl::ShowPrinter() {
    ui::PrintDialogRequest req;
    req.title = DialogTitle;
    req.printerName = printerName_;
    req.fromPage = FromPage;
    req.toPage = ToPage;
    req.minPage = Min;
    req.maxPage = Max;
    req.flags = Flags;
    req.printToFile = PrintToFile;
    req.fileName = PrintFileName;
    req.orientation = Orientation;
    req.paperSize = PaperSize;
    // The request carries the values in and the answers out; on cancel nothing is copied back, so
    // the properties keep their values.
    if (!host_.ui().printDialog(req)) return false;
    printerName_ = req.printerName;
    FromPage = req.fromPage;
    ToPage = req.toPage;
    Flags = req.flags;
    PrintToFile = req.printToFile;
    PrintFileName = req.fileName;
    Orientation = req.orientation;
    // The text is renewed only when the code changes, so a PaperSizeString set by the owner
    // otherwise survives the dialog.
    if (req.paperSize != PaperSize) {
        PaperSize = req.paperSize;
        PaperSizeString = paperSizeText(PaperSize);
    }
    return true;
}

bool PrintDialogControl::ShowPageSetup() {
    ui::PageSetupRequest req;
    req.unit = Unit;
    req.orientation = Orientation;
    req.paperSize = PaperSize;
    // k is the number of millimetres in one dialog unit: with Unit 0 a 10 mm margin is shown as
    // 0.39 and multiplied by 25.4 on return. Unit is independent of Scale.
    const float k = Unit == 0 ? 25.4f : 1.0f;  // the dialog shows inches or millimetres
    req.marginLeft = marginMm_[0] / k;
    req.marginRight = marginMm_[1] / k;
    req.marginTop = marginMm_[2] / k;
    req.marginBottom = marginMm_[3] / k;
    if (!host_.ui().pageSetupDialog(req)) return false;
    Orientation = req.orientation;
    PaperSize = req.paperSize;
    PaperSizeString = paperSizeText(PaperSize);
    marginMm_[0] = req.marginLeft * k;
    marginMm_[1] = req.marginRight * k;
    marginMm_[2] = req.marginTop * k;
    marginMm_[3] = req.marginBottom * k;
    return true;
}

bool PrintDialogControl::StartDoc(const QString& name) {
    // An open job must end first, because its printer is replaced below and the painter can begin
    // only when inactive.
    EndDoc();
    outputFile_.clear();
    choiceCancelled_ = false;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // A chosen name that the system no longer lists counts as no printer.
    const bool printerThere =
        !printerName_.isEmpty() && QPrinterInfo::availablePrinterNames().contains(printerName_);
    if (PrintToFile || !printerThere) {
        // Without a printer the job can only go to a file: the user chooses it as for print to file.
        ui::FileDialogRequest req;
        req.kind = ui::FileDialogRequest::Kind::Save;
        // Asked at the start of a job: without a title of its own it says why it asks.
        req.title = DialogTitle.isEmpty() ? QStringLiteral("Print to File") : DialogTitle;
        req.initialFolder = InitDir;
        if (!PrintFileName.isEmpty()) {
            const QFileInfo last(PrintFileName);
            // Only the last suffix is replaced: "plan.v2.ps" is proposed as "plan.v2.pdf".
            const QString name = last.completeBaseName() + QStringLiteral(".pdf");
            // Without a folder of its own the choice starts where the last file went.
            req.fileName = InitDir.isEmpty() && last.isAbsolute() ? last.absolutePath() + '/' + name : name;
        }
        req.defaultExt = pdfExtension(DefaultExt);
        req.filter = pdfFilter(Filter);
        req.flags = ui::cdl::OverwritePrompt;
        const std::optional<QString> chosen = host_.ui().fileDialog(req);
        if (!chosen || chosen->isEmpty()) {
            // Lets the caller tell a cancelled choice from a printer that failed to start, since
            // both return false.
            choiceCancelled_ = true;
            return false;
        }
        QString file = *chosen;
        const QFileInfo fi(file);
        // "plan.ps" becomes "plan.pdf" and "plan" gains the suffix; any other suffix is kept,
        // though the content is PDF.
        if (fi.suffix().compare(QLatin1String("ps"), Qt::CaseInsensitive) == 0)
            file = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".pdf");
        else if (fi.suffix().isEmpty())
            file += QStringLiteral(".pdf");
        // Kept as the proposal for the next job.
        PrintFileName = file;
        outputFile_ = file;
    } else {
        printer->setPrinterName(printerName_);
    }
    if (!outputFile_.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outputFile_);
    }
    // Resolution and page layout have to be set before the painter begins, as QPrinter does not
    // accept such changes during a job.
    printer->setResolution(dpiX());
    // Puts the painter's origin at the corner of the sheet instead of inside the printer's
    // margins.
    printer->setFullPage(true);
    printer->setPageSize(pageSizeOf(PaperSize));
    printer->setPageOrientation(Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setDocName(name);
    // The member takes ownership before painting begins, so the device lives as long as the
    // painter needs it; a failed begin drops it again.
    printer_ = std::move(printer);
    if (!painter_.begin(printer_.get())) {
        printer_.reset();
        return false;
    }
    return true;
}

void PrintDialogControl::NewPage() {
    // Without an open document this does nothing.
    if (painter_.isActive() && printer_) printer_->newPage();
}

void PrintDialogControl::EndDoc() {
    // Ending the painter completes the job. The QPrinter object itself stays until the next job
    // replaces it or the control is destroyed.
    if (painter_.isActive()) painter_.end();
}

}  // namespace oxl::forms
