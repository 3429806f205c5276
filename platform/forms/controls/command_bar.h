#pragma once
// The toolbar-and-menu control of a window: bands by name, tools by name, id and position, mapped onto
// the window's menu bar, tool bars and popup menus.
#include <QAction>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QToolBar>
#include <vector>

#include "oxl_forms_export.h"

class QComboBox;
class QLabel;
class QMenuBar;
class QToolBar;
class QWidget;

namespace oxl::forms {

class FormBase;
class Band;
class CommandBar;

enum class BandKind { MenuBar, ToolBar, Popup };
enum class ToolKind { Button, Toggle, DropDown, Combo, Label };
enum DockState : int { Undocked = 0, Top = 1, Bottom = 2, Left = 4, Right = 8, Floating = 16 };

class OXL_FORMS_EXPORT Tool : public QObject {
    Q_OBJECT
public:
    Tool(Band& band, int id, const QString& name, ToolKind kind);
    ~Tool() override;
    int id() const { return id_; }
    QString name() const { return objectName(); }
    ToolKind kind() const { return kind_; }
    void setKind(ToolKind kind);
    QString caption() const;
    void setCaption(const QString& text);
    QString toolTip() const;
    void setToolTip(const QString& text);
    QString description() const { return description_; }
    void setDescription(const QString& text) { description_ = text; }
    QString category() const { return category_; }
    void setCategory(const QString& c) { category_ = c; }
    bool checked() const;
    void setChecked(bool on);
    bool enabled() const;
    void setEnabled(bool on);
    bool visible() const;
    void setVisible(bool on);
    bool beginGroup() const { return beginGroup_; }
    void setBeginGroup(bool on);
    int groupNumber() const { return groupNumber_; }
    void setGroupNumber(int n) { groupNumber_ = n; }
    QString groupText() const { return groupText_; }
    void setGroupText(const QString& t) { groupText_ = t; }
    void setDisplayStyle(int style);
    int width() const { return width_; }
    void setWidth(int w);
    void setShortcutIndex(int index);  // numbered shortcuts: 27..38 are F1..F12
    void setShortcut(int keyCode, int shift);
    bool matchesKey(int keyCode, int shift) const;
    Band* subBand() const { return subBand_; }
    void setSubBand(Band* band);
    void setPicture(const QImage& picture, QRgb maskColour);  // the mask colour becomes transparent
    QString tag() const;
    void setTag(const QString& tag);
    // combo tools
    void clearList();
    void addItem(const QString& text);
    int listCount() const;
    QString listItem(int index) const;
    int listIndex() const;
    void setListIndex(int index);
    QString text() const;
    void setText(const QString& text);
    void setListOnly(bool on);

    QAction* action() const { return action_; }
    Band& band() const { return band_; }
    QComboBox* combo() const { return combo_; }

private:
    void makeAction();
    QString withKeyText(const QString& caption) const;
    Band& band_;
    int id_;
    ToolKind kind_;
    QAction* action_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLabel* label_ = nullptr;
    QPointer<Band> subBand_;
    QString description_, category_, groupText_;
    bool beginGroup_ = false;
    int groupNumber_ = 0, displayStyle_ = 0, width_ = 0, shortcutIndex_ = 0;
    int keyCode_ = 0, keyShift_ = 0;
};

class OXL_FORMS_EXPORT Band : public QObject {
    Q_OBJECT
public:
    Band(CommandBar& bar, const QString& name, BandKind kind);
    ~Band() override;
    QString name() const { return objectName(); }
    BandKind kind() const { return kind_; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    bool visible() const { return visible_; }
    void setVisible(bool on);
    DockState dockState() const { return dock_; }
    void setDockState(DockState state);
    int dockLine() const { return dockLine_; }
    void setDockLine(int line);
    int dockOffset() const { return dockOffset_; }
    void setDockOffset(int offset);
    QRect geometry() const;
    void setGeometry(const QRect& r);
    int flags() const { return flags_; }
    void setFlags(int f) { flags_ = f; }
    int toolCount() const { return static_cast<int>(tools_.size()); }
    Tool* tool(const QString& name) const;
    Tool* toolAt(int position) const;
    Tool* toolById(int id) const;
    Tool& addTool(int id, const QString& name, ToolKind kind);
    void removeTool(const QString& name);
    void clearTools();

    CommandBar& bar() const { return bar_; }
    QMenu* menu() const { return menu_; }           // popup bands and sub-bands
    QToolBar* toolBar() const { return toolBar_; }  // tool-bar bands
    QWidget* floatingWindow() const { return floatWindow_; }
    void rebuild();  // puts the tools' actions into the band's widget again, in order

private:
    friend class CommandBar;
    friend class Tool;
    void place();
    void showSeparators();  // each group separator shown only before a shown tool with one shown before it
    CommandBar& bar_;
    BandKind kind_;
    QString caption_;
    bool visible_ = true;
    DockState dock_ = Undocked;
    int dockLine_ = 0, dockOffset_ = 0, flags_ = 0;
    QRect geometry_;
    std::vector<Tool*> tools_;
    QPointer<QMenu> menu_;
    QPointer<QToolBar> toolBar_;
    QPointer<QWidget> floatWindow_;
};

class OXL_FORMS_EXPORT CommandBar : public QObject {
    Q_OBJECT
public:
    CommandBar(FormBase& host, QString controlName);  // controlName is used in the persistence keys
    ~CommandBar() override;
    QString controlName() const { return objectName(); }
    FormBase& host() const { return host_; }
    Band* band(const QString& name) const;
    int bandCount() const { return static_cast<int>(bands_.size()); }
    Band& bandAt(int index) const { return *bands_.at(static_cast<size_t>(index)); }
    Band& addBand(const QString& name, BandKind kind);
    void removeBand(const QString& name);
    void recalcLayout();
    void refresh();
    void setToolTipsShown(bool on);
    Q_INVOKABLE void setUiFont(const QFont& font);
    // Shows a popup band and waits for the choice (the interaction service), then raises ToolClick.
    void popupBand(Band& band, QPoint screenPos = {-1, -1});
    // Tool shortcuts: raises ToolClick, zeroes both and returns true when a tool has the key.
    bool handleKey(int& KeyCode, int& Shift);
    // The band state text "visible,dock state,dock line,dock offset,left,top,width,height"; "" for a
    // band the bar does not have.
    QString bandStateText(const QString& bandName) const;
    // Applies a band state text field by field; false at the first error (unknown band, too few or
    // non-numeric fields), the fields already applied stay. No clamping: the caller holds floating
    // bands on the screen.
    bool applyBandStateText(const QString& bandName, const QString& text);
    // A tool by name in any band (the first), and the tool of a Qt action.
    Tool* findTool(const QString& name) const;
    Tool* toolOf(const QAction* action) const;
    QWidget* strip() const { return strip_; }
    // A tool clicked as by the user (menus, buttons, shortcuts): toggles toggle tools, raises ToolClick.
    void clickTool(Tool& tool);

signals:
    void ToolClick(oxl::forms::Tool* tool);
    void ComboSelChange(oxl::forms::Tool* tool);
    void ComboKeyDown(oxl::forms::Tool* tool, int& KeyCode, int Shift);
    void ComboLostFocus(oxl::forms::Tool* tool);
    void MenuItemEnter(oxl::forms::Tool* tool);
    void MenuItemExit(oxl::forms::Tool* tool);
    void BandOpen(oxl::forms::Band* band);
    void BandClose(oxl::forms::Band* band);
    void BandMove(oxl::forms::Band* band);
    void BandResize(oxl::forms::Band* band);
    void BandDock(oxl::forms::Band* band);

private:
    friend class Band;
    friend class Tool;
    void hovered(Tool* tool);
    void clickedByQt(Tool* tool);
    void restorePressed(Tool* tool);
    void layoutStrip();
    bool eventFilter(QObject* watched, QEvent* event) override;

    FormBase& host_;
    std::vector<Band*> bands_;
    QPointer<QWidget> strip_;
    QPointer<Tool> hovered_;
    QPointer<Tool> popupTriggered_;
    bool tipsShown_ = true, opening_ = false, inPopup_ = false;
    QFont font_;
};

}  // namespace oxl::forms
