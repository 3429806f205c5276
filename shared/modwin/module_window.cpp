/*
 * Does the work that schematic module windows share: it builds the command bar and client area,
 * hands their events and keys to virtual handlers, and sends the window's requests out through the
 * NotifyClass signal. The bar and the client area must both exist before ConnectViewAndBar, which
 * uses their pointers unchecked; InitStatusPanels needs the status bar too. Keys come through the
 * form's preview handlers, which ask ViewHasFocus whether the view or some box owns them.
 * PlaceWindow fixes the smallest size that KeepMinimumSize later holds, and EndUnload releases the
 * view's kernel context before it announces the shutdown.
 */
#include "shared/modwin/module_window.h"

#include <QApplication>
#include <QCursor>
#include <QScrollBar>
#include <algorithm>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/paths.h"
#include "platform/compat/textfile.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "shared/helpers/files.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/scope_guards.h"
#include "shared/modwin/tool_menus.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::shared {

// Notes the control each key of the window goes to before the window's key preview takes the key (the filter
// installed last sees an event first).
class ModuleWindow::KeyTargetWatch : public QObject {
public:
    // As a child of the window the watch is deleted with it, and Qt drops a deleted filter from
    // the application by itself.
    explicit KeyTargetWatch(ModuleWindow& window) : QObject(&window), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        // Qt also sends key events to objects that are not widgets, such as a QWindow, so the type
        // is tested before the cast. Keys of other top-level windows, dialogs for instance, leave
        // keyTarget_ as it was.
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &window_)
            window_.keyTarget_ = static_cast<QWidget*>(watched);
        // The watch only takes note; returning true would swallow the event for the whole
        // application.
        return false;
    }

private:
    ModuleWindow& window_;
};

ModuleWindow::ModuleWindow(ModuleContext& ctx, const QString& formName, const QString& moduleKey)
    : forms::MainForm(ctx, formName), ctx_(ctx), moduleKey_(moduleKey) {
    // Installing a filter that is already installed moves it to the front, so putting the break
    // watch in again after this one makes it first once more.
    qApp->installEventFilter(new KeyTargetWatch(*this));
    // F10 stops a long redraw: the application's watch for it sees the key before any window takes it.
    if (QObject* breakWatch = qApp->findChild<QObject*>(QStringLiteral("oxl_break_key_filter")))
        qApp->installEventFilter(breakWatch);
}

ModuleWindow::~ModuleWindow() = default;

// Mode 2 with command "X" is sent as "SHELL,2,X", and an empty command still leaves the last
// comma. Cmd is filled in last, so a "%1" inside it stays as it is.
void ModuleWindow::AP_Shell(const QString& sFileName, int iMode, const QString& Cmd) {
    emit NotifyClass(sFileName, QStringLiteral("SHELL,%1,%2").arg(iMode).arg(Cmd));
}

void ModuleWindow::AP_SendCmd(const QString& Aname, const QString& sCommand) {
    emit NotifyClass(Aname, sCommand);
}

// The name sent is the module's own key, where AP_SendCmd takes the name from its caller.
void ModuleWindow::AP_SendCmdAll(const QString& sCommand) {
    emit NotifyClass(moduleKey_, sCommand);
}

void ModuleWindow::ShutDown() {
    if (!isUnloaded()) ctx_.forms().unload(*this);
}

// Needs the client area, as staMessage is used unchecked; without an "MSG" panel the text is
// dropped. One blank goes before the text, so "Ready" is stored as " Ready".
void ModuleWindow::EditStatusLine(const QString& text) {
    if (forms::StatusBar::Panel* p = staMessage->panel(QStringLiteral("MSG"))) p->setText(u' ' + text);
    staMessage->update();
}

void ModuleWindow::ComboKeyDown(forms::Tool* tool, int& KeyCode, int Shift) {
    Q_UNUSED(Shift);
    if (KeyCode == os::vk::Return) ComboChosen(tool);
}

// The mask 7 keeps the three modifier bits, so a plain Enter gives 0 and makes no click.
void ModuleWindow::ViewKeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) {
        ShowHelpTopic(ctx_);
    } else if (KeyCode == os::vk::Return && (Shift & 7) != 0) {
        // The rectangle is one pixel larger each way than the view: a view 400 wide accepts x from
        // 0 to 400.
        const QPoint at = ViewPicture->mapFromGlobal(QCursor::pos());
        if (QRect(0, 0, ViewPicture->width() + 1, ViewPicture->height() + 1).contains(at))
            KeyboardClick(Shift);
    }
    // Cleared on every path, so the caller gets 0 back whether or not the key did anything.
    KeyCode = 0;
}

forms::CommandBar& ModuleWindow::NewCommandBar(const QString& caption, int width, int height,
                                               const QString& barName) {
    setScaleMode(forms::ScaleMode::Pixels);
    setCaption(caption);
    resize(width, height);
    UseBar(*new forms::CommandBar(*this, barName));
    return *bar_;
}

// Gives null while no bar is in use, so callers test the result and need not test the bar.
forms::Tool* ModuleWindow::tool(const char* name) const {
    return bar_ ? bar_->findTool(QString::fromLatin1(name)) : nullptr;
}

// A name the bar does not have is passed over, which lets shared code set checks for items that
// only some modules offer.
void ModuleWindow::setCheck(const char* name, bool on) {
    if (forms::Tool* t = tool(name)) t->setChecked(on);
}

void ModuleWindow::CreateClient(QRgb backColour) {
    const ModuleClient client = NewModuleClient(*this, backColour);
    ViewPicture = client.picture;
    ViewHScroll = client.hScroll;
    ViewVScroll = client.vScroll;
    staMessage = client.status;
    view.attach(ViewPicture, ViewHScroll, ViewVScroll);
    // Both callbacks capture the window and live in its own member. The zoom tool is looked up on
    // each call, so the bar may be built after the client area.
    view.redraw = [this] { ViewPicture->Refresh(); };
    view.showZoomText = [this](const QString& t) {
        if (forms::Tool* z = tool("ATB_ZoomValue")) z->setText(t);
    };
}

void ModuleWindow::CreateSchematicClient() {
    CreateClient(qRgb(255, 255, 255));
    // Widths in twips: room for the state picture and for "Esc".
    staMessage->addPanel(QStringLiteral("BUSY")).setWidth(300);
    // A twip is 1/1440 inch: at 96 dpi 300 twips are 20 pixels and 900 are 60.
    staMessage->addPanel(QStringLiteral("ESC")).setWidth(900);
    staMessage->addPanel(QStringLiteral("MSG")).setSpring(true);
    ViewHScroll->setVisible(false);
    ViewVScroll->setVisible(false);
}

void ModuleWindow::InitStatusPanels() {
    const QString folder =
        compat::paths::join(QCoreApplication::applicationDirPath(), QStringLiteral("pictures"));
    // The name is matched without regard to case, for file systems that distinguish it. A picture
    // not found gives an empty pixmap, not an error.
    auto load = [&folder](const char* name) {
        const QString file = compat::paths::findNoCase(folder, QString::fromLatin1(name));
        return file.isEmpty() ? QPixmap() : QPixmap(file);
    };
    normalPicture_ = load("ST_NORMAL.png");
    busyPicture_ = load("ST_BUSY.png");
    // Must follow the two loads, because ShowBusyPicture hands out the pixmaps kept there.
    ShowBusyPicture(false);
    if (forms::StatusBar::Panel* esc = staMessage->panel(QStringLiteral("ESC"))) {
        esc->setText(Msg(ctx_, "Esc", "17110"));
        esc->setToolTipText(Msg(ctx_, "Click to cancel current operation", "991490"));
    }
    connect(staMessage, &forms::StatusBar::MouseDown, this, [this](int, int, float, float) {
        if (forms::StatusBar::Panel* esc = staMessage->panel(QStringLiteral("ESC"))) esc->setBevel(2);
    });
    // The index may give no panel, and the key is compared trimmed and in upper case, so " esc"
    // would match as well.
    connect(staMessage, &forms::StatusBar::PanelClick, this, [this](int index) {
        forms::StatusBar::Panel* p = staMessage->panel(index);
        if (!p || p->Key.trimmed().toUpper() != u"ESC") return;
        p->setBevel(1);
        StatusEscape();
    });
}

// May be called before the client area exists, when it does nothing.
void ModuleWindow::ShowBusyPicture(bool busy) {
    if (forms::StatusBar::Panel* p = staMessage ? staMessage->panel(QStringLiteral("BUSY")) : nullptr) {
        p->setPicture(busy ? busyPicture_ : normalPicture_);
    }
}

// The handler takes references, so the key needs variables; whatever it writes back is dropped.
void ModuleWindow::StatusEscape() {
    int key = os::vk::Escape, shift = 0;
    ViewKeyDown(key, shift);
}

// Call it once only: these connections are not unique, and a second call would run every handler
// twice per event.
void ModuleWindow::ConnectViewAndBar() {
    // A question's line only carries the question: choosing it answers nothing.
    connect(bar_, &forms::CommandBar::ToolClick, this, [this](forms::Tool* t) {
        if (!t || t->name() != u"M_Query") ToolClick(t);
    });
    connect(bar_, &forms::CommandBar::ComboSelChange, this, [this](forms::Tool* t) { ComboChosen(t); });
    connect(bar_, &forms::CommandBar::ComboKeyDown, this,
            [this](forms::Tool* t, int& KeyCode, int Shift) { ComboKeyDown(t, KeyCode, Shift); });
    // An item without a description leaves the previous message standing.
    connect(bar_, &forms::CommandBar::MenuItemEnter, this, [this](forms::Tool* t) {
        if (t && !t->description().isEmpty()) EditStatusLine(t->description());
    });
    // Printers come and go while the window is open: the File menu asks each time it opens.
    connect(bar_, &forms::CommandBar::BandOpen, this, [this](forms::Band* b) {
        // The signal comes for every band, so the opened one is compared with the File menu's;
        // printers are asked for only then.
        forms::Tool* file = tool("M_File");
        forms::Tool* print = tool("M_Print");
        if (b && file && print && file->subBand() == b) print->setEnabled(HasPrinters(ctx_));
    });
    connect(ViewPicture, &forms::PictureBox::Paint, this, [this] { ViewPicture_Paint(); });
    connect(ViewPicture, &forms::PictureBox::MouseMove, this,
            [this](int Button, int Shift, float X, float Y) { ViewMouseMove(Button, Shift, X, Y); });
    connect(ViewPicture, &forms::PictureBox::MouseDown, this,
            [this](int Button, int Shift, float X, float Y) { ViewMouseDown(Button, Shift, X, Y); });
    connect(ViewPicture, &forms::PictureBox::MouseUp, this,
            [this](int Button, int Shift, float X, float Y) { ViewMouseUp(Button, Shift, X, Y); });
    // Ahead of the control that has the focus, Tab on the view included (it exchanges the kept view there
    // instead of moving the focus).
    KeyPreview = true;
}

bool ModuleWindow::ViewHasFocus() const {
    // In a key's handling the control the key goes to; else the window's own focus control (also while
    // another window is active).
    if (!ViewPicture) return false;
    // keyTarget_ turns null if its control is deleted while the key is handled, and the window's
    // focus control then decides.
    if (inKey_ && keyTarget_) return keyTarget_ == ViewPicture;
    return focusWidget() == ViewPicture;
}

void ModuleWindow::Form_KeyDown(int& KeyCode, int& Shift) {
    if (isUnloaded() || !ViewPicture) return;
    // Has to stand before the focus test, since ViewHasFocus looks at keyTarget_ only while inKey_
    // is set.
    const FlagGuard inKey(inKey_);
    if (KeyCode == os::vk::Escape || ViewHasFocus()) ViewKeyDown(KeyCode, Shift);
}

void ModuleWindow::Form_KeyPress(int& KeyAscii) {
    if (isUnloaded() || !ViewPicture) return;
    const FlagGuard inKey(inKey_);
    // Characters typed into a box (a value, the shortcut box) stay the box's.
    if (ViewHasFocus()) ViewKeyPress(KeyAscii);
}

// Esc has no exception here, unlike in Form_KeyDown: its release in a box does not reach
// ViewKeyUp.
void ModuleWindow::Form_KeyUp(int& KeyCode, int& Shift) {
    if (isUnloaded() || !ViewPicture) return;
    const FlagGuard inKey(inKey_);
    if (ViewHasFocus()) ViewKeyUp(KeyCode, Shift);
}

// Compares addresses first, so the answer is right whether or not this window is already in the
// list.
bool ModuleWindow::OtherInstanceLoaded() const {
    for (int i = 0; i < ctx_.forms().count(); ++i)
        if (&ctx_.forms().at(i) != this && ctx_.forms().at(i).formName() == formName()) return true;
    return false;
}

// Qt keeps override cursors as a stack and one restore takes off only the top one, hence the loop.
void ModuleWindow::RestoreCursors() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void ModuleWindow::ApplyLanguage() {
    // ReadMenuProfileFile searches this folder, so the language must be applied before a profile
    // is read.
    LanguageFolder = compat::paths::resolvePathNoCase(KernelPath(QStringLiteral("LANGUAGEPATH")));
    SelectUiFont(ctx_, *this);
    LocaliseFormFonts(ctx_, *this);
}

void ModuleWindow::PlaceWindow() {
    // The designed size, on a screen too small for it the work area: a window wider than the screen could
    // never be seen whole.
    // (less room for the frame the window manager puts round it)
    const QSize work = ctx_.platform().workAreaPixels().size() - QSize(16, 40);
    // Taken before PlaceModuleWindow, while the window still has its designed size. With a work
    // area of 1024 by 768 the limit is 1008 by 728, so a design of 1200 by 700 gets a minimum of
    // 1008 by 700. The lower bound of 1 keeps the values above 0, which means "not placed yet" to
    // KeepMinimumSize.
    minWidth_ = std::max(1, std::min(QWidget::width(), work.width()));
    minHeight_ = std::max(1, std::min(QWidget::height(), work.height()));
    // Told to the window manager too: a border drag stops at the smallest size instead of squeezing the
    // bars over the view until the window snaps back.
    setMinimumSize(minWidth_, minHeight_);
    PlaceModuleWindow(ctx_, *this, moduleKey_);
}

void ModuleWindow::SaveWindow() {
    SaveModuleWindow(ctx_, *this, moduleKey_);
}

// Each side is raised on its own: with a minimum of 800 by 600, a window of 500 by 900 becomes 800
// by 900. Once the size fits the test fails, so the resize does not set off another.
void ModuleWindow::KeepMinimumSize() {
    if (minWidth_ > 0 && (QWidget::width() < minWidth_ || QWidget::height() < minHeight_))
        resize(std::max(QWidget::width(), minWidth_), std::max(QWidget::height(), minHeight_));
}

void ModuleWindow::InvalidateView() {
    view.RedrawRequested = true;
    ViewPicture->invalidate();
}

// Type 2 checks item 2 and clears 0, 1 and 3; a type outside 0 to 3 clears all four.
void ModuleWindow::CheckRulerType(int rulerType) {
    for (int i = 0; i <= 3; ++i)
        setCheck(qPrintable(QStringLiteral("mnuCalRulerType%1").arg(i)), i == rulerType);
}

bool ModuleWindow::ReadMenuProfileFile(ToolMenus& menus, const QString& profileName) {
    const QString path = compat::paths::findNoCase(LanguageFolder, profileName);
    compat::TextFile f;
    if (path.isEmpty() || !f.open(path, compat::TextFile::Mode::Input)) {
        // Also reached when the file exists but cannot be opened. The path is joined from the name
        // asked for, because the search may have returned nothing.
        ShowReadError(ctx_, compat::paths::join(LanguageFolder, profileName),
                      QStringLiteral("File not found"));
        return false;
    }
    QStringList lines;
    QString line;
    while (!f.atEnd() && f.readLine(line)) lines << line;
    f.close();
    QString error;
    // The parser works on menus.sets directly, so after false the caller should not rely on its
    // contents.
    if (!ParseMenuProfile(lines, menus.sets, error)) return false;
    menus.shortcutText = Msg(ctx_, " (Shortcut: *", "99116");
    return true;
}

void ModuleWindow::ShowRedrawMode(int mode) {
    static const char* const letters[] = {"R", "C", "P", "U"};
    // Keeps a mode outside the table from reading past it; mode 3 shows "U".
    if (mode < 0 || mode > 3) return;
    if (forms::Tool* r = tool("ATB_Redraw"))
        r->setPicture(LetterIcon(QString::fromLatin1(letters[mode]), 0x008000), qRgb(0xFF, 0xFF, 0x00));
}

// A null pointer means that the user is asked; an empty string counts as given and comes back
// without a question.
QString ModuleWindow::ComponentToZoomOn(const QString* given) {
    if (given) return given->trimmed();
    return AskQuery(ctx_, Msg(ctx_, "Zoom on component : ( Comp Name / Group No ) ", "991432"), QString(),
                    QString())
        .trimmed();
}

// Works on its own copy: "&Print..." becomes "Print: not yet available".
void ModuleWindow::ShowNotYetAvailable(QString caption) {
    caption.remove(u'&');
    if (caption.endsWith(QStringLiteral("..."))) caption.chop(3);
    EditStatusLine(caption + QStringLiteral(": not yet available"));
}

// In a view 400 wide, Right at x = 399 stays at 399. The inner max keeps the upper limit from
// falling below 0 in an empty view, as std::clamp needs ordered bounds.
QPointF ModuleWindow::ArrowStep(int keyCode, double x, double y) const {
    const double dx = keyCode == os::vk::Left ? -1 : keyCode == os::vk::Right ? 1 : 0;
    const double dy = keyCode == os::vk::Up ? -1 : keyCode == os::vk::Down ? 1 : 0;
    return QPointF(std::clamp(x + dx, 0.0, double(std::max(0, ViewPicture->width() - 1))),
                   std::clamp(y + dy, 0.0, double(std::max(0, ViewPicture->height() - 1))));
}

void ModuleWindow::ToggleChecked(bool& flag, const char* name) {
    flag = !flag;
    setCheck(name, flag);
}

// The flag is turned before Form_Resize, so that a layout reading it sees the new state.
void ModuleWindow::ToggleScrollBars(bool& shown) {
    ToggleChecked(shown, "M_Sbars");
    Form_Resize();
}

void ModuleWindow::ShowToolTips(bool on) {
    setCheck("M_ToolTip", on);
    setCheck("ATB_ToolTip", on);
    bar_->setToolTipsShown(on);
}

// Verbs are compared exactly, case included; false lets the caller go on to other commands.
bool ModuleWindow::WindowStateCommand(const QString& verb) {
    if (verb == u"MX")
        setWindowState(forms::WindowState::Maximised);
    else if (verb == u"MN")
        setWindowState(forms::WindowState::Minimised);
    else if (verb == u"DF")
        setWindowState(forms::WindowState::Normal);
    else
        return false;
    return true;
}

void ModuleWindow::RestoreBand(const char* band, bool& flag) {
    forms::Band* b = bar_->band(QString::fromLatin1(band));
    if (!b) return;
    // Set before the kept layout is tried, so the layout has the last word; if none is restored,
    // the flag's value stands and is not changed.
    b->setVisible(flag);
    if (RestoreBarLayout(ctx_, *bar_, b->name())) flag = b->visible();
}

// Flag and check change even if the bar has no such band.
void ModuleWindow::toggleBand(bool& flag, const char* band, const char* menu) {
    flag = !flag;
    setCheck(menu, flag);
    if (forms::Band* b = bar_->band(QString::fromLatin1(band))) b->setVisible(flag);
    bar_->recalcLayout();
}

void ModuleWindow::FreeCursors() {
    // Slots holding 0 are skipped, and a used one takes what G_DelCur returns.
    for (size_t i = 0; i < 2; ++i)
        if (ctx_.cursorTable[i] != 0) ctx_.cursorTable[i] = G_DelCur(ctx_.cursorTable[i]);
}

void ModuleWindow::EndUnload() {
    if (view.ViewKernelDC) G_DeleteDC(view.ViewKernelDC);
    // Zeroed so that the deleted context is not used or deleted again.
    view.ViewKernelDC = 0;
    // Cleared before the signal, so that slots it calls directly no longer find this window there;
    // another window's entry is left alone.
    if (ctx_.mainWindow == this) ctx_.mainWindow = nullptr;
    emit NotifyClass(moduleKey_, QStringLiteral("SHUTDOWN"));
}

}  // namespace oxl::shared
