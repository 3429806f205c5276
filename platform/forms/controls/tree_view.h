#pragma once
// The tree control: nodes by key and 1-based index with tags, pictures from an image list, label editing
// and the runtime's drag events. The nodes live in the control's own model as plain records, so a tree of
// tens of thousands of nodes costs a record each and the view asks only for the rows it shows.
#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QTreeView>
#include <vector>

#include "oxl_forms_export.h"
#include "platform/forms/controls/data_object.h"

namespace oxl::forms {

class ImageList;
class TreeView;

namespace detail {
class TreeModel;
}

class OXL_FORMS_EXPORT TreeView : public QTreeView {
    Q_OBJECT
public:
    enum Relationship { First = 0, Last = 1, Next = 2, Previous = 3, Child = 4 };

    class OXL_FORMS_EXPORT Node {
    public:
        QString Key() const { return key_; }
        QString Text() const { return text_; }
        void setText(const QString& t);
        QString Tag;
        QVariant Image() const { return image_; }
        void setImage(const QVariant& image);  // key text or 1-based index into the tree's image list
        bool Expanded() const { return expanded_; }
        void setExpanded(bool on);
        bool Selected() const;
        void setSelected(bool on);
        bool Bold() const { return bold_; }
        void setBold(bool on);
        QRgb ForeColor() const { return colour_ & 0xFFFFFFu; }
        void setForeColor(QRgb c);
        Node* Parent() const;
        Node* Child() const;  // the first child
        Node* Next() const;   // the next sibling
        QString FullPath() const;
        void EnsureVisible();
        QModelIndex index() const;  // the node's place in the view's model

    private:
        friend class TreeView;
        friend class detail::TreeModel;
        TreeView* tree_ = nullptr;
        QString key_, text_;
        QVariant image_;
        int picture_ = 0;  // the image list's 1-based index, resolved once
        QRgb colour_ = 0;
        bool hasColour_ = false, bold_ = false, expanded_ = false, live_ = false;
        int slot_ = -1, parent_ = -1, row_ = 0;
        std::vector<int> children_;
    };

    // Adds without telling the view row by row: the view is reset once when the last batch ends.
    class OXL_FORMS_EXPORT BatchFill {
    public:
        explicit BatchFill(TreeView& tree);
        ~BatchFill();
        BatchFill(const BatchFill&) = delete;
        BatchFill& operator=(const BatchFill&) = delete;

    private:
        TreeView& tree_;
    };

    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;
    // A node placed relative to another; an empty relative key places it at the top level. Throws
    // std::invalid_argument for a key already in use or a relative that does not exist.
    Node& Add(const QString& relativeKey, Relationship relationship, const QString& key, const QString& text,
              const QString& image = {}, const QString& selectedImage = {});
    Node& Add(const QString& relativeKey, Relationship relationship, const QString& key, const QString& text,
              int image);
    // The same below a node already at hand (nullptr: the top level), without looking its key up.
    // `image` is a 1-based index into the image list (0: none).
    Node& AddChild(Node* parent, const QString& key, const QString& text, int image = 0);
    Node* Nodes(const QString& key) const;
    Node* NodeAt(int index) const;  // 1 .. NodeCount()
    int NodeCount() const { return static_cast<int>(order_.size()); }
    Node* nodeOf(const QModelIndex& index) const;
    Node* nodeAt(const QPoint& viewportPos) const { return nodeOf(indexAt(viewportPos)); }
    Node* SelectedItem() const;
    void setSelectedItem(Node* node);
    void Remove(const QString& key);
    void Clear();
    void setImageList(ImageList* list);
    void setSorted(bool on);
    bool sorted() const { return sorted_; }
    void setPathSeparator(const QString& sep) { separator_ = sep; }
    QString pathSeparator() const { return separator_; }
    void setIndentationTwips(int twips);
    void StartLabelEdit();  // the selected node's label becomes editable

signals:
    void NodeClick(oxl::forms::TreeView::Node* node);
    void Expand(oxl::forms::TreeView::Node* node);
    void Collapse(oxl::forms::TreeView::Node* node);
    void MouseDown(int Button, int Shift, float X, float Y);
    void DragDrop(QWidget* Source, float X, float Y);
    void AfterLabelEdit(int& Cancel, QString& NewString);
    void OLEDragOver(oxl::forms::DataObject& Data, int& Effect, int Button, int Shift, float X, float Y,
                     int State);
    void OLEDragDrop(oxl::forms::DataObject& Data, int& Effect, int Button, int Shift, float X, float Y);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    friend class detail::TreeModel;
    friend class Node;
    Node& insert(Node* relative, Relationship rel, const QString& key, const QString& text);
    Node& newNode(const QString& key, const QString& text);
    std::vector<int>& siblingsOf(int parent) {
        return parent < 0 ? roots_ : nodes_[size_t(parent)].children_;
    }
    const std::vector<int>& siblingsOf(int parent) const {
        return parent < 0 ? roots_ : nodes_[size_t(parent)].children_;
    }
    void renumber(int parent, size_t from);
    void forget(int slot);
    void sortChildren(int parent);
    void nodeChanged(const Node& node);
    int pictureOf(const QVariant& image) const;
    QIcon iconOf(int picture) const;
    void beginBatch();
    void endBatch();
    bool batching() const { return batch_ > 0; }
    void applyExpanded();

    // The nodes by slot, in blocks of many: a node stays where it is as the tree grows, and one allocation
    // serves a run of nodes rather than every few of them.
    class NodeStore {
    public:
        NodeStore() = default;
        NodeStore(const NodeStore&) = delete;
        NodeStore& operator=(const NodeStore&) = delete;
        ~NodeStore() { clear(); }
        Node& operator[](size_t slot) { return blocks_[slot / kBlock][slot % kBlock]; }
        const Node& operator[](size_t slot) const { return blocks_[slot / kBlock][slot % kBlock]; }
        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        Node& emplace_back();
        void clear();

    private:
        static constexpr size_t kBlock = 128;
        std::vector<Node*> blocks_;
        size_t size_ = 0;
    };

    detail::TreeModel* model_;
    NodeStore nodes_;  // stable addresses; removed nodes wait in free_ for reuse
    std::vector<int> free_;
    std::vector<int> roots_;
    std::vector<int> order_;  // slots in the order of adding
    QHash<QString, int> byKey_;
    ImageList* images_ = nullptr;
    mutable std::vector<QIcon> icons_;  // the image list's pictures as icons, made when first shown
    QString separator_ = QStringLiteral("\\");
    bool sorted_ = false;
    int batch_ = 0;
    int editing_ = -1;
};

}  // namespace oxl::forms
