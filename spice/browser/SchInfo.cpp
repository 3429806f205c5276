#include "spice/browser/SchInfo.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "oxlkrn/records.h"
#include "platform/compat/codec.h"
#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "shared/helpers/lookups.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"
#include "spice/data/netlist.h"

namespace oxl::spice {

namespace {

constexpr double kMinSplit = 2000, kMinRightPane = 2400;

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

QString nameOf(int32_t map, int32_t id) {
    const char* s = O_GetName(OM_Object(map, id));
    return s ? compat::fromAnsi(s) : QString();
}

QImage tabPicture(int i) {
    static const QRgb fills[6] = {qRgb(255, 255, 255), qRgb(200, 230, 255), qRgb(255, 240, 180),
                                  qRgb(180, 255, 180), qRgb(255, 200, 200), qRgb(255, 128, 128)};
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(qRgb(192, 192, 192));
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(QColor::fromRgb(fills[i]));
    p.drawRect(2, 2, 11, 11);
    p.drawText(QRect(2, 2, 12, 12), Qt::AlignCenter, QString::number(i + 1));
    return img;
}

}  // namespace

SchInfo::SchInfo(std::shared_ptr<DesignInfoHost> host)
    : InfoWindow(std::move(host), QStringLiteral("SchInfo")) {}

void SchInfo::createControls() {
    resize(forms::twipsToPixels(7095), forms::twipsToPixels(6135));
    setCaption(QStringLiteral("Maps"));
    setBorderStyle(5);
    createSharedControls();
    lvwHierInfo->addColumn(QStringLiteral("Entry Name"), 1400);
    lvwHierInfo->addColumn(QStringLiteral("Net"), 1400);
    lvwHierInfo->addColumn(QStringLiteral("Status"), 1400);
    cmdSort = forms::makeControl<QPushButton>(*this, nullptr, "cmdSort", {60, 4440, 2370, 315},
                                              QStringLiteral("Sort by OxSpice ID"), "34358");
    imgMisc = new forms::ImageList(this);
    imgMisc->setImageSize(16, 16);
    imgMisc->setUseMaskColor(true);
    for (int i = 0; i < 6; ++i) imgMisc->Add(tabPicture(i), QString::number(i + 1));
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
    connect(F_List, &QListWidget::currentRowChanged, this, [this](int) { F_List_Click(); });
    connect(F_List, &QListWidget::itemDoubleClicked, this, [this] { F_List_DblClick(); });
}

void SchInfo::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    LastElementLine.clear();
    LastPartName.clear();
    LastSymbolName.clear();
    LastNetLine.clear();
    cmdSort->hide();
    tabInfo->setImageList(imgMisc);
    for (int i = 0; i < 6; ++i)
        tabInfo->addTab(QString::number(i + 1) + u'A',
                        shared::Msg(ctx_, kTabs[i].caption, kTabs[i].captionNo), QString::number(i + 1));
    CurTab = 0;
    RestorePlacements();
    CurTab = 1;
    LastShownIndex = -99;
    cmdSort->show();
    FormUpdate();
}

void SchInfo::SizeControls(double X) {
    const double cw = scaleWidth(), ch = scaleHeight();
    if (X < kMinSplit) X = kMinSplit;
    if (cw - X < kMinRightPane) X = cw - kMinRightPane;
    const double statusHeight = forms::controlRect(staStatus).height;
    moveCtl(staStatus, 0, ch - statusHeight, cw, statusHeight);
    const double tabHeight = forms::pixelsToTwips(tabInfo->sizeHint().height());
    moveCtl(tabInfo, 0, 60, cw, tabHeight);
    // The panes take the area below the tabs and above the status bar.
    const double CL = 60, CT = std::round(60 + tabHeight + 30);
    const double CH = std::round(std::abs(ch - statusHeight - 60 - CT));
    SplitterHeight = int32_t(CH);
    SplitterTop = int32_t(CT);
    moveCtl(picSplitter, X, CT, forms::controlRect(picSplitter).width, CH);
    const double LW = std::round(std::abs(X - CL));
    moveCtl(tvwHierStructure, CL, CT, LW, CH);
    const double frameHeight = forms::controlRect(fraFrame).height;
    const double buttonHeight = forms::controlRect(cmdSort).height;
    if (CurTab != 6) {
        if (CurTab == 1 || CurTab == 4) {
            moveCtl(F_List, CL, CT, LW, std::abs(CH - frameHeight - buttonHeight - 120));
            const double listHeight = forms::controlRect(F_List).height;
            moveCtl(cmdSort, CL, listHeight + CT + 60, LW, buttonHeight);
            moveCtl(fraFrame, CL, listHeight + CT + buttonHeight + 120, LW, frameHeight);
        } else {
            moveCtl(F_List, CL, CT, LW, std::abs(CH - frameHeight));
            moveCtl(fraFrame, CL, forms::controlRect(F_List).height + CT, LW, frameHeight);
        }
        const forms::TwipRect find = forms::controlRect(cboFind);
        moveCtl(cboFind, find.left, find.top, std::abs(LW - 2 * find.left), find.height);
    } else {
        moveCtl(F_List, CL, CT, LW, CH);
    }
    const double RL = std::round(X + forms::controlRect(picSplitter).width);
    const double RW = std::round(std::abs(cw - 60 - RL));
    moveCtl(lvwInfo, RL, CT, RW, CH);
    moveCtl(lvwHierInfo, RL, CT, RW, CH);
}

void SchInfo::ShowTabPanes() {
    const bool tree = CurTab == 6;
    tvwHierStructure->setVisible(tree);
    lvwHierInfo->setVisible(tree);
    F_List->setVisible(!tree);
    lvwInfo->setVisible(!tree);
    fraFrame->setVisible(!tree);
}

void SchInfo::tabInfo_Click() {
    cmdSort->hide();
    SortMode = 0;
    const int n = tabInfo->tabKey(tabInfo->SelectedItem()).section(u'A', 0, 0).toInt();
    if (n == CurTab || n < 1 || n > 6) return;
    CurTab = n;
    LastShownIndex = -99;
    FormUpdate();
    ShowTabPanes();
    if (CurTab == 1 || CurTab == 4) cmdSort->show();
    SizeControls(forms::controlRect(picSplitter).left);
}

void SchInfo::cmdSort_Click() {
    SortMode = SortMode == 0 ? 1 : 0;
    // The caption offers the other order.
    cmdSort->setText(SortMode == 0 ? shared::Msg(ctx_, "Sort by OxSpice ID", "34358")
                                   : shared::Msg(ctx_, "Sort by Oxlen 2000 Name", "34359"));
    LastElementLine.clear();
    LastNetLine.clear();
    LastShownIndex = -1;
    FormUpdate();
}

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
    const bool wasIgnoring = ListRefilling;
    ListRefilling = true;
    F_List->clear();
    cboFind->clear();
    const int32_t ground = CurTab == 4 ? spicedata::FindGroundNet() : 0;
    const QString pathPrefix = CurTab == 1 ? host_.HierarchyPathPrefix(1) : QString();
    QStringList findTexts;
    int32_t pos = OM_GetFirst(map);
    const int32_t a = CurTab == 3 ? 1 : 0, b = CurTab == 3 ? 3 : 0;
    while (const int32_t id = OM_SearchMask(map, pos, a, b)) {
        if (id < 0) continue;
        const QString name = nameOf(map, id);
        if (CurTab == 3 && name.left(7).toUpper() == u"#BULLET") continue;
        QString text = name;
        if (CurTab == 1 || CurTab == 4) {
            QString s;
            if (CurTab == 1) {
                spicedata::SpiceDefinition def;
                std::vector<spicedata::NodeDefinition> nodes;
                s = spicedata::ReadComponentSpiceDef(id, def, nodes) == 0
                        ? u'[' + def.Kind.trimmed() + pathPrefix + QString::number(id) + u']'
                        : QStringLiteral("[]");
            } else {
                s = u'[' + QString::number(id == ground ? 0 : id) + u']';
            }
            text = SortMode == 0 ? name + u' ' + s : s + u' ' + name;
        }
        const int at = F_List->AddItem(text);
        F_List->setItemData(at, id);
        findTexts << text;
    }
    findTexts.sort(Qt::CaseInsensitive);
    cboFind->addItems(findTexts);
    cboFind->setCurrentIndex(-1);
    F_List->setCurrentRow(-1);
    ListRefilling = wasIgnoring;
    staStatus->panel(1)->setText(shared::Msg(ctx_, t.label, t.labelNo) + u' ' +
                                 QString::number(F_List->ListCount()) + QStringLiteral("   "));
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

bool SchInfo::SelectListLine(const QString& text) {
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
    }
    if (!found) remembered().clear();
    return found;
}

void SchInfo::F_List_Click() {
    if (ListRefilling) return;
    SelectedIds.clear();
    const int index = F_List->ListIndex();
    if (index < 0) return;  // nothing selected: nothing to look up
    SelectedIds.push_back(F_List->ItemData(index));
    const QString text = F_List->List(index);
    switch (CurTab) {
        case 1:
            LastElementLine = text;
            break;
        case 2:
            LastPartName = text;
            break;
        case 3:
            LastSymbolName = text;
            break;
        case 4:
            LastNetLine = text;
            break;
        default:
            break;
    }
    LastShownIndex = index;
}

void SchInfo::ClearInfoLists() {
    (CurTab == 6 ? lvwHierInfo : lvwInfo)->Clear();
    for (int i = 2; i <= staStatus->panelCount(); ++i) staStatus->panel(i)->setText(QString());
}

namespace {
// The schematic node view for the length of a read; the user's view comes back on every path.
class SchematicNodeView {
public:
    SchematicNodeView() : previous_(N_SetNodeView(0)) {}
    ~SchematicNodeView() { N_SetNodeView(previous_); }

private:
    int32_t previous_;
};
// The user's circuit comes back on every path.
class KeepCurrentCircuit {
public:
    KeepCurrentCircuit() : hier_(DB_CurHier()) {}
    ~KeepCurrentCircuit() {
        if (hier_ >= 1 && DB_CurHier() != hier_) DB_SetCurHier(hier_);
    }

private:
    int32_t hier_;
};
}  // namespace

void SchInfo::tvwHierStructure_NodeClick(forms::TreeView::Node* node) {
    ClearInfoLists();
    if (!node) return;
    const QString tag = node->Tag.trimmed();
    const int at = tag.indexOf(QStringLiteral("**@##"));
    if (at < 1) return;
    const QString kind = tag.left(at).trimmed();
    QString status;
    if (kind == u"SCOMP" || kind == u"SUBHIER") {
        const int32_t h = tag.mid(at + 5).toInt();
        if (h < 1) return;  // the simulator's flat circuit and bad tags show nothing
        KeepCurrentCircuit keep;
        if (DB_CurHier() != h && DB_SetCurHier(h) == 0) return;
        const QString text = node->Text().trimmed();
        QString name;
        if (kind == u"SUBHIER") {
            status = shared::Msg(ctx_, "Schematic component with Subcircuit", "13436");
            const int paren = text.indexOf(u'(');
            if (paren >= 1) name = text.left(paren).trimmed();
        } else {
            status = shared::Msg(ctx_, "Schematic Component", "13218");
            name = text;
        }
        if (!name.isEmpty()) ShowComponentInfo(name);
    } else if (kind == u"CURHIER") {
        status = shared::Msg(ctx_, "Current hierarchy", "13434");
    } else if (kind == u"HIER") {
        status = shared::Msg(ctx_, "Circuit", "13435");
    } else {
        status = shared::Msg(ctx_, "Unknown", "991361");
    }
    staStatus->panel(1)->setText(status + QStringLiteral("   "));
}

void SchInfo::ShowComponentInfo(const QString& name) {
    int32_t status = 1, id = 0;
    shared::FindComponentByName(status, 0, id, name);
    KComponentRecord rec;
    // A component the kernel cannot read is as good as not found.
    if (status != 0 || id == 0 || C_ReadComponent(id, rec) == 0) {
        host_.ShowKernelError(23, name);
        return;
    }
    const QString gap = QStringLiteral("   ");
    const QString none = shared::Msg(ctx_, "none", "99958");
    staStatus->panel(2)->setText(shared::Msg(ctx_, "Part: ", "99546") +
                                 (rec.partId ? nameOf(DB_DeviceMap(), rec.partId) : none) + gap);
    staStatus->panel(3)->setText(shared::Msg(ctx_, "Symbol: ", "991151") +
                                 (rec.symbolId ? nameOf(DB_SymbMap(), rec.symbolId) : none) + gap);
    const char* page = O_GetName(DB_Page(rec.pageId));
    staStatus->panel(4)->setText(shared::Msg(ctx_, "Page: ", "991012") +
                                 (page ? compat::fromAnsi(page) : QString()) + gap);
    staStatus->panel(5)->setText(gap +
                                 (rec.layoutCompId != 0 ? shared::Msg(ctx_, "Packed", "13414")
                                                        : shared::Msg(ctx_, "Unpacked", "13413")) +
                                 gap);
    staStatus->panel(6)->setText(gap +
                                 ((rec.status & 0x20) ? shared::Msg(ctx_, "Locked", "99855")
                                                      : shared::Msg(ctx_, "Unlocked", "991364")) +
                                 gap);
    staStatus->panel(7)->setText(gap +
                                 ((rec.status & 0x02) ? shared::Msg(ctx_, "Mirrored", "2182")
                                                      : shared::Msg(ctx_, "Standard", "991252")) +
                                 gap);
    SchematicNodeView view;
    lvwHierInfo->setUpdatesEnabled(false);
    KEntryRecord entry;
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
        if (N_ReadNode(net, node, nrec) == 0) {
            host_.ShowKernelError(26, netName + QStringLiteral("/ ") + QString::number(pin));
            break;
        }
        if (nrec.status & 0x02) {
            row.setSubItems(2, shared::Msg(ctx_, "Connected", "13401"));
        } else {
            row.setSubItems(2, shared::Msg(ctx_, "Unconnected", "13412"));
            row.setSubItemForeColor(2, 0xFF0000);
        }
    }
    lvwHierInfo->setUpdatesEnabled(true);
}

void SchInfo::F_List_DblClick() {
    if (CurTab != 1) return;  // the other tabs zoom from their details rows
    const int i = F_List->ListIndex();
    if (i < 0 || i == LastZoomIndex) return;
    QString entry = F_List->List(i);
    // The component's name, without its SPICE identifier, in either order.
    const QString name = (SortMode == 0 ? entry.section(u' ', 0, 0) : entry.section(u' ', 1)).trimmed();
    LastZoomIndex = i;
    if (name.isEmpty() || name.toUpper() == shared::Msg(ctx_, "Not applicable", "13415").trimmed().toUpper())
        return;
    host_.ZoomOnComponent(name);
    activateWindow();
}

SchInfo& ShowSchInfo(const std::shared_ptr<DesignInfoHost>& host, QWidget* owner) {
    return designinfo::ShowInfoWindow<SchInfo>(host, owner);
}

}  // namespace oxl::spice
