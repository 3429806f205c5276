#pragma once
// The forms list box: a list view over a model of its own that keeps the entries as plain vectors (the texts
// in one buffer, item data, check mark), so that a list of tens of thousands of entries costs no object per
// entry and the view asks only for the rows it shows. Selection and the current entry live in the view's
// selection model.
#include <QItemSelectionModel>
#include <QListView>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "oxl_forms_export.h"

namespace oxl::forms {

class ListBoxModel;

// Texts for a list box fill, one after the other in one buffer: a fill of tens of thousands of names costs
// no allocation per name.
class OXL_FORMS_EXPORT ListTexts {
public:
    ListTexts() = default;
    explicit ListTexts(const QStringList& texts);
    void reserve(size_t count, size_t units);  // room for `count` texts of `units` UTF-16 units in all
    void append(QStringView text);
    void append(QLatin1StringView text);
    size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    QStringView at(size_t i) const { return QStringView(units_.data() + spans_[i].start, spans_[i].length); }

private:
    friend class ListBoxModel;
    friend class ListBox;
    struct Span {
        uint32_t start, length;
    };
    std::vector<char16_t> units_;
    std::vector<Span> spans_;
};

// The stable order of compat::compareListText over the texts: the positions of the texts in that order.
OXL_FORMS_EXPORT std::vector<size_t> ListTextOrder(const QStringList& texts);
OXL_FORMS_EXPORT std::vector<size_t> ListTextOrder(const ListTexts& texts);

// Sorted inserts in the text order of compat::compareListText; ItemData per entry; entries indexed from 0,
// -1 for none.
class OXL_FORMS_EXPORT ListBox : public QListView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    void setSorted(bool on);                           // turning it on sorts the entries there are (stable)
    int AddItem(const QString& text, int index = -1);  // the index it went to
    // Replaces every entry in one go (one model reset): the texts with their item data (0 where `data` is
    // shorter), sorted once when the list is Sorted. The selection and the current entry are cleared.
    void Fill(QStringList texts, std::vector<int32_t> data = {});
    void FillTexts(ListTexts texts, std::vector<int32_t> data = {});  // the same without a string per text
    void RemoveItem(int index);
    void Clear();
    void clear() { Clear(); }

    QString List(int index) const;  // empty for an index out of range
    // The entry's text without a copy, valid until the list changes; empty for an index out of range.
    QStringView TextAt(int index) const;
    const QStringList& Texts() const;              // every entry, in the list's order (built when asked for)
    void setList(int index, const QString& text);  // the entry keeps its place, even in a Sorted list
    int ListCount() const;
    int count() const { return ListCount(); }
    int ListIndex() const;
    void setListIndex(int index);  // selects the entry in single selection; -1 clears
    int currentRow() const { return ListIndex(); }
    void setCurrentRow(int index) { setListIndex(index); }
    void setCurrentRow(int index, QItemSelectionModel::SelectionFlags how);
    int ItemData(int index) const;  // 0 out of range
    void setItemData(int index, int value);

    bool MultiSelect() const { return selectionMode() != QAbstractItemView::SingleSelection; }
    void setMultiSelect(bool on);
    bool Selected(int index) const;
    void setSelected(int index, bool on);
    int SelCount() const;
    std::vector<int> SelectedRows() const;  // ascending

    // Check boxes in front of the entries (the list box's check-box style).
    void setCheckBoxes(bool on);
    bool ItemChecked(int index) const;
    void setItemChecked(int index, bool on);

signals:
    void currentRowChanged(int row);  // -1 when none is current
    void itemSelectionChanged();
    void itemClicked(int row);
    void itemDoubleClicked(int row);
    void itemActivated(int row);  // Enter or a double-click, as the style has it

private:
    ListBoxModel* model_;
    bool sorted_ = false;
};

}  // namespace oxl::forms
