/*
 * Shows a drawing as a modal print preview and prints it. The page model pm_ takes margins and
 * paper from the print control cdlPrnSetup through syncControl and cuts the drawing into sheet
 * records; LayoutViews assigns those sheets to a grid of picture boxes, and the paint handler lets
 * the host draw the contents through a kernel context. Changes of scale or paper must go metrics,
 * sheets, layout, in that order. Printing starts from a timer, uses the same records and host
 * drawing, and keeps the window open until the job ends. Results go back to the caller through an
 * Outcome.
 */
#include "shared/preview/oxl_preview.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/os/user_settings.h"
#include "platform/shr/settings.h"
#include "platform/shr/tokenizer.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"
#include "shared/module_context.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::shared {

using compat::CStr;
using compat::Nearest;
using compat::Val;

namespace {

const QString kApp = QStringLiteral("Oxlen2000");

QString num(double v) {
    return CStr(v);
}

QImage printerPicture(int step) {  // the five pictures of the print animation
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(1, 6, 13, 6);
    p.setBrush(Qt::white);
    // The white sheet is painted over the grey body. Its top edge is at row 1 for step 0 and at
    // row 5 for step 4, so the pictures shown in turn look like paper moving down into the
    // printer.
    p.drawRect(4, 1 + step, 7, 5);
    return img;
}

}  // namespace

// Where an entry point's results go: the form may be gone by the time the modal show returns.
struct OxlPreview::Outcome {
    // Stays false unless the window is left through ATB_UpdClose, so any other way of closing
    // reports no change.
    bool result = false;
    // Filled together with result = true; show() does not read it otherwise.
    PageSetupObject settings;
};

OxlPreview::OxlPreview(ModuleContext& ctx, PreviewHost& host)
    : forms::DialogForm(ctx, QStringLiteral("OxlPreview")), ctx_(ctx), host_(host) {}

OxlPreview::~OxlPreview() = default;

QString OxlPreview::msg(const char* english, const char* number) {
    return Msg(ctx_, english, number);
}

// Gives null when the bar, the band or the tool is missing, so callers test the result. The name
// must be spelt as in createControls: the Preview band holds both a label ATB_Zoom and a box
// ATB_zoom, which differ only in case.
forms::Tool* OxlPreview::tool(const char* band, const char* name) const {
    if (!atvPrev) return nullptr;
    forms::Band* b = atvPrev->band(QString::fromLatin1(band));
    return b ? b->tool(QString::fromLatin1(name)) : nullptr;
}

double OxlPreview::stripHeight() const {
    return atvPrev && atvPrev->strip() ? atvPrev->strip()->height() : 0;
}

// --- controls ----------------------------------------------------------------------------------------

void OxlPreview::createControls() {
    setScaleMode(forms::ScaleMode::Pixels);
    setCaption(QStringLiteral("Print Preview ..."));
    resize(640, 480);
    setSizeGripEnabled(true);

    atvPrev = new forms::CommandBar(*this, QStringLiteral("atvPrev"));
    using forms::BandKind;
    using forms::ToolKind;
    forms::Band& prev = atvPrev->addBand(QStringLiteral("Preview"), BandKind::ToolBar);
    prev.setDockState(forms::Top);
    auto popup = [&](const char* name) -> forms::Band& {
        return atvPrev->addBand(QString::fromLatin1(name), BandKind::Popup);
    };
    forms::Band& prns = popup("SB_Prns");
    forms::Band& hv = popup("SB_HorizVerti");
    forms::Band& horiz = popup("SB_Horiz");
    forms::Band& verti = popup("SB_Verti");
    forms::Band& fit = popup("SB_Fitpage");
    // This band is not attached to a tool here; show() hangs it under ATB_Close when a caller
    // expects settings back.
    forms::Band& close = popup("SB_Close");
    forms::Band& pop = popup("SB_Popup");
    // Ids count up from 1 in the order of the add calls. The grid menus use ids from 2001 and
    // 3001, well clear of these.
    int id = 1;
    auto add = [&](forms::Band& b, const char* name, ToolKind kind, const char* caption,
                   forms::Band* sub = nullptr) -> forms::Tool& {
        // A tool given a sub-band becomes a drop-down, whatever kind the call asks for.
        forms::Tool& t = b.addTool(id++, QString::fromLatin1(name), sub ? ToolKind::DropDown : kind);
        t.setCaption(QString::fromLatin1(caption));
        if (sub) t.setSubBand(sub);
        return t;
    };
    add(prev, "ATB_Print", ToolKind::Button, "Print", &prns);
    add(prev, "ATB_PrintSetup", ToolKind::Button, "Printer Setup");
    add(prev, "ATB_PageSetup", ToolKind::Button, "Page Setup");
    add(prev, "ATB_Onepage", ToolKind::Button, "Single Page").setBeginGroup(true);
    add(prev, "ATB_Multipages", ToolKind::Button, "Multiple Pages", &hv);
    add(prev, "ATB_Zoom", ToolKind::Label, "Zoom:").setBeginGroup(true);
    forms::Tool& zoomBox = add(prev, "ATB_zoom", ToolKind::Combo, "");
    add(prev, "ATB_ZoomUp", ToolKind::Button, "+");
    add(prev, "ATB_ZoomDn", ToolKind::Button, "-");
    add(prev, "ATB_Fitpage", ToolKind::Button, "Fit", &fit);
    add(prev, "ATB_CentreImage", ToolKind::Button, "Centre");
    add(prev, "ATB_PrecisionLabel", ToolKind::Label, "Scale:").setBeginGroup(true);
    forms::Tool& scaleBox = add(prev, "ATB_Precision", ToolKind::Combo, "");
    // The boxes take the focus only when clicked: the window's keys (pages, scale steps) go to the sheets,
    // and a sheet hidden by a new layout does not hand its focus into a box where the next key would type.
    for (forms::Tool* box : {&zoomBox, &scaleBox})
        if (QComboBox* combo = box->combo()) combo->setFocusPolicy(Qt::ClickFocus);
    add(prev, "ATB_fullscreen", ToolKind::Toggle, "Full Screen").setBeginGroup(true);
    add(prev, "ATB_Close", ToolKind::Button, "&Close");
    add(prev, "ATB_help", ToolKind::Button, "Help");
    add(prns, "ATB_PrintAll", ToolKind::Button, "Print &All Pages");
    add(prns, "ATB_Printers", ToolKind::Button, "Print (w) Printer ....");
    add(hv, "ATB_BestFit", ToolKind::Button, "Best Fit");
    add(hv, "ATB_Horizontal", ToolKind::Button, "Horizontal", &horiz);
    add(hv, "ATB_Vertical", ToolKind::Button, "Vertical", &verti);
    add(fit, "ATB_Fitwomargins", ToolKind::Button, "Fit to page w/o margins");
    add(close, "ATB_UpdClose", ToolKind::Button, "&Update & Close");
    add(pop, "ATB_FPage", ToolKind::Button, "F&irst Page");
    add(pop, "ATB_PPage", ToolKind::Button, "P&revious Page");
    add(pop, "ATB_NPage", ToolKind::Button, "N&ext Page");
    add(pop, "ATB_LPage", ToolKind::Button, "L&ast Page");
    add(pop, "ATB_MPage", ToolKind::Button, "M&ove to Page ...");
    add(pop, "ATB_ShowBkgd", ToolKind::Toggle, "Show Background").setBeginGroup(true);
    add(pop, "ATB_PrintPop", ToolKind::Button, "Print page : 1").setBeginGroup(true);
    // Same name as the tool in SB_Prns. Clicks are dispatched by name, so both end in the same
    // branch of HandleToolClick.
    add(pop, "ATB_PrintAll", ToolKind::Button, "Print &All Pages");

    cdlPrnSetup = new forms::PrintDialogControl(ctx_, this);
    cdlPrnSetup->setObjectName(QStringLiteral("cdlPrnSetup"));
    imgPrnlist = new forms::ImageList(this);
    // The keys run from Prn1 to Prn5; timPrinting_Timer builds the same keys from animation_ + 1.
    for (int i = 1; i <= 5; ++i) imgPrnlist->Add(printerPicture(i - 1), QStringLiteral("Prn%1").arg(i));
    timPrinting = new forms::Timer(this);
    timPrinting->setObjectName(QStringLiteral("timPrinting"));
    // The timer must be off until StartPrint has set a page range, because its ticks lead to
    // PrintPages.
    timPrinting->setEnabled(false);
    timPrinting->setInterval(300);

    picContainer = forms::makeControl<QWidget>(*this, nullptr, "picContainer", {5, 40, 600, 380});
    picContainer->setAutoFillBackground(true);
    QPalette pal = picContainer->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picContainer->setPalette(pal);
    setScaleModeOf(picContainer, forms::ScaleMode::Pixels);

    auto* shadow = new QFrame(picContainer);
    shadow->setObjectName(QStringLiteral("shpPicture"));
    shadow->setAutoFillBackground(true);
    QPalette sp = shadow->palette();
    sp.setColor(QPalette::Window, Qt::black);
    shadow->setPalette(sp);
    shadow->hide();
    // Member 0 of shpPicture and of ViewPicture is a hidden template. Sheets use the members from
    // 1 up, with one shadow for each picture of the same index, and AddView copies the shadow's
    // palette from member 0.
    shpPicture.add(0, shadow);
    auto* view = new forms::PictureBox(picContainer);
    view->setObjectName(QStringLiteral("ViewPicture"));
    view->setFocusPolicy(Qt::ClickFocus);
    view->hide();
    ViewPicture.add(0, view);
    shpHlight = new QFrame(picContainer);
    shpHlight->setObjectName(QStringLiteral("shpHlight"));
    shpHlight->setFrameStyle(QFrame::Box | QFrame::Plain);
    shpHlight->setLineWidth(2);
    shpHlight->setStyleSheet(QStringLiteral("color: blue"));
    // The frame lies on top of the selected sheet, so mouse events have to pass through it to
    // reach ViewPicture_MouseUp.
    shpHlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpHlight->hide();

    vscScroll = new QScrollBar(Qt::Vertical, this);
    vscScroll->setObjectName(QStringLiteral("vscScroll"));
    HscScroll = new QScrollBar(Qt::Horizontal, this);
    HscScroll->setObjectName(QStringLiteral("HscScroll"));
    vscScroll->setRange(0, 0);
    HscScroll->setRange(0, 0);
    const char* pageCaptions[] = {"<", "...", ">"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(pageCaptions[i]), this);
        b->setObjectName(QStringLiteral("cmdPages"));
        // Without focus the buttons leave the keyboard to the sheets, where the page and scale
        // keys work.
        b->setFocusPolicy(Qt::NoFocus);
        cmdPages.add(i, b);
    }
    cmdScroll = new QLabel(this);
    cmdScroll->setObjectName(QStringLiteral("cmdScroll"));
    staMsg = new forms::StatusBar(this);
    staMsg->setObjectName(QStringLiteral("staMsg"));
    // ShowStatus writes to panels 1 and 3. The third one stretches and also carries the print
    // animation and the redraw message.
    staMsg->addPanel(QStringLiteral("Page"));
    staMsg->addPanel();
    staMsg->addPanel().setSpring(true);
    // SetFullScreen sets this height to 0 and later back to the same 20.
    staMsg->setFixedHeight(20);
}

void OxlPreview::connectHandlers() {
    KeyPreview = true;
    connect(atvPrev, &forms::CommandBar::ToolClick, this, [this](forms::Tool* t) { atvPrev_ToolClick(t); });
    connect(atvPrev, &forms::CommandBar::ComboSelChange, this,
            [this](forms::Tool* t) { atvPrev_ComboSelChange(t); });
    connect(atvPrev, &forms::CommandBar::ComboKeyDown, this,
            [this](forms::Tool* t, int& k, int s) { atvPrev_ComboKeyDown(t, k, s); });
    connect(atvPrev, &forms::CommandBar::MenuItemEnter, this,
            [this](forms::Tool* t) { ActiveInputTool = t; });
    // Whichever box loses the focus, the zoom text is applied. That costs nothing when the zoom is
    // unchanged, since ApplyComboValue compares it first. A typed scale is applied with Enter
    // instead.
    connect(atvPrev, &forms::CommandBar::ComboLostFocus, this,
            [this](forms::Tool*) { ApplyComboValue(tool("Preview", "ATB_zoom")); });
    connect(timPrinting, &forms::Timer::Tick, this, [this] { timPrinting_Timer(); });
    // The handlers are hooked up as members are created, with the index captured, so sheets that
    // AddView loads later get their paint and mouse handling too.
    ViewPicture.onMemberCreated([this](int index, forms::PictureBox* v) {
        connect(v, &forms::PictureBox::Paint, this, [this, index] { ViewPicture_Paint(index); });
        connect(v, &forms::PictureBox::MouseUp, this,
                [this, index](int b, int s, float x, float y) { ViewPicture_MouseUp(index, b, s, x, y); });
    });
    cmdPages.onMemberCreated([this](int index, QPushButton* b) {
        connect(b, &QPushButton::clicked, this, [this, index] { cmdPages_Click(index); });
    });
    connect(HscScroll, &QScrollBar::valueChanged, this, [this] { HscScroll_Change(); });
    connect(vscScroll, &QScrollBar::valueChanged, this, [this] { vscScroll_Change(); });
}

// --- entry points ------------------------------------------------------------------------------------

bool OxlPreview::ShowPreview(ModuleContext& ctx, PreviewHost& host, std::array<int32_t, 4>& Extents,
                             const QString& Caption, int32_t DrawFlags, int32_t DrawArg1, int32_t DrawArg2,
                             int32_t DrawArg3) {
    // Stands in for the settings argument; with forCaller false it is neither read into the window
    // nor written back.
    PageSetupObject none;
    // Mode -1 is not 0, so LoadPageSettings takes paper and margins from the stored user settings
    // instead of from PageSetup.
    return show(ctx, host, Extents, Caption, DrawFlags, -1, DrawArg1, DrawArg2, DrawArg3, none, false);
}

// Settings is both input and output: it seeds the window's PageSetup and is overwritten only when
// the function returns true.
bool OxlPreview::ShowPrnMgrPreview(ModuleContext& ctx, PreviewHost& host, std::array<int32_t, 4>& Extents,
                                   const QString& Caption, int32_t DrawFlags, int Mode, int32_t DrawArg1,
                                   int32_t DrawArg2, int32_t DrawArg3, PageSetupObject& Settings) {
    return show(ctx, host, Extents, Caption, DrawFlags, Mode, DrawArg1, DrawArg2, DrawArg3, Settings, true);
}

// Common path of both entry points. It loads the form, shows it modally and hands the result over
// through a local Outcome, which outlives the form if the form is unloaded during the modal show.
bool OxlPreview::show(ModuleContext& ctx, PreviewHost& host, std::array<int32_t, 4>& Extents,
                      const QString& Caption, int32_t DrawFlags, int Mode, int32_t DrawArg1, int32_t DrawArg2,
                      int32_t DrawArg3, PageSetupObject& Settings, bool forCaller) {
    Outcome outcome;
    OxlPreview& f = ctx.forms().loadWith<OxlPreview>(
        [&](OxlPreview& p) {
            // These fields are what loading depends on: InitPreview reads PreviewMode, PageSetup
            // and the extents while it restores the settings and computes the sheets.
            p.DrawArg1 = DrawArg1;
            p.DrawArg2 = DrawArg2;
            p.DrawArg3 = DrawArg3;
            p.PreviewMode = Mode;
            if (forCaller) p.PageSetup = Settings;
            p.pm_.Extents = Extents;
            p.DrawFlags = DrawFlags;
            p.closeTool_ = forCaller;
            p.outcome_ = &outcome;
        },
        ctx, host);
    // The form can already be unloaded again after the load; there is nothing to show then.
    if (f.isUnloaded()) return false;
    f.outcome_ = &outcome;  // also when the window was loaded already
    f.windowCaption_ = Caption;
    f.setCaption(Caption);
    if (forms::Tool* close = f.tool("Preview", "ATB_Close")) {
        if (forCaller) {
            // With a caller waiting for settings, the close tool opens a menu that offers
            // ATB_UpdClose. The else branch turns it back into a plain button, since the window
            // may have been loaded before with the other setup.
            close->setKind(forms::ToolKind::DropDown);
            close->setSubBand(f.atvPrev->band(QStringLiteral("SB_Close")));
        } else {
            close->setSubBand(nullptr);
            close->setKind(forms::ToolKind::Button);
        }
    }
    ModalOptions options;
    options.place = ModalOptions::Place::AsDesigned;
    options.hourglassWhileLoading = false;
    // Turns null if the form is destroyed during the modal show, so the line after ShowModal does
    // not touch a dead object.
    QPointer<OxlPreview> alive(&f);
    ShowModal(ctx, f, options);
    // A form that survives must forget the pointer, because outcome lives on this function's
    // stack.
    if (alive) alive->outcome_ = nullptr;
    if (outcome.result && forCaller) Settings = outcome.settings;
    return outcome.result;
}

// --- set-up ------------------------------------------------------------------------------------------

void OxlPreview::Form_Load() {
    SelectUiFont(ctx_, *this);
    LocaliseFormFonts(ctx_, *this);
    // Holds off Form_Resize, which would otherwise lay out sheets while the window is being placed
    // and before InitPreview has computed them.
    Loading = true;
    // The designed size is the lower bound for the opening frame further down, whatever size was
    // saved or worked out.
    DesignHeight = height();
    DesignWidth = width();
    setMinimumDesignSize();
    setWindowIcon(host_.windowIcon());
    const QRect wa = ctx_.platform().workAreaPixels();
    const double waLeft = forms::pixelsToTwips(wa.left());
    const double waWidth = forms::pixelsToTwips(wa.width());
    const double waHeight = forms::pixelsToTwips(wa.height());
    // Width of the main program's window as the kernel settings hold it, used below in the same
    // twips as the work area.
    const double m = compat::StrToNumber(ctx_.settings().KernelStringText(E_GetString("MAINWIDTH")));
    int top = 0, left = 0, width = 0, height = 0;
    if (!RestoreFormPlacement(ctx_, *this, top, left, width, height)) {
        // By default the window stands right of the main program's window and fills the rest of the
        // work area.
        left = Nearest(waLeft + m);
        top = 0;
        // For a work area 28800 twips wide starting at 0 and m = 9000, the window gets left 9000
        // and width 19800.
        width = Nearest(std::fabs(waWidth - m));
        height = Nearest(std::fabs(waHeight));
        // With the main window as wide as the work area there is no room beside it. For 28800 and
        // m = 28800 the window starts at 14400; its computed width of 0 is then raised to the
        // designed width.
        if (left >= waWidth) left = Nearest(waWidth / 2);
    }
    // The placement is the window's outer frame, title bar included, placed as a frame so that a window
    // saved and shown again stands exactly where it stood; its size stays within the work area's, its place
    // as saved.
    SetWindowFrame(ctx_, *this,
                   QRect(forms::twipsToPixels(left), forms::twipsToPixels(top),
                         forms::twipsToPixels(std::max<double>(width, DesignWidth)),
                         forms::twipsToPixels(std::max<double>(height, DesignHeight))),
                   FrameHold::SizeOnly);
    InitPreview();
    // Comes after InitPreview because it also carries out a fit that LoadPageSettings has asked
    // for, and that needs the sheets and the tools.
    UpdateToolTexts();
    Loading = false;
}

// Brings the state from defaults to a computed page model. The order matters: the defaults first,
// because LoadPageSettings may replace the scale and set FitOnShow, then the printer metrics,
// which depend on the loaded margins and paper, and the tools last, because their lists show the
// scale and zoom.
void OxlPreview::InitPreview() {
    ZoomPercent = 50;
    pm_.ScaleMult = 1;
    pm_.ScaleDiv = 1;
    ViewMode = 0;
    ZoomTooLarge = 0;
    FitOnShow = false;
    LoadPageSettings();
    ReadPrinterMetrics(true);
    ZoomMax = 250;
    ZoomMin = 10;
    CurrentPage = 1;
    // Slot 0 belongs to the template and stays unused; AddView grows both vectors so that a view's
    // index is also its slot.
    ViewDC.assign(1, 0);
    ViewNeedsRedraw.assign(1, false);
    // The window opens on a single sheet. MultiCols and MultiRows keep the grid that ShowAllSheets
    // has just worked out, for ATB_Multipages to return to.
    ViewCols = ViewRows = 1;
    BindTools();
    LocaliseTools();
    FillZoomLists();
    // Has to be set before BuildGridMenus, which makes one menu entry for each possible row and
    // column count.
    ViewRowsMax = 4;
    ViewColsMax = 8;
    BuildGridMenus();
    host_.setPreviewOpen(true);
}

void OxlPreview::BindTools() {
    // Tools are looked up by band and name where they are used; nothing to keep.
}

// Puts translated texts on the tools from one table. A null caption or tip means that this part of
// the tool is left as it is, and an entry whose tool does not exist is skipped.
void OxlPreview::LocaliseTools() {
    struct Text {
        const char* band;
        const char* name;
        const char* caption;
        const char* captionNo;
        const char* tip;
        const char* tipNo;
    };
    static constexpr Text texts[] = {
        {"Preview", "ATB_Zoom", "Zoom:", "991433", nullptr, nullptr},
        {"Preview", "ATB_zoom", nullptr, nullptr, "Zoom", "13213"},
        {"Preview", "ATB_ZoomUp", nullptr, nullptr, "Zoom up", "11179"},
        {"Preview", "ATB_ZoomDn", nullptr, nullptr, "Zoom down", "11180"},
        {"Preview", "ATB_PrecisionLabel", "Scale:", "13188", nullptr, nullptr},
        {"Preview", "ATB_Precision", nullptr, nullptr, "Print Scale", "5296"},
        {"Preview", "ATB_Print", nullptr, nullptr, "Print page : 1 using (default printer)", "5297"},
        {"SB_Popup", "ATB_PrintPop", "Print page : ", "5298", nullptr, nullptr},
        {"SB_Prns", "ATB_Printers", "Print (w) Printer ....", "5299", "Print (w) printer ...", "5299"},
        {"Preview", "ATB_PrintSetup", nullptr, nullptr, "Printer Setup", "52100"},
        {"Preview", "ATB_PageSetup", nullptr, nullptr, "Page Setup", "52101"},
        {"Preview", "ATB_Onepage", nullptr, nullptr, "Show single Page", "52102"},
        {"Preview", "ATB_Multipages", nullptr, nullptr, "Show Multiple pages", "52103"},
        {"Preview", "ATB_Fitpage", nullptr, nullptr, "Fit graphic to one page with margins", "52104"},
        {"SB_Prns", "ATB_PrintAll", "Print &All Pages", "52105",
         "Print all Pages from 1 to 10 using (default printer)", "52106"},
        {"SB_HorizVerti", "ATB_Horizontal", "Horizontal", "99759", nullptr, nullptr},
        {"SB_HorizVerti", "ATB_Vertical", "Vertical", "991390", nullptr, nullptr},
        {"SB_HorizVerti", "ATB_BestFit", "Best Fit", "52107", "Show Correct Page Fit", "52108"},
        {"SB_Fitpage", "ATB_Fitwomargins", "Fit to page w/o margins", "52109", nullptr, nullptr},
        {"Preview", "ATB_CentreImage", nullptr, nullptr, "Centre image in 1x1 Pages", "52110"},
        {"Preview", "ATB_Close", "&Close", "9917", "Close", "99422"},
        {"SB_Close", "ATB_UpdClose", "&Update & Close", "52111", nullptr, nullptr},
        {"Preview", "ATB_help", nullptr, nullptr, "Help", "99746"},
        {"SB_Popup", "ATB_FPage", "F&irst Page", "52112", nullptr, nullptr},
        {"SB_Popup", "ATB_PPage", "P&revious Page", "52113", nullptr, nullptr},
        {"SB_Popup", "ATB_NPage", "N&ext Page", "52114", nullptr, nullptr},
        {"SB_Popup", "ATB_LPage", "L&ast Page", "52115", nullptr, nullptr},
        {"SB_Popup", "ATB_MPage", "M&ove to Page ...", "52116", nullptr, nullptr},
        {"SB_Popup", "ATB_ShowBkgd", "Show Background", "52117", nullptr, nullptr},
    };
    for (const Text& t : texts) {
        forms::Tool* tl = tool(t.band, t.name);
        if (!tl) continue;
        if (t.caption) {
            QString c = msg(t.caption, t.captionNo);
            // This caption ends in the page number; PlaceView rewrites it whenever a view is
            // placed.
            if (QByteArray(t.name) == "ATB_PrintPop") c += num(CurrentPage);
            tl->setCaption(c);
        }
        if (t.tip) tl->setToolTip(msg(t.tip, t.tipNo));
    }
}

// Fills the zoom and scale lists and shows the present values. The lists only offer choices: other
// values can be typed and go through ApplyComboValue as well.
void OxlPreview::FillZoomLists() {
    if (forms::Tool* z = tool("Preview", "ATB_zoom")) {
        z->clearList();
        for (const char* s : {"250%", "200%", "150%", "100%", "75%", "50%", "25%", "10%"})
            z->addItem(QString::fromLatin1(s));
        z->setText(num(ZoomPercent) + QLatin1Char('%'));
    }
    if (forms::Tool* p = tool("Preview", "ATB_Precision")) {
        p->clearList();
        // Wide enough for a scale of hundreds with decimals on one side (123.40:100), so that a normalised
        // scale shows whole while the bar keeps its tools in one row.
        if (QComboBox* box = p->combo()) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = true;
            const QSize text(box->fontMetrics().horizontalAdvance(QStringLiteral("000.00:000")),
                             box->fontMetrics().height());
            // The style adds its own frame and arrow to the text size, so the width fits under
            // each look of the desktop.
            p->setWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width());
        }
        for (const char* s : {"10:1", "5:1", "2:1", "1:1", "1:2", "1:5", "1:10"})
            p->addItem(QString::fromLatin1(s));
        p->setText(num(pm_.ScaleMult) + QLatin1Char(':') + num(pm_.ScaleDiv));
    }
}

// Rebuilds the column and row menus from the grid limits. The name, such as 3Horiz~, is how
// CheckGridTools finds an entry; the group text and the id are how HandleToolClick reads it.
void OxlPreview::BuildGridMenus() {
    forms::Band* h = atvPrev->band(QStringLiteral("SB_Horiz"));
    forms::Band* v = atvPrev->band(QStringLiteral("SB_Verti"));
    if (!h || !v) return;
    h->clearTools();
    v->clearTools();
    const QString pages = msg(" Page(s)", "13548");
    for (int i = 1; i <= ViewColsMax; ++i) {
        // The id carries the count: 2003 means three columns. The row entries below do the same
        // from 3000.
        forms::Tool& t = h->addTool(2000 + i, num(i) + QStringLiteral("Horiz~"), forms::ToolKind::Button);
        t.setDisplayStyle(3);
        t.setGroupText(QStringLiteral("Horiz"));
        t.setCaption(num(i) + pages);
    }
    for (int j = 1; j <= ViewRowsMax; ++j) {
        forms::Tool& t = v->addTool(3000 + j, num(j) + QStringLiteral("Verti~"), forms::ToolKind::Button);
        t.setDisplayStyle(3);
        t.setGroupText(QStringLiteral("Verti"));
        t.setCaption(num(j) + pages);
    }
    CheckGridTools();
}

void OxlPreview::UpdateToolTexts() {
    if (forms::Tool* t = tool("Preview", "ATB_Multipages"))
        t->setToolTip(msg("Show Multiple pages (", "52118") + num(ViewCols) + "x" + num(ViewRows) + ")");
    if (forms::Tool* t = tool("Preview", "ATB_CentreImage"))
        t->setToolTip(msg("Centre image in ", "52119") + num(pm_.SheetCols) + "x" + num(pm_.SheetRows) +
                      msg(" Pages", "13247"));
    if (forms::Tool* t = tool("SB_Prns", "ATB_PrintAll")) {
        t->setToolTip(msg("Print all Pages from 1 to ", "5295") + num(pm_.SheetCount) +
                      msg(" using (", "52124") + cdlPrnSetup->printerName() + ")");
        t->setCaption(msg("Print all Pages from 1 to ", "5295") + num(pm_.SheetCount));
    }
    // The fit waits until here because the page model has no sheets yet when the settings are
    // loaded. The flag is cleared so that it happens once.
    if (FitOnShow) {
        FitToPage();
        FitOnShow = false;
    }
}

// --- page model --------------------------------------------------------------------------------------

void OxlPreview::syncControl() {
    pm_.unitScale = ctx_.settings().GetUnitScale();
    pm_.unitFactor = host_.unitFactor();
    // The control reports its values in the scale that is set, so the margins are read under the
    // host's length unit and the printable size, wanted in dots, under scale 3. Mixing the two
    // orders would give the model margins in dots.
    cdlPrnSetup->setScale(host_.lengthUnit() != 0 ? 6 : 5);
    pm_.control.marginRight = cdlPrnSetup->MarginRight();
    pm_.control.marginLeft = cdlPrnSetup->MarginLeft();
    pm_.control.marginTop = cdlPrnSetup->MarginTop();
    pm_.control.marginBottom = cdlPrnSetup->MarginBottom();
    cdlPrnSetup->setScale(3);
    pm_.control.dpiX = cdlPrnSetup->dpiX();
    pm_.control.dpiY = cdlPrnSetup->dpiY();
    pm_.control.printableWidthDots = cdlPrnSetup->printableWidth();
    pm_.control.printableHeightDots = cdlPrnSetup->printableHeight();
}

// With Recompute false the metrics are refreshed but the sheets, the grid and the current page
// stay; the print dialog uses that when nothing about the paper has changed.
void OxlPreview::ReadPrinterMetrics(bool Recompute) {
    syncControl();
    pm_.ReadPrinterMetrics(false);
    if (Recompute) ComputeSheets();
}

// Sizes the view grid to the sheets (up to its largest) and starts again at the first sheet.
void OxlPreview::ShowAllSheets() {
    // With limits of 8 columns and 4 rows, a drawing of 12 x 3 sheets gets a grid of 8 x 3.
    ViewCols = std::min(pm_.SheetCols, ViewColsMax);
    ViewRows = std::min(pm_.SheetRows, ViewRowsMax);
    // Remembered as the grid that ATB_Multipages brings back after a single-sheet view.
    MultiCols = ViewCols;
    MultiRows = ViewRows;
    CurrentPage = 1;
    HideViews(false);
    if (forms::Tool* t = tool("Preview", "ATB_Multipages"))
        t->setToolTip(msg("Show multiple pages (", "52118") + num(ViewCols) + "x" + num(ViewRows) + ")");
}

// Recomputes the sheets from the control's present state and updates the texts that quote their
// number. It goes back to page 1 and leaves the views hidden, so the caller has to follow it with
// LayoutViews.
void OxlPreview::ComputeSheets() {
    syncControl();
    pm_.ComputeSheets();
    ShowAllSheets();
    if (forms::Tool* t = tool("SB_Prns", "ATB_PrintAll")) {
        t->setToolTip(msg("Print all Pages from 1 to ", "5295") + num(pm_.SheetCount) +
                      msg(" using (", "52124") + cdlPrnSetup->printerName() + ")");
        t->setCaption(msg("Print all Pages from 1 to ", "5295") + num(pm_.SheetCount));
    }
    if (forms::Tool* t = tool("Preview", "ATB_CentreImage"))
        t->setToolTip(msg("Centre image in ", "52119") + num(pm_.SheetCols) + "x" + num(pm_.SheetRows) +
                      msg(" Pages", "13247"));
    ShowStatus(QString());
}

void OxlPreview::FitToPage() {
    syncControl();
    // The model changes its own scale here; on failure the sheets, the scale box and the views
    // stay as they were.
    if (!pm_.FitToPage()) return;  // nothing to fit, or no room inside the margins
    if (forms::Tool* p = tool("Preview", "ATB_Precision")) p->setText(pm_.scaleText());
    ComputeSheets();
    if (CurrentPage > pm_.SheetCount) CurrentPage = pm_.SheetCount;
    LayoutViews();
}

// --- views -------------------------------------------------------------------------------------------

bool OxlPreview::LayoutViews() {
    if (!picContainer) return false;
    // Hidden while the sheets move, so that half-finished layouts are not shown; it comes back
    // after the redraw.
    picContainer->hide();
    const double W = picContainer->width(), H = picContainer->height();
    // Model units in a millimetre, with 100000 in place of a missing value. A PrintWidth of
    // 19000000 is then 190 mm before it is turned into pixels.
    const double u = pm_.unitScale > 0 ? pm_.unitScale : 100000;
    const double pw =
        forms::convertScale(pm_.PrintWidth / u, forms::ScaleMode::Millimetres, forms::ScaleMode::Pixels);
    const double ph =
        forms::convertScale(pm_.PrintHeight / u, forms::ScaleMode::Millimetres, forms::ScaleMode::Pixels);
    const ViewLayout l = ComputeViewLayout(W, H, pw, ph, ViewMode, ViewCols, ViewRows, ZoomPercent, ZoomMax,
                                           ViewColsMax, ViewRowsMax);
    if (ViewMode == 0) {
        ZoomPercent = l.zoom;
        // The zoom was worked out to suit the grid, so the box has to be brought up to date. In
        // the other mode the box is where the zoom came from.
        if (forms::Tool* z = tool("Preview", "ATB_zoom")) z->setText(num(ZoomPercent) + QLatin1Char('%'));
    } else {
        ViewCols = l.cols;
        ViewRows = l.rows;
        HideViews(false);
        ZoomTooLarge = l.zoomTooLarge;
    }
    // A grid of at least 1 x 1 keeps the loops and the page assignment below meaningful.
    ViewCols = std::max(ViewCols, 1);
    ViewRows = std::max(ViewRows, 1);
    // Must come before the placing loop, because PlaceView shows a view only if its record is
    // marked as used.
    ViewRecords = AssignPagesToViews(ViewCols, ViewRows, CurrentPage, RestoreMulti, MultiFirstSheet,
                                     pm_.SheetCount, pm_.SheetRecords);
    int k = 0;
    for (int r = 1; r <= ViewRows; ++r) {
        const double y = (r - 1) * l.b + 10 * r + l.offY;
        for (int c = 1; c <= ViewCols; ++c) {
            // A gap of 10 pixels precedes each column. For sheets 200 wide the columns start at
            // 10, 220 and 430, plus the common offset; rows work the same way.
            const double x = (c - 1) * l.a + 10 * c + l.offX;
            ++k;
            // Views are kept from one layout to the next and only added when the grid outgrows
            // them, so a view's kernel context is fetched once.
            if (k > ViewPicture.uBound()) {
                AddView();
                InitView(k);
            }
            PlaceView(k, x, y, l.a, l.b, false);
        }
    }
    for (int i = k + 1; i <= ViewPicture.uBound(); ++i) {  // members of an earlier, larger grid
        if (ViewPicture[i]) ViewPicture[i]->hide();
        if (shpPicture[i]) shpPicture[i]->hide();
    }
    // The bars need the new size of view 1, and selecting needs the new records, so both follow
    // the placing. The redraw is last, when the geometry is settled.
    SetScrollBars();
    CheckGridTools();
    SelectViewOfCurrentPage();
    RedrawScreen();
    picContainer->show();
    return true;
}

// Loads the next picture and its shadow under the same index. InitView has to follow, because the
// context slot added here is still 0.
forms::PictureBox* OxlPreview::AddView() {
    const int n = ViewPicture.uBound() + 1;
    forms::PictureBox* v = ViewPicture.load(n);
    QFrame* s = shpPicture.load(n);
    if (s) {
        s->setAutoFillBackground(true);
        s->setPalette(shpPicture[0]->palette());
        s->show();
        // The shadow goes to the bottom of the stack, or it would cover the sheets.
        s->lower();
    }
    v->setFocusPolicy(Qt::ClickFocus);
    v->show();
    // Size n + 1 makes index n valid, slot 0 included.
    ViewDC.resize(static_cast<size_t>(n) + 1, 0);
    ViewNeedsRedraw.resize(static_cast<size_t>(n) + 1, false);
    return v;
}

void OxlPreview::InitView(int Index) {
    forms::PictureBox* v = ViewPicture[Index];
    if (!v) return;
    // The context stays with the view until Form_Unload deletes it; the paint handler opens and
    // closes it for each pass.
    ViewDC[static_cast<size_t>(Index)] = G_GetDC(v->hDC());
    ViewNeedsRedraw[static_cast<size_t>(Index)] = true;
    v->setBackColor(host_.screenColour(63));
}

// Moves, shows and optionally selects one view. A missing coordinate keeps its present value, so a
// call with four empty ones just selects, and a scroll bar can move one axis.
void OxlPreview::PlaceView(int Index, std::optional<double> Left, std::optional<double> Top,
                           std::optional<double> Width, std::optional<double> Height, bool Select) {
    forms::PictureBox* v = ViewPicture[Index];
    QFrame* s = shpPicture[Index];
    if (!v) return;
    v->setCursor(Qt::ArrowCursor);
    const QRect g = v->geometry();
    const double l = Left.value_or(g.left()), t = Top.value_or(g.top());
    const double w = Width.value_or(g.width()), h = Height.value_or(g.height());
    constexpr double b = 4;  // the shadow's offset
    const bool used =
        Index < static_cast<int>(ViewRecords.size()) && ViewRecords[static_cast<size_t>(Index)].Used;
    // At least one pixel each way, so a tiny zoom still gives a valid widget.
    v->setGeometry(Nearest(l), Nearest(t), std::max(Nearest(w), 1), std::max(Nearest(h), 1));
    if (s) {
        // A sheet at 10 with width 200 ends at 210; its shadow starts at 14 with width 198 and
        // ends at 212. Two pixels therefore show at the right and at the bottom.
        s->setGeometry(Nearest(l + b), Nearest(t + b), std::max(Nearest(w - b / 2), 1),
                       std::max(Nearest(h - b / 2), 1));
        s->setVisible(used);
        s->lower();
    }
    v->setVisible(used);
    // Unused cells of the grid cannot be selected; CurrentPage then stays as it is.
    if (Select && used) {
        shpHlight->setGeometry(v->geometry().adjusted(-3, -3, 3, 3));
        for (int i = 1; i <= ViewPicture.uBound(); ++i)
            if (ViewPicture[i]) ViewPicture[i]->setCursor(Qt::ArrowCursor);
        // The cursor tells what a click does: in a grid it opens the sheet alone.
        v->setCursor(ViewCols * ViewRows > 1 ? Qt::PointingHandCursor : Qt::CrossCursor);
        shpHlight->show();
        shpHlight->raise();
        // CurrentView and CurrentPage change together here, before the tool texts below quote the
        // page number.
        CurrentView = Index;
        CurrentPage = ViewRecords[static_cast<size_t>(Index)].Page;
    }
    if (forms::Tool* p = tool("Preview", "ATB_Print"))
        p->setToolTip(msg("Print page : ", "5298") + num(CurrentPage) + msg(" using (", "52124") +
                      cdlPrnSetup->printerName() + ")");
    if (forms::Tool* p = tool("SB_Popup", "ATB_PrintPop"))
        p->setCaption(msg("Print page : ", "5298") + num(CurrentPage));
    ShowStatus(QString());
}

// Looks for the current page among the sheets on show and selects it. False means that the page
// lies outside the grid, and callers then run LayoutViews to bring it in.
bool OxlPreview::SelectViewOfCurrentPage() {
    for (int k = 1; k < static_cast<int>(ViewRecords.size()); ++k) {
        if (ViewRecords[static_cast<size_t>(k)].Used &&
            ViewRecords[static_cast<size_t>(k)].Page == CurrentPage) {
            PlaceView(k, {}, {}, {}, {}, true);
            CurrentView = k;
            return true;
        }
    }
    return false;
}

// Clears the check marks of both menus first, then marks the present counts, so one entry in each
// menu is checked. A count without an entry leaves its menu unmarked.
void OxlPreview::CheckGridTools() {
    forms::Band* h = atvPrev->band(QStringLiteral("SB_Horiz"));
    forms::Band* v = atvPrev->band(QStringLiteral("SB_Verti"));
    if (!h || !v) return;
    for (int i = 1; i <= ViewColsMax; ++i)
        if (forms::Tool* t = h->tool(num(i) + "Horiz~")) t->setChecked(false);
    for (int j = 1; j <= ViewRowsMax; ++j)
        if (forms::Tool* t = v->tool(num(j) + "Verti~")) t->setChecked(false);
    if (forms::Tool* t = h->tool(num(ViewCols) + "Horiz~")) t->setChecked(true);
    if (forms::Tool* t = v->tool(num(ViewRows) + "Verti~")) t->setChecked(true);
}

void OxlPreview::SetScrollBars() {
    // The bars run from a negative maximum up to 0 (Qt keeps minimum below maximum).
    const QSignalBlocker bh(HscScroll), bv(vscScroll);
    // The signals are blocked because a change of value would run the scroll handlers, which move
    // view 1 in the middle of a layout.
    HscScroll->setRange(0, 0);
    vscScroll->setRange(0, 0);
    if (ZoomTooLarge == 0 || !ViewPicture[1]) return;
    auto set = [](QScrollBar* bar, double d) {
        // For a container 600 wide and a sheet 1000 wide, d is -420. The bar runs from -420 to 0
        // with steps of 9 and 43 and starts at -210, the middle. As the handler adds 10, the
        // sheet's left edge moves between 10 and -410, which leaves a margin of 10 at either end.
        const int max = d < 0 ? Nearest(d) : 0;
        bar->setRange(max, 0);
        bar->setSingleStep(Nearest(std::fabs(max / 50.0) + 1));
        bar->setPageStep(Nearest(std::fabs(max / 10.0) + 1));
        bar->setValue(Nearest(max / 2.0));
    };
    set(HscScroll, picContainer->width() - ViewPicture[1]->width() - 20.0);
    set(vscScroll, picContainer->height() - ViewPicture[1]->height() - 20.0);
}

// Opens a view's context so that the record's centre falls in the sheet. The caller has to set
// ViewUnitsPerPixel first and make sure that a record exists for the index.
void OxlPreview::OpenViewDC(int32_t dc, int32_t mode, int Index) {
    forms::PictureBox* v = ViewPicture[Index];
    const PageRecord& r = ViewRecords[static_cast<size_t>(Index)];
    N_SetNodeView((DrawFlags & 4) ? 1 : 0);
    const KViewRecord mapping{ViewUnitsPerPixel, v->ScaleWidth(), v->ScaleHeight(),
                              r.CentreX,         r.CentreY,       DrawFlags};
    G_OpenDC(dc, mapping, mode);
}

// Draws one sheet, but the contents only if the view is flagged in ViewNeedsRedraw. Index 0, the
// template, is not drawn.
void OxlPreview::ViewPicture_Paint(int Index) {
    forms::PictureBox* v = ViewPicture[Index];
    if (!v || Index <= 0 || Index >= static_cast<int>(ViewDC.size())) return;
    forms::StatusBar::Panel* p3 = staMsg->panel(3);
    // The panel may hold the sheet number of a running job, so its text is put back after the
    // redraw message.
    const QString kept = p3 ? p3->Text() : QString();
    if (p3) p3->setText(msg("Redrawing ...", "52120"));
    const int32_t dc = ViewDC[static_cast<size_t>(Index)];
    const bool mapped = Index < static_cast<int>(ViewRecords.size());
    if (ViewNeedsRedraw[static_cast<size_t>(Index)] && mapped && v->ScaleWidth() > 0 &&
        v->ScaleHeight() > 0 && pm_.ScaleMult > 0) {
        v->setBackColor(0xFFFFFF);
        // The larger ratio is taken so that the sheet fits both ways. With 19000000 units on 190
        // pixels that is 100000 units per pixel; a scale of 1:2 doubles it to 200000, and the
        // drawing appears at half size.
        const double s = std::max(pm_.PrintWidth / v->ScaleWidth(), pm_.PrintHeight / v->ScaleHeight()) *
                         pm_.ScaleDiv / pm_.ScaleMult;
        // The kernel gets a whole number, and a value below 1 would round down to 0 or lose the
        // mapping, so 1 is the smallest.
        ViewUnitsPerPixel = s <= 1 ? 1 : Nearest(s);
        OpenViewDC(dc, 1, Index);
        if (G_GetThickPens(dc) > 32) G_FreeThickPen(dc, 0, 0);
        G_ChangeBackgroundColor(dc, 15);
        forms::Tool* bk = tool("SB_Popup", "ATB_ShowBkgd");
        const auto [x1, y1, x2, y2] = pm_.Extents;
        // The background goes in before the contents, so that it lies under them.
        if (bk && bk->checked()) {
            G_SetColor(dc, (DrawFlags & 8) ? 15 : (DrawFlags & 4) ? 95 : 63);
            G_SetStyle(dc, 16);
            // The rectangle takes an origin and a size: moving the origin out by 254000 needs
            // twice that, 508000, on the size. Extents from 0 to 1000000 are covered from -254000
            // to 1254000.
            G_Rectangle(dc, x1 - 254000, y1 - 254000, (x2 - x1) + 508000, (y2 - y1) + 508000, 0);
        }
        host_.DrawPageContents(dc, DrawFlags, DrawArg1, DrawArg2, DrawArg3);
    }
    if (shpHlight->isVisible()) shpHlight->raise();
    ViewNeedsRedraw[static_cast<size_t>(Index)] = false;
    G_CloseDC(dc, 1);
    if (p3) p3->setText(kept);
}

void OxlPreview::RedrawScreen() {
    for (int k = 1; k <= ViewPicture.uBound(); ++k) {
        if (!ViewPicture[k] || k >= static_cast<int>(ViewNeedsRedraw.size())) continue;
        // The flag has to be set before Refresh, since the paint handler skips the contents of an
        // unflagged view.
        ViewNeedsRedraw[static_cast<size_t>(k)] = true;
        ViewPicture[k]->Refresh();
    }
}

void OxlPreview::ShowStatus(const QString& Text) {
    if (!staMsg) return;
    if (forms::StatusBar::Panel* p1 = staMsg->panel(1))
        p1->setText(msg("Page ", "13247") + num(CurrentPage) + QString(35, QLatin1Char(' ')) +
                    num(CurrentPage) + "/" + num(pm_.SheetCount));
    if (forms::StatusBar::Panel* p3 = staMsg->panel(3)) {
        // An empty text also takes away the last picture of the print animation.
        if (Text.isEmpty()) p3->setPicture(QPixmap());
        p3->setText(Text);
    }
}

// Hides the sheets and, with Unload, destroys them. The template is only hidden, because AddView
// still needs it.
void OxlPreview::HideViews(bool Unload) {
    // Runs downwards so that unloading a member leaves the indices still to come untouched.
    for (int i = ViewPicture.uBound(); i >= 1; --i) {
        if (ViewPicture[i]) ViewPicture[i]->hide();
        if (shpPicture[i]) shpPicture[i]->hide();
        if (Unload) {
            ViewPicture.unload(i);
            shpPicture.unload(i);
        }
    }
    if (ViewPicture[0]) ViewPicture[0]->hide();
    if (shpPicture[0]) shpPicture[0]->hide();
}

// --- tools -------------------------------------------------------------------------------------------

void OxlPreview::atvPrev_ToolClick(forms::Tool* Tool) {
    HandleToolClick(Tool);
}

void OxlPreview::atvPrev_ComboSelChange(forms::Tool* Tool) {
    ApplyComboValue(Tool);
}

void OxlPreview::atvPrev_ComboKeyDown(forms::Tool* Tool, int& KeyCode, int) {
    ActiveInputTool = Tool;
    if (KeyCode == 13) {
        // A zero key code marks Enter as used up.
        KeyCode = 0;
        if (ActiveInputTool) ApplyComboValue(ActiveInputTool);
    }
}

// After new paper or margins the sheets are recomputed first and then laid out with the zoom
// fitted to the grid.
void OxlPreview::relayoutAfterPaperChange() {
    HideViews(false);
    ViewMode = 0;
    ReadPrinterMetrics(true);
    if (!LayoutViews()) {
        ViewMode = 1;
        LayoutViews();
    }
}

// Stores the range and starts the animation; the job itself begins in timPrinting_Timer a few
// ticks later, after the click has been handled.
void OxlPreview::StartPrint(int32_t from, int32_t to) {
    PrintFrom = from;
    PrintTo = to;
    timPrinting->setEnabled(true);
}

// Carries out a tool by its name, wherever it sits. Menu entries, mouse clicks on sheets and keys
// come through here too, so one action has one place.
void OxlPreview::HandleToolClick(forms::Tool* Tool) {
    if (!Tool) return;
    // Compared in upper case, so the case of a tool's name does not matter here, unlike in tool().
    const QString name = Tool->name().toUpper();
    auto is = [&](const char* n) { return name == QString::fromLatin1(n).toUpper(); };
    if (is("ATB_Close")) {
        ctx_.forms().unload(*this);
    } else if (is("ATB_UpdClose")) {
        // The settings must be written into PageSetup before they are copied to the outcome, and
        // the outcome must be filled before the unload, after which the form may be gone.
        WriteBackPageSettings();
        PreviewResult = true;
        if (outcome_) {
            outcome_->result = true;
            outcome_->settings = PageSetup;
            outcome_ = nullptr;
        }
        ctx_.forms().unload(*this);
    } else if (is("ATB_fullscreen")) {
        SetFullScreen(Tool->checked());
        Form_Resize();
    } else if (is("ATB_PrintSetup")) {
        if (ShowPrinterSetup()) relayoutAfterPaperChange();
    } else if (is("ATB_PageSetup")) {
        if (ShowPageSetup()) relayoutAfterPaperChange();
    } else if (is("ATB_Onepage")) {
        // Only counts above 1 are remembered, so pressing the tool again in the single view does
        // not lose the grid.
        if (ViewCols > 1) MultiCols = ViewCols;
        if (ViewRows > 1) MultiRows = ViewRows;
        HideViews(false);
        ViewMode = 0;
        // Page of the first view, so that the grid can come back at the same place: a grid showing
        // sheets 5 to 8 stores 5.
        MultiFirstSheet = ViewRecords.size() > 1 ? ViewRecords[1].Page : 1;
        ViewCols = ViewRows = 1;
        LayoutViews();
    } else if (is("ATB_Multipages")) {
        // Makes this one layout start from MultiFirstSheet. It is reset afterwards, so later
        // layouts follow the current page.
        RestoreMulti = true;
        if (MultiCols > 1) ViewCols = MultiCols;
        if (MultiRows > 1) ViewRows = MultiRows;
        HideViews(false);
        ViewMode = 0;
        LayoutViews();
        RestoreMulti = false;
    } else if (is("ATB_Fitpage")) {
        FitToPage();
    } else if (is("ATB_Fitwomargins")) {
        // Covers the fit and the sheet computation inside it, then goes off, so later computations
        // respect the margins again.
        pm_.NoMargins = true;
        FitToPage();
        pm_.NoMargins = false;
    } else if (is("ATB_ZoomUp")) {
        ScaleStep(true);
    } else if (is("ATB_ZoomDn")) {
        ScaleStep(false);
    } else if (is("ATB_Print") || is("ATB_PrintPop")) {
        StartPrint(CurrentPage, CurrentPage);
    } else if (is("ATB_Printers")) {
        int32_t from = 1, to = 1;
        bool changed = false;
        if (ShowPrintDialog(from, to, changed)) {
            HideViews(false);
            ViewMode = 0;
            // The sheets are recomputed only if the dialog changed the margins or the printable
            // area.
            ReadPrinterMetrics(changed);
            if (!LayoutViews()) {
                ViewMode = 1;
                LayoutViews();
            }
            // Lets the new layout be painted before the job starts.
            forms::yieldEvents();
            // Other paper can leave fewer sheets than the dialog offered, so the range is cut to
            // the new count.
            StartPrint(std::min(from, pm_.SheetCount), std::min(to, pm_.SheetCount));
        }
    } else if (is("ATB_BestFit")) {
        ShowAllSheets();
        ViewMode = 0;
        LayoutViews();
    } else if (is("ATB_PrintAll")) {
        StartPrint(1, pm_.SheetCount);
    } else if (is("ATB_CentreImage")) {
        pm_.CentreMode = true;
        syncControl();
        // The model is called directly and not through ComputeSheets(), which would go back to
        // page 1 and reset the grid. That is why the page is checked against the new count on the
        // next line.
        pm_.ComputeSheets();
        if (CurrentPage > pm_.SheetCount) CurrentPage = pm_.SheetCount;
        LayoutViews();
        pm_.CentreMode = false;
    } else if (is("ATB_FPage")) {
        // Goes the way of the keyboard: code 36 with shift state 2 makes Form_KeyDown choose the
        // first page. ATB_LPage does the same with 35 for the last.
        int k = 36, s = 2;
        Form_KeyDown(k, s);
    } else if (is("ATB_PPage")) {
        cmdPages_Click(0);
    } else if (is("ATB_NPage")) {
        cmdPages_Click(2);
    } else if (is("ATB_LPage")) {
        int k = 35, s = 2;
        Form_KeyDown(k, s);
    } else if (is("ATB_MPage")) {
        pagePrompt();
    } else if (is("ATB_ShowBkgd")) {
        RedrawScreen();
    } else if (is("ATB_help")) {
        ShowContextHelp(ctx_, 11, 11, 11, 11, true);
    } else if (Tool->groupText().toUpper() == QLatin1String("HORIZ") ||
               Tool->groupText().toUpper() == QLatin1String("VERTI")) {
        // The id gives the count back: 2003 is three columns, 3002 two rows. The other direction
        // keeps its present count.
        if (Tool->groupText().toUpper() == QLatin1String("HORIZ"))
            ViewCols = Tool->id() - 2000;
        else
            ViewRows = Tool->id() - 3000;
        HideViews(false);
        ViewMode = 0;
        LayoutViews();
        // Stored after the layout, so the grid that is really shown is the one to return to.
        MultiCols = ViewCols;
        MultiRows = ViewRows;
        if (forms::Tool* t = tool("Preview", "ATB_Multipages"))
            t->setToolTip(msg("Show Multiple pages (", "52118") + num(ViewCols) + "x" + num(ViewRows) + ")");
    }
}

void OxlPreview::pagePrompt() {
    const QString prompt = msg("Enter page to select (1 to ", "52126") + num(pm_.SheetCount) + "): ";
    QStringList choices{num(CurrentPage)};
    int index = 0;
    const QString answer = AskQueryBeep(ctx_, msg("Select Page", "991189 "), prompt, choices, 0, index);
    const double v = Val(answer);
    // Text that is not a number reads as 0 and falls outside the range, so the page stays as it
    // is.
    if (v >= 1 && v <= pm_.SheetCount) {
        CurrentPage = Nearest(v);
        // A page already on show is just selected; the grid is laid out again only if it is not.
        if (!SelectViewOfCurrentPage()) LayoutViews();
    }
}

// Turns the text of the zoom or scale box into a new layout. Both write the accepted value back
// into the box, so the user sees what was made of the input.
void OxlPreview::ApplyComboValue(forms::Tool* Tool) {
    if (!Tool) return;
    if (Tool->name() == QLatin1String("ATB_zoom")) {
        const double z = compat::Int(compat::StrToNumber(Tool->text()));
        // An unchanged zoom must do nothing, because this also runs when a box merely loses the
        // focus and would switch the view to ViewMode 1.
        if (z != ZoomPercent) {
            // Typing 400 gives 250 and typing 5 gives 10, the limits set in InitPreview.
            ZoomPercent = std::clamp(z, ZoomMin, ZoomMax);
            ViewMode = 1;
            LayoutViews();
            Tool->setText(num(ZoomPercent) + QLatin1Char('%'));
        }
    } else if (Tool->name() == QLatin1String("ATB_Precision")) {
        shr::CommandTokenizer tk;
        tk.Parse(Tool->text(), u":");
        double m = tk.TokenValue(1);
        // A single number stands for a scale to one: 2 is read as 2:1.
        double d = tk.Count() >= 2 ? tk.TokenValue(2) : 1;
        NormaliseScale(m, d);
        // Fractions are cut to two decimals by way of text, so 3.14159 becomes 3.14 and the model
        // holds the same value as the box shows.
        if (m != std::floor(m)) m = Val(compat::Format(m, u"#.00"));
        if (d != std::floor(d)) d = Val(compat::Format(d, u"#.00"));
        pm_.ScaleMult = m;
        pm_.ScaleDiv = d;
        Tool->setText(PageModel::ScaleText(m, d));
        // A result of 0 means no usable value, and the old units per dot stay.
        if (const int32_t u = pm_.unitsPerDotFor(m, d)) pm_.UnitsPerDot = u;
        ComputeSheets();
        if (CurrentPage > pm_.SheetCount) CurrentPage = pm_.SheetCount;
        ViewMode = 0;
        LayoutViews();
    }
}

// Moves the scale by one step. Stepping down lowers the first number while it stays above 0, then
// raises the second: 2:1, 1:1, 1:2, 1:3. The new pair goes through the scale box and
// ApplyComboValue, so it is normalised like typed input.
void OxlPreview::ScaleStep(bool up) {
    forms::Tool* p = tool("Preview", "ATB_Precision");
    if (!p) return;
    double n = up ? pm_.ScaleMult + 1 : pm_.ScaleMult - 1;
    double d = pm_.ScaleDiv;
    if (!up && n <= 0) {
        d += 1;
        n = pm_.ScaleMult;
    }
    p->setText(PageModel::ScaleNumber(n) + QLatin1Char(':') + PageModel::ScaleNumber(d));
    ApplyComboValue(p);
}

void OxlPreview::SetFullScreen(bool On) {
    if (On) {
        // Saved only from a normal window, since the geometry of a maximised one is no place to
        // return to.
        if (!(QWidget::windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            normalPlace_ = geometry();
        // Form_Resize reads the bar's height, so 0 gives its room to the sheets.
        staMsg->setFixedHeight(0);
        setBorderStyle(0);
        setWindowState(forms::WindowState::Maximised);
    } else {
        staMsg->setFixedHeight(20);
        setBorderStyle(2);
        setWindowState(forms::WindowState::Normal);
        // The normal window comes back where it stood, its title bar on the screen: the borderless
        // maximised area would otherwise become its normal place, the title bar above the screen.
        if (normalPlace_.isValid()) setGeometry(normalPlace_);
        // The saved place may no longer fit the screen area that is available.
        ClampToAvailableScreen(*this);
    }
}

// --- navigation, keys, resize ------------------------------------------------------------------------

void OxlPreview::refreshAfterPageChange() {
    if (!SelectViewOfCurrentPage()) LayoutViews();
    // The focus goes to the sheet so that the next key moves on from there.
    if (ViewPicture[CurrentView]) ViewPicture[CurrentView]->setFocus();
}

void OxlPreview::cmdPages_Click(int Index) {
    if (ViewPicture[CurrentView]) ViewPicture[CurrentView]->setFocus();
    // Records start at index 1, so the last page is one less than the size.
    const int32_t last = static_cast<int32_t>(pm_.SheetRecords.size()) - 1;
    if (Index == 0) {
        if (CurrentView >= 2) {
            if (CurrentPage <= 1) return;
            --CurrentPage;
        } else {
            // From the first view the step back is a whole grid: in a 2 x 2 grid page 5 goes to 1,
            // while page 7 in the third view goes to 6. Going forward is by one page.
            CurrentPage = std::max(CurrentPage - ViewCols * ViewRows, 1);
        }
        refreshAfterPageChange();
    } else if (Index == 2) {
        if (CurrentPage >= last) return;
        ++CurrentPage;
        refreshAfterPageChange();
    } else if (Index == 1) {
        if (forms::Band* b = atvPrev->band(QStringLiteral("SB_Popup"))) {
            const QPoint at = cmdPages[1]->mapToGlobal(QPoint(-125, -50));
            atvPrev->popupBand(*b, at);
        }
        // A command from the popup may have changed the page, or the window may be gone by the
        // time the popup closes.
        if (!isUnloaded()) refreshAfterPageChange();
    }
}

// Handles the window's keys. The command bar is asked first, so its own shortcuts win; a handled
// page key is set to 0.
void OxlPreview::Form_KeyDown(int& KeyCode, int& Shift) {
    if (atvPrev->handleKey(KeyCode, Shift)) {
        KeyCode = Shift = 0;
        return;
    }
    // Code 107 steps the scale up and 109 steps it down, whatever the shift state.
    if (KeyCode == 107 || KeyCode == 109) {
        ScaleStep(KeyCode == 107);
        return;
    }
    const int32_t count = pm_.SheetCount;
    if (Shift == 2) {
        if (KeyCode == 36)
            CurrentPage = 1;
        else if (KeyCode == 35)
            CurrentPage = count;
        else if (KeyCode == 69) {
            if (forms::Tool* t = tool("Preview", "ATB_CentreImage")) HandleToolClick(t);
        } else
            return;
        refreshAfterPageChange();
        return;
    }
    if (Shift != 0) return;
    const int32_t cols = std::max(ViewCols, 1);
    // Row of the current page, counted from 0, with the pages numbered along rows of the grid's
    // width.
    const int32_t r = (CurrentPage - 1) / cols;
    int32_t n = 0;
    switch (KeyCode) {
        case 38:
            n = CurrentPage - cols;
            // The vertical keys stop at the first and last page, whereas the keys of the next
            // group do nothing when they would leave the range.
            CurrentPage = n < 1 ? 1 : n;
            break;
        case 40:
            n = CurrentPage + cols;
            CurrentPage = n > count ? count : n;
            break;
        case 37:
        case 39:
        case 36:
        case 35:
            // With 3 columns and page 5, r is 1: code 36 goes to page 4, the start of the row, and
            // 35 to page 6, its end. If there are only 5 pages, 35 changes nothing.
            n = KeyCode == 37   ? CurrentPage - 1
                : KeyCode == 39 ? CurrentPage + 1
                : KeyCode == 36 ? r * cols + 1
                                : (r + 1) * cols;
            if (n < 1 || n > count) return;
            CurrentPage = n;
            break;
        default:
            return;
    }
    KeyCode = 0;
    refreshAfterPageChange();
}

void OxlPreview::ViewPicture_MouseUp(int Index, int Button, int, float, float) {
    // The first click on another sheet just selects it, with either button; the actions below need
    // a second click.
    if (Index != CurrentView) {
        PlaceView(Index, {}, {}, {}, {}, true);
        return;
    }
    if (Button != 2) {
        // A click on the selected sheet switches between the grid and the single view.
        const char* name = ViewCols * ViewRows > 1 ? "ATB_Onepage" : "ATB_Multipages";
        HandleToolClick(tool("Preview", name));
        return;
    }
    forms::PictureBox* v = ViewPicture[Index];
    const QCursor kept = v ? v->cursor() : QCursor();
    if (v) v->setCursor(Qt::ArrowCursor);
    if (forms::Band* b = atvPrev->band(QStringLiteral("SB_Popup"))) atvPrev->popupBand(*b, {-1, -1});
    // Checked again because a command from the popup can have unloaded the window or changed the
    // views.
    if (!isUnloaded() && ViewPicture[Index]) ViewPicture[Index]->setCursor(kept);
}

void OxlPreview::HscScroll_Change() {
    // The bars move a single sheet; in a grid they have no effect.
    if (ViewCols * ViewRows != 1) return;
    // The 10 is the gap that LayoutViews puts before the first sheet. The missing top keeps the
    // vertical position.
    PlaceView(1, HscScroll->value() + 10, {}, {}, {}, true);
}

void OxlPreview::vscScroll_Change() {
    if (ViewCols * ViewRows != 1) return;
    PlaceView(1, {}, vscScroll->value() + 10, {}, {}, true);
}

// Arranges the controls around the room that the tool strip, the scroll bars and the status bar
// leave, then lays the sheets out again. It does nothing during the load, when the page model is
// not ready.
void OxlPreview::Form_Resize() {
    if (Loading || !picContainer) return;
    const double top = stripHeight();
    const double sh = staMsg->height();
    const double h = scaleHeight() - top - HscScroll->sizeHint().height() - sh;
    const double w = scaleWidth() - vscScroll->sizeHint().width();
    const double s = vscScroll->sizeHint().width();
    const double hh = HscScroll->sizeHint().height();
    moveCtl(picContainer, 5, top + 5, w - 5, h - 5);
    moveCtl(HscScroll, 0, top + h, w, hh);
    moveCtl(vscScroll, w, top, s, h - 3 * s);
    moveCtl(cmdScroll, w, top + h, s, hh);
    // The three buttons stand below the vertical bar, which is shorter by 3 * s. With top 30, h
    // 400 and s 16 the bar ends at 382, and the buttons start at 382, 398 and 414.
    for (int i = 0; i < 3; ++i) moveCtl(cmdPages[i], w, top + h - (3 - i) * s, s, hh);
    moveCtl(staMsg, 0, scaleHeight() - sh, scaleWidth(), sh);
    for (int k = 1; k < static_cast<int>(ViewNeedsRedraw.size()); ++k)
        ViewNeedsRedraw[static_cast<size_t>(k)] = true;
    LayoutViews();
}

void OxlPreview::Form_QueryUnload(int& Cancel, forms::UnloadMode) {
    // A job in progress keeps the window: its sheets and its printer context belong to it.
    if (Printing) Cancel = 1;
}

// Refuses while a job runs, as Form_QueryUnload does, because PrintPages lets events through and
// still uses the controls afterwards.
void OxlPreview::Form_Unload(int& Cancel) {
    if (Printing) {
        Cancel = 1;
        return;
    }
    // Stopped first, so that no tick starts a job on a window that is going away.
    timPrinting->setEnabled(false);
    // The contexts belong to the picture boxes, so they are deleted before HideViews(true)
    // destroys the boxes. Slot 0 holds none.
    for (size_t k = 1; k < ViewDC.size(); ++k)
        if (ViewDC[k]) G_DeleteDC(ViewDC[k]);
    ViewDC.assign(1, 0);
    ViewNeedsRedraw.assign(1, false);
    SavePageSettings();
    HideViews(true);
    host_.setPreviewOpen(false);
    SaveFormPlacement(ctx_, *this);
}

// --- printing ----------------------------------------------------------------------------------------

void OxlPreview::timPrinting_Timer() {
    if (forms::StatusBar::Panel* p3 = staMsg->panel(3)) {
        // The panel's label shows either a picture or a text: the sheet number of a job stays readable.
        const QString text = p3->Text();
        p3->setPicture(imgPrnlist->ListImage(QStringLiteral("Prn%1").arg(animation_ + 1)));
        if (!text.isEmpty()) p3->setText(text);
    }
    animation_ = animation_ < 4 ? animation_ + 1 : 0;
    // Counting from 0, the fourth tick starts the job, about 1.2 seconds after StartPrint. While
    // Printing is set, ticks and the calls from PrintPages only move the animation on.
    if (!Printing && animation_ == 4) PrintPages();
}

// Prints the stored range and returns when the job is over. Whatever fails on the way is noted in
// failed, so the clean-up at the end runs in each case and the message comes last.
void OxlPreview::PrintPages() {
    if (Printing) return;
    forms::Tool* close = tool("Preview", "ATB_Close");
    if (close) close->setEnabled(false);
    Printing = true;
    // A copy, because events handled between sheets can recompute the model's records during the
    // job.
    const std::vector<PageRecord> sheets = pm_.SheetRecords;
    const int32_t last = static_cast<int32_t>(sheets.size()) - 1;
    // The range may come in reverse and too long: 7 to 3 with 5 sheets becomes 3 to 5. Without
    // sheets it is 1 to 1, but then no context is fetched below and the job counts as failed.
    const int32_t from = std::clamp(std::min(PrintFrom, PrintTo), 1, std::max(last, 1));
    const int32_t to = std::clamp(std::max(PrintFrom, PrintTo), 1, std::max(last, 1));
    const QString title = from == to
                              ? msg(" Page : ", "52121") + num(from)
                              : msg(" Pages from  ", "52122") + num(from) + msg(" to ", "52123") + num(to);
    host_.setPrintDrawMode(64);
    bool failed = false;
    int32_t dc = 0;
    try {
        cdlPrnSetup->DefaultExt = QStringLiteral("ps");
        cdlPrnSetup->Filter =
            QStringLiteral("Post Script files (*.ps)|*.ps|Printer files (*.prn)|*.prn|All files (*.*)|*.*");
        // A first print file goes to the job folder, where the user finds the project's other files; the
        // temporary folder only when that folder is not there.
        if (cdlPrnSetup->PrintFileName.isEmpty()) {
            const QString job = compat::paths::resolvePathNoCase(compat::paths::fromStored(
                ctx_.settings()
                    .ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("JobDir"),
                                 QStringLiteral("\\Oxlen 2000\\JOB"))
                    .trimmed()));
            cdlPrnSetup->InitDir = compat::paths::isUsableFolder(job) ? job : ctx_.platform().tempFolder();
        } else {
            cdlPrnSetup->InitDir = QString();
        }
        // The printable size passed to the kernel must be in dots, as in syncControl.
        cdlPrnSetup->setScale(3);
        dc = last >= 1 ? G_GetDC(cdlPrnSetup->hDC()) : 0;
        if (dc == 0) {
            failed = true;
        } else if (!cdlPrnSetup->StartDoc(windowCaption_ + title)) {
            // A cancelled file choice prints nothing; anything else is a failed job.
            failed = !cdlPrnSetup->choiceCancelled();
        } else {
            const QString file = cdlPrnSetup->outputFile();
            // Errors from a sheet are caught here and not further out, so that the document is
            // still ended and its file checked.
            try {
                for (int32_t p = from; p <= to; ++p) {
                    ShowStatus(compat::Str(double(p)));
                    // Called by hand because this loop keeps the timer from ticking regularly. It
                    // cannot start a second job, since Printing is set.
                    timPrinting_Timer();
                    forms::yieldEvents();
                    const PageRecord& s = sheets[static_cast<size_t>(p)];
                    // The same kind of record as OpenViewDC uses, with units per printer dot
                    // instead of per screen pixel, so the sheet is centred on paper as in the
                    // view.
                    const KViewRecord mapping{pm_.UnitsPerDot,
                                              cdlPrnSetup->printableWidth(),
                                              cdlPrnSetup->printableHeight(),
                                              s.CentreX,
                                              s.CentreY,
                                              64};
                    N_SetNodeView((DrawFlags & 4) ? 1 : 0);
                    if (G_OpenDC(dc, mapping, 3) != 1) throw std::runtime_error("printer pass");
                    forms::Tool* bk = tool("SB_Popup", "ATB_ShowBkgd");
                    if (bk && bk->checked()) {
                        const auto [x1, y1, x2, y2] = pm_.Extents;
                        G_SetColor(dc, (DrawFlags & 4) ? 95 : 63);
                        G_SetStyle(dc, 16);
                        G_Rectangle(dc, x1 - 254000, y1 - 254000, (x2 - x1) + 508000, (y2 - y1) + 508000, 0);
                    }
                    // Flag 64 is added for the printed pass only; DrawFlags itself stays as the
                    // views use it.
                    int32_t flags = DrawFlags | 64;
                    host_.DrawPageContents(dc, flags, DrawArg1, DrawArg2, DrawArg3);
                    // Sent between sheets but not after the last, which would add an empty page.
                    if (p != to) cdlPrnSetup->NewPage();
                }
            } catch (const std::exception&) {
                failed = true;
            }
            // The file is complete only after the document has ended, so its size is tested after
            // this.
            cdlPrnSetup->EndDoc();
            forms::yieldEvents();
            if (!file.isEmpty()) {
                const QFileInfo out(file);
                // A missing or empty file counts as a failure even if no call reported one. The
                // path is remembered only for a job that went well.
                if (!out.exists() || out.size() == 0)
                    failed = true;
                else if (!failed)
                    lastPrintFile_ = file;
            }
        }
    } catch (const std::exception&) {
        failed = true;
        cdlPrnSetup->EndDoc();
    }
    if (dc) G_DeleteDC(dc);
    if (close) close->setEnabled(true);
    host_.setPrintDrawMode(0);
    // Off before Printing is cleared, or a later tick would print the same range again.
    timPrinting->setEnabled(false);
    Printing = false;
    ShowStatus(QString());
    if (failed)
        ctx_.ui().msgBox(msg("The sheets could not be printed.", ""), ui::mb::Exclamation,
                         ctx_.libraryName());
}

// Shows the print dialog and turns the choice into a page range. False leaves the range untouched;
// SetupChanged tells the caller whether the sheets have to be recomputed.
bool OxlPreview::ShowPrintDialog(int32_t& FromPage, int32_t& ToPage, bool& SetupChanged) {
    SetupChanged = false;
    forms::PrintDialogControl& c = *cdlPrnSetup;
    // Kept to compare with the values after the dialog, since the control itself is changed by it.
    const float ml = c.MarginLeft(), mr = c.MarginRight(), mb = c.MarginBottom(), mt = c.MarginTop();
    const int pw = c.printableWidth(), ph = c.printableHeight();
    c.EndDoc();
    c.DefaultExt = QStringLiteral(".ps");
    c.DialogTitle = msg("Oxlen 2000 ", "52125 ") + windowCaption_;
    c.Filter = QStringLiteral("Post Script files (*.ps)|*.ps|All files (*.*)|*.*");
    c.FromPage = 1;
    c.ToPage = pm_.SheetCount;
    c.InitDir = QStringLiteral(".");
    c.Min = 1;
    c.Max = pm_.SheetCount;
    c.CancelError = true;
    c.Flags = 262147;
    if (!c.ShowPrinter()) return false;
    // The low two bits of the returned flags hold the choice: 0 is the whole document, 1 the
    // current page, 2 a range. For the remaining value 3 the caller's range stays.
    switch (c.Flags & 3) {
        case 0:
            FromPage = 1;
            ToPage = pm_.SheetCount;
            break;
        case 1:
            FromPage = ToPage = CurrentPage;
            break;
        case 2:
            // A range typed backwards, such as 5 to 2, is put in order.
            FromPage = std::min(c.FromPage, c.ToPage);
            ToPage = std::max(c.FromPage, c.ToPage);
            break;
        default:
            break;
    }
    SetupChanged = c.MarginLeft() != ml || c.MarginRight() != mr || c.MarginBottom() != mb ||
                   c.MarginTop() != mt || c.printableWidth() != pw || c.printableHeight() != ph;
    return true;
}

// --- page settings -----------------------------------------------------------------------------------

QString OxlPreview::setting(const char* key, const char* deflt) const {
    return ctx_.platform().userSettings().GetSetting(kApp, host_.pageSettingsKey(), QString::fromLatin1(key),
                                                     QString::fromLatin1(deflt));
}

// Sets up the print control from one of two sources: the stored user settings when PreviewMode is
// not 0, otherwise the PageSetup that the caller passed. The second source also brings the print
// scale.
void OxlPreview::LoadPageSettings() {
    forms::PrintDialogControl& c = *cdlPrnSetup;
    c.CancelError = true;
    c.PrintToFile = Val(setting("PrintToFile", "0")) != 0;
    c.Unit = host_.lengthUnit();
    if (PreviewMode != 0) {
        // The stored scale has to be set before the margins, because they were saved in that
        // scale.
        c.setScale(static_cast<int>(compat::Int(Val(setting("scalemode", "6")))));
        c.Orientation = static_cast<int>(Val(setting("Orientation", "1")));
        c.PaperSize = static_cast<int>(Val(setting("PaperSize", "9")));
        c.PaperSizeString = forms::PrintDialogControl::paperSizeText(c.PaperSize);
        c.setMarginBottom(static_cast<float>(Val(setting("MarginBt", "10"))));
        c.setMarginLeft(static_cast<float>(Val(setting("MarginLt", "10"))));
        c.setMarginRight(static_cast<float>(Val(setting("MarginRt", "10"))));
        c.setMarginTop(static_cast<float>(Val(setting("MarginTp", "10"))));
        return;
    }
    auto value = [&](const char* name) { return PageSetup.value(QString::fromLatin1(name)); };
    auto number = [&](const char* name) {
        const QVariant v = value(name);
        // Text goes through Val, which expects a point as decimal sign, as WriteBackPageSettings
        // writes it. Other types convert directly, and an invalid value gives 0.
        return v.typeId() == QMetaType::QString ? Val(v.toString()) : v.toDouble();
    };
    const int unit = static_cast<int>(number("Unit"));
    c.Unit = unit;
    // The margins are entered under the unit they were stored in. The switch to the host's unit
    // comes after them; done earlier, a margin in one unit would be taken for the other.
    c.setScale(unit != 0 ? 6 : 5);
    c.Orientation = static_cast<int>(number("Orientation"));
    c.setMarginBottom(static_cast<float>(number("MarginBt")));
    c.setMarginLeft(static_cast<float>(number("MarginLt")));
    c.setMarginRight(static_cast<float>(number("MarginRt")));
    c.setMarginTop(static_cast<float>(number("MarginTp")));
    c.PaperSize = static_cast<int>(number("PaperSize"));
    c.PaperSizeString = forms::PrintDialogControl::paperSizeText(c.PaperSize);
    c.setScale(host_.lengthUnit() != 0 ? 6 : 5);
    c.Unit = host_.lengthUnit();
    const double mult = number("PrecisionMult"), div = number("PrecisionDiv");
    // Without a usable scale the drawing is to be fitted to the page. The sheets are not known
    // yet, so the flag leaves that to UpdateToolTexts.
    if (mult <= 0 || div <= 0) {
        FitOnShow = true;
    } else {
        // Rounded to two decimals, the precision the scale box works with: 0.333 becomes 0.33.
        pm_.ScaleMult = Val(compat::Format(mult, u"00.00"));
        pm_.ScaleDiv = Val(compat::Format(div, u"00.00"));
    }
}

// Stores paper and margins under the host's key. It runs on each completed unload, whichever mode
// the window was opened in.
void OxlPreview::SavePageSettings() {
    forms::PrintDialogControl& c = *cdlPrnSetup;
    // Margins go out in the host's unit, written with "." so that they read back as written.
    c.setScale(host_.lengthUnit() != 0 ? 6 : 5);
    os::UserSettings& us = ctx_.platform().userSettings();
    const QString section = host_.pageSettingsKey();
    auto save = [&](const char* key, const QString& v) {
        us.SaveSetting(kApp, section, QString::fromLatin1(key), v);
    };
    // Saved along with the margins, because LoadPageSettings needs it to read them in the right
    // scale.
    save("scalemode", num(c.Scale()));
    save("Orientation", num(c.Orientation));
    save("PaperSize", num(c.PaperSize));
    // Read back with Val and tested against 0, so -1 means yes.
    save("PrintToFile", c.PrintToFile ? QStringLiteral("-1") : QStringLiteral("0"));
    save("MarginBt", CStr(c.MarginBottom()));
    save("MarginLt", CStr(c.MarginLeft()));
    save("MarginRt", CStr(c.MarginRight()));
    save("MarginTp", CStr(c.MarginTop()));
}

// Returns what the dialog reports; HandleToolClick recomputes and lays out the sheets only on
// true.
bool OxlPreview::ShowPrinterSetup() {
    forms::PrintDialogControl& c = *cdlPrnSetup;
    c.EndDoc();
    c.CancelError = true;
    c.Flags = 64;
    return c.ShowPrinter();
}

bool OxlPreview::ShowPageSetup() {
    forms::PrintDialogControl& c = *cdlPrnSetup;
    // In mode 0 LoadPageSettings has set the unit already.
    if (PreviewMode != 0) c.Unit = host_.lengthUnit();
    c.EndDoc();
    c.CancelError = true;
    return c.ShowPageSetup();
}

// Puts the present scale, margins and paper into PageSetup, from where HandleToolClick copies them
// to the outcome. Its keys are the ones LoadPageSettings reads in mode 0, so the caller can pass
// the object in again.
void OxlPreview::WriteBackPageSettings() {
    // The scale goes out as written with "." and two decimals: no locale can change it on the way.
    PageSetup[QStringLiteral("PrecisionDiv")] = compat::Format(pm_.ScaleDiv, u"0.00");
    PageSetup[QStringLiteral("PrecisionMult")] = compat::Format(pm_.ScaleMult, u"0.00");
    const double u = pm_.unitScale > 0 ? pm_.unitScale : 100000;
    const double f = host_.unitFactor();
    // From model units to millimetres, then by the host's factor to its own unit: 1000000 units
    // with u = 100000 are 10 mm, and a factor of 1 stores 10.
    PageSetup[QStringLiteral("MarginBt")] = f * pm_.MarginBottom / u;
    PageSetup[QStringLiteral("MarginLt")] = f * pm_.MarginLeft / u;
    PageSetup[QStringLiteral("MarginTp")] = f * pm_.MarginTop / u;
    PageSetup[QStringLiteral("MarginRt")] = f * pm_.MarginRight / u;
    PageSetup[QStringLiteral("Orientation")] = cdlPrnSetup->Orientation;
    PageSetup[QStringLiteral("PaperSize")] = cdlPrnSetup->PaperSize;
    PageSetup[QStringLiteral("PaperSizeString")] = cdlPrnSetup->PaperSizeString;
    // Goes with the margins above; the next load needs it to know which unit they are in.
    PageSetup[QStringLiteral("Unit")] = host_.lengthUnit();
}

}  // namespace oxl::shared
