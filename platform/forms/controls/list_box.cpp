#include "platform/forms/controls/list_box.h"

#include <QAbstractListModel>
#include <algorithm>
#include <numeric>

#include "platform/compat/strings.h"

namespace oxl::forms {

namespace {

// A text's first eight UTF-16 units, case-folded as QStringView::compare folds them, packed in two words:
// comparing the keys orders most texts as compat::compareListText does without touching the strings.
struct SortKey {
    uint64_t high = 0, low = 0;
    size_t index = 0;
};

// False when the text has a surrogate among its first eight units: the folding there is by code point.
bool makeKey(const QString& text, SortKey& key) {
    const qsizetype n = std::min<qsizetype>(text.size(), 8);
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    uint64_t words[2] = {0, 0};
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = u[i];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        } else {
            if (QChar::isSurrogate(c)) return false;
            c = QChar::toCaseFolded(c);
        }
        words[i / 4] |= uint64_t(c) << (16 * (3 - i % 4));
    }
    key.high = words[0];
    key.low = words[1];
    return true;
}

}  // namespace

std::vector<size_t> ListTextOrder(const QStringList& texts) {
    const size_t n = static_cast<size_t>(texts.size());
    std::vector<size_t> order(n);
    std::vector<SortKey> keys(n);
    bool keyed = true;
    for (size_t i = 0; i < n && keyed; ++i) {
        keyed = makeKey(texts[static_cast<qsizetype>(i)], keys[i]);
        keys[i].index = i;
    }
    const auto text = [&](size_t i) -> const QString& { return texts[static_cast<qsizetype>(i)]; };
    if (!keyed) {
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t x, size_t y) { return compat::compareListText(text(x), text(y)) < 0; });
        return order;
    }
    // Equal keys fall back to the full comparison, equal texts to the given order (a stable sort).
    std::sort(keys.begin(), keys.end(), [&](const SortKey& x, const SortKey& y) {
        if (x.high != y.high) return x.high < y.high;
        if (x.low != y.low) return x.low < y.low;
        const int c = compat::compareListText(text(x.index), text(y.index));
        return c != 0 ? c < 0 : x.index < y.index;
    });
    for (size_t i = 0; i < n; ++i) order[i] = keys[i].index;
    return order;
}

// The entries as parallel vectors; the check marks only count while the list shows check boxes.
class ListBoxModel : public QAbstractListModel {
public:
    explicit ListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!inRange(index.row()) || index.column() != 0) return {};
        const int r = index.row();
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return texts_[r];
            case Qt::UserRole:
                return data_[static_cast<size_t>(r)];
            case Qt::CheckStateRole:
                if (checkable_) return checked_[static_cast<size_t>(r)] ? Qt::Checked : Qt::Unchecked;
                return {};
            default:
                return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!inRange(index.row())) return false;
        if (role == Qt::CheckStateRole && checkable_) {
            setChecked(index.row(), value.toInt() == Qt::Checked);
            return true;
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            setText(index.row(), value.toString());
            return true;
        }
        if (role == Qt::UserRole) {
            data_[static_cast<size_t>(index.row())] = value.toInt();
            return true;
        }
        return false;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        if (checkable_) f |= Qt::ItemIsUserCheckable;
        return f;
    }

    bool inRange(int row) const { return row >= 0 && row < texts_.size(); }
    int count() const { return static_cast<int>(texts_.size()); }
    const QStringList& texts() const { return texts_; }
    int itemData(int row) const { return data_[static_cast<size_t>(row)]; }
    void setItemData(int row, int value) { data_[static_cast<size_t>(row)] = value; }  // no display data
    bool checked(int row) const { return checkable_ && checked_[static_cast<size_t>(row)] != 0; }
    bool checkable() const { return checkable_; }

    void setText(int row, const QString& text) {
        texts_[row] = text;
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    }

    void setChecked(int row, bool on) {
        checked_[static_cast<size_t>(row)] = on ? 1 : 0;
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }

    void setCheckable(bool on) {
        if (on == checkable_) return;
        beginResetModel();
        checkable_ = on;
        checked_.assign(data_.size(), 0);
        endResetModel();
    }

    void insert(int row, const QString& text) {
        beginInsertRows({}, row, row);
        texts_.insert(row, text);
        data_.insert(data_.begin() + row, 0);
        checked_.insert(checked_.begin() + row, 0);
        endInsertRows();
    }

    void remove(int row) {
        beginRemoveRows({}, row, row);
        texts_.removeAt(row);
        data_.erase(data_.begin() + row);
        checked_.erase(checked_.begin() + row);
        endRemoveRows();
    }

    // The whole list at once, in the given order, or in `order` (positions in `texts`) when that is not
    // empty.
    void replace(QStringList texts, std::vector<int32_t> data, const std::vector<size_t>& order) {
        const size_t n = static_cast<size_t>(texts.size());
        data.resize(n, 0);
        if (!order.empty()) gather(texts.data(), data.data(), order);
        beginResetModel();
        texts_ = std::move(texts);
        data_ = std::move(data);
        checked_.assign(n, 0);
        endResetModel();
    }

    // Puts entry order[k] at k, following the permutation's cycles: every text moves once, none is copied.
    static void gather(QString* texts, int32_t* data, const std::vector<size_t>& order) {
        std::vector<bool> placed(order.size());
        for (size_t start = 0; start < order.size(); ++start) {
            if (placed[start]) continue;
            QString text = std::move(texts[start]);
            const int32_t value = data[start];
            size_t k = start;
            for (;;) {
                placed[k] = true;
                const size_t from = order[k];
                if (from == start) {
                    texts[k] = std::move(text);
                    data[k] = value;
                    break;
                }
                texts[k] = std::move(texts[from]);
                data[k] = data[from];
                k = from;
            }
        }
    }

    // Reorders by positions (a stable sort), keeping every entry's data and mark.
    void permute(const std::vector<size_t>& order) {
        beginResetModel();
        QStringList t;
        std::vector<int> d;
        std::vector<char> c;
        t.reserve(texts_.size());
        d.reserve(order.size());
        c.reserve(order.size());
        for (const size_t i : order) {
            t.append(texts_.at(static_cast<qsizetype>(i)));
            d.push_back(data_[i]);
            c.push_back(checked_[i]);
        }
        texts_ = std::move(t);
        data_ = std::move(d);
        checked_ = std::move(c);
        endResetModel();
    }

private:
    QStringList texts_;  // shared with whoever filled the list, until one of them changes
    std::vector<int> data_;
    std::vector<char> checked_;
    bool checkable_ = false;
};

ListBox::ListBox(QWidget* parent) : QListView(parent), model_(new ListBoxModel(this)) {
    setModel(model_);
    // One row height for all: a long list is laid out without measuring every entry.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QItemSelectionModel* sel = selectionModel();
    connect(sel, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) { emit currentRowChanged(now.row()); });
    connect(sel, &QItemSelectionModel::selectionChanged, this, [this] { emit itemSelectionChanged(); });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { emit itemClicked(i.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit itemDoubleClicked(i.row()); });
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& i) { emit itemActivated(i.row()); });
}

ListBox::~ListBox() = default;

void ListBox::setSorted(bool on) {
    sorted_ = on;
    if (!on || model_->count() < 2) return;
    const std::vector<size_t> order = ListTextOrder(model_->texts());
    if (std::is_sorted(order.begin(), order.end())) return;
    // Reordering drops the selection, as refilling the list would; nobody is told of it.
    const QSignalBlocker block(this);
    selectionModel()->clear();
    model_->permute(order);
}

int ListBox::AddItem(const QString& text, int index) {
    const int n = model_->count();
    int at = (index < 0 || index > n) ? n : index;
    if (sorted_) {  // after the last entry that does not sort behind it
        const QStringList& t = model_->texts();
        at = static_cast<int>(std::upper_bound(t.begin(), t.end(), text,
                                               [](const QString& a, const QString& b) {
                                                   return compat::compareListText(a, b) < 0;
                                               }) -
                              t.begin());
    }
    model_->insert(at, text);
    return at;
}

void ListBox::Fill(QStringList texts, std::vector<int32_t> data) {
    selectionModel()->clear();  // the selection and current entry go first, as in Clear
    std::vector<size_t> order;
    if (sorted_) {
        order = ListTextOrder(texts);
        if (std::is_sorted(order.begin(), order.end())) order.clear();
    }
    model_->replace(std::move(texts), std::move(data), order);
}

void ListBox::RemoveItem(int index) {
    if (model_->inRange(index)) model_->remove(index);
}

void ListBox::Clear() {
    selectionModel()->clear();
    model_->replace({}, {}, {});
}

QString ListBox::List(int index) const {
    return model_->inRange(index) ? model_->texts().at(index) : QString();
}

const QStringList& ListBox::Texts() const {
    return model_->texts();
}

void ListBox::setList(int index, const QString& text) {
    if (model_->inRange(index)) model_->setText(index, text);
}

int ListBox::ListCount() const {
    return model_->count();
}

int ListBox::ListIndex() const {
    const QModelIndex i = selectionModel()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void ListBox::setListIndex(int index) {
    // In a multiple selection the entry joins the selection; the others stay as they are.
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::Select;
    if (selectionMode() == QAbstractItemView::SingleSelection)
        how = QItemSelectionModel::ClearAndSelect;
    else if (selectionMode() == QAbstractItemView::NoSelection)
        how = QItemSelectionModel::NoUpdate;
    setCurrentRow(index, how);
}

void ListBox::setCurrentRow(int index, QItemSelectionModel::SelectionFlags how) {
    const QModelIndex i = model_->inRange(index) ? model_->index(index) : QModelIndex();
    selectionModel()->setCurrentIndex(i, how);
}

int ListBox::ItemData(int index) const {
    return model_->inRange(index) ? model_->itemData(index) : 0;
}

void ListBox::setItemData(int index, int value) {
    if (model_->inRange(index)) model_->setItemData(index, value);
}

void ListBox::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
}

bool ListBox::Selected(int index) const {
    return model_->inRange(index) && selectionModel()->isSelected(model_->index(index));
}

void ListBox::setSelected(int index, bool on) {
    if (!model_->inRange(index)) return;
    selectionModel()->select(model_->index(index),
                             on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int ListBox::SelCount() const {
    return static_cast<int>(SelectedRows().size());  // ranges of a selection may overlap
}

std::vector<int> ListBox::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        for (int i = r.top(); i <= r.bottom(); ++i) rows.push_back(i);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool ListBox::CheckBoxes() const {
    return model_->checkable();
}

void ListBox::setCheckBoxes(bool on) {
    model_->setCheckable(on);
}

bool ListBox::ItemChecked(int index) const {
    return model_->inRange(index) && model_->checked(index);
}

void ListBox::setItemChecked(int index, bool on) {
    if (model_->inRange(index) && model_->checkable()) model_->setChecked(index, on);
}

}  // namespace oxl::forms
