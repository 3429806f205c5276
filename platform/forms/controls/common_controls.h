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
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "oxl_forms_export.h"
#include "platform/forms/controls/data_object.h"
#include "platform/forms/controls/list_box.h"
#include "platform/forms/controls/list_view.h"
#include "platform/forms/controls/tree_view.h"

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
    bool setImageSize(int width, int height);  // only while the list is empty
    void setMaskColor(QRgb colour);            // becomes transparent in pictures added afterwards
    void setUseMaskColor(bool on) { useMask_ = on; }

private:
    // The pixmap is made at the first showing: a list of many pictures of which a few are shown (the task
    // list's 121) costs no scaling, conversion and masking at start-up.
    struct Entry {
        QString key;
        QImage image;  // as added; scaled to size when first shown
        QSize size;
        bool masked = false;
        QRgb mask = 0;
        mutable QPixmap pixmap;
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

private:
    QImage picture_;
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
        void setBevel(int b);  // 0 none, 1 inset, 2 raised
        void setToolTipText(const QString& t);
        int Width() const;  // twips
        void setWidth(int twips);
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
    // The simple text of a status bar without panels (Style 1).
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
    void Refresh();            // lists the folder again; the selected file stays selected while it is there

private:
    void fill();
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
