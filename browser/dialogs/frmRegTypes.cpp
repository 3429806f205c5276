// The registered-type dialogs (editors and pickers of the registered types).
#include "browser/dialogs/frmRegTypes.h"

#include <QTimer>

#include <QCursor>
#include <QHash>
#include <QStringBuilder>
#include <algorithm>
#include <array>

#include "browser/dialogs/dialog_common.h"
#include "platform/compat/strings.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "shared/services/letters.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::browser {

namespace {

// Wide enough for the part dialog's four tab captions.
constexpr int kFormWidth = 6200, kFormHeight = 6300;
// In twips; the trees take their size from these, less a margin for the page border and the tab
// captions.
constexpr int kTabWidth = 6000, kTabHeight = 5300;

// " 1, 2" gives "1" and "2". Splitting an empty text yields one empty part, so a blank key is
// turned into no parts at all and counts as depth 0. An empty part inside a key, as in "1,,2",
// stays.
QStringList keyParts(const QString& key) {
    QStringList parts = key.split(u',');
    for (QString& p : parts) p = p.trimmed();
    if (parts.size() == 1 && parts[0].isEmpty()) parts.clear();
    return parts;
}

// Keys are mostly ASCII without small letters, already their own upper case: that needs no new string.
QString upper(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80 || (c >= u'a' && c <= u'z')) return s.toUpper();
    return s;
}

bool hasBlank(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

// A key's first part as a number, as QStringView::toInt reads it: mostly a few ASCII digits.
int leadingNumber(QStringView part) {
    // Nine digits reach at most 999999999, which fits an int; longer parts go to toInt, which
    // gives 0 for what it cannot hold.
    if (part.isEmpty() || part.size() > 9) return part.toInt();
    int n = 0;
    for (QChar c : part) {
        // A sign, a blank or any other character leaves the short way, so the answer is the same
        // as toInt's.
        if (c < u'0' || c > u'9') return part.toInt();
        // For "42": 0 * 10 + 4 is 4, then 4 * 10 + 2 is 42.
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// Must hold each key PictureFor can return for the dialogs that use this list, plus "USER" for
// entries made by a user. Part, symbol and package dialogs share it.
const QStringList& partImageKeys() {
    static const QStringList keys{"ANALOG",         "ANALOGMAIN", "DIGITALMAIN",  "DIGITAL",
                                  "DISCRETEMAIN",   "DISCRETE",   "MANUFACTURER", "MANUFACTURERMAIN",
                                  "TECHNOLOGYMAIN", "TECHNOLOGY", "PMDMAIN",      "PMD",
                                  "SMDMAIN",        "SMD",        "TABPART",      "TABMANUFACTURER",
                                  "TABTECHNOLOGY",  "TABPACKAGE", "USER"};
    return keys;
}

const QStringList& padImageKeys() {
    static const QStringList keys{"THOLE", "THOLEMAIN", "SMOUNT", "SMOUNTMAIN", "SHAPE", "SHAPEMAIN", "USER"};
    return keys;
}

// `section` is the index into RegTypeArrays and RegTypeCount, so it ties a tab to its stored
// types.
RegTypeTabSpec tab(const char* caption, const char* number, int section, const char* tree,
                   RegTypePictures p) {
    return RegTypeTabSpec{QString::fromLatin1(caption), QString::fromLatin1(number), section,
                          QString::fromLatin1(tree), p};
}

}  // namespace

// The base class is set up first, so spec.formName is read before the spec is moved into spec_.
frmRegTypes::frmRegTypes(BrowserState& state, RegTypeDialogSpec spec)
    : DialogForm(state.ctx, spec.formName), s_(state), spec_(std::move(spec)) {}

// Builds one page and one tree per tab of the spec, so trees, picRegister, keyIndex_ and
// PickedPath all share the tab number as index.
void frmRegTypes::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(kFormWidth), forms::twipsToPixels(kFormHeight));
    setBorderStyle(3);
    setCaption(spec_.caption);
    setTag(spec_.number);
    const int n = static_cast<int>(spec_.tabs.size());
    ilsRegister = new forms::ImageList(this);
    ilsRegister->setObjectName(QStringLiteral("ilsRegister"));
    AddRegTypePictures(*ilsRegister, spec_.imageKeys);
    tabRegister =
        makeControl<forms::TabbedDialog>(*this, nullptr, "tabRegister", {100, 100, kTabWidth, kTabHeight});
    tabRegister->setTabs(n);
    for (int i = 0; i < n; ++i) {
        QWidget* page = tabRegister->container(i);
        page->setObjectName(QStringLiteral("picRegister%1").arg(i));
        picRegister.push_back(page);
        tabRegister->setTabCaption(i, spec_.tabs[i].caption, spec_.tabs[i].number);
        const QByteArray name = spec_.tabs[i].treeName.toLatin1();
        forms::TreeView* tree = makeControl<forms::TreeView>(*this, page, name.constData(),
                                                             {60, 60, kTabWidth - 220, kTabHeight - 560});
        tree->setImageList(ilsRegister);
        // FullPath joins node texts with this separator; it gives picked paths their "A,B" form.
        tree->setPathSeparator(QStringLiteral(","));
        trees.push_back(tree);
    }
    keyIndex_.resize(static_cast<size_t>(n));
    PickedPath = QStringList(n, QString());
    cmdOK = makeControl<QPushButton>(*this, nullptr, "cmdOK", {3380, 5550, 1275, 375},
                                     QStringLiteral("Accept"), "99177");
    cmdCancel = makeControl<QPushButton>(*this, nullptr, "cmdCancel", {4820, 5550, 1275, 375},
                                         QStringLiteral("Cancel"), "99388");
    for (QPushButton* b : {cmdOK.data(), cmdCancel.data()}) b->setAutoDefault(false);
    setCancelButton(cmdCancel);

    mnuPopUp = new QMenu(this);
    mnuPopUp->setObjectName(QStringLiteral("mnuPopUp"));
    // The actions are made once with their localised texts; SetEditMenus later decides which of
    // them are visible.
    auto item = [this](const char* name, const QString& caption, const char* number) {
        QAction* a = mnuPopUp->addAction(s_.ctx.message(caption, QString::fromLatin1(number)));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuFind = item("mnuFind", QStringLiteral("&Find"), "5126");
    mnuFindNxt = item("mnuFindNxt", QStringLiteral("Find &Next"), "4943");
    mnuSep1 = mnuPopUp->addSeparator();
    mnuSep1->setObjectName(QStringLiteral("mnuSep1"));
    mnuAddNew = item("mnuAddNew", QStringLiteral("&Add"), "999");
    mnuAddTopLev = item("mnuAddTopLev", QStringLiteral("Add &Top Level"), "4942");
    mnuRename = item("mnuRename", QStringLiteral("&Rename"), "1311");
    mnuDelete = item("mnuDelete", QStringLiteral("&Delete"), "9928");
    KeyPreview = true;
}

void frmRegTypes::connectHandlers() {
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Passes the tab being left, whose edits tabRegister_Click still has to store.
    connect(tabRegister, &forms::TabbedDialog::Click, this,
            [this](int previous) { tabRegister_Click(previous); });
    connect(mnuFind, &QAction::triggered, this, [this] { StartNewSearch(); });
    connect(mnuFindNxt, &QAction::triggered, this, [this] { FindNextNode(); });
    connect(mnuAddNew, &QAction::triggered, this, [this] { mnuAddNew_Click(); });
    connect(mnuAddTopLev, &QAction::triggered, this, [this] { mnuAddTopLev_Click(); });
    connect(mnuRename, &QAction::triggered, this, [this] { mnuRename_Click(); });
    connect(mnuDelete, &QAction::triggered, this, [this] { mnuDelete_Click(); });
    for (forms::TreeView* tree : trees) {
        connect(tree, &forms::TreeView::MouseDown, this, [this, tree](int button, int, float x, float y) {
            // Kept for the NodeClick that may follow, which does not tell which button caused it.
            LastMouseButton = button;
            if (button != 2) return;
            // A right press selects the node under the pointer and opens the menu; beside the nodes
            // nothing opens. The menu opens once the tree has taken the press: opened inside it, the
            // tree selected the pressed node again after the command ran, undoing what Find had found.
            const QPoint at(forms::twipsToPixels(x), forms::twipsToPixels(y));
            forms::TreeView::Node* pressed = tree->nodeAt(at);
            if (!pressed) return;
            // The key is carried into the delayed call, not the node: the node could be gone by
            // then, and a lookup by key simply finds nothing.
            const QString key = pressed->Key();
            QTimer::singleShot(0, this, [this, tree, key] {
                forms::TreeView::Node* node = tree->Nodes(key);
                if (!node || !isVisible()) return;
                node->setSelected(true);
                // Set again because another press or a search may have changed it meanwhile, and
                // tree_NodeClick opens the menu only for 2.
                LastMouseButton = 2;
                tree_NodeClick(node);
            });
        });
        connect(tree, &forms::TreeView::NodeClick, this, [this](forms::TreeView::Node* node) {
            // Right clicks are left to the delayed call above; handling them here too would open
            // the menu twice.
            if (LastMouseButton != 2) tree_NodeClick(node);
        });
        connect(tree, &forms::TreeView::AfterLabelEdit, this,
                [this](int& cancel, QString& text) { tree_AfterLabelEdit(cancel, text); });
    }
}

// Returns the browser's own array, not a copy, so writing through it changes the shared state at
// once. Tab 1 of the padstack dialog leads to section 8.
std::vector<RegTypeEntry>& frmRegTypes::arrayOf(int tab) {
    return s_.RegTypeArrays[static_cast<size_t>(spec_.tabs[static_cast<size_t>(tab)].section)];
}

// With no current tab (a negative number) the first one is used, so the result can serve as an
// index.
int frmRegTypes::visibleTab() const {
    return std::max(0, tabRegister->Tab());
}

// Finds a node by its full key, prefix included and in any case; null when the tab has none.
forms::TreeView::Node* frmRegTypes::nodeByKey(int tab, const QString& key) const {
    return keyIndex_[static_cast<size_t>(tab)].value(upper(key));
}

// Takes the key without its "SYS" or "USR" prefix. On a Type tab "2" gives "ANALOGMAIN" and "2,5"
// gives "ANALOG": the first number picks the family and the depth picks the MAIN form.
QString frmRegTypes::PictureFor(int tab, const QString& key) const {
    const QStringList parts = keyParts(key);
    const bool top = parts.size() <= 1;
    const int family = parts.isEmpty() ? 0 : parts[0].toInt();
    auto pick = [&](std::initializer_list<const char*> families) {
        // Families count from 1; 0, a text that is no number or a number past the list falls back
        // to the first family.
        const int i = family >= 1 && family <= static_cast<int>(families.size()) ? family - 1 : 0;
        return QString::fromLatin1(*(families.begin() + i));
    };
    QString base;
    switch (spec_.tabs[static_cast<size_t>(tab)].pictures) {
        case RegTypePictures::Type:
            base = pick({"DIGITAL", "ANALOG", "DISCRETE"});
            break;
        case RegTypePictures::PackageType:
            base = pick({"PMD", "SMD"});
            break;
        case RegTypePictures::PadstackType:
            base = pick({"THOLE", "SMOUNT"});
            break;
        case RegTypePictures::Manufacturer:
            base = QStringLiteral("MANUFACTURER");
            break;
        case RegTypePictures::Technology:
            base = QStringLiteral("TECHNOLOGY");
            break;
        case RegTypePictures::Shape:
            base = QStringLiteral("SHAPE");
            break;
    }
    return top ? base + QStringLiteral("MAIN") : base;
}

// Adds one node under the node whose key is sRelation, or at the top when that is blank. An
// existing key just gets the new text. False means an unknown tree, a missing parent or a failed
// add.
bool frmRegTypes::AddNode(forms::TreeView* TreeX, const QString& Key, const QString& sImageKey,
                          const QString& Value, const QString& sRelation) {
    if (!TreeX) return false;
    const auto tabIt = std::find(trees.begin(), trees.end(), TreeX);
    if (tabIt == trees.end()) return false;
    const int tab = static_cast<int>(tabIt - trees.begin());
    if (forms::TreeView::Node* existing = nodeByKey(tab, Key)) {
        existing->setText(Value);
        return true;
    }
    try {
        const QString relation = sRelation.trimmed();
        QString relativeKey;
        if (!relation.isEmpty()) {
            forms::TreeView::Node* parent = nodeByKey(tab, relation);
            if (!parent) return false;
            relativeKey = parent->Key();
        }
        forms::TreeView::Node& node =
            TreeX->Add(relativeKey, relativeKey.isEmpty() ? forms::TreeView::Last : forms::TreeView::Child,
                       Key, Value, sImageKey);
        // FillTree and this method both have to enter new nodes here, or nodeByKey would miss them
        // and a later add would not see the duplicate.
        keyIndex_[static_cast<size_t>(tab)].insert(upper(Key), &node);
        // Set before the label edit starts, because tree_AfterLabelEdit finds the entry to rename
        // through CurrentNode.
        CurrentNode = &node;
        node.EnsureVisible();
        node.setSelected(true);
        if (CurrentTree == TreeX && RegTypesEditMode) CurrentTree->StartLabelEdit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Rebuilds a tab's tree from its stored array. Node keys are the entry's key behind "SYS" (Origin
// 0) or "USR" (any other). An entry whose parent has no node yet is left out, so parents must come
// before their children in the array.
void frmRegTypes::FillTree(int tab) {
    forms::TreeView* tree = trees[static_cast<size_t>(tab)];
    auto& index = keyIndex_[static_cast<size_t>(tab)];
    const std::vector<RegTypeEntry>& entries = arrayOf(tab);
    // One reset of the view and one sort when the batch ends, instead of a row notice per node: the
    // same order as sorting after every node.
    forms::TreeView::BatchFill batch(*tree);
    tree->Clear();
    tree->setSorted(false);
    // The nodes were just cleared, so pointers left in the index would point at nothing valid.
    index.clear();
    index.reserve(static_cast<qsizetype>(entries.size()));
    // The first entry of each key decides a parent's prefix.
    QHash<QString, int> firstOfKey;
    firstOfKey.reserve(static_cast<qsizetype>(entries.size()));
    for (int i = 1; i < static_cast<int>(entries.size()); ++i) {
        const QString& key = entries[static_cast<size_t>(i)].Key;
        int& first = firstOfKey[upper(hasBlank(key) ? key.trimmed() : key)];
        if (first == 0) first = i;  // entries count from 1: 0 is a key not met before
    }
    // The pictures by family (1..3; any other family shows the first one's) and depth, made once.
    std::array<QString, 8> pictures;
    const QString sys = QStringLiteral("SYS"), usr = QStringLiteral("USR"), user = QStringLiteral("USER");
    // Siblings mostly follow one another: their parent is kept at hand while the parent key stays the
    // same, for either prefix once found.
    struct Parent {
        QString key;  // as the entries spell it
        bool valid = false;
        bool known = false, user = false;               // its first entry, and whether a user made that one
        std::array<forms::TreeView::Node*, 2> nodes{};  // SYS, USR
    } kept;
    for (int i = 1; i < static_cast<int>(entries.size()); ++i) {
        const RegTypeEntry& e = entries[static_cast<size_t>(i)];
        // The key with its parts trimmed; a key without blanks is already that.
        const QString key = hasBlank(e.Key) ? keyParts(e.Key).join(u',') : e.Key;
        if (key.isEmpty()) continue;
        const qsizetype lastComma = key.lastIndexOf(u',');
        const bool top = lastComma < 0;
        const int family = leadingNumber(QStringView(key).left(key.indexOf(u',')));
        // Two places per family, child then top: "2,5" uses 2 * 2 + 0 = 4 and "2" uses 5. Families
        // outside 1..3 share places 0 and 1, so the index stays within the 8.
        QString& picture = pictures[static_cast<size_t>((family >= 1 && family <= 3 ? family : 0) * 2 + top)];
        if (picture.isEmpty()) picture = PictureFor(tab, key);
        const bool userEntry = e.Origin != 0;
        const QString* image = userEntry ? &user : &picture;
        // Built in one allocation (two QStrings would be joined by growing a copy of the first).
        const QString nodeKey = QStringView(userEntry ? usr : sys) % key;
        // Makes an empty place when the key is new. The reference stays good down to its
        // assignment because nothing is inserted into the index in between.
        forms::TreeView::Node*& slot = index[upper(nodeKey)];
        // A repeated key makes no second node; the later entry's text wins.
        if (slot) {
            slot->setText(e.Text);
            continue;
        }
        forms::TreeView::Node* parent = nullptr;
        if (!top) {
            const QStringView parentKey = QStringView(key).left(lastComma);
            if (!kept.valid || parentKey != kept.key) {
                // Copies the text, as parentKey only looks into this round's key, and empties both
                // remembered nodes for the new parent.
                kept = Parent{parentKey.toString(), true};
                auto it = firstOfKey.constFind(upper(kept.key));
                kept.known = it != firstOfKey.constEnd();
                kept.user = kept.known && entries[static_cast<size_t>(*it)].Origin != 0;
            }
            // The prefix of the parent's node comes from the parent's first entry, not from the
            // child: user entry "1,7" below a system entry "1" hangs under "SYS1". With no such
            // entry the child's own prefix is tried.
            const bool userParent = kept.known ? kept.user : userEntry;
            // Children of a parent made by a user show the user picture as well, whatever their
            // own origin.
            if (kept.user) image = &user;
            forms::TreeView::Node*& known = kept.nodes[userParent ? 1 : 0];
            // Only a found parent is kept: one missing now may come with a later entry.
            if (!known) known = index.value(upper((userParent ? usr : sys) % kept.key));
            parent = known;
        }
        if (!top && !parent) {  // its parent is missing or comes later: no node
            // Takes back the empty place made above, so the index holds real nodes only and a
            // later entry with the same key can still be added.
            index.remove(upper(nodeKey));
            continue;
        }
        forms::TreeView::Node& node = tree->AddChild(parent, nodeKey, e.Text);
        node.setImage(*image);
        slot = &node;
    }
    // Sorting was off during the fill and is turned on again here for the whole tree.
    tree->setSorted(true);
}

// Points the editing state at the visible tab. WorkingEntries becomes a fresh copy of its array,
// so edits not yet written back are lost here; callers store them first.
void frmRegTypes::SelectCurrentTree() {
    const int k = visibleTab();
    WorkingEntries = arrayOf(k);
    CurrentTree = trees[static_cast<size_t>(k)];
    // May be null when nothing is selected; the edit commands test for that.
    CurrentNode = CurrentTree->SelectedItem();
    if (spec_.resetSearchOnSelect) {
        // Dialogs with this setting forget the search when the tab changes or the dialog opens, so
        // Find Next asks for a text again.
        FindText.clear();
        FindPosition = 0;
    }
}

void frmRegTypes::Form_Load() {
    shared::LocaliseFormFonts(s_.ctx, *this);
    // Picks last as long as the form stays loaded; a new load starts with none.
    for (QString& p : PickedPath) p.clear();
    for (int i = 0; i < static_cast<int>(trees.size()); ++i) FillTree(i);
    SelectCurrentTree();
    for (int i = 0; i < static_cast<int>(spec_.tabs.size()); ++i)
        tabRegister->setTabCaption(i, s_.ctx.message(spec_.tabs[i].caption, spec_.tabs[i].number),
                                   spec_.tabs[i].number);
}

void frmRegTypes::Form_Activate() {
    shared::SetTopmost(s_.ctx, *this, true);
}

void frmRegTypes::showModal() {
    // Keeps a copy of each tab's array from before the run, which Form_QueryUnload puts back
    // unless the user accepts.
    shownArrays_.clear();
    for (int i = 0; i < static_cast<int>(spec_.tabs.size()); ++i) shownArrays_.push_back(arrayOf(i));
    SelectCurrentTree();
    shared::ModalOptions options;
    // The form stays loaded, so callers can read RegTypesAccepted and PickedPath after the run.
    options.unloadAfter = false;
    shared::ShowModal(s_.ctx, *this, options);
}

// Shows the dialog with tab k as the one usable tab. After Cancel the result is what the last
// Accept left in PickedPath, since just cmdOK_Click writes it after loading.
QString frmRegTypes::GetTab(int k) {
    if (k < 0 || k >= tabRegister->Tabs()) return QString();
    // Form_QueryUnload enables the tabs again, so the editor finds them all usable.
    for (int i = 0; i < tabRegister->Tabs(); ++i) tabRegister->setTabEnabled(i, i == k);
    tabRegister->setTab(k);
    showModal();
    return PickedPath[k];
}

void frmRegTypes::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) {
        shared::ShowHelpTopic(s_.ctx);
    } else if (KeyCode == os::vk::F3) {
        // F3 repeats the last search, or asks for a text if there is none.
        FindNextNode();
    } else if (KeyCode == 'F' && (Shift & os::shift::Ctrl)) {
        StartNewSearch();
    }
}

// Puts the arrays back as showModal found them and refills the trees if anything differed. Without
// changes the trees are left alone and keep their selection and open nodes.
void frmRegTypes::restoreSnapshot() {
    // Edits on the visible tab sit in WorkingEntries and may not have reached the array, so the
    // copy is compared too.
    bool changed = WorkingEntries != arrayOf(visibleTab());
    for (int i = 0; i < static_cast<int>(shownArrays_.size()); ++i) {
        if (arrayOf(i) != shownArrays_[static_cast<size_t>(i)]) changed = true;
        arrayOf(i) = shownArrays_[static_cast<size_t>(i)];
    }
    if (!changed) return;
    // The trees show the arrays again; selections go with the old nodes.
    for (int i = 0; i < static_cast<int>(trees.size()); ++i) FillTree(i);
    // Refilling deleted the node this pointed at, so it must not be used again.
    CurrentNode = nullptr;
    FindPosition = 0;
    WorkingEntries = arrayOf(visibleTab());
}

// Both buttons and the close box end here. Undo comes first and needs the snapshot; after that the
// snapshot and the accept mark are cleared for the next run. Unless the module is closing, the
// unload is refused and the form just hides, which keeps its trees and picks.
void frmRegTypes::Form_QueryUnload(int& Cancel, forms::UnloadMode) {
    // Whatever was not accepted goes: Cancel and the close box alike.
    if (!accepting_ && !shownArrays_.empty()) restoreSnapshot();
    shownArrays_.clear();
    accepting_ = false;
    for (int i = 0; i < tabRegister->Tabs(); ++i) tabRegister->setTabEnabled(i, true);
    if (s_.ModuleClosing) return;
    Cancel = 1;
    hide();
}

void frmRegTypes::tabRegister_Click(int PreviousTab) {
    // Stores the edits of the tab being left before SelectCurrentTree overwrites the working copy
    // with the new tab's array.
    if (PreviousTab >= 0 && PreviousTab < static_cast<int>(spec_.tabs.size()))
        arrayOf(PreviousTab) = WorkingEntries;
    if (QWidget* page = tabRegister->container(visibleTab())) page->setFocus();
    SelectCurrentTree();
}

void frmRegTypes::cmdOK_Click() {
    // Takes the selected node's path on each tab, "" where none is selected; GetTab then returns
    // the one it was asked for.
    for (int i = 0; i < static_cast<int>(trees.size()); ++i) {
        forms::TreeView::Node* node = trees[static_cast<size_t>(i)]->SelectedItem();
        PickedPath[i] = node ? node->FullPath() : QString();
    }
    // In picker use nothing can change the working copy, so this changes no array there.
    arrayOf(visibleTab()) = WorkingEntries;
    // Runs after the store, so the working copy is reloaded from the array that now holds the
    // edits.
    SelectCurrentTree();
    RegTypesAccepted = true;
    // Tells Form_QueryUnload, which the unload below leads to, to keep the arrays as they are.
    accepting_ = true;
    shownArrays_.clear();
    s_.ctx.forms().unload(*this);
}

void frmRegTypes::cmdCancel_Click() {
    // Does no undoing itself; with accepting_ still false, Form_QueryUnload restores the arrays.
    s_.ctx.forms().unload(*this);
}

void frmRegTypes::tree_NodeClick(forms::TreeView::Node* node) {
    CurrentNode = node;
    if (LastMouseButton == 2) SetEditMenus(node);
}

// Shows the menu for a node. Pickers get just the two find commands; adding, renaming and deleting
// appear in edit mode, and "Add Top Level" needs a top node as well.
void frmRegTypes::SetEditMenus(forms::TreeView::Node* node) {
    mnuDelete->setEnabled(true);
    mnuRename->setEnabled(true);
    // The first three letters are the "SYS" or "USR" prefix: "SYS2" leaves one part and is a top
    // node, "SYS2,5" leaves two and is not.
    const bool top = node && keyParts(node->Key().mid(3)).size() == 1;
    mnuSep1->setVisible(RegTypesEditMode);
    mnuAddNew->setVisible(RegTypesEditMode);
    mnuRename->setVisible(RegTypesEditMode);
    mnuDelete->setVisible(RegTypesEditMode);
    mnuAddTopLev->setVisible(top && RegTypesEditMode);
    // The menu runs the chosen command itself; running the returned one again would add twice, ask twice.
    s_.ctx.ui().popupMenu(*mnuPopUp, QCursor::pos());
}

// Makes an entry named "New" below the current node, or beside the top nodes, and opens its label
// for editing. The entry lives in WorkingEntries until the tab changes or Accept stores it.
void frmRegTypes::addEntry(bool topLevel) {
    if (!CurrentNode || !CurrentTree) return;
    const QString parentKey = CurrentNode->Key().mid(3);
    const QStringList parentParts = keyParts(parentKey);
    const int depth = topLevel ? std::max<int>(1, static_cast<int>(parentParts.size()))
                               : static_cast<int>(parentParts.size()) + 1;
    // One more than the highest last number of every entry of that depth, so the key is new in the array.
    int highest = 1;
    for (size_t i = 1; i < WorkingEntries.size(); ++i) {
        const QStringList parts = keyParts(WorkingEntries[i].Key);
        // All entries of the depth count, not just brothers. With "1,1", "1,2" and "2,5", a new
        // child of "1" gets 6 and the key "1,6". Starting from 1, a depth without entries begins
        // at 2.
        if (parts.size() == depth) highest = std::max(highest, parts.last().toInt());
    }
    const int number = highest + 1;
    QString key, relation;
    if (topLevel) {
        key = QString::number(number);
    } else {
        key = parentParts.join(u',') + u',' + QString::number(number);
        // The node itself is the parent, whatever its prefix became.
        relation = CurrentNode->Key();
    }
    const QString text = QStringLiteral("New");
    // Added before the node, because AddNode starts the label edit and tree_AfterLabelEdit looks
    // the key up in WorkingEntries. Origin 1 marks it as made by a user, matching the "USR" prefix
    // below.
    WorkingEntries.push_back(RegTypeEntry{1, key, text});
    AddNode(CurrentTree, QStringLiteral("USR") + key, QStringLiteral("USER"), text, relation);
}

void frmRegTypes::mnuAddNew_Click() {
    addEntry(false);
}

void frmRegTypes::mnuAddTopLev_Click() {
    addEntry(true);
}

void frmRegTypes::mnuRename_Click() {
    if (!CurrentTree || !CurrentNode || !RegTypesEditMode) return;
    // Selected first so that the label edit opens on this node.
    CurrentNode->setSelected(true);
    CurrentTree->StartLabelEdit();
}

// Carries a finished label edit into WorkingEntries. Setting Cancel to 1 makes the tree keep the
// old text, so tree and entries stay alike.
void frmRegTypes::tree_AfterLabelEdit(int& Cancel, QString& NewString) {
    // A picker changes no array: its labels stay as they are.
    if (!RegTypesEditMode || !CurrentNode) {
        Cancel = 1;
        return;
    }
    // The profile keeps the texts in 8-bit letters: a letter it has no byte for is named and the node keeps
    // its text, never a "?" written in its place.
    if (shared::RefuseLettersNotKept(s_.ctx, NewString, QString(), QStringLiteral("The profile"),
                                     s_.BrowserTitle)) {
        Cancel = 1;
        return;
    }
    const QString key = CurrentNode->Key().mid(3);
    for (size_t i = 1; i < WorkingEntries.size(); ++i)
        if (WorkingEntries[i].Key.trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            // Renaming turns a system entry into a user one (Origin 1) under the same key. The
            // node keeps its "SYS" key and picture until the next FillTree, which is why the
            // prefix is cut off before entries are compared.
            WorkingEntries[i] = RegTypeEntry{1, WorkingEntries[i].Key, NewString};
            return;
        }
    // No entry has the node's key, so there is nothing to rename and the label goes back.
    Cancel = 1;
}

// Removes the current node and everything below it from the working copy and the tree. The stored
// array changes only when the tab is left or the dialog accepted, so Cancel brings the entries
// back.
void frmRegTypes::mnuDelete_Click() {
    if (!CurrentTree || !CurrentNode || !RegTypesEditMode) return;
    const QString key = CurrentNode->Key().mid(3);
    // The comma keeps neighbours apart: deleting "1" takes "1,2" and "1,2,3" along but leaves
    // "10".
    const QString below = key + u',';
    std::vector<RegTypeEntry> kept;
    kept.reserve(WorkingEntries.size());
    // Entry 0 is the filler that the loops skip, so it has to stay in front.
    kept.push_back(WorkingEntries.empty() ? RegTypeEntry{} : WorkingEntries[0]);
    for (size_t i = 1; i < WorkingEntries.size(); ++i) {
        const QString k = WorkingEntries[i].Key.trimmed();
        if (k.compare(key, Qt::CaseInsensitive) == 0 || k.startsWith(below, Qt::CaseInsensitive)) continue;
        kept.push_back(WorkingEntries[i]);
    }
    WorkingEntries = std::move(kept);
    const int tab = static_cast<int>(std::find(trees.begin(), trees.end(), CurrentTree) - trees.begin());
    CurrentTree->Remove(CurrentNode->Key());
    CurrentNode = nullptr;
    // The index follows the nodes that are left.
    auto& index = keyIndex_[static_cast<size_t>(tab)];
    // Children went with the removed node, so the index is rebuilt from what is left instead of
    // taking out one key.
    index.clear();
    for (int i = 1; i <= CurrentTree->NodeCount(); ++i)
        index.insert(upper(CurrentTree->NodeAt(i)->Key()), CurrentTree->NodeAt(i));
    // Keeps the search position within the smaller tree.
    FindPosition = std::min(FindPosition, CurrentTree->NodeCount());
}

// Clearing the text makes FindNextNode ask for a new one and start at the first node.
void frmRegTypes::StartNewSearch() {
    FindText.clear();
    FindPosition = 0;
    FindNextNode();
}

// Goes through the nodes after the last hit and selects the first whose text fits. The whole text
// must fit, so "cap" finds just a node named "cap" in any case, while "*cap*" also finds it inside
// longer names.
void frmRegTypes::FindNextNode() {
    if (!CurrentTree) return;
    if (FindText.isEmpty()) {
        const QString english =
            QStringLiteral("Enter Node Search Criteria (Use '*','?' for wildcard matching):");
        const QString prompt =
            spec_.localisedPrompt ? s_.ctx.message(english, QStringLiteral("4944")) : english;
        QStringList choices;
        int index = 0;
        FindText = shared::AskQueryBeep(s_.ctx, s_.BrowserTitle, prompt, choices, 1, index);
        // Cancelled or left empty: no search and no message.
        if (FindText.isEmpty()) return;
    }
    // Nodes count from 1 and FindPosition is the last hit, so after a hit at 4 the search goes on
    // at 5; 0 means from the top.
    for (int i = FindPosition + 1; i <= CurrentTree->NodeCount(); ++i) {
        forms::TreeView::Node* node = CurrentTree->NodeAt(i);
        if (!LikeMatch(node->Text(), FindText)) continue;
        FindPosition = i;
        node->EnsureVisible();
        node->setSelected(true);
        CurrentNode = node;
        // Marks the selection as not coming from a right click, so a NodeClick it causes opens no
        // menu.
        LastMouseButton = 1;
        return;
    }
    // The text is kept, so the next Find Next starts again at the first node with the same
    // pattern.
    FindPosition = 0;
    s_.ctx.ui().msgBox(s_.ctx.message(QStringLiteral("No more matches found!"), QStringLiteral("4945")),
                       ui::mb::Information, s_.BrowserTitle);
}

// ---- the four dialogs

frmPartRegTypes::frmPartRegTypes(BrowserState& state)
    : frmRegTypes(
          state,
          RegTypeDialogSpec{QStringLiteral("frmPartRegTypes"),
                            QStringLiteral("Part Registered Types"),
                            QStringLiteral("5042"),
                            {tab("Type", "16305", 1, "treType", RegTypePictures::Type),
                             tab("Manufacturer", "5011", 2, "treManufacturer", RegTypePictures::Manufacturer),
                             tab("Technology", "4377", 3, "treTechnology", RegTypePictures::Technology),
                             tab("Package type", "3976", 4, "trePackageType", RegTypePictures::PackageType)},
                            partImageKeys(),
                            true,
                            true}) {}

// Sections 7 and 8, with its own picture list, because the padstack families are not in the part
// list.
frmPadRegTypes::frmPadRegTypes(BrowserState& state)
    : frmRegTypes(state, RegTypeDialogSpec{QStringLiteral("frmPadRegTypes"),
                                           QStringLiteral("Padstack Registered Types"),
                                           QStringLiteral("5041"),
                                           {tab("Type", "16305", 7, "treType", RegTypePictures::PadstackType),
                                            tab("Shape", "991207", 8, "treShape", RegTypePictures::Shape)},
                                           padImageKeys(),
                                           false,
                                           false}) {}

// Section 6 is its own array, apart from the part dialog's "Package type" tab in section 4, though
// both use the same picture rule.
frmPkgRegTypes::frmPkgRegTypes(BrowserState& state)
    : frmRegTypes(state, RegTypeDialogSpec{QStringLiteral("frmPkgRegTypes"),
                                           QStringLiteral("Package Registered Types"),
                                           QStringLiteral("5040"),
                                           {tab("Type", "16305", 6, "treType", RegTypePictures::PackageType)},
                                           partImageKeys(),
                                           true,
                                           true}) {}

// Uses the part dialog's family pictures for the types of section 5.
frmSymRegTypes::frmSymRegTypes(BrowserState& state)
    : frmRegTypes(state, RegTypeDialogSpec{QStringLiteral("frmSymRegTypes"),
                                           QStringLiteral("Symbol Registered Types"),
                                           QStringLiteral("5044"),
                                           {tab("Type", "16305", 5, "treType", RegTypePictures::Type)},
                                           partImageKeys(),
                                           false,
                                           true}) {}

// Hands out the form through the registry, which keeps it; callers hold a reference only. Any kind
// other than 0, 1 or 2 gives the padstack dialog, so callers check the range first.
frmRegTypes& RegTypeDialog(BrowserState& state, int kind) {
    forms::FormRegistry& forms = state.ctx.forms();
    switch (kind) {
        case 0:
            return forms.load<frmPartRegTypes>(state);
        case 1:
            return forms.load<frmSymRegTypes>(state);
        case 2:
            return forms.load<frmPkgRegTypes>(state);
        default:
            return forms.load<frmPadRegTypes>(state);
    }
}

}  // namespace oxl::browser
