/*
 * Supplies keyed image lists and picture grids, a status bar, two tab controls and lists of files,
 * folders and drives, built on Qt classes. Images, panels and strip tabs are numbered from 1
 * towards callers, with 0 or null for "not found", while picture cells, dialog pages and list rows
 * count from 0. Sizes and mouse positions cross the status bar's interface in twips and are held
 * in pixels. The list boxes refill themselves from the path helpers whenever their path changes,
 * and block their own signals where a refill or a row set from code should not look like a user's
 * choice.
 */
#include "platform/forms/controls/common_controls.h"

#include <QBitmap>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <stdexcept>

#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/geometry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"

namespace oxl::forms {

namespace {

float twipsOf(double px) {
    return static_cast<float>(pixelsToTwips(px));
}

}  // namespace

// --- ImageList ----------------------------------------------------------------------------------------

int ImageList::Add(const QImage& picture, const QString& key) {
    // Only non-empty keys must be unique, so any number of images can be added without one. The
    // check comes before any change, and a refused key leaves the list as it was.
    if (!key.isEmpty() && indexOf(key) != 0) throw std::invalid_argument("image key is not unique");
    // The first picture fixes the size for the whole list unless setImageSize has already given
    // one.
    if (images_.empty() && width_ == 0) {
        width_ = picture.width();
        height_ = picture.height();
    }
    // Each entry takes a copy of the size and mask in force now, so a later setMaskColor affects
    // only images added after it.
    images_.push_back({key, picture, QSize(width_, height_), useMask_, mask_, {}});
    return Count();
}

// The size and mask settings survive, so pictures added afterwards are still scaled to the old
// size unless setImageSize is called while the list is empty.
void ImageList::Clear() {
    images_.clear();
}

// Index runs from 1 to Count(); anything else gives a null pixmap. The pixmap is built on first
// request and kept in the entry, so scaling and masking happen once per image.
QPixmap ImageList::ListImage(int index) const {
    if (index < 1 || index > Count()) return {};
    const Entry& e = images_[static_cast<size_t>(index - 1)];
    if (e.pixmap.isNull() && !e.image.isNull()) {
        const QImage img = e.size.width() > 0 && e.size.height() > 0 && e.image.size() != e.size
                               ? e.image.scaled(e.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               : e.image;
        e.pixmap = QPixmap::fromImage(img);
        // The mask is made from the scaled image because setMask needs a bitmap of the pixmap's
        // own size. The stored colour has no alpha, so full alpha is put back to let it equal
        // opaque pixels, which then become transparent.
        if (e.masked)
            e.pixmap.setMask(
                QBitmap::fromImage(img.createMaskFromColor(e.mask | 0xFF000000u, Qt::MaskInColor)));
    }
    return e.pixmap;
}

QPixmap ImageList::ListImage(const QString& key) const {
    return ListImage(indexOf(key));
}

// Gives a 1-based position, with 0 for an unknown key, which ListImage in turn answers with a null
// pixmap.
int ImageList::indexOf(const QString& key) const {
    for (size_t i = 0; i < images_.size(); ++i)
        if (images_[i].key == key) return static_cast<int>(i) + 1;
    return 0;
}

// Refused once the list holds an image, since existing entries carry the size they were added
// with.
bool ImageList::setImageSize(int width, int height) {
    if (!images_.empty()) return false;
    width_ = width;
    height_ = height;
    return true;
}

void ImageList::setMaskColor(QRgb colour) {
    mask_ = colour & 0xFFFFFFu;
    useMask_ = true;
}

// Cells count from 0, left to right and then down. With 2 rows and 3 columns on a 90 by 40 picture
// a cell is 30 by 20, and index 4 is column 1, row 1, copied from (30, 20). Pixels left over by
// the integer divisions, at the right and bottom edges, belong to no cell.
QImage PictureClip::GraphicCell(int index) const {
    if (Rows < 1 || Cols < 1 || index < 0 || index >= Rows * Cols || picture_.isNull()) return {};
    const int w = picture_.width() / Cols, h = picture_.height() / Rows;
    return picture_.copy((index % Cols) * w, (index / Cols) * h, w, h);
}

// --- StatusBar ----------------------------------------------------------------------------------------

void StatusBar::Panel::setPicture(const QPixmap& p) {
    picture_ = p;
    label_->setPixmap(p);
    if (p.isNull()) label_->setText(label_->text());
}

// 0 draws no frame and 2 a raised one; every other value gives a sunken frame.
void StatusBar::Panel::setBevel(int b) {
    bevel_ = b;
    label_->setFrameShape(b == 0 ? QFrame::NoFrame : QFrame::Panel);
    label_->setFrameShadow(b == 2 ? QFrame::Raised : QFrame::Sunken);
}

int StatusBar::Panel::Width() const {
    return static_cast<int>(pixelsToTwips(label_->width()));
}

// A spring panel takes the width only as its minimum and may still grow; other panels are pinned
// by an equal minimum and maximum.
void StatusBar::Panel::setWidth(int twips) {
    label_->setMinimumWidth(twipsToPixels(twips));
    if (!spring_) label_->setMaximumWidth(twipsToPixels(twips));
}

void StatusBar::Panel::setToolTipText(const QString& t) {
    setPlainToolTip(label_, t);
}

// Switching the spring off pins the panel at its minimum width, which is the one last given to
// setWidth, but never below one pixel.
void StatusBar::Panel::setSpring(bool on) {
    spring_ = on;
    label_->setMaximumWidth(on ? QWIDGETSIZE_MAX : std::max(label_->minimumWidth(), 1));
    label_->setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
}

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), simple_(new QLabel(this)) {
    setProperty("AlignBottom", true);  // the form keeps it at its container's bottom edge
    layout_->setContentsMargins(1, 1, 1, 1);
    layout_->setSpacing(2);
    layout_->addWidget(simple_);
    // Status texts quote names and paths: shown as they are, never as markup.
    simple_->setTextFormat(Qt::PlainText);
    simple_->hide();
    resize(width(), 20);
}

StatusBar::~StatusBar() = default;

// The label belongs to the bar as its Qt parent, and the Panel only points to it. Panels are held
// by pointer, so the returned reference stays valid when more are added. Keys are not checked for
// duplicates: a lookup by key finds the first.
StatusBar::Panel& StatusBar::addPanel(const QString& key, const QString& text) {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(key);
    layout_->addWidget(label);
    panels_.push_back(std::make_unique<Panel>(label));
    Panel& p = *panels_.back();
    p.Key = key;
    p.setBevel(1);
    simple_->hide();
    return p;
}

StatusBar::Panel* StatusBar::panel(int index) const {
    if (index < 1 || index > panelCount()) return nullptr;
    return panels_[static_cast<size_t>(index - 1)].get();
}

StatusBar::Panel* StatusBar::panel(const QString& key) const {
    for (const auto& p : panels_)
        if (p->Key == key) return p.get();
    return nullptr;
}

// The text is stored even while panels exist, but the simple label is shown only when there are
// none.
void StatusBar::setSimpleText(const QString& text) {
    simple_->setText(text);
    simple_->setVisible(panels_.empty());
}

void StatusBar::setUiFont(const QFont& font) {
    QFont f = font;
    f.setBold(false);
    setFont(f);
}

void StatusBar::mousePressEvent(QMouseEvent* e) {
    // MouseDown goes out before PanelClick, and also for presses that hit no panel.
    emit MouseDown(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                   twipsOf(e->position().y()));
    for (int i = 0; i < panelCount(); ++i)
        if (panels_[static_cast<size_t>(i)]->label()->geometry().contains(e->position().toPoint())) {
            emit PanelClick(i + 1);
            break;
        }
}

// --- TabStrip and TabbedDialog ------------------------------------------------------------------------

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
    // Follows every change of the current tab, including changes made from code and the first tab
    // added, which Qt makes current by itself.
    connect(this, &QTabBar::currentChanged, this, [this](int) { emit Click(); });
}

// keys_ runs parallel to the tabs, with the key of tab i at position i. The icon is fetched from
// the image list here, once, so a picture added under that key later does not reach the tab.
int TabStrip::addTab(const QString& key, const QString& caption, const QString& imageKey) {
    const int i = QTabBar::addTab(caption);
    keys_.insert(i, key);
    if (images_ && !imageKey.isEmpty()) setTabIcon(i, QIcon(images_->ListImage(imageKey)));
    return i + 1;
}

// indexOf gives -1 for an unknown key, which becomes 0, the "no such tab" answer.
int TabStrip::tabIndex(const QString& key) const {
    return static_cast<int>(keys_.indexOf(key)) + 1;
}

QString TabStrip::tabKey(int index) const {
    return keys_.value(index - 1);
}

void TabStrip::removeAll() {
    // Without the blocker each removal that moves the current tab would raise Click.
    QSignalBlocker block(this);
    while (count() > 0) removeTab(0);
    keys_.clear();
}

TabbedDialog::TabbedDialog(QWidget* parent) : QTabWidget(parent) {
    // Click carries the tab being left, not the one entered: going from page 0 to page 2 raises
    // Click(0). Qt reports only the new index, so the old one is remembered in previous_. A
    // negative value means no page was current before, and nothing is raised.
    connect(this, &QTabWidget::currentChanged, this, [this](int now) {
        const int before = previous_;
        previous_ = now;
        if (before >= 0) emit Click(before);
    });
}

// Grows or shrinks at the end, so the pages that remain keep their index and contents. New pages
// are numbered from 0: two pages added to an empty dialog are named Tab0 and Tab1.
void TabbedDialog::setTabs(int n) {
    while (count() > n) {
        QWidget* w = widget(count() - 1);
        removeTab(count() - 1);
        // removeTab only detaches the page; deleting it also destroys the controls placed on it.
        delete w;
    }
    while (count() < n) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("Tab%1").arg(count()));
        addTab(page, QStringLiteral("Tab %1").arg(count()));
    }
    QStringList tags = property("TabTags").toStringList();
    while (tags.size() < n) tags << QString();
    // Cut or padded to exactly one tag per page, so a page added later does not inherit the tag of
    // a removed one.
    setProperty("TabTags", tags.mid(0, n));
}

void TabbedDialog::setTabCaption(int index, const QString& caption, const QString& tag) {
    setTabText(index, caption);
    // An empty tag means "leave the stored tag alone", so a caption can be changed by itself.
    if (tag.isEmpty()) return;
    QStringList tags = property("TabTags").toStringList();
    while (tags.size() <= index) tags << QString();
    tags[index] = tag;
    setProperty("TabTags", tags);
}

int TabbedDialog::TabHeight() const {
    return static_cast<int>(pixelsToTwips(tabBar()->height()));
}

// --- list boxes ---------------------------------------------------------------------------------------

void FileListBox::setPath(const QString& path) {
    path_ = path;
    fill();
}

void FileListBox::setPattern(const QString& pattern) {
    pattern_ = pattern;
    fill();
}

QString FileListBox::List(int index) const {
    return item(index) ? item(index)->text() : QString();
}

QString FileListBox::FileName() const {
    return currentItem() ? currentItem()->text() : QString();
}

void FileListBox::fill() {
    clear();
    if (path_.isEmpty()) return;
    for (const QString& f : compat::paths::listFiles(path_, pattern_)) addItem(compat::paths::fileName(f));
}

void FileListBox::Refresh() {
    // The windows take the chosen file from the list: a refresh keeps it chosen, and says nothing unless it
    // is gone.
    const QString kept = FileName();
    {
        // Refilling clears the current row and choosing the file again sets it, and both would
        // otherwise be reported as changes.
        const QSignalBlocker quiet(this);
        fill();
        const QList<QListWidgetItem*> found = findItems(kept, Qt::MatchExactly);
        if (!kept.isEmpty() && !found.isEmpty()) setCurrentItem(found.first());
    }
    // The blocker has ended by now, so listeners hear of the loss once, with whatever row is
    // current after the refill.
    if (!kept.isEmpty() && FileName() != kept) emit currentRowChanged(currentRow());
}

// The list is reread even for the same path, but Change is raised only for a different one, and
// after the refill, so its listeners see the new entries.
void DirListBox::setPath(const QString& path) {
    const bool changed = path != path_;
    path_ = path;
    Refresh();
    if (changed) emit Change();
}

// Returns the full path kept with the row, not the visible name; for ".." that is the parent
// folder.
QString DirListBox::List(int index) const {
    return item(index) ? item(index)->data(Qt::UserRole).toString() : QString();
}

void DirListBox::Refresh() {
    clear();
    if (path_.isEmpty()) return;
    // ".." leads to the folder above, so the list never strands the user below the folder it opened at.
    const QString here = path_.size() > 1 ? compat::paths::withoutTrailingSeparator(path_) : path_;
    const QString parent = compat::paths::folderOf(here);
    // At the top there is no parent, or the parent is the folder itself, and the entry is left
    // out.
    if (!parent.isEmpty() && parent != here) {
        auto* up = new QListWidgetItem(QStringLiteral(".."), this);
        up->setData(Qt::UserRole, parent);
    }
    for (const QString& f : compat::paths::listFolders(path_)) {
        // A result that already contains a slash is taken as a complete path; a bare name is
        // joined to the listed folder.
        const QString full = f.contains(QLatin1Char('/')) ? f : compat::paths::join(path_, f);
        auto* it = new QListWidgetItem(compat::paths::fileName(full), this);
        it->setData(Qt::UserRole, full);
    }
}

DriveListBox::DriveListBox(QWidget* parent) : QListWidget(parent) {
    // Filled before the connection is made, so only later row changes reach setDrive.
    Refresh();
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) setDrive(List(row));
    });
}

void DriveListBox::setDrive(const QString& drive) {
    // Only the first two characters count, in lower case, so "D:/jobs" and a row text such as "d:
    // ..." both become "d:". Anything that does not start with a letter and a colon leaves the
    // drive unchanged.
    const QString d = drive.left(2).toLower();
    if (d.size() < 2 || !d[0].isLetter() || d[1] != QLatin1Char(':')) return;
    const bool changed = d != drive_;
    drive_ = d;
    for (int i = 0; i < count(); ++i)
        if (List(i).left(2) == d && currentRow() != i) {
            // The row merely follows the drive here, so listeners to row changes are not told;
            // Change below reports it.
            const QSignalBlocker quiet(this);
            setCurrentRow(i);
        }
    // Raised even if no row matches: a drive missing from the list is still stored.
    if (changed) emit Change();
}

// Needs a drive to be set, since the first character is read without a check.
QString DriveListBox::driveRoot() const {
    return compat::paths::driveRoot(drive_.at(0).toUpper());
}

// Lists c: always and other letters only when their variable is set, such as OXLEN_DRIVE_D for d:.
// Signals stay blocked throughout, so neither the clearing nor the reselection at the end changes
// drive_ or raises Change.
void DriveListBox::Refresh() {
    const QSignalBlocker quiet(this);
    clear();
    // Each drive shows the folder it stands for: a bare letter means nothing on this system.
    for (char c = 'a'; c <= 'z'; ++c) {
        const bool mapped =
            c == 'c' ||
            qEnvironmentVariableIsSet(QStringLiteral("OXLEN_DRIVE_%1").arg(QChar(c).toUpper()).toLatin1());
        if (mapped)
            addItem(QStringLiteral("%1: %2").arg(QChar(c), compat::paths::driveRoot(QChar(c).toUpper())));
    }
    for (int i = 0; i < count(); ++i)
        if (List(i).left(2) == drive_) setCurrentRow(i);
}

}  // namespace oxl::forms
