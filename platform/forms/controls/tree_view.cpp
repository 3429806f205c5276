/*
 * Keeps a tree of keyed nodes and shows it in a Qt tree view through a small model. Nodes live in
 * numbered slots that never move; sibling lists, keys and model indexes all refer to slots, and
 * each node stores its row. An insert or remove therefore has to tell the model, change the
 * sibling list and renumber the rows, in that order. During a batch the model stays in one long
 * reset: nodes change freely, while sorting and expansion reach the view when the outermost batch
 * ends. User actions come back as signals carrying nodes.
 */
#include "platform/forms/controls/tree_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/drag_effects.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/geometry.h"
#include "platform/os/keys.h"

namespace oxl::forms {

namespace detail {

// The tree's nodes as the view sees them: an index's internal id is the node's slot.
class TreeModel : public QAbstractItemModel {
public:
    // The tree becomes the model's QObject parent and so owns it.
    explicit TreeModel(TreeView& tree) : QAbstractItemModel(&tree), tree_(tree) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (column != 0 || row < 0) return {};
        // Slot -1 stands for the invisible top, so the roots are handled like any other sibling
        // list.
        const std::vector<int>& s = tree_.siblingsOf(parent.isValid() ? int(parent.internalId()) : -1);
        if (row >= int(s.size())) return {};
        return createIndex(row, 0, quintptr(s[size_t(row)]));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid()) return {};
        const int p = tree_.nodes_[child.internalId()].parent_;
        // The parent's stored row goes into the index, so a stale row number would make the view
        // see a different parent than the one it asked from.
        return p < 0 ? QModelIndex() : createIndex(tree_.nodes_[size_t(p)].row_, 0, quintptr(p));
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // Only column 0 has children, as Qt expects of tree models.
        if (parent.column() > 0) return 0;
        return int(tree_.siblingsOf(parent.isValid() ? int(parent.internalId()) : -1).size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override { return rowCount(parent) > 0; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const TreeView::Node& n = tree_.nodes_[index.internalId()];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return n.text_;
            case Qt::DecorationRole:
                // Picture numbers start at 1, and 0 means none.
                return n.picture_ > 0 ? QVariant(tree_.iconOf(n.picture_)) : QVariant();
            case Qt::ForegroundRole:
                // The separate flag lets black, which is 0, differ from no colour at all. An empty
                // value leaves the choice to the view.
                return n.hasColour_ ? QVariant(QColor::fromRgb(n.colour_ | 0xFF000000u)) : QVariant();
            case Qt::FontRole:
                if (n.bold_) {
                    QFont f = tree_.font();
                    f.setBold(true);
                    return f;
                }
                return {};
            default:
                return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The invalid index stands for the empty area of the view.
        if (!index.isValid()) return Qt::ItemIsDropEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A node is editable only while it is the one being edited; the view asks for this flag
        // before it opens an editor.
        if (int(index.internalId()) == tree_.editing_) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole || int(index.internalId()) != tree_.editing_)
            return false;
        // Cleared before the handler is asked, so one StartLabelEdit permits one write at most,
        // whether it is accepted, refused or unchanged.
        tree_.editing_ = -1;
        TreeView::Node& n = tree_.nodes_[index.internalId()];
        QString text = value.toString();
        if (text == n.text_) return false;  // an unchanged label is no edit
        int cancel = 0;
        // The text goes out by reference, so a handler can correct it, and what it leaves there is
        // stored. Any cancel value other than 0 keeps the old label.
        emit tree_.AfterLabelEdit(cancel, text);
        if (cancel) return false;
        n.text_ = text;
        emit dataChanged(index, index);
        return true;
    }

    // Makes Qt's protected reset calls usable from TreeView. Each call with true must be followed
    // by one with false.
    void reset(bool begin) {
        if (begin)
            beginResetModel();
        else
            endResetModel();
    }
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::changePersistentIndexList;
    using QAbstractItemModel::createIndex;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::persistentIndexList;

private:
    TreeView& tree_;
};

}  // namespace detail

namespace {

// Mouse and drag events report positions in twips, while Qt delivers pixels.
float twipsOf(double px) {
    return static_cast<float>(pixelsToTwips(px));
}

}  // namespace

// --- Node ---------------------------------------------------------------------------------------------

QModelIndex TreeView::Node::index() const {
    // Built from the current row, so the result is only good until the siblings change; ask again
    // after an insert, remove or sort.
    return tree_->model_->createIndex(row_, 0, quintptr(slot_));
}

void TreeView::Node::setText(const QString& t) {
    text_ = t;
    tree_->nodeChanged(*this);
}

// Both forms are kept: the image as given, so it can be looked up again in another list, and the
// number found for it now.
void TreeView::Node::setImage(const QVariant& image) {
    image_ = image;
    picture_ = tree_->pictureOf(image);
    tree_->nodeChanged(*this);
}

void TreeView::Node::setExpanded(bool on) {
    // Remembered even in a batch, where the view can't be told yet; applyExpanded passes it on
    // afterwards.
    expanded_ = on;
    if (!tree_->batching()) tree_->setExpanded(index(), on);
}

bool TreeView::Node::Selected() const {
    return !tree_->batching() && tree_->selectionModel()->isSelected(index());
}

void TreeView::Node::setSelected(bool on) {
    // Selection needs valid indexes, which don't exist during a reset, so the request is dropped
    // and not saved for later.
    if (tree_->batching()) return;
    QItemSelectionModel* s = tree_->selectionModel();
    if (on)
        s->setCurrentIndex(index(), QItemSelectionModel::ClearAndSelect);
    else
        s->select(index(), QItemSelectionModel::Deselect);
}

void TreeView::Node::setBold(bool on) {
    bold_ = on;
    tree_->nodeChanged(*this);
}

void TreeView::Node::setForeColor(QRgb c) {
    colour_ = c;
    hasColour_ = true;
    tree_->nodeChanged(*this);
}

TreeView::Node* TreeView::Node::Parent() const {
    return parent_ < 0 ? nullptr : &tree_->nodes_[size_t(parent_)];
}

TreeView::Node* TreeView::Node::Child() const {
    return children_.empty() ? nullptr : &tree_->nodes_[size_t(children_.front())];
}

TreeView::Node* TreeView::Node::Next() const {
    const std::vector<int>& s = tree_->siblingsOf(parent_);
    // Relies on the stored row being the node's place in its sibling list; the last sibling gives
    // null.
    return size_t(row_ + 1) < s.size() ? &tree_->nodes_[size_t(s[size_t(row_ + 1)])] : nullptr;
}

QString TreeView::Node::FullPath() const {
    QStringList parts;
    // Climbs from the node to its root, so each text goes in front: C below B below A gives A, B,
    // C.
    for (const Node* n = this; n; n = n->Parent()) parts.prepend(n->text_);
    return parts.join(tree_->pathSeparator());
}

void TreeView::Node::EnsureVisible() {
    // In a batch this still marks the ancestors as open, and only the scrolling is left out.
    for (Node* p = Parent(); p; p = p->Parent()) p->setExpanded(true);
    if (!tree_->batching()) tree_->scrollTo(index());
}

// --- NodeStore ----------------------------------------------------------------------------------------

TreeView::Node& TreeView::NodeStore::emplace_back() {
    // True when all blocks are full, and also at the start with no block. Growing adds a block and
    // never moves old ones, so references to nodes stay valid.
    if (size_ == blocks_.size() * kBlock) {
        blocks_.reserve(blocks_.size() + 1);  // the block is never lost to a failed push
        blocks_.push_back(std::allocator<Node>().allocate(kBlock));
    }
    // Division picks the block and the remainder the place in it: number kBlock + 3 is place 3 of
    // block 1.
    Node* n = std::construct_at(&blocks_[size_ / kBlock][size_ % kBlock]);
    ++size_;
    return *n;
}

void TreeView::NodeStore::clear() {
    // Only the first size_ places hold constructed nodes. They are destroyed before the raw memory
    // is given back; freed slots count among them, as they hold blank nodes.
    for (size_t i = 0; i < size_; ++i) std::destroy_at(&(*this)[i]);
    size_ = 0;
    for (Node* b : blocks_) std::allocator<Node>().deallocate(b, kBlock);
    blocks_.clear();
}

// --- BatchFill ----------------------------------------------------------------------------------------

TreeView::BatchFill::BatchFill(TreeView& tree) : tree_(tree) {
    tree_.beginBatch();
}

// Ends the batch on every way out of the scope, including the exception for a duplicate key.
TreeView::BatchFill::~BatchFill() {
    tree_.endBatch();
}

// --- TreeView -----------------------------------------------------------------------------------------

TreeView::TreeView(QWidget* parent) : QTreeView(parent), model_(new detail::TreeModel(*this)) {
    setModel(model_);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // No click or key opens an editor by itself; editing starts through StartLabelEdit alone.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (Node* n = nodeOf(i)) emit NodeClick(n);
    });
    // Keeps the node's flag in step with the view, whether the user or the code opened it.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (Node* n = nodeOf(i)) {
            n->expanded_ = true;
            emit Expand(n);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (Node* n = nodeOf(i)) {
            n->expanded_ = false;
            emit Collapse(n);
        }
    });
}

TreeView::~TreeView() = default;

void TreeView::beginBatch() {
    // Batches can be nested, and only the outermost one starts the reset.
    if (batch_++ == 0) model_->reset(true);
}

void TreeView::endBatch() {
    if (--batch_ > 0) return;
    // Sorted while the reset is still open, so the view never reads rows in the wrong order.
    // Expansion comes after the reset, because it needs valid indexes and the reset has wiped what
    // the view knew.
    if (sorted_) sortChildren(-1);
    model_->reset(false);
    applyExpanded();
}

// Freed slots are skipped. Opening goes through the view, so its expanded signal and with it
// Expand can be raised here.
void TreeView::applyExpanded() {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (const Node& n = nodes_[i]; n.live_ && n.expanded_) setExpanded(n.index(), true);
}

TreeView::Node& TreeView::newNode(const QString& key, const QString& text) {
    int slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        nodes_[size_t(slot)] = Node();
    } else {
        slot = int(nodes_.size());
        nodes_.emplace_back();
    }
    Node& n = nodes_[size_t(slot)];
    n.tree_ = this;
    n.slot_ = slot;
    n.key_ = key;
    n.text_ = text;
    n.live_ = true;
    // Nodes without a key stay out of the map, so there can be many of them.
    if (!key.isEmpty()) byKey_.insert(key, slot);
    order_.push_back(slot);
    return n;
}

// Restores the rule that a node's row is its place in the sibling list. Rows before "from" must
// already be right.
void TreeView::renumber(int parent, size_t from) {
    const std::vector<int>& s = siblingsOf(parent);
    for (size_t i = from; i < s.size(); ++i) nodes_[size_t(s[i])].row_ = int(i);
}

TreeView::Node& TreeView::insert(Node* relative, Relationship rel, const QString& key, const QString& text) {
    // Checked before anything changes, so a refused key leaves both tree and model as they were.
    if (!key.isEmpty() && byKey_.contains(key)) throw std::invalid_argument("node key is not unique");
    int parent = -1;
    size_t at = 0;
    if (relative && rel == Child) {
        parent = relative->slot_;
        at = relative->children_.size();
    } else {
        parent = relative ? relative->parent_ : -1;
        // The default is the end of the level, which serves Last; the other relations then replace
        // it. Without a relative node the level is that of the roots.
        at = siblingsOf(parent).size();
        if (rel == First) at = 0;
        if (relative && rel == Next) at = size_t(relative->row_) + 1;
        if (relative && rel == Previous) at = size_t(relative->row_);
    }
    // Sorting overrides the requested place. With Bravo, alpha, charlie, delta, the text "beta"
    // gets place 2. In a batch the node stays where it was asked for until the final sort.
    if (sorted_ && !batching()) {
        // A sorted tree keeps each level in text order: the node goes after the texts not above its own.
        const std::vector<int>& s = siblingsOf(parent);
        at = size_t(
            std::upper_bound(s.begin(), s.end(), text,
                             [this](const QString& t, int slot) { return t < nodes_[size_t(slot)].text_; }) -
            s.begin());
    }
    const QModelIndex parentIndex = batching() || parent < 0 ? QModelIndex() : nodes_[size_t(parent)].index();
    // Qt requires this announcement before the sibling list changes, with the row the node will
    // have.
    if (!batching()) model_->beginInsertRows(parentIndex, int(at), int(at));
    Node& n = newNode(key, text);  // before the siblings are taken: a new slot can move no node
    n.parent_ = parent;
    std::vector<int>& s = siblingsOf(parent);
    s.insert(s.begin() + std::ptrdiff_t(at), n.slot_);
    n.row_ = int(at);
    // Appending leaves the other rows as they are, so it needs no renumbering.
    if (at + 1 < s.size()) renumber(parent, at + 1);
    if (!batching()) model_->endInsertRows();
    return n;
}

TreeView::Node& TreeView::Add(const QString& relativeKey, Relationship rel, const QString& key,
                              const QString& text, const QString& image, const QString&) {
    Node* relative = nullptr;
    if (!relativeKey.isEmpty()) {
        relative = Nodes(relativeKey);
        // A missing relative node is an error here, unlike in Remove, and it is raised before
        // anything is inserted.
        if (!relative) throw std::invalid_argument("no node with the relative key");
    }
    Node& n = insert(relative, rel, key, text);
    if (!image.isEmpty()) {
        n.image_ = image;
        n.picture_ = pictureOf(n.image_);
    }
    return n;
}

TreeView::Node& TreeView::Add(const QString& relativeKey, Relationship rel, const QString& key,
                              const QString& text, int image) {
    Node& n = Add(relativeKey, rel, key, text);
    if (image > 0) {
        n.image_ = image;
        n.picture_ = pictureOf(n.image_);
    }
    return n;
}

// Saves the key lookup of Add when the caller already holds the parent; null makes a root at the
// end.
TreeView::Node& TreeView::AddChild(Node* parent, const QString& key, const QString& text, int image) {
    Node& n = insert(parent, parent ? Child : Last, key, text);
    if (image > 0) {
        n.image_ = image;
        n.picture_ = pictureOf(n.image_);
    }
    return n;
}

TreeView::Node* TreeView::Nodes(const QString& key) const {
    auto it = byKey_.constFind(key);
    return it == byKey_.constEnd() ? nullptr : const_cast<Node*>(&nodes_[size_t(*it)]);
}

// Counts from 1 in the order of adding, which sorting doesn't alter; a number out of range gives
// null.
TreeView::Node* TreeView::NodeAt(int index) const {
    if (index < 1 || index > NodeCount()) return nullptr;
    return const_cast<Node*>(&nodes_[size_t(order_[size_t(index - 1)])]);
}

TreeView::Node* TreeView::nodeOf(const QModelIndex& index) const {
    // The id of an index from another model would be read as a slot here, so such indexes are
    // turned away.
    if (!index.isValid() || index.model() != model_) return nullptr;
    return const_cast<Node*>(&nodes_[index.internalId()]);
}

TreeView::Node* TreeView::SelectedItem() const {
    return batching() ? nullptr : nodeOf(currentIndex());
}

void TreeView::setSelectedItem(Node* node) {
    if (node) node->setSelected(true);
}

// Frees a node and all below it. Children go first, since blanking the node would lose their list.
// The caller still has to clean the sibling list and order_.
void TreeView::forget(int slot) {
    Node& n = nodes_[size_t(slot)];
    for (int c : n.children_) forget(c);
    if (!n.key_.isEmpty()) byKey_.remove(n.key_);
    if (editing_ == slot) editing_ = -1;
    n = Node();
    free_.push_back(slot);
}

void TreeView::Remove(const QString& key) {
    Node* n = Nodes(key);
    if (!n) return;
    // Copied out now, because forget blanks the node that n points to.
    const int slot = n->slot_, parent = n->parent_, row = n->row_;
    if (!batching())
        model_->beginRemoveRows(parent < 0 ? QModelIndex() : nodes_[size_t(parent)].index(), row, row);
    std::vector<int>& s = siblingsOf(parent);
    s.erase(s.begin() + row);
    renumber(parent, size_t(row));
    forget(slot);
    // Done once after the whole branch is freed: everything no longer live drops out in one pass,
    // and the rest keeps its order.
    order_.erase(
        std::remove_if(order_.begin(), order_.end(), [this](int k) { return !nodes_[size_t(k)].live_; }),
        order_.end());
    if (!batching()) model_->endRemoveRows();
}

void TreeView::Clear() {
    // In a batch the model is already in a reset, and a second begin must not be nested in it.
    if (!batching()) model_->reset(true);
    nodes_.clear();
    free_.clear();
    roots_.clear();
    order_.clear();
    byKey_.clear();
    editing_ = -1;
    if (!batching()) model_->reset(false);
}

void TreeView::setImageList(ImageList* list) {
    images_ = list;
    icons_.clear();
    // Pictures given by key are looked up again in the new list.
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (Node& n = nodes_[i]; n.live_ && n.image_.isValid()) n.picture_ = pictureOf(n.image_);
    if (!batching() && !nodes_.empty()) viewport()->update();
}

// A number is taken as it is and checked against the list in iconOf; anything else is looked up as
// a key. Without a list the result is 0 until setImageList works it out again.
int TreeView::pictureOf(const QVariant& image) const {
    if (!images_ || !image.isValid()) return 0;
    if (image.typeId() == QMetaType::Int) return image.toInt();
    return images_->indexOf(image.toString());
}

QIcon TreeView::iconOf(int picture) const {
    if (!images_ || picture < 1 || picture > images_->Count()) return {};
    // Icons are made on first use and kept. The cache grows when pictures were added to the list
    // after it was sized.
    if (icons_.size() < size_t(images_->Count())) icons_.resize(size_t(images_->Count()));
    QIcon& icon = icons_[size_t(picture - 1)];
    if (icon.isNull()) icon = QIcon(images_->ListImage(picture));
    return icon;
}

void TreeView::nodeChanged(const Node& node) {
    if (batching()) return;
    const QModelIndex i = node.index();
    emit model_->dataChanged(i, i);
}

void TreeView::sortChildren(int parent) {
    std::vector<int>& s = siblingsOf(parent);
    if (s.size() > 1) {
        // The texts side by side with their slots: the comparisons read no node.
        std::vector<std::pair<QStringView, int>> scratch;
        // The views point into the nodes' own texts, so no text may change while the sort runs.
        scratch.reserve(s.size());
        for (int slot : s) scratch.emplace_back(nodes_[size_t(slot)].text_, slot);
        const auto byText = [](const std::pair<QStringView, int>& a, const std::pair<QStringView, int>& b) {
            return a.first < b.first;
        };
        // A level already in order is left alone. The stable sort keeps equal texts in their
        // adding order.
        if (!std::is_sorted(scratch.begin(), scratch.end(), byText)) {
            std::stable_sort(scratch.begin(), scratch.end(), byText);
            for (size_t i = 0; i < s.size(); ++i) s[i] = scratch[i].second;
        }
    }
    renumber(parent, 0);
    // Goes down into each level with children, so starting at -1 sorts the whole tree.
    for (int c : s)
        if (!nodes_[size_t(c)].children_.empty()) sortChildren(c);
}

void TreeView::setSorted(bool on) {
    sorted_ = on;
    // Switching off leaves the rows as they stand. In a batch the flag is enough, since endBatch
    // sorts.
    if (!on || batching()) return;
    // Every level in text order; the view's rows follow their nodes.
    emit model_->layoutAboutToBeChanged();
    const QModelIndexList before = model_->persistentIndexList();
    std::vector<int> moved;
    moved.reserve(size_t(before.size()));
    // Slots survive the sort while rows don't, so they tie each old index to its new one. A
    // selected node that moves from row 2 to row 1 gets an index with the same slot and row 1.
    for (const QModelIndex& i : before) moved.push_back(int(i.internalId()));
    sortChildren(-1);
    QModelIndexList after;
    after.reserve(before.size());
    for (int slot : moved) after << model_->createIndex(nodes_[size_t(slot)].row_, 0, quintptr(slot));
    model_->changePersistentIndexList(before, after);
    emit model_->layoutChanged();
}

void TreeView::setIndentationTwips(int twips) {
    setIndentation(twipsToPixels(twips));
}

void TreeView::StartLabelEdit() {
    const QModelIndex i = currentIndex();
    if (!i.isValid()) return;
    // Must be set before edit, which opens an editor only if the model reports the node as
    // editable.
    editing_ = int(i.internalId());
    edit(i);
}

void TreeView::mousePressEvent(QMouseEvent* e) {
    // Raised before the view handles the press, so a handler still sees the earlier selection.
    emit MouseDown(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                   twipsOf(e->position().y()));
    QTreeView::mousePressEvent(e);
}

void TreeView::keyPressEvent(QKeyEvent* e) {
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(e);
    // Compared with the index from before the key, so keys that move nothing raise no click.
    if (currentIndex() != before)
        if (Node* n = nodeOf(currentIndex()))
            emit NodeClick(n);  // keyboard selection, as the control raised it
}

void TreeView::dragEnterEvent(QDragEnterEvent* e) {
    DataObject d(*const_cast<QMimeData*>(e->mimeData()));
    // Stays 0, meaning no drop, unless a handler sets it.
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
    // The last argument tells the handler the stage of the drag: 2 for a move, 0 on entering.
    emit OLEDragOver(d, effect, mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                     twipsOf(e->position().x()), twipsOf(e->position().y()), 2);
    answerDrop(e, effect);
}

// The view's own drop handling is not called, so what happens to the data is up to the handler.
void TreeView::dropEvent(QDropEvent* e) {
    DataObject d(*const_cast<QMimeData*>(e->mimeData()));
    int effect = 0;
    emit OLEDragDrop(d, effect, mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()),
                     twipsOf(e->position().x()), twipsOf(e->position().y()));
    answerDrop(e, effect);
}

}  // namespace oxl::forms
