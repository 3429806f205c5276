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

Qt::DropAction dropActionOf(int effect) {
    if (effect & 2) return Qt::MoveAction;
    if (effect & 1) return Qt::CopyAction;
    return Qt::IgnoreAction;
}

Qt::DropActions dropActionsOf(int effects) {
    Qt::DropActions a;
    if (effects & 1) a |= Qt::CopyAction;
    if (effects & 2) a |= Qt::MoveAction;
    if (effects & 4) a |= Qt::LinkAction;
    return a;
}

int effectOf(Qt::DropAction a) {
    switch (a) {
        case Qt::CopyAction:
            return 1;
        case Qt::MoveAction:
            return 2;
        case Qt::LinkAction:
            return 4;
        default:
            return 0;
    }
}

// Items ordered by compat::compareListText on the sort column.
class ListTextItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        return compat::compareListText(text(col), other.text(col)) < 0;
    }
};

}  // namespace

// --- ImageList ----------------------------------------------------------------------------------------

int ImageList::Add(const QImage& picture, const QString& key) {
    if (!key.isEmpty() && indexOf(key) != 0) throw std::invalid_argument("image key is not unique");
    QImage img = picture;
    if (images_.empty() && width_ == 0) {
        width_ = picture.width();
        height_ = picture.height();
    }
    if (width_ > 0 && height_ > 0 && img.size() != QSize(width_, height_))
        img = img.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pm = QPixmap::fromImage(img);
    if (useMask_)
        pm.setMask(QBitmap::fromImage(img.createMaskFromColor(mask_ | 0xFF000000u, Qt::MaskInColor)));
    images_.push_back({key, pm});
    return Count();
}

void ImageList::Clear() {
    images_.clear();
}

QPixmap ImageList::ListImage(int index) const {
    if (index < 1 || index > Count()) return {};
    return images_[static_cast<size_t>(index - 1)].pixmap;
}

QPixmap ImageList::ListImage(const QString& key) const {
    return ListImage(indexOf(key));
}

int ImageList::indexOf(const QString& key) const {
    for (size_t i = 0; i < images_.size(); ++i)
        if (images_[i].key == key) return static_cast<int>(i) + 1;
    return 0;
}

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

QImage PictureClip::GraphicCell(int index) const {
    if (Rows < 1 || Cols < 1 || index < 0 || index >= Rows * Cols || picture_.isNull()) return {};
    const int w = picture_.width() / Cols, h = picture_.height() / Rows;
    return picture_.copy((index % Cols) * w, (index / Cols) * h, w, h);
}

QImage PictureClip::Clip(int x, int y, int width, int height) const {
    return picture_.copy(x, y, width, height);
}

// --- TreeView -----------------------------------------------------------------------------------------

void TreeView::Node::setImage(const QVariant& image) {
    image_ = image;
    ImageList* list = tree_.imageList();
    if (!list) return;
    const QPixmap pm =
        image.typeId() == QMetaType::Int ? list->ListImage(image.toInt()) : list->ListImage(image.toString());
    item_->setIcon(0, QIcon(pm));
}

void TreeView::Node::setSelected(bool on) {
    item_->setSelected(on);
    if (on) tree_.setCurrentItem(item_);
}

void TreeView::Node::setBold(bool on) {
    QFont f = item_->font(0);
    f.setBold(on);
    item_->setFont(0, f);
}

TreeView::Node* TreeView::Node::Parent() const {
    return tree_.nodeOf(item_->parent());
}

TreeView::Node* TreeView::Node::Child() const {
    return item_->childCount() ? tree_.nodeOf(item_->child(0)) : nullptr;
}

TreeView::Node* TreeView::Node::Next() const {
    QTreeWidgetItem* p = item_->parent();
    const int i = p ? p->indexOfChild(item_) : tree_.indexOfTopLevelItem(item_);
    QTreeWidgetItem* n = p ? p->child(i + 1) : tree_.topLevelItem(i + 1);
    return tree_.nodeOf(n);
}

QString TreeView::Node::FullPath() const {
    QStringList parts;
    for (const QTreeWidgetItem* it = item_; it; it = it->parent()) parts.prepend(it->text(0));
    return parts.join(tree_.pathSeparator());
}

void TreeView::Node::EnsureVisible() {
    for (QTreeWidgetItem* p = item_->parent(); p; p = p->parent()) p->setExpanded(true);
    tree_.scrollToItem(item_);
}

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) {
        if (Node* n = nodeOf(it)) emit NodeClick(n);
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        if (Node* n = nodeOf(it)) emit Expand(n);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) {
        if (Node* n = nodeOf(it)) emit Collapse(n);
    });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int) {
        if (it != editing_) return;
        editing_ = nullptr;
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        int cancel = 0;
        QString text = it->text(0);
        emit AfterLabelEdit(cancel, text);
        QSignalBlocker block(this);
        it->setText(0, cancel ? labelBefore_ : text);
    });
}

TreeView::~TreeView() = default;

TreeView::Node& TreeView::insert(const QString& relativeKey, Relationship rel, const QString& key,
                                 const QString& text) {
    if (!key.isEmpty() && byKey_.count(key)) throw std::invalid_argument("node key is not unique");
    QTreeWidgetItem* relative = nullptr;
    if (!relativeKey.isEmpty()) {
        Node* r = Nodes(relativeKey);
        if (!r) throw std::invalid_argument("no node with the relative key");
        relative = r->item();
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    if (relative && rel == Child) {
        relative->addChild(item);
    } else {
        QTreeWidgetItem* parent = relative ? relative->parent() : nullptr;
        const int count = parent ? parent->childCount() : topLevelItemCount();
        int at = count;
        if (rel == First) at = 0;
        if (relative && rel == Next)
            at = (parent ? parent->indexOfChild(relative) : indexOfTopLevelItem(relative)) + 1;
        if (relative && rel == Previous)
            at = parent ? parent->indexOfChild(relative) : indexOfTopLevelItem(relative);
        if (parent)
            parent->insertChild(at, item);
        else
            insertTopLevelItem(at, item);
    }
    const QString k = key.isEmpty() ? QStringLiteral("\x01%1").arg(reinterpret_cast<quintptr>(item)) : key;
    auto node = std::make_unique<Node>(*this, item, key);
    Node* n = node.get();
    byKey_[k] = std::move(node);
    byItem_[item] = n;
    order_.push_back(n);
    if (sorted_) sortItems(0, Qt::AscendingOrder);
    return *n;
}

TreeView::Node& TreeView::Add(const QString& relativeKey, Relationship rel, const QString& key,
                              const QString& text, const QString& image, const QString&) {
    Node& n = insert(relativeKey, rel, key, text);
    if (!image.isEmpty()) n.setImage(image);
    return n;
}

TreeView::Node& TreeView::Add(const QString& relativeKey, Relationship rel, const QString& key,
                              const QString& text, int image) {
    Node& n = insert(relativeKey, rel, key, text);
    if (image > 0) n.setImage(image);
    return n;
}

TreeView::Node* TreeView::Nodes(const QString& key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second.get();
}

TreeView::Node* TreeView::NodeAt(int index) const {
    if (index < 1 || index > NodeCount()) return nullptr;
    return order_[static_cast<size_t>(index - 1)];
}

TreeView::Node* TreeView::nodeOf(const QTreeWidgetItem* item) const {
    auto it = byItem_.find(item);
    return it == byItem_.end() ? nullptr : it->second;
}

TreeView::Node* TreeView::SelectedItem() const {
    return nodeOf(currentItem());
}

void TreeView::setSelectedItem(Node* node) {
    if (node) node->setSelected(true);
}

void TreeView::forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
    Node* n = nodeOf(item);
    if (!n) return;
    byItem_.erase(item);
    order_.erase(std::remove(order_.begin(), order_.end(), n), order_.end());
    for (auto it = byKey_.begin(); it != byKey_.end(); ++it)
        if (it->second.get() == n) {
            byKey_.erase(it);
            break;
        }
}

void TreeView::Remove(const QString& key) {
    Node* n = Nodes(key);
    if (!n) return;
    QTreeWidgetItem* item = n->item();
    forget(item);
    delete item;
}

void TreeView::Clear() {
    byItem_.clear();
    order_.clear();
    clear();
    byKey_.clear();
}

void TreeView::setSorted(bool on) {
    sorted_ = on;
    if (on) sortItems(0, Qt::AscendingOrder);
}

void TreeView::setIndentationTwips(int twips) {
    setIndentation(twipsToPixels(twips));
}

void TreeView::StartLabelEdit() {
    QTreeWidgetItem* it = currentItem();
    if (!it) return;
    labelBefore_ = it->text(0);
    it->setFlags(it->flags() | Qt::ItemIsEditable);
    editing_ = it;
    editItem(it, 0);
}

void TreeView::dropControl(QWidget* source, QPoint at) {
    emit DragDrop(source, twipsOf(at.x()), twipsOf(at.y()));
}

void TreeView::mousePressEvent(QMouseEvent* e) {
    emit MouseDown(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                   twipsOf(e->position().y()));
    QTreeWidget::mousePressEvent(e);
}

void TreeView::keyPressEvent(QKeyEvent* e) {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(e);
    if (currentItem() != before)
        if (Node* n = nodeOf(currentItem()))
            emit NodeClick(n);  // keyboard selection, as the control raised it
}

void TreeView::dragEnterEvent(QDragEnterEvent* e) {
    DataObject d(*const_cast<QMimeData*>(e->mimeData()));
    int effect = 0;
    emit OLEDragOver(d, effect, mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                     twipsOf(e->position().x()), twipsOf(e->position().y()), 0);
    // Enter is always accepted so that moves are reported; the effect decides the drop.
    e->setDropAction(effect ? dropActionOf(effect) : Qt::IgnoreAction);
    e->accept();
}

void TreeView::dragMoveEvent(QDragMoveEvent* e) {
    DataObject d(*const_cast<QMimeData*>(e->mimeData()));
    int effect = 0;
    emit OLEDragOver(d, effect, mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                     twipsOf(e->position().x()), twipsOf(e->position().y()), 2);
    if (effect) {
        e->setDropAction(dropActionOf(effect));
        e->accept();
    } else {
        e->ignore();
    }
}

void TreeView::dropEvent(QDropEvent* e) {
    DataObject d(*const_cast<QMimeData*>(e->mimeData()));
    int effect = 0;
    emit OLEDragDrop(d, effect, mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                     twipsOf(e->position().x()), twipsOf(e->position().y()));
    if (effect) {
        e->setDropAction(dropActionOf(effect));
        e->accept();
    } else {
        e->ignore();
    }
}

// --- ListView -----------------------------------------------------------------------------------------

void ListView::Item::setSubItems(int i, const QString& t) {
    item_->setText(i, t);
}

void ListView::Item::setBold(bool on) {
    for (int c = 0; c < view_.columnCount(); ++c) {
        QFont f = item_->font(c);
        f.setBold(on);
        item_->setFont(c, f);
    }
}

void ListView::Item::setForeColor(QRgb c) {
    for (int i = 0; i < view_.columnCount(); ++i) item_->setForeground(i, QColor::fromRgb(c | 0xFF000000u));
}

void ListView::Item::setSmallIcon(const QString& key) {
    if (ImageList* list = view_.smallIcons()) item_->setIcon(0, QIcon(list->ListImage(key)));
}

int ListView::Item::Index() const {
    return view_.indexOfTopLevelItem(item_) + 1;
}

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setColumnCount(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    setMouseTracking(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int c) { emit ColumnClick(c); });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) {
        if (Item* i = itemOf(it)) emit ItemClick(i);
    });
    dragRunner = [this](QMimeData* data, int effects) {
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const int effect = effectOf(drag->exec(dropActionsOf(effects)));
        drag->deleteLater();
        return effect;
    };
}

ListView::~ListView() = default;

void ListView::addColumn(const QString& caption, int widthTwips) {
    const int c = columnCount();
    setColumnCount(c + 1);
    headerItem()->setText(c, caption);
    setColumnWidth(c, twipsToPixels(widthTwips));
}

void ListView::clearColumns() {
    setColumnCount(0);
}

ListView::Item& ListView::Add(const QString& key, const QString& text, const QString& smallIcon) {
    if (!key.isEmpty() && byKey_.count(key)) throw std::invalid_argument("item key is not unique");
    auto* it = new ListTextItem;
    it->setText(0, text);
    addTopLevelItem(it);
    auto item = std::make_unique<Item>(*this, it, key);
    Item* i = item.get();
    byKey_[key.isEmpty() ? QStringLiteral("\x01%1").arg(++keyless_) : key] = std::move(item);
    byItem_[it] = i;
    if (!smallIcon.isEmpty()) i->setSmallIcon(smallIcon);
    if (sorted_) resort();
    return *i;
}

ListView::Item* ListView::ListItems(const QString& key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second.get();
}

ListView::Item* ListView::ItemAt(int index) const {
    return itemOf(topLevelItem(index - 1));
}

ListView::Item* ListView::itemOf(const QTreeWidgetItem* item) const {
    auto it = byItem_.find(item);
    return it == byItem_.end() ? nullptr : it->second;
}

void ListView::Remove(const QString& key) {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return;
    QTreeWidgetItem* qi = it->second->item();
    byItem_.erase(qi);
    byKey_.erase(it);
    delete qi;
}

void ListView::Clear() {
    byItem_.clear();
    clear();
    byKey_.clear();
}

ListView::Item* ListView::SelectedItem() const {
    return itemOf(currentItem());
}

int ListView::selectedCount() const {
    return static_cast<int>(selectedItems().size());
}

void ListView::resort() {
    sortItems(SortKey, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ListView::setSorted(bool on) {
    sorted_ = on;
    if (on) resort();
}

void ListView::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::startDrag(int format, const QByteArray& payload, int allowedEffects) {
    auto* data = new LazyMimeData;
    DataObject d(*data);
    if (payload.isEmpty())
        d.SetFormat(format);
    else
        d.SetData(payload, format);
    int effects = allowedEffects;
    emit OLEStartDrag(d, effects);
    data->onRequest = [this, data](int f) {
        DataObject asked(*data);
        emit OLESetData(asked, f);
    };
    int effect = 0;
    if (dragRunner)
        effect = dragRunner(data, effects);  // the runner owns the data from here
    else
        delete data;
    emit OLECompleteDrag(effect);
}

void ListView::startDrag(const QString& format, const QByteArray& payload, int allowedEffects) {
    // A format by name is the clipboard format registered under that name.
    bool numeric = false;
    int f = format.toInt(&numeric);
    if (!numeric)
        f = os::Platform::hasCurrent() ? os::Platform::current().registerClipboardFormat(format) : 1;
    startDrag(f, payload, allowedEffects);
}

void ListView::mousePressEvent(QMouseEvent* e) {
    QTreeWidget::mousePressEvent(e);  // the row under the pointer becomes current first
    emit MouseDown(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                   twipsOf(e->position().y()));
}

void ListView::mouseMoveEvent(QMouseEvent* e) {
    emit MouseMove(mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                   twipsOf(e->position().y()));
    if (!(e->buttons() & Qt::LeftButton)) QTreeWidget::mouseMoveEvent(e);  // drags are started by the window
}

void ListView::mouseReleaseEvent(QMouseEvent* e) {
    QTreeWidget::mouseReleaseEvent(e);
    emit MouseUp(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                 twipsOf(e->position().y()));
}

void ListView::keyPressEvent(QKeyEvent* e) {
    int code = os::toVirtualKey(*e), shift = os::shiftState(e->modifiers());
    emit KeyDown(code, shift);
    if (code == 0) return;
    QTreeWidget::keyPressEvent(e);
}

void ListView::keyReleaseEvent(QKeyEvent* e) {
    int code = os::toVirtualKey(*e), shift = os::shiftState(e->modifiers());
    emit KeyUp(code, shift);
    QTreeWidget::keyReleaseEvent(e);
}

// --- StatusBar ----------------------------------------------------------------------------------------

void StatusBar::Panel::setPicture(const QPixmap& p) {
    picture_ = p;
    label_->setPixmap(p);
    if (p.isNull()) label_->setText(label_->text());
}

void StatusBar::Panel::setBevel(int b) {
    bevel_ = b;
    label_->setFrameShape(b == 0 ? QFrame::NoFrame : QFrame::Panel);
    label_->setFrameShadow(b == 2 ? QFrame::Raised : QFrame::Sunken);
}

int StatusBar::Panel::Width() const {
    return static_cast<int>(pixelsToTwips(label_->width()));
}

void StatusBar::Panel::setWidth(int twips) {
    label_->setMinimumWidth(twipsToPixels(twips));
    if (!spring_) label_->setMaximumWidth(twipsToPixels(twips));
}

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
    simple_->hide();
    resize(width(), 20);
}

StatusBar::~StatusBar() = default;

StatusBar::Panel& StatusBar::addPanel(const QString& key, const QString& text) {
    auto* label = new QLabel(text, this);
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

void StatusBar::clearPanels() {
    for (auto& p : panels_) delete p->label();
    panels_.clear();
}

QString StatusBar::SimpleText() const {
    return simple_->text();
}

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
    connect(this, &QTabBar::currentChanged, this, [this](int) { emit Click(); });
}

int TabStrip::addTab(const QString& key, const QString& caption, const QString& imageKey) {
    const int i = QTabBar::addTab(caption);
    keys_.insert(i, key);
    if (images_ && !imageKey.isEmpty()) setTabIcon(i, QIcon(images_->ListImage(imageKey)));
    return i + 1;
}

int TabStrip::tabIndex(const QString& key) const {
    return static_cast<int>(keys_.indexOf(key)) + 1;
}

QString TabStrip::tabKey(int index) const {
    return keys_.value(index - 1);
}

void TabStrip::removeAll() {
    QSignalBlocker block(this);
    while (count() > 0) removeTab(0);
    keys_.clear();
}

TabbedDialog::TabbedDialog(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int now) {
        const int before = previous_;
        previous_ = now;
        if (before >= 0) emit Click(before);
    });
}

void TabbedDialog::setTabs(int n) {
    while (count() > n) {
        QWidget* w = widget(count() - 1);
        removeTab(count() - 1);
        delete w;
    }
    while (count() < n) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("Tab%1").arg(count()));
        addTab(page, QStringLiteral("Tab %1").arg(count()));
    }
    QStringList tags = property("TabTags").toStringList();
    while (tags.size() < n) tags << QString();
    setProperty("TabTags", tags.mid(0, n));
}

void TabbedDialog::setTabCaption(int index, const QString& caption, const QString& tag) {
    setTabText(index, caption);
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
    Refresh();
}

void FileListBox::setPattern(const QString& pattern) {
    pattern_ = pattern;
    Refresh();
}

QString FileListBox::List(int index) const {
    return item(index) ? item(index)->text() : QString();
}

QString FileListBox::FileName() const {
    return currentItem() ? currentItem()->text() : QString();
}

void FileListBox::Refresh() {
    clear();
    if (path_.isEmpty()) return;
    for (const QString& f : compat::paths::listFiles(path_, pattern_)) addItem(compat::paths::fileName(f));
}

void DirListBox::setPath(const QString& path) {
    const bool changed = path != path_;
    path_ = path;
    Refresh();
    if (changed) emit Change();
}

QString DirListBox::List(int index) const {
    return item(index) ? item(index)->data(Qt::UserRole).toString() : QString();
}

void DirListBox::Refresh() {
    clear();
    if (path_.isEmpty()) return;
    for (const QString& f : compat::paths::listFolders(path_)) {
        const QString full = f.contains(QLatin1Char('/')) ? f : compat::paths::join(path_, f);
        auto* it = new QListWidgetItem(compat::paths::fileName(full), this);
        it->setData(Qt::UserRole, full);
    }
}

DriveListBox::DriveListBox(QWidget* parent) : QListWidget(parent) {
    Refresh();
}

void DriveListBox::setDrive(const QString& drive) {
    const QString d = drive.left(2).toLower();
    if (d.size() < 2 || !d[0].isLetter() || d[1] != QLatin1Char(':')) return;
    const bool changed = d != drive_;
    drive_ = d;
    if (changed) emit Change();
}

QString DriveListBox::driveRoot() const {
    return compat::paths::driveRoot(drive_.at(0).toUpper());
}

void DriveListBox::Refresh() {
    clear();
    for (char c = 'a'; c <= 'z'; ++c) {
        const bool mapped =
            c == 'c' ||
            qEnvironmentVariableIsSet(QStringLiteral("OXLEN_DRIVE_%1").arg(QChar(c).toUpper()).toLatin1());
        if (mapped) addItem(QStringLiteral("%1:").arg(QChar(c)));
    }
}

}  // namespace oxl::forms
