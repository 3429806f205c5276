// The library subcircuit picker.
#include "spice/dialogs/SPICESUB.h"

#include <QLineEdit>
#include <QRegularExpression>

#include "platform/compat/paths.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/dialogs/param_grid.h"

namespace oxl::spice {

namespace sd = spicedata;
namespace p = compat::paths;

// Fills `def` and `nodes` in stages. Kind, TypeName and Source are set and Family cleared before
// the file is looked for, so a false return leaves these changed while Description and
// TerminalCount keep their old values. A caller that must not keep a half-filled definition has to
// clear it itself, as F_SpiceLibGrid_Click does.
bool ReadSubcircuitHeader(const QString& name, sd::SpiceDefinition& def,
                          std::vector<sd::NodeDefinition>& nodes) {
    nodes.clear();
    def.Kind = QStringLiteral("X");
    def.TypeName = name;
    def.Source = QStringLiteral("library");
    def.Family.clear();
    const QString root = sd::Folders().Subcircuits;
    // The name becomes part of a file path, so one that does not pass as a single path component
    // is turned down before the folder is searched.
    if (root.isEmpty() || !p::isSafeComponent(name)) return false;
    QString path = p::findNoCase(root, name + QStringLiteral(".SBC"));
    QString family;
    // The family is filled in by this second search alone: a file lying directly in the subcircuit
    // folder leaves it empty.
    if (path.isEmpty()) path = sd::FindSbcFile(name, QString(), &family);
    if (path.isEmpty()) return false;
    sd::SubcircuitIndexRec rec;
    QStringList names;
    if (!sd::ReadSbcHeader(path, rec, &names)) return false;
    def.Family = family;
    def.Description = rec.Description;
    def.TerminalCount = rec.NodeCount;
    for (const QString& n : names) {
        sd::NodeDefinition d;
        d.Name = n;
        nodes.push_back(d);
    }
    // No node names is a success just when the header also counts no nodes: a count of 3 with no
    // names fails, a count of 0 passes.
    return !nodes.empty() || rec.NodeCount == 0;
}

SPICESUB::SPICESUB(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a)
    : DialogForm(ctx, QStringLiteral("SPICESUB")), ctx_(ctx), m_(m), a_(a) {}

QString SPICESUB::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICESUB::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(9000), forms::twipsToPixels(7200));
    setBorderStyle(3);
    setCaption(msg("OxSpice - Subcircuits Library", "99601"));
    Frame3D2 = makeControl<QGroupBox>(*this, nullptr, "Frame3D2", {120, 120, 8760, 700},
                                      QStringLiteral("Family: "), "991446");
    F_Family = makeControl<QComboBox>(*this, Frame3D2, "F_Family", {120, 280, 3000, 315});
    F_Family->setEditable(true);
    // A typed family is checked against the folders; the box never takes it into its list itself.
    F_Family->setInsertPolicy(QComboBox::NoInsert);
    F_FPrefix = makeControl<QCheckBox>(*this, Frame3D2, "F_FPrefix", {3300, 280, 3000, 315},
                                       QStringLiteral("Add family prefix"), "991445");
    Frame3D1 = makeControl<QGroupBox>(*this, nullptr, "Frame3D1", {120, 900, 8760, 4000},
                                      QStringLiteral("Select  Subcircuit"), "991168");
    F_SpiceLibGrid = makeControl<forms::O2kGrid>(*this, Frame3D1, "F_SpiceLibGrid", {120, 300, 8520, 3580});
    F_CurFrame = makeControl<QGroupBox>(*this, nullptr, "F_CurFrame", {120, 5000, 8760, 1380},
                                        QStringLiteral("Current: "), "99499");
    Label1 = makeControl<QLabel>(*this, F_CurFrame, "Label1", {120, 300, 1300, 285},
                                 QStringLiteral("Subcircuit:"), "991266");
    F_CurrentM = makeControl<QLabel>(*this, F_CurFrame, "F_CurrentM", {1500, 300, 2400, 285});
    Label2 = makeControl<QLabel>(*this, F_CurFrame, "Label2", {4200, 300, 1000, 285},
                                 QStringLiteral("Family:"), "991446");
    F_CurrenFname = makeControl<QLabel>(*this, F_CurFrame, "F_CurrenFname", {5280, 300, 3300, 285});
    F_CurrentName = makeControl<QLabel>(*this, F_CurFrame, "F_CurrentName", {120, 700, 8400, 285});
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {6180, 6600, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {7620, 6600, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // Return in the family box has to run the family check; in a Qt dialog an auto-default button
    // could be pressed by it as well.
    for (QPushButton* b : {F_Accept.data(), F_Cancel.data()}) b->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICESUB::connectHandlers() {
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so Form_Load has to
    // call F_Family_Click itself.
    connect(F_Family, &QComboBox::activated, this, [this] { F_Family_Click(); });
    // textEdited comes from typing and not from setEditText, so the family put back by code does
    // not count as an edit.
    connect(F_Family->lineEdit(), &QLineEdit::textEdited, this, [this] { FamilyEdited = true; });
    connect(F_Family->lineEdit(), &QLineEdit::returnPressed, this, [this] { F_Family_Click(); });
    // Return emits returnPressed and then editingFinished. The first handler has cleared
    // FamilyEdited by then, so the family is checked once; leaving the box after typing is what
    // this connection adds.
    connect(F_Family->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (FamilyEdited) F_Family_Click();
    });
    connect(F_SpiceLibGrid, &forms::O2kGrid::CellClick, this, [this] { F_SpiceLibGrid_Click(); });
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
}

// Shows WorkDef, the choice not yet accepted. An element of another kind than "X" leaves the three
// labels blank.
void SPICESUB::showCurrent() {
    const bool x = WorkDef.Kind.trimmed() == u"X";
    F_CurrentM->setText(x ? WorkDef.TypeName : QString());
    F_CurrentName->setText(x ? WorkDef.Description : QString());
    F_CurrenFname->setText(x ? WorkDef.Family : QString());
}

// Loads the index first, then the current definition and the family folders, because the family to
// start with depends on both and the grid is filtered from the index.
void SPICESUB::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    DialogLoading = true;
    WorkNodes.clear();
    // The dialog works on a copy; the caller's definition and nodes are not written before
    // F_Accept_Click, which is why Cancel has nothing to restore.
    WorkDef = a_.Def;
    int32_t status = 1;
    sd::BuildSubcircuitIndex(status, sd::Folders().Subcircuits, false, index);
    // For one component the nodes of its present subcircuit are read at once, so Accept works
    // without a click in the grid. Otherwise WorkNodes stays empty until a row is picked.
    if (a_.OneComponent) {
        F_CurFrame->setTitle(msg("Current for comp: ", "3482") + a_.ComponentName + QStringLiteral(" [X") +
                             QString::number(a_.ComponentId) + u']');
        if (!ReadSubcircuitHeader(WorkDef.TypeName.trimmed(), WorkDef, WorkNodes))
            ShowKernelError(ctx_, m_, 167, WorkDef.TypeName.trimmed());
    }
    showCurrent();
    {
        const QSignalBlocker quiet(F_Family.data());
        F_Family->clear();
        for (const QString& f : p::listFolders(sd::Folders().Subcircuits)) F_Family->addItem(f.toUpper());
    }
    // The family of the current definition comes first, then a CurrentFamily already set, then the
    // first folder in the list.
    if (!WorkDef.Family.trimmed().isEmpty()) CurrentFamily = WorkDef.Family.trimmed().toUpper();
    if (!CurrentFamily.isEmpty()) {
        F_Family->setEditText(CurrentFamily);
        F_SpiceLibGrid->setVisible(false);
        FillSubcircuitGrid();
        F_SpiceLibGrid->setVisible(true);
    } else if (F_Family->count() > 0) {
        F_Family->setCurrentIndex(0);
        // Setting the index does not emit activated; this call takes over the family and fills the
        // grid.
        F_Family_Click();
    } else {
        // With no family folder CurrentFamily is empty, and the grid lists just the index records
        // whose Variant is blank.
        FillSubcircuitGrid();
    }
    DialogLoading = false;
}

// Takes a family from the list or from typing. "cmos" is compared as "CMOS", matching the upper
// case items added in Form_Load. A name that fails the pattern or is not listed leaves
// CurrentFamily alone, so the box text and the grid return to the last accepted family.
void SPICESUB::F_Family_Click() {
    // Cleared before a message can appear: the box may lose the focus to it, and the
    // editingFinished that follows would otherwise run the check a second time.
    FamilyEdited = false;
    const QString candidate = F_Family->currentText().trimmed().toUpper();
    static const QRegularExpression name(QStringLiteral("^[A-Z0-9_-]+$"));
    if (!name.match(candidate).hasMatch()) {
        ShowKernelError(ctx_, m_, 168, candidate);
    } else {
        bool listed = false;
        for (int i = 0; i < F_Family->count(); ++i)
            if (F_Family->itemText(i).trimmed() == candidate) listed = true;
        if (listed)
            CurrentFamily = candidate;
        else
            ShowKernelError(ctx_, m_, 168, p::join(sd::Folders().Subcircuits, candidate));
    }
    {
        const QSignalBlocker quiet(F_Family.data());
        F_Family->setEditText(CurrentFamily.toUpper());
    }
    FillSubcircuitGrid();
}

// Each matching record becomes one line joined with '|', so a plain text sort orders by family,
// then subcircuit, then description; the line is split again for the three columns. The family
// "ALL" lets every record through.
void SPICESUB::FillSubcircuitGrid() {
    QStringList lines;
    for (const sd::SubcircuitIndexRec& r : index)
        if (CurrentFamily == u"ALL" || r.Variant.trimmed().toUpper() == CurrentFamily.toUpper())
            lines << r.Variant + u'|' + r.Code + u'|' + r.Description;
    lines.sort(Qt::CaseInsensitive);  // as a sorted list box orders them
    forms::O2kGrid& g = *F_SpiceLibGrid;
    g.setFixedRows(1);
    // One heading row and one blank row. The blank row remains when nothing matches, and
    // F_SpiceLibGrid_Click ignores it because its name is empty.
    g.setRows(2);
    SetGridColumns(g, {{1500, msg("Family Lib.", "3368")},
                       {1800, msg("Subcircuit", "991263")},
                       {4800, msg("Description", "99542")}});
    for (int c = 0; c < 3; ++c) g.setTextMatrix(1, c, QString());
    int i = 0;
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        // The heading takes row 0, so line i goes to row i + 1 and needs i + 2 rows: the third
        // line (i = 2) makes 4 rows and fills row 3.
        g.setRows(i + 2);
        const QStringList f = sd::SplitBarFields(line);
        for (int k = 0; k < 3 && k < f.size(); ++k) g.setTextMatrix(i + 1, k, f[k]);
        ++i;
    }
}

int SPICESUB::RowOf(const QString& name) const {
    const forms::O2kGrid& g = *F_SpiceLibGrid;
    // Starts below the heading, which leaves 0 free to mean "not found". The comparison is
    // case-sensitive.
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, 1).trimmed() == name) return r;
    return 0;
}

void SPICESUB::F_SpiceLibGrid_Click() {
    forms::O2kGrid& g = *F_SpiceLibGrid;
    const int r = g.Row();
    if (r < 1 || g.TextMatrix(r, 1).trimmed().isEmpty()) return;
    const QString name = g.TextMatrix(r, 1).trimmed();
    // The file is found by name, whichever family row was clicked.
    if (!ReadSubcircuitHeader(name, WorkDef, WorkNodes)) {
        ShowKernelError(ctx_, m_, 167, name);
        // The failed read has already put "X" and the name into WorkDef. Clearing them blanks the
        // panel, and the empty WorkNodes makes Accept leave the assignment as it was.
        WorkDef.Kind.clear();
        WorkDef.TypeName.clear();
        WorkDef.Family.clear();
        WorkDef.Description.clear();
        WorkNodes.clear();
    }
    // The family has served its purpose once the file is read; it stays in the definition, and so
    // in the panel, just when the prefix box is ticked.
    if (!F_FPrefix->isChecked()) WorkDef.Family.clear();
    showCurrent();
}

// Without nodes there is nothing to hand over: the dialog closes with Changed false and the
// accepted flag untouched, as after Cancel.
void SPICESUB::F_Accept_Click() {
    a_.Changed = false;
    if (!WorkNodes.empty()) {
        a_.Changed = true;
        a_.Def = WorkDef;
        // Node i keeps its entry: only the names come from the subcircuit.
        a_.Nodes.resize(WorkNodes.size());
        // Going from 5 nodes to 3, the resize has dropped the last two with their entries; going
        // from 3 to 5, it has added two default ones.
        for (size_t i = 0; i < WorkNodes.size(); ++i) a_.Nodes[i].Name = WorkNodes[i].Name;
        if (acceptedFlag) *acceptedFlag = true;
    }
    ctx_.forms().unload(*this);
}

void SPICESUB::F_Cancel_Click() {
    a_.Changed = false;
    ctx_.forms().unload(*this);
}

void SPICESUB::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

bool PickLibrarySubcircuit(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a) {
    // The second `ctx`, with `m` and `a`, matches the arguments of the SPICESUB constructor.
    return ShowForAccept<SPICESUB>(ctx, ctx, m, a);
}

}  // namespace oxl::spice
