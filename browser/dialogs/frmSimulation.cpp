// The simulation reference picker.
#include "browser/dialogs/frmSimulation.h"

#include <QApplication>

#include "platform/compat/strings.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::browser {

namespace {

// Twips, like the form's other measures: the list's top of 600 plus this height of 3600 ends at
// 4200, just inside the 4250 of the frame around it.
constexpr int kListWidth = 6600, kListHeight = 3600;

// The column (0-based) whose text is a row's tool tip.
constexpr int kDescriptionColumn[3] = {1, 3, 2};

// The first character is dropped as the sign, whatever it is, so the label has to start with one:
// "+12" gives 12 and "- 12" gives -12, the blank after the sign being trimmed. Empty text gives 0,
// and so does text that is no number, because toInt returns 0 when it fails.
int32_t parseFunctionLabel(const QString& label) {
    const QString t = label.trimmed();
    if (t.isEmpty()) return 0;
    const bool negative = t[0] == u'-';
    const int32_t magnitude = t.mid(1).trimmed().toInt();
    return negative ? -magnitude : magnitude;
}

}  // namespace

// The state is kept by reference, so it has to outlive the form.
frmSimulation::frmSimulation(BrowserState& state)
    : DialogForm(state.ctx, QStringLiteral("frmSimulation")), s_(state) {}

void frmSimulation::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(7100), forms::twipsToPixels(5400));
    setBorderStyle(3);
    setCaption(QStringLiteral("Simulation"));
    setTag(QStringLiteral("43107"));
    tabSimulation = makeControl<forms::TabbedDialog>(*this, nullptr, "tabSimulation", {40, 30, 7000, 4700});
    tabSimulation->setTabs(3);
    // One index runs through page, frame and list, and it is also the kind the fill and pick
    // methods take: 0 simulation function, 1 element code, 2 subcircuit.
    for (int k = 0; k < 3; ++k) {
        QWidget* page = tabSimulation->container(k);
        picSimulation[k] = makeControl<QWidget>(*this, page, "picSimulation", {30, 30, 6800, 4250});
        // The three frames are created under one name; the index makes the object names distinct,
        // picSimulation0 to picSimulation2, and the lists get theirs the same way.
        picSimulation[k]->setObjectName(QStringLiteral("picSimulation%1").arg(k));
        lvwSimulation[k] = makeControl<forms::ListView>(*this, picSimulation[k], "lvwSimulation",
                                                        {60, 600, kListWidth, kListHeight});
        lvwSimulation[k]->setObjectName(QStringLiteral("lvwSimulation%1").arg(k));
        // Without tracking, Qt reports mouse moves only while a button is held, and the row tool
        // tips would not follow the pointer.
        lvwSimulation[k]->setMouseTracking(true);
    }
    chkAnalog = makeControl<QCheckBox>(*this, picSimulation[0], "chkAnalog", {60, 120, 2400, 300},
                                       QStringLiteral("Analog Models"), "3378");
    chkDigital = makeControl<QCheckBox>(*this, picSimulation[0], "chkDigital", {2600, 120, 2400, 300},
                                        QStringLiteral("Digital Models"), "3379 ");
    chkStandardCkt = makeControl<QCheckBox>(*this, picSimulation[1], "chkStandardCkt", {60, 120, 3000, 300},
                                            QStringLiteral("Standard Circuit Elements"), "3381");
    chkCodeModel = makeControl<QCheckBox>(*this, picSimulation[1], "chkCodeModel", {3200, 120, 2400, 300},
                                          QStringLiteral("Code Models"), "3382");
    Frame3D2 = makeControl<QLabel>(*this, picSimulation[2], "Frame3D2", {60, 150, 1800, 300},
                                   QStringLiteral("Subcircuit Family: "), "3383 ");
    cboFamily = makeControl<QComboBox>(*this, picSimulation[2], "cboFamily", {1900, 100, 2600, 330});
    // Matches the initial 1 of the four Show values, which the boxes mirror.
    for (QCheckBox* c : {chkAnalog.data(), chkDigital.data(), chkStandardCkt.data(), chkCodeModel.data()})
        c->setChecked(true);
    cmdOK = makeControl<QPushButton>(*this, nullptr, "cmdOK", {4300, 4860, 1275, 375},
                                     QStringLiteral("Accept"), "99177");
    cmdCancel = makeControl<QPushButton>(*this, nullptr, "cmdCancel", {5740, 4860, 1275, 375},
                                         QStringLiteral("Cancel"), "99388");
    for (QPushButton* b : {cmdOK.data(), cmdCancel.data()}) b->setAutoDefault(false);
    setCancelButton(cmdCancel);
    KeyPreview = true;
}

void frmSimulation::connectHandlers() {
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(tabSimulation, &forms::TabbedDialog::Click, this,
            [this](int previous) { tabSimulation_Click(previous); });
    // clicked, unlike toggled, is not raised by setChecked, so InitSimulationPicker can set the
    // boxes without a refill for each. The value is stored before the refill because filters()
    // reads the stored values and not the boxes.
    connect(chkAnalog, &QCheckBox::clicked, this, [this] {
        ShowAnalog = chkAnalog->isChecked() ? 1 : 0;
        FillReferenceList(0);
    });
    connect(chkDigital, &QCheckBox::clicked, this, [this] {
        ShowDigital = chkDigital->isChecked() ? 1 : 0;
        FillReferenceList(0);
    });
    connect(chkStandardCkt, &QCheckBox::clicked, this, [this] {
        ShowStandardCkt = chkStandardCkt->isChecked() ? 1 : 0;
        FillReferenceList(1);
    });
    connect(chkCodeModel, &QCheckBox::clicked, this, [this] {
        ShowCodeModel = chkCodeModel->isChecked() ? 1 : 0;
        FillReferenceList(1);
    });
    // activated comes from a user's choice only, so clearing and filling the box in code starts no
    // refill.
    connect(cboFamily, &QComboBox::activated, this, [this](int index) {
        FamilyFilter = cboFamily->itemText(index);
        FillReferenceList(2);
    });
    for (int k = 0; k < 3; ++k) {
        connect(lvwSimulation[k], &forms::ListView::ColumnClick, this,
                [this, k](int column) { lvwSimulation_ColumnClick(k, column); });
        connect(lvwSimulation[k], &forms::ListView::MouseMove, this,
                [this, k](int, int, float x, float y) { lvwSimulation_MouseMove(k, x, y); });
    }
}

// Resets boxes and stored values together but fills no list; rows under the new filters appear
// with the next fill. Without a valid element profile the family box stays empty.
void frmSimulation::InitSimulationPicker(const QStringList& families, bool elementProfileValid) {
    cboFamily->clear();
    if (elementProfileValid) {
        cboFamily->addItem(QStringLiteral("ALL"));
        for (const QString& f : families) cboFamily->addItem(f.toUpper());
        cboFamily->setCurrentIndex(0);
    }
    for (QCheckBox* c : {chkAnalog.data(), chkDigital.data(), chkCodeModel.data(), chkStandardCkt.data()})
        c->setChecked(true);
    // Read back after the box is filled: "ALL" with a valid profile, an empty filter without one.
    FamilyFilter = cboFamily->currentText();
    ShowAnalog = ShowDigital = ShowCodeModel = ShowStandardCkt = 1;
}

// Row k of the table belongs to tab k, so its order has to follow the kinds.
void frmSimulation::SetTabCaptions() {
    const char* captions[3][2] = {
        {"Simulation function", "5013"}, {"OxSpice Element Code", "5045"}, {"OxSpice Subcircuit", "5046"}};
    for (int k = 0; k < 3; ++k)
        tabSimulation->setTabCaption(
            k, s_.ctx.message(QString::fromLatin1(captions[k][0]), QString::fromLatin1(captions[k][1])),
            QString::fromLatin1(captions[k][1]));
}

// The values are passed by position. The four flags share one type, so swapping two of them would
// still compile and filter the wrong rows.
SimulationFilters frmSimulation::filters() const {
    return SimulationFilters{ShowAnalog, ShowDigital, ShowStandardCkt, ShowCodeModel, FamilyFilter};
}

// Both public fill methods end here. A standard exception is turned into a message box, so it does
// not travel on into Qt's signal delivery; a kind outside 0 to 2 is ignored.
void frmSimulation::fill(int kind, bool selectFirst) {
    if (kind < 0 || kind > 2) return;
    forms::ListView& list = *lvwSimulation[kind];
    try {
        // Painting is held back while the rows change. Both the normal path and the handler must
        // switch it on again, or the list would stay frozen on screen.
        list.setUpdatesEnabled(false);
        // The namespace is needed: the member of the same name hides the free function.
        browser::FillReferenceList(s_, list, kind, filters(), selectFirst);
        list.setUpdatesEnabled(true);
    } catch (const std::exception& e) {
        list.setUpdatesEnabled(true);
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        s_.ctx.ui().msgBox(QString::fromUtf8(e.what()), ui::mb::OKOnly, s_.BrowserTitle);
    }
}

// A filter change refills the list and leaves the pick to the user.
void frmSimulation::FillReferenceList(int kind) {
    fill(kind, false);
}

// With the first row selected, Accept has something to take without a click, as long as the list
// has rows.
void frmSimulation::FillPickerList(int kind) {
    fill(kind, true);
}

void frmSimulation::Form_Load() {
    shared::LocaliseFormFonts(s_.ctx, *this);
    SetTabCaptions();
}

// The form is reused, so a row selected earlier may be out of view; it is scrolled back in and the
// list gets the focus.
void frmSimulation::Form_Activate() {
    shared::SetTopmost(s_.ctx, *this, true);
    const int k = tabSimulation->Tab();
    if (k < 0 || k > 2) return;
    if (forms::ListView::Item* row = lvwSimulation[k]->SelectedItem()) {
        lvwSimulation[k]->scrollTo(row->index());
        lvwSimulation[k]->setFocus();
    }
}

// Pins only the position; the current size is converted to twips and passed back unchanged.
void frmSimulation::Form_Resize() {
    moveCtl(tabSimulation, 40, 30, forms::pixelsToTwips(tabSimulation->width()),
            forms::pixelsToTwips(tabSimulation->height()));
}

void frmSimulation::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) shared::ShowHelpTopic(s_.ctx);
}

// The signal carries the tab that was left, so the new one is asked from the control.
void frmSimulation::tabSimulation_Click(int) {
    const int k = tabSimulation->Tab();
    if (k >= 0 && k <= 2) picSimulation[k]->setFocus();
}

// Leaves only the requested tab enabled, so the user cannot accept a pick of another kind. The
// form must not be unloaded after the modal run, because the callers read the Picked fields from
// it next.
void frmSimulation::showOn(int kind) {
    for (int i = 0; i < 3; ++i) tabSimulation->setTabEnabled(i, false);
    tabSimulation->setTabEnabled(kind, true);
    tabSimulation->setTab(kind);
    shared::ModalOptions options;
    options.unloadAfter = false;
    shared::ShowModal(s_.ctx, *this, options);
}

// Cancel leaves PickedFunction alone, so the result is then the earlier pick, or 0 if there was
// none.
int32_t frmSimulation::GetSimFunction() {
    showOn(0);
    return PickedFunction;
}

// Shares its three result fields with GetSubcircuit; they hold whichever of the two kinds was
// accepted last.
void frmSimulation::GetElementCode(QString& ElementCode, QString& ModelCode, QString& ModelVariant) {
    showOn(1);
    ElementCode = PickedElementCode;
    ModelCode = PickedModelCode;
    ModelVariant = PickedModelVariant;
}

void frmSimulation::GetSubcircuit(QString& ElementCode, QString& ModelCode, QString& ModelVariant) {
    showOn(2);
    ElementCode = PickedElementCode;
    ModelCode = PickedModelCode;
    ModelVariant = PickedModelVariant;
}

// The function pick is refreshed from list 0 whichever tab is in front; the other fields change
// only for tabs 1 and 2, and only with a row selected.
void frmSimulation::cmdOK_Click() {
    if (forms::ListView::Item* f = lvwSimulation[0]->SelectedItem())
        PickedFunction = parseFunctionLabel(f->Text());
    const int k = tabSimulation->Tab();
    if (k < 0 || k > 2) return;
    forms::ListView::Item* row = lvwSimulation[k]->SelectedItem();
    if (!row) return;  // nothing picked: the dialog stays open
    if (k == 1) {
        PickedElementCode = row->Text();
        PickedModelCode = row->SubItems(1);
        PickedModelVariant = row->SubItems(2);
    } else if (k == 2) {
        // In SPICE, X is the element letter of a subcircuit call, so only the model name comes
        // from the row.
        PickedElementCode = QStringLiteral("X");
        PickedModelCode = row->SubItems(1);
        PickedModelVariant = QStringLiteral("library");
    }
    // Ends in Form_QueryUnload, which normally hides the form and keeps the picks.
    s_.ctx.forms().unload(*this);
}

void frmSimulation::cmdCancel_Click() {
    s_.ctx.forms().unload(*this);
}

// Setting Cancel refuses the unload and the form is hidden instead, except while the module
// closes. The tabs that showOn disabled are enabled again in both cases.
void frmSimulation::Form_QueryUnload(int& Cancel, forms::UnloadMode) {
    for (int i = 0; i < 3; ++i) tabSimulation->setTabEnabled(i, true);
    if (s_.ModuleClosing) return;
    Cancel = 1;
    hide();
}

void frmSimulation::lvwSimulation_ColumnClick(int Index, int column) {
    forms::ListView& list = *lvwSimulation[Index];
    // Each header click flips the order, whichever column it names.
    list.SortAscending = !list.SortAscending;
    // The order carries over between columns: after an ascending sort by column 0, a click on
    // column 2 sorts descending by column 2.
    list.SortKey = column;
    list.setSorted(true);
}

void frmSimulation::lvwSimulation_MouseMove(int Index, float X, float Y) {
    forms::ListView& list = *lvwSimulation[Index];
    // The event delivers twips, while the row lookup works in pixels.
    const QPoint at(forms::twipsToPixels(X), forms::twipsToPixels(Y));
    forms::ListView::Item* row = list.itemAt(at);
    // Off the rows the text is empty, which clears the tip of the row just left.
    forms::setPlainToolTip(&list, row ? row->SubItems(kDescriptionColumn[Index]) : QString());
}

// Goes through the form registry instead of constructing a form, so callers share one picker with
// its filters and picks.
frmSimulation& SimulationPicker(BrowserState& state) {
    return state.ctx.forms().load<frmSimulation>(state);
}

}  // namespace oxl::browser
