#pragma once
// The report-view list control: rows by key and 1-based index with sub-item texts, tags, colours and small
// icons, column headers, sorting in the runtime's list order, and the runtime's drag events. The rows live in
// the control's own model as plain records; the view asks only for the rows it shows.
#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QTreeView>
#include <deque>
#include <functional>
#include <vector>

#include "oxl_forms_export.h"
#include "platform/forms/controls/data_object.h"

class QMimeData;

namespace oxl::forms {

class ImageList;

namespace detail {
class ListModel;

// A row key with its hash kept: a key table that grows places every key again without reading its text.
struct ListKey {
    QString text;
    size_t hash = 0;
    explicit ListKey(const QString& key) : text(key), hash(qHash(key, 0)) {}
    bool operator==(const ListKey& other) const { return hash == other.hash && text == other.text; }
};
inline size_t qHash(const ListKey& key, size_t seed) noexcept {
    return key.hash ^ seed;
}
}  // namespace detail

class OXL_FORMS_EXPORT ListView : public QTreeView {
    Q_OBJECT
public:
    class OXL_FORMS_EXPORT Item {
    public:
        QString Key() const { return key_; }
        QString Text() const { return SubItems(0); }
        void setText(const QString& t) { setSubItems(0, t); }
        QString SubItems(int i) const;  // 1.. the report columns after the first (0: the text)
        void setSubItems(int i, const QString& t);
        QString Tag;
        bool Selected() const;
        void setSelected(bool on);
        bool Bold() const { return bold_; }
        void setBold(bool on);
        void setForeColor(QRgb c);
        void setSubItemForeColor(int i, QRgb c);
        QRgb ForeColor(int column = 0) const;  // black where none was set
        void setSmallIcon(const QString& key);
        int Index() const { return row_ + 1; }    // 1-based
        QModelIndex index(int column = 0) const;  // the row's place in the view's model

    private:
        friend class ListView;
        friend class detail::ListModel;
        ListView* view_ = nullptr;
        QString key_;
        std::vector<QString> texts_;
        QRgb colourAt(size_t column) const;  // with the top bit set where one was given
        std::vector<QRgb> colours_;          // per column, once one column differs from the row
        QRgb rowColour_ = 0;                 // the row's colour for its first rowColourColumns_ columns
        size_t rowColourColumns_ = 0;
        int picture_ = 0;
        int row_ = 0, slot_ = -1;
        bool bold_ = false, live_ = false;
        bool selected_ = false;  // follows the view's selection: asking for it costs no range search
    };

    // Adds without telling the view row by row (and sorts once): the view is reset when the last batch ends.
    class OXL_FORMS_EXPORT BatchFill {
    public:
        explicit BatchFill(ListView& view);
        ~BatchFill();
        BatchFill(const BatchFill&) = delete;
        BatchFill& operator=(const BatchFill&) = delete;

    private:
        ListView& view_;
    };

    // Adds rows at the end and tells the view of them in one insert when the last fill ends (a sorted list
    // sorts once then). Unlike BatchFill, the rows listed before keep their selection and the current row.
    // Until the fill ends the new rows are neither counted, shown nor found by index (keys find them).
    class OXL_FORMS_EXPORT AppendFill {
    public:
        explicit AppendFill(ListView& view);
        ~AppendFill();
        AppendFill(const AppendFill&) = delete;
        AppendFill& operator=(const AppendFill&) = delete;

    private:
        ListView& view_;
    };

    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;
    void addColumn(const QString& caption, int widthTwips);
    void clearColumns();
    int columnCount() const { return static_cast<int>(captions_.size()); }
    QString columnCaption(int column) const;
    Item& Add(const QString& key, const QString& text, const QString& smallIcon = {});
    void reserve(int rows);  // room for this many rows in all, so that adding them grows nothing step by step
    Item* ListItems(const QString& key) const;
    Item* ItemAt(int index) const;  // 1 .. ItemCount()
    int ItemCount() const { return static_cast<int>(rows_.size()); }
    Item* itemOf(const QModelIndex& index) const;
    Item* itemAt(const QPoint& viewportPos) const { return itemOf(indexAt(viewportPos)); }
    void Remove(const QString& key);
    void Clear();
    Item* SelectedItem() const;       // the current row
    void setCurrentItem(Item* item);  // the current row, selected alone; nullptr: none
    int selectedCount() const;
    int SortKey = 0;
    bool SortAscending = true;
    void setSorted(bool on);  // text order of compat::compareListText on column SortKey
    bool sorted() const { return sorted_; }
    // Sizes every column to the widest of its cells and its header as resizeColumnToContents does for a
    // list scrolled to its top, measuring each distinct cell (text, icon, bold) once.
    void resizeColumnsToContents();
    void setMultiSelect(bool on);
    void setSmallIcons(ImageList* list);
    ImageList* smallIcons() const { return images_; }
    // Starts a drag of the current rows: OLEStartDrag (the handler may change the effects and the data),
    // OLESetData when a target asks for an announced format without data, OLECompleteDrag at the end.
    void startDrag(const QString& format, const QByteArray& payload, int allowedEffects);
    void startDrag(int format, const QByteArray& payload, int allowedEffects);
    // Runs the drag (QDrag by default), owns the data from then on, and returns the effect; tests put a
    // target of their own here.
    std::function<int(QMimeData* data, int allowedEffects)> dragRunner;

signals:
    void ColumnClick(int column);
    void ItemClick(oxl::forms::ListView::Item* item);
    void KeyDown(int& KeyCode, int& Shift);
    void KeyUp(int& KeyCode, int& Shift);
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    void OLEStartDrag(oxl::forms::DataObject& Data, int& AllowedEffects);
    void OLESetData(oxl::forms::DataObject& Data, int DataFormat);
    void OLECompleteDrag(int& Effect);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;

private:
    friend class detail::ListModel;
    friend class Item;
    bool lessThan(int a, int b) const;
    void resort();
    void sortRows();
    void renumber(size_t from);
    void rowChanged(const Item& item, int column);
    QIcon iconOf(int picture) const;
    void beginBatch();
    void endBatch();
    bool batching() const { return batch_ > 0; }
    void endAppend();
    bool pending(const Item& item) const { return size_t(item.row_) >= rows_.size(); }

    detail::ListModel* model_;
    std::deque<Item> items_;  // stable addresses; removed rows wait in free_ for reuse
    std::vector<int> free_;
    std::vector<int> rows_;  // slots in the shown order
    QHash<detail::ListKey, int> byKey_;
    std::vector<QString> captions_;
    ImageList* images_ = nullptr;
    mutable std::vector<QIcon> icons_;
    bool sorted_ = false;
    int batch_ = 0;
    int appending_ = 0;
    std::vector<int> pending_;  // slots an append fill adds, in their order
    // What a cell's measure takes from the view besides its text and delegate.
    struct MeasuringOption {
        QFont font;
        const QStyle* style = nullptr;
        int features = 0, elide = 0;
        QSize decoration;
        bool operator==(const MeasuringOption&) const = default;
    };
    // Widths of plain cells by delegate and text, good while the measuring option is widthsMeasuredWith_.
    QHash<const QAbstractItemDelegate*, QHash<QString, int>> plainWidths_;
    MeasuringOption widthsMeasuredWith_;
};

}  // namespace oxl::forms
