/*
 * Keeps the rows as plain records in numbered slots and shows them in a tree view through a flat
 * model that reads those records straight from the view. The list rows_ holds the slots in shown
 * order, and each record carries its own row number, which has to be brought back in step whenever
 * that order changes. Outside a batch, a change to the rows is wrapped in the model's begin and
 * end notices; inside one, a single reset covers everything. An append fill parks its new slots in
 * pending_ until it ends. Selection belongs to the selection model and is copied into the records
 * as it changes.
 */
#include "platform/forms/controls/list_view.h"

#include <QDrag>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <stdexcept>

#include "platform/compat/strings.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/drag_effects.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/geometry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"

namespace oxl::forms {

namespace {

// Marks a colour as given. Without it a row set to black (0) could not be told from a row with no
// colour, since 0 stands for none in the colour fields.
constexpr QRgb kColourSet = 0xFF000000u;

float twipsOf(double px) {
    return static_cast<float>(pixelsToTwips(px));
}

}  // namespace

namespace detail {

// The list's rows as the view sees them: an index's internal id is the row's slot.
class ListModel : public QAbstractItemModel {
public:
    explicit ListModel(ListView& view) : QAbstractItemModel(&view), view_(view) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (parent.isValid() || row < 0 || row >= int(view_.rows_.size()) || column < 0 ||
            column >= view_.columnCount())
            return {};
        // The slot in the internal id names the record however the rows are ordered. With rows_ =
        // {4, 0, 2}, the index of row 1 carries id 0, and after a sort that slot may sit in
        // another row under the same id.
        return createIndex(row, column, quintptr(view_.rows_[size_t(row)]));
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(view_.rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : view_.columnCount();
    }
    bool hasChildren(const QModelIndex& parent = {}) const override {
        return !parent.isValid() && !view_.rows_.empty();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const ListView::Item& it = view_.items_[index.internalId()];
        const size_t c = size_t(index.column());
        switch (role) {
            case Qt::DisplayRole:
                return c < it.texts_.size() ? it.texts_[c] : QString();
            case Qt::DecorationRole:
                return c == 0 && it.picture_ > 0 ? QVariant(view_.iconOf(it.picture_)) : QVariant();
            case Qt::ForegroundRole:
                if (const QRgb colour = it.colourAt(c); colour & kColourSet) return QColor::fromRgb(colour);
                return {};
            case Qt::FontRole:
                if (it.bold_) {
                    QFont f = view_.font();
                    f.setBold(true);
                    return f;
                }
                return {};
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return view_.columnCaption(section);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Called in pairs: true before the rows or columns change, false once they are in their final
    // state.
    void reset(bool begin) {
        if (begin) {
            beginResetModel();
            return;
        }
        // A reset leaves nothing selected, and the selection model says so to no one.
        for (ListView::Item& it : view_.items_) it.selected_ = false;
        endResetModel();
    }
    using QAbstractItemModel::beginInsertColumns;
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::changePersistentIndexList;
    using QAbstractItemModel::createIndex;
    using QAbstractItemModel::endInsertColumns;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::persistentIndexList;

private:
    ListView& view_;
};

}  // namespace detail

// --- Item ---------------------------------------------------------------------------------------------

QModelIndex ListView::Item::index(int column) const {
    // Built from row_ without a range check, so row_ has to be current and the row listed; callers
    // leave out pending rows first.
    return view_->model_->createIndex(row_, column, quintptr(slot_));
}

QString ListView::Item::SubItems(int i) const {
    return i >= 0 && size_t(i) < texts_.size() ? texts_[size_t(i)] : QString();
}

void ListView::Item::setSubItems(int i, const QString& t) {
    if (i < 0) return;
    // Columns skipped on the way get empty texts: setting column 3 of a row that has just its
    // first text leaves four, with 1 and 2 empty.
    if (size_t(i) >= texts_.size()) texts_.resize(size_t(i) + 1);
    texts_[size_t(i)] = t;
    view_->rowChanged(*this, i);
}

bool ListView::Item::Selected() const {
    // In a batch the flags still hold the state from before it, which the closing reset wipes, so
    // the answer is already no.
    return !view_->batching() && selected_;
}

void ListView::Item::setSelected(bool on) {
    // The flag selected_ is not written here: the selection model reports the change and the
    // handler connected in the constructor sets it. A pending row has no place in the model yet,
    // so there is nothing to select.
    if (view_->batching() || view_->pending(*this)) return;
    view_->selectionModel()->select(
        index(),
        (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void ListView::Item::setBold(bool on) {
    bold_ = on;
    view_->rowChanged(*this, -1);
}

// Once colours_ has entries it decides alone, and the row colour serves just while it is empty. A
// result of 0 means no colour was given.
QRgb ListView::Item::colourAt(size_t column) const {
    if (column < colours_.size()) return colours_[column];
    return column < rowColourColumns_ ? rowColour_ : 0;
}

void ListView::Item::setForeColor(QRgb c) {
    // One colour for the row's columns as they are now, kept once: nothing per column until one differs.
    colours_.clear();
    rowColour_ = c | kColourSet;
    // The count is frozen at this moment: a row coloured while the list has 3 columns leaves a
    // fourth, added later, without colour. At least one column is covered, so colouring before the
    // columns exist still reaches the text.
    rowColourColumns_ = std::max<size_t>(1, size_t(view_->columnCount()));
    view_->rowChanged(*this, -1);
}

void ListView::Item::setSubItemForeColor(int i, QRgb c) {
    if (i < 0) return;
    // The first column set on its own unfolds the row colour into one entry per column. A red row
    // over 3 columns with column 1 set to blue becomes {red, blue, red}; columns beyond those are
    // padded with 0, no colour.
    if (colours_.empty()) colours_.assign(rowColourColumns_, rowColour_);
    if (size_t(i) >= colours_.size()) colours_.resize(size_t(i) + 1, 0);
    colours_[size_t(i)] = c | kColourSet;
    view_->rowChanged(*this, i);
}

QRgb ListView::Item::ForeColor(int column) const {
    // Drops the marker bits, so a column without a colour reads as 0, the same as black.
    return column >= 0 ? colourAt(size_t(column)) & 0xFFFFFFu : 0;
}

void ListView::Item::setSmallIcon(const QString& key) {
    // Picture numbers start at 1, and 0 leaves the row without an icon. The key is looked up once
    // here; the row keeps the number, not the key.
    picture_ = view_->smallIcons() ? view_->smallIcons()->indexOf(key) : 0;
    view_->rowChanged(*this, 0);
}

// --- BatchFill ----------------------------------------------------------------------------------------

ListView::BatchFill::BatchFill(ListView& view) : view_(view) {
    view_.beginBatch();
}

ListView::BatchFill::~BatchFill() {
    view_.endBatch();
}

// --- AppendFill ---------------------------------------------------------------------------------------

ListView::AppendFill::AppendFill(ListView& view) : view_(view) {
    ++view_.appending_;
}

ListView::AppendFill::~AppendFill() {
    if (--view_.appending_ == 0) view_.endAppend();
}

// --- ListView -----------------------------------------------------------------------------------------

ListView::ListView(QWidget* parent) : QTreeView(parent), model_(new detail::ListModel(*this)) {
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    setMouseTracking(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int c) { emit ColumnClick(c); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (Item* it = itemOf(i)) emit ItemClick(it);
    });
    // Comes after setModel, which creates the selection model connected to here. The flags are
    // kept by slot, so a later sort needs no update of them.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                auto mark = [this](const QItemSelection& ranges, bool on) {
                    for (const QItemSelectionRange& r : ranges)
                        for (int row = r.top(); row <= r.bottom(); ++row)
                            if (size_t(row) < rows_.size()) items_[size_t(rows_[size_t(row)])].selected_ = on;
                };
                mark(deselected, false);
                mark(selected, true);
            });
    // exec returns when the drag is over, so the effect is known here. The QDrag owns the mime
    // data and takes it along when it is deleted.
    dragRunner = [this](QMimeData* data, int effects) {
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const int effect = effectOf(drag->exec(dropActionsOf(effects)));
        drag->deleteLater();
        return effect;
    };
}

ListView::~ListView() = default;

void ListView::beginBatch() {
    // Batches nest by counting: the outermost one opens the reset, and inner ones add to the
    // count.
    if (batch_++ == 0) model_->reset(true);
}

void ListView::endBatch() {
    if (--batch_ > 0) return;
    // Sorts while the reset is still open, so the view reads the final order once. No indexes have
    // to be carried over as in resort, because a reset drops them.
    if (sorted_) sortRows();
    model_->reset(false);
}

void ListView::endAppend() {
    if (pending_.empty()) return;
    // Add already gave the pending rows the numbers they take here: with 10 listed and 3 pending
    // they are 10 to 12, the range announced below, so nothing is renumbered. Inside a batch the
    // notices are left out and resort returns at once, leaving the sort to endBatch.
    const size_t first = rows_.size();
    if (!batching()) model_->beginInsertRows({}, int(first), int(first + pending_.size() - 1));
    rows_.insert(rows_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (!batching()) model_->endInsertRows();
    if (sorted_) resort();
}

void ListView::addColumn(const QString& caption, int widthTwips) {
    const int c = columnCount();
    if (!batching()) model_->beginInsertColumns({}, c, c);
    captions_.push_back(caption);
    if (!batching()) model_->endInsertColumns();
    setColumnWidth(c, twipsToPixels(widthTwips));
}

// The rows keep their texts and show them again once columns are added. The reset does clear the
// selection.
void ListView::clearColumns() {
    if (!batching()) model_->reset(true);
    captions_.clear();
    if (!batching()) model_->reset(false);
}

QString ListView::columnCaption(int column) const {
    return column >= 0 && size_t(column) < captions_.size() ? captions_[size_t(column)] : QString();
}

// Takes slots, not row numbers. A row without a text in column SortKey compares as an empty one.
bool ListView::lessThan(int a, int b) const {
    const Item& x = items_[size_t(a)];
    const Item& y = items_[size_t(b)];
    return compat::compareListText(x.SubItems(SortKey), y.SubItems(SortKey)) < 0;
}

void ListView::reserve(int rows) {
    if (rows <= 0) return;
    byKey_.reserve(rows);
    rows_.reserve(size_t(rows));
    // Makes room for what is still to come: reserve(1000) with 300 rows listed asks for 700 here.
    // The smaller of the two counts is subtracted so that the unsigned difference cannot wrap when
    // more rows are listed than asked for.
    pending_.reserve(size_t(rows) - std::min(size_t(rows), rows_.size()));
}

ListView::Item& ListView::Add(const QString& key, const QString& text, const QString& smallIcon) {
    // One probe of the key table: a new key enters it here and gets its slot below.
    int* keySlot = nullptr;
    // Rows without a key may be added in any number; they are found by index, and Remove cannot
    // reach them.
    if (!key.isEmpty()) {
        const qsizetype keys = byKey_.size();
        // The [] operator enters a missing key, so an unchanged size means the key was there
        // already. The throw comes before a slot is taken, which leaves the list as it was. The
        // pointer into the table holds until the slot is stored below because no other key is
        // entered in between.
        keySlot = &byKey_[detail::ListKey(key)];
        if (byKey_.size() == keys) throw std::invalid_argument("item key is not unique");
    }
    int slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        items_[size_t(slot)] = Item();
    } else {
        slot = int(items_.size());
        items_.emplace_back();
    }
    Item& it = items_[size_t(slot)];
    it.view_ = this;
    it.slot_ = slot;
    it.key_ = key;
    it.texts_.reserve(size_t(std::max(1, columnCount())));
    it.texts_.push_back(text);
    it.live_ = true;
    if (!smallIcon.isEmpty() && images_) it.picture_ = images_->indexOf(smallIcon);
    if (keySlot) *keySlot = slot;
    if (appending_ > 0) {
        // Listed when the fill ends, after the rows listed now.
        it.row_ = int(rows_.size() + pending_.size());
        pending_.push_back(slot);
        return it;
    }
    size_t at = rows_.size();
    // The search relies on rows_ being in order for the present SortKey and SortAscending.
    // Changing those fields sorts nothing by itself; setSorted(true) afterwards does. In a batch
    // the row goes to the end and endBatch sorts. Adding "bee" to ant, bee, bee, cat gives row 3,
    // after its equals.
    if (sorted_ && !batching()) {
        // After the rows not above it in the sort order, where a stable sort of the whole list puts it.
        at = size_t(std::upper_bound(
                        rows_.begin(), rows_.end(), slot,
                        [this](int a, int b) { return SortAscending ? lessThan(a, b) : lessThan(b, a); }) -
                    rows_.begin());
    }
    if (!batching()) model_->beginInsertRows({}, int(at), int(at));
    rows_.insert(rows_.begin() + std::ptrdiff_t(at), slot);
    // Row numbers must be right before endInsertRows, when the view may start asking for the rows.
    // A row put at the end moves no other, so the renumbering is skipped.
    it.row_ = int(at);
    if (at + 1 < rows_.size()) renumber(at + 1);
    if (!batching()) model_->endInsertRows();
    return it;
}

// Has to run after each change to the order or number of listed rows. Rows before `from` must
// already carry their right numbers.
void ListView::renumber(size_t from) {
    for (size_t i = from; i < rows_.size(); ++i) items_[size_t(rows_[i])].row_ = int(i);
    // Rows an append fill holds back follow the listed ones.
    for (size_t i = 0; i < pending_.size(); ++i) items_[size_t(pending_[i])].row_ = int(rows_.size() + i);
}

ListView::Item* ListView::ListItems(const QString& key) const {
    auto it = byKey_.constFind(detail::ListKey(key));
    return it == byKey_.constEnd() ? nullptr : const_cast<Item*>(&items_[size_t(*it)]);
}

ListView::Item* ListView::ItemAt(int index) const {
    if (index < 1 || index > ItemCount()) return nullptr;
    return const_cast<Item*>(&items_[size_t(rows_[size_t(index - 1)])]);
}

ListView::Item* ListView::itemOf(const QModelIndex& index) const {
    // The internal id of another model's index would not be a slot of this list.
    if (!index.isValid() || index.model() != model_) return nullptr;
    return const_cast<Item*>(&items_[index.internalId()]);
}

void ListView::Remove(const QString& key) {
    Item* it = ListItems(key);
    if (!it) return;
    // Copied first, because the record they come from is blanked below.
    const int row = it->row_, slot = it->slot_;
    byKey_.remove(detail::ListKey(key));
    if (pending(*it)) {
        // Pending rows are numbered on from the listed ones: with 10 listed, row 12 is
        // pending_[2]. The view was not told of it yet, so it goes without a notice.
        const size_t at = size_t(row) - rows_.size();
        pending_.erase(pending_.begin() + std::ptrdiff_t(at));
        for (size_t i = at; i < pending_.size(); ++i)
            items_[size_t(pending_[i])].row_ = int(rows_.size() + i);
        items_[size_t(slot)] = Item();
        free_.push_back(slot);
        return;
    }
    // Must precede the erase: the selection model reacts to this notice by deselecting the row,
    // and its handler looks the row up in rows_.
    if (!batching()) model_->beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    renumber(size_t(row));
    // The record is blanked but stays at its address, so an Item pointer kept by a caller then
    // shows an empty row, and later whichever row takes over the slot.
    items_[size_t(slot)] = Item();
    free_.push_back(slot);
    if (!batching()) model_->endRemoveRows();
}

// Destroys the records themselves, so Item pointers handed out earlier end here. An append fill
// that is open stays open: rows added after this still wait for its end.
void ListView::Clear() {
    if (!batching()) model_->reset(true);
    items_.clear();
    free_.clear();
    rows_.clear();
    pending_.clear();
    byKey_.clear();
    if (!batching()) model_->reset(false);
}

ListView::Item* ListView::SelectedItem() const {
    // Goes by the current index, not by the selected rows. While a batch has the model in the
    // middle of a reset there is no answer.
    return batching() ? nullptr : itemOf(currentIndex());
}

void ListView::setCurrentItem(Item* item) {
    if (batching() || (item && pending(*item))) return;
    setCurrentIndex(item ? item->index() : QModelIndex());
}

int ListView::selectedCount() const {
    return batching() ? 0 : static_cast<int>(selectionModel()->selectedRows().size());
}

void ListView::sortRows() {
    // Descending order swaps the operands instead of reversing the result, so equal rows keep
    // their order both ways: b, a, b sorts descending to the first b, the second b, then a.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [this](int a, int b) { return SortAscending ? lessThan(a, b) : lessThan(b, a); });
    renumber(0);
}

void ListView::resort() {
    if (batching()) return;
    // The view's current row and selection follow their rows.
    emit model_->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Fetched after the notice above, since the view and the selection model make persistent
    // indexes in answer to it, and those have to be moved too.
    const QModelIndexList before = model_->persistentIndexList();
    sortRows();
    // Matches `before` entry by entry. The slot in each old index leads to its record, whose row_
    // sortRows has just renewed.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after << model_->createIndex(items_[i.internalId()].row_, i.column(), i.internalId());
    model_->changePersistentIndexList(before, after);
    emit model_->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListView::setSorted(bool on) {
    sorted_ = on;
    // Sorts again even if the list was sorted already, which is how a new SortKey or SortAscending
    // takes effect. Turning it off leaves the rows in their present order.
    if (on) resort();
}

void ListView::resizeColumnsToContents() {
    // Settles the style and font first, as the option taken below depends on both.
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The rows the view would measure from the top: all of them, or as many as the header's precision.
    const int precision = header()->resizeContentsPrecision();
    // With a precision of 1000 and 30000 rows the first 1000 are measured; with 0 or less, the
    // whole list.
    const size_t measured = precision > 0 ? std::min(rows_.size(), size_t(precision)) : rows_.size();
    // A plain cell's width depends only on its text, the delegate and what the option takes from the view,
    // so it is measured once and kept while those stay as they were (a list refilled by a repeated search
    // shows mostly the texts it showed before).
    const MeasuringOption measuredWith{option.font, style(), int(option.features), int(option.textElideMode),
                                       option.decorationSize};
    // Any difference in the option makes the kept widths wrong, so they go together. The limit on
    // delegate tables keeps the store from growing with delegates that come and go.
    if (!(measuredWith == widthsMeasuredWith_) || plainWidths_.size() > 64) {
        plainWidths_.clear();
        widthsMeasuredWith_ = measuredWith;
    }
    for (int c = 0; c < columnCount(); ++c) {
        int width = rows_.empty() ? -1 : 0;
        QHash<QString, int>* known = nullptr;  // the widths kept for knownFor
        const QAbstractItemDelegate* knownFor = nullptr;
        for (size_t r = 0; r < measured; ++r) {
            const Item& it = items_[size_t(rows_[r])];
            // Bold changes the font and an icon adds width, so such cells are measured afresh.
            // Icons appear in column 0 alone, and a text colour does not alter the width.
            const bool plain = !it.bold_ && (c > 0 || it.picture_ == 0);
            const QModelIndex index = model_->createIndex(int(r), c, quintptr(rows_[r]));
            QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
            if (!plain) {
                width = std::max(width, delegate->sizeHint(option, index).width());
                continue;
            }
            if (delegate != knownFor) {
                knownFor = delegate;
                known = &plainWidths_[delegate];
                // Checked when a table is taken up, not per cell, so a pass over one column may
                // carry it past the limit until the next column starts.
                if (known->size() > 100000) known->clear();
            }
            const QString text = it.SubItems(c);
            auto at = known->constFind(text);
            // The delegate is asked just on a miss: 1000 rows showing 40 different texts through
            // one delegate cost at most 40 measurements.
            if (at == known->constEnd()) at = known->insert(text, delegate->sizeHint(option, index).width());
            width = std::max(width, *at);
        }
        const int head = header()->isHidden() ? 0 : header()->sectionSizeHint(c);
        // The wider of cells and header wins: cells of 80 pixels under a header of 95 give 95.
        header()->resizeSection(c, std::max(width, head));
    }
}

void ListView::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::setSmallIcons(ImageList* list) {
    // The list is not owned and must outlive its use here. Rows keep their picture numbers, which
    // from now on count in the new list, so the icons built from the old one are dropped.
    images_ = list;
    icons_.clear();
}

QIcon ListView::iconOf(int picture) const {
    if (!images_ || picture < 1 || picture > images_->Count()) return {};
    // Icons are built at first use and kept by picture number less one: picture 3 sits in
    // icons_[2]. The store grows if pictures were added to the list since.
    if (icons_.size() < size_t(images_->Count())) icons_.resize(size_t(images_->Count()));
    QIcon& icon = icons_[size_t(picture - 1)];
    if (icon.isNull()) icon = QIcon(images_->ListImage(picture));
    return icon;
}

void ListView::rowChanged(const Item& item, int column) {
    // In a batch the closing reset redraws everything, and a pending row is not in the model yet.
    if (batching() || columnCount() == 0 || pending(item)) return;
    // A negative column means the whole row. One past the end is held to the last: a text set in
    // column 5 of a 3-column list reports column 2.
    const int first = column < 0 ? 0 : std::min(column, columnCount() - 1);
    const int last = column < 0 ? columnCount() - 1 : first;
    emit model_->dataChanged(item.index(first), item.index(last));
}

void ListView::startDrag(int format, const QByteArray& payload, int allowedEffects) {
    auto* data = new LazyMimeData;
    DataObject d(*data);
    // Without a payload the format is announced alone, and its data is asked for through
    // OLESetData when a target wants it.
    if (payload.isEmpty())
        d.SetFormat(format);
    else
        d.SetData(payload, format);
    int effects = allowedEffects;
    // Handlers get the effects by reference, so the runner below receives what they leave there.
    emit OLEStartDrag(d, effects);
    data->onRequest = [this, data](int f) {
        DataObject asked(*data);
        emit OLESetData(asked, f);
    };
    // Stays 0 when there is no runner; the data is then deleted here, and OLECompleteDrag is still
    // emitted.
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
    // Text that reads as a number is taken as the format's number, so "13" gives 13 and is not
    // registered as a name.
    int f = format.toInt(&numeric);
    if (!numeric)
        f = os::Platform::hasCurrent() ? os::Platform::current().registerClipboardFormat(format) : 1;
    startDrag(f, payload, allowedEffects);
}

void ListView::mousePressEvent(QMouseEvent* e) {
    QTreeView::mousePressEvent(e);  // the row under the pointer becomes current first
    emit MouseDown(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                   twipsOf(e->position().y()));
}

void ListView::mouseMoveEvent(QMouseEvent* e) {
    // Uses buttons(), the ones held down, because button() names none in a move event. With the
    // left button held the base class does not see the move, so it neither extends the selection
    // nor starts a drag.
    emit MouseMove(mouseButtonOf(e->buttons()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                   twipsOf(e->position().y()));
    if (!(e->buttons() & Qt::LeftButton)) QTreeView::mouseMoveEvent(e);  // drags are started by the window
}

void ListView::mouseReleaseEvent(QMouseEvent* e) {
    QTreeView::mouseReleaseEvent(e);
    emit MouseUp(mouseButtonOf(e->button()), os::shiftState(e->modifiers()), twipsOf(e->position().x()),
                 twipsOf(e->position().y()));
}

void ListView::keyPressEvent(QKeyEvent* e) {
    int code = os::toVirtualKey(*e), shift = os::shiftState(e->modifiers());
    emit KeyDown(code, shift);
    // Handlers get the code by reference and can swallow the key by setting it to 0. Another
    // changed value has no effect on the base class, which works from the original event.
    if (code == 0) return;
    QTreeView::keyPressEvent(e);
}

void ListView::keyReleaseEvent(QKeyEvent* e) {
    int code = os::toVirtualKey(*e), shift = os::shiftState(e->modifiers());
    emit KeyUp(code, shift);
    QTreeView::keyReleaseEvent(e);
}

}  // namespace oxl::forms
