/*
 * Runs the analysis setup window: a tree of analyses, a two-column grid with the chosen one's
 * parameters, and buttons that hand the records over and run the engine. Choosing a node leads to
 * tvwAnlys_NodeClick, which empties the grid, sets CurrentPage and lets one page function fill the
 * rows. The grid's events then use CurrentPage, the row number or the list number to find the
 * field of the shared records they change, so page functions, checks and handlers must agree on
 * these numbers. GridFilling is raised around many fills so that the handlers ignore what the code
 * itself does. Accept, Start and Continue hand the records to the engine, while several pages also
 * exchange theirs with it as they are built.
 */
#include "mixsim/analysis/frmSimAnalysis.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/module_context.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"

namespace oxl::mixsim {

namespace {

// The toolbar strip sits above the designed controls.
constexpr double kTop = 420;
// Windows keeps red in the lowest byte and blue in the third, QRgb the other way round with alpha
// on top. So 16711680, which is 0x00FF0000, becomes 0xFF0000FF here.
constexpr QRgb kHeadingColour = 0xFF0000FF;      // Windows 16711680: blue
// The same byte swap: 15728639 is 0x00EFFFFF with blue 0xEF, which gives 0xFFFFFFEF, a very pale
// yellow.
constexpr QRgb kDisabledSweepMode = 0xFFFFFFEF;  // Windows 15728639
// The least start or end of a logarithmic sweep.
constexpr float kTinySweepValue = 1e-18f;

// One tree node and the page behind it. The page value becomes CurrentPage and picks the case in
// tvwAnlys_NodeClick; rows is the grid's row count for that page and must cover the highest row
// the page function writes, such as 18 for rows 0 to 17 of the DC sweep. A null parent means a
// top-level node, an empty number means the English text is shown untranslated, and a null
// pickFlag leaves the three pick flags at 0.
struct NodeDef {
    const char* key;
    const char* english;
    const char* number;
    const char* parent;
    int page;
    int rows;
    const char* pickFlag;
};
// The order matters to FillTree: entry 0 is the bold node that is selected at load, and a parent
// has to stand before its children, because a child looks for its parent among the nodes already
// added. TRNSNT therefore comes before PARAMS and FOURIR.
const NodeDef kNodes[] = {
    {"ANLYIS", "ANALYSIS", "174", nullptr, 7, 8, nullptr},
    {"GENRAL", "General Settings", "17360", nullptr, 0, 10, nullptr},
    {"TRNSNT", "Transient Analysis", "34305", nullptr, 1, 4, nullptr},
    {"DCSWEP", "DC Sweep Analysis", "17309", nullptr, 3, 18, "DCSWEEP"},
    {"ACSWEP", "AC Sweep Analysis", "17310", nullptr, 4, 14, nullptr},
    {"MNTCLO", "Monte Carlo Analysis", "17344", nullptr, 5, 18, "MONTECARLO"},
    {"SENSTY", "Sensitivity Analysis", "17342", nullptr, 6, 1, nullptr},
    {"PARAMS", "Parameter Analysis", "17359", "TRNSNT", 2, 10, "PARAMSWEEP"},
    {"FOURIR", "Fourier Analysis", "", "TRNSNT", 8, 3, nullptr},
};
// Compares the key with the table entry by entry and returns a pointer into the static table, or
// null for an unknown key, on which tvwAnlys_NodeClick leaves the page as it is.
const NodeDef* nodeOf(const QString& key) {
    for (const NodeDef& n : kNodes)
        if (key == QLatin1String(n.key)) return &n;
    return nullptr;
}

// Ties a toolbar button to a tree node. The node text has to equal a key of kNodes, since
// atvAnlBar_ToolClick passes it to SelectNode, which finds the tree item by that key.
struct ToolDef {
    const char* tool;
    const char* node;
    const char* caption;
};
const ToolDef kTools[] = {
    {"ATB_Genral", "GENRAL", "General Settings"},     {"ATB_Trnsnt", "TRNSNT", "Transient Analysis"},
    {"ATB_Params", "PARAMS", "Parameter Analysis"},   {"ATB_Dcswep", "DCSWEP", "DC Sweep Analysis"},
    {"ATB_Acswep", "ACSWEP", "AC Sweep Analysis"},    {"ATB_Mntclo", "MNTCLO", "Monte Carlo Analysis"},
    {"ATB_Sensty", "SENSTY", "Sensitivity Analysis"}, {"ATB_Fourir", "FOURIR", "Fourier Analysis"},
};

// Selection page: row → mask bit (the Fourier analysis sits in row 3 but runs last).
const int32_t kRowBits[8] = {BitBiasPoint, BitTransient, BitParameter,  BitFourier,
                             BitDCSweep,   BitACSweep,   BitMonteCarlo, BitSensitivity};

// The position in the list carries the meaning: index minus 6 is the stored power of 1000. "nV" at
// index 3 stands for -3, "mV" at index 5 for -1 and " V" at index 6 for 0, so entries cannot be
// moved or added without changing the 6 in ShowGeneralPage and in the pick handler.
const QStringList& unitList(bool voltage) {
    static const QStringList v = {QStringLiteral("All"), QStringLiteral("fV"),      QStringLiteral("pV"),
                                  QStringLiteral("nV"),  QStringLiteral("\u00B5V"), QStringLiteral("mV"),
                                  QStringLiteral(" V")};
    static const QStringList a = {QStringLiteral("All"), QStringLiteral("fA"),      QStringLiteral("pA"),
                                  QStringLiteral("nA"),  QStringLiteral("\u00B5A"), QStringLiteral("mA"),
                                  QStringLiteral(" A")};
    return voltage ? v : a;
}

// The limit comes before the conversion because casting a double outside the int32 range is
// undefined in C++; low and high must themselves fit an int32. In the default rounding mode
// nearbyint takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t clampInt(double v, double low, double high) {
    v = std::clamp(v, low, high);
    return static_cast<int32_t>(std::nearbyint(v));
}

// A stored entry at or beyond the end of the engine's list falls back to its first entry; without a list
// the stored entry stays.
template <typename List>
void fitEntryIndex(int32_t& index, const List& entries) {
    // With three entries a stored index of 5 becomes 0. A negative index passes unchanged, and
    // listRow shows an empty text for it.
    if (!entries.empty() && index >= static_cast<int32_t>(entries.size())) index = 0;
}

// The name the "Parameter Name" row shows: the engine's, or, while the engine knows none (before a run has
// translated the circuit), the entry picked in the parameter list, so the row never goes blank on a pick.
QString PickedParamName(const std::string& engineName, const QStringList& params, int32_t index) {
    const QString name = compat::fromAnsi(QByteArrayView(engineName)).trimmed();
    if (!name.isEmpty()) return name;
    // An index outside the list gives an empty name instead of reading past its end; this covers a
    // list that came back empty while the stored index is still 0.
    return index >= 0 && index < params.size() ? params.at(index).trimmed() : QString();
}

}  // namespace

frmSimAnalysis* FindAnalysisWindow(SimWindowApi& window) {
    return window.context().forms().find<frmSimAnalysis>();
}

// Loads the window, places it and then shows it, so that it appears at its final position at once.
// AnalysisWindowOpen is raised here and lowered again in Form_Unload.
frmSimAnalysis& ShowAnalysisWindow(SimWindowApi& window) {
    frmSimAnalysis& f = window.context().forms().load<frmSimAnalysis>(window);
    window.module().AnalysisWindowOpen = true;
    if (QWidget* owner = window.widget()) {
        // Centred over the simulator's window in screen pixels (the form's width() is in twips), kept on the
        // screen.
        const QPoint centre = owner->window()->frameGeometry().center();
        // The frame sizes include title bar and borders, so the window is centred as the user sees
        // it. For a centre at x 200 and a frame 600 wide the left edge would be -100 and is raised
        // to 0.
        const QSize size = f.widget().frameGeometry().size();
        f.widget().move(std::max(0, centre.x() - size.width() / 2),
                        std::max(0, centre.y() - size.height() / 2));
        shared::ClampToAvailableScreen(f.widget());
    }
    window.context().platform().setTopmost(f, true);
    f.show();
    f.raise();
    return f;
}

// The run member keeps references to the window and to this form's records, so it works on the
// very values edited in the grid and no copy has to be passed before a run.
frmSimAnalysis::frmSimAnalysis(SimWindowApi& window)
    : forms::DialogForm(window.context(), QStringLiteral("frmSimAnalysis"), window.widget()),
      run(window, records),
      window_(window) {
    setWindowFlag(Qt::Tool, true);
    // The job folder is read once, when the form is made, with an empty text as the default. A
    // setting changed later reaches run only through a newly made form.
    run.JobDir = window.context().settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("JobDir"),
                                                         QString());
}

frmSimAnalysis::~frmSimAnalysis() = default;

QString frmSimAnalysis::msg(const char* english, const char* number) {
    return shared::Msg(window_.context(), english, number);
}

void frmSimAnalysis::createControls() {
    using forms::makeControl;
    // Sizes and positions here are in twips, 1/1440 inch: at 96 dpi 15 twips make a pixel, so the
    // form is 540 by 360 pixels. The resize call takes pixels and needs the conversion.
    resize(forms::twipsToPixels(8100), forms::twipsToPixels(5400));
    setBorderStyle(3);
    setCaption(QStringLiteral("Setup Simulation Parameters"));
    setTag(QStringLiteral("17311"));
    lblAnalysis = makeControl<QLabel>(*this, nullptr, "lblAnalysis", {150, kTop + 60, 2655, 255},
                                      QStringLiteral("Analysis Type"), "17354");
    tvwAnlys = makeControl<QTreeWidget>(*this, nullptr, "tvwAnlys", {30, kTop + 390, 2775, 4065});
    tvwAnlys->setHeaderHidden(true);
    tvwAnlys->setIndentation(12);
    lblParams = makeControl<QLabel>(*this, nullptr, "lblParams", {2850, kTop + 60, 5160, 255},
                                    QStringLiteral("Parameter Setup"), "34206");
    ogrdAnalysis =
        makeControl<forms::O2kGrid>(*this, nullptr, "ogrdAnalysis", {2850, kTop + 390, 5160, 4065});
    ogrdAnalysis->setFixedRows(0);
    ogrdAnalysis->setFixedCols(0);
    ogrdAnalysis->setCols(2);
    ogrdAnalysis->setRows(8);
    // The highest list number in use is 21. A list number belongs to one row of one page, and
    // ogrdAnalysis_ListItemPick finds the field by that number alone, so a new drop-down needs a
    // number of its own.
    ogrdAnalysis->setDropDownLists(22);
    ogrdAnalysis->setColWidth(0, 2500);
    ogrdAnalysis->setColWidth(1, 2500);
    // The current cell keeps its own colours: a switched-off cell shows its marking, not the selection.
    ogrdAnalysis->setRowHighlight(0);
    ogrdAnalysis->setFocusRect(0);
    auto button = [&](const char* name, double left, const char* english, const char* number) {
        auto b = makeControl<QPushButton>(*this, nullptr, name, {left, kTop + 4560, 1245, 315},
                                          QString::fromLatin1(english), number);
        // In a Qt dialog an auto-default button can be pressed by Enter from another control.
        // Switched off, Enter in a cell ends the edit through ogrdAnalysis_KeyPress and does not
        // set off a button.
        b->setAutoDefault(false);
        return b;
    };
    cmdComp1 = button("cmdComp1", 2670, "Fill Comp(1)", "17352");
    // Two places in the button row are shared: cmdStart with cmdComp2, and cmdAccept with cmdCont.
    // The selection page shows Start and Continue and hides Accept, and the two fill buttons
    // belong to the DC sweep and Monte Carlo pages, so the buttons of a pair are not visible
    // together.
    cmdStart = button("cmdStart", 4020, "Start", "3163");
    cmdComp2 = button("cmdComp2", 4025, "Fill Comp(2)", "17351");
    cmdAccept = button("cmdAccept", 5380, "Accept", "99177");
    cmdCont = button("cmdCont", 5380, "Continue", "99476");
    cmdCancel = button("cmdCancel", 6735, "Cancel", "99388");
    setCancelButton(cmdCancel);

    atvAnlBar = new forms::CommandBar(*this, QStringLiteral("atvAnlBar"));
    forms::Band& band = atvAnlBar->addBand(QStringLiteral("B_Anlyis"), forms::BandKind::ToolBar);
    // The ids simply count up from 1 in table order. Clicks are routed by the tool's name, so
    // reordering kTools changes the button order but not what a button opens.
    int id = 1;
    for (const ToolDef& t : kTools) {
        forms::Tool& tool = band.addTool(id++, QString::fromLatin1(t.tool), forms::ToolKind::Button);
        tool.setCaption(QString::fromLatin1(t.caption));
        tool.setToolTip(QString::fromLatin1(t.caption));
    }
    atvAnlBar->recalcLayout();
}

// A left press on another node raises currentItemChanged first and itemClicked at the release. The
// first builds the page and sets pageBuiltByChange_, the second takes that mark back and does
// nothing more. A click on the node that is already current raises no change, finds the mark unset
// and builds the page anew.
void frmSimAnalysis::connectHandlers() {
    connect(tvwAnlys, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // The press that made the node current has built its page already.
        const bool built = std::exchange(pageBuiltByChange_, false);
        if (item && !built) tvwAnlys_NodeClick(item->data(0, Qt::UserRole).toString());
    });
    // A node reached by the arrow keys or chosen with the right button builds its page as a left click does;
    // a right click on the root node offers the analysis band as a menu instead, the page staying as it is.
    connect(
        tvwAnlys, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
            // The current item can become null, for example when FillTree clears the tree; there
            // is no page to build then.
            if (!item) return;
            const bool rootByRightButton =
                !item->parent() && tvwAnlys->indexOfTopLevelItem(item) == 0 && treePress_ == Qt::RightButton;
            if (rootByRightButton) return;
            tvwAnlys_NodeClick(item->data(0, Qt::UserRole).toString());
            // Qt raises itemClicked for the left button only. After an arrow key or a right press
            // no such signal would come to take the mark back, and it would swallow the next real
            // click, so the mark is set for a left press alone.
            pageBuiltByChange_ = treePress_ == Qt::LeftButton;
        });
    tvwAnlys->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvwAnlys, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position arrives in viewport coordinates, which itemAt expects, and is mapped to the
        // screen for the menu. AnlyisBand is filled by ATB_NameTools at the end of Form_Load,
        // hence the test for null.
        QTreeWidgetItem* item = tvwAnlys->itemAt(at);
        if (item && !item->parent() && tvwAnlys->indexOfTopLevelItem(item) == 0 && AnlyisBand)
            atvAnlBar->popupBand(*AnlyisBand, tvwAnlys->viewport()->mapToGlobal(at));
    });
    // Two filters with different jobs: focus events arrive at the tree itself, mouse events at its
    // viewport. A filter sees the event before the widget handles it, so treePress_ already holds
    // the button when the press changes the current item.
    tvwAnlys->installEventFilter(this);
    tvwAnlys->viewport()->installEventFilter(this);
    connect(atvAnlBar, &forms::CommandBar::ToolClick, this, [this](forms::Tool* t) {
        if (t) atvAnlBar_ToolClick(t->name());
    });
    connect(ogrdAnalysis, &forms::O2kGrid::EditEnd, this, &frmSimAnalysis::ogrdAnalysis_EditEnd);
    // The key comes by reference, so that the handler can set it to 0 and thereby take it away
    // from the grid.
    connect(ogrdAnalysis, &forms::O2kGrid::CellKeyPress, this,
            [this](int& key, int, int) { ogrdAnalysis_KeyPress(key); });
    connect(ogrdAnalysis, &forms::O2kGrid::ListItemPick, this,
            [this](int list, int, int) { ogrdAnalysis_ListItemPick(list); });
    connect(ogrdAnalysis, &forms::O2kGrid::CheckToggled, this, &frmSimAnalysis::ogrdAnalysis_CheckToggled);
    connect(cmdAccept, &QPushButton::clicked, this, &frmSimAnalysis::cmdAccept_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSimAnalysis::cmdCancel_Click);
    connect(cmdStart, &QPushButton::clicked, this, &frmSimAnalysis::cmdStart_Click);
    connect(cmdCont, &QPushButton::clicked, this, &frmSimAnalysis::cmdCont_Click);
    connect(cmdComp1, &QPushButton::clicked, this, [this] { cmdComp_Click(1); });
    connect(cmdComp2, &QPushButton::clicked, this, [this] { cmdComp_Click(2); });
}

bool frmSimAnalysis::eventFilter(QObject* watched, QEvent* event) {
    // The tree taking the focus gives the simulator window the pick of the page on show again.
    if (watched == tvwAnlys && event->type() == QEvent::FocusIn)
        setPickFlags(CurrentPage == 2   ? "PARAMSWEEP"
                     : CurrentPage == 3 ? "DCSWEEP"
                     : CurrentPage == 5 ? "MONTECARLO"
                                        : nullptr);
    // Which button a press on a node holds down while the node becomes current.
    if (watched == tvwAnlys->viewport()) {
        // Both branches just take note of the button. The event goes on to the base class below,
        // so the tree still does its own selection with it.
        if (event->type() == QEvent::MouseButtonPress)
            treePress_ = static_cast<QMouseEvent*>(event)->button();
        else if (event->type() == QEvent::MouseButtonRelease)
            treePress_ = Qt::NoButton;
    }
    return forms::DialogForm::eventFilter(watched, event);
}

// ---- load, unload, tree and toolbar --------------------------------------------------------------------

void frmSimAnalysis::Form_KeyUp(int& KeyCode, int& Shift) {
    // Key code 112 is F1 in the Windows virtual key set. The modifier state must equal 2 exactly,
    // so F1 alone, or with a further modifier, does not open the topic here.
    if (KeyCode == 112 && Shift == 2) shared::ShowHelpTopic(window_.context());
}

// FormFill has to load the records before the tree is filled, because FillTree builds the
// selection page at once and that page reads its ticks and button states from them.
void frmSimAnalysis::Form_Load() {
    KeyPreview = true;
    shared::LocaliseFormFonts(window_.context(), *this);
    FormFill();
    ATB_NameTools();
}

// Reached from Cancel and at the end of a run, as both unload the form. The DC parameter list goes
// back to blanks, the open mark is lowered and the three pick flags go to 0 before the simulator
// window is told that the form has closed.
void frmSimAnalysis::Form_Unload(int& Cancel) {
    (void)Cancel;
    records.DCParamListText.assign(ParamListLength, ' ');
    window_.module().AnalysisWindowOpen = false;
    setPickFlags(nullptr);
    window_.analysisWindowClosed();
}

void frmSimAnalysis::FormFill() {
    records.loadFromEngine();
    FillTree();
}

void frmSimAnalysis::FillTree() {
    tvwAnlys->clear();
    auto add = [this](const NodeDef& n) {
        // A null item after the search means that the node has no parent or that the parent is not
        // in the tree yet; in both cases it is added at the top level below.
        QTreeWidgetItem* item = nullptr;
        if (n.parent) {
            const auto found =
                tvwAnlys->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
            for (QTreeWidgetItem* p : found)
                if (p->data(0, Qt::UserRole).toString() == QLatin1String(n.parent))
                    item = new QTreeWidgetItem(p);
        }
        if (!item) item = new QTreeWidgetItem(tvwAnlys);
        // Fourier Analysis is the entry with an empty message number; its English caption is used
        // directly, without a lookup.
        item->setText(0, *n.number ? msg(n.english, n.number) : QString::fromLatin1(n.english));
        item->setData(0, Qt::UserRole, QString::fromLatin1(n.key));
        return item;
    };
    QTreeWidgetItem* root = add(kNodes[0]);
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    root->setExpanded(true);
    {
        const QSignalBlocker quiet(tvwAnlys);  // the page is built once, below
        tvwAnlys->setCurrentItem(root);
    }
    tvwAnlys_NodeClick(QStringLiteral("ANLYIS"));
    for (size_t i = 1; i < std::size(kNodes); ++i) add(kNodes[i]);
}

void frmSimAnalysis::ATB_NameTools() {
    AnlyisBand = atvAnlBar->band(QStringLiteral("B_Anlyis"));
}

// The way to a page from code: the toolbar, a refused tick and Accept come through here. The
// parent is opened first so that a child such as PARAMS is visible when it becomes current. With
// the tree's signals blocked, pageBuiltByChange_ stays untouched and the page is built by the
// direct call at the end.
void frmSimAnalysis::SelectNode(const QString& key) {
    const auto all = tvwAnlys->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : all)
        if (item->data(0, Qt::UserRole).toString() == key) {
            if (item->parent()) item->parent()->setExpanded(true);
            const QSignalBlocker quiet(tvwAnlys);  // the page is built once, below
            tvwAnlys->setCurrentItem(item);
        }
    tvwAnlys_NodeClick(key);
}

void frmSimAnalysis::atvAnlBar_ToolClick(const QString& toolName) {
    for (const ToolDef& t : kTools)
        if (toolName == QLatin1String(t.tool)) SelectNode(QString::fromLatin1(t.node));
}

// Writes the three flags on each call, so at most one of them is "1" afterwards; null sets them
// all to "0". The texts are compared rather than the pointers, because equal literals need not
// share an address.
void frmSimAnalysis::setPickFlags(const char* which) {
    for (const char* flag : {"DCSWEEP", "MONTECARLO", "PARAMSWEEP"})
        shared::SetKernelString(QString::fromLatin1(flag), which && std::strcmp(which, flag) == 0
                                                               ? QStringLiteral("1")
                                                               : QStringLiteral("0"));
}

// Rebuilds the right side for a node. The steps are to hide the grid, end the edit, empty cells
// and merges, put the buttons back to their usual state, set the page and its rows, fill them, and
// last fit the columns to the new texts. An unknown key returns before anything is touched.
void frmSimAnalysis::tvwAnlys_NodeClick(const QString& key) {
    const NodeDef* n = nodeOf(key);
    if (!n) return;
    ogrdAnalysis->setVisible(false);
    // The edit has to end while CurrentPage still names the old page, since ogrdAnalysis_EditEnd
    // picks the check by CurrentPage and row. Ended later, a value typed on one page could go to
    // the field at the same row of another.
    ogrdAnalysis->EndEdit();
    ogrdAnalysis->ClearCells();
    // Heading rows were merged across both columns. Without this reset a value row of the next
    // page at the same place could be drawn as one wide cell.
    for (int r = 0; r < ogrdAnalysis->Rows(); ++r) ogrdAnalysis->setMergeRow(r, false);
    cmdStart->setVisible(false);
    cmdCont->setVisible(false);
    cmdComp1->setVisible(false);
    cmdComp2->setVisible(false);
    cmdAccept->setVisible(true);
    setPickFlags(nullptr);
    CurrentPage = n->page;
    // The row count goes through 0 so that the next page does not begin with rows of the previous
    // one, some of which showRow may have set to height 0.
    ogrdAnalysis->setRows(0);
    ogrdAnalysis->setRows(n->rows);
    if (n->pickFlag) setPickFlags(n->pickFlag);
    switch (n->page) {
        case 7: {
            cmdStart->setVisible(true);
            cmdCont->setVisible(true);
            cmdAccept->setVisible(false);
            // Analyses whose components are missing come up unticked.
            int32_t& mask = records.SimOption.analysisMask;
            const mm::ParamAnalysis& pa = records.ParamAnalysis;
            const mm::DCSim& dc = records.DCSim;
            const mm::MonteCarlo& mc = records.MonteCarlo;
            // A sweep variable of 1 means temperature, which needs no component, so a component
            // number of 0 is accepted there. The same conditions stand in
            // ogrdAnalysis_CheckToggled, where they refuse a tick; a change to one place belongs
            // in the other as well. The mask is a reference, so the record itself loses the bit.
            if ((mask & BitParameter) && pa.sweepVar != 1 && pa.comp == 0) mask &= ~BitParameter;
            if ((mask & BitDCSweep) &&
                ((dc.sweepVar1 != 1 && dc.comp1 == 0) || (dc.useComp2 == 1 && dc.comp2 == 0)))
                mask &= ~BitDCSweep;
            if ((mask & BitMonteCarlo) &&
                ((mc.useComp2 == 0 && mc.comp1 == 0) || (mc.useComp2 == 1 && mc.comp2 == 0)))
                mask &= ~BitMonteCarlo;
            ShowSelectionPage();
            break;
        }
        case 0:
            ShowGeneralPage();
            break;
        case 1:
            ShowTransientPage();
            break;
        case 2:
            ShowParamAnalysisPage();
            break;
        case 3:
            ShowDCSweepPage();
            break;
        case 4:
            ShowACSweepPage();
            break;
        case 5:
            ShowMonteCarloPage();
            break;
        case 6:
            ShowSensitivityPage();
            break;
        case 8:
            ShowFourierPage();
            break;
    }
    fitColumns();
    ogrdAnalysis->setVisible(true);
    // A page opens at its first row, wherever its building left the current cell.
    ogrdAnalysis->scrollToTop();
    shared::ShowContextHelp(window_.context(), 3, 2, CurrentPage, 0);
}

// Must run after the page is filled, since column 0 is fitted to the captions now in it and column
// 1 gets what is left.
void frmSimAnalysis::fitColumns() {
    ogrdAnalysis->fitColumn(0);
    // Column 1 takes what the grid shows beside column 0, less the vertical scroll bar when the rows need
    // one, so the grid never scrolls sideways and the labels stay in sight whichever cell is chosen.
    int rowsHigh = 0;
    for (int r = 0; r < ogrdAnalysis->Rows(); ++r) rowsHigh += ogrdAnalysis->rowHeight(r);
    int shown = ogrdAnalysis->viewport()->width();
    QScrollBar* bar = ogrdAnalysis->verticalScrollBar();
    // A visible scroll bar has already narrowed the viewport. Its width is taken off only when the
    // rows need the bar and it is not shown yet, otherwise it would be counted twice.
    if (rowsHigh > ogrdAnalysis->viewport()->height() && !bar->isVisible()) shown -= bar->sizeHint().width();
    const int width = static_cast<int>(forms::pixelsToTwips(std::max(0, shown)));
    // The column widths are in twips, so the viewport's pixels were converted first. At 96 dpi a
    // viewport of 340 pixels is 5100 twips; with 2400 in column 0 this leaves 5100 - 2400 - 15 =
    // 2685. The 15 keeps the columns one pixel short of the edge, and 600 is the least width of
    // the value column.
    ogrdAnalysis->setColWidth(1, std::max(600, width - ogrdAnalysis->ColWidth(0) - 15));
}

// ---- page helpers --------------------------------------------------------------------------------------

void frmSimAnalysis::captionRow(int row, const char* english, const char* number) {
    ogrdAnalysis->setTextMatrix(row, 0, msg(english, number));
}

// Both cells get the same text and the same look, so that the merged row reads as one title across
// the grid.
void frmSimAnalysis::heading(int row, const QString& text) {
    ogrdAnalysis->setTextMatrix(row, 0, text);
    ogrdAnalysis->setTextMatrix(row, 1, text);
    ogrdAnalysis->setMergeRow(row, true);
    for (int c = 0; c < 2; ++c) {
        ogrdAnalysis->setCellAlignment(row, c, 4);
        ogrdAnalysis->setCellForeColor(row, c, kHeadingColour);
    }
}

// Can be called again on a row that is already there: caption, cell kind and text are replaced
// together. That is how row 8 of the parameter page changes between "Steps" and "Pts/Dec.". Rows
// that show names from the engine are passed as not editable.
void frmSimAnalysis::valueRow(int row, const char* english, const char* number, const QString& value,
                              bool editable) {
    captionRow(row, english, number);
    ogrdAnalysis->setCellKind(row, 1,
                              editable ? forms::O2kGrid::CellKind::Edit : forms::O2kGrid::CellKind::Text);
    ogrdAnalysis->setCellAlignment(row, 1, 1);
    ogrdAnalysis->setTextMatrix(row, 1, value);
}

// Fills the list, attaches it to the cell and selects the stored entry. The list is emptied first
// because pages are rebuilt often and the entries would otherwise pile up.
void frmSimAnalysis::listRow(int row, const char* english, const char* number, int list,
                             const QStringList& entries, int index) {
    captionRow(row, english, number);
    ogrdAnalysis->ClearList(list);
    for (const QString& e : entries) ogrdAnalysis->AddListItem(list, e);
    ogrdAnalysis->SetListCell(1, row, list, true);
    ogrdAnalysis->setCellAlignment(row, 1, 1);
    // The old state is restored instead of being set to false: listRow is often called by a
    // function that has raised GridFilling for a longer fill, and clearing it here would wake the
    // handlers halfway through.
    const bool filling = GridFilling;
    GridFilling = true;
    ogrdAnalysis->setListIndex(list, index);
    GridFilling = filling;
    // The cell text is set on its own, and an index outside the entries, such as 0 with an empty
    // parameter list, gives an empty cell.
    ogrdAnalysis->setTextMatrix(row, 1, index >= 0 && index < entries.size() ? entries[index] : QString());
}

void frmSimAnalysis::checkRow(int row, const char* english, const char* number, bool ticked) {
    captionRow(row, english, number);
    ogrdAnalysis->SetCheckCell(1, row, true);
    ogrdAnalysis->setCellChecked(1, row, ticked);
}

// A row is hidden by giving it height 0, not by removing it, so row numbers stay fixed for the
// handlers. The normal height is taken once from row 0, which this code does not hide, and is at
// least 280.
void frmSimAnalysis::showRow(int row, bool shown) {
    if (!rowHeight_) rowHeight_ = std::max(ogrdAnalysis->RowHeight(0), 280);
    ogrdAnalysis->setRowHeight(row, shown ? rowHeight_ : 0);
}

QString frmSimAnalysis::FormatGridValue(double value, const QString& unit, int flag) {
    // Every digit the cell's value holds: a cell edited again must not round it.
    return shared::EditableFloatText(value, unit, flag, msg("\u00B5", "991454"));
}

QString frmSimAnalysis::componentName(int32_t id) const {
    // Number 0 means that no component is chosen and gives an empty name; so does a component that
    // cannot be read or has no name.
    if (!id) return {};
    KComponentRecord rec;
    if (!C_ReadComponent(id, rec) || !rec.name) return {};
    return compat::fromAnsi(rec.name);
}

QString frmSimAnalysis::sweepUnit(bool temperature, const std::string& unit) const {
    if (temperature) return QStringLiteral("\u00B0C");
    return compat::fromAnsi(QByteArrayView(unit));
}

// ---- pages ---------------------------------------------------------------------------------------------

void frmSimAnalysis::ShowGeneralPage() {
    mm::MM_SimOption_GetValue(records.SimOption);
    const mm::SimOption& o = records.SimOption;
    heading(0, msg("Simulation Limits", "17307"));
    valueRow(1, "Ambient Temperature", "3912", FormatGridValue(o.ambientTemp, QStringLiteral("\u00B0C"), -1));
    valueRow(2, "Max.Iteration Error", "17361", FormatGridValue(o.maxIterError, QStringLiteral("V"), -1));
    valueRow(3, "Iteration Limit", "17362", QString::number(o.iterLimit));
    listRow(4, "Floating No. Precision", "17363", 1,
            {QStringLiteral("F"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
             QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")},
            o.floatPrecision);
    heading(5, msg("Min. Displayable Units", "17148"));
    // The smallest units are powers of 1000: -6 "All" up to 0 " V".
    listRow(6, "Voltage", "991396", 2, unitList(true), o.minVoltUnit + 6);
    listRow(7, "Current", "17407", 3, unitList(false), o.minCurrUnit + 6);
    checkRow(8, "Display Iteration Errors", "17364", o.showIterErrors != 0);
    checkRow(9, "Display TP Values", "17365", o.showTpValues != 0);
    // The record as shown goes back to the engine, and the project takes it as changed.
    mm::MM_SimOption_SetValue(records.SimOption);
    markRecordsWritten();
}

// Shows the record as it stands in this form and does not fetch it from the engine, unlike the
// general, Fourier and AC pages. Values edited here are still there after a visit to another node.
void frmSimAnalysis::ShowTransientPage() {
    const mm::TDSim& t = records.TDSim;
    valueRow(0, "Analog Sim. Step Time", "17367", FormatGridValue(t.stepTime, QStringLiteral("s"), -1));
    valueRow(1, "Sim. Time Limits", "17408", FormatGridValue(t.timeLimit, QStringLiteral("s"), -1));
    listRow(2, "Initialize LC", "17129", 4,
            {QStringLiteral("Solve"), QStringLiteral("Clear"), QStringLiteral("Set")}, t.initLC);
    checkRow(3, "Display Waveform", "17104", t.showWaveform != 0);
}

void frmSimAnalysis::ShowSensitivityPage() {
    valueRow(0, "%Change in Parameter Value", "17366",
             FormatGridValue(records.SenSty.changePercent, QStringLiteral("%"), 0));
}

void frmSimAnalysis::ShowFourierPage() {
    // The page shows what the engine holds, as the general settings page does.
    mm::MM_Fourier_GetValue(records.Fourier);
    const mm::Fourier& f = records.Fourier;
    valueRow(0, "Fundamental Frequency", "17385", FormatGridValue(f.fundFreq, QStringLiteral("Hz"), -1));
    valueRow(1, "No. of Harmonics (nfreq)", "17386", QString::number(f.harmonics));
    valueRow(2, "Deg. of Polynomial (polydegree)", "17387", QString::number(f.polyDegree));
}

void frmSimAnalysis::ShowACSweepPage() {
    // The page shows what the engine holds: edits not yet handed over give way to the engine's values.
    mm::MM_ACSim_GetValue(records.ACSim);
    const mm::ACSim& a = records.ACSim;
    heading(0, msg("Sweep Variables", "17201"));
    valueRow(1, "Start Frequency", "34274", FormatGridValue(a.startFreq, QStringLiteral("Hz"), -1));
    valueRow(2, "End Frequency", "1720", FormatGridValue(a.endFreq, QStringLiteral("Hz"), -1));
    valueRow(3, "Points/Decade", "17355", QString::number(a.pointsPerDecade));
    listRow(4, "Phase Range", "17164", 5,
            {QStringLiteral("[-180,+180]"), QStringLiteral("[0,+360]"), QStringLiteral("[-360,0]")},
            a.phaseRange);
    listRow(5, "IN Source", "17128", 6, {QStringLiteral("Voltage"), QStringLiteral("Current")}, a.inSource);
    listRow(6, "OUT Source", "17368", 7, {QStringLiteral("Open Voltage"), QStringLiteral("Short Current")},
            a.outSource);
    heading(7, msg("Output", "99985"));
    const char* outputs[5][2] = {{"Real Part", "1734"},
                                 {"Imaginary Part", "34369"},
                                 {"Magnitude", "34370"},
                                 {"Phase", "34371"},
                                 {"Group Delay", "1724"}};
    // Output number i uses bit i of the mask and row 8 + i. A mask of 5 ticks row 8, the real
    // part, and row 10, the magnitude; ogrdAnalysis_CheckToggled builds the mask back by the same
    // rule.
    for (int i = 0; i < 5; ++i)
        checkRow(8 + i, outputs[i][0], outputs[i][1], (a.outputMask & 0xFF & (1 << i)) != 0);
    checkRow(13, "Display waveform", "17104", a.showWaveform != 0);
    // The record goes back as it came, and the kernel learns that the analysis records were written.
    mm::MM_ACSim_SetValue(records.ACSim);
    markRecordsWritten();
}

void frmSimAnalysis::ShowSelectionPage() {
    const char* labels[8][2] = {{"Bias Point Calculation", "17308"}, {"Transient Analysis", "34305"},
                                {"Parameter Analysis", "17359"},     {"Fourier Analysis", "346"},
                                {"DC Sweep Analysis", "17309"},      {"AC Sweep Analysis", "17310"},
                                {"Monte Carlo Analysis", "17344"},   {"Sensitivity Analysis", "17342"}};
    // The labels must stand in the order of kRowBits, since a row is tied to its analysis by
    // position. The boxes start unticked because ShowAnalysisSelection sets ticks but does not
    // take any away.
    for (int r = 0; r < 8; ++r) checkRow(r, labels[r][0], labels[r][1], false);
    ShowAnalysisSelection();
}

void frmSimAnalysis::ShowAnalysisSelection() {
    GridFilling = true;
    for (int r = 0; r < 8; ++r)
        if (records.SimOption.analysisMask & kRowBits[r]) ogrdAnalysis->setCellChecked(1, r, true);
    GridFilling = false;
    const mm::TDSim& t = records.TDSim;
    const mm::ACSim& a = records.ACSim;
    const mm::DCSim& d = records.DCSim;
    // The states reported in the three records decide about the buttons first; the mask then
    // overrides them, in this order. An empty selection cannot start, a mask of 1 cannot be
    // continued, and 32, 64 or 128 alone can start whatever the states say.
    cmdStart->setEnabled(d.status1 || t.status2 || a.status1);
    cmdCont->setEnabled((d.status3 & d.status2) || (a.status3 & a.status2) || (t.status3 & t.status1));
    const int32_t mask = records.SimOption.analysisMask;
    if (mask == 0) cmdStart->setEnabled(false);
    if (mask == 1) cmdCont->setEnabled(false);
    if (mask == 32 || mask == 64 || mask == 128) cmdStart->setEnabled(true);
}

// Reads the ticks from the grid and not from the record. This holds only while the selection page
// is on show, as on other pages the same rows carry other cells.
int32_t frmSimAnalysis::SelectionMask() const {
    int32_t mask = 0;
    for (int r = 0; r < 8; ++r)
        if (ogrdAnalysis->CellChecked(1, r)) mask |= kRowBits[r];
    return mask;
}

// Follows a change of the ticks: the mask goes into the record, and the two buttons are set again
// without a rebuild of the page.
void frmSimAnalysis::ReadAnalysisSelection() {
    const int32_t mask = SelectionMask();
    records.SimOption.analysisMask = mask;
    const mm::TDSim& t = records.TDSim;
    const mm::ACSim& a = records.ACSim;
    const mm::DCSim& d = records.DCSim;
    switch (mask) {
        case 0:
            cmdStart->setEnabled(false);
            cmdCont->setEnabled(false);
            break;
        case 1:
            cmdStart->setEnabled(d.status1 || t.status2 || a.status1);
            cmdCont->setEnabled(false);
            break;
        // 96 is 32 + 64 and 224 is 32 + 64 + 128. These selections can start without a state from
        // the records, and cmdCont stays as it was.
        case 32:
        case 64:
        case 96:
        case 128:
        case 224:
            cmdStart->setEnabled(true);
            break;
        default:
            cmdStart->setEnabled(t.status2 != 0);
            cmdCont->setEnabled((t.status1 & t.status3) != 0);
            break;
    }
}

// Parameter analysis: rows 0-9.
void frmSimAnalysis::ShowParamAnalysisPage() {
    GridFilling = true;
    const mm::ParamAnalysis& p = records.ParamAnalysis;
    // The list order is the reverse of the stored value: sweep variable 1 is entry 0,
    // "Temperature", and 0 is entry 1. The picks of lists 12 and 17 turn it back.
    listRow(0, "Sweep Variable", "17201", 12, {msg("Temperature", "17214"), msg("Comp. Parameter", "3936")},
            p.sweepVar == 1 ? 0 : 1);
    valueRow(1, "Comp. Name", "99437", componentName(p.comp), false);
    valueRow(2, "Parameter Name", "17356", compat::fromAnsi(QByteArrayView(p.paramName)), false);
    QStringList params;
    for (const std::string& e : ParamListEntries(records.ParamSweepCompParamText))
        params << compat::fromAnsi(QByteArrayView(e));
    listRow(3, "Parameter Value", "17357", 13, params, p.paramIndex);
    listRow(4, "Analysis Type", "17354", 15, {msg("Sweep", "17199"), msg("Step", "34277")}, p.analysisType);
    listRow(5, "Sweep Mode", "17200", 14, {msg("Linear", "1876"), msg("Logarithmic", "1879")}, p.sweepMode);
    checkRow(9, "Display waveform", "17104", p.showWaveform != 0);
    GridFilling = false;
    // Rows 6 to 8 are left open above, as their captions and values depend on the analysis type
    // and sweep mode. This call fills them and hides the rows that do not apply.
    ParameterLoadValue();
}

// Rows 1 to 3 belong to a component and disappear for a temperature sweep. A step analysis also
// drops the sweep mode, end value and step rows; row 6 stays in both cases, as start value or as
// the list of step values.
void frmSimAnalysis::ShowParamRows() {
    const mm::ParamAnalysis& p = records.ParamAnalysis;
    const bool component = p.sweepVar != 1;
    for (int r = 1; r <= 3; ++r) showRow(r, component);
    const bool step = p.analysisType == 1;
    showRow(5, !step);
    showRow(7, !step);
    showRow(8, !step);
    showRow(6, true);
}

void frmSimAnalysis::ParameterLoadValue() {
    // The rows below are written by number, so on another page they would overwrite that page's
    // cells.
    if (CurrentPage != 2) return;
    mm::ParamAnalysis& p = records.ParamAnalysis;
    // The engine takes the page's record before it lists the component's parameters and gives back the
    // names and unit of the chosen one; the step list goes along, so it is kept.
    mm::MM_ParamAnalysis_SetValue(p, records.stepsForEngine());
    GetParamAnalysisSweepCompParam(records.ParamSweepCompParamText);
    mm::MM_ParamAnalysis_GetValue(p);
    GridFilling = true;
    ogrdAnalysis->setTextMatrix(1, 1, componentName(p.comp));
    ogrdAnalysis->setTextMatrix(2, 1, compat::fromAnsi(QByteArrayView(p.paramName)));
    ogrdAnalysis->ClearList(13);
    const auto entries = ParamListEntries(records.ParamSweepCompParamText);
    for (const std::string& e : entries) ogrdAnalysis->AddListItem(13, compat::fromAnsi(QByteArrayView(e)));
    fitEntryIndex(p.paramIndex, entries);
    ogrdAnalysis->setListIndex(13, p.paramIndex);
    ogrdAnalysis->setTextMatrix(3, 1, ogrdAnalysis->ListItemText(13, p.paramIndex));
    GridFilling = false;
    const QString unit = sweepUnit(p.sweepVar == 1, p.unitText);
    if (p.analysisType == 1) {
        valueRow(6, "Step Value", "17346", QString());
        ShowStepValues();
    } else {
        // Only a range above 0 offers the logarithmic sweep; one that touches 0 is linear.
        GridFilling = true;
        if (p.start > 0 && p.end > 0) ogrdAnalysis->SetListCell(1, 5, 14, true);
        if ((p.start == 0 || p.end == 0) && p.sweepMode == 0) disableSweepMode(14, 5);
        // With an end of the range below 1e-18 the cell shows the first entry, "Linear", whatever
        // the list has selected.
        const bool tinyRange = p.start < kTinySweepValue || p.end < kTinySweepValue;
        ogrdAnalysis->setTextMatrix(
            5, 1, ogrdAnalysis->ListItemText(14, tinyRange ? 0 : ogrdAnalysis->ListIndex(14)));
        if (p.sweepMode <= 1) ogrdAnalysis->setListIndex(14, p.sweepMode);
        GridFilling = false;
        // A logarithmic sweep cannot begin at 0, since 0 has no logarithm; a start of 0 becomes
        // 1e-18.
        if (p.sweepMode == 1 && p.start < kTinySweepValue) p.start = kTinySweepValue;
        valueRow(6, "Start Value", "17353", FormatGridValue(p.start, unit, -1));
        valueRow(7, "End Value", "1721", FormatGridValue(p.end, unit, -1));
        // Row 8 holds a step width in linear mode and a count of points per decade in logarithmic
        // mode. ogrdAnalysis_EditEnd chooses the check from the same list 14, so caption and check
        // go together.
        if (ogrdAnalysis->ListIndex(14) == 0)
            valueRow(8, "Steps", "4396", FormatGridValue(p.step, unit, -1));
        else
            valueRow(8, "Pts/Dec.", "17355", QString::number(p.pointsPerDecade));
    }
    ShowParamRows();
}

void frmSimAnalysis::ShowStepValues() {
    const mm::ParamAnalysis& p = records.ParamAnalysis;
    const QString unit = sweepUnit(p.sweepVar == 1, p.unitText);
    QStringList parts;
    // Slot 0 of StepValues is not a step; the values begin at 1. With a stepCount of 3 slots 1 to
    // 3 are joined by commas, and with 0 slot 1 is still shown if it exists. The size test stops
    // the loop when fewer slots are there than stepCount says.
    for (size_t i = 1; i < records.StepValues.size() && static_cast<int32_t>(i) <= std::max(p.stepCount, 1);
         ++i)
        parts << FormatGridValue(records.StepValues[i], unit, 0).trimmed();
    ogrdAnalysis->setTextMatrix(6, 1, parts.join(QStringLiteral(", ")));
}

// The step values typed as one list ("1k, 2k, 5k"); a list holding a text that is no value ("abc", "1 2")
// keeps the stored list.
void frmSimAnalysis::EditParStepAnys() {
    const QStringList items =
        ogrdAnalysis->TextMatrix(6, 1).split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    std::vector<float> values;
    bool refused = false;
    // The items are read to the end even after a refusal, and the outcome is decided for the list
    // as a whole, so there is one beep and no half-stored list. Blank items are passed over: "1k,
    // ,2k" gives two values.
    for (const QString& item : items) {
        if (item.trimmed().isEmpty()) continue;
        const shared::ValueReading reading = shared::ReadValueText(item, true);
        refused = refused || !reading.refusal.isEmpty();
        values.push_back(static_cast<float>(reading.value));
    }
    if (refused) window_.context().ui().beep();
    if (!values.empty() && !refused) records.setStepValues(values);
    // Shows the stored list in either case, so after a refused or empty entry the cell returns to
    // the old values.
    ShowStepValues();
}

// ---- DC sweep page -------------------------------------------------------------------------------------

void frmSimAnalysis::ShowDCSweepPage() {
    GridFilling = true;
    mm::DCSim& d = records.DCSim;
    heading(0, msg("Component[1]", "17315"));
    listRow(1, "Sweep Variable", "17201", 17, {msg("Temperature", "17214"), msg("Comp. Parameter", "3936")},
            d.sweepVar1 == 1 ? 0 : 1);
    checkRow(8, "Component[2]", "17316", d.useComp2 == 1);
    listRow(16, "Sweep Mode", "17200", 19, {msg("Linear", "1876"), msg("Logarithmic", "1879")}, d.sweepMode1);
    checkRow(17, "Display Waveform", "17104", d.showWaveform != 0);
    GridFilling = false;
    // The buttons assign a pick only while two components are swept; alone, a pick is component 1.
    cmdComp1->setVisible(d.useComp2 != 0);
    cmdComp1->setEnabled(d.sweepVar1 != 1);
    cmdComp2->setVisible(d.useComp2 == 1);
    // Rows 2 to 7 and 9 to 15 depend on the component, its parameters and the sweep mode. They are
    // filled here, after GridFilling has been lowered, because DCLoadValue raises and lowers it by
    // itself.
    DCLoadValue();
}

void frmSimAnalysis::DCLoadValue() {
    if (CurrentPage != 3) return;
    mm::DCSim& d = records.DCSim;
    // Component 1's list, then component 2's: the buffer ends with the second as the window leaves it.
    mm::MM_DCSim_SetValue(d);
    GetDCSweepCompParam(records.DCParamListText, 0);
    mm::MM_DCSim_GetValue(d);
    GridFilling = true;
    const bool temperature = d.sweepVar1 == 1;
    valueRow(2, "Comp. Name", "99437", componentName(d.comp1), false);
    QStringList params;
    for (const std::string& e : ParamListEntries(records.DCParamListText))
        params << compat::fromAnsi(QByteArrayView(e));
    // The index is corrected before the name and the list row use it, so both show the same entry
    // when the new component has fewer parameters than the one before.
    fitEntryIndex(d.paramIndex1, params);
    valueRow(3, "Parameter Name", "17356", PickedParamName(d.paramName1, params, d.paramIndex1), false);
    listRow(4, "Parameter Value", "17357", 18, params, d.paramIndex1);
    for (int r = 2; r <= 4; ++r) showRow(r, !temperature);
    const QString unit = sweepUnit(temperature, d.unitText1);
    // Only a range above 0 offers the logarithmic sweep: below, the mode cell is switched off and marked.
    if (d.start1 < kTinySweepValue || d.end1 < kTinySweepValue) {
        ogrdAnalysis->SetListCell(1, 16, 19, false);
        ogrdAnalysis->setTextMatrix(16, 1, ogrdAnalysis->ListItemText(19, 0));
        ogrdAnalysis->setRow(16);
        ogrdAnalysis->setCol(1);
        ogrdAnalysis->setCellBackColor(16, 1, kDisabledSweepMode);
    } else {
        ogrdAnalysis->SetListCell(1, 16, 19, true);
    }
    if (d.sweepMode1 <= 1) {
        ogrdAnalysis->setListIndex(19, d.sweepMode1);
        ogrdAnalysis->setTextMatrix(16, 1, ogrdAnalysis->ListItemText(19, d.sweepMode1));
    }
    // As on the parameter page, a logarithmic sweep starts at 1e-18 at the least. The record is
    // changed as well, so the cell and the value handed over agree.
    if (d.sweepMode1 == 1 && d.start1 < kTinySweepValue) d.start1 = kTinySweepValue;
    valueRow(5, "Start Value", "17353", FormatGridValue(d.start1, unit, -1));
    valueRow(6, "End Value", "1721", FormatGridValue(d.end1, unit, -1));
    // The list's selection was set just above and now decides what row 7 means: a step width or
    // points per decade.
    if (ogrdAnalysis->ListIndex(19) == 0)
        valueRow(7, "Steps", "4396", FormatGridValue(d.step1, unit, -1));
    else
        valueRow(7, "Pts/Dec.", "17355", QString::number(d.pointsPerDecade1));
    GridFilling = false;
    // Called after GridFilling has been lowered: it sets the flag itself and can call DCLoadValue
    // again when it has to force the linear mode.
    ShowDCSweepRows2();
}

// Shows or hides the rows of component 2 and fills them when it is in use. With one component it
// returns early and leaves that component's values as stored.
void frmSimAnalysis::ShowDCSweepRows2() {
    mm::DCSim& d = records.DCSim;
    const bool on = d.useComp2 == 1;
    for (int r = 9; r <= 15; ++r) showRow(r, on);
    cmdComp1->setVisible(d.useComp2 != 0);
    cmdComp1->setEnabled(d.sweepVar1 != 1);
    cmdComp2->setVisible(on);
    if (!on) return;
    // Both ranges must lie above 0 for a logarithmic sweep; else the page is linear, as if the user had
    // chosen it.
    if ((d.start2 < kTinySweepValue || d.start1 < kTinySweepValue || d.end2 < kTinySweepValue ||
         d.end1 < kTinySweepValue) &&
        ogrdAnalysis->ListIndex(19) != 0) {
        // DCLoadValue leads back into this function. The second pass finds list 19 at 0, as both
        // modes are now linear, so the condition fails and the rows are filled; without resetting
        // the modes first, the two functions would keep calling each other.
        d.sweepMode1 = d.sweepMode2 = 0;
        DCLoadValue();
        return;
    }
    std::string list2(ParamListLength, ' ');
    GetDCSweepCompParam(list2, 1);
    // The shared buffer is overwritten with component 2's list, so with two components it holds
    // the second list when the page is complete.
    records.DCParamListText = list2;
    GridFilling = true;
    // Component 2 always sweeps a parameter, in the sweep mode of the page.
    valueRow(9, "Sweep Variable", "17201", msg("Comp. Parameter", "3936"), false);
    // The page has a single sweep mode, list 19. The mode of component 2 is derived from it here,
    // so the two components cannot run in different modes.
    d.sweepMode2 = ogrdAnalysis->ListIndex(19) > 0 ? 1 : 0;
    ogrdAnalysis->setTextMatrix(16, 1, ogrdAnalysis->ListItemText(19, d.sweepMode2));
    if (d.sweepMode2 == 1) {
        if (d.start2 < kTinySweepValue) d.start2 = kTinySweepValue;
        if (d.end2 < kTinySweepValue) d.end2 = kTinySweepValue;
    }
    ogrdAnalysis->setTextMatrix(7, 0, d.sweepMode2 == 0 ? msg("Steps", "4396") : msg("Pts/Dec.", "17355"));
    valueRow(10, "Comp. Name", "99437", componentName(d.comp2), false);
    QStringList params;
    for (const std::string& e : ParamListEntries(list2)) params << compat::fromAnsi(QByteArrayView(e));
    fitEntryIndex(d.paramIndex2, params);
    valueRow(11, "Parameter Name", "17356", PickedParamName(d.paramName2, params, d.paramIndex2), false);
    listRow(12, "Parameter Value", "17357", 21, params, d.paramIndex2);
    // The unit comes straight from the record, without sweepUnit, because component 2 has no
    // temperature choice.
    const QString unit = compat::fromAnsi(QByteArrayView(d.unitText2));
    valueRow(13, "Start Value", "17353", FormatGridValue(d.start2, unit, -1));
    valueRow(14, "End Value", "1721", FormatGridValue(d.end2, unit, -1));
    if (d.sweepMode2 == 0)
        valueRow(15, "Steps", "4396", FormatGridValue(d.step2, unit, -1));
    else
        valueRow(15, "Pts/Dec.", "17355", QString::number(d.pointsPerDecade2));
    GridFilling = false;
}

// ---- Monte Carlo page ----------------------------------------------------------------------------------

void frmSimAnalysis::ShowMonteCarloPage() {
    GridFilling = true;
    const mm::MonteCarlo& m = records.MonteCarlo;
    heading(0, msg("Component[1]", "17315"));
    checkRow(6, "Component[2]", "17316", m.useComp2 != 0);
    heading(12, msg("Function", "4384"));
    listRow(13, "Deviation", "1672", 10, {QStringLiteral("Uniform"), QStringLiteral("Gaussian")},
            m.deviation);
    listRow(14, "Output", "99985", 11,
            {QStringLiteral("YMaximum"), QStringLiteral("Maximum"), QStringLiteral("Minimum"),
             QStringLiteral("Rise Edge")},
            m.outputMeasure);
    valueRow(15, "Time", "17220", FormatGridValue(m.time, QStringLiteral("s"), 0));
    valueRow(16, "Voltage", "991396", FormatGridValue(m.voltage, QStringLiteral("V"), 0));
    valueRow(17, "Current", "17407", FormatGridValue(m.current, QStringLiteral("Amps"), 0));
    GridFilling = false;
    // The rows filled so far do not depend on a component. Those that do are filled here, apart
    // from the page frame, so that a new pick can refresh them alone.
    LoadMonteCarloRows();
}

void frmSimAnalysis::LoadMonteCarloRows() {
    const mm::MonteCarlo& m = records.MonteCarlo;
    std::string list(ParamListLength, ' ');
    // The second argument counts components from 0: 0 lists the parameters of component 1 and 1
    // those of component 2. The buffer starts as ParamListLength blanks.
    MCGetCompParam(list, 0);
    GridFilling = true;
    valueRow(1, "Comp. Name", "99437", componentName(m.comp1), false);
    QStringList params;
    for (const std::string& e : ParamListEntries(list)) params << compat::fromAnsi(QByteArrayView(e));
    // Written through records because m is a const reference. It refers to the same record, so the
    // name and list rows below already see the corrected index.
    fitEntryIndex(records.MonteCarlo.paramIndex1, params);
    valueRow(2, "Parameter Name", "17356", PickedParamName(m.paramName1, params, m.paramIndex1), false);
    listRow(3, "Parameter Value", "17357", 8, params, m.paramIndex1);
    valueRow(4, "Tolerance", "17345", QString::number(m.tolerance1) + QStringLiteral(" %"));
    valueRow(5, "No. of Samples", "1814", QString::number(m.samples1));
    GridFilling = false;
    ShowMonteCarloRows2();
    // Output entry 3 is "Rise Edge", the one measure for which the voltage and current rows are
    // shown. A pick in list 11 applies the same rule.
    const bool rise = m.outputMeasure == 3;
    showRow(16, rise);
    showRow(17, rise);
}

// Handles rows 7 to 11 of component 2 and the two fill buttons. It is called for a full refresh
// and when the "Component[2]" box is toggled; with one component it hides the rows and returns
// without asking the engine for a list.
void frmSimAnalysis::ShowMonteCarloRows2() {
    const mm::MonteCarlo& m = records.MonteCarlo;
    const bool on = m.useComp2 != 0;
    for (int r = 7; r <= 11; ++r) showRow(r, on);
    // With one component a pick fills it at once; the buttons are for choosing between two.
    cmdComp1->setVisible(on);
    cmdComp1->setEnabled(true);
    cmdComp2->setVisible(on);
    if (!on) return;
    std::string list(ParamListLength, ' ');
    MCGetCompParam(list, 1);
    records.MCCompParamText = list;
    GridFilling = true;
    valueRow(7, "Comp. Name", "99437", componentName(m.comp2), false);
    QStringList params;
    for (const std::string& e : ParamListEntries(list)) params << compat::fromAnsi(QByteArrayView(e));
    fitEntryIndex(records.MonteCarlo.paramIndex2, params);
    valueRow(8, "Parameter Name", "17356", PickedParamName(m.paramName2, params, m.paramIndex2), false);
    listRow(9, "Parameter Value", "17357", 9, params, m.paramIndex2);
    valueRow(10, "Tolerance", "17345", QString::number(m.tolerance2) + QStringLiteral(" %"));
    valueRow(11, "No. of Samples", "1814", QString::number(m.samples2));
    GridFilling = false;
}

void frmSimAnalysis::LoadSingleMonParam() {
    // The rows are written by number and belong to page 5, so a call while another page is open
    // does nothing.
    if (CurrentPage == 5) LoadMonteCarloRows();
}

// ---- value checks --------------------------------------------------------------------------------------

// The number of a value cell: empty takes the stored value; a text that is no value (no number, or a second
// number after the first: "0 2") keeps it too.
double frmSimAnalysis::cellNumber(int row, double stored, bool* typed) {
    // The optional typed flag is true only when the returned number was read from the cell. For an
    // empty or refused text it is false, and the caller gets the stored value back.
    const QString text = ogrdAnalysis->TextMatrix(row, 1).trimmed();
    if (typed) *typed = false;
    if (text.isEmpty()) return stored;
    const shared::ValueReading reading = shared::ReadValueText(text, true);
    if (!reading.refusal.isEmpty()) {
        window_.context().ui().beep();
        return stored;
    }
    if (typed) *typed = true;
    return reading.value;
}

void frmSimAnalysis::checkFloat(int row, float& field, const QString& unit, int flag, double low,
                                double high) {
    // The order is read, limit, store, write back, so the cell ends up showing the value that was
    // taken. After an empty or refused entry this puts the stored value back in the cell. Infinite
    // limits leave that side open.
    double v = cellNumber(row, field);
    v = std::clamp(v, low, high);
    field = static_cast<float>(v);
    ogrdAnalysis->setTextMatrix(row, 1, FormatGridValue(v, unit, flag));
}

// Integers stay exact: formatting with significant digits would change a count at the next edit. The
// correction looks at the number typed, before it is rounded: 0.6 harmonics is below 1 and becomes 9.
void frmSimAnalysis::checkInt(int row, int32_t& field, int flag, double low, double high,
                              double belowLowBecomes) {
    (void)flag;
    double v = cellNumber(row, field);
    // The replacement is separate from the limit, so a value that is too low can become something
    // other than low itself. With low 1 and a replacement of 9, an entry of 0 gives 9, while 12.4
    // is not too low and is rounded to 12.
    if (v < low) v = belowLowBecomes;
    field = clampInt(v, std::numeric_limits<int32_t>::min(), high);
    ogrdAnalysis->setTextMatrix(row, 1, QString::number(field));
}

void frmSimAnalysis::sweepRange(int row, float& field, float other, int modeList, int modeRow, uint8_t mode,
                                const QString& unit) {
    // Checks one end of a range while the caller passes the other. If both are above 0, the
    // logarithmic mode is offered again; a 0 at either end in linear mode switches the mode cell
    // off; in logarithmic mode the value is raised to 1e-18. A start of 0 with an end of 10 is
    // thus kept as 0 when linear and stored as 1e-18 when logarithmic.
    double v = cellNumber(row, field);
    if (v > 0 && other > 0) ogrdAnalysis->SetListCell(1, modeRow, modeList, true);
    if ((v == 0 || other == 0) && mode == 0) disableSweepMode(modeList, modeRow);
    if (mode == 1 && v < 1e-18) v = 1e-18;
    field = static_cast<float>(v);
    ogrdAnalysis->setTextMatrix(row, 1, FormatGridValue(v, unit, -1));
}

namespace {
// Limits for checks that leave a side open. The int32 bounds are exact as doubles, so comparing
// with them loses nothing.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLongMax = std::numeric_limits<int32_t>::max();
constexpr double kLongMin = std::numeric_limits<int32_t>::min();
}  // namespace

void frmSimAnalysis::CheckAmbientTemp() {
    // The lower limit is absolute zero in whole degrees: an entry of -300 becomes -273, and 1200
    // becomes 1000.
    checkFloat(1, records.SimOption.ambientTemp, QStringLiteral("\u00B0C"), -1, -273, 1000);
}
void frmSimAnalysis::CheckMaxIterError() {
    // The lower limit keeps the value above zero: an entry of 0 or less is stored as 1e-18. The
    // step time, time limit and both frequencies use the same limit.
    checkFloat(2, records.SimOption.maxIterError, QStringLiteral("V"), -1, 1e-18, kInf);
}
void frmSimAnalysis::CheckIterLimit() {
    // The limits are those of the int32 field itself, so a number is rounded and kept from
    // overflowing but not corrected otherwise.
    checkInt(3, records.SimOption.iterLimit, -1, kLongMin, kLongMax, kLongMin);
}
void frmSimAnalysis::CheckStepTime() {
    checkFloat(0, records.TDSim.stepTime, QStringLiteral("s"), -1, 1e-18, kInf);
}
void frmSimAnalysis::CheckTimeLimit() {
    checkFloat(1, records.TDSim.timeLimit, QStringLiteral("s"), -1, 1e-18, kInf);
}
QString frmSimAnalysis::paramUnit() const {
    // The unit follows the list on the page, where entry 0 is temperature. This holds only while
    // the parameter page is open, as list 12 is filled there.
    return sweepUnit(ogrdAnalysis->ListIndex(12) == 0, records.ParamAnalysis.unitText);
}
QString frmSimAnalysis::dcUnit1() const {
    return sweepUnit(ogrdAnalysis->ListIndex(17) == 0, records.DCSim.unitText1);
}
void frmSimAnalysis::CheckParamStart() {
    mm::ParamAnalysis& p = records.ParamAnalysis;
    sweepRange(6, p.start, p.end, 14, 5, p.sweepMode, paramUnit());
}
void frmSimAnalysis::CheckParamEnd() {
    mm::ParamAnalysis& p = records.ParamAnalysis;
    // The same call as for the start value with the two ends exchanged: the edited field comes
    // first, the other end after it.
    sweepRange(7, p.end, p.start, 14, 5, p.sweepMode, paramUnit());
}
void frmSimAnalysis::CheckParamStep() {
    // A step may be negative or zero as far as this check goes; both limits are infinite.
    checkFloat(8, records.ParamAnalysis.step, paramUnit(), -1, -kInf, kInf);
}
void frmSimAnalysis::CheckParamPointsPerDecade() {
    checkInt(8, records.ParamAnalysis.pointsPerDecade, -1, kLongMin, kLongMax, kLongMin);
}
void frmSimAnalysis::CheckDCStart1() {
    mm::DCSim& d = records.DCSim;
    sweepRange(5, d.start1, d.end1, 19, 16, d.sweepMode1, dcUnit1());
}
void frmSimAnalysis::CheckDCEnd1() {
    mm::DCSim& d = records.DCSim;
    sweepRange(6, d.end1, d.start1, 19, 16, d.sweepMode1, dcUnit1());
}
void frmSimAnalysis::CheckDCStep1() {
    checkFloat(7, records.DCSim.step1, dcUnit1(), -1, -kInf, kInf);
}
void frmSimAnalysis::CheckDCPointsPerDecade1() {
    checkInt(7, records.DCSim.pointsPerDecade1, -1, kLongMin, kLongMax, kLongMin);
}
// The sweep mode list in its cell switched off, back on "Linear", with the disabled colour.
void frmSimAnalysis::disableSweepMode(int list, int row) {
    // Changes the grid alone and leaves the stored mode as it is. The callers come here when that
    // mode is already 0, linear, so list and record agree. The entry is selected before the cell
    // stops being a list.
    ogrdAnalysis->setListIndex(list, 0);
    ogrdAnalysis->SetListCell(1, row, list, false);
    ogrdAnalysis->setRow(row);
    ogrdAnalysis->setCol(1);
    ogrdAnalysis->setCellBackColor(row, 1, kDisabledSweepMode);
}
void frmSimAnalysis::CheckDCStart2() {
    mm::DCSim& d = records.DCSim;
    // Does not use sweepRange, because the one sweep mode of the page depends on four values:
    // start and end of both components. The logarithmic mode is offered again only when the four
    // are above 0.
    double v = cellNumber(13, d.start2);
    if (v > 0 && d.start1 > 0 && d.end2 > 0 && d.end1 > 0) ogrdAnalysis->SetListCell(1, 16, 19, true);
    if ((v == 0 || d.end1 == 0) && d.sweepMode1 == 0) disableSweepMode(19, 16);
    if ((v == 0 || d.start1 == 0 || d.end2 == 0 || d.end1 == 0) && d.sweepMode2 == 0)
        ogrdAnalysis->setListIndex(19, 0);
    if (d.sweepMode2 == 1 && v < 1e-18) v = 1e-18;
    d.start2 = static_cast<float>(v);
    ogrdAnalysis->setTextMatrix(13, 1, FormatGridValue(v, compat::fromAnsi(QByteArrayView(d.unitText2)), -1));
}
void frmSimAnalysis::CheckDCEnd2() {
    mm::DCSim& d = records.DCSim;
    double v = cellNumber(14, d.end2);
    if (v > 0 && d.start1 > 0 && d.start2 > 0 && d.end1 > 0) ogrdAnalysis->setListIndex(19, 1);
    if ((v == 0 || d.start1 == 0) && d.sweepMode1 == 0) disableSweepMode(19, 16);
    if ((v == 0 || d.start1 == 0 || d.start2 == 0 || d.end1 == 0) && d.sweepMode2 == 0)
        ogrdAnalysis->setListIndex(19, 0);
    if (d.sweepMode2 == 1 && v < 1e-18) v = 1e-18;
    d.end2 = static_cast<float>(v);
    ogrdAnalysis->setTextMatrix(14, 1, FormatGridValue(v, compat::fromAnsi(QByteArrayView(d.unitText2)), -1));
    mm::MM_DCSim_SetValue(d);
}
void frmSimAnalysis::CheckDCStep2() {
    checkFloat(15, records.DCSim.step2, compat::fromAnsi(QByteArrayView(records.DCSim.unitText2)), -1, -kInf,
               kInf);
}
void frmSimAnalysis::CheckDCPointsPerDecade2() {
    checkInt(15, records.DCSim.pointsPerDecade2, -1, kLongMin, kLongMax, kLongMin);
}
void frmSimAnalysis::CheckStartFreq() {
    checkFloat(1, records.ACSim.startFreq, QStringLiteral("Hz"), -1, 1e-18, kInf);
}
void frmSimAnalysis::CheckEndFreq() {
    checkFloat(2, records.ACSim.endFreq, QStringLiteral("Hz"), -1, 1e-18, kInf);
}
void frmSimAnalysis::CheckACPointsPerDecade() {
    // A value below 1 becomes 1, so the sweep has at least one point per decade.
    checkInt(3, records.ACSim.pointsPerDecade, -1, 1, kLongMax, 1);
}
// Whole percents and counts stay exact; a run needs at least one sample.
void frmSimAnalysis::CheckTolerance1() {
    checkPercent(4, records.MonteCarlo.tolerance1);
}
void frmSimAnalysis::CheckSamples1() {
    checkInt(5, records.MonteCarlo.samples1, 0, 1, kLongMax, 1);
}
void frmSimAnalysis::CheckTolerance2() {
    checkPercent(10, records.MonteCarlo.tolerance2);
}
void frmSimAnalysis::CheckSamples2() {
    checkInt(11, records.MonteCarlo.samples2, 0, 1, kLongMax, 1);
}
void frmSimAnalysis::CheckMCTime() {
    checkFloat(15, records.MonteCarlo.time, QStringLiteral("s"), 0, -kInf, kInf);
}
void frmSimAnalysis::CheckMCVoltage() {
    checkFloat(16, records.MonteCarlo.voltage, QStringLiteral("V"), 0, -kInf, kInf);
}
void frmSimAnalysis::CheckMCCurrent() {
    checkFloat(17, records.MonteCarlo.current, QStringLiteral("Amps"), 0, -kInf, kInf);
}
void frmSimAnalysis::CheckChangePercent() {
    checkFloat(0, records.SenSty.changePercent, QStringLiteral("%"), 0, -kInf, kInf);
}
void frmSimAnalysis::CheckFundFreq() {
    checkFloat(0, records.Fourier.fundFreq, QStringLiteral("Hz"), 0, -kInf, kInf);
}
void frmSimAnalysis::CheckHarmonics() {
    // Anything below 1 falls back to 9 harmonics and not to the limit itself.
    checkInt(1, records.Fourier.harmonics, 0, 1, kLongMax, 9);
}
void frmSimAnalysis::CheckPolyDegree() {
    checkInt(2, records.Fourier.polyDegree, 0, 1, kLongMax, 1);
}
void frmSimAnalysis::checkPercent(int row, int32_t& field) {
    // The value is rounded to a whole percent, so 2.7 becomes 3, and is written back with its sign
    // as LoadMonteCarloRows shows it.
    field = clampInt(std::nearbyint(cellNumber(row, field)), kLongMin, kLongMax);
    ogrdAnalysis->setTextMatrix(row, 1, QString::number(field) + QStringLiteral(" %"));
}

// Enter ends the edit; the grid itself does nothing more with the key.
void frmSimAnalysis::ogrdAnalysis_KeyPress(int& key) {
    if (key != 13) return;
    key = 0;
    ogrdAnalysis->EndEdit();
}

void frmSimAnalysis::ogrdAnalysis_EditEnd(int col, int row) {
    // The checks write to the cell themselves, and the pages fill column 1 by code; with
    // GridFilling raised such changes are not taken for an entry by the user. Column 0 holds
    // captions and has no check.
    if (GridFilling || col != 1) return;
    using Check = void (frmSimAnalysis::*)();
    // Page and row select one check; a cell without one stays null and is left alone. The row
    // numbers repeat those of the page functions, so a row moved there has to be moved here too.
    Check check = nullptr;
    switch (CurrentPage) {
        case 0: {
            const Check rows[] = {nullptr, &frmSimAnalysis::CheckAmbientTemp,
                                  &frmSimAnalysis::CheckMaxIterError, &frmSimAnalysis::CheckIterLimit};
            if (row >= 0 && row < 4) check = rows[row];
            break;
        }
        case 1:
            if (row == 0) check = &frmSimAnalysis::CheckStepTime;
            if (row == 1) check = &frmSimAnalysis::CheckTimeLimit;
            break;
        case 2:
            // Row 6 has two meanings: with analysis type 1, step, it holds a list of values and is
            // read by EditParStepAnys, otherwise it is the start value.
            if (row == 6)
                check = ogrdAnalysis->ListIndex(15) == 1 ? &frmSimAnalysis::EditParStepAnys
                                                         : &frmSimAnalysis::CheckParamStart;
            if (row == 7) check = &frmSimAnalysis::CheckParamEnd;
            if (row == 8)
                check = ogrdAnalysis->ListIndex(14) <= 0 ? &frmSimAnalysis::CheckParamStep
                                                         : &frmSimAnalysis::CheckParamPointsPerDecade;
            break;
        case 3: {
            // An index of -1, nothing selected, counts as linear too. The one mode decides for
            // rows 7 and 15, as both components share it.
            const bool linear = ogrdAnalysis->ListIndex(19) <= 0;
            if (row == 5) check = &frmSimAnalysis::CheckDCStart1;
            if (row == 6) check = &frmSimAnalysis::CheckDCEnd1;
            if (row == 7)
                check = linear ? &frmSimAnalysis::CheckDCStep1 : &frmSimAnalysis::CheckDCPointsPerDecade1;
            if (row == 13) check = &frmSimAnalysis::CheckDCStart2;
            if (row == 14) check = &frmSimAnalysis::CheckDCEnd2;
            if (row == 15)
                check = linear ? &frmSimAnalysis::CheckDCStep2 : &frmSimAnalysis::CheckDCPointsPerDecade2;
            break;
        }
        case 4:
            if (row == 1) check = &frmSimAnalysis::CheckStartFreq;
            if (row == 2) check = &frmSimAnalysis::CheckEndFreq;
            if (row == 3) check = &frmSimAnalysis::CheckACPointsPerDecade;
            break;
        case 5:
            if (row == 4) check = &frmSimAnalysis::CheckTolerance1;
            if (row == 5) check = &frmSimAnalysis::CheckSamples1;
            if (row == 10) check = &frmSimAnalysis::CheckTolerance2;
            if (row == 11) check = &frmSimAnalysis::CheckSamples2;
            if (row == 15) check = &frmSimAnalysis::CheckMCTime;
            if (row == 16) check = &frmSimAnalysis::CheckMCVoltage;
            if (row == 17) check = &frmSimAnalysis::CheckMCCurrent;
            break;
        case 6:
            check = &frmSimAnalysis::CheckChangePercent;
            break;
        case 8:
            if (row == 0) check = &frmSimAnalysis::CheckFundFreq;
            if (row == 1) check = &frmSimAnalysis::CheckHarmonics;
            if (row == 2) check = &frmSimAnalysis::CheckPolyDegree;
            break;
        default:
            break;
    }
    if (check) (this->*check)();
}

// ---- list and check events -----------------------------------------------------------------------------

void frmSimAnalysis::ogrdAnalysis_ListItemPick(int list) {
    // Selecting an entry from code, as listRow does, can raise this event as well. Without the
    // test, building a page would write to the records and exchange them with the engine.
    if (GridFilling) return;
    const int i = ogrdAnalysis->ListIndex(list);
    AnalysisRecords& r = records;
    switch (list) {
        case 1:
            r.SimOption.floatPrecision = i;
            break;
        case 2:
            // The reverse of the + 6 in ShowGeneralPage: a pick of "mV", entry 5, is stored as -1.
            r.SimOption.minVoltUnit = i - 6;
            break;
        case 3:
            r.SimOption.minCurrUnit = i - 6;
            break;
        case 4:
            r.TDSim.initLC = i;
            break;
        case 5:
            r.ACSim.phaseRange = i;
            break;
        case 6:
            r.ACSim.inSource = i;
            break;
        case 7:
            r.ACSim.outSource = i;
            break;
        case 8:
        case 9:
            (list == 8 ? r.MonteCarlo.paramIndex1 : r.MonteCarlo.paramIndex2) = i;
            mm::MM_MonteCarlo_SetValue(r.MonteCarlo);
            // The engine names the chosen parameter only after it has listed the component's parameters.
            MCGetCompParam(r.MCCompParamText, list == 8 ? 0 : 1);
            mm::MM_MonteCarlo_GetValue(r.MonteCarlo);
            // The picked text goes in as a list with one entry at index 0, so the name row falls
            // back to it while the engine gives no name.
            ogrdAnalysis->setTextMatrix(
                list == 8 ? 2 : 8, 1,
                PickedParamName(list == 8 ? r.MonteCarlo.paramName1 : r.MonteCarlo.paramName2,
                                {ogrdAnalysis->ListItemText(list, i)}, 0));
            break;
        case 10:
            r.MonteCarlo.deviation = static_cast<uint8_t>(i);
            break;
        case 11:
            r.MonteCarlo.outputMeasure = i;
            showRow(16, i == 3);
            showRow(17, i == 3);
            break;
        case 12:
            ogrdAnalysis->setTextMatrix(0, 1, ogrdAnalysis->ListItemText(12, i == 0 ? 0 : 1));
            if (i == 0) {
                for (int row = 1; row <= 3; ++row) showRow(row, false);
                // Temperature is stored as 1. The component number is not cleared, so a return to
                // the component sweep finds the earlier choice.
                r.ParamAnalysis.sweepVar = 1;
            } else {
                // The component rows come back with an empty parameter list: a component picked in the
                // view fills it.
                for (int row = 1; row <= 3; ++row) showRow(row, true);
                valueRow(1, "Comp. Name", "1363", ogrdAnalysis->TextMatrix(1, 1), false);
                valueRow(2, "Parameter Name", "17356", ogrdAnalysis->TextMatrix(2, 1), false);
                captionRow(3, "Parameter Value", "17357");
                ogrdAnalysis->ClearList(13);
                ogrdAnalysis->SetListCell(1, 3, 13, true);
                ogrdAnalysis->setTextMatrix(3, 1,
                                            ogrdAnalysis->ListItemText(13, ogrdAnalysis->ListIndex(13)));
                r.ParamAnalysis.sweepVar = 0;
            }
            // The whole step list goes along: the engine keeps only the values it is handed.
            mm::MM_ParamAnalysis_SetValue(r.ParamAnalysis, r.stepsForEngine());
            break;
        case 13:
            // The engine's list is written over blanks, so no tail of a longer earlier list stays.
            r.ParamSweepCompParamText.assign(r.ParamSweepCompParamText.size(), ' ');
            r.ParamAnalysis.paramIndex = i;
            mm::MM_ParamAnalysis_SetValue(r.ParamAnalysis, r.stepsForEngine());
            GetParamAnalysisSweepCompParam(r.ParamSweepCompParamText);
            mm::MM_ParamAnalysis_GetValue(r.ParamAnalysis);
            ParameterLoadValue();
            break;
        case 14:
            r.ParamAnalysis.sweepMode = static_cast<uint8_t>(i);
            // A full reload is needed because the mode changes the meaning of row 8 and may raise
            // the start value.
            ParameterLoadValue();
            break;
        case 15:
            r.ParamAnalysis.analysisType = static_cast<uint8_t>(i);
            ParameterLoadValue();
            break;
        case 17:
            // Entry 0, temperature, is stored as 1 and entry 1 as 0, the reverse of what
            // ShowDCSweepPage does.
            r.DCSim.sweepVar1 = i == 0 ? 1 : 0;
            cmdComp1->setEnabled(i != 0);
            mm::MM_DCSim_SetValue(r.DCSim);
            DCLoadValue();
            break;
        case 18:
            r.DCSim.paramIndex1 = i;
            mm::MM_DCSim_SetValue(r.DCSim);
            GetDCSweepCompParam(r.DCParamListText, 0);
            mm::MM_DCSim_GetValue(r.DCSim);
            DCLoadValue();
            break;
        case 19:
            // Both modes are written together, as the page has one list for the two components.
            r.DCSim.sweepMode1 = r.DCSim.sweepMode2 = static_cast<uint8_t>(i);
            DCLoadValue();
            break;
        case 21:
            r.DCSim.paramIndex2 = i;
            mm::MM_DCSim_SetValue(r.DCSim);
            GetDCSweepCompParam(r.DCParamListText, 1);
            mm::MM_DCSim_GetValue(r.DCSim);
            // The pick concerns component 2, so its rows alone are filled again.
            ShowDCSweepRows2();
            break;
        default:
            break;
    }
    // The pick is done: the open list closes, whichever list it was.
    ogrdAnalysis->EndListPick();
}

void frmSimAnalysis::ogrdAnalysis_CheckToggled(int col, int row, bool ticked) {
    // Ticks set by code, such as those of ShowAnalysisSelection, come with GridFilling raised and
    // are ignored here.
    if (GridFilling || col != 1) return;
    // The pages without a row test read every box of theirs back from the grid, whichever was toggled.
    const auto box = [this](int r) { return ogrdAnalysis->CellChecked(1, r); };
    const int32_t v = ticked ? 1 : 0;
    AnalysisRecords& r = records;
    switch (CurrentPage) {
        case 0:
            // The general switches are stored as the engine's true (-1).
            r.SimOption.showIterErrors = box(8) ? -1 : 0;
            r.SimOption.showTpValues = box(9) ? -1 : 0;
            break;
        case 1:
            r.TDSim.showWaveform = box(3) ? -1 : 0;
            break;
        case 2:
            r.ParamAnalysis.showWaveform = box(9) ? 1 : 0;
            break;
        case 3:
            if (row == 17) r.DCSim.showWaveform = v;
            if (row == 8) {
                r.DCSim.useComp2 = static_cast<uint8_t>(v);
                // The engine gets the record first, so that it knows of the second component
                // before its parameters are asked for. A tick reloads the page, which ends in
                // ShowDCSweepRows2; removing the tick only has to hide the rows.
                mm::MM_DCSim_SetValue(r.DCSim);
                if (ticked)
                    DCLoadValue();
                else
                    ShowDCSweepRows2();
            }
            break;
        case 4: {
            // The five outputs are written whole from their boxes, not only the one toggled.
            int32_t mask = 0;
            // Builds the mask by the rule of ShowACSweepPage: ticks in rows 8 and 10 give 1 + 4 =
            // 5.
            for (int out = 0; out < 5; ++out)
                if (box(8 + out)) mask |= 1 << out;
            r.ACSim.outputMask = mask;
            r.ACSim.showWaveform = box(13) ? 1 : 0;
            break;
        }
        case 5:
            r.MonteCarlo.useComp2 = box(6) ? 1 : 0;
            ShowMonteCarloRows2();
            break;
        case 7: {
            // Ticked or unticked alike: an analysis whose components are not chosen sends the user there.
            const mm::ParamAnalysis& p = r.ParamAnalysis;
            const mm::DCSim& d = r.DCSim;
            const mm::MonteCarlo& m = r.MonteCarlo;
            const int32_t bit = kRowBits[row];
            auto refuse = [&](const char* text, const char* number, const char* title,
                              const char* titleNumber, const char* node) {
                // The tick is taken back with GridFilling raised, so that this change does not
                // come in again as a toggle. The user is then led to the page where the component
                // is missing.
                GridFilling = true;
                ogrdAnalysis->setCellChecked(1, row, false);
                GridFilling = false;
                window_.context().ui().msgBox(msg(text, number), 48,
                                              title ? msg(title, titleNumber) : QString());
                SelectNode(QString::fromLatin1(node));
            };
            if (bit == BitParameter && p.sweepVar != 1 && p.comp == 0) {
                refuse("Component for Parameter Analysis not selected !", "17370", "Simulation Error", "1788",
                       "PARAMS");
                // Leaving at once is needed: refuse has opened another page, and
                // ReadAnalysisSelection would read that page's rows as the selection of analyses.
                return;
            }
            if (bit == BitDCSweep &&
                ((d.sweepVar1 != 1 && d.comp1 == 0) || (d.useComp2 == 1 && d.comp2 == 0))) {
                refuse("Components for DC Analysis not selected !", "17369", "DC Simulation Error", "1788",
                       "DCSWEP");
                return;
            }
            if (bit == BitMonteCarlo &&
                ((m.useComp2 == 0 && m.comp1 == 0) || (m.useComp2 == 1 && m.comp2 == 0))) {
                refuse("Component(s) for MonteCarlo Analysis not Selected !", "17371",
                       "Monte Carlo Simulation Error", "17326", "MNTCLO");
                return;
            }
            // Reads the eight boxes afresh, so the mask matches the grid and does not depend on
            // which box was toggled.
            ReadAnalysisSelection();
            break;
        }
        default:
            break;
    }
}

void frmSimAnalysis::markRecordsWritten() {
    // Sets the first four bytes of system table 18 to the integer 1. The table is a byte pointer,
    // so the value is copied with memcpy, which needs no alignment; a null table is passed over.
    if (uint8_t* table = E_SysTable(18)) {
        const int32_t one = 1;
        std::memcpy(table, &one, sizeof one);
    }
}

// ---- buttons -------------------------------------------------------------------------------------------

void frmSimAnalysis::cmdAccept_Click() {
    // The open edit ends first, so that a value still being typed can reach its record before the
    // records are handed over. Going back to the selection page then checks again whether the
    // components of the ticked analyses are chosen.
    ogrdAnalysis->EndEdit();
    records.handToEngine(AnalysisRecords::Order::Accept);
    markRecordsWritten();
    SelectNode(QStringLiteral("ANLYIS"));
}

void frmSimAnalysis::cmdCancel_Click() {
    // Edits that were not handed over are dropped with the form. What a page has already exchanged
    // with the engine while it was open is not taken back.
    window_.context().forms().unload(*this);
}

void frmSimAnalysis::startOrContinue(int32_t mode) {
    ogrdAnalysis->EndEdit();
    SimModule& m = window_.module();
    // Stops a second start while a run is going on. The flag is raised before events are processed
    // below, so a click handled there ends at this test as well.
    if (m.AnalysesRunning) return;
    // The mask is read from the grid while the selection page is still built, and before the
    // records go to the engine, which then gets exactly the analyses ticked now.
    records.SimOption.analysisMask = SelectionMask();
    hide();
    m.AnalysesRunning = true;
    // The one message pass before the run: no click of the simulator window may start another run.
    window_.setInputBlocked(true);
    // Lets the hidden window disappear from the screen before the run takes over the thread.
    QApplication::processEvents();
    window_.setInputBlocked(false);
    // The records must be with the engine before RunAnalyses begins. The mode, 0 to start and 1 to
    // continue, selects the order of the hand-over and is passed on to the run.
    records.handToEngine(mode ? AnalysisRecords::Order::Continue : AnalysisRecords::Order::Start);
    markRecordsWritten();
    run.RunAnalyses(mode);
    m.AnalysesRunning = false;
    // Comes last because the form may be gone afterwards; the running flag was therefore lowered
    // before it.
    window_.context().forms().unload(*this);
}

void frmSimAnalysis::cmdStart_Click() {
    startOrContinue(0);
}

void frmSimAnalysis::cmdCont_Click() {
    startOrContinue(1);
}

// Assigns the component last picked to component 1 or 2 and refreshes the page. It works on the DC
// sweep and Monte Carlo pages and does nothing on others.
void frmSimAnalysis::cmdComp_Click(int n) {
    AnalysisRecords& r = records;
    if (CurrentPage == 3) {
        // Blanks the old list, so that no parameter names of the former component remain in the
        // buffer.
        r.DCParamListText.assign(ParamListLength, ' ');
        (n == 1 ? r.DCSim.comp1 : r.DCSim.comp2) = r.DCSim.pickedComp;
        mm::MM_DCSim_SetValue(r.DCSim);
        mm::MM_DCSim_GetValue(r.DCSim);
        DCLoadValue();
    } else if (CurrentPage == 5) {
        FillingComp1 = n == 1;
        FillingComp2 = n == 2;
        r.MCCompParamText.assign(ParamListLength, ' ');
        (n == 1 ? r.MonteCarlo.comp1 : r.MonteCarlo.comp2) = r.MonteCarlo.pickedComp;
        mm::MM_MonteCarlo_SetValue(r.MonteCarlo);
        // The engine counts the components from 0, the buttons from 1. The order is the one used
        // for list picks: hand over the record, ask for the list, then read the record back with
        // the name of the chosen parameter.
        MCGetCompParam(r.MCCompParamText, n - 1);
        mm::MM_MonteCarlo_GetValue(r.MonteCarlo);
        LoadMonteCarloRows();
    }
}

}  // namespace oxl::mixsim
