/*
 * Shows the current design in eight tabs: seven pair a list of names with a detail list, and the
 * eighth pairs a hierarchy tree with its own detail list. A tab change sets up columns and status
 * panels, refills the list from a kernel map and selects an entry, whose details are then read
 * from the kernel. The Last... names carry the user's choice from one tab to another, so a net
 * clicked among a component's pins is the one selected on the net tab. ListRefilling mutes the
 * selection handler while code changes the list, and ShownIndex prevents a redraw of the entry
 * already shown.
 */
#include "mixsim/browser/SchInfo.h"

#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/strings.h"
#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "shared/designinfo/hier_tree.h"
#include "shared/family/view_settings.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/lookups.h"
#include "shared/modal.h"
#include "shared/module_context.h"
#include "shared/modwin/screen_clamp.h"

namespace oxl::mixsim {

namespace {

constexpr QRgb kGrey = 0x808080;  // the window system's grey text
const QString kGap = QStringLiteral("   ");

struct Tab {
    const char *caption, *captionNo;
    const char *title, *titleNo;
    const char *label, *labelNo;
};
// Indexed by CurrentTab - 1, like kColumns, kPanels and kTabFills, so the tables must keep the
// same order. The last tab has no label because its first status panel is left blank.
const Tab kTabs[8] = {
    {"&Lay Components", "13417", "Layout Components Informations", "13421", "Layout Components : ", "13428"},
    {"&Sch &Components", "13418", "Schematic Components Informations", "13422",
     "Schematic Components : ", "13429"},
    {"&Parts", "9932", "Parts Informations", "13423", "Parts : ", "3554"},
    {"Pac&kages", "13419", "Packages Informations", "13424", "Packages : ", "12119"},
    {"S&ymbols", "13420", "Symbols Informations", "13425", "Symbols : ", "991284"},
    {"&Nets", "9956", "Nets Informations", "13426", "Nets : ", "16147"},
    {"&Buses", "142", "Buses Informations", "13427", "Buses : ", "99273"},
    {"&Hierarchy", "1018", "Current Hierarchy Stack Informations", "13430", "", ""},
};

struct Column {
    const char *text, *number;
};
// Detail columns per tab. The order is a contract: the fill code writes by position and
// FitDetailColumns sizes by position, so on the net tab SubItems(3) is the schematic component,
// the fourth column here.
const std::vector<Column> kColumns[8] = {
    {{"Pin", "991037"}, {"Net", "99920"}, {"Status", "991257"}},
    {{"Entry Name", "99657"}, {"Net", "99920"}, {"Status", "991257"}},
    {{"Schematic Component", "99460"}, {"Symbol", "991150"}, {"Page", "991009"}, {"Status", "991257"}},
    {{"Layout Component", "13220"}, {"Part", "99547"}},
    {{"Schematic Component", "13218"}, {"Part", "99547"}, {"Page", "991009"}},
    {{"Layout Component", "99823"},
     {"Pin", "991037"},
     {"Status", "991257"},
     {"Schematic Component", "991443"},
     {"Entry", "99656"},
     {"Status", "991257"}},
    {{"Net", "99920"}, {"Member", "99880"}},
    {{"Entry Name", "99657"}, {"Net", "99920"}, {"Status", "991257"}},
};

struct Panels {
    std::vector<Column> captions;  // panels 2, 3, ...
    // May exceed the number of captions: the schematic tab captions panels 2 to 4 but shows 2 to
    // 7, the rest having no text from this table.
    int lastShown;                 // panels 2 .. lastShown are made visible (1: none)
};
const Panels kPanels[8] = {
    {{{"Part: ", "99546"}, {"Package: ", "99802"}}, 3},
    {{{"Part: ", "99546"}, {"Symbol: ", "991151"}, {"Page: ", "991012"}}, 7},
    {{{"Package & Description : ", "14372"}}, 2},
    {{{"No. of Pins : ", "991496"}}, 2},
    {{{"No. of Entries : ", "991497"}, {"MM Model Code : ", "13379"}}, 3},
    {{{"Net Status: ", "99926"}, {"Page: ", "991012"}}, 3},
    {{}, 1},
    {{{"Part: ", "99546"}, {"Symbol: ", "991151"}, {"Page: ", "991012"}}, 7},
};

QString text(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}

using designinfo::KernelName;

// Rounds by the current floating-point mode, by default halves to the even neighbour: 2.5 gives 2
// and 3.5 gives 4. The result must fit 32 bits.
int32_t nearest(double v) {
    return int32_t(std::nearbyint(v));
}

const QRgb kTabFills[8] = {qRgb(200, 255, 200), qRgb(255, 255, 255), qRgb(200, 230, 255),
                           qRgb(230, 200, 255), qRgb(255, 240, 180), qRgb(180, 255, 180),
                           qRgb(255, 200, 200), qRgb(255, 128, 128)};

// A list hidden while its rows go in, shown again on every path.
class HiddenWhileFilled {
public:
    // Suspends painting and leaves the widget's visibility alone. The earlier state is kept so
    // that a list which was hidden gets no repaint request at the end.
    explicit HiddenWhileFilled(QWidget* w) : w_(w), was_(!w->isHidden()) { w_->setUpdatesEnabled(false); }
    ~HiddenWhileFilled() {
        w_->setUpdatesEnabled(true);
        if (was_) w_->update();
    }

private:
    QWidget* w_;
    bool was_;
};

// The splitter bar losing the focus in the middle of a drag goes back to its resting top and height.
class SplitterFocus : public QObject {
public:
    // The form is the parent, so the filter is destroyed with it and the reference cannot outlive
    // its target.
    explicit SplitterFocus(SchInfo& form) : QObject(&form), form_(form) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) form_.picSplitter_LostFocus();
        // Returning false lets the bar handle the event as usual; the filter merely listens.
        return false;
    }

private:
    SchInfo& form_;
};

}  // namespace

// ---- the window

SchInfo::SchInfo(std::shared_ptr<designinfo::DesignInfoHost> host)
    : InfoWindow(std::move(host), QStringLiteral("SchInfo")) {
    SelectAllWhileHidden = true;
}

void SchInfo::createControls() {
    resize(forms::twipsToPixels(7635), forms::twipsToPixels(6090));
    setCaption(QStringLiteral("Design Information"));
    setBorderStyle(5);
    createSharedControls();
    // Several entries can be selected at once; F_List_Click then blanks the details instead of
    // choosing one of them.
    F_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The stacking order, top first: tree, details, bar, tree details, find frame, list, status, tabs.
    for (QWidget* w : std::initializer_list<QWidget*>{tabInfo, staStatus, F_List, fraFrame, lvwHierInfo,
                                                      picSplitter, lvwInfo, tvwHierStructure})
        w->raise();
    // Size and mask use are set before the pictures go in. The pictures get the keys \"1\" to
    // \"8\", which Form_Load names again when it adds the tabs.
    imgMisc = new forms::ImageList(this);
    imgMisc->setImageSize(16, 16);
    imgMisc->setUseMaskColor(true);
    for (int i = 0; i < 8; ++i)
        imgMisc->Add(designinfo::TabPicture(i + 1, kTabFills[i]), QString::number(i + 1));
    imgHier = new forms::ImageList(this);
    imgHier->setImageSize(16, 16);
    designinfo::FillHierImages(*imgHier);
}

void SchInfo::connectHandlers() {
    connectSharedHandlers();
    connect(tabInfo, &forms::TabStrip::Click, this, [this] { tabInfo_Click(); });
    // This signal also fires when code changes the selection, not just on a user's click. Code
    // that selects rows therefore raises ListRefilling first and calls F_List_Click itself once
    // the list is settled.
    connect(F_List, &forms::ListBox::itemSelectionChanged, this, [this] { F_List_Click(); });
    connect(F_List, &forms::ListBox::itemDoubleClicked, this, [this] { F_List_DblClick(); });
    connect(lvwInfo, &QAbstractItemView::clicked, this, [this] { lvwInfo_Click(); });
    connect(tvwHierStructure, &forms::TreeView::NodeClick, this,
            [this](forms::TreeView::Node* n) { tvwHierStructure_NodeClick(n); });
    // A press on the bar takes the focus, so that losing it can end the tall drag outline.
    picSplitter->setFocusPolicy(Qt::ClickFocus);
    picSplitter->installEventFilter(new SplitterFocus(*this));
}

// Loads in a fixed order: images before the tabs that refer to them, placement before the first
// fill, and the tab number before the columns and list that depend on it. Clearing the remembered
// names makes the first fill start at the first entry.
void SchInfo::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    for (QString* s : {&LastSchComp, &LastLayComp, &LastNet, &LastLayPin, &LastSymbol, &LastPackage,
                       &LastPart, &LastSchPin})
        s->clear();
    tabInfo->setImageList(imgMisc);
    for (int i = 0; i < 8; ++i)
        tabInfo->addTab(QString::number(i + 1) + u'A',
                        shared::Msg(ctx_, kTabs[i].caption, kTabs[i].captionNo), QString::number(i + 1));
    // With tab 0, FitDetailColumns returns at once, so a layout pass during placement does not
    // touch columns that do not exist yet.
    CurrentTab = 0;
    RestorePlacements();
    shared::ClampToAvailableScreen(*this);
    // Set before the strip is told, so a click raised by the selection finds the tab already
    // current and does nothing in tabInfo_Click.
    CurrentTab = 1;
    tabInfo->setSelectedItem(1);
    SetupDetailColumns();
    FormUpdate();
    lvwInfo->show();
}

// ---- tabs

void SchInfo::tabInfo_Click() {
    if (isLoading()) return;  // adding the tabs selects the first one
    // Tab keys look like \"3A\"; the part before the A is the tab number. A key without a number
    // converts to 0 and is turned away by the range test.
    const int n = tabInfo->tabKey(tabInfo->SelectedItem()).section(u'A', 0, 0).toInt();
    if (n == CurrentTab || n < 1 || n > 8) return;
    // The steps below all read CurrentTab, so it changes first. Columns are set up before
    // FormUpdate because that already adds detail rows, and the widths are fitted last, when the
    // rows are in and the right pane is visible.
    CurrentTab = n;
    SetupDetailColumns();
    FormUpdate();
    ShowPanesForTab();
    FitDetailColumns();
}

void SchInfo::ShowPanesForTab() {
    const bool tree = CurrentTab == 8;
    tvwHierStructure->setVisible(tree);
    lvwHierInfo->setVisible(tree);
    F_List->setVisible(!tree);
    lvwInfo->setVisible(!tree);
}

// Prepares the detail list and the status bar for CurrentTab. Old rows are cleared before the
// columns are replaced, and the panels are reset before the new captions are written.
void SchInfo::SetupDetailColumns() {
    ClearItemDetails();
    ResetStatusPanels();
    // -99 matches no row, so the next click draws its details and the next double-click zooms,
    // even when the index equals the one used on the previous tab.
    ShownIndex = ZoomedIndex = ZoomedRow = -99;
    if (CurrentTab < 1 || CurrentTab > 8) return;
    forms::ListView& list = CurrentTab == 8 ? *lvwHierInfo : *lvwInfo;
    list.clearColumns();
    for (const Column& c : kColumns[CurrentTab - 1])
        list.addColumn(shared::Msg(ctx_, c.text, c.number), 1400);
    const Panels& p = kPanels[CurrentTab - 1];
    for (size_t i = 0; i < p.captions.size(); ++i)
        staStatus->panel(int(i) + 2)->setText(shared::Msg(ctx_, p.captions[i].text, p.captions[i].number));
    // Panel 1 is left out as it holds the entry count. A lastShown of 1, as on the bus tab, makes
    // the loop run zero times.
    for (int i = 2; i <= p.lastShown; ++i) staStatus->panel(i)->label()->show();
}

bool SchInfo::circuitShown() const {
    // The layout, schematic, net and bus maps are the current circuit's: none while the simulator's flat
    // circuit (or no circuit) is current.
    return DB_CurHier() >= 1;
}

void SchInfo::fillList(int tab) {
    // Each list tab's map and mask: packages are the layout symbols, symbols the schematic ones.
    struct Fill {
        // Stored as a function and called at each fill, so the list comes from the map that is
        // current then. The table itself is static and built once.
        int32_t (*map)();
        int32_t a, b;
        bool skipBullets;
    };
    // Packages and symbols share one map and are told apart by the two numbers: 2, 2 for packages
    // and 1, 3 for symbols. The zero pairs belong to maps that serve a single tab.
    static const Fill fills[7] = {
        {&DB_LayCompMap, 0, 0, false}, {&DB_SchCompMap, 0, 0, false}, {&DB_DeviceMap, 0, 0, false},
        {&DB_SymbMap, 2, 2, false},    {&DB_SymbMap, 1, 3, true},     {&DB_NetMap, 0, 0, false},
        {&DB_BusMap, 0, 0, false},
    };
    if (tab < 1 || tab > 7) return;
    const Fill& f = fills[tab - 1];
    forms::ListTexts texts;
    std::vector<int32_t> ids;
    // Texts and ids are built in parallel. Each id travels with its row, and F_List_Click and
    // UpdateSchComponents read it back through ItemData.
    MapTexts(f.map(), f.a, f.b, f.skipBullets, texts, ids);
    FillItemList(std::move(texts), std::move(ids));
}

// Refills the current tab from the kernel and restores the user's place in it. The hierarchy tab
// takes its own path and returns early; the bus tab remembers no entry and starts at the first;
// the others look up the remembered name and then test the kept detail name against the new rows.
void SchInfo::FormUpdate() {
    if (CurrentTab < 1 || CurrentTab > 8) return;
    const Tab& t = kTabs[CurrentTab - 1];
    const QString prefix = shared::Msg(ctx_, "Schematic Editor", "991155") + QStringLiteral(" : ");
    setCaption(prefix + shared::Msg(ctx_, t.title, t.titleNo));
    if (CurrentTab == 8) {
        host_.ReadHierStack();
        DisplayCurHierStructure();
        staStatus->panel(1)->setText(QString());
        return;
    }
    // These four lists belong to the current circuit and stay empty without one. Parts, packages
    // and symbols are listed regardless.
    const bool circuitTab = CurrentTab == 1 || CurrentTab == 2 || CurrentTab == 6 || CurrentTab == 7;
    ListRefilling = true;
    if (circuitTab && !circuitShown()) {
        FillItemList({});
    } else {
        fillList(CurrentTab);
    }
    ListRefilling = false;
    staStatus->panel(1)->setText(shared::Msg(ctx_, t.label, t.labelNo) + u' ' +
                                 QString::number(F_List->ListCount()) + kGap);
    if (CurrentTab == 7) {
        if (F_List->ListCount() > 0) {
            ListRefilling = true;
            F_List->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
            ListRefilling = false;
            F_List_Click();
        }
        return;
    }
    // This call must precede the next: it fills the detail rows that CheckNameInDetails searches.
    SelectListItemByName(*rememberedEntry());
    CheckNameInDetails(*keptName());
}

// Gives the member holding the list entry last shown on this tab, as a pointer so that the caller
// can also clear it. Tabs that remember nothing get noEntry_, which is emptied on every call, so a
// value written there is not carried over.
QString* SchInfo::rememberedEntry() {
    noEntry_.clear();
    switch (CurrentTab) {
        case 1:
            return &LastLayComp;
        case 2:
            return &LastSchComp;
        case 3:
            return &LastPart;
        case 4:
            return &LastPackage;
        case 5:
            return &LastSymbol;
        case 6:
            return &LastNet;
        default:
            return &noEntry_;
    }
}

// Gives the name to look for among the detail rows, as opposed to the list entry. The layout tab
// keeps a pin, while parts, symbols and nets share the schematic component, so a component chosen
// on one of them is checked against the rows of the next.
QString* SchInfo::keptName() {
    noEntry_.clear();
    switch (CurrentTab) {
        case 1:
            return &LastLayPin;
        case 2:
            return &LastSchPin;
        case 3:
        case 5:
        case 6:
            return &LastSchComp;
        case 4:
            return &LastLayComp;
        default:
            return &noEntry_;
    }
}

// Selects the entry with this name, ignoring case, and shows its details. A blank name takes the
// first entry and counts as found. An unknown name also shows the first entry but returns false
// and forgets the name; an empty list selects nothing.
bool SchInfo::SelectListItemByName(const QString& name) {
    // Copied before anything is selected: the caller passes the remembered member itself, and
    // showing an entry overwrites that member.
    const QString key = name.toUpper();
    int hit = -1;
    if (!key.trimmed().isEmpty()) {
        for (int i = 0; i < F_List->ListCount() && hit < 0; ++i)
            if (F_List->List(i).toUpper() == key) hit = i;
    } else if (F_List->ListCount() > 0) {
        hit = 0;
    }
    // Selecting an entry is a click on it: its details are shown.
    auto select = [this](int i) {
        ListRefilling = true;
        F_List->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
        ListRefilling = false;
        F_List_Click();
    };
    if (hit >= 0) {
        select(hit);
        FitDetailColumns();
        return true;
    }
    if (F_List->ListCount() > 0) select(0);
    // Cleared after the selection, since showing entry 0 has just stored its name. The fallback is
    // thus not remembered as if the user had chosen it.
    rememberedEntry()->clear();
    FitDetailColumns();
    return false;
}

// Tests whether the name is in the first detail column, ignoring case and outer spaces, and
// empties the caller's string if it is not. A blank name passes. Detail rows count from 1, list
// entries from 0.
bool SchInfo::CheckNameInDetails(QString& name) {
    const QString key = name.trimmed().toUpper();
    if (key.isEmpty()) return true;
    for (int row = 1; row <= lvwInfo->ItemCount(); ++row)
        if (lvwInfo->ItemAt(row)->Text().trimmed().toUpper() == key) return true;
    name.clear();
    return false;
}

// ---- layout

void SchInfo::SizeControls(double X) {
    const double cw = scaleWidth(), ch = scaleHeight();
    // Keeps 2000 twips for the left pane and 2400 from the bar's left edge to the window's right.
    // The second test wins in a narrow window: with cw 4000, an X of 2000 leaves too little on the
    // right and becomes 1600.
    if (X < 2000) X = 2000;
    if (cw - X < 2400) X = cw - 2400;
    const forms::TwipRect bar = forms::controlRect(picSplitter);
    const double statusHeight = forms::controlRect(staStatus).height;
    moveCtl(staStatus, 0, ch - statusHeight, cw, statusHeight);
    const double h = nearest(std::abs(ch - statusHeight - 60));
    moveCtl(tabInfo, 0, 60, cw, forms::pixelsToTwips(tabInfo->sizeHint().height()));
    // The tab strip's client area: below its tabs, inside a margin of 60.
    const double tabsHeight = forms::pixelsToTwips(tabInfo->sizeHint().height());
    const double L = 60, T = nearest(60 + tabsHeight + 30);
    // The result is h - T. With ch 6000, a status bar of 300 and tabs of 360, h is 5640, T is 450
    // and H is 5190, so the panes end at 5640, a margin of 60 above the status bar at 5700.
    const double H = nearest(std::abs(60 + h - T - 60));
    const double clientWidth = std::abs(cw - 120);
    // Kept for picSplitter_LostFocus, which puts the bar back to this top and height after a drag.
    SplitterHeight = int32_t(H);
    SplitterTop = int32_t(T);
    moveCtl(picSplitter, X, SplitterTop, bar.width, SplitterHeight);
    const double W = nearest(std::abs(X - L));
    moveCtl(tvwHierStructure, L, T, W, H);
    if (!fraFrame->isHidden()) {
        const forms::TwipRect frame = forms::controlRect(fraFrame);
        moveCtl(F_List, L, T, W, std::abs(H - frame.height));
        // The list's height is read back after its move, so the find frame sits directly below the
        // height the list really took.
        moveCtl(fraFrame, L, T + forms::controlRect(F_List).height, W, frame.height);
        const forms::TwipRect find = forms::controlRect(cboFind);
        moveCtl(cboFind, find.left, find.top, std::abs(W - 2 * find.left), find.height);
    } else {
        moveCtl(F_List, L, T, W, H);
    }
    const double R = nearest(X + bar.width);
    // Leaves a right margin of 60: with cw 7600 and R 3060, clientWidth is 7480 and V is 4480, so
    // the pane ends at 7540. Both detail lists get the same place because one of them is shown at
    // a time.
    const double V = nearest(std::abs(clientWidth - R + L));
    moveCtl(lvwInfo, R, T, V, H);
    moveCtl(lvwHierInfo, R, T, V, H);
    FitDetailColumns();
}

void SchInfo::picSplitter_LostFocus() {
    const forms::TwipRect bar = forms::controlRect(picSplitter);
    moveCtl(picSplitter, bar.left, SplitterTop, bar.width, SplitterHeight);
}

// Gives some columns the width computed for them and lets the remaining one or two share what is
// left, less 90 twips. The absolute values keep a width from going negative: a list of 3000 with
// fixed columns of 3200 gives the last column 290.
void SchInfo::FitDetailColumns() {
    if (CurrentTab < 1 || CurrentTab > 8) return;
    forms::ListView& list = CurrentTab == 8 ? *lvwHierInfo : *lvwInfo;
    if (list.columnCount() < int(kColumns[CurrentTab - 1].size())) return;  // columns not set up yet
    const bool shown = !list.isHidden();
    list.setUpdatesEnabled(false);
    // Columns are numbered from 1 here and from 0 in the list, hence c - 1. The width is returned
    // in twips, the unit of the sums below; pixels are used just for the list.
    auto fit = [&](int c) {
        const int32_t w = CurrentTab == 8 ? HierDetailColumnWidth(c) : DetailColumnWidth(c);
        list.setColumnWidth(c - 1, forms::twipsToPixels(w));
        return double(w);
    };
    auto set = [&](int c, double w) { list.setColumnWidth(c - 1, forms::twipsToPixels(w)); };
    const double W = forms::controlRect(&list).width;
    switch (CurrentTab) {
        case 1:
        case 2:
        case 8: {
            const double w1 = fit(1), w3 = fit(3);
            set(2, std::abs(nearest(W - (w1 + w3)) - 90));
            break;
        }
        case 3: {
            const double w2 = fit(2), w3 = fit(3), w4 = fit(4);
            set(1, std::abs(nearest(W - (w2 + w3 + w4)) - 90));
            break;
        }
        case 4:
        case 7: {
            const double half = nearest(std::abs(W - 90) / 2);
            set(1, half);
            set(2, half);
            break;
        }
        case 5: {
            const double w3 = fit(3);
            const double half = nearest(std::abs(W - w3 - 90) / 2);
            set(2, half);
            set(1, half);
            break;
        }
        // The net tab: both component columns share the rest. With W 5000 and four fitted columns
        // of 500, r is 2910 and each gets 1455.
        default: {
            const double w2 = fit(2), w3 = fit(3), w5 = fit(5), w6 = fit(6);
            const double r = nearest(W - (w2 + w3 + w5 + w6) - 90);
            const double half = nearest(std::abs(r / 2));
            set(1, half);
            set(4, half);
            break;
        }
    }
    list.setUpdatesEnabled(true);
    if (shown) list.show();
}

// ---- the item list

void SchInfo::F_List_Click() {
    if (ListRefilling) return;
    SelectedIds.clear();
    // The selection model knows the selected rows: asking every row of a long list would cost a look-up each.
    const std::vector<int> rows = F_List->SelectedRows();
    for (const int i : rows) SelectedIds.push_back(F_List->ItemData(i));
    // With nothing selected, last is 0 and the first entry's details are shown.
    const int count = int(rows.size()), last = rows.empty() ? 0 : rows.back();
    if (count > 1) {
        ClearItemDetails();
        return;
    }
    if (last == ShownIndex) return;
    if (F_List->ListCount() == 0) return;  // nothing to show: an empty list has no entry 0
    // The rows are about to be replaced, so the row last zoomed on no longer means anything.
    ZoomedRow = -99;
    const QString entry = F_List->List(last);
    {
        // The guard's scope ends before ShownIndex is set, so painting is on again whichever
        // branch ran, including an early return inside a Show method.
        HiddenWhileFilled hidden(lvwInfo);
        switch (CurrentTab) {
            case 1:
                ShowLayCompDetails(entry);
                LastLayComp = entry;
                break;
            case 2:
                ShowSchCompDetails(entry);
                LastSchComp = entry;
                break;
            case 3:
                ShowPartDetails(entry);
                LastPart = entry;
                break;
            case 4:
                ShowPackageDetails(entry);
                LastPackage = entry;
                break;
            case 5:
                ShowSymbolDetails(entry);
                LastSymbol = entry;
                break;
            case 6:
                ShowNetDetails(entry);
                LastNet = entry;
                break;
            case 7:
                ShowBusDetails(entry);
                break;
            default:
                break;
        }
    }
    ShownIndex = last;
}

// Zooms on a schematic component. The schematic tab takes the list entry itself; parts, symbols
// and nets take the chosen detail row, because their list entries are not components. The index of
// the last zoom is kept so that a repeated double-click on the same row does nothing.
void SchInfo::F_List_DblClick() {
    QString name;
    switch (CurrentTab) {
        case 2: {
            const int i = F_List->ListIndex();
            if (i < 0 || i == ZoomedIndex) return;
            name = F_List->List(i);
            ZoomedIndex = i;
            break;
        }
        case 3:
        case 5:
        case 6: {
            if (lvwInfo->ItemCount() == 0) return;
            forms::ListView::Item* row = lvwInfo->SelectedItem();
            if (!row) return;  // rows but none chosen: nothing to zoom on
            if (row->Index() == ZoomedRow) return;
            // On the net tab the first column is the layout component, so the schematic name comes
            // from the fourth.
            name = CurrentTab == 6 ? row->SubItems(3) : row->Text();
            ZoomedRow = row->Index();
            break;
        }
        default:
            return;
    }
    ZoomOnName(name);
}

void SchInfo::F_List_MouseDown(int Button, int, double, double) {
    // Goes on for button 2 with no more than one entry selected, since the menu's zoom caption
    // names a single component. Tabs that offer no schematic component to zoom on return below
    // without a menu.
    if (Button != 2 || F_List->ListCount() == 0 || F_List->SelCount() > 1) return;
    switch (CurrentTab) {
        case 2: {
            const int i = F_List->ListIndex();
            if (i < 0) return;
            SetZoomCaption(F_List->List(i).trimmed());
            break;
        }
        case 3:
        case 5:
        case 6: {
            forms::ListView::Item* row = lvwInfo->SelectedItem();
            if (lvwInfo->ItemCount() == 0 || !row) return;
            const QString name = (CurrentTab == 6 ? row->SubItems(3) : row->Text()).trimmed();
            // A row that names no component keeps the caption the entry had.
            if (!name.isEmpty() && !IsNotApplicable(name))
                SetZoomCaption(name);
            else
                mnuZoom->setVisible(true);
            break;
        }
        default:
            return;
    }
    mnuPopMenus->popup(QCursor::pos());
}

// Stores the names in the clicked row so that other tabs open on them. A click on a pin of the
// layout tab sets LastNet, and FormUpdate then selects that net when the net tab is opened.
void SchInfo::lvwInfo_Click() {
    forms::ListView::Item* row = lvwInfo->SelectedItem();
    if (lvwInfo->ItemCount() == 0 || !row || row->Text().trimmed().isEmpty()) return;
    switch (CurrentTab) {
        case 1:
            LastLayPin = row->Text();
            LastNet = row->SubItems(1);
            break;
        case 2:
            LastSchPin = row->Text();
            LastNet = row->SubItems(1);
            break;
        case 3:
        case 5:
            LastSchComp = row->Text();
            break;
        case 4:
            LastLayComp = row->Text();
            break;
        case 6: {
            // A net row names both sides of the node, so four names are stored. A side reading
            // \"Not Applicable\" is stored as well; if its tab has no entry of that name,
            // SelectListItemByName falls back to the first entry and clears it.
            LastLayComp = row->Text();
            LastLayPin = row->SubItems(1);
            LastSchComp = row->SubItems(3);
            LastSchPin = row->SubItems(4);
            CompName = LastSchComp;
            int32_t status = 1;
            shared::FindComponentByName(status, 0, CompId, CompName);
            const QString page = shared::Msg(ctx_, "Page: ", "991012");
            // The page is shown only if the component is both found and readable; otherwise the
            // panel says so instead of keeping the page of the row clicked before.
            if (status == 0 && C_ReadComponent(CompId, CompRec) != 0)
                staStatus->panel(3)->setText(page + KernelName(DB_Page(CompRec.pageId)) + kGap);
            else
                staStatus->panel(3)->setText(page + shared::Msg(ctx_, "Not Applicable", "13415") + kGap);
            break;
        }
        case 7:
            LastNet = row->Text();
            break;
        default:
            break;
    }
}

// ---- the hierarchy tree

void SchInfo::DisplayCurHierStructure() {
    designinfo::TreeTexts texts;
    texts.current = "Current Hierarchy Stack";
    texts.other = "Other Hierarchy";
    texts.recursive = "Recursive Hierarchy!";
    // The first root is the top of the hierarchy stack: the circuit the user stepped down from, not the one
    // shown below it (and never the simulator's flat circuit). Without a stack, the shown circuit.
    const QString top = host_.StackTopName();
    // The kernel is searched by the name in the ANSI code page. A result below 1 means no usable
    // entry, and the tree then starts at the shown circuit.
    const int32_t id = top.isEmpty() ? 0 : OM_FindName(DB_HierarchyMap(), compat::toAnsi(top).constData());
    designinfo::DisplayHierTreeFrom(ctx_, *tvwHierStructure, *imgHier, id >= 1 ? id : DB_CurHier(), texts);
}

// The details are cleared first because a node need not lead to a component; the callback fills
// them when ShowHierNode has a name to show.
void SchInfo::tvwHierStructure_NodeClick(forms::TreeView::Node* node) {
    ClearItemDetails();
    designinfo::HierNodeTexts texts;
    texts.subComponent = "Schematic Component with Sub Circuit";
    texts.current = "Current Hierarchy";
    ShowHierNode(node, texts, [this](const QString& name) { ShowHierCompDetails(name); });
}

// ---- details

void SchInfo::ClearItemDetails() {
    ClearDetails(CurrentTab == 8 ? *lvwHierInfo : *lvwInfo);
}

void SchInfo::ShowSchCompDetails(const QString& name) {
    ClearItemDetails();
    schCompDetails(name, *lvwInfo);
}

// Does not clear the list itself: the node click that leads here has already done so.
void SchInfo::ShowHierCompDetails(const QString& name) {
    schCompDetails(name, *lvwHierInfo);
}

// Common to the schematic tab and the hierarchy tree; the caller chooses the list. The component
// is found by name in view 0, the schematic one, and its record is left in CompRec for the status
// panels.
void SchInfo::schCompDetails(const QString& name, forms::ListView& list) {
    CompName = name;
    int32_t status = 1;
    shared::FindComponentByName(status, 0, CompId, CompName);
    // A record the kernel cannot read is as good as not found: no stale values are shown.
    if (status != 0 || C_ReadComponent(CompId, CompRec) == 0) {
        host_.ShowKernelError(23, CompName);
        return;
    }
    ShowComponentPanels(CompRec);
    addPinRows(list, 0, CompId);
    // FormUpdate leaves early on the hierarchy tab and misses the fit that SelectListItemByName
    // makes for the others, so the new rows are fitted here.
    if (&list == lvwHierInfo.data()) FitDetailColumns();
}

// Adds a row for each connected pin of a component, with its net and connection state. View 1
// reads layout entries, any other value schematic ones. Pins are read from 1 upward until a read
// fails; a pin without a node gets no row.
void SchInfo::addPinRows(forms::ListView& list, int32_t view, int32_t comp) {
    const bool layout = view == 1;
    // The node look-ups below take no view argument, so this object has to live until the loop
    // ends.
    designinfo::NodeViewScope nodes(view);
    HiddenWhileFilled hidden(&list);
    KEntryRecord entry;
    for (int32_t pin = 1; (layout ? L_ReadEntry : C_ReadEntry)(comp, pin, entry) != 0; ++pin) {
        int32_t net = 0;
        const int32_t node = N_FindCompEntry(comp, pin, net);
        if (node == 0) continue;
        forms::ListView::Item& row =
            list.Add(QString(), layout ? shared::EntryPinName(1, comp, pin) : text(entry.attrText));
        const QString netName = KernelName(N_Net(net));
        row.setSubItems(1, netName);
        KNodeRecord nrec;
        if (N_ReadNode(net, node, nrec) == 0) {
            host_.ShowKernelError(26, netName + u'/' + QString::number(pin));
            // Stops at the first unreadable node; the rows added so far stay, this one without a
            // connection state.
            break;
        }
        // Each side of a node has its own connected flag.
        SetConnectionCell(row, 2, (nrec.status & (layout ? 4 : 2)) != 0);
    }
}

void SchInfo::ShowLayCompDetails(const QString& name) {
    ClearItemDetails();
    LayCompName = name;
    int32_t status = 1;
    shared::FindComponentByName(status, 1, LayCompId, LayCompName);
    if (status != 0 || L_ReadComponent(LayCompId, LayCompRec) == 0) {
        host_.ShowKernelError(23, LayCompName);
        return;
    }
    const QString none = shared::Msg(ctx_, "none", "99958");
    staStatus->panel(2)->setText(shared::Msg(ctx_, "Part: ", "99546") +
                                 (LayCompRec.partId ? KernelName(D_Device(LayCompRec.partId)) : none) + kGap);
    staStatus->panel(3)->setText(shared::Msg(ctx_, "Package: ", "99802") +
                                 (LayCompRec.packageId ? KernelName(S_Symbol(LayCompRec.packageId)) : none) +
                                 kGap);
    addPinRows(*lvwInfo, 1, LayCompId);
}

void SchInfo::ShowPartDetails(const QString& name) {
    ClearItemDetails();
    int32_t part = 0;
    if (!FindPart(name, part)) return;
    HiddenWhileFilled hidden(lvwInfo);
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    // pos is the search position in the schematic component map and has to be kept between calls.
    // A result of 0 ends the loop; a negative one is skipped.
    while (const int32_t c = C_SearchDevice(pos, part)) {
        if (c < 1) continue;
        KComponentRecord rec;
        C_ReadComponent(c, rec);
        FillPartUseRow(lvwInfo->Add(QString(), text(rec.name)), rec);
    }
    ShowPartPanel(part);
}

// Lists the layout components that use a package, each with its part. Packages are looked up with
// kind 1, while ShowSymbolDetails uses 0 for schematic symbols.
void SchInfo::ShowPackageDetails(const QString& name) {
    ClearItemDetails();
    int32_t package = 0;
    if (!FindSymbol(1, name, package)) return;
    HiddenWhileFilled hidden(lvwInfo);
    int32_t pos = OM_GetFirst(DB_LayCompMap());
    while (const int32_t c = L_SearchSymbol(pos, package)) {
        if (c < 1) continue;
        KLayoutCompRecord rec;
        L_ReadComponent(c, rec);
        forms::ListView::Item& row = lvwInfo->Add(QString(), text(rec.name));
        KDeviceRecord dev;
        // A component whose part cannot be read keeps its row and shows \"None\".
        row.setSubItems(1, D_ReadDevice(rec.partId, dev) != 0 ? text(dev.name) : QStringLiteral("None"));
    }
    if (package > 0)
        staStatus->panel(2)->setText(shared::Msg(ctx_, "No. of Pins : ", "991496") +
                                     QString::number(OA_GetCount(S_SymbolEntryArray(package))) + kGap);
}

void SchInfo::ShowSymbolDetails(const QString& name) {
    ClearItemDetails();
    int32_t symbol = 0;
    if (!FindSymbol(0, name, symbol)) return;
    HiddenWhileFilled hidden(lvwInfo);
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    // Zeroed first, so if the read leaves the record untouched the model code panel shows 0 and
    // not leftover memory.
    KSymbolRecord sym{};
    S_ReadSymbol(symbol, sym);
    staStatus->panel(3)->setText(shared::Msg(ctx_, "MM Model Code : ", "13379") +
                                 QString::number(sym.simCode) + kGap);
    while (const int32_t c = C_SearchSymbol(pos, symbol)) {
        if (c < 1) continue;
        KComponentRecord rec;
        C_ReadComponent(c, rec);
        FillSymbolUseRow(lvwInfo->Add(QString(), text(rec.name)), rec);
    }
    if (symbol > 0)
        staStatus->panel(2)->setText(shared::Msg(ctx_, "Number of Entries : ", "991497") +
                                     QString::number(OA_GetCount(S_SymbolEntryArray(symbol))) + kGap);
}

// Lists the nodes of a net, one row per node with its layout side on the left and its schematic
// side on the right. A side that is absent or unreadable is marked not applicable in grey, so the
// other side still appears.
void SchInfo::ShowNetDetails(const QString& name) {
    ClearItemDetails();
    int32_t net = 0;
    KNetRecord nrec;
    if (!ReadNet(name, net, nrec)) return;
    // Bit 2 is tested first and wins: a status of 6 has both bits set and shows as Pwr/Gnd, not as
    // Named.
    const QString kind = (nrec.status & 2)   ? shared::Msg(ctx_, "Pwr/Gnd", "991086")
                         : (nrec.status & 4) ? shared::Msg(ctx_, "Named", "99915")
                                             : shared::Msg(ctx_, "UnNamed", "991365");
    staStatus->panel(2)->setText(shared::Msg(ctx_, "Net Status: ", "99926") + kind + kGap);
    const QString na = shared::Msg(ctx_, "Not Applicable", "13415");
    HiddenWhileFilled hidden(lvwInfo);
    // Both sides of every node are read: neither view is chosen here.
    const int32_t map = N_NodeMap(net);
    int32_t pos = OM_GetFirst(map);
    while (const int32_t node = OM_SearchMask(map, pos, 0, 0)) {
        KNodeRecord rec;
        if (N_ReadNode(net, node, rec) == 0) {
            host_.ShowKernelError(26, name + QStringLiteral("/ ") + QString::number(node));
            break;
        }
        KLayoutCompRecord lay;
        // Both layout branches add the row, so the schematic half below always has one to write
        // to.
        forms::ListView::Item* row = nullptr;
        if (rec.layComp != 0 && L_ReadComponent(rec.layComp, lay) > 0) {
            row = &lvwInfo->Add(QString(), text(lay.name));
            row->setSubItems(1, shared::EntryPinName(1, rec.layComp, rec.layEntry));
            SetConnectionCell(*row, 2, (rec.status & 4) != 0);
        } else {
            row = &lvwInfo->Add(QString(), na);
            row->setSubItemForeColor(0, kGrey);  // the first column only
        }
        KComponentRecord sch;
        if (rec.schComp != 0 && C_ReadComponent(rec.schComp, sch) > 0) {
            row->setSubItems(3, text(sch.name));
            KEntryRecord entry;
            // The pin text belongs to the symbol, so it is read through the component's symbolId
            // with the node's entry number. A failed read greys that one cell and keeps the
            // component name.
            if (S_ReadEntry(sch.symbolId, rec.schEntry, entry) != 0) {
                row->setSubItems(4, text(entry.attrText));
            } else {
                row->setSubItems(4, na);
                row->setSubItemForeColor(4, kGrey);
            }
            // Bit 2 is the schematic side's connected flag and bit 4 the layout side's, as in
            // addPinRows.
            SetConnectionCell(*row, 5, (rec.status & 2) != 0);
        } else {
            row->setSubItems(3, na);
            row->setSubItemForeColor(3, kGrey);
        }
    }
}

void SchInfo::ShowBusDetails(const QString& name) {
    ClearItemDetails();
    ShowBusMembers(name);
}

// ---- in-place refresh

void SchInfo::UpdateSchComponents(const QString& command) {
    struct Command {
        const char* name;
        int tab;
        const char *title, *titleNo, *label, *labelNo;
    } const commands[] = {
        {"UPDATE_SCHCOMP", 2, "Schematic Components Informations", "13422",
         "Schematic Components : ", "13429"},
        {"UPDATE_NET", 6, "Nets Informations", "13426", "Nets : ", "13141"},
        {"UPDATE_BUS", 7, "Buses Informations", "13427", "Buses : ", "99273"},
    };
    const Command* c = nullptr;
    for (const Command& k : commands)
        if (command == QLatin1String(k.name)) c = &k;
    if (!c || CurrentTab != c->tab) return;
    setCaption(shared::Msg(ctx_, "Schematic Editor", "991155") + QStringLiteral(" : ") +
               shared::Msg(ctx_, c->title, c->titleNo));
    ListRefilling = true;
    if (!circuitShown()) {
        FillItemList({});
    } else {
        fillList(c->tab);
    }
    ListRefilling = false;
    const int count = F_List->ListCount();
    staStatus->panel(1)->setText(shared::Msg(ctx_, c->label, c->labelNo) + (count < 0 ? "" : " ") +
                                 QString::number(count) + kGap);
    if (count == 0) return;
    // Rows may have moved, so entries are selected again by id, not by position; an id no longer
    // listed is passed over. The flag matters here: without it the selection signal would run
    // F_List_Click, which clears SelectedIds while this loop is walking it.
    ListRefilling = true;
    for (const int32_t id : SelectedIds)
        for (int i = 0; i < count; ++i)
            if (F_List->ItemData(i) == id) {
                F_List->setSelected(i, true);
                break;
            }
    // The details may have changed even if the row number has not, so the shown index is dropped
    // to force F_List_Click to read them again.
    ShownIndex = -99;
    ListRefilling = false;
    F_List_Click();
}

// ---- opening and closing

SchInfo& ShowDesignInfo(SimWindowApi& api) {
    shared::ModuleContext& ctx = api.context();
    if (SchInfo* open = ctx.forms().find<SchInfo>()) {
        open->show();
        open->raise();
        open->activateWindow();
        return *open;
    }
    // The window outlives the browser: it unloads it when it goes (CloseDesignInfo).
    const std::shared_ptr<designinfo::DesignInfoHost> host(&api.designInfoHost(),
                                                           [](designinfo::DesignInfoHost*) {});
    return designinfo::ShowInfoWindow<SchInfo>(host, nullptr, api.widget());
}

// Does nothing when the window is not open, so it can be called on any shutdown path.
void CloseDesignInfo(SimWindowApi& api) {
    if (SchInfo* open = api.context().forms().find<SchInfo>()) api.context().forms().unload(*open);
}

}  // namespace oxl::mixsim
