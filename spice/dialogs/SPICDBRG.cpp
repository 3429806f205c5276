// The default AD/DA bridge models dialog.
#include "spice/dialogs/SPICDBRG.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/spicedata/netlist.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace sm = spicemodels;

namespace {
// The folder is looked up on each call, so a models folder changed in the folders dialog counts
// from the next list on.
QString mixModeLibrary() {
    return QDir(spicedata::Folders().Models).filePath(QStringLiteral("MIXMODE.SPARAM"));
}
}  // namespace

// Works in two passes: the names are gathered from the library's directory, which is then closed,
// and only after that is each model loaded by name for its description. A library that does not
// open gives an empty list, not an error.
std::vector<BridgeModel> LoadBridgeModels() {
    std::vector<BridgeModel> out;
    const QString path = mixModeLibrary();
    const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), sm::kModelLibrarySignature, 0);
    if (lib <= 0) return out;
    // The directory has no count here: the index runs up from 0 until the kernel returns no name.
    for (int32_t i = 0;; ++i) {
        const char* n = E_GetLibDirName(lib, i);
        if (!n) break;
        out.push_back({compat::fromAnsi(n), QString()});
    }
    E_CloseLibrary(lib);
    // Each description is read when the list is made; the scratch symbol goes again after each one. An entry
    // that does not load keeps no description; one whose model kind is unknown says so after its description.
    for (BridgeModel& b : out) {
        if (!sm::LoadModelSymbol(path, b.Name)) continue;
        int32_t status = 1;
        sm::ModelRecord model;
        std::vector<sm::ParamValueRow> rows;
        sm::StateFileRecord stateFile;
        std::vector<sm::MStringEntry> strings;
        // The description goes straight into the list entry. The other results are needed only for
        // the call and are dropped at the end of each turn.
        sm::LoadLibraryModel(status, 0, spicedata::ProfileTables(), b.Description, model, rows, stateFile,
                             strings);
        sm::DeleteModelSymbol();
        if (status != 0) b.Description += QStringLiteral(" unknown!");
    }
    // Case does not count for the order, and names that differ only in case keep their library
    // order. The sort must come before the grid is filled, since grid rows are matched to list
    // positions.
    std::stable_sort(out.begin(), out.end(), [](const BridgeModel& a, const BridgeModel& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// The bridges are held by reference, so the caller's record must outlive the dialog. Accept writes
// the new defaults back through it.
SPICDBRG::SPICDBRG(shared::ModuleContext& ctx, SpiceModule& m, spicedata::InsertedBridges& bridges)
    : DialogForm(ctx, QStringLiteral("SPICDBRG")), ctx_(ctx), m_(m), bridges_(bridges) {}

QString SPICDBRG::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICDBRG::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(7800), forms::twipsToPixels(5700));
    setBorderStyle(3);
    setCaption(msg("Default AD/DA Bridge Models for Mixed Mode Simulation", "34354"));
    F_Brglist0 = makeControl<forms::O2kGrid>(*this, nullptr, "F_Brglist0", {120, 120, 7560, 1500});
    Label1 = makeControl<QLabel>(*this, nullptr, "Label1", {120, 1740, 3000, 285},
                                 QStringLiteral("Select Bridge Model:"), "34353");
    F_Brglist1 = makeControl<forms::O2kGrid>(*this, nullptr, "F_Brglist1", {120, 2080, 7560, 2880});
    F_ChangeBridge = makeControl<QPushButton>(*this, nullptr, "F_ChangeBridge", {120, 5100, 1800, 375},
                                              QStringLiteral("Change Bridge"), "34343");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {5040, 5100, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {6420, 5100, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // With auto-default off, these two do not take over the Enter key when they get the focus, and
    // Accept stays the default button.
    F_ChangeBridge->setAutoDefault(false);
    F_Cancel->setAutoDefault(false);
    F_Accept->setDefault(true);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICDBRG::connectHandlers() {
    connect(F_Brglist0, &forms::O2kGrid::CellClick, this, [this] { F_Brglist_Click(0); });
    connect(F_Brglist1, &forms::O2kGrid::CellClick, this, [this] { F_Brglist_Click(1); });
    connect(F_ChangeBridge, &QPushButton::clicked, this, [this] { F_ChangeBridge_Click(); });
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
}

// Fills both grids. The order matters at the end: the working copy and the model list must be
// there before ShowDefaultBridges, which looks up the descriptions of the defaults in that list.
void SPICDBRG::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    forms::O2kGrid& d = *F_Brglist0;
    d.setRowHighlight(0);
    d.setCols(3);
    d.setFixedRows(1);
    d.setRows(3);
    d.setColWidth(0, 1400);
    d.setColWidth(1, 2600);
    d.setColWidth(2, 3200);
    d.setTextMatrix(0, 0, msg("Direction:", "34355"));
    d.setTextMatrix(0, 1, msg("Model Parameters Lib.Name", "34346"));
    d.setTextMatrix(0, 2, msg("Description", "99542") + QStringLiteral("    "));
    d.setTextMatrix(1, 0, msg("to Inputs", "34356"));
    d.setTextMatrix(2, 0, msg("from Outputs", "34357"));
    forms::O2kGrid& g = *F_Brglist1;
    g.setCols(2);
    g.setFixedRows(1);
    // One header row and one blank row, which is what remains when the library gives no models.
    g.setRows(2);
    g.setColWidth(0, 2600);
    g.setColWidth(1, 4600);
    g.setTextMatrix(0, 0, msg("Model Parameters Lib.Name", "34346"));
    g.setTextMatrix(0, 1, msg("Description", "99542") + QStringLiteral("    "));
    record = bridges_;
    models = LoadBridgeModels();
    ShowDefaultBridges();
    for (size_t i = 0; i < models.size(); ++i) {
        // Row 0 is the header, so model i stands in row i + 1 and the grid needs i + 2 rows: the
        // third model (i = 2) makes it 4 rows and goes into row 3.
        g.setRows(static_cast<int>(i) + 2);
        g.setTextMatrix(static_cast<int>(i) + 1, 0, models[i].Name);
        g.setTextMatrix(static_cast<int>(i) + 1, 1, models[i].Description);
    }
    // Nothing is chosen yet. The button comes on only with a click on one of the two default rows.
    F_ChangeBridge->setEnabled(false);
    selectedDefault = 0;
    selectedModel = 0;
}

// Names are compared without their outer blanks. A default that is not in the library gets an
// empty description, while its name is still shown.
QString SPICDBRG::descriptionOf(const QString& name) const {
    for (const BridgeModel& b : models)
        if (b.Name.trimmed() == name.trimmed()) return b.Description;
    return {};
}

void SPICDBRG::ShowDefaultBridges() {
    forms::O2kGrid& d = *F_Brglist0;
    // No default row stands chosen once the defaults are shown anew.
    d.setRowHighlight(0);
    d.setTextMatrix(1, 1, record.AdcBridge.trimmed());
    d.setTextMatrix(1, 2, descriptionOf(record.AdcBridge));
    d.setTextMatrix(2, 1, record.DacBridge.trimmed());
    d.setTextMatrix(2, 2, descriptionOf(record.DacBridge));
}

// Both grids share this handler: index 0 is the grid of defaults, 1 the grid of models. It only
// notes the row for F_ChangeBridge_Click and changes no bridge itself.
void SPICDBRG::F_Brglist_Click(int index) {
    forms::O2kGrid& g = index == 0 ? *F_Brglist0 : *F_Brglist1;
    // A click on the header row leaves the current row where it was: the row clicked tells.
    if (g.MouseRow() < 1 || g.Row() < 1) {
        g.setRowHighlight(0);
        // A header click in either grid turns the button off, and it takes a click on a default
        // row to turn it on again. The rows noted before are kept.
        F_ChangeBridge->setEnabled(false);
        return;
    }
    g.setRowHighlight(1);
    if (index == 0) {
        // The row number doubles as the direction: row 1 is "to Inputs", row 2 "from Outputs".
        // Moving these rows would change which bridge is replaced.
        selectedDefault = g.Row();
        F_ChangeBridge->setEnabled(true);
    } else {
        selectedModel = g.Row();
    }
}

// The model row last clicked lies within the rows that the models grid shows.
bool SPICDBRG::modelRowInView() const {
    const forms::O2kGrid& g = *F_Brglist1;
    if (selectedModel < 1 || selectedModel >= g.Rows()) return false;
    // At least 1, because the height is divided by it next.
    const int rowHeight = std::max(1, g.RowHeight(1));
    // A grid 2880 twips high with rows of 240 gives 12 - 2 = 10. With top row 1, the rows 1 to 11
    // then count as in view.
    const int visible = static_cast<int>(forms::pixelsToTwips(g.height())) / rowHeight - 2;
    if (visible <= 0) return true;  // a grid not laid out yet shows its first rows
    const int top = g.TopRow();
    return selectedModel >= top && selectedModel <= top + visible;
}

// Puts the chosen model in place of the chosen default, in the dialog's copy only. The model must
// pass two tests: its code must be a two-node element kind in the profiles, and the kind's nodes
// must suit the chosen direction.
void SPICDBRG::F_ChangeBridge_Click() {
    forms::O2kGrid& g = *F_Brglist1;
    // The model must be one the user chose and can still see.
    if (!modelRowInView() || g.Row() < 1) return ctx_.ui().beep();
    const QString name = g.TextMatrix(g.Row(), 0).trimmed().toUpper();
    const qsizetype hash = name.indexOf(u'#');
    // The code is the part before "#": "abc#fast" gives the code "ABC". A name without "#", or
    // with nothing before it, is left alone without a message.
    if (hash < 1 || selectedDefault == 0) return;
    const QString code = name.left(hash);
    const sm::Profiles& t = spicedata::ProfileTables();
    // Every two-node kind of that code model is looked at: the profiles list a plain bridge kind before the
    // code model of the same name, and the first whose digital side fits is taken.
    bool found = false, fits = false;
    for (const sm::ElementKindRec& k : t.ElementKinds) {
        if (k.Code.trimmed().toUpper() != code || k.NodeCount != 2) continue;
        found = true;
        // A kind's nodes lie in consecutive rows of the node table, so the second one follows
        // FirstNode. Either lookup may give null, which the tests below allow for.
        const sm::NodeDefRec* in = sm::row(t.ElementNodeDefs, k.FirstNode);
        const sm::NodeDefRec* out = sm::row(t.ElementNodeDefs, k.FirstNode + 1);
        // "To Inputs" is judged by the second node alone and "from Outputs" by the first alone.
        if (selectedDefault == 1 && out && out->Direction == 2 && out->Signal == 1) fits = true;
        if (selectedDefault == 2 && in && in->Direction == 1 && in->Signal == 1) fits = true;
        if (fits) break;
    }
    // An unknown code ends quietly. A known code whose nodes do not suit the direction gets a
    // message, with its own number for each direction.
    if (!found) return;
    if (!fits) return ShowKernelError(ctx_, m_, selectedDefault == 1 ? 311 : 312, QString());
    (selectedDefault == 1 ? record.AdcBridge : record.DacBridge) = name;
    ShowDefaultBridges();
    // Another change needs a new click on a default row, whose highlight ShowDefaultBridges has
    // just removed.
    F_ChangeBridge->setEnabled(false);
}

// Writes to the design only when a name differs by more than outer blanks, so accepting unchanged
// defaults leaves the design untouched. The dialog closes in either case, also after a failed
// save, when the caller's record keeps the old names.
void SPICDBRG::F_Accept_Click() {
    if (record.AdcBridge.trimmed() != bridges_.AdcBridge.trimmed() ||
        record.DacBridge.trimmed() != bridges_.DacBridge.trimmed()) {
        int32_t status = 1;
        spicedata::SaveInsertedBridges(status, record);
        // The defaults follow the design: they change only once the design holds them.
        if (status == 0)
            bridges_ = record;
        else
            ShowKernelError(ctx_, m_, 313, QStringLiteral("!SINSERTBRG"));
    }
    ctx_.forms().unload(*this);
}

// The changes live in the dialog's copy alone, so closing is enough to drop them.
void SPICDBRG::F_Cancel_Click() {
    ctx_.forms().unload(*this);
}

void SPICDBRG::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

bool EditDefaultBridges(shared::ModuleContext& ctx, SpiceModule& m) {
    spicedata::InsertedBridges bridges;
    int32_t status = 1;
    spicedata::ReadInsertedBridges(status, bridges);
    // The dialog changes the record through its reference, so a copy is needed to tell afterwards
    // whether anything was written. The comparison counts on ShowDialogAtEditor coming back only
    // when the dialog is closed.
    const spicedata::InsertedBridges before = bridges;
    SPICDBRG& f = LoadFreshDialog<SPICDBRG>(ctx, ctx, m, bridges);
    ShowDialogAtEditor(ctx, f);
    return bridges.AdcBridge != before.AdcBridge || bridges.DacBridge != before.DacBridge;
}

}  // namespace oxl::spice
