// The analysis set-up dialog.
#include "spice/analysis/SPICANAL.h"

#include <QApplication>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/services/help.h"
#include "spice/analysis/editor_run.h"
#include "spice/data/netlist.h"
#include "spice/data/spice_numbers.h"
#include "spice/data/statements.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice {

namespace sd = spicedata;

namespace {

enum Page { Overview, Parameters, Waveform, Print, Plot, Fourier, Options, Guesses, InitialConditions };
struct NodeInfo {
    const char* key;
    const char* caption;
    const char* message;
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
constexpr const char* kBoxKey[9] = {"TRANAN", "SMACAN", "DCTRFN", "DISTAN", "OPERAN",
                                    "NOISAN", "DCACSE", "TRFNAN", "PLZRAN"};

const NodeInfo* nodeOf(const QString& key) {
    for (const NodeInfo& n : kNodes)
        if (key == QLatin1String(n.key)) return &n;
    return nullptr;
}

QString objectName(int32_t object) {
    const char* n = object ? O_GetName(object) : nullptr;
    return n ? compat::fromAnsi(QByteArray(n)) : QString();
}

// The nets of the current circuit, and its independent sources (V and I), by name.
std::vector<std::pair<QString, int32_t>> circuitNets() {
    std::vector<std::pair<QString, int32_t>> out;
    const int32_t map = DB_NetMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t net = OM_SearchMask(map, pos, 0, 0)) out.push_back({objectName(N_Net(net)), net});
    std::sort(out.begin(), out.end());
    return out;
}
std::vector<std::pair<QString, int32_t>> circuitSources(bool voltageOnly) {
    std::vector<std::pair<QString, int32_t>> out;
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
        const QString letter = sd::SourceLetter(c);
        if (letter.isEmpty() || (voltageOnly && letter != u"V")) continue;
        out.push_back(
            {objectName(C_Component(c)) + QStringLiteral(" [") + letter + QString::number(c) + u']', c});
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

void SPICANAL::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(9000), forms::twipsToPixels(5000));
    setBorderStyle(4);
    setCaption(QStringLiteral("Analysis Setup  :"));
    setTag(QStringLiteral("34383"));
    tvAnalysis = makeControl<QTreeWidget>(*this, nullptr, "tvAnalysis", {60, 60, 3700, 4300});
    tvAnalysis->setHeaderHidden(true);
    F_AllAnalFrame = makeControl<QGroupBox>(*this, nullptr, "F_AllAnalFrame", {3880, 60, 4965, 4300},
                                            QStringLiteral("Select Analyses   :"), "34384");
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
    F_ANParams = makeControl<forms::O2kGrid>(*this, F_ANParamFrame, "F_ANParams", {30, 700, 4905, 3500});
    F_WVNodeFrame = makeControl<QGroupBox>(*this, nullptr, "F_WVNodeFrame", {3880, 60, 4965, 4300});
    F_All = makeControl<QCheckBox>(*this, F_WVNodeFrame, "F_All", {120, 240, 2400, 300},
                                   QStringLiteral("SPICE Naming Convs."), "34270");
    chkWave = makeControl<QCheckBox>(*this, F_WVNodeFrame, "chkWave", {120, 540, 4700, 300},
                                     QStringLiteral("Event Data as Logic Waveform"), "34118");
    F_Complex = makeControl<QGroupBox>(*this, F_WVNodeFrame, "F_Complex", {60, 860, 4845, 1300},
                                       QStringLiteral("Complex values: "), "34367");
    static const char* const parts[5] = {"real part", "imaginary part", "magnitude", "phase", "20log10(mag)"};
    static const char* const partMessages[5] = {"34368", "34369", "34370", "34371", nullptr};
    // Three boxes on the first line, two on the second, the phase range below them.
    const double left[3] = {60, 1400, 3300}, width[3] = {1300, 1850, 1500};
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
    cmdAnaccept = makeControl<QPushButton>(*this, nullptr, "cmdAnaccept", {3880, 4480, 1500, 375},
                                           QStringLiteral("Accept"), "99177");
    cmdRunanalysis = makeControl<QPushButton>(*this, nullptr, "cmdRunanalysis", {5560, 4480, 1500, 375},
                                              QStringLiteral("Run"), "991126");
    cmdAncancel = makeControl<QPushButton>(*this, nullptr, "cmdAncancel", {7240, 4480, 1500, 375},
                                           QStringLiteral("Cancel"), "99388");
}

void SPICANAL::connectHandlers() {
    connect(tvAnalysis, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { tvAnalysis_NodeClick(item->data(0, Qt::UserRole).toString()); });
    for (int i = 0; i < 9; ++i)
        connect(cmdAnalSetup[i], &QPushButton::clicked, this, [this, i] { cmdAnalSetup_Click(i); });
    connect(cmdAnaccept, &QPushButton::clicked, this, [this] { cmdAnaccept_Click(); });
    connect(cmdAncancel, &QPushButton::clicked, this, [this] { cmdAncancel_Click(); });
    connect(cmdRunanalysis, &QPushButton::clicked, this, [this] { cmdRunanalysis_Click(); });
    connect(F_ANParams, &forms::O2kGrid::EditEnd, this, [this](int col, int row) {
        if (col == 1) commitNumber(row);
    });
    connect(F_ANParams, &forms::O2kGrid::ListItemPick, this, [this](int, int col, int row) {
        if (col == 1) commitList(row);
    });
    connect(F_ANParams, &forms::O2kGrid::CheckToggled, this, [this](int col, int row, bool ticked) {
        if (col == 1) commitCheck(row, ticked);
    });
    connect(F_All, &QCheckBox::toggled, this,
            [this](bool on) { CurrentListOptions = on ? CurrentListOptions | 2 : CurrentListOptions & ~2; });
    connect(chkWave, &QCheckBox::toggled, this, [this](bool on) {
        EventDataAsLogic = on ? 1 : 0;
        RunState(m_).EventDataAsLogic = EventDataAsLogic;
    });
    for (int i = 0; i < 5; ++i)
        connect(F_ValueTypes[i], &QCheckBox::toggled, this, [this, i](bool on) { setValueTypeBit(i, on); });
    for (int i = 0; i < 2; ++i)
        connect(F_Range[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) CurrentListOptions = i == 1 ? CurrentListOptions | 128 : CurrentListOptions & ~128;
        });
    connect(F_WVNode, &forms::O2kGrid::CheckToggled, this, [this](int col, int row, bool ticked) {
        if (col == 0) F_WVNode_CheckToggled(row, ticked);
    });
    connect(F_WVMarked, &QPushButton::clicked, this, [this] { F_WVMarked_Click(); });
    connect(F_PPMarked, &QPushButton::clicked, this, [this] { F_PPMarked_Click(); });
    connect(F_PPNode, &forms::O2kGrid::CheckToggled, this,
            [this](int col, int row, bool ticked) { F_PPNode_CheckToggled(col, row, ticked); });
    connect(F_PPNode, &forms::O2kGrid::ListItemPick, this,
            [this](int, int col, int row) { F_PPNode_ListItemPick(col, row); });
    connect(F_PPSourcenode, &forms::O2kGrid::CheckToggled, this,
            [this](int, int row, bool ticked) { F_PPSourcenode_CheckToggled(row, ticked); });
    connect(txtFrequency, &QLineEdit::textEdited, this, [this] { fourierTyped_ = true; });
    connect(txtFrequency, &QLineEdit::editingFinished, this, [this] {
        if (fourierTyped_) typeFourierFrequency(txtFrequency->text());
    });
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

void SPICANAL::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    QTreeWidgetItem* overview = nullptr;
    QTreeWidgetItem* analysis = nullptr;
    for (const NodeInfo& n : kNodes) {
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

void SPICANAL::Form_Unload(int&) {
    CurrentNodeKey.clear();
    ShowingOptions = false;
    if (closed) closed();
}

void SPICANAL::showPage(int page) {
    F_AllAnalFrame->setVisible(page == 0);
    F_ANParamFrame->setVisible(page == 1);
    F_WVNodeFrame->setVisible(page == 2);
    F_PPNodeFrame->setVisible(page == 3);
    frameIniconsetup->setVisible(page == 4);
    cmdAnaccept->setVisible(page >= 1 && page <= 3);
    cmdRunanalysis->setVisible(page != 4);
    cmdRunanalysis->setEnabled(page <= 1);  // an output page runs nothing
}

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
    std::swap(stored, setup);
    for (int i = 0; i < 9; ++i) {
        const bool complete = !statementOf(kBoxAnalysis[i]).isEmpty();
        chkAnalyses[i]->setEnabled(complete);
        if (!complete) chkAnalyses[i]->setChecked(false);
    }
    std::swap(stored, setup);
}

void SPICANAL::tvAnalysis_NodeClick(const QString& key) {
    const NodeInfo* n = nodeOf(key);
    // The page shown is not read again: its edits stay.
    if (!n || key == CurrentNodeKey) return;
    CurrentNodeKey = key;
    for (QTreeWidgetItemIterator it(tvAnalysis); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key) tvAnalysis->setCurrentItem(*it);
    setup.AllAnalysesPage = n->page == Overview;
    // The page's topic of the automatic help: 50, 51, 52 the option and node voltage pages, 53 the
    // analyses (the analysis in overview order, the output page).
    int topic = 53, k = 0, j = 0;
    if (n->page == Options || n->page == Guesses || n->page == InitialConditions) {
        topic = n->page == Options ? 50 : n->page == Guesses ? 51 : 52;
    } else if (n->analysis != 0) {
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
            ShowingOptions = n->page == Options;
            frameIniconsetup->setTitle(msg(n->caption, n->message));
            grdIniconditions->setVisible(false);
            grdIniconditions->ClearCells();
            grdIniconditions->setRows(1);
            if (ShowingOptions) {
                showOptionsPage();
            } else {
                NodeVoltageKind = n->page == Guesses ? 1 : 0;
                NodeVoltageList.clear();
                showNodeVoltagePage();
            }
            grdIniconditions->setVisible(true);
            showPage(4);
            return;
        case Waveform:
            setup.CurrentAnalysis = n->analysis;
            showPage(2);
            fillWaveformPage(n->analysis);
            return;
        case Print:
        case Plot:
        case Fourier:
            showPage(3);
            lbFrequency->setVisible(n->page == Fourier);
            txtFrequency->setVisible(n->page == Fourier);
            F_PPMarked->setVisible(n->page != Fourier);
            F_PPMarked->setEnabled(true);
            if (n->page == Fourier) {
                setup.CurrentAnalysis = 10;
                showFourierPage();
            } else {
                setup.CurrentAnalysis = n->analysis;
                CurrentOutputKind = n->page == Print ? 1 : 2;
                fillPrintPlotPage();
            }
            return;
        case Parameters:
            break;
    }
    setup.CurrentAnalysis = n->analysis;
    // A page shows the stored record.
    const int32_t op = setup.OpPointsChoice;
    AnalysisSetup stored;
    ReadAnalysisSetup(stored);
    stored.CurrentAnalysis = setup.CurrentAnalysis;
    stored.AllAnalysesPage = false;
    stored.OpPointsChoice = op;
    setup = stored;
    buildRows(n->analysis);
    fillGrid();
    showPage(1);
}

void SPICANAL::cmdAnalSetup_Click(int index) {
    if (index < 0 || index > 8) return;
    tvAnalysis_NodeClick(QString::fromLatin1(kBoxKey[index]));
}

void SPICANAL::buildRows(int32_t a) {
    rows_.clear();
    auto heading = [&](const char* caption) { rows_.push_back(Row{QString::fromLatin1(caption), 0}); };
    auto number = [&](const char* caption, double& field, double lower = -1e300, bool exclusive = false) {
        Row r{QString::fromLatin1(caption), 1};
        r.get = [&field] { return field; };
        r.set = [&field](double v) { field = v; };
        r.lower = lower;
        r.lowerExclusive = exclusive;
        rows_.push_back(r);
    };
    auto count = [&](const char* caption, int32_t& field, double lower) {
        Row r{QString::fromLatin1(caption), 1};
        r.get = [&field] { return double(field); };
        r.set = [&field](double v) { field = int32_t(v); };
        r.lower = lower;
        r.whole = true;
        rows_.push_back(r);
    };
    auto check = [&](const char* caption, int32_t& field) {
        Row r{QString::fromLatin1(caption), 2};
        r.get = [&field] { return double(field); };
        r.set = [&field](double v) { field = v != 0 ? 1 : 0; };
        rows_.push_back(r);
    };
    auto choice = [&](const char* caption, int32_t& field, QStringList items) {
        Row r{QString::fromLatin1(caption), 3, std::move(items)};
        r.get = [&field] { return double(field); };
        r.set = [&field](double v) { field = int32_t(v); };
        rows_.push_back(r);
    };
    auto ids = [&](const char* caption, int32_t& field, const std::vector<std::pair<QString, int32_t>>& list,
                   bool empty) {
        Row r{QString::fromLatin1(caption), 4};
        if (empty) r.items << QString(), r.ids.push_back(0);
        for (const auto& [name, id] : list) r.items << name, r.ids.push_back(id);
        r.get = [&field] { return double(field); };
        r.set = [&field](double v) { field = int32_t(v); };
        rows_.push_back(r);
    };
    const QStringList variation = {QStringLiteral("Linear"), QStringLiteral("Octave"),
                                   QStringLiteral("Decade")};
    const QStringList results = {QStringLiteral("No Output"), QStringLiteral("Waveform"),
                                 QStringLiteral("Standard Output")};
    const auto nets = circuitNets();
    const auto sources = circuitSources(false), vsources = circuitSources(true);
    auto tail = [&](sd::AnalysisHead& h, bool withResults) {
        heading("Temperature");
        check("As Setup", h.TempAsSetup);
        if (!withResults) return;
        choice("Results", h.ResultsKind, results);
        check("Print", h.PrintFlag);
        check("Plot", h.PlotFlag);
    };
    switch (a) {
        case 1: {
            sd::AcAnalysis& r = setup.Ac;
            choice("Variation", r.Variation, variation);
            heading("Sweep Parameters");
            number("Total Points", r.Points, 1);
            number("Start Frequency", r.StartFrequency, 0, true);
            number("End Frequency", r.StopFrequency, 0, true);
            tail(r.Head, true);
            break;
        }
        case 2: {
            sd::DcAnalysis& r = setup.Dc;
            ids("Source 1", r.Source1, sources, true);
            number("Start 1", r.Start1);
            number("Stop 1", r.Stop1);
            number("Step 1", r.Step1, 0, true);
            ids("Source 2", r.Source2, sources, true);
            number("Start 2", r.Start2);
            number("Stop 2", r.Stop2);
            number("Step 2", r.Step2, 0);
            tail(r.Head, true);
            break;
        }
        case 3: {
            sd::DistoAnalysis& r = setup.Disto;
            choice("Variation", r.Variation, variation);
            heading("Sweep Parameters");
            count("Total Points", r.Points, 1);
            number("Start Frequency", r.StartFrequency, 0, true);
            number("End Frequency", r.StopFrequency, 0, true);
            check("F2/F1", r.F2OverF1);
            number("F2/F1 Ratio", r.F2OverF1Ratio, 0, true);
            tail(r.Head, true);
            break;
        }
        case 4: {
            sd::NoiseAnalysis& r = setup.Noise;
            ids("Output Net", r.OutputNet, nets, true);
            ids("Reference Net", r.RefNet, nets, true);
            ids("Input Source", r.InputSource, sources, true);
            choice("Variation", r.Variation, variation);
            number("Total Points", r.Points, 1);
            number("Start Frequency", r.StartFrequency, 0, true);
            number("End Frequency", r.StopFrequency, 0, true);
            count("Points per Summary", r.PointsPerSummary, 0);
            tail(r.Head, true);
            break;
        }
        case 5:
            choice("Points", setup.OpPointsChoice,
                   {QStringLiteral("As Marked"), QStringLiteral("All Points")});
            break;
        case 6: {
            sd::PoleZeroAnalysis& r = setup.Pz;
            ids("Input Node +", r.Nodes[0], nets, true);
            ids("Input Node -", r.Nodes[1], nets, true);
            ids("Output Node +", r.Nodes[2], nets, true);
            ids("Output Node -", r.Nodes[3], nets, true);
            choice("Analysis", r.Kind,
                   {QStringLiteral("CUR POL"), QStringLiteral("CUR ZER"), QStringLiteral("CUR PZ"),
                    QStringLiteral("VOL POL"), QStringLiteral("VOL ZER"), QStringLiteral("VOL PZ")});
            tail(r.Head, false);
            break;
        }
        case 7: {
            sd::SensAnalysis& r = setup.Sens;
            choice("Output", r.OutputKind, {QStringLiteral("Voltage"), QStringLiteral("Current")});
            auto both = nets;
            both.insert(both.end(), vsources.begin(), vsources.end());
            ids("Output Net or Source", r.Output, both, true);
            ids("Reference Net", r.RefNet, nets, true);
            check("AC Sensitivity", r.AcSensitivity);
            choice("Variation", r.Variation, variation);
            number("Total Points", r.Points, 1);
            number("Start Frequency", r.StartFrequency, 0, true);
            number("End Frequency", r.StopFrequency, 0, true);
            tail(r.Head, true);
            break;
        }
        case 8: {
            sd::TfAnalysis& r = setup.Tf;
            choice("Output", r.OutputKind, {QStringLiteral("Voltage"), QStringLiteral("Current")});
            auto both = nets;
            both.insert(both.end(), vsources.begin(), vsources.end());
            ids("Output Net or Source", r.Output, both, true);
            ids("Reference Net", r.RefNet, nets, true);
            ids("Input Source", r.InputSource, sources, true);
            tail(r.Head, false);
            break;
        }
        case 9: {
            sd::TranAnalysis& r = setup.Tran;
            heading("Time Parameters");
            number("Step Time", r.Step, 0, true);
            number("Final Time", r.FinalTime, 0, true);
            number("Start Time", r.StartTime, 0);
            number("Max Step", r.MaxStep, 0);
            check("Fourier", r.Fourier);
            tail(r.Head, true);
            break;
        }
    }
}

void SPICANAL::fillGrid() {
    forms::O2kGrid& g = *F_ANParams;
    g.setEditable(true);
    g.ClearCells();
    g.setRows(0);
    g.setCols(2);
    g.setFixedRows(0);
    g.setColWidth(0, 2600);
    g.setColWidth(1, 2200);
    int lists = 0;
    for (Row& r : rows_)
        if (r.kind == 3 || r.kind == 4) r.list = ++lists;
    g.setDropDownLists(lists);
    g.setRows(int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) {
        Row& r = rows_[size_t(i)];
        if (r.kind == 0) g.SetHeadingRow(i, true);
        g.setTextMatrix(i, 0, r.caption);
        const double v = r.get ? r.get() : 0;
        switch (r.kind) {
            case 1:
                g.SetNumberCell(1, i, true);
                g.setTextMatrix(
                    i, 1, r.whole ? QString::number(int64_t(v)) : FormatSpiceValue(v, QString(), -6, 0));
                break;
            case 2:
                g.SetCheckCell(1, i, true);
                g.setCellChecked(1, i, v != 0);
                break;
            case 3:
            case 4: {
                g.SetListCell(1, i, r.list, true);
                for (int k = 0; k < r.items.size(); ++k) g.AddListItem(r.list, r.items[k], k);
                int at = -1;
                if (r.kind == 3) {
                    at = int(v);
                } else {
                    for (size_t k = 0; k < r.ids.size(); ++k)
                        if (r.ids[k] == int32_t(v)) at = int(k);
                }
                g.setTextMatrix(i, 1, at >= 0 && at < r.items.size() ? r.items[at] : QString());
                break;
            }
            default:
                break;
        }
    }
    showPreview();
}

void SPICANAL::showPreview() {
    F_Command->setText(statementOf(setup.CurrentAnalysis));
}

void SPICANAL::commitNumber(int row) {
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].kind != 1) return;
    Row& r = rows_[size_t(row)];
    const QString text = F_ANParams->TextMatrix(row, 1).trimmed();
    const double v = shared::TextToFloat(text);
    // A value outside the row's range is refused in the cell: the record keeps its value.
    const bool below = r.lowerExclusive ? !(v > r.lower) : v < r.lower;
    if (text.isEmpty() || !std::isfinite(v) || below || (r.whole && v > 2e9)) {
        ctx_.ui().beep();
    } else {
        r.set(r.whole ? std::floor(v) : v);
    }
    const double now = r.get();
    F_ANParams->setTextMatrix(
        row, 1, r.whole ? QString::number(int64_t(now)) : FormatSpiceValue(now, QString(), -6, 0));
    showPreview();
}

void SPICANAL::commitList(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    Row& r = rows_[size_t(row)];
    if (r.kind != 3 && r.kind != 4) return;
    const int at = F_ANParams->ListIndex(r.list);
    if (at < 0 || at >= r.items.size()) return;
    r.set(r.kind == 3 ? double(at) : double(r.ids[size_t(at)]));
    F_ANParams->setTextMatrix(row, 1, r.items[at]);
    showPreview();
}

void SPICANAL::commitCheck(int row, bool ticked) {
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].kind != 2) return;
    rows_[size_t(row)].set(ticked ? 1 : 0);
    showPreview();
}

int SPICANAL::rowOf(const QString& caption) const {
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].caption == caption) return i;
    return -1;
}

QString SPICANAL::paramText(const QString& caption) const {
    const int row = rowOf(caption);
    if (row < 0) return QString();
    if (rows_[size_t(row)].kind == 2)
        return F_ANParams->CellChecked(1, row) ? QStringLiteral("1") : QStringLiteral("0");
    return F_ANParams->TextMatrix(row, 1);
}

bool SPICANAL::setParam(const QString& caption, const QString& text) {
    const int row = rowOf(caption);
    if (row < 0) return false;
    const Row& r = rows_[size_t(row)];
    switch (r.kind) {
        case 1:
            F_ANParams->setTextMatrix(row, 1, text);
            commitNumber(row);
            return true;
        case 2:
            F_ANParams->setCellChecked(1, row, text == u"1");
            commitCheck(row, text == u"1");
            return true;
        case 3:
        case 4: {
            const int at = r.items.indexOf(text);
            if (at < 0) return false;
            F_ANParams->setListIndex(r.list, at);
            commitList(row);
            return true;
        }
        default:
            return false;
    }
}

int32_t SPICANAL::SchematicPickMode() const {
    if (!isVisible()) return 0;
    if (F_ANParamFrame->isVisibleTo(this)) return 2;
    if (F_WVNodeFrame->isVisibleTo(this) || F_PPNodeFrame->isVisibleTo(this)) return 3;
    return 10;
}

void SPICANAL::setSelNet(const QString& text) {
    if (text.isEmpty()) return;
    const bool source = text.contains(u'[');
    // An output page selects the picked row (the user ticks it); an armed reference list takes a net.
    auto select = [](forms::O2kGrid& g, int col, const QString& wanted) {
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
    auto take = [&](int row) {
        if (row < 0 || row >= int(rows_.size())) return false;
        const Row& r = rows_[size_t(row)];
        const int at = r.kind == 4 ? r.items.indexOf(text) : -1;
        if (at < 0) return false;
        F_ANParams->setListIndex(r.list, at);
        commitList(row);
        return true;
    };
    if (take(F_ANParams->Row())) return;
    for (int row = 0; row < int(rows_.size()); ++row)
        if (rows_[size_t(row)].kind == 4 && rows_[size_t(row)].get() == 0 && take(row)) return;
}

bool SPICANAL::saveCurrent() {
    const NodeInfo* n = nodeOf(CurrentNodeKey);
    if (!n || n->analysis == 0) return true;
    int32_t status = 0;
    QString record;
    if (n->page == Waveform || n->page == Print || n->page == Plot) {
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
            default:
                break;
        }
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
    hide();
    QApplication::processEvents();
    bool ticks[9] = {};
    for (int i = 0; i < 9; ++i) ticks[i] = chkAnalyses[i]->isEnabled() && chkAnalyses[i]->isChecked();
    if (setup.AllAnalysesPage) {
        // The series runs what is stored.
        AnalysisSetup stored;
        ReadAnalysisSetup(stored);
        stored.AllAnalysesPage = true;
        stored.OpPointsChoice = setup.OpPointsChoice;
        setup = stored;
    }
    if (runServices) RunAnalysesOfDialog(setup, RunState(m_), runServices(), ticks);
    ctx_.forms().unload(*this);
}

void ShowAnalysisDialog(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m) {
    shared::ModuleContext* c = &ctx;
    SpiceModule* mod = &m;
    SPICMAIN* e = &editor;
    editor.Dialogs.add(QStringLiteral("SPICANAL"), [c, mod, e](SPICMAIN&) -> forms::FormBase* {
        SPICANAL& d = c->forms().load<SPICANAL>(*c, *mod);
        d.runServices = [c, mod, e] { return EditorRunServices(*e, *c, *mod, ShowSpiceConsole(*c, *mod)); };
        d.closed = [e] {
            for (const char* menu : {"M_Edit", "M_File", "M_Preprocess", "M_Sim"})
                if (forms::Tool* t = e->atvOXLSpice->findTool(QString::fromLatin1(menu))) t->setEnabled(true);
        };
        return &d;
    });
    editor.ShowToolWindow(QStringLiteral("SPICANAL"));
}

}  // namespace oxl::spice
