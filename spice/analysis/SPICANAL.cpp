// The analysis set-up dialog.
#include "spice/analysis/SPICANAL.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/services/help.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/statements.h"
#include "spice/analysis/editor_run.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/tools/gnd_node.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

namespace sd = spicedata;

namespace {

// The page kind picks the frame that showPage puts up: Overview frame 0, Parameters 1, Waveform 2,
// Print, Plot and Fourier 3, the last three 4. The enum's own values are not those frame numbers
// (Plot is 4 here but stands on frame 3), so a Page must not be passed to showPage.
enum Page { Overview, Parameters, Waveform, Print, Plot, Fourier, Options, Guesses, InitialConditions };
// One entry of the tree. Form_Load makes an item of it, and tvAnalysis_NodeClick decides from its
// page and analysis together what to show.
struct NodeInfo {
    // Identity of the entry: it is stored in the tree item's user data, kept in CurrentNodeKey and
    // compared in setSelNet, so it must be unique in kNodes and does not depend on the language of
    // the caption.
    const char* key;
    const char* caption;
    // Message number as text, handed to msg beside the English caption. Entries may share one, as
    // the four Waveform Viewer entries do.
    const char* message;
    // The number selects the case in statementOf, buildRows and saveCurrent: 1 AC, 2 DC, 3 DISTO,
    // 4 NOISE, 5 OP, 6 PZ, 7 SENS, 8 TF, 9 TRAN.
    int32_t analysis;  // 0 none
    Page page;
};
// Tree order: the options and node voltage pages, the overview, its nine analyses, the output pages below
// TRAN, AC, DC and DISTO.
constexpr NodeInfo kNodes[] = {
    {"SIMVAR", "Simulator Variables(Options)", "34261", 0, Options},
    {"INNDGS", "Initial Node Voltage Guesses", "34138", 0, Guesses},
    {"TRINCD", "Transient Initial Conditions", "34304", 0, InitialConditions},
    {"ANLSIS", "Analysis", "174", 0, Overview},
    {"TRANAN", "Transient Analysis", "3420", 9, Parameters},
    {"TRWFVW", "Waveform Viewer", "18278", 9, Waveform},
    {"TRPRNT", "Print(Standard Output)", "34272", 9, Print},
    {"TRPLOT", "Plot(Standard Output)", "34271", 9, Plot},
    {"FOURAN", "Fourier(Setup)", "34378", 9, Fourier},
    {"SMACAN", "Small-Signal AC Analysis", "34262", 1, Parameters},
    {"SMWFVW", "Waveform Viewer", "18278", 1, Waveform},
    {"SMPRNT", "Print(Standard Output)", "34272", 1, Print},
    {"SMPLOT", "Plot(Standard Output)", "34271", 1, Plot},
    {"DCTRFN", "DC Transfer Function Analysis", "34377", 2, Parameters},
    {"DCWFVW", "Waveform Viewer", "18278", 2, Waveform},
    {"DCPRNT", "Print(Standard Output)", "34272", 2, Print},
    {"DCPLOT", "Plot(Standard Output)", "34271", 2, Plot},
    {"DISTAN", "Distortion Analysis", "3497", 3, Parameters},
    {"DIWFVW", "Waveform Viewer", "18278", 3, Waveform},
    {"DIPRNT", "Print(Standard Output)", "34272", 3, Print},
    {"DIPLOT", "Plot(Standard Output)", "34271", 3, Plot},
    {"OPERAN", "Operating Point Analysis", "3410", 5, Parameters},
    {"NOISAN", "Noise Analysis", "34192", 4, Parameters},
    {"DCACSE", "DC/AC Sensitivity Analysis", "3486", 7, Parameters},
    {"TRFNAN", "Transfer Function Analysis", "34302", 8, Parameters},
    {"PLZRAN", "Pole-Zero Analysis", "3411", 6, Parameters},
};
// The overview's boxes, in tree order.
constexpr int32_t kBoxAnalysis[9] = {9, 1, 2, 3, 5, 4, 7, 8, 6};
// Runs parallel to kBoxAnalysis: index 5 is NOISAN here and analysis 4 there. Both arrays must be
// reordered together, and each key must exist in kNodes because createControls uses the result of
// nodeOf without testing it.
constexpr const char* kBoxKey[9] = {"TRANAN", "SMACAN", "DCTRFN", "DISTAN", "OPERAN",
                                    "NOISAN", "DCACSE", "TRFNAN", "PLZRAN"};

// Exact, case-sensitive search. An unknown or empty key gives nullptr, which saveCurrent meets as
// "nothing to save" and tvAnalysis_NodeClick as "stay on this page".
const NodeInfo* nodeOf(const QString& key) {
    for (const NodeInfo& n : kNodes)
        if (key == QLatin1String(n.key)) return &n;
    return nullptr;
}

// Object number 0 and an object without a name both give an empty string, so callers may pass an
// unset field straight in.
QString kernelName(int32_t object) {
    const char* n = object ? O_GetName(object) : nullptr;
    return n ? compat::fromAnsi(QByteArray(n)) : QString();
}

// The nets of the current circuit, and its independent sources (V and I), by name.
std::vector<std::pair<QString, int32_t>> circuitNets() {
    std::vector<std::pair<QString, int32_t>> out;
    const int32_t map = DB_NetMap();
    // The position is handed to each search in turn, and the walk ends at the first 0 returned.
    int32_t pos = OM_GetFirst(map);
    while (const int32_t net = OM_SearchMask(map, pos, 0, 0)) out.push_back({kernelName(N_Net(net)), net});
    // Pairs compare by name first and by number second, so nets of equal name still come in a
    // fixed order.
    std::sort(out.begin(), out.end());
    return out;
}
// The label carries the letter and the component number, for instance "R_in [V12]" for a voltage
// source with number 12. setSelNet and pickInArmedList compare this text exactly, so a change of
// its form must be made on the schematic's side of the pick too.
std::vector<std::pair<QString, int32_t>> circuitSources(bool voltageOnly) {
    std::vector<std::pair<QString, int32_t>> out;
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
        const QString letter = sd::SourceLetter(c);
        // An empty letter marks a component that is no independent source. With voltageOnly the
        // current sources drop out as well, which is what the SENS output list needs.
        if (letter.isEmpty() || (voltageOnly && letter != u"V")) continue;
        out.push_back(
            {kernelName(C_Component(c)) + QStringLiteral(" [") + letter + QString::number(c) + u']', c});
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

SPICANAL::SPICANAL(shared::ModuleContext& ctx, SpiceModule& m)
    : WindowForm(ctx, QStringLiteral("SPICANAL")), ctx_(ctx), m_(m) {}

QString SPICANAL::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

// The five page frames are laid on the same rectangle (3880, 60, 4965 by 4300), so exactly one of
// them may be visible at a time; showPage sees to that. Handlers are connected separately in
// connectHandlers.
void SPICANAL::createControls() {
    using forms::makeControl;
    // Sizes and positions here are in twips. fitTallestPage later enlarges the form when the
    // longest parameter page needs more height.
    resize(forms::twipsToPixels(9000), forms::twipsToPixels(5000));
    setBorderStyle(4);
    KeyPreview = true;  // Ctrl+F1 from any control
    setCaption(QStringLiteral("Analysis Setup  :"));
    setTag(QStringLiteral("34383"));
    tvAnalysis = makeControl<QTreeWidget>(*this, nullptr, "tvAnalysis", {60, 60, 3700, 4300});
    tvAnalysis->setHeaderHidden(true);
    F_AllAnalFrame = makeControl<QGroupBox>(*this, nullptr, "F_AllAnalFrame", {3880, 60, 4965, 4300},
                                            QStringLiteral("Select Analyses   :"), "34384");
    // Box i and its Setup button share the index that kBoxAnalysis and kBoxKey use. With a pitch
    // of 430 twips the ninth box starts at 300 + 8 * 430 = 3740 and ends at 4070, inside the
    // frame's 4300.
    for (int i = 0; i < 9; ++i) {
        const NodeInfo* n = nodeOf(QLatin1String(kBoxKey[i]));
        chkAnalyses[i] =
            makeControl<QCheckBox>(*this, F_AllAnalFrame, "chkAnalyses", {120, 300.0 + 430 * i, 3400, 330},
                                   QString::fromLatin1(n->caption), n->message);
        cmdAnalSetup[i] =
            makeControl<QPushButton>(*this, F_AllAnalFrame, "cmdAnalSetup",
                                     {3600, 280.0 + 430 * i, 1200, 360}, QStringLiteral("Setup"), "991205");
    }
    F_ANParamFrame = makeControl<QGroupBox>(*this, nullptr, "F_ANParamFrame", {3880, 60, 4965, 4300},
                                            QStringLiteral("Set Parameters  :"), "4344");
    F_Command = makeControl<QLabel>(*this, F_ANParamFrame, "F_Command", {60, 210, 4800, 465});
    F_Command->setWordWrap(true);
    F_AnNode = makeControl<forms::O2kGrid>(*this, F_ANParamFrame, "F_AnNode", {30, 780, 4905, 1365});
    // Starts hidden because only NOISE and SENS lay their net and source cells in this grid;
    // fillGrid shows it for those two. TF puts such cells into F_ANParams.
    F_AnNode->hide();
    F_ANParams = makeControl<forms::O2kGrid>(*this, F_ANParamFrame, "F_ANParams", {30, 700, 4905, 3100});
    F_WVNodeFrame = makeControl<QGroupBox>(*this, nullptr, "F_WVNodeFrame", {3880, 60, 4965, 4300});
    F_All = makeControl<QCheckBox>(*this, F_WVNodeFrame, "F_All", {120, 240, 2400, 300},
                                   QStringLiteral("SPICE Naming Convs."), "34270");
    chkWave = makeControl<QCheckBox>(*this, F_WVNodeFrame, "chkWave", {120, 540, 4700, 300},
                                     QStringLiteral("Event Data as Logic Waveform"), "34118");
    F_Complex = makeControl<QGroupBox>(*this, F_WVNodeFrame, "F_Complex", {60, 860, 4845, 1300},
                                       QStringLiteral("Complex values: "), "34367");
    // The position of a name is the index that setValueTypeBit receives, so the order of this
    // array is part of the stored options and not only of the layout.
    static const char* const parts[5] = {"real part", "imaginary part", "magnitude", "phase", "20log10(mag)"};
    static const char* const partMessages[5] = {"34368", "34369", "34370", "34371", nullptr};
    // Three boxes on the first line, two on the second, the phase range below them.
    const double left[3] = {60, 1400, 3300}, width[3] = {1300, 1850, 1500};
    // Column is i % 3 and line is i / 3: the phase box (i = 3) lands at 60, 560 and the last one
    // (i = 4) at 1400, 560.
    for (int i = 0; i < 5; ++i)
        F_ValueTypes[i] = makeControl<QCheckBox>(*this, F_Complex, "F_ValueTypes",
                                                 {left[i % 3], 240.0 + 320 * (i / 3), width[i % 3], 300},
                                                 QString::fromLatin1(parts[i]), partMessages[i]);
    F_RangeFrm = makeControl<QGroupBox>(*this, F_Complex, "F_RangeFrm", {60, 860, 4700, 400},
                                        QStringLiteral("phase range: "), "17164");
    F_Range[0] = makeControl<QRadioButton>(*this, F_RangeFrm, "F_Range", {1400, 80, 1500, 280},
                                           QStringLiteral("-180\u00B0,+180\u00B0"));
    F_Range[1] = makeControl<QRadioButton>(*this, F_RangeFrm, "F_Range", {3000, 80, 1500, 280},
                                           QStringLiteral("0\u00B0,+360\u00B0"));
    txtSavecommand = makeControl<QLineEdit>(*this, F_WVNodeFrame, "txtSavecommand", {60, 2220, 3600, 300});
    txtSavecommand->setReadOnly(true);
    F_WVMarked = makeControl<QPushButton>(*this, F_WVNodeFrame, "F_WVMarked", {3720, 2200, 1185, 340},
                                          QStringLiteral("As Marked"), "3456");
    F_WVNode = makeControl<forms::O2kGrid>(*this, F_WVNodeFrame, "F_WVNode", {30, 2600, 4905, 1640});
    // Print, plot and Fourier pages.
    F_PPNodeFrame = makeControl<QGroupBox>(*this, nullptr, "F_PPNodeFrame", {3880, 60, 4965, 4300});
    lbFrequency = makeControl<QLabel>(*this, F_PPNodeFrame, "lbFrequency", {120, 260, 1100, 300},
                                      QStringLiteral("Frequency  :"), "34127");
    txtFrequency = makeControl<QLineEdit>(*this, F_PPNodeFrame, "txtFrequency", {1240, 230, 1500, 330});
    F_PPMarked = makeControl<QPushButton>(*this, F_PPNodeFrame, "F_PPMarked", {3720, 220, 1185, 340},
                                          QStringLiteral("As Marked"), "3456");
    txtPrnpltCommand = makeControl<QLineEdit>(*this, F_PPNodeFrame, "txtPrnpltCommand", {60, 620, 4845, 300});
    txtPrnpltCommand->setReadOnly(true);
    frmSetnets = makeControl<QGroupBox>(*this, F_PPNodeFrame, "frmSetnets", {30, 960, 4905, 1900},
                                        QStringLiteral("Select Nets  :"), "34239");
    F_PPNode = makeControl<forms::O2kGrid>(*this, frmSetnets, "F_PPNode", {30, 240, 4845, 1620});
    frmSetsources = makeControl<QGroupBox>(*this, F_PPNodeFrame, "frmSetsources", {30, 2900, 4905, 1360},
                                           QStringLiteral("Select Sources  :"), "34242");
    F_PPSourcenode =
        makeControl<forms::O2kGrid>(*this, frmSetsources, "F_PPSourcenode", {30, 240, 4845, 1080});
    // Options and node voltage pages.
    frameIniconsetup = makeControl<QGroupBox>(*this, nullptr, "frameIniconsetup", {3880, 60, 4965, 4300});
    grdIniconditions =
        makeControl<forms::O2kGrid>(*this, frameIniconsetup, "grdIniconditions", {30, 260, 4905, 3500});
    cmdAccept = makeControl<QPushButton>(*this, frameIniconsetup, "cmdAccept", {1800, 3840, 1400, 375},
                                         QStringLiteral("Accept"), "99177");
    cmdRestore = makeControl<QPushButton>(*this, frameIniconsetup, "cmdRestore", {3300, 3840, 1400, 375},
                                          QStringLiteral("Restore"), "11108");
    // Why the last typed voltage was refused.
    F_IcNote = makeControl<QLabel>(*this, frameIniconsetup, "F_IcNote", {60, 3780, 1700, 500});
    F_IcNote->setWordWrap(true);
    cmdAnaccept = makeControl<QPushButton>(*this, nullptr, "cmdAnaccept", {3880, 4480, 1500, 375},
                                           QStringLiteral("Accept"), "99177");
    cmdRunanalysis = makeControl<QPushButton>(*this, nullptr, "cmdRunanalysis", {5560, 4480, 1500, 375},
                                              QStringLiteral("Run"), "991126");
    cmdAncancel = makeControl<QPushButton>(*this, nullptr, "cmdAncancel", {7240, 4480, 1500, 375},
                                           QStringLiteral("Cancel"), "99388");
}

// Expects the controls of createControls to exist. Loop variables are captured by value, since the
// handlers run long after the loops have ended.
void SPICANAL::connectHandlers() {
    connect(tvAnalysis, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { tvAnalysis_NodeClick(item->data(0, Qt::UserRole).toString()); });
    for (int i = 0; i < 9; ++i)
        connect(cmdAnalSetup[i], &QPushButton::clicked, this, [this, i] { cmdAnalSetup_Click(i); });
    connect(cmdAnaccept, &QPushButton::clicked, this, [this] { cmdAnaccept_Click(); });
    connect(cmdAncancel, &QPushButton::clicked, this, [this] { cmdAncancel_Click(); });
    connect(cmdRunanalysis, &QPushButton::clicked, this, [this] { cmdRunanalysis_Click(); });
    // Grid 0 is F_ANParams and grid 1 is F_AnNode, the same numbering as Row::grid. The signals
    // give the column before the row while cellAt takes the row first, so mind the order in these
    // calls.
    for (int grid = 0; grid < 2; ++grid) {
        forms::O2kGrid* g = grid == 1 ? F_AnNode.data() : F_ANParams.data();
        connect(g, &forms::O2kGrid::EditEnd, this,
                [this, grid](int col, int row) { commitNumber(cellAt(grid, row, col)); });
        connect(g, &forms::O2kGrid::ListItemPick, this,
                [this, grid](int list, int col, int row) { onListPick(grid, list, col, row); });
        connect(g, &forms::O2kGrid::CheckToggled, this,
                [this, grid](int col, int row, bool ticked) { commitCheck(cellAt(grid, row, col), ticked); });
        // Leaving a list cell arms its list (the grid does that): a schematic pick then goes into that cell.
        connect(g, &forms::O2kGrid::ListCellLeave, this, [this, grid](int list, int col, int row) {
            // Several cells can share one list, as the four nodes of PZ do, so the cell left last
            // is remembered per grid and list. pickInArmedList reads it, and buildRows empties the
            // map because row numbers change with the page.
            armedCell_[{grid, list}] = {row, col};
        });
    }
    // Only bit 2 changes; the other bits of CurrentListOptions hold the value types and the phase
    // range.
    connect(F_All, &QCheckBox::toggled, this,
            [this](bool on) { CurrentListOptions = on ? CurrentListOptions | 2 : CurrentListOptions & ~2; });
    connect(chkWave, &QCheckBox::toggled, this, [this](bool on) {
        // Kept in the module's run state as well, from which Form_Load takes it back when the
        // dialog is opened again.
        EventDataAsLogic = on ? 1 : 0;
        RunState(m_).EventDataAsLogic = EventDataAsLogic;
    });
    for (int i = 0; i < 5; ++i)
        connect(F_ValueTypes[i], &QCheckBox::toggled, this, [this, i](bool on) { setValueTypeBit(i, on); });
    for (int i = 0; i < 2; ++i)
        connect(F_Range[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Switching ranges raises toggled for both buttons; only the one turned on writes. Bit
            // 128 set means 0 to 360 degrees, cleared means -180 to +180.
            if (on) CurrentListOptions = i == 1 ? CurrentListOptions | 128 : CurrentListOptions & ~128;
        });
    connect(F_WVNode, &forms::O2kGrid::CheckToggled, this, [this](int col, int row, bool ticked) {
        if (col == 0) F_WVNode_CheckToggled(row, ticked);
    });
    connect(F_WVNode, &forms::O2kGrid::CellClick, this, [this] { F_WVNode_CellClick(); });
    connect(F_WVMarked, &QPushButton::clicked, this, [this] { F_WVMarked_Click(); });
    connect(F_PPMarked, &QPushButton::clicked, this, [this] { F_PPMarked_Click(); });
    connect(F_PPNode, &forms::O2kGrid::CheckToggled, this,
            [this](int col, int row, bool ticked) { F_PPNode_CheckToggled(col, row, ticked); });
    connect(F_PPNode, &forms::O2kGrid::ListItemPick, this,
            [this](int, int col, int row) { F_PPNode_ListItemPick(col, row); });
    connect(F_PPSourcenode, &forms::O2kGrid::CheckToggled, this,
            [this](int, int row, bool ticked) { F_PPSourcenode_CheckToggled(row, ticked); });
    // textEdited comes only from typing, not from setText, while editingFinished also comes when
    // the focus leaves an untouched field. The flag keeps a frequency filled in by the program
    // from being taken as typed.
    connect(txtFrequency, &QLineEdit::textEdited, this, [this] { fourierTyped_ = true; });
    connect(txtFrequency, &QLineEdit::editingFinished, this, [this] {
        if (fourierTyped_) typeFourierFrequency(txtFrequency->text());
    });
    // One grid serves the options page and both node voltage pages, so ShowingOptions decides how
    // a cell is understood: column 2 is an option's value, column 3 a node's voltage.
    connect(grdIniconditions, &forms::O2kGrid::CellClick, this, [this] {
        if (ShowingOptions && grdIniconditions->Col() == 2) clickOptionValue(grdIniconditions->Row());
    });
    connect(grdIniconditions, &forms::O2kGrid::EditEnd, this, [this](int col, int row) {
        if (ShowingOptions && col == 2) commitOption(row);
        if (!ShowingOptions && col == 3) commitNodeVoltage(row);
    });
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdRestore, &QPushButton::clicked, this, [this] { cmdRestore_Click(); });
}

// fitTallestPage builds rows on setup and clears them again, so it runs before the stored set-up
// is read and before the first page is drawn. The click on the overview at the end fills that
// page.
void SPICANAL::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    fitTallestPage();
    QTreeWidgetItem* overview = nullptr;
    QTreeWidgetItem* analysis = nullptr;
    for (const NodeInfo& n : kNodes) {
        // Parents follow from the table's order: a Parameters entry goes under the last overview,
        // another entry with an analysis under the last Parameters entry, one without analysis to
        // the top level. FOURAN thus lands under TRANAN; moving an entry in kNodes moves it in the
        // tree.
        QTreeWidgetItem* parent = n.page == Parameters ? overview : n.analysis != 0 ? analysis : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvAnalysis);
        item->setText(0, msg(n.caption, n.message));
        item->setData(0, Qt::UserRole, QString::fromLatin1(n.key));
        if (n.page == Overview) overview = item;
        if (n.page == Parameters) analysis = item;
    }
    tvAnalysis->expandAll();
    EventDataAsLogic = RunState(m_).EventDataAsLogic;
    ReadAnalysisSetup(setup);
    tvAnalysis_NodeClick(QStringLiteral("ANLSIS"));
}

void SPICANAL::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

void SPICANAL::Form_Unload(int&) {
    // Without this, tvAnalysis_NodeClick would take the overview for the page already shown at the
    // next load and return without filling it.
    CurrentNodeKey.clear();
    ShowingOptions = false;
    // The owner's callback, set in ShowAnalysisDialog; it gives the editor its menus back however
    // the dialog is closed.
    if (closed) closed();
}

// Takes the frame number: 0 overview, 1 parameters, 2 waveform, 3 print, plot and Fourier, 4
// options and node voltages. It changes visibility only; the caller fills the page.
void SPICANAL::showPage(int page) {
    F_AllAnalFrame->setVisible(page == 0);
    F_ANParamFrame->setVisible(page == 1);
    F_WVNodeFrame->setVisible(page == 2);
    F_PPNodeFrame->setVisible(page == 3);
    frameIniconsetup->setVisible(page == 4);
    // The overview has no record to accept, and frame 4 has its own Accept and Restore buttons
    // inside.
    cmdAnaccept->setVisible(page >= 1 && page <= 3);
    cmdRunanalysis->setVisible(page != 4);
    cmdRunanalysis->setEnabled(page <= 1);  // an output page runs nothing
}

// Builds the statement from setup, not from the design, so unsaved edits count. An empty result
// means the set-up gives no statement; RefreshAnalysisChecks relies on that. Numbers outside 1 to
// 9, such as the Fourier page's 10, give an empty string.
QString SPICANAL::statementOf(int32_t a) const {
    switch (a) {
        case 1:
            return sd::BuildAcCommand(setup.Ac);
        case 2:
            return sd::BuildDcCommand(setup.Dc);
        case 3:
            return sd::BuildDistoCommand(setup.Disto);
        case 4:
            return sd::BuildNoiseCommand(setup.Noise);
        case 5:
            // The operating point has no parameters, so this is never empty and its box on the
            // overview is enabled in every design.
            return QStringLiteral("op");
        case 6:
            return sd::BuildPzCommand(setup.Pz);
        case 7:
            return sd::BuildSensCommand(setup.Sens);
        case 8:
            return sd::BuildTfCommand(setup.Tf);
        case 9:
            return sd::BuildTranCommand(setup.Tran);
        default:
            return QString();
    }
}

void SPICANAL::RefreshAnalysisChecks() {
    // Only an analysis whose stored set-up gives a statement can be run from the overview.
    AnalysisSetup stored;
    ReadAnalysisSetup(stored);
    // statementOf reads only the member, so the stored set-up changes places with it for the
    // length of the loop.
    std::swap(stored, setup);
    // The boxes keep their ticks: a disabled box is not run (see the Run button).
    for (int i = 0; i < 9; ++i) chkAnalyses[i]->setEnabled(!statementOf(kBoxAnalysis[i]).isEmpty());
    // The second swap puts the edited set-up back and leaves the stored one in the local again,
    // which the transient preview below reads.
    std::swap(stored, setup);
    // The preview line ends showing the stored transient with its Fourier statement.
    readFourierCommand();
    // The Fourier text already begins with its own line break, so it is simply appended; it is
    // left out when the transient itself gives no statement.
    QString tran = sd::BuildTranCommand(stored.Tran);
    if (!tran.isEmpty() && stored.Tran.Fourier != 0) tran += FourierCommandText;
    F_Command->setText(tran);
}

// The page's analysis is the module's too: the console's export names it to the viewer.
void SPICANAL::SetCurrentAnalysis(int32_t analysis) {
    // Both copies must change together. The Fourier page passes 10 here although its entry belongs
    // to analysis 9, so code that tests for 9 does not take that page for the transient's
    // parameters.
    setup.CurrentAnalysis = analysis;
    RunState(m_).CurrentAnalysis = analysis;
}

// Switches pages in a fixed order: note the key, mark the tree item, show the help topic, then
// load and show the page. A parameter page is reloaded from the design, so edits of a page that
// were not accepted are gone once the user moves to another parameter page.
void SPICANAL::tvAnalysis_NodeClick(const QString& key) {
    const NodeInfo* n = nodeOf(key);
    // The page shown is not read again: its edits stay.
    if (!n || key == CurrentNodeKey) return;
    CurrentNodeKey = key;
    // Needed when the change comes from a Setup button or from Form_Load and not from the tree.
    // setCurrentItem does not raise itemClicked, so this does not call back into the method.
    for (QTreeWidgetItemIterator it(tvAnalysis); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key) tvAnalysis->setCurrentItem(*it);
    setup.AllAnalysesPage = n->page == Overview;
    // The page's topic of the automatic help: 50, 51, 52 the option and node voltage pages, 53 the
    // analyses (the analysis in overview order, the output page).
    int topic = 53, k = 0, j = 0;
    if (n->page == Options || n->page == Guesses || n->page == InitialConditions) {
        topic = n->page == Options ? 50 : n->page == Guesses ? 51 : 52;
    } else if (n->analysis != 0) {
        // k is the position on the overview counted from 1, not the analysis number: the print
        // page of the transient gives topic 53 with k = 1 and j = 2, the noise parameters k = 6
        // and j = 0.
        for (int i = 0; i < 9; ++i)
            if (kBoxAnalysis[i] == n->analysis) k = i + 1;
        j = n->page == Waveform ? 1 : n->page == Print ? 2 : n->page == Plot ? 3 : n->page == Fourier ? 4 : 0;
    }
    shared::ShowContextHelp(ctx_, 11, topic, k, j);
    switch (n->page) {
        case Overview:
            RefreshAnalysisChecks();
            showPage(0);
            return;
        case Options:
        case Guesses:
        case InitialConditions:
            // Set before the grid is touched, because the grid's click and edit handlers choose
            // their action by this flag.
            ShowingOptions = n->page == Options;
            frameIniconsetup->setTitle(msg(n->caption, n->message));
            // Hidden while it is emptied and refilled, and shown again below once its rows stand.
            grdIniconditions->setVisible(false);
            grdIniconditions->ClearCells();
            grdIniconditions->setRows(1);
            if (ShowingOptions) {
                showOptionsPage();
            } else {
                // 1 for the guesses, 0 for the transient's initial conditions. The list is emptied
                // first so that voltages of one kind do not appear on the page of the other.
                NodeVoltageKind = n->page == Guesses ? 1 : 0;
                NodeVoltageList.clear();
                showNodeVoltagePage();
            }
            grdIniconditions->setVisible(true);
            showPage(4);
            return;
        case Waveform:
            SetCurrentAnalysis(n->analysis);
            showPage(2);
            fillWaveformPage(n->analysis);
            return;
        case Print:
        case Plot:
        case Fourier:
            showPage(3);
            // Print, plot and Fourier share this frame. Only Fourier has a frequency, and only
            // print and plot can take the marked nets.
            lbFrequency->setVisible(n->page == Fourier);
            txtFrequency->setVisible(n->page == Fourier);
            F_PPMarked->setVisible(n->page != Fourier);
            F_PPMarked->setEnabled(true);
            if (n->page == Fourier) {
                SetCurrentAnalysis(10);
                showFourierPage();
            } else {
                SetCurrentAnalysis(n->analysis);
                // The number also picks the record name in saveCurrent: 1 is !SRPRN, 2 is !SRPLT.
                CurrentOutputKind = n->page == Print ? 1 : 2;
                fillPrintPlotPage();
            }
            return;
        case Parameters:
            break;
    }
    SetCurrentAnalysis(n->analysis);
    // A page shows the stored record.
    const int32_t op = setup.OpPointsChoice;
    AnalysisSetup stored;
    ReadAnalysisSetup(stored);
    stored.CurrentAnalysis = setup.CurrentAnalysis;
    stored.AllAnalysesPage = false;
    // The operating point's page starts at "As Marked"; elsewhere the choice made there stays for the run.
    stored.OpPointsChoice = n->analysis == 5 ? 0 : op;
    // The assignment must come before buildRows, which looks at ResultsKind to decide on the Print
    // and Plot rows.
    setup = stored;
    // Must be read before fillGrid, whose preview appends this text when the transient's Fourier
    // box is ticked.
    if (n->analysis == 9) readFourierCommand();
    buildRows(n->analysis);
    fillGrid();
    showPage(1);
}

void SPICANAL::cmdAnalSetup_Click(int index) {
    if (index < 0 || index > 8) return;
    tvAnalysis_NodeClick(QString::fromLatin1(kBoxKey[index]));
}

namespace {
// The net and source cells of NOISE, SENS and TF, whose picks are checked and clear one another, and the
// node cells of PZ.
enum Role { Plain, OutputNet, RefNet, OutputSource, InputSource, PoleZeroNode };

// The message number of a parameter row's caption ("" for the Print and Plot rows, which have none).
// "Step" is the transient's; the DC sweep's steps take their own number (see buildRows).
const char* rowMessage(const char* caption) {
    // Looked up by the English caption with an exact comparison, so a caption changed in buildRows
    // must be changed here too or the row loses its number. The first match wins.
    static const std::pair<const char*, const char*> numbers[] = {
        {"Variation", "34319"},
        {"Sweep Parameters", "34291"},
        {"Total Points", "34298"},
        {"Start Frequency", "34274"},
        {"End Frequency", "1720"},
        {"Temperature", "17214"},
        {"As Setup", "99220"},
        {"Results", "14287"},
        {"First Source", "34124"},
        {"Second Source", "34372"},
        {"Start Voltage", "34276"},
        {"Stop Voltage", "34279"},
        {"Spectral Analysis", "34373"},
        {"F2OVERF1", "34269"},
        {"Points/Summary", "34210"},
        {"Points", "991059"},
        {"Select Nodes", "34375"},
        {"Node 1", "34177"},
        {"Node 2", "34178"},
        {"Node 3", "34179"},
        {"Node 4", "34180"},
        {"Select Poles/Zeroes", "34376"},
        {"Transfer Function", "34303"},
        {"AC Sensitivity", "3444"},
        {"AC Sensitivity Analysis", "3445"},
        {"Output Variable", "34203"},
        {"Input Source", "34140"},
        {"Step", "34277"},
        {"Final Time", "34122"},
        {"Start Time", "34275"},
        {"Max. Step", "34158"},
        {"Fourier", "99706"},
    };
    for (const auto& [english, number] : numbers)
        if (std::strcmp(english, caption) == 0) return number;
    return "";
}
}  // namespace

// Turns an analysis into rows_: each value row holds its place in a grid, its kind (0 heading, 1
// number, 2 check, 3 choice, 4 net or source) and a get and set bound to a field of setup.
// layoutGrid, writeCells and the commit methods work from these rows alone. Indexes into rows_ are
// void after a call.
void SPICANAL::buildRows(int32_t a) {
    rows_.clear();
    armedCell_.clear();
    // Both grids are reset even when the page uses only one, so that no rows or column headings of
    // the page before remain.
    for (int g = 0; g < 2; ++g) headings_[g].clear(), gridRows_[g] = 0;
    int grid = 0;  // the grid the helpers below lay rows into
    // Gives the row the next free line of the current grid. The order of the helper calls below is
    // therefore the order on the screen.
    auto add = [&](Row r) {
        r.grid = grid;
        r.row = gridRows_[grid]++;
        if (r.key.isEmpty()) r.key = r.caption;
        rows_.push_back(std::move(r));
        return rows_.size() - 1;
    };
    // The caption as the message service gives it; the English text stays the row's key.
    auto rowOf = [this](const char* caption, int kind) {
        Row r;
        r.key = QString::fromLatin1(caption);
        r.caption = msg(caption, rowMessage(caption));
        r.kind = kind;
        return r;
    };
    auto heading = [&](const char* caption) { add(rowOf(caption, 0)); };
    // Two cells of a page sharing a caption are told apart by a key of their own.
    auto keyLast = [&](const char* key) { rows_.back().key = QString::fromLatin1(key); };
    // Without a lower bound given, -1e300 stands for none. With exclusive set the bound itself is
    // refused too: 0 is no valid start frequency, while 0 is allowed for the second DC step.
    auto number = [&](const char* caption, double& field, double lower = -1e300, bool exclusive = false) {
        Row r = rowOf(caption, 1);
        // Capturing the reference parameter binds the closure to the field of setup, not to the
        // helper's parameter, so it remains valid after the helper returns and sees later
        // assignments to setup.
        r.get = [&field] { return field; };
        r.set = [&field](double v) { field = v; };
        r.lower = lower;
        r.lowerExclusive = exclusive;
        add(r);
    };
    // The last two rows are a sweep's start and end: a start above the end is refused in either cell (the
    // engine would stop the run on it).
    auto sweep = [&](double& start, double& stop) {
        // Must be called directly after the two number rows it joins. The closures keep the
        // captions by value and refer to setup's fields, not to the rows, so later growth of rows_
        // does no harm.
        Row& end = rows_.back();
        Row& begin = rows_[rows_.size() - 2];
        // Equal values pass: with an end of 100 a start of 100 is taken and 101 is refused.
        begin.against = [&stop, caption = end.caption.trimmed()](double v) {
            return v > stop ? QStringLiteral("above the ") + caption + u' ' +
                                  FormatSpiceValue(stop, QString(), -6, 0)
                            : QString();
        };
        end.against = [&start, caption = begin.caption.trimmed()](double v) {
            return v < start ? QStringLiteral("below the ") + caption + u' ' +
                                   FormatSpiceValue(start, QString(), -6, 0)
                             : QString();
        };
    };
    // A whole number kept in an integer field. The count mark 2 makes commitNumber round the value
    // and refuse one above 2147483647.
    auto count = [&](const char* caption, int32_t& field) {
        Row r = rowOf(caption, 1);
        r.get = [&field] { return double(field); };
        r.set = [&field](double v) { field = int32_t(v); };
        r.whole = true;
        r.count = 2;
        add(r);
    };
    // A number of points kept in a floating-point field. The count mark 1 drops the sign like the
    // other counts but neither rounds nor limits the value.
    auto points = [&](const char* caption, double& field) {
        Row r = rowOf(caption, 1);
        r.get = [&field] { return field; };
        r.set = [&field](double v) { field = v; };
        r.count = 1;
        add(r);
    };
    auto check = [&](const char* caption, int32_t& field) {
        Row r = rowOf(caption, 2);
        r.get = [&field] { return double(field); };
        r.set = [&field](double v) { field = v != 0 ? 1 : 0; };
        add(r);
    };
    // The record stores the position of the item in the list, so the order of the items is part of
    // the stored data. Lists are numbered from 1 in each grid.
    auto choice = [&](const char* caption, int32_t& field, QStringList items, int list) {
        Row r = rowOf(caption, 3);
        r.items = std::move(items);
        r.get = [&field] { return double(field); };
        r.set = [&field](double v) { field = int32_t(v); };
        r.list = list;
        add(r);
    };
    // "Results": a heading row whose value cell is the results list.
    auto results = [&](int32_t& field, QStringList items, int list) {
        // The heading mark makes layoutGrid draw the row as a heading although it holds a list
        // cell.
        choice("Results", field, std::move(items), list);
        rows_.back().heading = true;
    };
    auto idList = [](Row& r, const std::vector<std::pair<QString, int32_t>>& list, bool empty) {
        // Names and numbers run in parallel, position by position. The blank first entry with
        // number 0 is what lets the user clear a cell; lists built without it offer no way to
        // empty one.
        if (empty) r.items << QString(), r.ids.push_back(0);
        for (const auto& [name, id] : list) r.items << name, r.ids.push_back(id);
    };
    auto ids = [&](const char* caption, int32_t& field, const std::vector<std::pair<QString, int32_t>>& list,
                   bool empty, int listNo) {
        // Unlike a choice, this cell stores the object's number and not its position in the list,
        // so the list may be built anew in another order.
        Row r = rowOf(caption, 4);
        idList(r, list, empty);
        r.get = [&field] { return double(field); };
        r.set = [&field](double v) { field = int32_t(v); };
        r.list = listNo;
        add(r);
    };
    // A node cell: the caption's row (col 1), or a second cell on the row before (col 2).
    auto node = [&](const char* caption, const char* key, Role role, int32_t& field,
                    const std::vector<std::pair<QString, int32_t>>& list, bool empty, int listNo, int col,
                    std::function<bool()> shown = {}) {
        Row r = rowOf(caption, 4);
        idList(r, list, empty);
        r.key = QString::fromLatin1(key);
        r.role = role;
        r.list = listNo;
        // In SENS and TF one field holds either the output net or the output source. The shown
        // test makes the cell that does not apply read 0 and stay blank, where it would otherwise
        // look up a source's number as a net.
        r.get = [&field, shown] { return shown && !shown() ? 0.0 : double(field); };
        r.set = [&field](double v) { field = int32_t(v); };
        // Goes on the line of the call before and does not count as a new line, so it must
        // directly follow the cell that carries the caption.
        if (col == 2) {
            r.grid = grid;
            r.row = gridRows_[grid] - 1;
            r.col = 2;
            rows_.push_back(std::move(r));
        } else {
            add(r);
        }
    };
    auto columnHeads = [&] {
        headings_[grid] = {QString(), msg("Select Net/Source", "34374"), msg("Ref. Net", "34217")};
        gridRows_[grid] = 1;
    };
    const QStringList variation = {QStringLiteral("Linear"), QStringLiteral("Octave"),
                                   QStringLiteral("Decade")};
    const QStringList outputs = {QStringLiteral("No Output"), QStringLiteral("Waveform"),
                                 QStringLiteral("Standard Output")};
    const QStringList waveOnly = outputs.mid(0, 2);
    // Read afresh at each build, so a net or source added to the schematic shows in the lists once
    // the page is built again.
    const auto nets = circuitNets();
    const auto sources = circuitSources(false), vsources = circuitSources(true);
    // The Print and Plot rows only while "Standard Output" is the results choice; their flags stay.
    auto printPlot = [&](sd::AnalysisHead& h) {
        // onListPick compares this condition with the rows present and builds the page anew when
        // they differ.
        if (h.ResultsKind != 2) return;
        check("Print", h.PrintFlag);
        // These two rows have no message number, so the plain English text is put back as the
        // caption.
        rows_.back().caption = QStringLiteral("Print");
        check("Plot", h.PlotFlag);
        rows_.back().caption = QStringLiteral("Plot");
    };
    auto tail = [&](sd::AnalysisHead& h, int resultsList) {
        heading("Temperature");
        check("As Setup", h.TempAsSetup);
        if (resultsList == 0) return;
        results(h.ResultsKind, outputs, resultsList);
        printPlot(h);
    };
    switch (a) {
        case 1: {
            sd::AcAnalysis& r = setup.Ac;
            choice("Variation", r.Variation, variation, 1);
            heading("Sweep Parameters");
            points("Total Points", r.Points);
            number("Start Frequency", r.StartFrequency, 0, true);
            number("End Frequency", r.StopFrequency, 0, true);
            sweep(r.StartFrequency, r.StopFrequency);
            tail(r.Head, 2);
            break;
        }
        case 2: {
            sd::DcAnalysis& r = setup.Dc;
            heading("Sweep Parameters");
            // Role stays Plain, so a pick is stored directly and writeCells then removes what the
            // sweep cannot take. The first source uses list 1 and the second list 2, the order in
            // which setSelNet tries them.
            ids("First Source", r.Source1, sources, true, 1);
            number("Start Voltage", r.Start1);
            // The captions appear twice on this page. rowOf returns the first match, so without
            // keys of their own the second source's cells could not be reached by setParam and
            // paramText.
            keyLast("Start Voltage 1");
            number("Stop Voltage", r.Stop1);
            keyLast("Stop Voltage 1");
            number("Step", r.Step1, 0, true);
            keyLast("Step 1");
            rows_.back().caption = msg("Step", "34278");
            ids("Second Source", r.Source2, sources, true, 2);
            number("Start Voltage", r.Start2);
            keyLast("Start Voltage 2");
            number("Stop Voltage", r.Stop2);
            keyLast("Stop Voltage 2");
            // May be 0, unlike the first step, which must be above it.
            number("Step", r.Step2, 0);
            keyLast("Step 2");
            rows_.back().caption = msg("Step", "34278");
            tail(r.Head, 3);
            break;
        }
        case 3: {
            sd::DistoAnalysis& r = setup.Disto;
            choice("Variation", r.Variation, variation, 1);
            heading("Sweep Parameters");
            count("Total Points", r.Points);
            number("Start Frequency", r.StartFrequency, 0, true);
            number("End Frequency", r.StopFrequency, 0, true);
            sweep(r.StartFrequency, r.StopFrequency);
            check("Spectral Analysis", r.F2OverF1);
            number("F2OVERF1", r.F2OverF1Ratio, 0, true);
            tail(r.Head, 2);
            break;
        }
        case 4: {
            sd::NoiseAnalysis& r = setup.Noise;
            // The net and source cells go to the node grid, the sweep to the parameter grid.
            // Output and reference net share list 1; the input source has list 2 without a blank
            // entry, so it can be changed but not cleared.
            grid = 1;
            columnHeads();
            node("Output Variable", "Output Variable", OutputNet, r.OutputNet, nets, true, 1, 1);
            node("", "Ref. Net", RefNet, r.RefNet, nets, true, 1, 2);
            node("Input Source", "Input Source", InputSource, r.InputSource, sources, false, 2, 1);
            grid = 0;
            choice("Variation", r.Variation, variation, 1);
            heading("Sweep Parameters");
            points("Total Points", r.Points);
            number("Start Frequency", r.StartFrequency, 0, true);
            number("End Frequency", r.StopFrequency, 0, true);
            sweep(r.StartFrequency, r.StopFrequency);
            count("Points/Summary", r.PointsPerSummary);
            heading("Temperature");
            check("As Setup", r.Head.TempAsSetup);
            results(r.Head.ResultsKind, waveOnly, 2);
            break;
        }
        case 5:
            // This choice lives in the set-up only: saveCurrent has no record for analysis 5, and
            // tvAnalysis_NodeClick carries the value over by hand.
            heading("Results");
            choice("Points", setup.OpPointsChoice,
                   {QStringLiteral("As Marked"), QStringLiteral("All Points")}, 1);
            break;
        case 6: {
            sd::PoleZeroAnalysis& r = setup.Pz;
            // This heading takes row 0, which puts Node 1 to Node 4 on rows 1 to 4. commitNodePick
            // finds the node as row minus 1, so a row added above would shift the nodes.
            heading("Select Nodes");
            for (int k = 0; k < 4; ++k) {
                static const char* const captions[] = {"Node 1", "Node 2", "Node 3", "Node 4"};
                ids(captions[k], r.Nodes[k], nets, true, 1);
                rows_.back().role = PoleZeroNode;
            }
            heading("Select Poles/Zeroes");
            choice("Transfer Function", r.Kind,
                   {QStringLiteral("CUR POL"), QStringLiteral("CUR ZER"), QStringLiteral("CUR PZ"),
                    QStringLiteral("VOL POL"), QStringLiteral("VOL ZER"), QStringLiteral("VOL PZ")},
                   2);
            break;
        }
        case 7: {
            sd::SensAnalysis& r = setup.Sens;
            auto voltage = [&r] { return r.OutputKind == 0; };
            auto current = [&r] { return r.OutputKind == 1; };
            // The AC Sensitivity box must stay in the node grid: writeCells and commitCheck make
            // the whole parameter grid read-only while it is unticked, and a box placed there
            // could not be ticked again.
            grid = 1;
            columnHeads();
            node("Output Variable", "Output Variable", OutputNet, r.Output, nets, true, 1, 1, voltage);
            node("", "Ref. Net", RefNet, r.RefNet, nets, true, 1, 2, voltage);
            // Same field as the output net above, told apart by OutputKind. The list holds voltage
            // sources only.
            node("Output Variable", "Output Source", OutputSource, r.Output, vsources, false, 2, 1, current);
            heading("Temperature");
            check("As Setup", r.Head.TempAsSetup);
            results(r.Head.ResultsKind, waveOnly, 3);
            check("AC Sensitivity", r.AcSensitivity);
            grid = 0;
            heading("AC Sensitivity Analysis");
            choice("Variation", r.Variation, variation, 1);
            heading("Sweep Parameters");
            points("Total Points", r.Points);
            number("Start Frequency", r.StartFrequency, 0, true);
            number("End Frequency", r.StopFrequency, 0, true);
            sweep(r.StartFrequency, r.StopFrequency);
            break;
        }
        case 8: {
            sd::TfAnalysis& r = setup.Tf;
            auto voltage = [&r] { return r.OutputKind == 0; };
            auto current = [&r] { return r.OutputKind == 1; };
            // The grid is still 0 here, so TF shows its three columns in the parameter grid and
            // leaves the node grid empty. The output source and the input source can share list 2
            // because both take the same items.
            columnHeads();
            node("Output Variable", "Output Variable", OutputNet, r.Output, nets, true, 1, 1, voltage);
            node("", "Ref. Net", RefNet, r.RefNet, nets, true, 1, 2, voltage);
            node("Output Variable", "Output Source", OutputSource, r.Output, sources, false, 2, 1, current);
            node("Input Source", "Input Source", InputSource, r.InputSource, sources, false, 2, 1);
            break;
        }
        case 9: {
            sd::TranAnalysis& r = setup.Tran;
            // Step and Final Time must be above 0; Start Time and Max. Step may be 0. The unit set
            // in the loop goes to the text that cellText shows.
            for (auto [caption, field, exclusive] :
                 {std::tuple{"Step", &r.Step, true}, std::tuple{"Final Time", &r.FinalTime, true},
                  std::tuple{"Start Time", &r.StartTime, false},
                  std::tuple{"Max. Step", &r.MaxStep, false}}) {
                number(caption, *field, 0, exclusive);
                rows_.back().unit = QStringLiteral("s");
            }
            heading("Temperature");
            check("As Setup", r.Head.TempAsSetup);
            check("Fourier", r.Fourier);
            results(r.Head.ResultsKind, outputs, 1);
            printPlot(r.Head);
            break;
        }
    }
}

forms::O2kGrid& SPICANAL::gridOf(const Row& r) const {
    return r.grid == 1 ? *F_AnNode : *F_ANParams;
}

// A list cell must match its exact column, since two can stand on one line. For the other kinds
// column 1 is enough. Heading rows are found too, and the commit methods turn them away by their
// kind; -1 means no row.
int SPICANAL::cellAt(int grid, int row, int col) const {
    for (int i = 0; i < int(rows_.size()); ++i) {
        const Row& r = rows_[size_t(i)];
        if (r.grid == grid && r.row == row && (r.col == col || (r.kind != 3 && r.kind != 4 && col == 1)))
            return i;
    }
    return -1;
}

// Builds the empty structure of a grid from rows_: columns, lists, headings and cell kinds. Values
// come afterwards from writeCells, which needs this structure in place.
void SPICANAL::layoutGrid(int grid) {
    forms::O2kGrid& g = grid == 1 ? *F_AnNode : *F_ANParams;
    const bool threeCols = !headings_[grid].isEmpty();
    g.setEditable(true);
    g.ClearCells();
    g.setRows(0);
    g.setCols(threeCols ? 3 : 2);
    g.setFixedRows(threeCols ? 1 : 0);
    if (threeCols) {
        g.setColWidth(0, 1500);
        g.setColWidth(1, 1600);
        g.setColWidth(2, setup.CurrentAnalysis == 7 ? 1490 : 1500);
    } else {
        g.setColWidth(0, 2600);
        g.setColWidth(1, 2200);
    }
    // The highest list number used in this grid, and thus the number of lists it must have.
    int lists = 0;
    for (const Row& r : rows_)
        if (r.grid == grid && (r.kind == 3 || r.kind == 4)) lists = std::max(lists, r.list);
    g.setDropDownLists(lists);
    g.setRows(gridRows_[grid]);
    for (int c = 0; c < headings_[grid].size(); ++c) g.setTextMatrix(0, c, headings_[grid][c]);
    // One element more than there are lists, because list numbers start at 1. Cells that share a
    // list must hold the same items, since only the first cell's items are added.
    std::vector<bool> listed(size_t(lists) + 1, false);
    for (const Row& r : rows_) {
        if (r.grid != grid) continue;
        if (r.kind == 0 || r.heading) g.SetHeadingRow(r.row, true);
        // A cell in column 2 stands on another cell's line and must not write over its caption.
        if (r.col == 1 && !r.caption.isEmpty()) g.setTextMatrix(r.row, 0, r.caption);
        switch (r.kind) {
            case 1:
                g.SetNumberCell(r.col, r.row, true);
                break;
            case 2:
                g.SetCheckCell(r.col, r.row, true);
                break;
            case 3:
            case 4:
                g.SetListCell(r.col, r.row, r.list, true);
                // Cells that share a list give its items once.
                if (!listed[size_t(r.list)])
                    for (int k = 0; k < r.items.size(); ++k) g.AddListItem(r.list, r.items[k], k);
                listed[size_t(r.list)] = true;
                break;
            default:
                break;
        }
    }
}

// What a value cell shows of the record.
QString SPICANAL::cellText(const Row& r) const {
    // Heading rows have no get and end in the default case with an empty text.
    const double v = r.get ? r.get() : 0;
    switch (r.kind) {
        case 1:
            // Counts show as plain decimal text, values with their engineering suffix.
            if (r.whole) return QString::number(int64_t(v));
            return r.count != 0 ? QString::number(v, 'g', QLocale::FloatingPointShortest)
                                : EditableSpiceValue(v, r.unit);
        case 3:
            // A stored choice outside the list shows as blank and does not index past its end.
            return int(v) >= 0 && int(v) < r.items.size() ? r.items[int(v)] : QString();
        case 4:
            break;
        default:
            return QString();
    }
    const int32_t id = int32_t(v);
    // 0 means not set, whichever role the cell has.
    if (id == 0) return QString();
    switch (r.role) {
        case OutputNet:
            return QStringLiteral("V(") + kernelName(N_Net(id)) + u')';
        case RefNet:
            return kernelName(N_Net(id));
        case OutputSource:
            return QStringLiteral("I(") + kernelName(C_Component(id)).trimmed() + QStringLiteral(" [V") +
                   QString::number(id) + QStringLiteral("])");
        case PoleZeroNode:
            // The net and its number; the ground net is node 0 of the netlist.
            return kernelName(N_Net(id)) + QStringLiteral(" [") +
                   QString::number(id == sd::GroundNet() ? 0 : id) + u']';
        case InputSource: {
            const int32_t kind =
                setup.CurrentAnalysis == 4 ? setup.Noise.InputSourceKind : setup.Tf.InputSourceKind;
            return kernelName(C_Component(id)).trimmed() +
                   (kind == 0 ? QStringLiteral(" [V") : QStringLiteral(" [I")) + QString::number(id) + u']';
        }
        default:
            // Plain cells show the list's own label. A number no longer in the circuit's list
            // gives a blank cell.
            for (size_t k = 0; k < r.ids.size(); ++k)
                if (r.ids[k] == id) return r.items[int(k)];
            return QString();
    }
}

// Puts the record in order first and then shows it, so this is more than a redraw: it can change
// setup. It writes every value cell, because one entry may clear or correct others.
void SPICANAL::writeCells() {
    // A transient that would start after its end starts at 0, with no step bound.
    if (setup.CurrentAnalysis == 9 && setup.Tran.StartTime > setup.Tran.FinalTime)
        setup.Tran.StartTime = setup.Tran.MaxStep = 0;
    if (setup.CurrentAnalysis == 2) {
        // The sweep takes independent sources only, and a second source other than the first.
        auto source = [](int32_t c) { return c != 0 && !sd::SourceLetter(c).isEmpty() ? c : 0; };
        // Kept before Source1 is replaced. If both fields hold 12, the second becomes 0 even when
        // 12 is no independent source and the first is dropped as well.
        const int32_t first = setup.Dc.Source1;
        setup.Dc.Source1 = source(first);
        setup.Dc.Source2 = setup.Dc.Source2 == first ? 0 : source(setup.Dc.Source2);
    }
    for (const Row& r : rows_) {
        forms::O2kGrid& g = gridOf(r);
        if (r.kind == 2)
            g.setCellChecked(r.col, r.row, r.get() != 0);
        else if (r.kind != 0)
            g.setTextMatrix(r.row, r.col, cellText(r));
    }
    // The AC sweep of SENS is edited only while "AC Sensitivity" is ticked.
    F_ANParams->setEditable(setup.CurrentAnalysis != 7 || setup.Sens.AcSensitivity != 0);
}

namespace {
constexpr int kGridGap = 4;  // pixels between the node grid and the parameters
}  // namespace

// Heading lines are counted in rows by the caller. Ten rows of 24 pixels with a frame of 1 give 10
// * 24 + 2 = 242.
int SPICANAL::gridHeight(const forms::O2kGrid& g, int rows) {
    return rows * g.verticalHeader()->defaultSectionSize() + 2 * g.frameWidth();
}

// The frames, the tree and the buttons made tall enough for the page with the most rows, so that the
// dialog's own size shows every page without scrolling.
void SPICANAL::fitTallestPage() {
    // The rows are built on setup itself, so a copy is kept and put back after the measuring.
    const AnalysisSetup kept = setup;
    // Measured with the Print and Plot rows, which "Standard Output" adds.
    for (sd::AnalysisHead* h : {&setup.Ac.Head, &setup.Dc.Head, &setup.Disto.Head, &setup.Tran.Head})
        h->ResultsKind = 2;
    int need = 0;
    for (int32_t a = 1; a <= 9; ++a) {
        buildRows(a);
        // The same offsets as in fillGrid: 400 twips above the grid for OP, which shows no
        // preview, and 700 for the others. If one place changes, the other must follow.
        int h = forms::twipsToPixels(a == 5 ? 400 : 700) + gridHeight(*F_ANParams, gridRows_[0]);
        if (a == 4 || a == 7) h += gridHeight(*F_AnNode, gridRows_[1]) + kGridGap;
        need = std::max(need, h + forms::twipsToPixels(60));
    }
    // What is left belongs to the last page measured. It is dropped so that no handler finds a row
    // before a page has been opened.
    rows_.clear();
    armedCell_.clear();
    setup = kept;
    // The dialog only grows: when the frame already has room for the longest page, nothing is
    // moved.
    const int extra = need - F_ANParamFrame->height();
    if (extra <= 0) return;
    // The two grids at the end are the lowest controls of their frames and take up the height
    // those frames gain.
    for (QWidget* w :
         std::initializer_list<QWidget*>{tvAnalysis, F_AllAnalFrame, F_ANParamFrame, F_WVNodeFrame,
                                         F_PPNodeFrame, frameIniconsetup, F_WVNode, grdIniconditions})
        w->resize(w->width(), w->height() + extra);
    // The buttons below the frames, and those at the foot of the options page, keep their distance
    // from the bottom edge.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdAnaccept, cmdRunanalysis, cmdAncancel, cmdAccept, cmdRestore})
        w->move(w->x(), w->y() + extra);
    setFixedSize(QWidget::width(),
                 QWidget::height() + extra);  // the dialog's size is fixed: it is set, not resized
}

void SPICANAL::setIcNote(const QString& text) {
    F_IcNote->setText(text);
    const int gap = forms::twipsToPixels(80), left = forms::twipsToPixels(60);
    // Works upwards from the Accept button: first the note, as high as its wrapped text, then the
    // grid, which ends above it. An empty text hides the note and gives the grid its full height
    // back.
    int bottom = cmdAccept->y() - gap;
    if (!text.isEmpty()) {
        const int width = frameIniconsetup->width() - 2 * left;
        const int height = F_IcNote->heightForWidth(width);
        F_IcNote->setGeometry(left, bottom - height, width, height);
        bottom -= height + gap / 2;
    }
    F_IcNote->setVisible(!text.isEmpty());
    grdIniconditions->resize(grdIniconditions->width(), std::max(0, bottom - grdIniconditions->y()));
}

// Shows rows_ of the current analysis: lay out both grids, write the values, place the grids, then
// the preview. layoutGrid empties the cells, so it has to come before writeCells. Call buildRows
// first whenever the set of rows may have changed.
void SPICANAL::fillGrid() {
    const bool nodes = setup.CurrentAnalysis == 4 || setup.CurrentAnalysis == 7;
    F_ANParams->setVisible(false);
    F_AnNode->setVisible(false);
    layoutGrid(0);
    layoutGrid(1);
    writeCells();
    // The node grid of NOISE and SENS stands between the preview and the parameters; OP shows no preview.
    // Each grid is as tall as its rows at their own height, so that every row is in sight.
    const bool op = setup.CurrentAnalysis == 5;
    const int left = forms::twipsToPixels(30), width = forms::twipsToPixels(4905);
    int top = forms::twipsToPixels(op ? 400 : 700);
    if (nodes) {
        const int h = gridHeight(*F_AnNode, gridRows_[1]);
        F_AnNode->setGeometry(left, top, width, h);
        top += h + kGridGap;
    }
    // The parameter grid fills the frame down to here, but is never made lower than its rows need.
    const int bottom = F_ANParamFrame->height() - forms::twipsToPixels(60);
    F_ANParams->setGeometry(left, top, width, std::max(gridHeight(*F_ANParams, gridRows_[0]), bottom - top));
    F_Command->setVisible(!op);
    F_AnNode->setVisible(nodes);
    F_ANParams->setVisible(true);
    showPreview();
}

// Also removes a refusal shown in the same label, which is why the commit methods write their
// refusals only after calling this.
void SPICANAL::showPreview() {
    QString text = statementOf(setup.CurrentAnalysis);
    // The transient's Fourier statement stands on a second line while "Fourier" is ticked.
    if (setup.CurrentAnalysis == 9 && !text.isEmpty() && setup.Tran.Fourier != 0) text += FourierCommandText;
    F_Command->setText(text);
}

// Leaves either an empty text or one that starts with a line break, so callers can append it to
// the transient's statement without a test of their own.
void SPICANAL::readFourierCommand() {
    int32_t status = 1;
    double frequency = 0;
    std::vector<sd::OutputVector> list;
    sd::ReadAnalysisFourier(status, frequency, list);
    FourierCommandText = sd::BuildFourierCommand(frequency, list, false);
    if (!FourierCommandText.isEmpty()) FourierCommandText.prepend(QStringLiteral("\r\n"));
}

// Reads the text typed into a cell and stores it if it is acceptable. Either way the cell is
// written again from the record, so a refused text gives way to the value that was there before.
void SPICANAL::commitNumber(int cell) {
    if (cell < 0 || cell >= int(rows_.size()) || rows_[size_t(cell)].kind != 1) return;
    Row& r = rows_[size_t(cell)];
    forms::O2kGrid& g = gridOf(r);
    const QString text = CommaToPoint(g.TextMatrix(r.row, r.col)).trimmed();
    // One reader decides whether the text is a value: a second number after it ("0 2") or text that is no
    // unit or scale is refused in every cell.
    const shared::ValueReading reading = shared::ReadValueText(text, true);
    if (r.count != 0) {
        // A count is the value the reader gives ("1k" is 1000), without its sign.
        const double v = std::fabs(reading.value);
        // Only a count kept in an integer field has the limit; the number of points is a
        // floating-point field.
        const bool fits = r.count == 1 || v <= 2147483647.0;
        const QString why = !reading.refusal.isEmpty() ? reading.refusal
                            : fits                     ? QString()
                                                       : QStringLiteral("too large");
        // Typing -10 stores 10. The count mark 2 rounds to a whole number, the mark 1 stores the
        // value as read.
        if (why.isEmpty()) r.set(r.count == 2 ? double(compat::Nearest(v)) : v);
        g.setTextMatrix(r.row, r.col, cellText(r));
        showPreview();
        if (!why.isEmpty()) {
            // The record keeps its count, and the preview line says why.
            ctx_.ui().beep();
            // Comes after showPreview, which would otherwise replace this text with the statement.
            // The next accepted entry brings the statement back.
            F_Command->setText(r.caption.trimmed() + QStringLiteral(" \"") + text +
                               QStringLiteral("\" refused: ") + why);
        }
        return;
    }
    const double v = reading.value;
    // A value outside the row's range is refused in the cell: the record keeps its value.
    const bool below = r.lowerExclusive ? !(v > r.lower) : v < r.lower;
    // The tests go from the reader's refusal to the row's own bound and last to the other end of
    // the sweep; the first that fails gives the reason.
    QString reason = reading.refusal;
    if (reason.isEmpty()) {
        if (below)
            reason =
                (r.lowerExclusive ? QStringLiteral("must be above ") : QStringLiteral("must be at least ")) +
                QString::number(r.lower);
        else if (r.whole && v > 2e9)
            reason = QStringLiteral("too large");
        else if (r.against)
            reason = r.against(v);
    }
    if (reason.isEmpty()) r.set(r.whole ? std::floor(v) : v);
    g.setTextMatrix(r.row, r.col, cellText(r));
    // The transient's fields depend on one another: with a Start Time of 2 ms, typing a Final Time
    // of 1 ms sets Start Time and Max. Step to 0, and their cells must show it.
    if (setup.CurrentAnalysis == 9) writeCells();
    showPreview();
    if (!reason.isEmpty()) {
        // Refused in the cell, and said why where the statement shows.
        ctx_.ui().beep();
        F_Command->setText(r.caption.trimmed() + QStringLiteral(" \"") + text +
                           QStringLiteral("\" refused: ") + reason);
    }
}

// Takes the list's current position and stores it according to the cell: a net or source with
// rules goes through commitNodePick, a swept source stores its number, a choice stores the
// position.
void SPICANAL::commitList(int cell) {
    if (cell < 0 || cell >= int(rows_.size())) return;
    Row& r = rows_[size_t(cell)];
    if (r.kind != 3 && r.kind != 4) return;
    forms::O2kGrid& g = gridOf(r);
    const int at = g.ListIndex(r.list);
    // No selection, or a position outside this row's items, leaves the record as it is.
    if (at < 0 || at >= r.items.size()) return;
    if (r.role != Plain) {
        commitNodePick(r, at);
        // One pick can clear other cells, such as the reference net, so all of them are written
        // again. This also restores the old text after a pick that changed nothing.
        writeCells();
    } else if (r.kind == 4) {
        // A swept source: the refill drops what the sweep cannot take.
        r.set(double(r.ids[size_t(at)]));
        writeCells();
    } else {
        r.set(double(at));
        g.setTextMatrix(r.row, r.col, cellText(r));
    }
    showPreview();
}

// A net or source of NOISE, SENS or TF picked from a list (or on the schematic): the ground net and a
// subcircuit's I/O nets are refused with their messages, a reference net needs an output net other than
// itself, and a voltage output and a current output exclude each other.
void SPICANAL::commitNodePick(Row& r, int at) {
    const int32_t id = r.ids[size_t(at)];
    const QString name = r.items[at];
    const int32_t a = setup.CurrentAnalysis;
    // For PZ these three point into the TF record, but the node case does not use them.
    int32_t* output = a == 4 ? &setup.Noise.OutputNet : a == 7 ? &setup.Sens.Output : &setup.Tf.Output;
    // NOISE has no output kind, because its output is a net in every case; hence the null pointer
    // and the tests for it.
    int32_t* outputKind = a == 7 ? &setup.Sens.OutputKind : a == 8 ? &setup.Tf.OutputKind : nullptr;
    int32_t& ref = a == 4 ? setup.Noise.RefNet : a == 7 ? setup.Sens.RefNet : setup.Tf.RefNet;
    // Returns the number of the message to show, 0 when the net may be used. ioAllowed lets a
    // subcircuit's I/O net pass, which only the reference net of NOISE does.
    auto refusal = [&](int32_t net, bool ioAllowed) {
        if (net == NodeZeroNet()) return 170;
        if (ioAllowed) return 0;
        int32_t status = 1;
        std::vector<sd::SubcircuitNode> io;
        sd::ReadSubcircuitNodes(status, io);
        for (const sd::SubcircuitNode& n : io)
            if (n.Net == net) return 171;
        return 0;
    };
    switch (r.role) {
        case OutputNet: {
            // Everything is cleared before the new net is tested, so a refused or blank pick
            // leaves the page without an output and a reference net does not outlive the output it
            // belonged to.
            ref = 0;
            *output = 0;
            if (outputKind) *outputKind = 0;
            if (id == 0) return;
            if (const int code = refusal(id, false)) {
                ShowKernelError(ctx_, m_, code, name);
                return;
            }
            *output = id;
            return;
        }
        case RefNet: {
            // A reference net makes sense only beside a voltage output. A current output, a
            // missing output or the output net itself clears the cell without a message.
            const bool voltageOutput = *output != 0 && (!outputKind || *outputKind == 0);
            if (id == 0 || !voltageOutput || id == *output) {
                ref = 0;
                return;
            }
            if (const int code = refusal(id, a == 4)) {
                ShowKernelError(ctx_, m_, code, name);
                ref = 0;
                return;
            }
            ref = id;
            return;
        }
        case OutputSource:
            // Cleared first, so picking anything but a voltage source leaves no output; TF lists
            // current sources too. This role occurs only in SENS and TF, where outputKind is not
            // null, so it can be written without a test below.
            ref = 0;
            *output = 0;
            if (outputKind) *outputKind = 0;
            // Only the current through a voltage source is an output.
            if (id != 0 && sd::SourceLetter(id) == u"V") {
                *output = id;
                *outputKind = 1;
            }
            return;
        case PoleZeroNode: {
            // Rows 1 to 4 are the nodes; 1 and 2 are one pair, 3 and 4 the other. A net already in the
            // partner moves here, and the beep says so.
            const int k = r.row - 1;
            // A blank pick changes nothing here: a node is not cleared this way.
            if (k < 0 || k > 3 || id == 0) return;
            setup.Pz.Nodes[k] = id;
            // Flipping the lowest bit gives the partner: 0 and 1 belong together, 2 and 3
            // likewise. Picking for Node 3 (k = 2) a net that Node 4 holds empties Node 4.
            int32_t& partner = setup.Pz.Nodes[k ^ 1];
            if (partner == id) {
                partner = 0;
                ctx_.ui().beep();
            }
            return;
        }
        case InputSource: {
            const QString letter = id != 0 ? sd::SourceLetter(id) : QString();
            if (letter.isEmpty()) return;
            int32_t& source = a == 4 ? setup.Noise.InputSource : setup.Tf.InputSource;
            // The kind is stored beside the source because cellText takes the letter it shows from
            // there.
            int32_t& kind = a == 4 ? setup.Noise.InputSourceKind : setup.Tf.InputSourceKind;
            source = id;
            kind = letter == u"V" ? 0 : 1;
            return;
        }
        default:
            return;
    }
}

// The pick is stored first, then the list is closed, and only then may the page be built anew,
// since fillGrid empties the grid and its lists.
void SPICANAL::onListPick(int grid, int list, int col, int row) {
    const int cell = cellAt(grid, row, col);
    forms::O2kGrid& g = grid == 1 ? *F_AnNode : *F_ANParams;
    if (cell >= 0 && rows_[size_t(cell)].list == list) commitList(cell);
    g.EndListPick();
    // A results choice to or from "Standard Output" shows or hides the Print and Plot rows.
    const bool printRows = rowOf(QStringLiteral("Print")) >= 0;
    const int32_t a = setup.CurrentAnalysis;
    const sd::AnalysisHead* head = a == 1   ? &setup.Ac.Head
                                   : a == 2 ? &setup.Dc.Head
                                   : a == 3 ? &setup.Disto.Head
                                   : a == 9 ? &setup.Tran.Head
                                            : nullptr;
    if (head && printRows != (head->ResultsKind == 2)) {
        buildRows(a);
        fillGrid();
    }
}

// In SENS the AC Sensitivity box also opens or closes the sweep grid for editing.
void SPICANAL::commitCheck(int cell, bool ticked) {
    if (cell < 0 || cell >= int(rows_.size()) || rows_[size_t(cell)].kind != 2) return;
    rows_[size_t(cell)].set(ticked ? 1 : 0);
    if (setup.CurrentAnalysis == 7) F_ANParams->setEditable(setup.Sens.AcSensitivity != 0);
    showPreview();
}

// Compares the row's key, not the caption on the screen, so it takes the English text in any
// language and the special keys such as "Step 2" or "Output Source".
int SPICANAL::rowOf(const QString& caption) const {
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].key == caption) return i;
    return -1;
}

// Gives what the cell shows, not the record's value: a number in its display form, a check box as
// "1" or "0". An unknown key gives an empty string, the same as a blank cell.
QString SPICANAL::paramText(const QString& caption) const {
    const int cell = rowOf(caption);
    if (cell < 0) return QString();
    const Row& r = rows_[size_t(cell)];
    if (r.kind == 2) return gridOf(r).CellChecked(r.col, r.row) ? QStringLiteral("1") : QStringLiteral("0");
    return gridOf(r).TextMatrix(r.row, r.col);
}

// Enters a value by the same path as the user, with the same tests and side effects. For a number
// true means only that the cell exists: a refused value also returns true and leaves the old one.
// For a list, false means the item is not offered.
bool SPICANAL::setParam(const QString& caption, const QString& text) {
    const int cell = rowOf(caption);
    if (cell < 0) return false;
    const Row& r = rows_[size_t(cell)];
    forms::O2kGrid& g = gridOf(r);
    switch (r.kind) {
        case 1:
            g.setTextMatrix(r.row, r.col, text);
            commitNumber(cell);
            return true;
        case 2:
            g.setCellChecked(r.col, r.row, text == u"1");
            commitCheck(cell, text == u"1");
            return true;
        case 3:
        case 4: {
            const int at = r.items.indexOf(text);
            if (at < 0) return false;
            // The pick is committed to the cell it is reported for, so the cell is made current
            // first. The pick can rebuild rows_, after which r no longer refers to a row; do not
            // use it below.
            g.setCurrentCell(r.row, r.col);
            g.setListIndex(r.list, at);  // raises the pick as the user's choice does
            return true;
        }
        default:
            return false;
    }
}

// Tells the caller what a click on the schematic picks for the page in view: 0 when the dialog is
// hidden, 3 for an output page, 10 where nothing is picked. The result reaches the dialog through
// setSelNet.
int32_t SPICANAL::SchematicPickMode() const {
    if (!isVisible()) return 0;
    // The visible frame is asked first, because CurrentAnalysis keeps the number of the last
    // analysis while the overview or the options page is shown.
    if (F_ANParamFrame->isVisibleTo(this)) {
        // Only the pages with net or source cells pick; on the others a click edits the schematic.
        switch (setup.CurrentAnalysis) {
            case 2:  // DC: sources
            case 7:  // SENS: nets and voltage sources
                return 2;
            case 4:  // NOISE and TF: nets and sources
            case 8:
                return 4;
            case 6:  // PZ: nets
                return 1;
            default:
                return 10;
        }
    }
    if (F_WVNodeFrame->isVisibleTo(this) || F_PPNodeFrame->isVisibleTo(this)) return 3;
    return 10;
}

// Picks the item with this text in an armed list of a parameter grid, in the list cell the user left
// last (the first cell of the list when none was left yet).
bool SPICANAL::pickInArmedList(int grid, int list, const QString& text) {
    // The result says whether the list was armed, not whether something was picked. setSelNet uses
    // it to decide if the next list should be tried.
    forms::O2kGrid& g = grid == 1 ? *F_AnNode : *F_ANParams;
    if (!g.ListArmed(list)) return false;
    int at = -1;
    for (int k = 0; k < g.ListItemCount(list) && at < 0; ++k)
        if (g.ListItemText(list, k) == text) at = k;
    if (at < 0) return true;  // armed, but nothing of that name: nothing changes
    int row = -1, col = -1;
    // The cell is made current before the position is set, so that the pick goes where the user
    // left off: leaving Node 3 of PZ sends the next net there although all four nodes share list
    // 1.
    if (auto it = armedCell_.find({grid, list}); it != armedCell_.end()) {
        std::tie(row, col) = it->second;
    } else {
        for (const Row& r : rows_)
            if (r.grid == grid && r.list == list && (r.kind == 3 || r.kind == 4)) {
                row = r.row, col = r.col;
                break;
            }
    }
    if (row < 0) return true;
    g.setCurrentCell(row, col);
    g.setListIndex(list, at);
    return true;
}

void SPICANAL::setSelNet(const QString& text) {
    if (text.isEmpty()) return;
    // The bracket comes from the source labels of circuitSources, such as "name [V12]"; a text
    // without one is treated as a net.
    const bool source = text.contains(u'[');
    // An output page selects the picked row (the user ticks it); an armed reference list takes a net.
    auto select = [](forms::O2kGrid& g, int col, const QString& wanted) {
        // Row 0 is the heading line. When nothing matches, the selection stays where it was.
        for (int row = 1; row < g.Rows(); ++row)
            if (g.TextMatrix(row, col) == wanted) {
                g.setTopRow(row);
                g.setCurrentCell(row, col);
                return;
            }
    };
    if (F_WVNodeFrame->isVisibleTo(this)) {
        if (source)
            select(*F_WVNode, 3, text.left(text.indexOf(QStringLiteral(" ["))).trimmed());
        else
            select(*F_WVNode, 2, text);
        return;
    }
    if (F_PPNodeFrame->isVisibleTo(this)) {
        if (source) {
            select(*F_PPSourcenode, 1, text);
        } else if (F_PPNode->ListArmed(1)) {
            // An armed list takes the net as a reference, and the row selection stays as it is.
            // When none is armed, the net's own row is selected below.
            for (int k = 0; k < F_PPNode->ListItemCount(1); ++k)
                if (F_PPNode->ListItemText(1, k) == text) {
                    F_PPNode->setListIndex(1, k);
                    break;
                }
        } else {
            select(*F_PPNode, 1, text);
        }
        return;
    }
    if (!F_ANParamFrame->isVisibleTo(this)) return;
    // The page's nets and sources are picked only in a list the user armed by leaving one of its cells.
    const QString key = CurrentNodeKey;
    if (key == u"DCTRFN") {
        // A net is ignored on this page. The second source's list is tried only if the first is
        // not armed, so one click never fills both.
        if (source && !pickInArmedList(0, 1, text)) pickInArmedList(0, 2, text);
    } else if (key == u"NOISAN" || key == u"DCACSE" || key == u"TRFNAN") {
        const int grid = key == u"TRFNAN" ? 0 : 1;
        forms::O2kGrid& g = grid == 1 ? *F_AnNode : *F_ANParams;
        if (source) {
            // While the net list is armed a source is ignored, so a click on a component does not
            // land in a cell the user did not choose.
            if (!g.ListArmed(1)) pickInArmedList(grid, 2, text);
        } else {
            pickInArmedList(grid, 1, text);
        }
    } else if (key == u"PLZRAN") {
        pickInArmedList(0, 1, text);
    }
}

// Saves only the page in view, and the page decides which record is written: output requests,
// Fourier or parameters. Returns true when there is nothing to save, as on the overview, and false
// only after a failed save has been reported.
bool SPICANAL::saveCurrent() {
    const NodeInfo* n = nodeOf(CurrentNodeKey);
    if (!n || n->analysis == 0) return true;
    int32_t status = 0;
    QString record;
    if (n->page == Waveform || n->page == Print || n->page == Plot) {
        // The page works on its own list; the shared one takes it over at this point.
        OutputRequestList = PageOutputRequests;
        sd::SaveOutputRequests(status, CurrentOutputKind, n->analysis, CurrentListOptions, OutputRequestList);
        static const char* const lists[3] = {"!SRSVE", "!SRPRN", "!SRPLT"};
        record = sd::AnalysisCode(n->analysis) + QString::fromLatin1(lists[CurrentOutputKind]);
    } else if (n->page == Fourier) {
        sd::SaveAnalysisFourier(status, PageFourierFrequency, PageFourierVectors);
        record = QStringLiteral("!SANFR");
    } else {
        switch (n->analysis) {
            case 1:
                sd::SaveAnalysisAc(status, setup.Ac);
                break;
            case 2:
                sd::SaveAnalysisDc(status, setup.Dc);
                break;
            case 3:
                sd::SaveAnalysisDisto(status, setup.Disto);
                break;
            case 4:
                sd::SaveAnalysisNoise(status, setup.Noise);
                break;
            case 6:
                sd::SaveAnalysisPz(status, setup.Pz);
                break;
            case 7:
                sd::SaveAnalysisSens(status, setup.Sens);
                break;
            case 8:
                sd::SaveAnalysisTf(status, setup.Tf);
                break;
            case 9:
                sd::SaveAnalysisTran(status, setup.Tran);
                break;
            // The operating point ends here: it has no record, so status stays 0 and the save
            // counts as done.
            default:
                break;
        }
        // Used only to name the record in the message below.
        record = QStringLiteral("!SAN") + sd::AnalysisCode(n->analysis);
    }
    if (status != 0) {
        // The design keeps its old record; the page keeps what was typed.
        ctx_.ui().msgBox(QStringLiteral("Can't save the analysis set-up: ") + record, ui::mb::Exclamation,
                         QStringLiteral("Oxlen 2000"));
        return false;
    }
    return true;
}

void SPICANAL::cmdAnaccept_Click() {
    saveCurrent();
}

void SPICANAL::cmdAncancel_Click() {
    ctx_.forms().unload(*this);
}

void SPICANAL::cmdRunanalysis_Click() {
    // The window is hidden and the pending events are handled before the run starts, so that the
    // dialog is off the screen while the run holds the program.
    hide();
    QApplication::processEvents();
    bool ticks[9] = {};
    // Read before the set-up is replaced and the dialog unloaded. A box keeps its tick when it is
    // disabled, so both states are needed to leave such an analysis out.
    for (int i = 0; i < 9; ++i) ticks[i] = chkAnalyses[i]->isEnabled() && chkAnalyses[i]->isChecked();
    if (setup.AllAnalysesPage) {
        // The series runs what is stored.
        AnalysisSetup stored;
        ReadAnalysisSetup(stored);
        stored.AllAnalysesPage = true;
        stored.OpPointsChoice = setup.OpPointsChoice;
        // Replaces the set-up only for a run from the overview. From a parameter page the set-up
        // goes to the run as typed, whether it was accepted or not.
        setup = stored;
    }
    // Without a service callback nothing is run and the dialog merely closes. The callback is
    // called here and not earlier, because calling it also brings up the console.
    if (runServices) RunAnalysesOfDialog(setup, RunState(m_), runServices(), ticks);
    ctx_.forms().unload(*this);
}

// Registers how the dialog is made under its name and then asks the editor to show the window of
// that name. The maker captures plain pointers by value, since it is kept by the editor after this
// function has returned and its parameters are gone.
void ShowAnalysisDialog(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m) {
    shared::ModuleContext* c = &ctx;
    SpiceModule* mod = &m;
    SPICMAIN* e = &editor;
    editor.Dialogs.add(QStringLiteral("SPICANAL"), [c, mod, e](SPICMAIN&) -> forms::FormBase* {
        SPICANAL& d = c->forms().load<SPICANAL>(*c, *mod);
        d.runServices = [c, mod, e] {
            return EditorRunServices(*e, *c, *mod, ShowSpiceConsole(*e, *c, *mod));
        };
        // The callback works on the editor through the captured pointer, so the editor has to
        // outlive the dialog. A menu that findTool does not find is skipped.
        d.closed = [e] {
            for (const char* menu : {"M_Edit", "M_File", "M_Preprocess", "M_Sim"})
                if (forms::Tool* t = e->atvOXLSpice->findTool(QString::fromLatin1(menu))) t->setEnabled(true);
        };
        return &d;
    });
    editor.ShowToolWindow(QStringLiteral("SPICANAL"));
}

}  // namespace oxl::spice
