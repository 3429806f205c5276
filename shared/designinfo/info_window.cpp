/*
 * Gives the design browser windows their common body: an item list or circuit tree on the left,
 * details lists on the right, a draggable bar between them, a find box and a status bar.
 * createSharedControls must run before connectSharedHandlers, which hooks event filters and
 * signals onto the controls. Finding an entry and Ctrl+A both end in F_List_Click, and a dropped
 * bar ends in SizeControls. RestorePlacements reads the saved bar and frame; PlaceAtFirstShow
 * applies that frame once. The remaining code reads names and records from the kernel and puts
 * them into the lists and the shared status panels.
 */
#include "shared/designinfo/info_window.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "oxlkrn/records.h"
#include "platform/compat/codec.h"
#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "shared/designinfo/saved_frame.h"
#include "shared/family/view_settings.h"
#include "shared/helpers/lookups.h"
#include "shared/modal.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::designinfo {

namespace {

// The find box's keys go to cboFind_KeyDown before the box handles them; Enter ends there.
class FindKeys : public QObject {
public:
    // The window is the filter's parent, so the filter is freed with it and needs no owner of its
    // own.
    explicit FindKeys(InfoWindow& form) : QObject(&form), form_(form) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        int code = os::toVirtualKey(*k), shift = os::shiftState(k->modifiers());
        // Read before the call, because the handler takes the code by reference and could change
        // it.
        const bool enter = code == os::vk::Return;
        form_.cboFind_KeyDown(code, shift);
        return enter;
    }

private:
    InfoWindow& form_;
};

// The splitter bar: pressed starts the drag, moved shows where it lands, released ends it and drops it where
// the mouse is.
class SplitterMouse : public QObject {
public:
    explicit SplitterMouse(InfoWindow& form) : QObject(&form), form_(form) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            // A move with no button down is no drag and must not bring up the outline.
            if (m->buttons() != Qt::NoButton) form_.showSplitterOutline(m->globalPosition().toPoint());
            return false;
        }
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease) return false;
        auto* m = static_cast<QMouseEvent*>(e);
        // Button codes are 1, 2 for right and 4 for middle; a button other than those two counts
        // as 1.
        const int button = m->button() == Qt::RightButton ? 2 : m->button() == Qt::MiddleButton ? 4 : 1;
        const int shift = os::shiftState(m->modifiers());
        const double x = forms::pixelsToTwips(m->position().x()), y = forms::pixelsToTwips(m->position().y());
        if (e->type() == QEvent::MouseButtonPress) {
            form_.picSplitter_MouseDown(button, shift, x, y);
            // Shown at the press already, so the outline is there before the first move.
            form_.showSplitterOutline(m->globalPosition().toPoint());
        } else {
            // The drop works with the global point: x and y are relative to the bar, and
            // picSplitter_MouseUp moves the bar before splitterDropped looks for the pane below
            // the pointer.
            const QPoint global = m->globalPosition().toPoint();
            form_.hideSplitterOutline();
            form_.picSplitter_MouseUp(button, shift, x, y);
            form_.splitterDropped(global);
        }
        return false;
    }

private:
    InfoWindow& form_;
};

// A right press on the item list leaves its selection as it is (the list's own press handling would select
// the pressed entry first): it goes to the window's pop-up menu alone.
class ListRightPress : public QObject {
public:
    explicit ListRightPress(InfoWindow& form) : QObject(&form), form_(form) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick &&
            e->type() != QEvent::MouseButtonRelease)
            return false;
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::RightButton) return false;
        if (e->type() == QEvent::MouseButtonPress)
            form_.F_List_MouseDown(2, os::shiftState(m->modifiers()), forms::pixelsToTwips(m->position().x()),
                                   forms::pixelsToTwips(m->position().y()));
        // Right-button double clicks and releases are swallowed as well, so the list gets no part
        // of a right click, though the press alone reaches F_List_MouseDown.
        return true;
    }

private:
    InfoWindow& form_;
};

// The outline of the dragged splitter bar: a half-tone of the bar's width across the panes.
class SplitterOutline : public QWidget {
public:
    explicit SplitterOutline(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("picSplitterOutline"));
        // The outline lies raised above the panes and would otherwise take mouse events meant for
        // what is under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The pattern leaves its gaps unpainted, so the panes stay visible through the outline.
        p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The value must fit 32 bits.
int32_t nearest(double v) {
    return int32_t(std::nearbyint(v));  // halves to the even neighbour
}

}  // namespace

// The host must not be null: the base reads its context before the pointer is moved into hostRef_.
// hostRef_ then keeps the host alive for the references host_ and ctx_. Members are initialised in
// the order of their declaration, so hostRef_ has to be declared before host_, and host_ before
// ctx_.
InfoWindow::InfoWindow(std::shared_ptr<DesignInfoHost> host, QString formName)
    : WindowForm(host->context(), std::move(formName)),
      hostRef_(std::move(host)),
      host_(*hostRef_),
      ctx_(host_.context()) {}

InfoWindow::~InfoWindow() = default;

// Item list and tree share one place, and so do the two details lists, so a window shows one of
// each pair at a time. The bar fills the gap between the sides: the list ends at 60 + 2370 = 2430,
// where the bar starts, and the bar ends at 2430 + 60 = 2490, where the details start.
void InfoWindow::createSharedControls() {
    tabInfo = forms::makeControl<forms::TabStrip>(*this, nullptr, "tabInfo", {0, 60, 7095, 360});
    F_List = forms::makeControl<forms::ListBox>(*this, nullptr, "F_List", {60, 480, 2370, 4200});
    F_List->setSorted(true);
    tvwHierStructure =
        forms::makeControl<forms::TreeView>(*this, nullptr, "tvwHierStructure", {60, 480, 2370, 5000});
    tvwHierStructure->setHeaderHidden(true);
    tvwHierStructure->hide();
    lvwInfo = forms::makeControl<forms::ListView>(*this, nullptr, "lvwInfo", {2490, 480, 4545, 5000});
    lvwHierInfo = forms::makeControl<forms::ListView>(*this, nullptr, "lvwHierInfo", {2490, 480, 4545, 5000});
    // The details rows are never edited in place.
    lvwInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwHierInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The windows give every column its width; none stretches over what they leave free.
    lvwInfo->header()->setStretchLastSection(false);
    lvwHierInfo->header()->setStretchLastSection(false);
    // lvwHierInfo was created later and would lie on top in the same place; raising lvwInfo makes
    // it the one seen first.
    lvwInfo->raise();
    picSplitter = forms::makeControl<QFrame>(*this, nullptr, "picSplitter", {2430, 480, 60, 5000});
    picSplitter->setCursor(Qt::SizeHorCursor);
    fraFrame = forms::makeControl<QGroupBox>(*this, nullptr, "fraFrame", {60, 4800, 2370, 585},
                                             QStringLiteral("Find"), "99687");
    cboFind = forms::makeControl<QComboBox>(*this, fraFrame, "cboFind", {60, 210, 2250, 315});
    cboFind->setEditable(true);
    cboFind->setInsertPolicy(QComboBox::NoInsert);
    cboFind->setCompleter(nullptr);  // the window completes the text itself
    // The find box lists the item list's own entries: one model, so they never differ and a fill costs once.
    cboFind->setModel(F_List->model());
    staStatus = forms::makeControl<forms::StatusBar>(*this, nullptr, "staStatus", {0, 5820, 7095, 315});
    // Panel 1 takes the room that is left; the others are as wide as their texts.
    staStatus->addPanel().setSpring(true);
    // Six more, so that panels 2 to 7, which ShowComponentPanels writes, exist.
    for (int i = 1; i < 7; ++i) staStatus->addPanel();
    mnuPopMenus = new QMenu(this);
    mnuPopMenus->setObjectName(QStringLiteral("mnuPopMenus"));
    mnuZoom = mnuPopMenus->addAction(QStringLiteral("Zoom"));
    mnuZoom->setObjectName(QStringLiteral("mnuZoom"));
    KeyPreview = true;
    shared::KeepLeastFrameSize(*this,
                               QSize(forms::twipsToPixels(minWidth_), forms::twipsToPixels(minHeight_)));
}

void InfoWindow::connectSharedHandlers() {
    // An editable combo box keeps the focus itself and hands keys to its line edit directly, past any filter
    // there: the box's own keys are read on the box.
    auto* findKeys = new FindKeys(*this);
    cboFind->installEventFilter(findKeys);
    cboFind->lineEdit()->installEventFilter(findKeys);
    picSplitter->installEventFilter(new SplitterMouse(*this));
    F_List->viewport()->installEventFilter(new ListRightPress(*this));
    // The menu comes with the press; the window system's later context-menu request brings it no second time.
    F_List->setContextMenuPolicy(Qt::PreventContextMenu);
    // textEdited reports the user's edits and not setText, so the completion that cboFind_Change
    // writes does not call it again.
    connect(cboFind->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { cboFind_Change(); });
    connect(cboFind, &QComboBox::activated, this, [this](int) { cboFind_Click(); });
    connect(lvwInfo, &forms::ListView::ColumnClick, this, [this](int c) { lvwInfo_ColumnClick(c); });
    connect(lvwHierInfo, &forms::ListView::ColumnClick, this, [this](int c) { lvwHierInfo_ColumnClick(c); });
    connect(lvwInfo, &QAbstractItemView::doubleClicked, this, [this] { lvwInfo_DblClick(); });
    connect(mnuZoom, &QAction::triggered, this, [this] { mnuZoom_Click(); });
}

// ---- the find box

void InfoWindow::cboFind_Change() {
    const QString typed = cboFind->currentText();
    // After Back or Delete one change passes without completion; otherwise the letters just
    // removed would come straight back. The flag is used up here, so the next typed letter
    // completes again.
    if (typed.isEmpty() || SkipAutoComplete) {
        SkipAutoComplete = false;
        return;
    }
    // The find box shows the item list's model: its entries are read in place.
    for (int i = 0; i < F_List->ListCount(); ++i) {
        if (!F_List->TextAt(i).startsWith(typed, Qt::CaseInsensitive)) continue;
        const QString entry = F_List->List(i);
        QLineEdit* edit = cboFind->lineEdit();
        // Read before setText, which moves the cursor to the end of the new text.
        const int caret = edit->cursorPosition();
        edit->setText(entry);
        // The negative length selects backwards and leaves the cursor where the user was typing,
        // so the next letter replaces the added rest. With "re" typed and the entry "Resistor",
        // the caret is 2 and the size 8: the selection starts at 8 with length -6 and covers
        // positions 2 to 8.
        edit->setSelection(int(entry.size()), caret - int(entry.size()));  // the added rest, highlighted
        return;
    }
}

void InfoWindow::cboFind_Click() {
    FindListItem();
}

// Runs before the box handles the key. Back and Delete therefore only leave a note here; the text
// changes afterwards, and cboFind_Change finds the flag set.
void InfoWindow::cboFind_KeyDown(int& KeyCode, int&) {
    if (KeyCode == os::vk::Return)
        FindListItem();
    else if (KeyCode == os::vk::Back || KeyCode == os::vk::Delete)
        SkipAutoComplete = true;
}

// Selects the entry that equals the typed text. Unlike the completion, the comparison heeds upper
// and lower case, and blanks around either text do not count. Of equal entries the first one wins.
// Blank text or text without a match empties the box and leaves the list's selection alone.
void InfoWindow::FindListItem() {
    const QString t = cboFind->currentText().trimmed();
    if (t.isEmpty()) {
        cboFind->setEditText(QString());
        return;
    }
    int match = -1;
    for (int i = 0; i < F_List->ListCount() && match < 0; ++i)
        if (F_List->TextAt(i).trimmed() == t) match = i;
    if (match < 0) {
        cboFind->setEditText(QString());
        return;
    }
    // The flag is up while the selection changes and down again before F_List_Click, so that the
    // click is handled once, as an ordinary one, after the list has settled.
    ListRefilling = true;
    F_List->clearSelection();
    F_List->setCurrentRow(match, QItemSelectionModel::ClearAndSelect);
    ListRefilling = false;
    // Selecting the entry is a click on it.
    F_List_Click();
    // The whole text is selected, so the next search can be typed over it.
    cboFind->lineEdit()->setSelection(0, int(cboFind->currentText().size()));
}

// ---- window events

void InfoWindow::Form_KeyDown(int& KeyCode, int& Shift) {
    // The code is zeroed before the unload, and no member is touched after it, as the window may
    // be on its way out by then.
    if (KeyCode == os::vk::Escape) {
        KeyCode = 0;
        ctx_.forms().unload(*this);
    } else if (KeyCode == 'A' && (Shift & os::shift::Ctrl) != 0) {
        KeyCode = 0;
        // isHidden tells whether the list itself was hidden, not whether the window is on screen.
        // SelectAllWhileHidden lets a window select in the list even then. The key counts as used
        // in either case.
        if (F_List->isHidden() && !SelectAllWhileHidden)
            return;  // the tree tab has no item list to select in
        ListRefilling = true;
        // A list with single selection cannot hold them all: each step replaces the one before, so
        // the last entry stays selected. In the other modes the steps add up. F_List_Click follows
        // once for the whole run, also when the list is empty.
        const bool single = F_List->selectionMode() == QAbstractItemView::SingleSelection;
        for (int i = 0; i < F_List->ListCount(); ++i)
            F_List->setCurrentRow(i,
                                  single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
        ListRefilling = false;
        F_List_Click();
    }
}

void InfoWindow::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) shared::ShowHelpTopic(ctx_);
}

void InfoWindow::Form_Activate() {
    shared::SetTopmost(ctx_, *this, true);
}

// Saves the two places that RestorePlacements reads back, the window's frame and the bar. The
// cancel argument is left untouched, so the unload is not stopped here.
void InfoWindow::Form_QueryUnload(int&, forms::UnloadMode) {
    shared::SaveFormPlacement(ctx_, *this);
    shared::SaveControlPlacement(ctx_, *picSplitter);
}

void InfoWindow::Form_Resize() {
    // A minimised window is left alone; its size would otherwise be forced up to the least size
    // below.
    if (windowState() == forms::WindowState::Minimised) return;
    // Told to the window manager too (once the frame is known): a border drag stops at the least size.
    shared::KeepLeastFrameSize(*this,
                               QSize(forms::twipsToPixels(minWidth_), forms::twipsToPixels(minHeight_)));
    // One side too small is enough. With a least width of 7095, a window 6000 wide becomes 7095
    // wide and keeps its height if that is large enough.
    if (height() < minHeight_ || width() < minWidth_) {
        moveForm(left(), top(), std::max(width(), minWidth_), std::max(height(), minHeight_));
        return;  // the snapped size raises its own resize
    }
    // The bar's own left edge is passed back in, so resizing the window asks for the same split as
    // before.
    SizeControls(forms::controlRect(picSplitter).left);
}

// ---- the splitter bar

void InfoWindow::picSplitter_MouseDown(int, int, double, double) {
    // While dragged the bar covers the window's whole height wherever it was grabbed.
    const forms::TwipRect bar = forms::controlRect(picSplitter);
    // With a window height of 6000 the bar runs from -6000 to 12000, which takes in 0 to 6000.
    // Left edge and width stay as they are, because picSplitter_MouseUp reads them back from the
    // bar.
    moveCtl(picSplitter, bar.left, -scaleHeight(), bar.width, 3 * scaleHeight());
}

// Puts the bar back to its resting top and height. Its left edge has not moved during the drag, as
// only the outline follows the pointer; the new split comes afterwards from splitterDropped.
void InfoWindow::picSplitter_MouseUp(int, int, double, double) {
    const forms::TwipRect bar = forms::controlRect(picSplitter);
    moveCtl(picSplitter, bar.left, SplitterTop, bar.width, SplitterHeight);
}

void InfoWindow::showSplitterOutline(const QPoint& global) {
    // Made at the first drag and used again for later ones; as a child of the window it is freed
    // with it.
    if (!splitterOutline_) splitterOutline_ = new SplitterOutline(this);
    // The bar's left edge goes where the pointer is dropped; the outline spans the panes as the bar at rest.
    const int left = mapFromGlobal(global).x();
    const int width = std::max(1, picSplitter->width());
    // Top and height come from SplitterTop and SplitterHeight and not from the bar, which is
    // stretched beyond the window while it is dragged. Width and height are held at 1 pixel or
    // more, so the outline cannot vanish.
    splitterOutline_->setGeometry(left, forms::twipsToPixels(SplitterTop), width,
                                  std::max(1, forms::twipsToPixels(SplitterHeight)));
    splitterOutline_->raise();
    splitterOutline_->show();
}

void InfoWindow::hideSplitterOutline() {
    if (splitterOutline_) splitterOutline_->hide();
}

// Hands the drop to the first visible pane that holds the point. Panes that share a place are told
// apart by visibility, so hidden ones must be passed over. A drop outside them all does nothing,
// and the old split stays.
void InfoWindow::splitterDropped(const QPoint& global) {
    struct Target {
        QWidget* w;
        void (InfoWindow::*drop)(QWidget*, double, double);
    } targets[] = {{F_List, &InfoWindow::F_List_DragDrop},
                   {tvwHierStructure, &InfoWindow::tvwHierStructure_DragDrop},
                   {lvwInfo, &InfoWindow::lvwInfo_DragDrop},
                   {lvwHierInfo, &InfoWindow::lvwHierInfo_DragDrop}};
    for (const Target& t : targets) {
        if (!t.w || !t.w->isVisible()) continue;
        const QPoint local = t.w->mapFromGlobal(global);
        if (!t.w->rect().contains(local)) continue;
        (this->*t.drop)(picSplitter, forms::pixelsToTwips(local.x()), forms::pixelsToTwips(local.y()));
        return;
    }
}

// X is measured from the pane's left edge, while SizeControls takes a position in the window, so
// the pane's left is added. A drop 600 twips into a details list that starts at 2490 asks for a
// split at 3090. The three handlers below work the same way.
void InfoWindow::F_List_DragDrop(QWidget* Source, double X, double) {
    if (Source == picSplitter) SizeControls(forms::controlRect(F_List).left + X);
}

void InfoWindow::lvwInfo_DragDrop(QWidget* Source, double X, double) {
    if (Source == picSplitter) SizeControls(forms::controlRect(lvwInfo).left + X);
}

void InfoWindow::lvwHierInfo_DragDrop(QWidget* Source, double X, double) {
    if (Source == picSplitter) SizeControls(forms::controlRect(lvwHierInfo).left + X);
}

void InfoWindow::tvwHierStructure_DragDrop(QWidget* Source, double X, double) {
    if (Source == picSplitter) SizeControls(forms::controlRect(tvwHierStructure).left + X);
}

// ---- the details lists

namespace {
// The direction flips with each click, whichever column is clicked; a change of column does not
// start again from ascending. Key and direction are set before sorting is switched on, so it works
// with the new values.
void sortByColumn(forms::ListView& list, int column) {
    list.SortKey = column;
    list.SortAscending = !list.SortAscending;
    list.setSorted(true);
}
}  // namespace

void InfoWindow::lvwInfo_ColumnClick(int column) {
    sortByColumn(*lvwInfo, column);
}

void InfoWindow::lvwHierInfo_ColumnClick(int column) {
    sortByColumn(*lvwHierInfo, column);
}

// Goes the same way as the Zoom menu entry, through F_List_DblClick, so both do whatever the
// window does for a double click on the item list.
void InfoWindow::lvwInfo_DblClick() {
    if (lvwInfo->ItemCount() > 0) F_List_DblClick();
}

void InfoWindow::mnuZoom_Click() {
    F_List_DblClick();
}

// Width in twips that fits the caption and each row's text, plus four blanks of room. If the
// widest text measures 905 and the blanks 180, the result is 1085. The column counts from 1, but
// captions and widths are asked for from 0, hence the column - 1. A blank caption counts as no
// width.
int32_t InfoWindow::ColumnWidth(InfoWindow& form, forms::ListView& list, int column) {
    const QString caption = list.columnCaption(column - 1);
    int32_t best = caption.trimmed().isEmpty() ? 0 : nearest(form.textWidth(caption));
    for (int row = 1; row <= list.ItemCount(); ++row) {
        const forms::ListView::Item* item = list.ItemAt(row);
        // Column 1 is the row's own text; the others are sub-items numbered one lower, so column 3
        // reads SubItems(2).
        const QString text = column == 1 ? item->Text() : item->SubItems(column - 1);
        const double w = form.textWidth(text);
        if (w > best) best = nearest(w);
    }
    const int32_t width = nearest(form.textWidth(QStringLiteral("    ")) + best);
    // When nothing could be measured the column keeps the width it has, instead of shrinking to
    // nothing.
    return width < 1 ? nearest(forms::pixelsToTwips(list.columnWidth(column - 1))) : width;
}

int32_t InfoWindow::DetailColumnWidth(int column) {
    return ColumnWidth(*this, *lvwInfo, column);
}

int32_t InfoWindow::HierDetailColumnWidth(int column) {
    return ColumnWidth(*this, *lvwHierInfo, column);
}

// ---- the item list

void InfoWindow::FillItemList(std::vector<ListEntry> entries) {
    // The first pass adds up the text lengths, so that the buffers are reserved once. The second
    // appends text and id in step: the id at index i belongs to the text at index i, and the two
    // must stay equally long.
    size_t units = 0;
    for (const ListEntry& e : entries) units += size_t(e.text.size());
    forms::ListTexts texts;
    texts.reserve(entries.size(), units);
    std::vector<int32_t> ids;
    ids.reserve(entries.size());
    for (const ListEntry& e : entries) {
        texts.append(QStringView(e.text));
        ids.push_back(e.id);
    }
    FillItemList(std::move(texts), std::move(ids));
}

void InfoWindow::FillItemList(forms::ListTexts texts, std::vector<int32_t> ids) {
    // The list sorts the whole fill once and takes it in one reset; the find box shows the same model.
    F_List->FillTexts(std::move(texts), std::move(ids));
    // No entry is chosen after a fill. setCurrentIndex does not raise activated, so this starts no
    // search.
    cboFind->setCurrentIndex(-1);
}

// ---- placement

void InfoWindow::RestorePlacements() {
    // A saved bar outside the window starts from 0 (and so from the least split at the first layout).
    const forms::TwipRect bar = forms::controlRect(picSplitter);
    int top = int(bar.top), left = int(bar.left), h = int(bar.height), w = int(bar.width);
    shared::RestoreControlPlacement(ctx_, *picSplitter, top, left, w, h);
    if (top < 0 || top > height()) top = 0;
    if (left < 0 || left > width()) left = 0;
    moveCtl(picSplitter, left, top, w, h);
    // The frame is only read here and waits for PlaceAtFirstShow. This method therefore has to run
    // before the window is first shown, or the saved frame is not used.
    pendingPlace_ = SavedFrame(ctx_, *this);
}

// Works once; later calls return at the start, so a window the user has moved stays where it is. A
// saved frame goes before the owner's corner, and with neither of them the window is left where it
// stands.
void InfoWindow::PlaceAtFirstShow(const QWidget* owner) {
    if (placed_) return;
    placed_ = true;
    // Either way the frame is held on the screen: a place kept on another screen set-up comes back to
    // the nearest edge rather than being forgotten. Until the window manager reports the title bar Qt may
    // know a border alone: at the top of the screen the bar's room is still kept above the client area.
    const int top = ctx_.platform().workAreaPixels().top() + shared::TitleBarRoom(*this);
    if (pendingPlace_) {
        // If the title bar's room ends at 30 and the client area starts at 10, the test below
        // moves the top edge down by 20 and the height shrinks by 20. The bottom edge stays,
        // unlike in the owner case, where the window moves as a whole.
        shared::SetWindowFrame(ctx_, *this, *pendingPlace_);
        pendingPlace_.reset();
        // The frame kept: the bar's room comes off its top.
        if (geometry().top() < top) setGeometry(geometry().adjusted(0, top - geometry().top(), 0, 0));
    } else if (owner) {
        // Nothing saved: the designed size is the client area's; the frame the window manager puts round
        // it goes outside, its corner at the owner's.
        const QWidget& ownerWindow = *owner->window();
        const QMargins frame = shared::ExpectedFrameMargins(ctx_, *this, ownerWindow);
        // The margins are added to the client size before clamping, so that the border and title
        // bar stay on the screen too. A client area of 473 by 420 with margins of 8 left, right
        // and below and 31 above gives a frame of 489 by 459.
        const QRect outer =
            shared::ClampFrameToWorkArea(QRect(ownerWindow.frameGeometry().topLeft(), size().grownBy(frame)),
                                         ctx_.platform().workAreaPixels());
        shared::PlaceWindowFrame(ctx_, *this, outer, frame);
        // The designed size kept: the window goes down by the bar's room.
        if (geometry().top() < top) move(pos() + QPoint(0, top - geometry().top()));
    }
}

// The window is shown first and placed after, since the room for its frame is worked out from the
// window itself. placeAt changes only the position; the window still belongs to owner.
void ShowInfoWindowModeless(shared::ModuleContext& ctx, InfoWindow& form, QWidget* owner,
                            const QWidget* placeAt) {
    shared::ShowModeless(ctx, form, owner, true);
    form.PlaceAtFirstShow(placeAt ? placeAt : owner);
}

}  // namespace oxl::designinfo

// ---- kernel reading the browsers share

namespace oxl::designinfo {

namespace {
QString kernelText(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}
}  // namespace

// Takes an object handle, not an id from a map: callers turn ids into handles first, with
// OM_Object, DB_Page and the like. An object without a name gives an empty string.
QString KernelName(int32_t handle) {
    return kernelText(O_GetName(handle));
}

QImage TabPicture(int number, QRgb fill) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(qRgb(192, 192, 192));
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor::fromRgb(fill));
    p.drawRect(2, 2, 11, 11);
    // The outline runs from pixel 2 to pixel 13, since a one-pixel pen adds one to the width of
    // 11. The text box of 12 pixels covers the same square, so the number sits in its middle.
    p.drawText(QRect(2, 2, 12, 12), Qt::AlignCenter, QString::number(number));
    return img;
}

// Keeps what the kernel returns for the view it replaces and sets that again on leaving. Nested
// scopes unwind in reverse order, so each finds its own view again.
NodeViewScope::NodeViewScope(int32_t view) : previous_(N_SetNodeView(view)) {}

NodeViewScope::~NodeViewScope() {
    N_SetNodeView(previous_);
}

KeepCurrentCircuit::KeepCurrentCircuit() : hier_(DB_CurHier()) {}

KeepCurrentCircuit::~KeepCurrentCircuit() {
    // An id below 1 is never set back, and an unchanged circuit costs no call.
    if (hier_ >= 1 && DB_CurHier() != hier_) DB_SetCurHier(hier_);
}

// Lists the map's objects that pass the mask a, b, in the map's order. OM_SearchMask moves pos on
// by itself and ends the walk with 0; negative ids are skipped without ending it. The count is
// only an upper limit for the reserve, as the mask or the name can leave objects out.
std::vector<InfoWindow::ListEntry> InfoWindow::MapEntries(int32_t map, int32_t a, int32_t b,
                                                          bool skipBullets) {
    std::vector<ListEntry> entries;
    entries.reserve(size_t(std::max(0, OM_GetCount(map))));
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = OM_SearchMask(map, pos, a, b)) {
        if (id < 0) continue;
        QString name = KernelName(OM_Object(map, id));
        if (skipBullets && name.startsWith(u"#BULLET", Qt::CaseInsensitive)) continue;
        entries.push_back({std::move(name), id});
    }
    return entries;
}

// The same walk and the same choice as MapEntries, but filling the list's own buffers without a
// string for each name. A change to what is skipped belongs in both.
void InfoWindow::MapTexts(int32_t map, int32_t a, int32_t b, bool skipBullets, forms::ListTexts& texts,
                          std::vector<int32_t>& ids) {
    const size_t count = size_t(std::max(0, OM_GetCount(map)));
    // Eight characters a name is only a first guess for the reserve, not a limit.
    texts.reserve(count, count * 8);
    ids.reserve(count);
    const QLatin1StringView bullet("#BULLET");
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = OM_SearchMask(map, pos, a, b)) {
        if (id < 0) continue;
        const char* raw = O_GetName(OM_Object(map, id));
        // A missing name becomes an empty text, so that texts and ids stay in step.
        if (!raw) raw = "";
        // Names go straight into the list's buffer where the code page agrees with Latin-1 (every byte but
        // 0x80 to 0x9F); the others are converted through the code page.
        size_t n = 0;
        bool latin1 = true;
        // One pass finds both the length and whether the bytes can be taken as they are. A name
        // containing 0xE9 goes in directly; a single 0x85 sends the whole name through the code
        // page.
        for (; raw[n] != 0; ++n) {
            const auto byte = static_cast<unsigned char>(raw[n]);
            latin1 = latin1 && (byte < 0x80 || byte > 0x9F);
        }
        if (latin1) {
            const QLatin1StringView name(raw, qsizetype(n));
            if (skipBullets && name.startsWith(bullet, Qt::CaseInsensitive)) continue;
            texts.append(name);
        } else {
            const QString name = compat::fromAnsi(QByteArrayView(raw, qsizetype(n)));
            if (skipBullets && name.startsWith(bullet, Qt::CaseInsensitive)) continue;
            texts.append(QStringView(name));
        }
        // Reached only once a text was appended; the skips above leave before either buffer grows.
        ids.push_back(id);
    }
}

// ---- the details panes

namespace {
const QString kGap = QStringLiteral("   ");
constexpr QRgb kRed = 0xFF0000;
}  // namespace

// Starts at panel 2 because panel 1 holds the node's kind, which ShowHierNode writes separately.
void InfoWindow::ClearDetails(forms::ListView& list) {
    list.Clear();
    for (int i = 2; i <= staStatus->panelCount(); ++i) staStatus->panel(i)->setText(QString());
}

// Hides the labels as well, where ClearDetails only empties them.
void InfoWindow::ResetStatusPanels() {
    for (int i = 2; i <= staStatus->panelCount(); ++i) {
        staStatus->panel(i)->setText(QString());
        staStatus->panel(i)->label()->hide();
    }
}

bool InfoWindow::FindPart(const QString& name, int32_t& part) {
    // The status starts as a failure, so a lookup that leaves it untouched does not pass for a
    // hit. Here 0 means found. part is to be used only after a true result; FindSymbol follows the
    // same pattern.
    int32_t status = 1;
    shared::FindDeviceByName(status, part, name);
    if (status == 0) return true;
    host_.ShowKernelError(1, name);
    return false;
}

bool InfoWindow::FindSymbol(int32_t view, const QString& name, int32_t& symbol) {
    int32_t status = 1;
    shared::FindSymbolByName(status, view, symbol, name);
    if (status == 0) return true;
    host_.ShowKernelError(6, name);
    return false;
}

// Name lookup and record read can fail separately and report 24 and 25. Their results run opposite
// ways: the lookup succeeds with status 0, while the read fails with 0. Use net and rec only when
// the result is true.
bool InfoWindow::ReadNet(const QString& name, int32_t& net, KNetRecord& rec) {
    int32_t status = 1;
    shared::FindNetByName(status, net, name);
    if (status != 0) {
        host_.ShowKernelError(24, name);
        return false;
    }
    if (N_ReadNet(net, rec) == 0) {
        host_.ShowKernelError(25, name);
        return false;
    }
    return true;
}

// Writes panel 2, which ShowComponentPanels also uses for the part, so the later call replaces the
// earlier text.
void InfoWindow::ShowPartPanel(int32_t part) {
    staStatus->panel(2)->setText(shared::Msg(ctx_, "Package & Description : ", "14372") +
                                 shared::ReadDeviceInfo(part) + kGap);
}

void InfoWindow::SetZoomCaption(const QString& name) {
    mnuZoom->setVisible(true);
    mnuZoom->setText(shared::Msg(ctx_, "Redraw : ", "13416") + name);
}

// A connected cell gets no colour of its own, so this expects a fresh row and not one already
// marked red.
void InfoWindow::SetConnectionCell(forms::ListView::Item& row, int column, bool connected) {
    if (connected) {
        row.setSubItems(column, shared::Msg(ctx_, "Connected", "13401"));
    } else {
        row.setSubItems(column, shared::Msg(ctx_, "Unconnected", "13412"));
        row.setSubItemForeColor(column, kRed);
    }
}

// Fills panels 2 to 7 from one record. A part or symbol id of 0 reads as "none". Two status bits
// are tested on their own: 0x22 shows "Locked" and "Mirrored", while 0x20 alone shows "Locked" and
// "Standard".
void InfoWindow::ShowComponentPanels(const KComponentRecord& rec) {
    const QString none = shared::Msg(ctx_, "none", "99958");
    staStatus->panel(2)->setText(shared::Msg(ctx_, "Part: ", "99546") +
                                 (rec.partId ? KernelName(D_Device(rec.partId)) : none) + kGap);
    staStatus->panel(3)->setText(shared::Msg(ctx_, "Symbol: ", "991151") +
                                 (rec.symbolId ? KernelName(S_Symbol(rec.symbolId)) : none) + kGap);
    staStatus->panel(4)->setText(shared::Msg(ctx_, "Page: ", "991012") + KernelName(DB_Page(rec.pageId)) +
                                 kGap);
    staStatus->panel(5)->setText(kGap +
                                 (rec.layoutCompId != 0 ? shared::Msg(ctx_, "Packed", "13414")
                                                        : shared::Msg(ctx_, "Unpacked", "13413")) +
                                 kGap);
    staStatus->panel(6)->setText(kGap +
                                 ((rec.status & 0x20) ? shared::Msg(ctx_, "Locked", "99855")
                                                      : shared::Msg(ctx_, "Unlocked", "991364")) +
                                 kGap);
    staStatus->panel(7)->setText(kGap +
                                 ((rec.status & 0x02) ? shared::Msg(ctx_, "Mirrored", "2182")
                                                      : shared::Msg(ctx_, "Standard", "991252")) +
                                 kGap);
}

void InfoWindow::FillPartUseRow(forms::ListView::Item& row, const KComponentRecord& rec) {
    KSymbolRecord sym;
    // The id is tested first, so no read is tried for 0. A component without a symbol and one
    // whose symbol cannot be read look the same in the list.
    row.setSubItems(1, rec.symbolId != 0 && S_ReadSymbol(rec.symbolId, sym) != 0 ? kernelText(sym.name)
                                                                                 : QStringLiteral("None"));
    row.setSubItems(2, KernelName(DB_Page(rec.pageId)));
    if (rec.layoutCompId != 0) {
        row.setSubItems(3, shared::Msg(ctx_, "Packed", "13414"));
    } else {
        row.setSubItems(3, shared::Msg(ctx_, "Unpacked", "13413"));
        row.setSubItemForeColor(3, kRed);
    }
}

// The counterpart of FillPartUseRow for a list that starts from a symbol: the row names the part
// instead, and a part that cannot be read shows as "None".
void InfoWindow::FillSymbolUseRow(forms::ListView::Item& row, const KComponentRecord& rec) {
    KDeviceRecord dev;
    row.setSubItems(1, D_ReadDevice(rec.partId, dev) != 0 ? kernelText(dev.name) : QStringLiteral("None"));
    row.setSubItems(2, KernelName(DB_Page(rec.pageId)));
}

// Adds one row for each occupied slot and does not clear the list first; that is left to the
// caller.
void InfoWindow::ShowBusMembers(const QString& name) {
    int32_t status = 1, bus = 0;
    shared::FindBusByName(status, bus, name);
    if (status != 0) {
        host_.ShowKernelError(24, name);
        return;
    }
    KBusRecord rec;
    if (N_ReadBus(bus, rec) == 0) {
        host_.ShowKernelError(25, name);
        return;
    }
    for (int32_t i = 0; i < rec.slotCount; ++i) {
        const int32_t member = N_ReadBusMember(bus, i);
        // Empty slots are left out but still counted: members in slots 0 and 2 show as 0 and 2, so
        // the numbers remain the real slots.
        if (member == 0) continue;
        // The slot with the place of a sign.
        lvwInfo->Add(QString(), KernelName(N_Net(member))).setSubItems(1, u' ' + QString::number(i));
    }
}

// Compares with the wording in the current language, so it recognises the text the lists show.
// Only the message is trimmed here; callers trim their own text.
bool InfoWindow::IsNotApplicable(const QString& text) {
    return text.compare(shared::Msg(ctx_, "Not Applicable", "13415").trimmed(), Qt::CaseInsensitive) == 0;
}

void InfoWindow::ZoomOnName(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || IsNotApplicable(n)) return;
    host_.ZoomOnComponent(n);
    // Done after the zoom, so this window comes back to the front if the module's view took the
    // focus.
    activateWindow();
    update();
}

// Reads the tags that addTree writes, so the marker must match kTagMarker there. It is 5
// characters long: "SUBHIER**@##12" has it at 7, which gives the kind "SUBHIER" and, from position
// 12, the circuit 12. A tag without the marker, or with nothing before it, is ignored.
void InfoWindow::ShowHierNode(forms::TreeView::Node* node, const HierNodeTexts& texts,
                              const std::function<void(const QString&)>& show) {
    if (!node) return;
    const QString tag = node->Tag.trimmed();
    const int at = tag.indexOf(QStringLiteral("**@##"));
    if (at < 1) return;
    const QString kind = tag.left(at).trimmed();
    QString status;
    if (kind == u"SCOMP" || kind == u"SUBHIER") {
        bool ok = false;
        const int32_t hier = tag.mid(at + 5).toInt(&ok);
        if (!ok || hier < 1) return;  // the simulator's flat circuit and bad tags show nothing
        // Holds until the end of this branch, so show runs while the node's circuit is current and
        // the former one is set back afterwards. If the switch fails, neither the details nor the
        // status text change.
        KeepCurrentCircuit keep;
        if (DB_CurHier() != hier && DB_SetCurHier(hier) == 0) return;
        const QString text = node->Text().trimmed();
        QString name;
        if (kind == u"SUBHIER") {
            status = shared::Msg(ctx_, texts.subComponent, texts.subComponentNo);
            // addTree writes such a node as component, then circuit in brackets: "U3 ( AMP )" has
            // the bracket at 3, and the part before it, trimmed, is "U3".
            const int paren = text.indexOf(u'(');
            if (paren >= 1) name = text.left(paren).trimmed();
        } else {
            status = shared::Msg(ctx_, "Schematic Component", "13218");
            name = text;
        }
        // Without a name the callback is left out, but the status text is still written below.
        if (!name.isEmpty()) show(name);
    } else if (kind == u"CURHIER") {
        status = shared::Msg(ctx_, texts.current, texts.currentNo);
    } else if (kind == u"HIER") {
        status = shared::Msg(ctx_, "Circuit", "13435");
    } else {
        status = shared::Msg(ctx_, "Unknown", "991361");
    }
    staStatus->panel(1)->setText(status + kGap);
}

}  // namespace oxl::designinfo
