// The node set-up dialog of code-model elements.
#include "spice/dialogs/SPICMNOD.h"

#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/spicedata/records.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace sd = spicedata;
namespace sm = spicemodels;

namespace {
// Edits the set-up of each node of an element: its modifier, its negation and, for digital nodes,
// its bridge model. Form_Load copies e_.Nodes into nodes, and defs holds the matching definitions
// at the same index; grid row k belongs to index k - 1 because row 0 is the header. F_PNode_Click
// keeps the chosen row in nodeRow, the buttons change that entry of nodes, and ShowNodeRow redraws
// it. F_Accept_Click writes the copy back to e_, while F_Cancel_Click leaves e_.Nodes as it was.
constexpr int kBridgeCol = 3;
}  // namespace

SPICMNOD::SPICMNOD(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e)
    : DialogForm(ctx, QStringLiteral("SPICMNOD")), ctx_(ctx), m_(m), e_(e) {}

QString SPICMNOD::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICMNOD::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(10200), forms::twipsToPixels(6600));
    setBorderStyle(3);
    F_PNode = makeControl<forms::O2kGrid>(*this, nullptr, "F_PNode", {120, 120, 6000, 2760});
    Label1 = makeControl<QLabel>(*this, nullptr, "Label1", {6300, 120, 3700, 285},
                                 QStringLiteral("Select Modifier: "), "34238");
    F_Netlist = makeControl<forms::ListBox>(*this, nullptr, "F_Netlist", {6300, 440, 3780, 1500});
    F_Add = makeControl<QPushButton>(*this, nullptr, "F_Add", {6300, 2040, 1800, 375},
                                     QStringLiteral("Set Modifier"), "34250");
    F_Delete = makeControl<QPushButton>(*this, nullptr, "F_Delete", {8280, 2040, 1800, 375},
                                        QStringLiteral("Delete Modifier"), "3490");
    F_BrglistLabel = makeControl<QLabel>(*this, nullptr, "F_BrglistLabel", {120, 3000, 4000, 285},
                                         QStringLiteral("Select Bridge Model:"), "34353");
    F_Brglist = makeControl<forms::O2kGrid>(*this, nullptr, "F_Brglist", {120, 3320, 9960, 2500});
    F_ChangeBridge = makeControl<QPushButton>(*this, nullptr, "F_ChangeBridge", {120, 6000, 1800, 375},
                                              QStringLiteral("Change Bridge"), "34343");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {7380, 6000, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {8820, 6000, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    for (QPushButton* b :
         {F_Add.data(), F_Delete.data(), F_ChangeBridge.data(), F_Accept.data(), F_Cancel.data()})
        b->setAutoDefault(false);
    // Sorting breaks the link between a list row and its index in NodeModifiers, which is why
    // F_Netlist_Click reads the modifier from the row's text.
    F_Netlist->setSorted(true);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICMNOD::connectHandlers() {
    connect(F_PNode, &forms::O2kGrid::CellClick, this, [this] { F_PNode_Click(); });
    connect(F_Netlist, &forms::ListBox::itemSelectionChanged, this, [this] { F_Netlist_Click(); });
    connect(F_Brglist, &forms::O2kGrid::CellClick, this,
            [this] { F_Brglist->setRowHighlight(F_Brglist->Row() < 1 ? 0 : 1); });
    connect(F_Add, &QPushButton::clicked, this, [this] { F_Add_Click(); });
    connect(F_Delete, &QPushButton::clicked, this, [this] { F_Delete_Click(); });
    connect(F_ChangeBridge, &QPushButton::clicked, this, [this] { F_ChangeBridge_Click(); });
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
}

void SPICMNOD::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    forms::O2kGrid& g = *F_PNode;
    g.setCols(4);
    g.setFixedRows(1);
    g.setRows(2);
    g.setColWidth(0, 2400);
    g.setColWidth(1, 900);
    g.setColWidth(2, 700);
    g.setColWidth(kBridgeCol, 2400);
    g.setColAlignment(0, 1);
    g.setColAlignment(1, 4);
    g.setColAlignment(2, 4);
    g.setTextMatrix(0, 0, msg("Node", "99947"));
    g.setTextMatrix(0, 1, msg("Mod.", "34161"));
    g.setTextMatrix(0, 2, msg("Neg.", "34169"));
    g.setTextMatrix(0, kBridgeCol, msg("Bridge Model Reference", "34347"));
    forms::O2kGrid& b = *F_Brglist;
    b.setCols(2);
    b.setFixedRows(1);
    b.setRows(2);
    b.setColWidth(0, 2600);
    b.setColWidth(1, 6000);
    b.setTextMatrix(0, 0, msg("Model Parameters Lib.Name", "34346"));
    b.setTextMatrix(0, 1, msg("Description", "99542") + QStringLiteral("    "));
    for (QPushButton* p : {F_Add.data(), F_Delete.data(), F_ChangeBridge.data()}) p->setVisible(false);

    setCaption(msg("Nodes Setup - ", "34191") + e_.instanceName() + QStringLiteral(" [") + e_.ComponentName +
               u']');
    // Names, directions and digital flags come from the element kind; the stored set-up is the opener's.
    defs.clear();
    sd::ReadComponentSpiceDef(e_.ComponentId, def_, defs);
    if (!defs.empty()) defs.erase(defs.begin());  // entry 0 is no node
    // With the leading entry gone, defs[i] describes nodes[i]. The resize gives both the same
    // length, so BridgeText and ShowNodeRow can index defs for each node; a node without a
    // definition gets a default one, and surplus definitions are dropped.
    defs.resize(e_.Nodes.size());
    int32_t status = 1;
    sd::ReadInsertedBridges(status, design_);
    nodes = e_.Nodes;
    // Settled before the rows are drawn, because ShowNodeRow fills the bridge column only when it
    // is set. One digital node is enough; with none, the column and the bridge list are taken away
    // below.
    hasDigital = false;
    for (const sd::NodeDefinition& d : defs)
        if (d.Digital == 1) hasDigital = true;
    if (nodes.empty()) {
        for (int c = 0; c < g.Cols(); ++c) g.setTextMatrix(1, c, QString());
    }
    for (int k = 1; k <= static_cast<int>(nodes.size()); ++k) ShowNodeRow(k, true);
    {
        const QSignalBlocker quiet(F_Netlist.data());
        F_Netlist->clear();
        // The tab separates the name from the description; F_Netlist_Click cuts the entry there.
        for (const sm::ModifierRec& r : sd::ProfileTables().NodeModifiers)
            F_Netlist->AddItem(r.Name.trimmed() + u'\t' + r.Description.trimmed());
        F_Netlist->setCurrentRow(-1);
    }
    if (!hasDigital) {
        F_Brglist->setVisible(false);
        F_BrglistLabel->setVisible(false);
        g.setCols(3);
        F_Netlist->resize(F_Netlist->width(), F_Netlist->height() * 2);
    } else {
        models = LoadBridgeModels();
        for (size_t i = 0; i < models.size(); ++i) {
            b.setRows(static_cast<int>(i) + 2);
            b.setRow(static_cast<int>(i) + 1);
            b.setTextMatrix(static_cast<int>(i) + 1, 0, models[i].Name);
            b.setTextMatrix(static_cast<int>(i) + 1, 1, models[i].Description);
        }
    }
    selectedModifier.clear();
    // Opens as if the first node's name had been clicked, which shows the modifier buttons. Column
    // 2 would not do, since a click there toggles Inverted. With no nodes the handler returns at
    // once and the buttons stay hidden.
    g.setRow(1);
    g.setCol(0);
    F_PNode_Click();
}

// Gives the bridge text of row k, counted from 1. The node's own bridge wins; without one, the
// element definition's bridge is used, or the design's where that is blank. With a blank
// InputBridge, a design AdcBridge A and an OutputBridge D, direction 1 shows A, direction 2 shows
// D and direction 3 shows A:D. Another direction gives an empty text.
QString SPICMNOD::BridgeText(int k) const {
    const sd::NodeDefinition& d = defs[static_cast<size_t>(k) - 1];
    if (d.Digital != 1) return msg("Analog Node", "34352");
    const QString own = nodes[static_cast<size_t>(k) - 1].Bridge.trimmed();
    if (!own.isEmpty()) return own;
    const QString adc =
        def_.InputBridge.trimmed().isEmpty() ? design_.AdcBridge.trimmed() : def_.InputBridge.trimmed();
    const QString dac =
        def_.OutputBridge.trimmed().isEmpty() ? design_.DacBridge.trimmed() : def_.OutputBridge.trimmed();
    switch (d.Direction) {
        case 1:
            return adc;
        case 2:
            return dac;
        case 3:
            return adc + u':' + dac;
        default:
            return {};
    }
}

void SPICMNOD::ShowNodeRow(int row, bool grow) {
    forms::O2kGrid& g = *F_PNode;
    // grow is for the first fill, where each row has to be added before its cells are set; later
    // redraws pass false.
    if (grow) g.setRows(row + 1);
    const NodeMapEntry& n = nodes[static_cast<size_t>(row) - 1];
    g.setTextMatrix(row, 0, defs[static_cast<size_t>(row) - 1].Name.trimmed());
    // Pads or cuts to exactly five characters: "ab" becomes "ab" and three spaces.
    g.setTextMatrix(row, 1, n.PortPrefix.leftJustified(5, u' ', true));
    g.setTextMatrix(row, 2, n.Inverted == 1 ? msg("Yes", "991426") : msg("No ", "99938"));
    if (hasDigital) g.setTextMatrix(row, kBridgeCol, BridgeText(row));
}

// Tells whether nodeRow is a real node that is now scrolled into view, so a button cannot change a
// node the user no longer sees.
bool SPICMNOD::nodeRowInView() const {
    const forms::O2kGrid& g = *F_PNode;
    if (nodeRow < 1 || nodeRow > static_cast<int>(nodes.size())) return false;
    const int rowHeight = std::max(1, g.RowHeight(1));
    // The height in pixels times 15 gives twips: 184 pixels are 2760 twips, and with rows of 240
    // that is 11 whole rows, less 2 gives 9. With TopRow 3, rows 3 to 11 pass the test below.
    const int visible = g.height() * 15 / rowHeight - 2;  // RowHeight is in twips
    if (visible <= 0) return true;                        // a grid not laid out yet shows its first rows
    const int top = g.TopRow();
    return nodeRow >= top && nodeRow < top + visible;
}

// Remembers the row for the buttons and shows those that fit the column: the modifier buttons for
// name or modifier, the bridge button for the bridge column, and none for the negation column,
// where the click itself makes the change. A click on the header or below the last node changes
// nothing, so nodeRow keeps its last valid value.
void SPICMNOD::F_PNode_Click() {
    forms::O2kGrid& g = *F_PNode;
    const int row = g.Row();
    if (row < 1 || row > static_cast<int>(nodes.size())) return;
    nodeRow = row;
    const int col = g.Col();
    if (col <= 1) {
        g.setCol(1);
        F_Add->setVisible(true);
        F_Delete->setVisible(true);
        F_ChangeBridge->setVisible(false);
    } else if (col == 2) {
        NodeMapEntry& n = nodes[static_cast<size_t>(row) - 1];
        n.Inverted = n.Inverted == 1 ? 0 : 1;
        ShowNodeRow(row, false);
        g.setCol(2);
        for (QPushButton* p : {F_Add.data(), F_Delete.data(), F_ChangeBridge.data()}) p->setVisible(false);
    } else {
        g.setCol(kBridgeCol);
        F_Add->setVisible(false);
        F_Delete->setVisible(false);
        F_ChangeBridge->setVisible(true);
    }
}

void SPICMNOD::F_Netlist_Click() {
    const int i = F_Netlist->ListIndex();
    if (i < 0 || !F_Netlist->Selected(i)) return;
    const QString entry = F_Netlist->List(i);
    if (entry.contains(u'\t')) selectedModifier = entry.section(u'\t', 0, 0);
}

void SPICMNOD::F_Add_Click() {
    if (!nodeRowInView() || selectedModifier.isEmpty()) return ctx_.ui().beep();
    nodes[static_cast<size_t>(nodeRow) - 1].PortPrefix = selectedModifier.leftJustified(5, u' ', true);
    ShowNodeRow(nodeRow, false);
    F_PNode->setCol(1);
}

void SPICMNOD::F_Delete_Click() {
    if (!nodeRowInView()) return ctx_.ui().beep();
    nodes[static_cast<size_t>(nodeRow) - 1].PortPrefix = QString(5, u' ');
    ShowNodeRow(nodeRow, false);
    F_PNode->setCol(1);
}

void SPICMNOD::F_ChangeBridge_Click() {
    forms::O2kGrid& b = *F_Brglist;
    if (!nodeRowInView() || b.Row() < 1) return ctx_.ui().beep();
    const QString name = b.TextMatrix(b.Row(), 0).trimmed().toUpper();
    const qsizetype hash = name.indexOf(u'#');
    // The part before # is the code: "ABC#X1" gives "ABC". The test turns down a name without #
    // (-1) and one that starts with it (0).
    if (hash < 1) return ctx_.ui().beep();
    const QString code = name.left(hash);
    const sm::Profiles& t = sd::ProfileTables();
    // The two-node kinds of that code model: the profiles list a plain bridge kind before the code model of
    // the same name; a bridge fits when one of them has the wanted side.
    std::vector<std::pair<const sm::NodeDefRec*, const sm::NodeDefRec*>> kinds;
    for (const sm::ElementKindRec& k : t.ElementKinds) {
        if (k.Code.trimmed().toUpper() != code || k.NodeCount != 2) continue;
        const sm::NodeDefRec* in = sm::row(t.ElementNodeDefs, k.FirstNode);
        const sm::NodeDefRec* out = sm::row(t.ElementNodeDefs, k.FirstNode + 1);
        if (in && out) kinds.emplace_back(in, out);
    }
    if (kinds.empty()) return ctx_.ui().beep();
    const sd::NodeDefinition& d = defs[static_cast<size_t>(nodeRow) - 1];
    NodeMapEntry& n = nodes[static_cast<size_t>(nodeRow) - 1];
    const int digital = d.Digital == 1 ? 1 : 0;
    auto signal = [](const sm::NodeDefRec* r) { return r->Signal == 1 ? 1 : 0; };
    auto fits = [&](auto test) {
        for (const auto& k : kinds)
            if (test(k.first, k.second)) return true;
        return false;
    };
    switch (d.Direction) {
        case 1:
            // A bridge feeds an input node from its own output side, so that side must be an
            // output with the node's signal type.
            if (!fits([&](auto*, auto* out) { return out->Direction == 2 && signal(out) == digital; })) {
                ShowKernelError(ctx_, m_, 311, QStringLiteral(": ") + d.Name.trimmed());
                return ctx_.ui().beep();
            }
            n.Bridge = name;
            break;
        case 2:
            // An output node drives the bridge, so here it is the bridge's input side that has to
            // match.
            if (!fits([&](auto* in, auto*) { return in->Direction == 1 && signal(in) == digital; })) {
                ShowKernelError(ctx_, m_, 312, QStringLiteral(": ") + d.Name.trimmed());
                return ctx_.ui().beep();
            }
            n.Bridge = name;
            break;
        case 3: {
            // A node of direction 3 stores both halves, input side first. The starting point is
            // the text on show, which includes defaults, so the half that is not replaced is kept:
            // A:D with a new output bridge X#1 becomes A:X#1, and A is from then on the node's own
            // rather than a default.
            const QString shown = F_PNode->TextMatrix(nodeRow, kBridgeCol);
            const qsizetype colon = shown.indexOf(u':');
            QString adc = colon >= 0 ? shown.left(colon) : QString();
            QString dac = colon >= 0 ? shown.mid(colon + 1) : QString();
            // A bridge from digital to analog serves the output side.
            if (fits([&](auto* in, auto* out) { return signal(in) == 1 && signal(out) != 1; }))
                dac = name;
            else
                adc = name;
            n.Bridge = adc + u':' + dac;
            break;
        }
        default:
            return ctx_.ui().beep();
    }
    ShowNodeRow(nodeRow, false);
}

void SPICMNOD::F_Accept_Click() {
    e_.NodeMapState = 1;
    // e_.Nodes is written here alone in this dialog; the double bound keeps the copy inside both
    // vectors if their sizes differ.
    for (size_t k = 0; k < nodes.size() && k < e_.Nodes.size(); ++k) e_.Nodes[k] = nodes[k];
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

void SPICMNOD::F_Cancel_Click() {
    // The working copy is simply dropped, so e_.Nodes needs no restoring, and acceptedFlag is left
    // untouched.
    e_.NodeMapState = 0;
    ctx_.forms().unload(*this);
}

void SPICMNOD::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

bool EditNodeSetup(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e) {
    return ShowForAccept<SPICMNOD>(ctx, ctx, m, e);
}

}  // namespace oxl::spice
