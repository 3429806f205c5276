#pragma once
// Wrappers of the common controls the windows use, where Qt lacks what the controls carried: collections
// by key and 1-based index, tags, the runtime's events and list collation.
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "oxl_forms_export.h"
#include "platform/forms/controls/data_object.h"
#include "platform/forms/controls/list_box.h"

class QHBoxLayout;

namespace oxl::forms {

// --- ImageList and PictureClip ------------------------------------------------------------------------

class OXL_FORMS_EXPORT ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject* parent = nullptr) : QObject(parent) {}
    // The 1-based index of the new picture; scaled smoothly to ImageWidth x ImageHeight when those are set.
    int Add(const QImage& picture, const QString& key = {});
    void Clear();
    int Count() const { return static_cast<int>(images_.size()); }
    QPixmap ListImage(int index) const;  // 1-based; null when there is none
    QPixmap ListImage(const QString& key) const;
    int indexOf(const QString& key) const;  // 1-based; 0 when unknown
    int ImageWidth() const { return width_; }
    int ImageHeight() const { return height_; }
    bool setImageSize(int width, int height);  // only while the list is empty
    QRgb MaskColor() const { return mask_; }
    void setMaskColor(QRgb colour);  // becomes transparent in pictures added afterwards
    void setUseMaskColor(bool on) { useMask_ = on; }

private:
    struct Entry {
        QString key;
        QPixmap pixmap;
    };
    std::vector<Entry> images_;
    int width_ = 0, height_ = 0;
    QRgb mask_ = 0xC0C0C0;
    bool useMask_ = false;
};

class OXL_FORMS_EXPORT PictureClip {
public:
    void setPicture(const QImage& picture) { picture_ = picture; }
    const QImage& picture() const { return picture_; }
    int Rows = 1, Cols = 1;
    QImage GraphicCell(int index) const;  // cells counted from 0, row by row
    QImage Clip(int x, int y, int width, int height) const;

private:
    QImage picture_;
};

// --- TreeView -----------------------------------------------------------------------------------------

class OXL_FORMS_EXPORT TreeView : public QTreeWidget {
    Q_OBJECT
public:
    enum Relationship { First = 0, Last = 1, Next = 2, Previous = 3, Child = 4 };

    class OXL_FORMS_EXPORT Node {
    public:
        Node(TreeView& tree, QTreeWidgetItem* item, QString key)
            : tree_(tree), item_(item), key_(std::move(key)) {}
        QString Key() const { return key_; }
        QString Text() const { return item_->text(0); }
        void setText(const QString& t) { item_->setText(0, t); }
        QString Tag;
        QVariant Image() const { return image_; }
        void setImage(const QVariant& image);  // key text or 1-based index into the tree's image list
        bool Expanded() const { return item_->isExpanded(); }
        void setExpanded(bool on) { item_->setExpanded(on); }
        bool Selected() const { return item_->isSelected(); }
        void setSelected(bool on);
        bool Bold() const { return item_->font(0).bold(); }
        void setBold(bool on);
        QRgb ForeColor() const { return item_->foreground(0).color().rgb() & 0xFFFFFFu; }
        void setForeColor(QRgb c) { item_->setForeground(0, QColor::fromRgb(c | 0xFF000000u)); }
        Node* Parent() const;
        int Children() const { return item_->childCount(); }
        Node* Child() const;  // the first child
        Node* Next() const;   // the next sibling
        QString FullPath() const;
        void EnsureVisible();
        QTreeWidgetItem* item() const { return item_; }

    private:
        TreeView& tree_;
        QTreeWidgetItem* item_;
        QString key_;
        QVariant image_;
    };

    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;
    // A node placed relative to another; an empty relative key places it at the top level. Throws
    // std::invalid_argument for a key already in use or a relative that does not exist.
    Node& Add(const QString& relativeKey, Relationship relationship, const QString& key, const QString& text,
              const QString& image = {}, const QString& selectedImage = {});
    Node& Add(const QString& relativeKey, Relationship relationship, const QString& key, const QString& text,
              int image);
    Node* Nodes(const QString& key) const;
    Node* NodeAt(int index) const;  // 1 .. NodeCount()
    int NodeCount() const { return static_cast<int>(order_.size()); }
    Node* nodeOf(const QTreeWidgetItem* item) const;
    Node* SelectedItem() const;
    void setSelectedItem(Node* node);
    void Remove(const QString& key);
    void Clear();
    void setImageList(ImageList* list) { images_ = list; }
    ImageList* imageList() const { return images_; }
    void setSorted(bool on);
    void setPathSeparator(const QString& sep) { separator_ = sep; }
    QString pathSeparator() const { return separator_; }
    void setIndentationTwips(int twips);
    void StartLabelEdit();  // the selected node's label becomes editable
    // A splitter bar (or another control dragged by the runtime's manual drag) dropped at pixel `at`.
    void dropControl(QWidget* source, QPoint at);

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
    Node& insert(const QString& relativeKey, Relationship rel, const QString& key, const QString& text);
    void forget(QTreeWidgetItem* item);
    std::map<QString, std::unique_ptr<Node>> byKey_;
    std::vector<Node*> order_;
    std::map<const QTreeWidgetItem*, Node*> byItem_;
    ImageList* images_ = nullptr;
    QString separator_ = QStringLiteral("\\");
    bool sorted_ = false;
    QString labelBefore_;
    QTreeWidgetItem* editing_ = nullptr;
};

// --- ListView (report view) ---------------------------------------------------------------------------

class OXL_FORMS_EXPORT ListView : public QTreeWidget {
    Q_OBJECT
public:
    class OXL_FORMS_EXPORT Item {
    public:
        Item(ListView& view, QTreeWidgetItem* item, QString key)
            : view_(view), item_(item), key_(std::move(key)) {}
        QString Key() const { return key_; }
        QString Text() const { return item_->text(0); }
        void setText(const QString& t) { item_->setText(0, t); }
        QString SubItems(int i) const { return item_->text(i); }  // 1.. the report columns after the first
        void setSubItems(int i, const QString& t);
        QString Tag;
        bool Selected() const { return item_->isSelected(); }
        void setSelected(bool on) { item_->setSelected(on); }
        bool Bold() const { return item_->font(0).bold(); }
        void setBold(bool on);
        void setForeColor(QRgb c);
        void setSubItemForeColor(int i, QRgb c) { item_->setForeground(i, QColor::fromRgb(c | 0xFF000000u)); }
        void setSmallIcon(const QString& key);
        int Index() const;  // 1-based
        QTreeWidgetItem* item() const { return item_; }

    private:
        ListView& view_;
        QTreeWidgetItem* item_;
        QString key_;
    };

    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;
    void addColumn(const QString& caption, int widthTwips);
    void clearColumns();
    int columnCount() const { return QTreeWidget::columnCount(); }
    Item& Add(const QString& key, const QString& text, const QString& smallIcon = {});
    Item* ListItems(const QString& key) const;
    Item* ItemAt(int index) const;  // 1 .. ItemCount()
    int ItemCount() const { return topLevelItemCount(); }
    Item* itemOf(const QTreeWidgetItem* item) const;
    void Remove(const QString& key);
    void Clear();
    Item* SelectedItem() const;  // the current row
    int selectedCount() const;
    int SortKey = 0;
    bool SortAscending = true;
    void setSorted(bool on);  // text order of compat::compareListText on column SortKey
    bool sorted() const { return sorted_; }
    void setMultiSelect(bool on);
    void setSmallIcons(ImageList* list) { images_ = list; }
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
    void resort();
    std::map<QString, std::unique_ptr<Item>> byKey_;
    std::map<const QTreeWidgetItem*, Item*> byItem_;
    ImageList* images_ = nullptr;
    bool sorted_ = false;
    int keyless_ = 0;
};

// --- StatusBar ----------------------------------------------------------------------------------------

class OXL_FORMS_EXPORT StatusBar : public QWidget {
    Q_OBJECT
public:
    class OXL_FORMS_EXPORT Panel {
    public:
        explicit Panel(QLabel* label) : label_(label) {}
        QString Key;
        QString Text() const { return label_->text(); }
        void setText(const QString& t) { label_->setText(t); }
        void setPicture(const QPixmap& p);
        QPixmap Picture() const { return picture_; }
        int Bevel() const { return bevel_; }
        void setBevel(int b);  // 0 none, 1 inset, 2 raised
        QString ToolTipText() const { return label_->toolTip(); }
        void setToolTipText(const QString& t) { label_->setToolTip(t); }
        int Width() const;  // twips
        void setWidth(int twips);
        bool Spring() const { return spring_; }
        void setSpring(bool on);
        QLabel* label() const { return label_; }

    private:
        QLabel* label_;
        QPixmap picture_;
        int bevel_ = 1;
        bool spring_ = false;
    };

    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;
    Panel& addPanel(const QString& key = {}, const QString& text = {});
    Panel* panel(int index) const;  // 1-based
    Panel* panel(const QString& key) const;
    int panelCount() const { return static_cast<int>(panels_.size()); }
    void clearPanels();
    // The simple text of a status bar without panels (Style 1).
    QString SimpleText() const;
    void setSimpleText(const QString& text);
    Q_INVOKABLE void setUiFont(const QFont& font);

signals:
    void PanelClick(int index);
    void MouseDown(int Button, int Shift, float X, float Y);

protected:
    void mousePressEvent(QMouseEvent*) override;

private:
    QHBoxLayout* layout_;
    std::vector<std::unique_ptr<Panel>> panels_;
    QLabel* simple_;
};

// --- TabStrip and TabbedDialog ------------------------------------------------------------------------

class OXL_FORMS_EXPORT TabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    int addTab(const QString& key, const QString& caption, const QString& imageKey = {});  // 1-based index
    int Tabs() const { return count(); }
    int tabIndex(const QString& key) const;  // 1-based; 0 when unknown
    QString tabKey(int index) const;
    int SelectedItem() const { return currentIndex() + 1; }
    void setSelectedItem(int index) { setCurrentIndex(index - 1); }
    void setImageList(ImageList* list) { images_ = list; }
    void removeAll();

signals:
    void Click();

private:
    ImageList* images_ = nullptr;
    QStringList keys_;
};

class OXL_FORMS_EXPORT TabbedDialog : public QTabWidget {
    Q_OBJECT
public:
    explicit TabbedDialog(QWidget* parent = nullptr);
    int Tab() const { return currentIndex(); }
    void setTab(int index) { setCurrentIndex(index); }
    int Tabs() const { return count(); }
    void setTabs(int n);  // one container per tab
    QString TabCaption(int index) const { return tabText(index); }
    void setTabCaption(int index, const QString& caption, const QString& tag = {});
    QWidget* container(int index) const { return widget(index); }
    int TabHeight() const;  // twips

signals:
    void Click(int PreviousTab);

private:
    int previous_ = -1;
};

// --- list boxes ---------------------------------------------------------------------------------------

class OXL_FORMS_EXPORT FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
    QString Path() const { return path_; }
    void setPath(const QString& path);
    QString Pattern() const { return pattern_; }
    void setPattern(const QString& pattern);  // ";"-separated, case-insensitive
    QString List(int index) const;
    int ListCount() const { return count(); }
    QString FileName() const;  // the selected file
    void Refresh();

private:
    QString path_, pattern_ = QStringLiteral("*.*");
};

class OXL_FORMS_EXPORT DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
    QString Path() const { return path_; }
    void setPath(const QString& path);  // lists the sub-folders of the path
    QString List(int index) const;      // full paths of the sub-folders
    int ListCount() const { return count(); }
    void Refresh();

signals:
    void Change();

private:
    QString path_;
};

class OXL_FORMS_EXPORT DriveListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);
    QString Drive() const { return drive_; }
    void setDrive(const QString& drive);  // "c:" ...; its root is compat::paths::driveRoot
    QString driveRoot() const;
    QString List(int index) const { return item(index) ? item(index)->text() : QString(); }
    int ListCount() const { return count(); }
    void Refresh();

signals:
    void Change();

private:
    QString drive_ = QStringLiteral("c:");
};

}  // namespace oxl::forms
