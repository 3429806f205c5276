// The code, model and variant picker.
#include "spice/dialogs/SPICECOD.h"

#include <QApplication>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/dialogs/param_grid.h"

namespace oxl::spice {

namespace sd = spicedata;

// Fills `a` step by step and stops at the first record it cannot read, so after a false result `a`
// may already hold the id and the name. Component 0 fails at once. A component whose SPICE
// definition cannot be read still loads: Def is reset and Nodes stays empty, the state in which
// the assignment dialog asks for an element. The result is true only when the symbol id is not 0.
bool LoadAssignData(int32_t component, AssignEdit& a) {
    a.ComponentId = component;
    const int32_t o = component ? C_Component(component) : 0;
    if (!o) return false;
    if (const char* name = O_GetName(o)) a.ComponentName = compat::fromAnsi(name).trimmed();
    KComponentRecord rec{};
    if (!C_ReadComponent(component, rec)) return false;
    a.SymbolId = rec.symbolId;
    std::vector<sd::NodeDefinition> nodes;
    a.Nodes.clear();
    if (sd::ReadComponentSpiceDef(component, a.Def, nodes) == 0)
        a.Nodes.assign(nodes.begin() + (nodes.empty() ? 0 : 1), nodes.end());  // entry 0 is no node
    else
        a.Def = sd::SpiceDefinition{};
    return a.SymbolId != 0;
}

// `row` counts from 1, as F_BrowseList_Click gets it from FindElementKind, and 0 stands for no
// match; a row outside the profile gives an empty list. The nodes of a kind lie in one run:
// FirstNode 10 with NodeCount 3 gives definitions 10, 11 and 12.
std::vector<sd::NodeDefinition> ElementKindNodes(int32_t row) {
    std::vector<sd::NodeDefinition> out;
    const auto& kinds = sd::ProfileTables().ElementKinds;
    if (row < 1 || static_cast<size_t>(row) > kinds.size()) return out;
    const auto& k = kinds[static_cast<size_t>(row) - 1];
    for (int32_t t = 0; t < k.NodeCount; ++t) out.push_back(sd::ElementNodeDefinition(k.FirstNode + t));
    return out;
}

// `a` is held by reference and must outlive the dialog. F_Accept_Click is the one place here that
// writes to it; until then the choice lives in WorkDef and WorkNodes.
SPICECOD::SPICECOD(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a)
    : DialogForm(ctx, QStringLiteral("SPICECOD")), ctx_(ctx), m_(m), a_(a) {}

QString SPICECOD::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICECOD::createControls() {
    using forms::makeControl;
    // Sizes and positions are in twips, and a control inside a frame is placed relative to that
    // frame. The frames start at 120 and are 8760 wide, which leaves 120 of the 9000 free on the
    // right.
    resize(forms::twipsToPixels(9000), forms::twipsToPixels(6900));
    setBorderStyle(3);
    setCaption(msg("OxSpice - Circut Elements", "99600"));
    Frame3D1 = makeControl<QGroupBox>(*this, nullptr, "Frame3D1", {120, 120, 8760, 4500},
                                      QStringLiteral("Select  Element for Symbol: "), "991167");
    F_BrowseList = makeControl<forms::O2kGrid>(*this, Frame3D1, "F_BrowseList", {120, 300, 8520, 3700});
    Label2 = makeControl<QLabel>(*this, Frame3D1, "Label2", {120, 4080, 1600, 285},
                                 QStringLiteral("Total Elements:"), "991327");
    F_Count = makeControl<QLabel>(*this, Frame3D1, "F_Count", {1760, 4080, 900, 285});
    Frame3D2 = makeControl<QGroupBox>(*this, nullptr, "Frame3D2", {120, 4740, 8760, 1380},
                                      QStringLiteral("Current: "), "99499");
    Label3 = makeControl<QLabel>(*this, Frame3D2, "Label3", {120, 300, 1500, 285},
                                 QStringLiteral("Element Code:"), "99646");
    F_CurrentC = makeControl<QLabel>(*this, Frame3D2, "F_CurrentC", {1680, 300, 600, 285});
    Label1 = makeControl<QLabel>(*this, Frame3D2, "Label1", {2400, 300, 900, 285}, QStringLiteral("Model:"),
                                 "99902");
    F_CurrentM = makeControl<QLabel>(*this, Frame3D2, "F_CurrentM", {3360, 300, 1800, 285});
    F_CurrentSML = makeControl<QLabel>(*this, Frame3D2, "F_CurrentSML", {5280, 300, 1700, 285},
                                       QStringLiteral("Specific variant:"), "991243");
    F_CurrentSM = makeControl<QLabel>(*this, Frame3D2, "F_CurrentSM", {7020, 300, 1600, 285});
    F_CurrentName = makeControl<QLabel>(*this, Frame3D2, "F_CurrentName", {120, 700, 8400, 285});
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {6180, 6300, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {7620, 6300, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // Qt makes push buttons in a dialog auto-default, so that Enter can press one of them;
    // switched off, Enter in the grid does not close the dialog by accident.
    for (QPushButton* b : {F_Accept.data(), F_Cancel.data()}) b->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICECOD::connectHandlers() {
    connect(F_BrowseList, &forms::O2kGrid::CellClick, this, [this] { F_BrowseList_Click(); });
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
}

void SPICECOD::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    forms::O2kGrid& g = *F_BrowseList;
    g.setFixedRows(1);
    g.setRows(2);
    SetGridColumns(g, {{700, msg("Code", "99428")},
                       {1800, msg("Model", "99897")},
                       {1400, msg("Variant", "991383")},
                       {4200, msg("Description", "99542")}});
    // Empty WorkNodes means that nothing has been picked, and F_Accept_Click relies on that.
    // WorkDef must be set before FillElementList, which shows it as the current element and looks
    // up its description.
    WorkNodes.clear();
    WorkDef = a_.Def;
    // Hidden during the fill, so that the grid is not repainted for each added row.
    g.setVisible(false);
    FillElementList();
    g.setVisible(true);
}

void SPICECOD::FillElementList() {
    // Qt stacks override cursors, so this call needs the restore at the end of the method; an
    // early return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList lines;
    // The four fields are joined into one text so that a single sort orders by letter, then model
    // code, then variant. Grid rows therefore do not follow the profile's order, and a click has
    // to look its kind up again.
    for (const spicemodels::ElementKindRec& k : sd::ProfileTables().ElementKinds)
        lines << k.Kind.trimmed() + u',' + k.Code.trimmed() + u',' + k.Source.trimmed() + u',' +
                     k.Description.trimmed();
    lines.sort(Qt::CaseInsensitive);  // as a sorted list box orders them
    forms::O2kGrid& g = *F_BrowseList;
    g.setRows(2);
    // The first data row is blanked because it stays in the grid even when the profile lists no
    // kinds.
    for (int c = 0; c < 4; ++c) g.setTextMatrix(1, c, QString());
    const QString l = WorkDef.Kind.trimmed(), code = WorkDef.TypeName.trimmed(), v = WorkDef.Source.trimmed();
    F_CurrentC->setText(l);
    F_CurrentM->setText(code);
    F_CurrentSM->setText(v);
    F_CurrentName->clear();
    F_CurrentSM->setVisible(!v.isEmpty());
    F_CurrentSML->setVisible(!v.isEmpty());
    int i = 0;
    for (const QString& line : lines) {
        const QStringList f = line.split(u',');
        if (f.size() < 4) continue;
        // Row 0 holds the headings: for i = 0 the grid gets 2 rows and the text goes into row 1.
        g.setRows(i + 2);
        for (int c = 0; c < 4; ++c) g.setTextMatrix(i + 1, c, f[c].trimmed());
        if (f[0].trimmed() == l && f[1].trimmed() == code && f[2].trimmed() == v)
            F_CurrentName->setText(f[3].trimmed());
        ++i;
    }
    F_Count->setText(u' ' + QString::number(i) + u' ');
    QApplication::restoreOverrideCursor();
}

// Starts below the heading row, which leaves 0 free to mean "not found". The comparison is exact,
// so pass trimmed texts in the letter case of the profile, as FillElementList writes them.
int SPICECOD::RowOf(const QString& letter, const QString& code, const QString& variant) const {
    const forms::O2kGrid& g = *F_BrowseList;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, 0) == letter && g.TextMatrix(r, 1) == code && g.TextMatrix(r, 2) == variant)
            return r;
    return 0;
}

void SPICECOD::F_BrowseList_Click() {
    forms::O2kGrid& g = *F_BrowseList;
    const int r = g.Row();
    WorkDef.Kind = g.TextMatrix(r, 0).trimmed();
    WorkDef.TypeName = g.TextMatrix(r, 1).trimmed();
    WorkDef.Source = g.TextMatrix(r, 2).trimmed();
    // The row's texts are the key back into the profile, since the grid is sorted. A click on the
    // heading row gives 0 without a search.
    const int32_t row = r >= 1 ? sd::FindElementKind(WorkDef.Kind, WorkDef.TypeName, WorkDef.Source) : 0;
    if (row == 0) {
        WorkDef.Kind.clear();
        WorkDef.TypeName.clear();
        // With the nodes cleared, Accept after a click that matched no kind leaves the assignment
        // as it was.
        WorkNodes.clear();
        return;
    }
    const auto& k = sd::ProfileTables().ElementKinds[static_cast<size_t>(row) - 1];
    sd::TakeElementKind(k, WorkDef);
    WorkNodes = ElementKindNodes(row);
    F_CurrentC->setText(WorkDef.Kind);
    F_CurrentM->setText(WorkDef.TypeName);
    F_CurrentSM->setText(WorkDef.Source);
    F_CurrentName->setText(WorkDef.Description);
    F_CurrentSM->setVisible(!WorkDef.Source.isEmpty());
    F_CurrentSML->setVisible(!WorkDef.Source.isEmpty());
}

void SPICECOD::F_Accept_Click() {
    if (!WorkNodes.empty()) {
        a_.Def = WorkDef;
        // Node i keeps the entry it had: the pins stay where they were for the new element.
        std::vector<sd::NodeDefinition> nodes = WorkNodes;
        // Matching is by position. Old entries 2, 1, 3 and a new element with two nodes give
        // entries 2 and 1, and the third is dropped; nodes beyond the old count keep what the
        // profile gave them.
        for (size_t i = 0; i < nodes.size() && i < a_.Nodes.size(); ++i) {
            nodes[i].Entry = a_.Nodes[i].Entry;
            nodes[i].PortPrefix = a_.Nodes[i].PortPrefix;
            nodes[i].Inverted = a_.Nodes[i].Inverted;
        }
        a_.Nodes = nodes;
        if (acceptedFlag) *acceptedFlag = true;
    }
    ctx_.forms().unload(*this);
}

void SPICECOD::F_Cancel_Click() {
    ctx_.forms().unload(*this);
}

void SPICECOD::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

bool PickElementKind(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a) {
    return ShowForAccept<SPICECOD>(ctx, ctx, m, a);
}

}  // namespace oxl::spice
