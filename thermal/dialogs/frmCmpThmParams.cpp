// The component thermal parameter dialog.
#include "thermal/dialogs/frmCmpThmParams.h"

#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/services/help.h"
#include "thermal/engine/analysis.h"
#include "thermal/engine/messages.h"

namespace oxl::thermal {

namespace {

QString fmt(double v, const char* mask) {
    return compat::Format(v, QString::fromLatin1(mask));
}

// The number of the grid's drop-down list that holds the package names. FormFill fills that list
// and binds cell (1, 1) to it, FormUpdate sets its index and ogrdCmpThmParams_ListItemPick reads
// it back, so they have to agree on this number.
constexpr int kPackageList = 1;

}  // namespace

// The order of the names is the mapping: code 10 is the first name and code 54 the last, so a name
// inserted or moved changes what the codes after it mean. The list is built at the first call and
// shared by later ones, hence the const reference.
const QStringList& PackageTypeNames() {
    static const QStringList names{"Chip Carrier Ceramic",
                                   "Chip Carrier Metallic",
                                   "Chip Carrier Plastic",
                                   "Cylindrical Type Ceramic",
                                   "Cylindrical Type Metallic",
                                   "Cylindrical Type Plastic",
                                   "Disk Button Ceramic",
                                   "Disk Button Metallic",
                                   "Disk Button Plastic",
                                   "Ball Grid Array Ceramic",
                                   "Clamped Package Metallic",
                                   "Clamped Package Plastic",
                                   "Ball Grid Array Plastic",
                                   "Flange Mount Metallic",
                                   "Flange Mount Plastic",
                                   "Fiber Optic Ceramic",
                                   "Fiber Optic Metallic",
                                   "Fiber Optic Plastic",
                                   "Flatpack (SMD) Ceramic",
                                   "Flatpack (SMD) Metallic",
                                   "Flatpack (SMD) Plastic",
                                   "Grid Array (PGA) Ceramic",
                                   "Grid Array (PGA) Metallic",
                                   "Grid Array (PGA) Plastic",
                                   "In-line Package (SIL) Ceramic",
                                   "In-line Package (SIL) Metallic",
                                   "In-line Package (SIL) Plastic",
                                   "In-line Package (DIL) Ceramic",
                                   "In-line Package (DIL) Metallic",
                                   "In-line Package (DIL) Plastic",
                                   "Long Form (2PIN) Ceramic",
                                   "Long Form (2PIN) Metallic",
                                   "Long Form (2PIN) Plastic",
                                   "Press Fit Ceramic",
                                   "Press Fit Metallic",
                                   "Press Fit Plastic",
                                   "Post/ Stud Mount Ceramic",
                                   "Post/ Stud Mount Metallic",
                                   "Post/ Stud Mount Plastic",
                                   "Small Outline Ceramic",
                                   "Small Outline Metallic",
                                   "Small Outline Plastic",
                                   "Special Shape Ceramic",
                                   "Special Shape Metallic",
                                   "Special Shape Plastic"};
    return names;
}

// Keeps references to the context and the module state, so both must outlive the form. Form_Load
// fills record from the engine, the grid handlers change record and call FormUpdate to show what
// was really stored, and cmdOK_Click hands record back. Until then nothing the user does here
// reaches the engine.
frmCmpThmParams::frmCmpThmParams(shared::ModuleContext& ctx, ThermalModuleState& st)
    : DialogForm(ctx, QStringLiteral("frmCmpThmParams")), ctx_(ctx), st_(st) {}

void frmCmpThmParams::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(6600), forms::twipsToPixels(5160));
    setBorderStyle(3);
    setCaption(QStringLiteral("Component Parameters"));
    ogrdCmpThmParams =
        makeControl<forms::O2kGrid>(*this, nullptr, "ogrdCmpThmParams", {120, 120, 6360, 4200});
    cmdOK = makeControl<QPushButton>(*this, nullptr, "cmdOK", {2460, 4500, 1260, 375},
                                     QStringLiteral("Accept"), "99177");
    cmdCancel = makeControl<QPushButton>(*this, nullptr, "cmdCancel", {3840, 4500, 1260, 375},
                                         QStringLiteral("Cancel"), "99388");
    cmdDefault = makeControl<QPushButton>(*this, nullptr, "cmdDefault", {120, 4500, 1920, 375},
                                          QStringLiteral("Set to Default"), "39163");
    // Enter ends a cell edit; with autoDefault off the same key does not also press one of these
    // buttons.
    for (QPushButton* b : {cmdOK.data(), cmdCancel.data(), cmdDefault.data()}) b->setAutoDefault(false);
    setCancelButton(cmdCancel);
    KeyPreview = true;
}

void frmCmpThmParams::connectHandlers() {
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    forms::O2kGrid* g = ogrdCmpThmParams;
    connect(g, &forms::O2kGrid::CellKeyPress, this,
            [this](int& k, int c, int r) { ogrdCmpThmParams_CellKeyPress(k, c, r); });
    connect(g, &forms::O2kGrid::EditEnd, this, [this](int c, int r) { ogrdCmpThmParams_EditEnd(c, r); });
    // Escape took the typing back: the next edit that ends is taken only when it is typed again.
    connect(g, &forms::O2kGrid::EditCancel, this, [this](int, int) { editFlag = false; });
    connect(g, &forms::O2kGrid::CheckToggled, this,
            [this](int c, int r, bool t) { ogrdCmpThmParams_CheckToggled(c, r, t); });
    connect(g, &forms::O2kGrid::ListItemPick, this,
            [this](int l, int c, int r) { ogrdCmpThmParams_ListItemPick(l, c, r); });
    connect(g, &forms::O2kGrid::MouseDown, this,
            [this](int b, int s, float x, float y) { ogrdCmpThmParams_MouseDown(b, s, x, y); });
}

// The order matters: partName is needed by the caption and later by cmdDefault_Click, record must
// be filled before FormUpdate shows it, and FormFill must have set the cell kinds before
// FormUpdate, because showValueRow reads them back.
void frmCmpThmParams::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    shr::SettingsService& svc = ctx_.settings();
    partName = QStringLiteral("none");
    // Without a selected part, or with a part whose name comes back null, partName stays "none".
    if (st_.SelectedPartId != 0) {
        if (const char* name = O_GetName(D_Device(st_.SelectedPartId))) partName = compat::fromAnsi(name);
    }
    setCaption(svc.Message(QStringLiteral("Thermal parameters: "), QStringLiteral("3999")) +
               st_.SelectedComponentName + QStringLiteral("(") + partName + QStringLiteral(")"));
    thm::THM_A_ComponentGet(st_.SelectedComponent, record);
    FormFill();
    FormUpdate();
}

// Builds the fixed part of the grid: row count, labels, headings, the package list and the kind of
// each value cell. The row numbers set here are the ones the switches in the key, edit and check
// handlers use, so a row inserted here must be moved there and in FormUpdate as well.
void frmCmpThmParams::FormFill() {
    shr::SettingsService& svc = ctx_.settings();
    forms::O2kGrid& g = *ogrdCmpThmParams;
    // Handlers that test filling_ ignore signals raised while the grid is being built, so filling
    // it cannot change record.
    filling_ = true;
    g.setFixedRows(0);
    g.setRows(14);
    g.setCols(2);
    for (int r = 0; r < 14; ++r) {
        g.setRowHeight(r, 240);
        g.setCellBackColor(r, 0, 0xFFFFFFFF);
        g.setCellBackColor(r, 1, 0xFFFFFFFF);
    }
    const char* labels[14][2] = {{"Component Parameters", "3936"},
                                 {"Package Type", "3976"},
                                 {"Minimum Power Dissipation", "3971"},
                                 {"Maximum Power Dissipation", "3969"},
                                 {"Junction-Case Thermal Resistance", "3955"},
                                 {"Case-Air Thermal Resistance", "3927"},
                                 {"Power Duty Cycle", "3979"},
                                 {"Component Cooling Parameters", "39118"},
                                 {"Component mounted Cooling Fan", "39158"},
                                 {"Fan Speed (Linear Airflow)", "39120"},
                                 {"Component mounted Heat Sink", "39159"},
                                 {"Thermal Resistance of Heatsink", "39160"},
                                 {"Thermal Interfacing material", "39161"},
                                 {"Thermal Resistance of Interface material", "39162"}};
    for (int r = 0; r < 14; ++r)
        g.setTextMatrix(r, 0,
                        svc.Message(QString::fromLatin1(labels[r][0]), QString::fromLatin1(labels[r][1])));
    // Rows 0 and 7 are the headings of the two groups. They get no cell kind below and so hold no
    // value.
    for (int r : {0, 7}) {
        g.SetHeadingRow(r, true);
        g.setRowHeight(r, 300);
        g.setTextMatrix(r, 1, svc.Message(QStringLiteral("Value"), QStringLiteral("991381")));
    }
    g.setDropDownLists(1);
    g.ClearList(kPackageList);
    for (const QString& name : PackageTypeNames()) g.AddListItem(kPackageList, name);
    g.setCellKind(1, 1, forms::O2kGrid::CellKind::List, true, kPackageList);
    for (int r : {2, 3, 4, 5, 6, 9, 11, 13}) g.setCellKind(r, 1, forms::O2kGrid::CellKind::Edit);
    for (int r : {8, 10, 12}) g.setCellKind(r, 1, forms::O2kGrid::CellKind::Check);
    g.setColWidth(1, 2500);
    // The label column takes what the value column leaves, less a margin of 100: a width of 6360
    // gives 3760. A control narrower than the two together gives 0 rather than a negative width.
    g.setColWidth(0, std::max(0, int(forms::controlRect(ogrdCmpThmParams).width) - 2500 - 100));
    filling_ = false;
}

// A resistance is per degree of difference, so it is scaled by 9/5 without the 32 of an absolute
// temperature: 30 °C/W shows as 54 °F/W, and the lambda turns 54 back into 30. EditEnd applies the
// same 5/9 to what is typed.
QString frmCmpThmParams::resistanceText(double r) const {
    // Every digit the resistance holds: the cell is read again when it is edited.
    if (st_.TemperatureUnit == 1) return compat::FormatHeld(r, u"0.0#", r) + QStringLiteral(" \u00B0C/W");
    return compat::FormatHeld(r * 9.0 / 5.0, u"0.0#", r, [](double f) { return f * 5.0 / 9.0; }) +
           QStringLiteral(" \u00B0F/W");
}

// A row is hidden by giving it height 0, so row numbers stay the same whatever is shown. The cell
// keeps its kind and is passed the shown flag along with it, which is why the kind is read first.
void frmCmpThmParams::showValueRow(int row, bool shown) {
    forms::O2kGrid& g = *ogrdCmpThmParams;
    g.setRowHeight(row, shown ? 240 : 0);
    g.setCellAlignment(row, 1, shown ? 4 : 9);
    const forms::O2kGrid::CellKind kind = g.cellKind(row, 1);
    g.setCellKind(row, 1, kind, shown);
}

// Rewrites every value cell from record. The handlers call it after a change and also after a
// refused entry, where it replaces the typed text with the value still held. Values of hidden rows
// are written too, so they are right when their row appears.
void frmCmpThmParams::FormUpdate() {
    forms::O2kGrid& g = *ogrdCmpThmParams;
    filling_ = true;
    g.setUpdatesEnabled(false);
    // The mapped code is written back into record, so Accept stores it even when the user did not
    // touch the package. The two uses below subtract 10 and at() needs an index of 0 to 44, so the
    // code must be 10 to 54 here.
    record.packageCode = thm::MapPackageCode(record.packageCode);
    {
        const QSignalBlocker block(&g);
        g.setListIndex(kPackageList, record.packageCode - 10);
    }
    g.setTextMatrix(1, 1, PackageTypeNames().at(record.packageCode - 10));
    g.setTextMatrix(2, 1,
                    compat::FormatHeld(record.minPower, u"0.0#####", record.minPower) + QStringLiteral(" W"));
    g.setTextMatrix(3, 1,
                    compat::FormatHeld(record.maxPower, u"0.0#####", record.maxPower) + QStringLiteral(" W"));
    g.setTextMatrix(4, 1, resistanceText(record.rjc));
    g.setTextMatrix(5, 1, resistanceText(record.rca));
    g.setTextMatrix(6, 1, fmt(record.duty, "0") + QStringLiteral(" %"));
    {
        // Setting the ticks from record must not come back as a user's toggle, which would call
        // FormUpdate again from inside itself. Note the argument order: column first here, row
        // first in setCellKind and setTextMatrix.
        const QSignalBlocker block(&g);
        g.setCellChecked(1, 8, record.fan != 0);
        g.setCellChecked(1, 10, record.heatSink != 0);
        g.setCellChecked(1, 12, record.interface != 0);
    }
    showValueRow(9, record.fan != 0);
    // The record holds metres per second. With length unit 1 it is shown as it is, otherwise in
    // feet: 3.048 m/s shows as 10.00 ft/sec, and the lambda is the way back that decides how many
    // decimals are needed.
    g.setTextMatrix(
        9, 1,
        st_.LengthUnit == 1
            ? compat::FormatHeld(record.fanSpeed, u"#0.00", record.fanSpeed) + QStringLiteral(" m/s")
            : compat::FormatHeld(record.fanSpeed / 0.3048, u"#0.00", record.fanSpeed, [](double f) {
                  return f * 0.3048;
              }) + QStringLiteral(" ft/sec"));
    showValueRow(11, record.heatSink != 0);
    g.setTextMatrix(11, 1, resistanceText(record.rHeatSink));
    showValueRow(12, record.heatSink != 0);
    // The interface material lies under the heat sink, so its resistance row needs both ticks,
    // while its check box row needs the heat sink alone.
    showValueRow(13, record.heatSink != 0 && record.interface != 0);
    g.setTextMatrix(13, 1, resistanceText(record.rInterface));
    g.setUpdatesEnabled(true);
    filling_ = false;
}

// Marks an edit as really typed. EditEnd does nothing without this mark, so entering a cell and
// leaving it again cannot pass a value through its displayed text and round it.
void frmCmpThmParams::ogrdCmpThmParams_CellKeyPress(int& key, int, int row) {
    switch (row) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 9:
        case 11:
        case 13:
            // Key 13 is the carriage return that ends an edit; counting it would turn a plain
            // Enter into a change.
            if (key != 13) editFlag = true;
            break;
        default:
            break;
    }
}

// Reads the typed text, converts it to the record's metric units, limits it to the row's range and
// stores it. An out-of-range number is not refused but pulled to the nearest limit, and the
// closing FormUpdate shows the user the number that was kept.
void frmCmpThmParams::ogrdCmpThmParams_EditEnd(int col, int row) {
    if (!editFlag) return;
    // Cleared before the checks, so each way out below leaves the next edit starting unmarked.
    editFlag = false;
    forms::O2kGrid& g = *ogrdCmpThmParams;
    const QString text = g.TextMatrix(row, col).trimmed();
    g.setTextMatrix(row, col, text);
    if (text.isEmpty()) {
        ctx_.ui().beep();
        FormUpdate();
        return;
    }
    if (text.startsWith(u'-')) {
        // None of these quantities can be negative; dropping the sign would store a value the user never
        // typed. Refused with a note, the old value stays.
        ShowThermalError(ctx_, st_, 113, QStringLiteral(": ") + text);
        FormUpdate();
        return;
    }
    double v = compat::StrToNumber(text);
    const bool fahrenheit = st_.TemperatureUnit != 1;
    thm::ComponentThermalParams& p = record;
    switch (row) {
        case 2:
            // The minimum cannot pass the maximum, nor the maximum fall below the minimum in the
            // next case. With 0.01 and 0.02 W held, typing 5 as the minimum gives 0.02, so to
            // raise both the maximum has to be entered first.
            p.minPower = std::clamp(v, 0.0, std::max(0.0, p.maxPower));
            break;
        case 3:
            p.maxPower = std::min(std::max(v, p.minPower), 500.0);
            break;
        case 4:
            // The limits are in °C/W and apply after the conversion: 1800 °F/W becomes 1000 and is
            // then cut to 500. In Fahrenheit the largest value shown in this row is therefore 900.
            p.rjc = std::clamp(fahrenheit ? v * 5.0 / 9.0 : v, 0.0, 500.0);
            break;
        case 5:
            p.rca = std::clamp(fahrenheit ? v * 5.0 / 9.0 : v, 0.0, 1000.0);
            break;
        case 6:
            // The duty cycle is a whole percentage; a typed fraction is lost here, and the row's
            // mask shows no decimals.
            p.duty = compat::CLng(std::clamp(v, 0.0, 100.0));
            break;
        case 9:
            // Feet become metres before the cap of 250 m/s is applied. No lower limit is needed,
            // since a text with a leading minus was turned away above.
            if (st_.LengthUnit == 0) v *= 0.3048;
            p.fanSpeed = v >= 250 ? 250 : v;
            break;
        case 11:
            p.rHeatSink = std::clamp(fahrenheit ? v * 5.0 / 9.0 : v, 0.0, 1000.0);
            break;
        case 13:
            p.rInterface = std::clamp(fahrenheit ? v * 5.0 / 9.0 : v, 0.0, 1000.0);
            break;
        default:
            return;
    }
    FormUpdate();
}

// Stores the tick and lets FormUpdate show or hide the rows that depend on it. Unticking keeps the
// speed or resistance entered, so ticking again brings it back.
void frmCmpThmParams::ogrdCmpThmParams_CheckToggled(int, int row, bool ticked) {
    if (filling_) return;
    switch (row) {
        case 8:
            record.fan = ticked ? 1 : 0;
            break;
        case 10:
            record.heatSink = ticked ? 1 : 0;
            // Without a heat sink the interface rows are hidden. A tick left behind there could
            // make cmdOK_Click ask for a resistance the user cannot see.
            if (!ticked) record.interface = 0;
            break;
        case 12:
            record.interface = ticked ? 1 : 0;
            break;
        default:
            return;
    }
    FormUpdate();
}

// The list index becomes the package code by adding 10, the reverse of FormUpdate: the first name
// stores 10. An index below 0 means nothing is chosen and leaves the code alone.
void frmCmpThmParams::ogrdCmpThmParams_ListItemPick(int list, int, int row) {
    if (filling_ || list != kPackageList || row != 1) return;
    const int index = ogrdCmpThmParams->ListIndex(kPackageList);
    if (index >= 0) record.packageCode = index + 10;
}

void frmCmpThmParams::ogrdCmpThmParams_MouseDown(int, int, float, float) {
    ogrdCmpThmParams->setCol(1);  // edits always go to the value column
}

// Replaces the working copy with the library's values for the part, looked up by partName, or with
// fixed ones when the part is not found. The engine's record of the component is untouched until
// Accept.
void frmCmpThmParams::cmdDefault_Click() {
    thm::ThermalDeviceRecord dev;
    const QByteArray name = compat::toAnsi(partName);
    thm::ComponentThermalParams& p = record;
    // False has two meanings here: the part was not found, or the library could not be read. The
    // error message tells them apart, being empty in the first case.
    if (thm::THM_G_GetDeviceParameters(std::string_view(name.constData(), size_t(name.size())), dev)) {
        p.packageCode = dev.packageCode;
        p.minPower = dev.minPower;
        p.maxPower = dev.maxPower;
        p.rjc = dev.rjc;
        p.rca = dev.rca;
    } else {
        // A library that could not be read is named, and the component keeps its own values: the part may
        // well be in that library, and the fixed values below would stand in for its real ones unseen.
        const std::string why = thm::THM_A_ErrorMessage();
        if (!why.empty()) {
            ctx_.ui().msgBox(QString::fromStdString(why), ui::mb::OKOnly | ui::mb::Exclamation,
                             windowTitle());
            return;
        }
        p.packageCode = 54;
        p.minPower = 0.01;
        p.maxPower = 0.02;
        p.rjc = 30;
        p.rca = 70;
    }
    // The cooling aids, their values and the duty cycle are reset in both cases, as no library
    // value is taken for them.
    p.fanSpeed = p.rHeatSink = p.rInterface = 0;
    p.duty = 50;
    p.fan = p.heatSink = p.interface = 0;
    FormUpdate();
    ogrdCmpThmParams->setRow(0);
    ogrdCmpThmParams->setCol(0);
}

// A cooling aid that is ticked needs a value other than 0; each of the three checks reports the
// first one missing and keeps the dialog open with the entries as they are.
void frmCmpThmParams::cmdOK_Click() {
    const thm::ComponentThermalParams& p = record;
    if (p.fan && p.fanSpeed == 0) return ShowThermalError(ctx_, st_, 4001, QString());
    if (p.heatSink && p.rHeatSink == 0) return ShowThermalError(ctx_, st_, 4002, QString());
    if (p.interface && p.rInterface == 0) return ShowThermalError(ctx_, st_, 4003, QString());
    // The engine can still refuse the record. The dialog then stays open with record intact, so
    // the user can correct it and accept again.
    if (!thm::THM_A_ComponentSet(st_.SelectedComponent, p)) {
        ShowThermalError(ctx_, st_, 113,
                         QStringLiteral(": ") + QString::fromStdString(thm::THM_A_ErrorMessage()));
        return;
    }
    // Set before the unload and only after the engine took the record; Cancel leaves the caller's
    // flag false.
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

void frmCmpThmParams::cmdCancel_Click() {
    ctx_.forms().unload(*this);
}

// The handled key code is set to 0 to mark it as used.
void frmCmpThmParams::Form_KeyUp(int& KeyCode, int& Shift) {
    if (KeyCode == 112 && Shift == 2) {
        shared::ShowHelpTopic(ctx_);
        KeyCode = 0;
    }
}

// Unloads a form left from an earlier call first, so the new one starts from the engine's current
// record and not from old edits.
bool EditComponentParameters(shared::ModuleContext& ctx, ThermalModuleState& st) {
    if (frmCmpThmParams* old = ctx.forms().find<frmCmpThmParams>()) ctx.forms().unload(*old);
    frmCmpThmParams& f = ctx.forms().load<frmCmpThmParams>(ctx, st);
    bool accepted = false;
    // The flag is a local variable of this function. That holds because ShowFormModal returns only
    // when the dialog is done, and the result is read from the local since the form may be
    // unloaded by then.
    f.acceptedFlag = &accepted;
    ShowFormModal(ctx, f, true);
    return accepted;
}

}  // namespace oxl::thermal
