/*
 * Runs a window with six tabs over a schematic design: a list or tree on the left, the details of
 * the chosen entry on the right. CurTab, 1 to 6, picks the kernel map, texts, columns and layout.
 * A tab change sets it, then rebuilds the columns, refills the left side, and shows and sizes the
 * panes, in that order. FormUpdate reselects the tab's remembered entry, which leads through
 * F_List_Click to the method that fills the details. ListRefilling mutes that path while rows are
 * replaced, and the Last...Index and LastZoomRow fields stop an entry from being handled twice
 * running.
 */
#include "spice/browser/SchInfo.h"

#include <QCursor>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringBuilder>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>

#include "oxlkrn/kernel.h"
#include "oxlkrn/records.h"
#include "platform/compat/codec.h"
#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "shared/family/view_settings.h"
#include "shared/helpers/lookups.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::spice {

namespace {

// Both are in twips, like the other measures in SizeControls.
constexpr double kMinSplit = 2000, kMinRightPane = 2400;

// Each text is paired with the message number that goes with it to shared::Msg. The table is read
// at CurTab - 1, so its order must stay that of the tabs.
struct TabText {
    const char *caption, *captionNo;  // the tab
    const char *title, *titleNo;      // the window caption's part
    const char *label, *labelNo;      // status panel 1
};
const TabText kTabs[6] = {
    {"Circuit elements", "342", "Circuit elements", "34362", "Item(s): ", "4585"},
    {"&Parts", "9932", "Parts informations", "13423", "Parts : ", "3554"},
    {"S&ymbols", "13420", "Symbols informations", "13425", "Symbols : ", "991284"},
    {"&Nets", "9956", "Net map", "99922", "Nets : ", "16147"},
    {"&Buses", "142", "Buses informations", "13427", "Buses : ", "99273"},
    {"&Hierarchy", "1018", "Current hierarchy stack informations", "13430", "", ""},
};

// A null name from the kernel becomes an empty QString, so callers can join the result to other
// text without a check.
QString nameOf(int32_t map, int32_t id) {
    const char* s = O_GetName(OM_Object(map, id));
    return s ? compat::fromAnsi(s) : QString();
}

// Same order as kTabs: entry i colours the picture of tab i + 1.
const QRgb kTabFills[6] = {qRgb(255, 255, 255), qRgb(200, 230, 255), qRgb(255, 240, 180),
                           qRgb(180, 255, 180), qRgb(255, 200, 200), qRgb(255, 128, 128)};

}  // namespace

SchInfo::SchInfo(std::shared_ptr<DesignInfoHost> host)
    : InfoWindow(std::move(host), QStringLiteral("SchInfo")) {}

void SchInfo::createControls() {
    resize(forms::twipsToPixels(7095), forms::twipsToPixels(6135));
    setCaption(QStringLiteral("Maps"));
    setBorderStyle(5);
    createSharedControls();
    cmdSort = forms::makeControl<QPushButton>(*this, nullptr, "cmdSort", {60, 4440, 2370, 315},
                                              QStringLiteral("Sort by OxSpice ID"), "34358");
    imgMisc = new forms::ImageList(this);
    imgMisc->setImageSize(16, 16);
    imgMisc->setUseMaskColor(true);
    // The pictures get the keys "1" to "6", which Form_Load names again when it adds the tabs.
    for (int i = 0; i < 6; ++i)
        imgMisc->Add(designinfo::TabPicture(i + 1, kTabFills[i]), QString::number(i + 1));
    imgHier = new forms::ImageList(this);
    imgHier->setImageSize(16, 16);
    FillHierImages(*imgHier);
}

void SchInfo::connectHandlers() {
    connectSharedHandlers();
    connect(tabInfo, &forms::TabStrip::Click, this, [this] { tabInfo_Click(); });
    connect(tvwHierStructure, &forms::TreeView::NodeClick, this,
            [this](forms::TreeView::Node* n) { tvwHierStructure_NodeClick(n); });
    connect(cmdSort, &QPushButton::clicked, this, [this] { cmdSort_Click(); });
    // The current row also changes when code moves it, so filling or reselecting reaches
    // F_List_Click just as a mouse click does. ListRefilling is there to hold that back.
    connect(F_List, &forms::ListBox::currentRowChanged, this, [this](int) { F_List_Click(); });
    connect(F_List, &forms::ListBox::itemDoubleClicked, this, [this] { F_List_DblClick(); });
    connect(lvwInfo, &QAbstractItemView::clicked, this, [this] { lvwInfo_Click(); });
}

// Sets the tabs up once and then goes through the same column and fill steps as a tab change,
// starting with tab 1.
void SchInfo::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    LastElementLine.clear();
    LastPartName.clear();
    LastSymbolName.clear();
    LastNetLine.clear();
    cmdSort->hide();
    tabInfo->setImageList(imgMisc);
    // The tab keys run "1A" to "6A"; tabInfo_Click takes the number before the A to find the tab.
    for (int i = 0; i < 6; ++i)
        tabInfo->addTab(QString::number(i + 1) + u'A',
                        shared::Msg(ctx_, kTabs[i].caption, kTabs[i].captionNo), QString::number(i + 1));
    // With CurTab at 0, SizeListColumns and FormUpdate return at once, so a resize while the
    // placement is restored does not touch columns that are not there yet. Tab 1 becomes current
    // after that.
    CurTab = 0;
    RestorePlacements();
    CurTab = 1;
    SetupTabColumns();
    FormUpdate();
}

// Lays out the whole window for a splitter whose left edge is at X, in twips. Both detail lists
// get the same place, whichever is visible, while the left side depends on CurTab.
void SchInfo::SizeControls(double X) {
    const double cw = scaleWidth(), ch = scaleHeight();
    // The right pane's minimum is applied second and so wins in a narrow window: with cw = 4000
    // and X = 1500, X first becomes 2000, then 4000 - 2400 = 1600.
    if (X < kMinSplit) X = kMinSplit;
    if (cw - X < kMinRightPane) X = cw - kMinRightPane;
    const double statusHeight = forms::controlRect(staStatus).height;
    moveCtl(staStatus, 0, ch - statusHeight, cw, statusHeight);
    const double tabHeight = forms::pixelsToTwips(tabInfo->sizeHint().height());
    moveCtl(tabInfo, 0, 60, cw, tabHeight);
    // The panes take the area below the tabs and above the status bar.
    const double CL = 60, CT = std::round(60 + tabHeight + 30);
    // The absolute value, here and in the widths below, keeps a size from going negative when the
    // window is too small for its panes.
    const double CH = std::round(std::abs(ch - statusHeight - 60 - CT));
    SplitterHeight = int32_t(CH);
    SplitterTop = int32_t(CT);
    moveCtl(picSplitter, X, CT, forms::controlRect(picSplitter).width, CH);
    const double LW = std::round(std::abs(X - CL));
    moveCtl(tvwHierStructure, CL, CT, LW, CH);
    const double frameHeight = forms::controlRect(fraFrame).height;
    const double buttonHeight = forms::controlRect(cmdSort).height;
    if (CurTab != 6) {
        // Elements and nets have the sort button between list and frame. The 120 taken off the
        // list gives a gap of 60 above the button and 60 left over below the frame.
        if (CurTab == 1 || CurTab == 4) {
            moveCtl(F_List, CL, CT, LW, std::abs(CH - frameHeight - buttonHeight - 120));
            // The height is read back from the list, so that the button and frame follow the
            // height it really took.
            const double listHeight = forms::controlRect(F_List).height;
            moveCtl(cmdSort, CL, listHeight + CT + 60, LW, buttonHeight);
            moveCtl(fraFrame, CL, listHeight + CT + buttonHeight + 60, LW, frameHeight);
        } else {
            moveCtl(F_List, CL, CT, LW, std::abs(CH - frameHeight));
            moveCtl(fraFrame, CL, forms::controlRect(F_List).height + CT, LW, frameHeight);
        }
        const forms::TwipRect find = forms::controlRect(cboFind);
        // The box keeps its left margin and gets the same one on the right: with LW = 3000 and
        // left = 60 it becomes 2880 wide.
        moveCtl(cboFind, find.left, find.top, std::abs(LW - 2 * find.left), find.height);
    } else {
        moveCtl(F_List, CL, CT, LW, CH);
    }
    const double RL = std::round(X + forms::controlRect(picSplitter).width);
    const double RW = std::round(std::abs(cw - 60 - RL));
    moveCtl(lvwInfo, RL, CT, RW, CH);
    moveCtl(lvwHierInfo, RL, CT, RW, CH);
    // Comes last because the column widths are worked out from the list width set just above.
    SizeListColumns();
}

// Swaps the tree and its detail list against the item list, its detail list and the find frame.
// The sort button is not handled here: tabInfo_Click hides it and SetupTabColumns brings it back
// where it applies.
void SchInfo::ShowTabPanes() {
    const bool tree = CurTab == 6;
    tvwHierStructure->setVisible(tree);
    lvwHierInfo->setVisible(tree);
    F_List->setVisible(!tree);
    lvwInfo->setVisible(!tree);
    fraFrame->setVisible(!tree);
}

void SchInfo::tabInfo_Click() {
    if (isLoading()) return;  // adding the tabs selects the first one
    cmdSort->hide();
    SortMode = 0;
    // The key "4A" gives 4. A key without a number gives 0, which the range check below turns
    // away.
    const int n = tabInfo->tabKey(tabInfo->SelectedItem()).section(u'A', 0, 0).toInt();
    if (n == CurTab || n < 1 || n > 6) return;
    CurTab = n;
    // The order matters: SetupTabColumns empties the details and forgets the last shown row, and
    // FormUpdate then selects an entry and fills them. The other way round, the new details would
    // be wiped.
    SetupTabColumns();
    FormUpdate();
    ShowTabPanes();
    // The splitter stays where it is, but the left side must be laid out again because the sort
    // button and find frame differ from tab to tab.
    SizeControls(forms::controlRect(picSplitter).left);
}

void SchInfo::cmdSort_Click() {
    SortMode = SortMode == 0 ? 1 : 0;
    // The caption offers the other order.
    cmdSort->setText(SortMode == 0 ? shared::Msg(ctx_, "Sort by OxSpice ID", "34358")
                                   : shared::Msg(ctx_, "Sort by Oxlen 2000 Name", "34359"));
    // These two hold whole rows, and the row text changes with the order ("R1 [R57]" against
    // "[R57] R1"), so the old text would no longer match. Emptied, they make FormUpdate select the
    // first row.
    LastElementLine.clear();
    LastNetLine.clear();
    // The same index now stands for another entry; without this F_List_Click would take it as
    // already shown and leave the old details.
    LastShownIndex = -1;
    FormUpdate();
}

// Gives the string itself rather than a copy, because SelectListLine clears it after a miss. Tabs
// 5 and 6 remember nothing and get a scratch string, emptied on each call.
QString& SchInfo::remembered() {
    switch (CurTab) {
        case 1:
            return LastElementLine;
        case 2:
            return LastPartName;
        case 3:
            return LastSymbolName;
        case 4:
            return LastNetLine;
        default:
            noRemembered_.clear();
            return noRemembered_;
    }
}

void SchInfo::DisplayCurHierStructure() {
    designinfo::DisplayCurHierStructure(ctx_, *tvwHierStructure, *imgHier, host_.StackTopName());
}

// Refills the left side for the current tab and selects an entry again. The hierarchy tab builds
// its tree and returns early; the others read one kernel map into the list.
void SchInfo::FormUpdate() {
    if (CurTab < 1 || CurTab > 6) return;
    const TabText& t = kTabs[CurTab - 1];
    const QString prefix = shared::Msg(ctx_, "OxSpice", "10134") + QStringLiteral(" : ");
    setCaption(prefix + shared::Msg(ctx_, t.title, t.titleNo));
    if (CurTab == 6) {
        host_.ReadHierStack();
        DisplayCurHierStructure();
        staStatus->panel(1)->setText(QString());
        return;
    }
    int32_t map = 0;
    switch (CurTab) {
        case 1:
            map = DB_SchCompMap();
            break;
        case 2:
            map = DB_DeviceMap();
            break;
        case 3:
            map = DB_SymbMap();
            break;
        case 4:
            map = DB_NetMap();
            break;
        default:
            map = DB_BusMap();
            break;
    }
    // The former value is put back after the fill, so that a caller that had already muted the
    // list keeps it muted.
    const bool wasIgnoring = ListRefilling;
    ListRefilling = true;
    const int32_t ground = CurTab == 4 ? spicedata::FindGroundNet() : 0;
    const QString pathPrefix = CurTab == 1 ? host_.HierarchyPathPrefix(1) : QString();
    const bool symbols = CurTab == 3;
    // The names go into one buffer; the element and net rows are then written into a second one with
    // their bracketed part, so that the fill makes no string per row.
    forms::ListTexts names;
    // ids[i] belongs to names.at(i). The two must stay in step, since F_List_Click and
    // UpdateSchComponents find an entry's id through its row.
    std::vector<int32_t> ids;
    MapTexts(map, symbols ? 1 : 0, symbols ? 3 : 0, symbols, names, ids);
    if (CurTab != 1 && CurTab != 4) {
        FillItemList(std::move(names), std::move(ids));
    } else {
        // One fill reads each subcircuit's header once, however many components use it; the rows show the
        // kind.
        spicedata::SbcHeaderCache headers;
        headers.KindOnly = true;
        // The kind follows from the tag text alone: each distinct tag is resolved once a fill (a null kind
        // where it cannot be), the other components with it only read their tag. A tag read from a
        // symbol's item list is the same for every component of that symbol: those find their kind by
        // the list, without hashing the text again.
        QHash<QString, QString> kindOfTag;
        QHash<int32_t, QString> kindOfList;
        const QString noKind = QStringLiteral("[]");
        forms::ListTexts texts;
        size_t units = 0;
        // An estimate that spares repeated growth: the length of the names plus, per row, the path
        // prefix and 16 units for brackets, space, kind and digits.
        for (size_t i = 0; i < names.size(); ++i) units += size_t(names.at(i).size());
        texts.reserve(ids.size(), units + ids.size() * size_t(16 + pathPrefix.size()));
        std::u16string row;
        // Appends to the one row buffer, which is cleared for each entry but keeps its memory.
        auto put = [&row](QStringView v) {
            row.append(reinterpret_cast<const char16_t*>(v.utf16()), size_t(v.size()));
        };
        // Writes the digits backwards from the end of the buffer: -42 puts down 2, then 4, then
        // the minus sign. Twelve places are enough for ten digits and a sign. Negating as unsigned
        // also covers the lowest int32_t, whose positive value does not fit the signed type, and
        // the do loop makes 0 come out as "0".
        auto number = [&row](int32_t v) {
            char16_t digits[12];
            char16_t* at = std::end(digits);
            auto u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            do {
                *--at = char16_t(u'0' + u % 10);
                u /= 10;
            } while (u != 0);
            if (v < 0) *--at = u'-';
            row.append(at, std::end(digits));
        };
        for (size_t i = 0; i < ids.size(); ++i) {
            const int32_t id = ids[i];
            const QStringView name = names.at(i);
            row.clear();
            // SortMode decides which end the name goes to. Component 57 named R1, of kind R and
            // with an empty path prefix, reads "R1 [R57]" in mode 0 and "[R57] R1" in mode 1.
            // EntryName relies on this form with one space between the parts.
            if (SortMode == 0) put(name), row.push_back(u' ');
            if (CurTab == 1) {
                const QString* kind = nullptr;
                QString tag;
                bool fromComponent = false;
                int32_t items = 0;
                if (spicedata::ReadSpiceTag(id, tag, fromComponent, items)) {
                    // A tag held by the component itself says nothing about others sharing an item
                    // list, so it skips the list lookup and goes by its text.
                    auto listed = fromComponent ? kindOfList.constEnd() : kindOfList.constFind(items);
                    if (listed != kindOfList.constEnd()) {
                        kind = &*listed;
                    } else {
                        auto it = kindOfTag.constFind(tag);
                        if (it == kindOfTag.constEnd()) {
                            spicedata::SpiceDefinition def;
                            std::vector<spicedata::NodeDefinition> nodes;
                            QString k;
                            if (spicedata::ReadComponentSpiceDef(id, def, nodes, &headers) == 0)
                                k = u'[' % def.Kind.trimmed();
                            // A failed read is stored too, as a null string, so that the next
                            // component with this tag does not try again.
                            it = kindOfTag.insert(tag, k);
                        }
                        // Points into the hash and holds until the next insert there. That is long
                        // enough, as the row is finished within this pass, and the insert below
                        // goes into the other hash.
                        kind = &*it;
                        if (!fromComponent) kindOfList.insert(items, *it);
                    }
                }
                // Without a tag, or with one that gave no kind, the row gets a bare "[]" and no
                // component id.
                if (kind && !kind->isNull()) {
                    put(*kind);
                    put(pathPrefix);
                    number(id);
                    row.push_back(u']');
                } else {
                    put(noKind);
                }
            } else {
                row.push_back(u'[');
                // The ground net is shown as 0, the number SPICE gives the ground node. If the
                // ground net has id 17, its row ends in "[0]", while net 18 keeps "[18]".
                number(id == ground ? 0 : id);
                row.push_back(u']');
            }
            if (SortMode != 0) row.push_back(u' '), put(name);
            texts.append(QStringView(row));
        }
        // Both containers are moved away here and must not be read afterwards; the count below
        // therefore comes from the list.
        FillItemList(std::move(texts), std::move(ids));
    }
    // Done while the list is still muted. It leaves no row current, so that selecting row 0 next
    // counts as a change.
    F_List->setCurrentRow(-1);
    ListRefilling = wasIgnoring;
    staStatus->panel(1)->setText(shared::Msg(ctx_, t.label, t.labelNo) + u' ' +
                                 QString::number(F_List->ListCount()) + QStringLiteral("   "));
    // Buses have no remembered entry, so the first one is taken. It is selected silently and
    // F_List_Click is then called directly, which does not depend on the list reporting the
    // change.
    if (CurTab == 5) {
        if (F_List->ListCount() > 0) {
            ListRefilling = true;
            F_List->setListIndex(0);
            ListRefilling = false;
            F_List_Click();
        }
    } else {
        SelectListLine(remembered());
    }
}

// Selects the row equal to text, ignoring case, or the first row when text is blank. Selecting it
// runs F_List_Click and so fills the details. The result is false when nothing was selected.
bool SchInfo::SelectListLine(const QString& text) {
    // text may be the remembered string itself, which F_List_Click overwrites as soon as a row is
    // selected. The comparisons therefore use this copy.
    const QString u = text.toUpper();
    bool found = false;
    if (u.trimmed().isEmpty()) {
        if (F_List->ListCount() > 0) {
            F_List->setListIndex(0);
            found = true;
        }
    } else {
        for (int i = 0; i < F_List->ListCount(); ++i)
            if (F_List->List(i).toUpper() == u) {
                F_List->setListIndex(i);
                found = true;
                break;
            }
        // A member net remembered from a bus's details is a plain name: it matches the entry's name part.
        for (int i = 0; !found && CurTab == 4 && i < F_List->ListCount(); ++i)
            if (EntryName(F_List->List(i)).toUpper() == u.trimmed()) {
                F_List->setListIndex(i);
                found = true;
            }
    }
    // A miss forgets the entry, so the next fill of this tab starts at the first row instead of
    // searching for it again.
    if (!found) remembered().clear();
    return found;
}

// Takes the name out of a row by splitting at the first space: "N1 [5]" in mode 0 and "[5] N1" in
// mode 1 both give "N1". A row without a space is a plain name and comes back whole.
QString SchInfo::EntryName(const QString& text) const {
    const int p = text.indexOf(u' ');
    if (p < 0) return text;
    return SortMode == 0 ? text.left(p) : text.mid(p + 1);
}

// Shows the details of the current row and remembers it for the next fill. It returns early while
// the list is being refilled, when no row is current, or when the row is the one last shown.
void SchInfo::F_List_Click() {
    if (ListRefilling) return;
    SelectedIds.clear();
    const int index = F_List->ListIndex();
    if (index < 0) return;  // nothing selected: nothing to look up
    // Kept before the check for a repeated row, so that the id is right even when the details are
    // not read again. UpdateSchComponents uses it to find the entry after a refill.
    SelectedIds.push_back(F_List->ItemData(index));
    if (index == LastShownIndex) return;
    // The detail rows are about to be replaced, so a row number remembered from the old ones would
    // wrongly block a double click.
    LastZoomRow = -99;
    const QString text = F_List->List(index);
    const QString name = EntryName(text);
    if (CurTab >= 1 && CurTab <= 5) {
        lvwInfo->setUpdatesEnabled(false);
        switch (CurTab) {
            case 1:
                ShowElementInfo(name);
                // Elements and nets remember the whole row and parts and symbols the name, because
                // the list rows of the latter have no bracketed part to match.
                LastElementLine = text;
                break;
            case 2:
                ShowPartInfo(name);
                LastPartName = name;
                break;
            case 3:
                ShowSymbolInfo(name);
                LastSymbolName = name;
                break;
            case 4:
                ShowNetInfo(name);
                LastNetLine = text;
                break;
            default:
                ShowBusInfo(name);
                break;
        }
        lvwInfo->setUpdatesEnabled(true);
    }
    LastShownIndex = index;
}

// Chooses the list by CurTab, so CurTab must already hold the new tab when this is called.
void SchInfo::ClearInfoLists() {
    ClearDetails(CurTab == 6 ? *lvwHierInfo : *lvwInfo);
}

void SchInfo::tvwHierStructure_NodeClick(forms::TreeView::Node* node) {
    ClearInfoLists();
    ShowHierNode(node, designinfo::HierNodeTexts{}, [this](const QString& name) { ShowComponentInfo(name); });
}

// Shows a component of the hierarchy tab: its panels, then one row for each pin that lies on a
// net. An unknown or unreadable component is reported, and the list stays as the caller left it.
void SchInfo::ShowComponentInfo(const QString& name) {
    int32_t status = 1, id = 0;
    shared::FindComponentByName(status, 0, id, name);
    KComponentRecord rec;
    // A component the kernel cannot read is as good as not found.
    if (status != 0 || id == 0 || C_ReadComponent(id, rec) == 0) {
        host_.ShowKernelError(23, name);
        return;
    }
    ShowComponentPanels(rec);
    // Lives to the end of the method, so the node calls in the loop below run within it.
    designinfo::NodeViewScope view(0);
    lvwHierInfo->setUpdatesEnabled(false);
    KEntryRecord entry;
    // Pins count from 1, and the first number that cannot be read ends the loop.
    for (int32_t pin = 1; C_ReadEntry(id, pin, entry) != 0; ++pin) {
        int32_t net = 0;
        const int32_t node = N_FindCompEntry(id, pin, net);
        if (net == 0 || node == 0) continue;  // a pin on no net gets no row
        const QString netName = nameOf(DB_NetMap(), net);
        // A pin without a name is shown by its number rather than as an empty row.
        forms::ListView::Item& row =
            lvwHierInfo->Add(QString(), entry.attrText && *entry.attrText ? compat::fromAnsi(entry.attrText)
                                                                          : QString::number(pin));
        row.setSubItems(1, netName);
        KNodeRecord nrec;
        // The row with pin and net is already in the list at this point; after the message it
        // stays without a status, and the remaining pins are not read.
        if (N_ReadNode(net, node, nrec) == 0) {
            host_.ShowKernelError(26, netName + QStringLiteral("/ ") + QString::number(pin));
            break;
        }
        SetConnectionCell(row, 2, (nrec.status & 0x02) != 0);
    }
    SizeListColumns();
    lvwHierInfo->setUpdatesEnabled(true);
}

// Zooms on a component. On tab 1 that is the entry of the left list; on tabs 2 to 4 the components
// are in the details, so the selected row there is used. A second double click on the same entry
// does nothing, since LastZoomIndex or LastZoomRow still holds it.
void SchInfo::F_List_DblClick() {
    if (lvwInfo->ItemCount() == 0) return;
    QString name;
    switch (CurTab) {
        case 1: {
            const int i = F_List->ListIndex();
            if (i < 0 || i == LastZoomIndex) return;
            name = EntryName(F_List->List(i));
            LastZoomIndex = i;
            break;
        }
        case 2:
        case 3:
        case 4: {
            forms::ListView::Item* row = lvwInfo->SelectedItem();
            if (!row || row->Index() == LastZoomRow) return;
            // The detail rows of a net begin with the component name in both sort orders, so the
            // first word is taken without asking SortMode. On tabs 2 and 3 SortMode is 0, as a tab
            // change resets it and the sort button is shown on tabs 1 and 4.
            name = CurTab == 4 ? row->Text().section(u' ', 0, 0) : EntryName(row->Text());
            LastZoomRow = row->Index();
            break;
        }
        default:
            return;
    }
    ZoomOnName(name);
}

// Prepares the popup menu for mouse button 2. The name offered for zooming comes from the left
// list on tab 1 and from the selected detail row on tabs 2 to 4; buses and the hierarchy get no
// menu.
void SchInfo::F_List_MouseDown(int Button, int, double, double) {
    if (Button != 2 || F_List->ListCount() == 0) return;
    switch (CurTab) {
        case 1: {
            const int i = F_List->ListIndex();
            if (i < 0) return;
            SetZoomCaption(F_List->List(i).trimmed());
            break;
        }
        case 2:
        case 3:
        case 4: {
            forms::ListView::Item* row = lvwInfo->SelectedItem();
            const QString t = row ? row->Text().trimmed() : QString();
            // An empty row, or one marked as not applicable, names no component to zoom on. On
            // tabs 2 and 3 the menu then stays closed.
            const bool named = !t.isEmpty() && !IsNotApplicable(t);
            if (named)
                SetZoomCaption(t);
            else
                mnuZoom->setVisible(true);
            if (!named && CurTab != 4) return;  // tab 4 shows the menu with the caption it had
            break;
        }
        default:
            return;
    }
    mnuPopMenus->popup(QCursor::pos());
}

void SchInfo::lvwInfo_Click() {
    forms::ListView::Item* row = lvwInfo->SelectedItem();
    if (lvwInfo->ItemCount() == 0 || !row) return;
    // Remembers the member net clicked in a bus's details, so that the nets tab opens on it. The
    // text is a plain name, which SelectListLine finds through its second search.
    if (!row->Text().trimmed().isEmpty() && CurTab == 5) LastNetLine = row->Text();
}

namespace {

struct ColumnText {
    const char *text, *number;
};
// Read at CurTab - 1. The first five sets are for lvwInfo, the last for lvwHierInfo.
// SizeListColumns addresses the columns by position, so a changed set needs a matching case there.
const std::vector<ColumnText> kColumns[6] = {
    {{"Node", ""}, {"Net", ""}},
    {{"Schematic Component", "99460"}, {"Symbol", "991150"}, {"Page", "991009"}, {"Status", "991257"}},
    {{"Schematic Component", "13218"}, {"Part", "99547"}, {"Page", "991009"}},
    {{"Element", "34360"}, {"Description", "99542"}, {"Nodes", "99953"}},
    {{"Net", "99920"}, {"Member", "99880"}},
    {{"Entry Name", "99657"}, {"Net", "99920"}, {"Status", "991257"}},
};

// The marks add up: a vector input node A that is not user defined reads "A - INP (vector)". A
// Direction other than 1, 2 or 3 adds nothing.
QString nodeText(const spicedata::NodeDefinition& n) {
    QString t = n.Name.trimmed();
    if (n.Direction == 1) t += QStringLiteral(" - INP");
    if (n.Direction == 2) t += QStringLiteral(" - OUT");
    if (n.Direction == 3) t += QStringLiteral(" - I/O");
    if (n.Vector != 0) t += QStringLiteral(" (vector)");
    if (n.UserDefined == 1) t += QStringLiteral("(user.def.)");
    return t;
}

QString pinText(const QString& name) {
    return u'\'' + name + QStringLiteral("' ");
}

// Gives the name and number of a net, with 0 for the ground net as in the net list, for example
// "N1 [5] ".
QString netText(int32_t net, int32_t ground) {
    return nameOf(DB_NetMap(), net) + QStringLiteral(" [") + QString::number(net == ground ? 0 : net) +
           QStringLiteral("] ");
}

QString kernelText(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}

}  // namespace

// Prepares the columns, panels and buttons for CurTab and drops the old details. It fills no rows,
// so FormUpdate has to follow.
void SchInfo::SetupTabColumns() {
    ClearInfoLists();
    ResetStatusPanels();
    // No row has index -99, so the next click or double click counts as new even if it lands on
    // the same row number as before the tab change.
    LastShownIndex = LastZoomIndex = LastZoomRow = -99;
    fraFrame->show();
    cboFind->show();
    if (CurTab >= 1 && CurTab <= 5) {
        lvwInfo->clearColumns();
        // 1400 is just a starting width; SizeListColumns works out the real ones.
        for (const ColumnText& c : kColumns[CurTab - 1])
            lvwInfo->addColumn(shared::Msg(ctx_, c.text, c.number), 1400);
        if (CurTab != 5) staStatus->panel(2)->label()->show();
        if (CurTab == 2) staStatus->panel(2)->setText(shared::Msg(ctx_, "Package & Description : ", "14372"));
        if (CurTab == 1 || CurTab == 4) cmdSort->show();
    } else if (CurTab == 6) {
        lvwInfo->hide();
        lvwHierInfo->show();
        lvwHierInfo->clearColumns();
        for (const ColumnText& c : kColumns[5])
            lvwHierInfo->addColumn(shared::Msg(ctx_, c.text, c.number), 1400);
        staStatus->panel(2)->setText(shared::Msg(ctx_, "Part: ", "99546"));
        staStatus->panel(3)->setText(shared::Msg(ctx_, "Symbol: ", "991151"));
        staStatus->panel(4)->setText(shared::Msg(ctx_, "Page: ", "991012"));
        for (int i = 2; i <= 7; ++i) staStatus->panel(i)->label()->show();
        fraFrame->hide();
        cboFind->hide();
    }
    // tabInfo_Click resets SortMode without touching the button, so the caption is brought back
    // into step here.
    if (SortMode == 0 || SortMode == 1)
        cmdSort->setText(SortMode == 0 ? shared::Msg(ctx_, "Sort by OxSpice ID", "34358")
                                       : shared::Msg(ctx_, "Sort by Oxlen 2000 Name", "34359"));
}

// Fits the columns with short contents to their text and gives the rest of the list's width, less
// 90 twips, to the others. The fitted columns must come first, as the rest depends on what they
// took.
void SchInfo::SizeListColumns() {
    if (CurTab < 1 || CurTab > 6) return;
    forms::ListView& list = CurTab == 6 ? *lvwHierInfo : *lvwInfo;
    if (list.columnCount() < int(kColumns[CurTab - 1].size())) return;  // columns not set up yet
    list.setUpdatesEnabled(false);
    const double W = forms::controlRect(&list).width;
    // Columns count from 1 here and from 0 in the list. The width is returned in twips, so that
    // the caller can take it off W.
    auto fit = [&](int c) {
        const int32_t w = CurTab == 6 ? HierDetailColumnWidth(c) : DetailColumnWidth(c);
        list.setColumnWidth(c - 1, forms::twipsToPixels(w));
        return double(w);
    };
    // Never below the list's least column width: a crowded list still gets widths it accepts.
    auto set = [&](int c, double w) {
        list.setColumnWidth(c - 1, std::max(list.header()->minimumSectionSize(),
                                            forms::twipsToPixels(std::abs(std::nearbyint(w)))));
    };
    switch (CurTab) {
        case 1: {
            const double c2 = fit(2);
            set(1, (W - c2) - 90);
            break;
        }
        case 2: {
            const double c2 = fit(2), c3 = fit(3), c4 = fit(4);
            set(1, (W - (c3 + c2 + c4)) - 90);
            break;
        }
        case 3: {
            // The first two columns share the rest equally: with W = 4290 and a third column of
            // 600, r is 3690 and both get (3690 - 90) / 2 = 1800.
            const double r = std::abs(W - fit(3));
            set(1, (r - 90) / 2);
            set(2, (r - 90) / 2);
            break;
        }
        case 4: {
            const double r = std::abs(W - fit(1));
            set(2, (r - 90) / 2);
            set(3, (r - 90) / 2);
            break;
        }
        case 5:
            set(1, std::abs(W - 90) / 2);
            set(2, std::abs(W - 90) / 2);
            break;
        default: {
            const double c1 = fit(1), c3 = fit(3);
            set(2, (W - (c3 + c1)) - 90);
            break;
        }
    }
    list.setUpdatesEnabled(true);
}

// Shows one component: part, symbol and description in the status bar, and a row for each node
// with its net. A SPICE element lists the nodes of its definition, another component its schematic
// pins.
void SchInfo::ShowElementInfo(const QString& name) {
    ClearInfoLists();
    int32_t status = 1, id = 0;
    shared::FindComponentByName(status, 0, id, name);
    KComponentRecord rec;
    if (status != 0 || id == 0 || C_ReadComponent(id, rec) == 0) {
        host_.ShowKernelError(23, name);
        return;
    }
    // An id of 0 means that the component has no part or no symbol, and "None" takes its place in
    // the text.
    QString text =
        rec.partId ? nameOf(DB_DeviceMap(), rec.partId) + u'/' : shared::Msg(ctx_, "None/", "99960");
    text += rec.symbolId ? nameOf(DB_SymbMap(), rec.symbolId) : shared::Msg(ctx_, "None", "99958");
    spicedata::SpiceDefinition def;
    std::vector<spicedata::NodeDefinition> nodes;
    const bool element = spicedata::ReadComponentSpiceDef(id, def, nodes) == 0;
    text += element ? QStringLiteral(" - ") + def.Description.trimmed()
                    : shared::Msg(ctx_, " - not a SPICE element.", "3428");
    staStatus->panel(2)->setText(QStringLiteral("Parts/Symbols : ") + text + QStringLiteral("   "));
    designinfo::NodeViewScope view(0);
    const int32_t ground = spicedata::FindGroundNet();
    // An entry of 0 or less, or one on no net, gives an empty text. The row itself stays, unlike
    // in ShowComponentInfo, which leaves such pins out.
    auto netOf = [&](int32_t entry) {
        int32_t net = 0;
        return entry > 0 && N_FindCompEntry(id, entry, net) != 0 && net != 0 ? netText(net, ground)
                                                                             : QString();
    };
    if (element) {
        for (size_t k = 1; k < nodes.size(); ++k)  // the rows count from 1
            lvwInfo->Add(QString(), nodeText(nodes[k])).setSubItems(1, netOf(nodes[k].Entry));
    } else {
        KEntryRecord entry;
        for (int32_t pin = 1; C_ReadEntry(id, pin, entry) != 0; ++pin)
            lvwInfo->Add(QString(), pinText(kernelText(entry.attrText))).setSubItems(1, netOf(pin));
    }
}

namespace {
// The walk of the components using a part or a symbol, each with its SPICE identifier.
void componentWalk(int32_t (*search)(int32_t&, int32_t), int32_t x, const QString& pathPrefix,
                   const std::function<void(int32_t, const KComponentRecord&, const QString&)>& row) {
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    spicedata::SbcHeaderCache headers;
    // search moves pos on and gives the next component using x; 0 ends the walk, while a negative
    // result is passed over and the walk goes on.
    while (const int32_t c = search(pos, x)) {
        if (c < 0) continue;
        KComponentRecord rec;
        C_ReadComponent(c, rec);
        spicedata::SpiceDefinition def;
        std::vector<spicedata::NodeDefinition> nodes;
        // Component 57 of kind R with an empty path prefix gets " [R57]"; one without a readable
        // definition gets " []". The leading space is where EntryName later cuts the name off.
        const QString id =
            spicedata::ReadComponentSpiceDef(c, def, nodes, &headers) == 0
                ? QStringLiteral(" [") + def.Kind.trimmed() + pathPrefix + QString::number(c) + u']'
                : QStringLiteral(" []");
        row(c, rec, kernelText(rec.name) + id);
    }
}
}  // namespace

// The details are emptied before the lookup, so a part that is not found leaves an empty list and
// not the rows of the one before.
void SchInfo::ShowPartInfo(const QString& name) {
    ClearInfoLists();
    int32_t part = 0;
    if (!FindPart(name, part)) return;
    componentWalk(&C_SearchDevice, part, host_.HierarchyPathPrefix(1),
                  [&](int32_t, const KComponentRecord& rec, const QString& text) {
                      FillPartUseRow(lvwInfo->Add(QString(), text), rec);
                  });
    ShowPartPanel(part);
}

void SchInfo::ShowSymbolInfo(const QString& name) {
    ClearInfoLists();
    int32_t symbol = 0;
    if (!FindSymbol(0, name, symbol)) return;
    // Starts as a failure, so the tag counts as read when the call has set the status to 0.
    int32_t tagStatus = 1;
    SpiceTagRec tag;
    ReadSymbolSpiceTag(tagStatus, symbol, tag);
    QString text;
    if (tagStatus == 0) {
        text = tag.Kind.trimmed();
        // Blank fields are left out: kind X, source LIB and description Amp, with code and variant
        // blank, give "X, LIB, Amp".
        for (const QString& f : {tag.Code, tag.Source, tag.Variant})
            if (!f.trimmed().isEmpty()) text += QStringLiteral(", ") + f.trimmed();
        text += QStringLiteral(", ") + tag.Description.trimmed();
    }
    staStatus->panel(2)->setText(text + QStringLiteral("   "));
    componentWalk(&C_SearchSymbol, symbol, host_.HierarchyPathPrefix(1),
                  [&](int32_t, const KComponentRecord& rec, const QString& text) {
                      FillSymbolUseRow(lvwInfo->Add(QString(), text), rec);
                  });
}

// Shows a net's status and a row for each node that belongs to a schematic component, with the
// component, its description and the node or pin.
void SchInfo::ShowNetInfo(const QString& name) {
    ClearInfoLists();
    int32_t net = 0;
    KNetRecord nrec;
    if (!ReadNet(name, net, nrec)) return;
    // The bit 0x02 is tested first and wins when 0x04 is set as well.
    QString kind = (nrec.status & 0x02)   ? shared::Msg(ctx_, "Pwr/Gnd", "991086")
                   : (nrec.status & 0x04) ? shared::Msg(ctx_, "Named", "99915")
                                          : shared::Msg(ctx_, "Unnamed", "991365");
    // The two bits are read together, both set meaning mixed: a status of 0x64 gives "Named Mixed
    // Analog/Digital".
    switch (nrec.status & 0x60) {
        case 0x20:
            kind += shared::Msg(ctx_, " Analog", "34340");
            break;
        case 0x40:
            kind += shared::Msg(ctx_, " Digital", "34341");
            break;
        case 0x60:
            kind += shared::Msg(ctx_, " Mixed Analog/Digital", "34342");
            break;
        default:
            break;
    }
    staStatus->panel(2)->setText(shared::Msg(ctx_, "Net Status: ", "99926") + kind + QStringLiteral("   "));
    const QString pathPrefix = host_.HierarchyPathPrefix(1);
    // Both sides of a node are read as they are: no node view is chosen.
    const int32_t map = N_NodeMap(net);
    int32_t pos = OM_GetFirst(map);
    // The search moves pos on through the net's nodes and ends at 0.
    while (const int32_t node = OM_SearchMask(map, pos, 0, 0)) {
        KNodeRecord rec;
        if (N_ReadNode(net, node, rec) == 0) {
            host_.ShowKernelError(26, name + QStringLiteral("/ ") + QString::number(node));
            break;
        }
        KComponentRecord comp;
        // A node without a schematic component or entry, or whose component cannot be read, gets
        // no row, and the walk goes on.
        if (rec.schComp == 0 || rec.schEntry == 0 || C_ReadComponent(rec.schComp, comp) == 0) continue;
        spicedata::SpiceDefinition def;
        std::vector<spicedata::NodeDefinition> nodes;
        const bool element = spicedata::ReadComponentSpiceDef(rec.schComp, def, nodes) == 0;
        const QString compName = kernelText(comp.name);
        forms::ListView::Item& row = lvwInfo->Add(
            QString(), element ? compName + QStringLiteral(" [ ") + def.Kind.trimmed() + pathPrefix +
                                     QString::number(rec.schComp) + QStringLiteral("] ")
                               : compName + QStringLiteral(" [] "));
        row.setSubItems(
            1, element ? def.Description.trimmed() : shared::Msg(ctx_, " - not a SPICE element.", "3428"));
        QString nodesText;
        if (element) {
            // Finds the definition's node by the schematic entry it is tied to. If none matches,
            // the cell stays empty.
            for (size_t k = 1; k < nodes.size(); ++k)
                if (nodes[k].Entry == rec.schEntry) {
                    nodesText = nodeText(nodes[k]);
                    break;
                }
        } else {
            KEntryRecord entry;
            nodesText =
                pinText(S_ReadEntry(comp.symbolId, rec.schEntry, entry) != 0 ? kernelText(entry.attrText)
                                                                             : QString());
        }
        row.setSubItems(2, nodesText);
    }
}

void SchInfo::ShowBusInfo(const QString& name) {
    ClearInfoLists();
    ShowBusMembers(name);
}

// Refreshes the list after nets or buses have changed, provided the matching tab is open; other
// commands and tabs are ignored.
void SchInfo::UpdateSchComponents(const QString& command) {
    const bool nets = command == u"UPDATE_NET" && CurTab == 4,
               buses = command == u"UPDATE_BUS" && CurTab == 5;
    if (!nets && !buses) return;
    setCaption(shared::Msg(ctx_, "OxSpice", "10134") + QStringLiteral(" : ") +
               (nets ? shared::Msg(ctx_, "Nets informations", "13426")
                     : shared::Msg(ctx_, "Buses informations", "13427")));
    const int32_t map = nets ? DB_NetMap() : DB_BusMap();
    ListRefilling = true;
    FillItemList(MapEntries(map, 0, 0, false));
    ListRefilling = false;
    const int n = F_List->ListCount();
    staStatus->panel(1)->setText(
        (nets ? shared::Msg(ctx_, "Nets : ", "13141") : shared::Msg(ctx_, "Buses : ", "99273")) + u' ' +
        QString::number(n) + QStringLiteral("   "));
    if (n == 0) return;
    ListRefilling = true;
    // The entry is found again by its id, since its name or row may have changed with the update.
    // This runs muted, so that the details are read once, by the call at the end.
    for (const int32_t id : SelectedIds)
        for (int i = 0; i < n; ++i)
            if (F_List->ItemData(i) == id) {
                F_List->setListIndex(i);
                break;
            }
    // The entry may sit at the same index as before; without the reset F_List_Click would skip it
    // and leave outdated details.
    LastShownIndex = -99;
    ListRefilling = false;
    F_List_Click();
}

SchInfo& ShowSchInfo(const std::shared_ptr<DesignInfoHost>& host, QWidget* owner) {
    return designinfo::ShowInfoWindow<SchInfo>(host, owner);
}

}  // namespace oxl::spice
