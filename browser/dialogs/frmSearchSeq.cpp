// The library search sequence dialog.
#include "browser/dialogs/frmSearchSeq.h"

#include <QDir>
#include <QPainter>
#include <unordered_map>

#include "browser/data/lists.h"
#include "browser/dialogs/dialog_common.h"
#include "platform/compat/strings.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::browser {

namespace {

// One tab of the dialog. The index in kPages is also the tab number and the kind passed to
// FolderListing and libraryList, so all three must keep the same order.
struct Page {
    const char* caption;
    const char* number;
    const char* pattern;
};
constexpr Page kPages[4] = {{"Part", "99547", "*.PART"},
                            {"Symbol", "991150", "*.SYMBOL"},
                            {"Package", "99816", "*.PACKAGE"},
                            {"Padstack", "991448", "*.PADSTACK"}};

// Paints the button picture instead of loading one. The image is first cleared to transparent
// because a new QImage holds undefined pixels; the up triangle has its tip at y 3 and its base at
// y 11.
QIcon arrow(bool up) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 0, 0));
    p.setPen(Qt::NoPen);
    const QPolygonF tri = up ? QPolygonF{{8, 3}, {14, 11}, {2, 11}} : QPolygonF{{2, 5}, {14, 5}, {8, 13}};
    p.drawPolygon(tri);
    return QIcon(QPixmap::fromImage(image));
}

// Form in which library names are compared: outer blanks and case don't count, so " abc.part" and
// "ABC.PART" are the same library. The result is for lookup only, not for display or storing.
QString key(const QString& name) {
    return compat::Trim(name).toUpper();
}

}  // namespace

frmSearchSeq::frmSearchSeq(BrowserState& state)
    : DialogForm(state.ctx, QStringLiteral("frmSearchSeq")), s_(state) {}

// Sizes and positions are in twips, 1440 to the inch; at 96 dpi a width of 4530 becomes 302
// pixels. The captions set here are the plain English ones, which FormFill later replaces with the
// message service's texts.
void frmSearchSeq::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(4530), forms::twipsToPixels(5820));
    setBorderStyle(3);
    setCaption(QStringLiteral("Library Search Sequence"));
    setTag(QStringLiteral("5043"));
    tabSearchSeq = makeControl<forms::TabbedDialog>(*this, nullptr, "tabSearchSeq", {83, 65, 4365, 5265});
    tabSearchSeq->setTabs(4);
    for (int k = 0; k < 4; ++k) {
        QWidget* page = tabSearchSeq->container(k);
        page->setObjectName(QStringLiteral("picSearchSeq%1").arg(k));
        picSearchSeq[k] = page;
        tabSearchSeq->setTabCaption(k, QString::fromLatin1(kPages[k].caption),
                                    QString::fromLatin1(kPages[k].number));
        lstSearchSeq[k] = makeControl<forms::ListBox>(*this, page, "lstSearchSeq", {90, 120, 3585, 4335});
        // makeControl gets the same name for all four pages, so the tab number is appended to keep
        // object names distinct.
        lstSearchSeq[k]->setObjectName(QStringLiteral("lstSearchSeq%1").arg(k));
        cmdUp[k] = makeControl<QPushButton>(*this, page, "cmdUp", {3840, 1620, 315, 345});
        cmdUp[k]->setObjectName(QStringLiteral("cmdUp%1").arg(k));
        cmdUp[k]->setIcon(arrow(true));
        cmdDown[k] = makeControl<QPushButton>(*this, page, "cmdDown", {3840, 2760, 315, 345});
        cmdDown[k]->setObjectName(QStringLiteral("cmdDown%1").arg(k));
        cmdDown[k]->setIcon(arrow(false));
        // An auto-default button in a dialog can be pressed by Enter, which here would move a line
        // while the user works in the list.
        for (QPushButton* b : {cmdUp[k], cmdDown[k]}) b->setAutoDefault(false);
    }
    cmdOK = makeControl<QPushButton>(*this, nullptr, "cmdOK", {1651, 5405, 1215, 350},
                                     QStringLiteral("Accept"), "99177");
    cmdCancel = makeControl<QPushButton>(*this, nullptr, "cmdCancel", {3038, 5405, 1410, 350},
                                         QStringLiteral("Cancel"), "99388");
    for (QPushButton* b : {cmdOK.data(), cmdCancel.data()}) b->setAutoDefault(false);
    atvSearchSeq = new forms::CommandBar(*this, QStringLiteral("atvSearchSeq"));
    KeyPreview = true;
}

void frmSearchSeq::connectHandlers() {
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // Disabled, Cancel is no way out (the forced sequence).
        if (cmdCancel->isEnabled()) cmdCancel_Click();
    });
    connect(tabSearchSeq, &forms::TabbedDialog::Click, this,
            [this](int previous) { tabSearchSeq_Click(previous); });
    connect(atvSearchSeq, &forms::CommandBar::ToolClick, this,
            [this](forms::Tool* tool) { atvSearchSeq_ToolClick(tool->name()); });
    for (int k = 0; k < 4; ++k) {
        connect(cmdUp[k], &QPushButton::clicked, this, [this, k] { cmdUp_Click(k); });
        connect(cmdDown[k], &QPushButton::clicked, this, [this, k] { cmdDown_Click(k); });
        // The signal also comes when code or the keyboard moves the selection, so the arrow
        // buttons follow those changes too. The handler reads the current row itself and the
        // argument is dropped.
        connect(lstSearchSeq[k], &forms::ListBox::currentRowChanged, this,
                [this, k](int) { lstSearchSeq_Click(k); });
        // With this policy Qt emits customContextMenuRequested instead of handling the event
        // itself. The request carries no mouse button, so a fixed 2 is passed on.
        lstSearchSeq[k]->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(lstSearchSeq[k], &QWidget::customContextMenuRequested, this,
                [this, k](const QPoint&) { lstSearchSeq_MouseUp(k, 2); });
    }
}

// File names of one kind in the library folder, sorted without regard to case. The blank check
// matters because a QDir made from an empty path means the current directory, whose files would
// otherwise be listed.
QStringList frmSearchSeq::FolderListing(int kind) const {
    if (s_.LibDir.trimmed().isEmpty()) return {};
    const QDir dir(s_.LibDir);
    if (!dir.exists()) return {};
    QStringList names = dir.entryList(QStringList{QString::fromLatin1(kPages[kind].pattern)}, QDir::Files,
                                      QDir::Name | QDir::IgnoreCase);
    return names;
}

void frmSearchSeq::FormFill() {
    for (int k = 0; k < 4; ++k) {
        forms::ListBox& list = *lstSearchSeq[k];
        // Keeps currentRowChanged from running lstSearchSeq_Click on a half-filled list; it also
        // covers the reset to no selection at the end of the loop.
        const QSignalBlocker block(&list);
        list.clear();
        // A folder that cannot be listed gives an empty page.
        for (const QString& name : FolderListing(k)) AddCheckLine(list, name, false);

        // Stored entries move up, checked, in stored order. Each file is placed once: a second mention of a
        // library in the stored list is passed over.
        std::unordered_map<QString, int> where;  // upper-case name -> line
        // If two lines differ only in case, the first one keeps the entry.
        for (int i = 0; i < list.count(); ++i) where.try_emplace(key(LineText(list, i)), i);
        int pos = 0;
        const QStringList& stored = s_.libraryList(k);
        // Element 0 of a stored list is an empty placeholder, so reading starts at 1.
        for (qsizetype e = 1; e < stored.size(); ++e) {
            const QString wanted = key(stored[e]);
            auto it = where.find(wanted);
            // A line below pos has been placed already, which is how repeats are caught. A stored
            // name without a file in the folder gets no line.
            if (wanted.isEmpty() || it == where.end() || it->second < pos) continue;
            const int j = it->second;
            const QString moved = LineText(list, pos);
            // A library that moves takes the stored spelling; one already in its place keeps the
            // spelling of the file.
            SetLineText(list, pos, j == pos ? LineText(list, pos) : stored[e]);
            SetLineChecked(list, pos, true);
            SetLineText(list, j, j == pos ? LineText(list, j) : moved);
            // The displaced library now sits on line j, and a later stored entry must find it
            // there. Its key is already in the map, so nothing is inserted and the iterator stays
            // valid for the next statement.
            if (j != pos) where[key(moved)] = j;
            it->second = pos;
            ++pos;
        }
        list.setCurrentRow(-1);
    }
    // The menu band is added only once, even if the pages are filled again.
    if (!atvSearchSeq->band(QStringLiteral("mnuOptions"))) AddCheckListMenu(*atvSearchSeq);
    for (int k = 0; k < 4; ++k)
        tabSearchSeq->setTabCaption(
            k, s_.ctx.message(QString::fromLatin1(kPages[k].caption), QString::fromLatin1(kPages[k].number)),
            QString::fromLatin1(kPages[k].number));
    SearchSeqChanged = false;
}

// FormFill leaves every list without a selection, so the Up buttons start disabled. Only the
// visible tab gets its first line selected here; the others get theirs when tabSearchSeq_Click
// shows them.
void frmSearchSeq::Form_Load() {
    shared::LocaliseFormFonts(s_.ctx, *this);
    FormFill();
    for (int k = 0; k < 4; ++k) {
        cmdUp[k]->setEnabled(false);
        if (lstSearchSeq[k]->currentRow() >= 1) cmdUp[k]->setEnabled(true);
    }
    selectFirstIfNone(tabSearchSeq->Tab());
}

void frmSearchSeq::Form_Activate() {
    shared::SetTopmost(s_.ctx, *this, true);
}

// Makes sure a page has a current line if it has any lines. The direct call to lstSearchSeq_Click
// is needed when a line was already selected, since no signal comes then to refresh the arrow
// buttons.
void frmSearchSeq::selectFirstIfNone(int k) {
    if (k < 0 || k > 3) return;
    forms::ListBox& list = *lstSearchSeq[k];
    if (list.currentRow() < 0 && list.count() > 0) list.setCurrentRow(0);
    lstSearchSeq_Click(k);
}

// Up needs a line above and Down a line below: of three lines, row 0 allows only Down and row 2
// only Up, while a single line allows neither. Without a selection the buttons stay as they are.
void frmSearchSeq::lstSearchSeq_Click(int Index) {
    forms::ListBox& list = *lstSearchSeq[Index];
    const int i = list.currentRow(), c = list.count();
    if (i < 0) return;
    cmdUp[Index]->setEnabled(i >= 1);
    cmdDown[Index]->setEnabled(i < c - 1);
}

// Exchanges text and check mark of two lines, so a library keeps its mark as it moves. The
// selection goes along to b, which lets repeated presses carry the same library further. Both rows
// must exist; the callers check that.
void frmSearchSeq::swapLines(int k, int a, int b) {
    forms::ListBox& list = *lstSearchSeq[k];
    const QString ta = LineText(list, a);
    const bool ca = LineChecked(list, a);
    SetLineText(list, a, LineText(list, b));
    SetLineChecked(list, a, LineChecked(list, b));
    SetLineText(list, b, ta);
    SetLineChecked(list, b, ca);
    list.setCurrentRow(b);
    lstSearchSeq_Click(k);
}

void frmSearchSeq::cmdUp_Click(int Index) {
    const int i = lstSearchSeq[Index]->currentRow();
    if (i >= 1) swapLines(Index, i, i - 1);
}

void frmSearchSeq::cmdDown_Click(int Index) {
    const int i = lstSearchSeq[Index]->currentRow();
    if (i >= 0 && i + 1 < lstSearchSeq[Index]->count()) swapLines(Index, i, i + 1);
}

void frmSearchSeq::tabSearchSeq_Click(int) {
    selectFirstIfNone(tabSearchSeq->Tab());
}

// Serves both the menu and the shortcuts from Form_KeyDown, and acts on the list of the visible
// tab.
void frmSearchSeq::atvSearchSeq_ToolClick(const QString& toolName) {
    const int k = tabSearchSeq->Tab();
    if (k >= 0 && k <= 3) RunCheckListTool(*lstSearchSeq[k], toolName);
}

void frmSearchSeq::lstSearchSeq_MouseUp(int, int Button) {
    PopupCheckListMenu(*atvSearchSeq, Button);
}

void frmSearchSeq::Form_KeyDown(int& KeyCode, int& Shift) {
    const QString tool = CheckListShortcut(KeyCode, Shift);
    if (!tool.isEmpty()) atvSearchSeq_ToolClick(tool);
}

void frmSearchSeq::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) shared::ShowHelpTopic(s_.ctx);
}

// Rebuilds all four stored lists from the checked lines, top to bottom, behind the empty element
// 0. Lines C and A checked and B unchecked give "", C, A. Unchecked libraries are left out, so
// their order is not kept.
void frmSearchSeq::cmdOK_Click() {
    for (int k = 0; k < 4; ++k) {
        QStringList& stored = s_.libraryList(k);
        stored = QStringList{QString()};
        const forms::ListBox& list = *lstSearchSeq[k];
        for (int i = 0; i < list.count(); ++i)
            if (LineChecked(list, i)) stored << LineText(list, i);
    }
    WriteLibraryList(s_);  // reports its own failure
    SearchSeqChanged = true;
    // The opener may leave this pointer null; if set, its target must still exist when the dialog
    // closes.
    if (changedFlag) *changedFlag = true;
    // Must come before unload, because Form_QueryUnload reads it to tell a close by button from
    // one by the window frame.
    closing_ = true;
    s_.ctx.forms().unload(*this);
}

// Moves and check marks live only in the list lines until Accept, so there is nothing to restore
// in the state.
void frmSearchSeq::cmdCancel_Click() {
    SearchSeqChanged = false;
    if (changedFlag) *changedFlag = false;
    closing_ = true;
    s_.ctx.forms().unload(*this);
}

void frmSearchSeq::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    // The window frame cannot close the dialog; Accept, Cancel and the program can.
    if (mode == forms::UnloadMode::ControlMenu && !closing_ && !s_.ModuleClosing) Cancel = 1;
    // Cleared after every query, so the guard against the window frame holds again the next time.
    closing_ = false;
}

}  // namespace oxl::browser
