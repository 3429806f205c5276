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

// What a sort works in, kept by a list between its fills: a long list is filled again and again, and fresh
// memory for each fill would cost more than the sort.
struct SortScratch {
    std::vector<SortKey> keys, other;
    std::vector<uint32_t> counts;
    std::vector<size_t> order;
};

// False when the text has a surrogate among its first eight units: the folding there is by code point.
bool makeKey(QStringView text, SortKey& key) {
    const qsizetype n = std::min<qsizetype>(text.size(), 8);
    const char16_t* u = text.utf16();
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

// A stable sort of the keys by (high, low), byte by byte from the lowest: a long list sorts in a few linear
// passes instead of a comparison per pair. Bytes that are the same in every key (most of them, for names of
// a few letters) cost no pass.
void radixSort(SortScratch& scratch) {
    std::vector<SortKey>& keys = scratch.keys;
    std::vector<SortKey>& other = scratch.other;
    std::vector<uint32_t>& counts = scratch.counts;
    const size_t n = keys.size();
    constexpr int kDigits = 16;
    counts.assign(kDigits * 256, 0);
    const auto digit = [](const SortKey& k, int d) {
        return unsigned(((d < 8 ? k.low : k.high) >> (8 * (d % 8))) & 0xFF);
    };
    for (const SortKey& k : keys)
        for (int d = 0; d < kDigits; ++d) ++counts[size_t(d) * 256 + digit(k, d)];
    other.resize(n);
    for (int d = 0; d < kDigits; ++d) {
        uint32_t* c = counts.data() + size_t(d) * 256;
        if (c[digit(keys[0], d)] == n) continue;  // one value for all: the order stays
        uint32_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            const uint32_t here = c[b];
            c[b] = sum;
            sum += here;
        }
        for (const SortKey& k : keys) other[c[digit(k, d)]++] = k;
        keys.swap(other);
    }
}

// The order of n texts into scratch.order, `text(i)` giving the i-th as a QStringView.
template <class Text>
void textOrder(size_t n, const Text& text, SortScratch& scratch) {
    std::vector<size_t>& order = scratch.order;
    std::vector<SortKey>& keys = scratch.keys;
    order.resize(n);
    keys.resize(n);
    bool keyed = true;
    for (size_t i = 0; i < n && keyed; ++i) {
        keyed = makeKey(text(i), keys[i]);
        keys[i].index = i;
    }
    if (!keyed) {
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t x, size_t y) { return compat::compareListText(text(x), text(y)) < 0; });
        return;
    }
    const auto byText = [&](const SortKey& x, const SortKey& y) {
        const int c = compat::compareListText(text(x.index), text(y.index));
        return c != 0 ? c < 0 : x.index < y.index;
    };
    if (n < 256) {
        // Equal keys fall back to the full comparison, equal texts to the given order (a stable sort).
        std::sort(keys.begin(), keys.end(), [&](const SortKey& x, const SortKey& y) {
            if (x.high != y.high) return x.high < y.high;
            if (x.low != y.low) return x.low < y.low;
            return byText(x, y);
        });
    } else {
        radixSort(scratch);
        // Runs of equal keys (texts alike in their first eight units) by the full comparison; the radix
        // sort kept them in the given order.
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && keys[j].high == keys[i].high && keys[j].low == keys[i].low) ++j;
            if (j - i > 1)
                std::sort(keys.begin() + std::ptrdiff_t(i), keys.begin() + std::ptrdiff_t(j), byText);
            i = j;
        }
    }
    for (size_t i = 0; i < n; ++i) order[i] = keys[i].index;
}

}  // namespace

ListTexts::ListTexts(const QStringList& texts) {
    size_t units = 0;
    for (const QString& t : texts) units += static_cast<size_t>(t.size());
    reserve(static_cast<size_t>(texts.size()), units);
    for (const QString& t : texts) append(QStringView(t));
}

void ListTexts::reserve(size_t count, size_t units) {
    spans_.reserve(count);
    units_.reserve(units);
}

void ListTexts::append(QStringView text) {
    const size_t at = units_.size();
    units_.insert(units_.end(), text.utf16(), text.utf16() + text.size());
    spans_.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(text.size())});
}

void ListTexts::append(QLatin1StringView text) {
    const size_t at = units_.size();
    units_.resize(at + static_cast<size_t>(text.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::copy(bytes, bytes + text.size(), units_.begin() + static_cast<std::ptrdiff_t>(at));
    spans_.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(text.size())});
}

std::vector<size_t> ListTextOrder(const QStringList& texts) {
    SortScratch scratch;
    textOrder(
        static_cast<size_t>(texts.size()),
        [&](size_t i) { return QStringView(texts[static_cast<qsizetype>(i)]); }, scratch);
    return std::move(scratch.order);
}

std::vector<size_t> ListTextOrder(const ListTexts& texts) {
    SortScratch scratch;
    textOrder(
        texts.size(), [&](size_t i) { return texts.at(i); }, scratch);
    return std::move(scratch.order);
}

// The entries as parallel vectors, the texts in one buffer (a changed or inserted text goes on its end,
// the room of the old one is given back when most of the buffer is no longer used); the check marks only
// count while the list shows check boxes.
class ListBoxModel : public QAbstractListModel {
public:
    explicit ListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!inRange(index.row()) || index.column() != 0) return {};
        const int r = index.row();
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return text(r).toString();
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

    bool inRange(int row) const { return row >= 0 && row < count(); }
    int count() const { return static_cast<int>(texts_.size()); }
    QStringView text(int row) const { return texts_.at(static_cast<size_t>(row)); }
    const ListTexts& listTexts() const { return texts_; }

    const QStringList& texts() const {
        if (!cacheValid_) {
            cache_.clear();
            cache_.reserve(count());
            for (int r = 0; r < count(); ++r) cache_.append(text(r).toString());
            cacheValid_ = true;
        }
        return cache_;
    }

    int itemData(int row) const { return data_[static_cast<size_t>(row)]; }
    void setItemData(int row, int value) { data_[static_cast<size_t>(row)] = value; }  // no display data
    bool checked(int row) const { return checkable_ && checked_[static_cast<size_t>(row)] != 0; }
    bool checkable() const { return checkable_; }

    void setText(int row, const QString& text) {
        const ListTexts::Span old = texts_.spans_[static_cast<size_t>(row)];
        deadUnits_ += old.length;
        texts_.append(QStringView(text));
        texts_.spans_[static_cast<size_t>(row)] = texts_.spans_.back();
        texts_.spans_.pop_back();
        changed();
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
        texts_.append(QStringView(text));
        const ListTexts::Span span = texts_.spans_.back();
        texts_.spans_.pop_back();
        texts_.spans_.insert(texts_.spans_.begin() + row, span);
        data_.insert(data_.begin() + row, 0);
        checked_.insert(checked_.begin() + row, 0);
        changed();
        endInsertRows();
    }

    void remove(int row) {
        beginRemoveRows({}, row, row);
        deadUnits_ += texts_.spans_[static_cast<size_t>(row)].length;
        texts_.spans_.erase(texts_.spans_.begin() + row);
        data_.erase(data_.begin() + row);
        checked_.erase(checked_.begin() + row);
        changed();
        endRemoveRows();
    }

    // The whole list at once, in the given order or, for a sorted list, in the list's text order. Only the
    // texts' places move, never their characters.
    void replace(ListTexts texts, std::vector<int32_t> data, bool sorted) {
        const size_t n = texts.size();
        data.resize(n, 0);
        if (sorted && n > 1) {
            textOrder(
                n, [&](size_t i) { return texts.at(i); }, scratch_);
            const std::vector<size_t>& order = scratch_.order;
            if (!std::is_sorted(order.begin(), order.end())) {
                spareSpans_.resize(n);
                spareData_.resize(n);
                for (size_t k = 0; k < n; ++k) {
                    spareSpans_[k] = texts.spans_[order[k]];
                    spareData_[k] = data[order[k]];
                }
                texts.spans_.swap(spareSpans_);
                data.swap(spareData_);
            }
        }
        beginResetModel();
        texts_ = std::move(texts);
        deadUnits_ = 0;
        data_ = std::move(data);
        checked_.assign(n, 0);
        changed();
        endResetModel();
    }

    // Reorders by positions (a stable sort), keeping every entry's data and mark.
    void permute(const std::vector<size_t>& order) {
        beginResetModel();
        std::vector<ListTexts::Span> s;
        std::vector<int> d;
        std::vector<char> c;
        s.reserve(order.size());
        d.reserve(order.size());
        c.reserve(order.size());
        for (const size_t i : order) {
            s.push_back(texts_.spans_[i]);
            d.push_back(data_[i]);
            c.push_back(checked_[i]);
        }
        texts_.spans_ = std::move(s);
        data_ = std::move(d);
        checked_ = std::move(c);
        changed();
        endResetModel();
    }

private:
    void changed() {
        cacheValid_ = false;
        cache_.clear();
        // Texts replaced or removed one by one leave their room behind: copy the live ones out once most
        // of the buffer is such room.
        if (deadUnits_ > 4096 && deadUnits_ > texts_.units_.size() / 2) {
            ListTexts packed;
            packed.reserve(texts_.size(), texts_.units_.size() - deadUnits_);
            for (size_t i = 0; i < texts_.size(); ++i) packed.append(texts_.at(i));
            texts_ = std::move(packed);
            deadUnits_ = 0;
        }
    }

    ListTexts texts_;
    size_t deadUnits_ = 0;  // units of the buffer no entry uses
    std::vector<int> data_;
    std::vector<char> checked_;
    bool checkable_ = false;
    mutable QStringList cache_;  // Texts(), built when asked for and dropped on every change
    mutable bool cacheValid_ = false;
    // Room for the next fill's sort and reordering.
    SortScratch scratch_;
    std::vector<ListTexts::Span> spareSpans_;
    std::vector<int32_t> spareData_;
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
    const std::vector<size_t> order = ListTextOrder(model_->listTexts());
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
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (compat::compareListText(text, model_->text(mid)) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        at = lo;
    }
    model_->insert(at, text);
    return at;
}

void ListBox::Fill(QStringList texts, std::vector<int32_t> data) {
    FillTexts(ListTexts(texts), std::move(data));
}

void ListBox::FillTexts(ListTexts texts, std::vector<int32_t> data) {
    selectionModel()->clear();  // the selection and current entry go first, as in Clear
    model_->replace(std::move(texts), std::move(data), sorted_);
}

void ListBox::RemoveItem(int index) {
    if (model_->inRange(index)) model_->remove(index);
}

void ListBox::Clear() {
    selectionModel()->clear();
    model_->replace({}, {}, false);
}

QString ListBox::List(int index) const {
    return model_->inRange(index) ? model_->text(index).toString() : QString();
}

QStringView ListBox::TextAt(int index) const {
    return model_->inRange(index) ? model_->text(index) : QStringView();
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
