#pragma once
// The registered-type dialogs: the registered types of one kind as trees, one tree per tab. Opened from
// the Register menus they are editors (add, add top level, rename, delete, Accept into the arrays); opened
// by a search-option grid through a Get property they are pickers that return the path of the node the
// user accepted. They hide between uses and unload only when the module closes. frmPartRegTypes,
// frmPadRegTypes, frmPkgRegTypes and frmSymRegTypes are this one dialog with their own parameters.
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <unordered_map>
#include <vector>

#include "browser/data/browser_state.h"
#include "o2kbrwsr_export.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"

namespace oxl::browser {

// How a tree picks its node pictures.
enum class RegTypePictures { Type, Manufacturer, Technology, PackageType, PadstackType, Shape };

struct RegTypeTabSpec {
    QString caption, number;  // tab caption and its message number
    int section = 0;          // registered-type array (1 PartType ... 8 PadstackShape)
    QString treeName;
    RegTypePictures pictures = RegTypePictures::Type;
};

struct RegTypeDialogSpec {
    QString formName, caption, number;
    std::vector<RegTypeTabSpec> tabs;
    QStringList imageKeys;            // the keys of ilsRegister
    bool resetSearchOnSelect = true;  // the search starts anew at every showing and tab change
    bool localisedPrompt = true;      // the Find prompt goes through the message service
};

class O2KBRWSR_EXPORT frmRegTypes : public forms::DialogForm {
    Q_OBJECT
public:
    frmRegTypes(BrowserState& state, RegTypeDialogSpec spec);

    const RegTypeDialogSpec& spec() const { return spec_; }

    // ---- controls
    forms::Ctl<forms::TabbedDialog> tabRegister;
    std::vector<QWidget*> picRegister;
    std::vector<forms::TreeView*> trees;
    forms::ImageList* ilsRegister = nullptr;
    forms::Ctl<QPushButton> cmdOK, cmdCancel;
    QMenu* mnuPopUp = nullptr;
    QAction *mnuFind = nullptr, *mnuFindNxt = nullptr, *mnuSep1 = nullptr, *mnuAddNew = nullptr,
            *mnuAddTopLev = nullptr, *mnuRename = nullptr, *mnuDelete = nullptr;

    // ---- what the openers set and read
    bool RegTypesAccepted = false;  // Accept sets it
    bool RegTypesEditMode = false;  // true while a Register menu shows the dialog

    // ---- dialog values
    forms::TreeView* CurrentTree = nullptr;
    forms::TreeView::Node* CurrentNode = nullptr;
    std::vector<RegTypeEntry> WorkingEntries;  // element 0 empty
    QStringList PickedPath;                    // one per tab
    int LastMouseButton = 0;
    QString FindText;
    int FindPosition = 0;

    // The path of tab k after the dialog was shown as a picker on that tab.
    QString GetTab(int k);
    // Shows the dialog modally as it stands (the openers set caption and mode first).
    void showModal();

    bool AddNode(forms::TreeView* TreeX, const QString& Key, const QString& sImageKey, const QString& Value,
                 const QString& sRelation = {});
    void FillTree(int tab);
    void SelectCurrentTree();
    void StartNewSearch();
    void FindNextNode();
    void SetEditMenus(forms::TreeView::Node* node);
    // The picture a node of the tab gets: by the first number of its key and its depth.
    QString PictureFor(int tab, const QString& key) const;
    int visibleTab() const;

    // ---- handlers
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void tabRegister_Click(int PreviousTab);
    void cmdOK_Click();
    void cmdCancel_Click();
    void mnuAddNew_Click();
    void mnuAddTopLev_Click();
    void mnuRename_Click();
    void mnuDelete_Click();
    void tree_NodeClick(forms::TreeView::Node* node);
    void tree_AfterLabelEdit(int& Cancel, QString& NewString);

private:
    void createControls() override;
    void connectHandlers() override;
    std::vector<RegTypeEntry>& arrayOf(int tab);
    void addEntry(bool topLevel);
    void restoreSnapshot();
    forms::TreeView::Node* nodeByKey(int tab, const QString& key) const;

    BrowserState& s_;
    RegTypeDialogSpec spec_;
    // Node keys in upper case -> the node, one map per tree: keys are matched without case. The tree keeps
    // its nodes in place; the map is made again whenever a node goes.
    std::vector<QHash<QString, forms::TreeView::Node*>> keyIndex_;
    // The arrays as they were when the dialog was shown; Cancel brings them back.
    std::vector<std::vector<RegTypeEntry>> shownArrays_;
    bool accepting_ = false;
};

class O2KBRWSR_EXPORT frmPartRegTypes : public frmRegTypes {
    Q_OBJECT
public:
    explicit frmPartRegTypes(BrowserState& state);
};

class O2KBRWSR_EXPORT frmPadRegTypes : public frmRegTypes {
    Q_OBJECT
public:
    explicit frmPadRegTypes(BrowserState& state);
};

class O2KBRWSR_EXPORT frmPkgRegTypes : public frmRegTypes {
    Q_OBJECT
public:
    explicit frmPkgRegTypes(BrowserState& state);
};

class O2KBRWSR_EXPORT frmSymRegTypes : public frmRegTypes {
    Q_OBJECT
public:
    explicit frmSymRegTypes(BrowserState& state);
};

// The dialog of a kind (0 part, 1 symbol, 2 package, 3 padstack), loaded (hidden) at its first use.
O2KBRWSR_EXPORT frmRegTypes& RegTypeDialog(BrowserState& state, int kind);

}  // namespace oxl::browser
