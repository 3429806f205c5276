// The analysis dialog's list pages: the simulator options, the two node voltage lists, and the output
// pages (waveform, print, plot, Fourier) with their working lists, previews and "As Marked".
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/lookups.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/statements.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/data/kernel_errors.h"
#include "spice/tools/gnd_node.h"

namespace oxl::spice {

namespace sd = spicedata;

namespace {

// An object id of 0 gives an empty name without asking the kernel, and so does a null name
// pointer. Callers can therefore pass on whatever N_Net or C_Component returned.
QString nameOf(int32_t object) {
    const char* n = object ? O_GetName(object) : nullptr;
    return n ? compat::fromAnsi(QByteArrayView(n)) : QString();
}

// The nets of the current circuit in map order, the ground net left out.
std::vector<std::pair<QString, int32_t>> netsInMapOrder() {
    std::vector<std::pair<QString, int32_t>> out;
    const int32_t map = DB_NetMap();
    // The count is held at 0 or more before the cast: a negative one turned into size_t would ask
    // for a huge reservation.
    out.reserve(size_t(std::max(0, OM_GetCount(map))));
    // Node 0 as the netlist writes it: without a GND tag the net "SPL0" is still the ground.
    const int32_t ground = NodeZeroNet();
    // An id of 0 ends the walk, so the loop needs no count. The order found here becomes the row
    // order of the grids.
    int32_t pos = OM_GetFirst(map);
    while (const int32_t net = OM_SearchMask(map, pos, 0, 0))
        if (net != ground) out.push_back({nameOf(N_Net(net)), net});
    return out;
}

// The voltage sources of the current circuit in map order.
std::vector<std::pair<QString, int32_t>> voltageSourcesInMapOrder() {
    // Source names are trimmed here, and the trimmed name is what the source column shows and what
    // later look-ups by component name compare with.
    std::vector<std::pair<QString, int32_t>> out;
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0))
        if (sd::SourceLetter(c) == u"V") out.push_back({nameOf(C_Component(c)).trimmed(), c});
    return out;
}

// head, the id's digits and tail in one string (one allocation: a page lists thousands of them).
QString idText(QStringView head, int32_t id, QStringView tail) {
    // The longest int32_t, "-2147483648", takes 11 characters, so 16 are enough. std::to_chars
    // writes no terminating zero and ignores the locale; the length comes from the end pointer.
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, id);
    const qsizetype n = ec == std::errc() ? end - digits : 0;
    // The string starts uninitialized, so the three copies below must write exactly head + n +
    // tail characters. For "V(", 12 and ")" that is 2 + 2 + 1 = 5. A change to one part has to
    // change the size as well.
    QString out(head.size() + n + tail.size(), Qt::Uninitialized);
    QChar* d = out.data();
    d = std::copy(head.begin(), head.end(), d);
    for (qsizetype i = 0; i < n; ++i) *d++ = QLatin1Char(digits[i]);
    std::copy(tail.begin(), tail.end(), d);
    return out;
}
// The text is more than a caption: the check and list handlers get the net id back from the grid
// cell through vectorIndex. A new format here needs the same change there.
QString netVector(int32_t net) {
    return idText(u"V(", net, u")");
}
// The '#' tells a source from a net when a row is read back, so a net's vector text must not
// contain one.
QString sourceVector(int32_t component) {
    return idText(u"V", component, u"#branch");
}
// The index in a grid's vector text: "V(12)" gives 12, "V7#branch" 7.
int32_t vectorIndex(QStringView text) {
    // For "V7#branch" the '#' is at index 2, so mid(1, 1) cuts out "7". The search comes first
    // because the two forms have their digits at different offsets.
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0) return text.mid(1, hash - 1).toInt();
    // "V(12)" has 5 characters, so mid(2, 2) cuts out "12". A text of three characters or fewer
    // has no room for a digit between the brackets and gives 0, as does a text that is no number.
    return text.size() > 3 ? text.mid(2, text.size() - 3).toInt() : 0;
}

// Returns 0 for an empty name and for a look-up that fails, and callers treat 0 as "no net". The
// status starts at 1, so success has to be reported explicitly.
int32_t netIdOf(const QString& name) {
    int32_t status = 1, id = 0;
    if (name.isEmpty()) return 0;
    shared::FindNetByName(status, id, name);
    return status == 0 ? id : 0;
}

// The value-type bit of AC column group k: none for the plain voltage, 2^k for the others.
int32_t typeBit(int k) {
    // Groups 1 to 5 give 2, 4, 8, 16 and 32, which together make the mask 62 used on the flags of
    // AC vectors. Bit 1 is left free because it marks a vector that has a reference net.
    return k <= 0 ? 0 : 1 << k;
}

// Takes out one match at most and leaves later duplicates in the list. It serves the print, plot
// and waveform lists, whose entries wrap a vector, as well as the Fourier list, which holds the
// vectors themselves.
template <class T>
bool removeFirst(std::vector<T>& list, const std::function<bool(const sd::OutputVector&)>& match) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        const sd::OutputVector* v;
        if constexpr (std::is_same_v<T, sd::OutputRequest>)
            v = &it->Vector;
        else
            v = &*it;
        if (match(*v)) {
            // The erase invalidates the iterator, so the function has to return here and not go on
            // with the loop.
            list.erase(it);
            return true;
        }
    }
    return false;
}

// The index is the AC column group k, the same k that typeBit turns into a flag. Reordering the
// captions without the bits would put ticks under the wrong heading.
const char* const kAcTypeCaptions[6][2] = {{"V-Voltage", "34316"},    {"VR-Real", "34331"},
                                           {"VI-Imaginary", "34323"}, {"VM-Magnitude", "34325"},
                                           {"VP-Phase", "34330"},     {"VDB-20log10(Magnitude)", "34320"}};

}  // namespace

// ---- previews ------------------------------------------------------------------------------------------

QString SPICANAL::GetCommandPRNPLT() const {
    // Builds from the working list, not the stored one, so the preview shows ticks that have not
    // been accepted yet.
    return sd::BuildPrintPlotStatement(CurrentOutputKind, setup.CurrentAnalysis, PageOutputRequests);
}

QString SPICANAL::GetCommandSAVE() const {
    return sd::BuildSaveStatement(PageOutputRequests);
}

QString SPICANAL::GetESCommandFR(int32_t mode) const {
    return sd::BuildFourierCommand(PageFourierFrequency, PageFourierVectors, mode != 0);
}

// Each change to a working list ends here, so text and boxes stay in step. isVisibleTo asks
// whether the frame would show if the dialog did, which also gives the right answer while the
// dialog itself is still hidden. Analysis 10 is the Fourier page, which has its own list and
// statement.
void SPICANAL::refreshOutputPreview() {
    if (F_WVNodeFrame->isVisibleTo(this)) {
        txtSavecommand->clear();
        txtSavecommand->setText(GetCommandSAVE());
        return;
    }
    txtPrnpltCommand->clear();
    txtPrnpltCommand->setText(setup.CurrentAnalysis == 10 ? GetESCommandFR(0) : GetCommandPRNPLT());
}

// ---- options page --------------------------------------------------------------------------------------

void SPICANAL::showOptionsPage() {
    // The same grid serves the node voltage pages with four columns, so the page sets columns,
    // widths and headings anew each time. Code that reads a column must know which of the two
    // pages is shown.
    forms::O2kGrid& g = *grdIniconditions;
    g.setEditable(true);
    g.setCols(3);
    g.setFixedRows(1);
    g.setColWidth(0, 2400);
    g.setColWidth(1, 1200);
    g.setColWidth(2, 950);
    g.setRows(1);
    g.setTextMatrix(0, 0, msg("Option", "34201"));
    g.setTextMatrix(0, 1, msg("Keyword", "34152"));
    g.setTextMatrix(0, 2, msg("Value", "991381"));
    int32_t status = 1;
    sd::ReadOptions(status, sd::ProfileTables(), OptionValueList);
    fillOptionGrid();
}

// Row i stands for entry i - 1 of both the option table and OptionValueList; the two are paired by
// position, not by keyword. The shorter of them sets the number of rows, so no row lacks a value
// or a description.
void SPICANAL::fillOptionGrid() {
    forms::O2kGrid& g = *grdIniconditions;
    setIcNote(QString());
    const auto& table = sd::ProfileTables().SimOptions;
    const int n = int(std::min(OptionValueList.size(), table.size()));
    g.setRows(n + 1);
    for (int i = 1; i <= n; ++i) {
        const spicemodels::OptionRec& rec = table[size_t(i - 1)];
        const QString type = rec.Type.trimmed();
        QString caption = rec.Name;
        // The three choice types change by a click and get no number cell. Other options are
        // typed; a type that is not blank is added to the caption in brackets.
        if (type != u"ON/OFF" && type != u"ENUM" && type != u"BOOLEAN") {
            if (!type.isEmpty()) caption += u'(' + rec.Type + u')';
            g.SetNumberCell(2, i, true);
        }
        g.setTextMatrix(i, 0, caption);
        // The keyword is stored trimmed because optionRow compares the cell exactly.
        g.setTextMatrix(i, 1, rec.Keyword.trimmed());
        showOptionValue(i);
    }
}

// Turns the stored number into the cell's text. ON/OFF shows "No" for 0 and "Yes" for the rest;
// BOOLEAN has three states, 1 TRUE, 2 FALSE and otherwise "No"; ENUM shows its first or second
// choice for 1 or 2 and stays blank for other values.
void SPICANAL::showOptionValue(int row) {
    const auto& table = sd::ProfileTables().SimOptions;
    if (row < 1 || size_t(row) > OptionValueList.size() || size_t(row) > table.size()) return;
    const spicemodels::OptionRec& rec = table[size_t(row - 1)];
    const QString type = rec.Type.trimmed();
    const double v = OptionValueList[size_t(row - 1)].Value;
    QString text;
    if (type == u"ON/OFF")
        text = v == 0 ? QStringLiteral("No") : QStringLiteral("Yes");
    else if (type == u"BOOLEAN")
        text = v == 1 ? QStringLiteral("TRUE") : v == 2 ? QStringLiteral("FALSE") : QStringLiteral("No");
    else if (type == u"ENUM")
        text = v == 1 ? rec.Choice1 : v == 2 ? rec.Choice2 : QString();
    else if (type.isEmpty())
        text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    else
        text = EditableSpiceValue(v, QString());
    grdIniconditions->setTextMatrix(row, 2, text + u' ');
}

// The match is exact, case included. It is meant for the options page: on the node voltage pages
// column 1 holds node numbers instead of keywords.
int SPICANAL::optionRow(const QString& keyword) const {
    for (int row = 1; row < grdIniconditions->Rows(); ++row)
        if (grdIniconditions->TextMatrix(row, 1) == keyword) return row;
    return -1;
}

void SPICANAL::clickOptionValue(int row) {
    // Only the value cell of a choice option changes on a click; numbers are typed.
    if (!ShowingOptions || row < 1 || size_t(row) > OptionValueList.size()) return;
    const auto& table = sd::ProfileTables().SimOptions;
    if (size_t(row) > table.size()) return;
    const QString type = table[size_t(row - 1)].Type.trimmed();
    // A reference into the list, so the click changes the edited value at once; the stored options
    // change when cmdAccept_Click saves the list.
    double& v = OptionValueList[size_t(row - 1)].Value;
    if (type == u"ON/OFF") {
        // Any value other than 0 counts as on and goes to 0, so one click from an odd stored value
        // gives a clean "No".
        v = v == 0 ? 1 : 0;
    } else if (type == u"ENUM" || type == u"BOOLEAN") {
        // Steps 0, 1, 2 and back to 0, where 0 is the unset state. A stored value above 2 also
        // falls back to 0 on the next click.
        v = v + 1;
        if (v > 2) v = 0;
    } else {
        return;
    }
    showOptionValue(row);
}

// The raw text goes into the cell first because commitOption reads it from there, just as after
// typing in the grid.
void SPICANAL::typeOptionValue(int row, const QString& text) {
    if (row < 1 || row >= grdIniconditions->Rows()) return;
    grdIniconditions->setTextMatrix(row, 2, text);
    commitOption(row);
}

// Takes the text of the value cell into OptionValueList. A typed "-3" is a readable value but not
// above 0, so it is kept as 0. For a choice option the text is ignored and the redraw at the end
// puts the choice back.
void SPICANAL::commitOption(int row) {
    const auto& table = sd::ProfileTables().SimOptions;
    if (row < 1 || size_t(row) > OptionValueList.size() || size_t(row) > table.size()) return;
    const QString type = table[size_t(row - 1)].Type.trimmed();
    if (type != u"ON/OFF" && type != u"ENUM" && type != u"BOOLEAN") {
        const QString text = grdIniconditions->TextMatrix(row, 2);
        // Options are positive; a value not above 0 (or a cleared cell) leaves the option unset, a text that
        // is no value keeps the option as it was, and says so.
        const shared::ValueReading reading = shared::ReadValueText(text, false);
        if (reading.refusal.isEmpty()) {
            setIcNote(QString());
            OptionValueList[size_t(row - 1)].Value = reading.value > 0 ? reading.value : 0;
        } else {
            ctx_.ui().beep();
            setIcNote(grdIniconditions->TextMatrix(row, 1).trimmed() + QStringLiteral(" \"") +
                      text.trimmed() + QStringLiteral("\" refused: ") + reading.refusal);
        }
    }
    // Runs on each path past the range check: an accepted value appears in its normal form, and a
    // refused text gives way to the old value, which is still in the list.
    showOptionValue(row);
}

// ---- node voltage pages --------------------------------------------------------------------------------

void SPICANAL::showNodeVoltagePage() {
    forms::O2kGrid& g = *grdIniconditions;
    g.setEditable(true);
    g.setCols(4);
    g.setFixedRows(1);
    g.setColWidth(0, 800);
    g.setColWidth(1, 900);
    g.setColWidth(2, 1400);
    g.setColWidth(3, 1400);
    g.setRows(1);
    g.setTextMatrix(0, 0, msg("Select Net", "13389"));
    g.setTextMatrix(0, 1, msg("Node", "99947"));
    g.setTextMatrix(0, 2, msg("Net", "99920"));
    g.setTextMatrix(0, 3, msg("Voltage", "991396"));
    int32_t status = 1;
    // NodeVoltageKind selects which of the two stored lists is read, and cmdAccept_Click saves
    // under the same kind. It must therefore not change while the page is being edited.
    sd::ReadNodesetIc(status, NodeVoltageKind, NodeVoltageList);
    fillNodeVoltageGrid();
}

// Lists all nets first, each with "0V" and no tick, then lays the stored records over them by net
// name. A stored record whose net is not in the list gets no row, and accepting the page leaves it
// out.
void SPICANAL::fillNodeVoltageGrid() {
    forms::O2kGrid& g = *grdIniconditions;
    const auto nets = netsInMapOrder();
    g.setRows(int(nets.size()) + 1);
    int row = 0;
    for (const auto& [name, net] : nets) {
        ++row;
        g.setTextMatrix(row, 2, name);
        // The node number is looked up by name and not taken from the map walk. If that fails the
        // cell stays without a number, which is the sign by which cmdAccept_Click skips the row.
        const int32_t id = netIdOf(name);
        if (id != 0)
            g.setTextMatrix(row, 1, QString::number(id));
        else
            ShowKernelError(ctx_, m_, 24, name);
        g.setTextMatrix(row, 3, QStringLiteral("0V"));
    }
    g.SetCheckColumn(0, true);
    for (int r = 1; r < g.Rows(); ++r) {
        // There is no break after a match, so with two records for one net the later voltage is
        // the one shown.
        for (sd::NodeVoltage& v : NodeVoltageList) {
            v.NetName = v.NetName.trimmed();
            if (g.TextMatrix(r, 2) != v.NetName) continue;
            g.setCellChecked(0, r, true);
            g.setTextMatrix(r, 3, EditableSpiceValue(v.Voltage, QStringLiteral("V")));
        }
        g.SetNumberCell(3, r, true);
    }
    setIcNote(QString());
    // Indexed by grid row, with entry 0 for the heading unused. It is filled last, when the cells
    // already show the stored voltages; taken earlier, a refused text would bring back "0V".
    keptVoltages_.assign(size_t(g.Rows()), QString());
    for (int r = 1; r < g.Rows(); ++r) keptVoltages_[size_t(r)] = g.TextMatrix(r, 3);
}

void SPICANAL::commitNodeVoltage(int row) {
    if (row < 1 || row >= grdIniconditions->Rows()) return;
    // The row index is used on this list below, so it is grown whenever the grid has more rows
    // than it. New entries start with the voltage an untouched row shows.
    if (keptVoltages_.size() < size_t(grdIniconditions->Rows()))
        keptVoltages_.resize(size_t(grdIniconditions->Rows()), QStringLiteral("0V"));
    const QString text = grdIniconditions->TextMatrix(row, 3);
    // A voltage that is no value ("abc", "0 2") is refused, never written as 0: the cell shows the one kept.
    const shared::ValueReading reading = shared::ReadValueText(text, true);
    if (!reading.refusal.isEmpty()) {
        ctx_.ui().beep();
        grdIniconditions->setTextMatrix(row, 3, keptVoltages_[size_t(row)]);
        setIcNote(grdIniconditions->TextMatrix(row, 2).trimmed() + QStringLiteral(" \"") + text.trimmed() +
                  QStringLiteral("\" refused: ") + reading.refusal);
        return;
    }
    setIcNote(QString());
    // The cell gets the value as it was read, in one form with the unit, and the same text is
    // kept. A later refused entry then restores exactly what the user last saw accepted.
    const QString shown = EditableSpiceValue(reading.value, QStringLiteral("V")) + u' ';
    grdIniconditions->setTextMatrix(row, 3, shown);
    keptVoltages_[size_t(row)] = shown;
}

int SPICANAL::nodeVoltageRow(const QString& netName) const {
    // On the options page column 2 of this grid holds values, so a net name could match one by
    // chance.
    if (ShowingOptions) return -1;
    for (int row = 1; row < grdIniconditions->Rows(); ++row)
        if (grdIniconditions->TextMatrix(row, 2) == netName) return row;
    return -1;
}

// A null voltage leaves the cell alone, while an empty but non-null text is committed like typed
// input. Tick and voltage go to the grid alone; NodeVoltageList is rebuilt from it on Accept. An
// unknown net changes nothing.
void SPICANAL::setNodeVoltage(const QString& netName, bool ticked, const QString& voltage) {
    const int row = nodeVoltageRow(netName);
    if (row < 0) return;
    grdIniconditions->setCellChecked(0, row, ticked);
    if (!voltage.isNull()) {
        grdIniconditions->setTextMatrix(row, 3, voltage);
        commitNodeVoltage(row);
    }
}

void SPICANAL::cmdAccept_Click() {
    int32_t status = 0;
    if (ShowingOptions) {
        sd::SaveOptions(status, OptionValueList);
        if (status != 0) ShowKernelError(ctx_, m_, 144, QString());
    } else {
        forms::O2kGrid& g = *grdIniconditions;
        // The grid is the source here: the list is emptied and rebuilt from the ticked rows. A
        // voltage typed in a row without a tick is not saved.
        NodeVoltageList.clear();
        for (int i = 1; i < g.Rows(); ++i) {
            if (!g.CellChecked(0, i)) continue;
            // A row whose net was not found again has no node number: it cannot be written.
            bool number = false;
            // An empty cell makes toInt report failure through number, so a missing node number is
            // not mistaken for a valid one.
            const int32_t net = g.TextMatrix(i, 1).trimmed().toInt(&number);
            if (!number || net == 0) continue;
            // Each cell was read as it was left; it shows every digit of the voltage it took.
            const shared::ValueReading v = shared::ReadValueText(g.TextMatrix(i, 3), true);
            // The name is cut to 15 characters for the record; the node number next to it comes
            // from the row's own cell.
            NodeVoltageList.push_back({net, v.refusal.isEmpty() ? v.value : 0, g.TextMatrix(i, 2).left(15)});
        }
        // Called even when no row is ticked, with an empty list, so that removing the last tick is
        // passed on too.
        sd::SaveNodesetIc(status, NodeVoltageKind, NodeVoltageList);
        if (status != 0)
            ctx_.ui().msgBox(QStringLiteral("Can't save the node voltages: ") +
                                 (NodeVoltageKind == 1 ? QStringLiteral("!SVG") : QStringLiteral("!SIC")),
                             ui::mb::Exclamation, QStringLiteral("Oxlen 2000"));
    }
    frameIniconsetup->hide();
    // The page is left whether or not the save succeeded; a failure has been reported above. The
    // key is emptied before the overview is requested, so the page just left no longer counts as
    // the current one.
    CurrentNodeKey.clear();
    tvAnalysis_NodeClick(QStringLiteral("ANLSIS"));
}

// Drops the edits by building the page again from the stored record: both show functions read it
// anew. Whatever was not accepted is lost.
void SPICANAL::cmdRestore_Click() {
    grdIniconditions->ClearCells();
    grdIniconditions->setRows(1);
    if (ShowingOptions) {
        showOptionsPage();
    } else {
        NodeVoltageList.clear();
        showNodeVoltagePage();
    }
}

// ---- waveform page -------------------------------------------------------------------------------------

void SPICANAL::layoutWaveformGrid() {
    forms::O2kGrid& g = *F_WVNode;
    g.setEditable(true);
    g.setCols(4);
    g.setFixedRows(1);
    const int widths[4] = {800, 1000, 1200, 1500};
    for (int c = 0; c < 4; ++c) g.setColWidth(c, widths[c]);
    g.setTextMatrix(0, 0, msg("Select", "991166"));
    g.setTextMatrix(0, 1, msg("Vector", "34322"));
    g.setTextMatrix(0, 2, msg("Net", "99920"));
    g.setTextMatrix(0, 3, msg("Voltage Source", "34326"));
}

void SPICANAL::fillWaveformPage(int32_t a) {
    waveformAnalysis_ = a;
    CurrentOutputKind = 0;
    F_Complex->setVisible(a == 1);  // the AC page's complex results
    int32_t status = 1, options = 0;
    sd::ReadOutputRequests(status, 0, a, options, OutputRequestList);
    forms::O2kGrid& g = *F_WVNode;
    // The grid is hidden with updates off while it is refilled, so a circuit with thousands of
    // rows is not repainted cell by cell. Rows go down to the heading before ClearCells for the
    // same reason.
    g.setVisible(false);
    g.setUpdatesEnabled(false);
    g.setRows(1);
    g.ClearCells();
    layoutWaveformGrid();
    const auto nets = netsInMapOrder();
    const auto sources = voltageSourcesInMapOrder();
    // One row per net, then one per voltage source, plus the heading. Net rows come first, so the
    // current cell set further down, row 1 column 2, is a net name whenever there is a net.
    g.setRows(int(nets.size() + sources.size()) + 1);
    VectorRows rows;
    int row = 0;
    for (const auto& [name, net] : nets) {
        ++row;
        g.setTextMatrix(row, 1, netVector(net));
        g.setTextMatrix(row, 2, name);
        rows.add(0, net, row);
    }
    for (const auto& [name, c] : sources) {
        ++row;
        g.setTextMatrix(row, 1, sourceVector(c));
        g.setTextMatrix(row, 3, name);
        rows.add(1, c, row);
    }
    g.SetCheckColumn(0, true);
    for (const sd::OutputRequest& r : OutputRequestList) {
        // Other kinds have no row here. They get no tick but remain in OutputRequestList, which is
        // copied whole into the page's list below.
        if (r.Vector.Kind != 0 && r.Vector.Kind != 1) continue;
        if (const int k = rows.rowOf(r.Vector.Kind, r.Vector.Target); k > 0) g.setCellChecked(0, k, true);
    }
    g.setUpdatesEnabled(true);
    g.setVisible(true);
    WaveGridRow = 1;
    WaveGridCol = 2;
    if (g.Rows() > 1) SetWaveformCell(WaveGridRow, WaveGridCol);
    // The boxes' handlers keep CurrentListOptions; the stored bits are set last.
    CurrentListOptions = options;
    F_All->setChecked((options & 2) != 0);
    chkWave->setChecked(EventDataAsLogic != 0);
    F_Range[(options & 128) ? 1 : 0]->setChecked(true);
    // An AC page with none of the five value types stored starts with the first one, bit 4,
    // ticked. On other pages the frame is hidden and the bits stay as they were.
    if (F_Complex->isVisibleTo(this) && (options & (4 | 8 | 16 | 32 | 64)) == 0) options |= 4;
    // Box i stands for bit 4 << i, so the five boxes cover 4, 8, 16, 32 and 64. Box 3 is bit 32,
    // the one that brings up the range frame.
    for (int i = 0; i < 5; ++i) F_ValueTypes[i]->setChecked((options & (4 << i)) != 0);
    CurrentListOptions = options;
    F_RangeFrm->setVisible((options & 32) != 0);
    F_WVMarked->setEnabled(!sd::ResultMarkList().empty());
    // From here on ticks edit this copy; OutputRequestList keeps what was read.
    PageOutputRequests = OutputRequestList;
    txtSavecommand->setText(GetCommandSAVE());
}

void SPICANAL::SetWaveformCell(int row, int col) {
    forms::O2kGrid& g = *F_WVNode;
    // Positions outside the grid are ignored, so with the heading row alone the current cell stays
    // put.
    if (row < 1 || row >= g.Rows() || col < 0 || col >= g.Cols()) return;
    g.setRow(row);
    g.setCol(col);
}

// A click on a vector or a name puts the current cell on the row's name (a net's in column 2, a source's
// in column 3); with no stored vectors it goes back to the first row. The box column and the heading keep
// the cell where it is.
void SPICANAL::F_WVNode_CellClick() {
    forms::O2kGrid& g = *F_WVNode;
    const int row = g.Row(), col = g.Col();
    if (row <= 0 || col <= 0) return;
    // This looks at the list read when the page was filled, so ticks made since then do not count.
    WaveGridRow = OutputRequestList.empty() ? 1 : row;
    if (col == 1 || col == 2)
        WaveGridCol = 2;
    else if (col == 3)
        WaveGridCol = 3;
    SetWaveformCell(WaveGridRow, WaveGridCol);
}

// Index 0 to 4 maps to bits 4 to 64. The range frame follows bit 32 (index 3) and is updated on
// every change, also when the box is cleared. The working list is not touched.
void SPICANAL::setValueTypeBit(int index, bool on) {
    const int bit = 4 << index;
    CurrentListOptions = on ? CurrentListOptions | bit : CurrentListOptions & ~bit;
    F_RangeFrm->setVisible((CurrentListOptions & 32) != 0);
}

void SPICANAL::F_WVNode_CheckToggled(int row, bool ticked) {
    if (row < 1 || row >= F_WVNode->Rows()) return;
    const QString v = F_WVNode->TextMatrix(row, 1);
    // Kind and target are both needed: a net and a component may have the same id number, and the
    // '#' in the text is what separates them.
    const int32_t kind = v.contains(u'#') ? 1 : 0, target = vectorIndex(v);
    // A tick adds an entry without looking for an existing one, so this must be called for real
    // changes of the box only.
    if (ticked)
        PageOutputRequests.push_back({{kind, 0, target, 0}, {}});
    else
        removeFirst(PageOutputRequests,
                    [&](const sd::OutputVector& x) { return x.Kind == kind && x.Target == target; });
    refreshOutputPreview();
}

bool SPICANAL::setWaveformVector(const QString& name, bool ticked) {
    for (int row = 1; row < F_WVNode->Rows(); ++row)
        if (F_WVNode->TextMatrix(row, 2) == name || F_WVNode->TextMatrix(row, 3) == name) {
            // Comparing first keeps a repeated tick from adding the vector a second time. Box and
            // working list are then changed together, as by a click.
            if (F_WVNode->CellChecked(0, row) != ticked) {
                F_WVNode->setCellChecked(0, row, ticked);
                F_WVNode_CheckToggled(row, ticked);
            }
            return true;
        }
    return false;
}

// Replaces the whole selection by the marked results. It sets boxes and list directly and builds
// the preview once at the end, instead of going through F_WVNode_CheckToggled for each row.
void SPICANAL::F_WVMarked_Click() {
    forms::O2kGrid& g = *F_WVNode;
    PageOutputRequests.clear();
    g.setUpdatesEnabled(false);  // every box changes: one repaint at the end
    for (int row = 1; row < g.Rows(); ++row) g.setCellChecked(0, row, false);
    for (const sd::ResultMark& mk : sd::ResultMarkList()) {
        // The mask 30 keeps bits 2, 4, 8 and 16, so flags of 3 give kind 2. Kinds 2 and 16 are
        // taken as nets and 8 as a source. Kind 4 is passed over here, though the print and plot
        // page accepts it as a net.
        const int32_t kind = mk.Flags & 30;
        if (kind == 2 || kind == 16) {
            const QString name = nameOf(N_Net(mk.Target)).trimmed();
            // Marks are matched to rows by name. A mark whose name has no row adds nothing to the
            // list, so each entry made here has a ticked box.
            for (int row = 1; row < g.Rows(); ++row)
                if (g.TextMatrix(row, 2) == name) {
                    g.setCellChecked(0, row, true);
                    PageOutputRequests.push_back({{0, 0, mk.Target, 0}, {}});
                }
        } else if (kind == 8) {
            const QString name = nameOf(C_Component(mk.Target)).trimmed();
            for (int row = 1; row < g.Rows(); ++row)
                if (g.TextMatrix(row, 3) == name) {
                    g.setCellChecked(0, row, true);
                    PageOutputRequests.push_back({{1, 0, mk.Target, 0}, {}});
                }
        }
    }
    g.setUpdatesEnabled(true);
    txtSavecommand->clear();
    txtSavecommand->setText(GetCommandSAVE());
}

int SPICANAL::VectorRows::rowOf(int32_t kind, int32_t id) {
    std::unordered_map<int32_t, int>& index = index_[kind != 0];
    // The index is built once, from the rows known at that moment. All add calls must come before
    // the first rowOf of a kind, or the later rows would not be found. If an id was added twice
    // the first row wins.
    if (index.empty()) {
        index.reserve(listed_[kind != 0].size());
        for (const auto& [listed, row] : listed_[kind != 0]) index.emplace(listed, row);
    }
    const auto it = index.find(id);
    return it == index.end() ? -1 : it->second;
}

// ---- print, plot and Fourier pages ---------------------------------------------------------------------

void SPICANAL::layoutPrintPlotGrids() {
    forms::O2kGrid& n = *F_PPNode;
    forms::O2kGrid& s = *F_PPSourcenode;
    n.setEditable(true);
    s.setEditable(true);
    // One drop-down list, number 1, serves every reference column, so its items are set once and
    // hold for all value types.
    n.setDropDownLists(1);
    n.setFixedRows(1);
    s.setFixedRows(1);
    const bool ac = setup.CurrentAnalysis == 1;
    // On AC the 19 columns are vector and net, then six groups of box, reference net and
    // separator, with no separator after the last: 2 + 6 * 3 - 1 = 19. Group k has its box in
    // column 2 + 3k; for k = 5 that is 17, with the reference in 18.
    n.setCols(ac ? 19 : 4);
    n.setTextMatrix(0, 0, msg("Vector", "34322"));
    n.setTextMatrix(0, 1, msg("Net", "99920"));
    if (ac) {
        n.setColWidth(0, 700);
        n.setColWidth(1, 900);
        for (int k = 0; k < 6; ++k) {
            n.setColWidth(2 + 3 * k, 600);
            n.setColWidth(3 + 3 * k, 700);
            if (k < 5) n.setColWidth(4 + 3 * k, 50);
            n.setTextMatrix(0, 2 + 3 * k, msg(kAcTypeCaptions[k][0], kAcTypeCaptions[k][1]));
            n.setTextMatrix(0, 3 + 3 * k, msg("Ref.Net", "34217"));
        }
    } else {
        n.setColWidth(0, 1000);
        n.setColWidth(1, 1350);
        n.setColWidth(2, 800);
        n.setColWidth(3, 1300);
        n.setTextMatrix(0, 2, msg("Select", "991166"));
        n.setTextMatrix(0, 3, msg("Ref.Net", "34217"));
    }
    s.setCols(3);
    s.setColWidth(0, 1550);
    s.setColWidth(1, 2150);
    s.setColWidth(2, 800);
    s.setTextMatrix(0, 0, msg("Vector", "34322"));
    s.setTextMatrix(0, 1, msg("Voltage Source", "34326"));
    s.setTextMatrix(0, 2, msg("Select", "991166"));
}

// Fills both grids with the rows of the circuit and gives back where each id went, so the callers
// can tick stored vectors. The column layout must be set before, since the loops below go by the
// number of columns.
SPICANAL::VectorRows SPICANAL::listPrintPlotRows() {
    forms::O2kGrid& n = *F_PPNode;
    forms::O2kGrid& s = *F_PPSourcenode;
    VectorRows rows;
    const auto nets = netsInMapOrder();
    n.setRows(int(nets.size()) + 1);
    QStringList references;
    references.reserve(qsizetype(nets.size()) + 1);
    references.append(QString());  // no reference net
    int row = 0;
    for (const auto& [name, net] : nets) {
        ++row;
        n.setTextMatrix(row, 0, netVector(net));
        n.setTextMatrix(row, 1, name);
        // The empty entry comes first, so item k of the list is the net of grid row k and item 0
        // means no reference.
        references.append(name);
        rows.add(0, net, row);
    }
    n.setListItems(1, std::move(references));
    const auto sources = voltageSourcesInMapOrder();
    s.setRows(int(sources.size()) + 1);
    row = 0;
    for (const auto& [name, c] : sources) {
        ++row;
        s.setTextMatrix(row, 0, sourceVector(c));
        // The id in the label keeps sources of the same name apart. setPrintSource needs this full
        // text, while F_PPMarked_Click cuts it at the '['.
        s.setTextMatrix(row, 1, name + idText(u" [V", c, u"]"));
        rows.add(1, c, row);
    }
    if (setup.CurrentAnalysis == 1) {
        // c runs over the box columns 2, 5 and so on to 17. The bounds test is for the last group,
        // where c + 2 would be 19, one past the end.
        for (int c = 2; c < n.Cols(); c += 3) {
            n.SetCheckColumn(c, true);
            n.SetListColumn(c + 1, 1, true);
            if (c + 2 < n.Cols()) n.SetSeparatorColumn(c + 2, true);
        }
    } else {
        n.SetCheckColumn(2, true);
        n.SetListColumn(3, 1, true);
    }
    s.SetCheckColumn(2, true);
    return rows;
}

// The grids drop their rows first: clearing the cells of a full grid would repaint every old cell.
void SPICANAL::clearPrintPlotGrids() {
    // Leaves both grids hidden with updates off. Every use has to be paired with
    // showPrintPlotGrids, or the grids stay invisible.
    for (forms::O2kGrid* g : {F_PPNode.data(), F_PPSourcenode.data()}) {
        g->setVisible(false);
        g->setUpdatesEnabled(false);
        g->setRows(1);
        g->ClearCells();
    }
}

void SPICANAL::showPrintPlotGrids() {
    for (forms::O2kGrid* g : {F_PPNode.data(), F_PPSourcenode.data()}) {
        g->setUpdatesEnabled(true);
        g->setVisible(true);
    }
}

// The order matters: the grids are emptied, laid out for the analysis and given their rows before
// stored vectors can be ticked. The boxes are set directly, and the working list is copied from
// the stored one afterwards.
void SPICANAL::fillPrintPlotPage() {
    clearPrintPlotGrids();
    layoutPrintPlotGrids();
    int32_t status = 1;
    sd::ReadOutputRequests(status, CurrentOutputKind, setup.CurrentAnalysis, CurrentListOptions,
                           OutputRequestList);
    VectorRows rows = listPrintPlotRows();
    forms::O2kGrid& n = *F_PPNode;
    const bool ac = setup.CurrentAnalysis == 1;
    for (const sd::OutputRequest& r : OutputRequestList) {
        const sd::OutputVector& v = r.Vector;
        if (v.Kind == 1) {
            if (const int row = rows.rowOf(1, v.Target); row > 0)
                F_PPSourcenode->setCellChecked(2, row, true);
        } else if (v.Kind == 0) {
            int col = 2;
            if (ac) {
                col = -1;
                // Finds the column group whose bit equals the vector's type flags. Flags of 8
                // match typeBit(3) and give column 11. A mix of two bits, such as 6, matches no
                // group; that vector has no box but stays in the working list and so in the
                // preview.
                for (int k = 0; k < 6; ++k)
                    if ((v.Flags & 62) == typeBit(k)) col = 2 + 3 * k;
                if (col < 0) continue;  // no box for this combination
            }
            if (const int row = rows.rowOf(0, v.Target); row > 0) {
                n.setCellChecked(col, row, true);
                // Bit 1 says that RefNet is in use; its name goes into the cell to the right of
                // the box.
                if (v.Flags & 1) n.setTextMatrix(row, col + 1, nameOf(N_Net(v.RefNet)));
            }
        }
    }
    showPrintPlotGrids();
    PageOutputRequests = OutputRequestList;
    txtPrnpltCommand->setText(GetCommandPRNPLT());
}

// Uses the same two grids as the print and plot pages, in their four-column form. Stored Fourier
// vectors go into a list of their own, so the print and plot requests are not touched.
void SPICANAL::showFourierPage() {
    clearPrintPlotGrids();
    layoutPrintPlotGrids();
    int32_t status = 1;
    double frequency = 0;
    std::vector<sd::OutputVector> list;
    sd::ReadAnalysisFourier(status, frequency, list);
    VectorRows rows = listPrintPlotRows();
    forms::O2kGrid& n = *F_PPNode;
    for (const sd::OutputVector& v : list) {
        if (v.Kind == 0) {
            if (const int row = rows.rowOf(0, v.Target); row > 0) {
                n.setCellChecked(2, row, true);
                if (v.Flags & 1) n.setTextMatrix(row, 3, nameOf(N_Net(v.RefNet)));
            }
        } else if (v.Kind == 1) {
            if (const int row = rows.rowOf(1, v.Target); row > 0)
                F_PPSourcenode->setCellChecked(2, row, true);
        }
    }
    showPrintPlotGrids();
    txtFrequency->setText(EditableSpiceValue(frequency, QString()));
    fourierTyped_ = false;
    // Frequency and vectors are copied before the preview is built, because GetESCommandFR reads
    // these members.
    PageFourierVectors = list;
    PageFourierFrequency = frequency;
    txtPrnpltCommand->setText(GetESCommandFR(0));
}

void SPICANAL::typeFourierFrequency(const QString& text) {
    // A text that is no value keeps the frequency, and the statement's line says why; a value not above 0
    // leaves the Fourier statement out.
    const shared::ValueReading reading = shared::ReadValueText(text, true);
    if (reading.refusal.isEmpty()) PageFourierFrequency = reading.value > 0 ? reading.value : 0;
    fourierTyped_ = false;
    // The field is written back from the kept frequency, so a refused text disappears and an
    // accepted one takes its normal form. A typed "-5" is readable but becomes 0.
    txtFrequency->setText(EditableSpiceValue(PageFourierFrequency, QString()));
    txtPrnpltCommand->setText(GetESCommandFR(0));
    if (!reading.refusal.isEmpty()) {
        ctx_.ui().beep();
        // Written after the preview so that the refusal replaces it on the same line. The next
        // refresh brings the statement back.
        txtPrnpltCommand->setText(lbFrequency->text().remove(u':').trimmed() + QStringLiteral(" \"") +
                                  text.trimmed() + QStringLiteral("\" refused: ") + reading.refusal);
    }
}

void SPICANAL::F_PPNode_CheckToggled(int col, int row, bool ticked) {
    forms::O2kGrid& g = *F_PPNode;
    if (row < 1 || row >= g.Rows()) return;
    const int32_t net = vectorIndex(g.TextMatrix(row, 0));
    if (setup.CurrentAnalysis == 10) {
        if (ticked) {
            PageFourierVectors.push_back({0, 0, net, 0});
        } else {
            removeFirst(PageFourierVectors,
                        [&](const sd::OutputVector& v) { return v.Kind == 0 && v.Target == net; });
            // The reference goes with the entry: the removed vector held it, so a name left in the
            // cell would show something the list no longer has. Ticking again starts without a
            // reference.
            g.setTextMatrix(row, 3, QString());
        }
    } else {
        const bool ac = setup.CurrentAnalysis == 1;
        // On AC the box column gives the value type: column 11 is (11 - 2) / 3 = 3, which is bit
        // 8. Other analyses use no type bit.
        const int32_t bit = ac ? typeBit((col - 2) / 3) : 0;
        if (ticked) {
            PageOutputRequests.push_back({{0, bit, net, 0}, {}});
        } else {
            // On AC a net may have an entry for each value type, so the type bits must match too,
            // or unticking one box could remove another's entry. The reference bit lies outside
            // the mask 62, so vectors with a reference are found as well.
            removeFirst(PageOutputRequests, [&](const sd::OutputVector& v) {
                return v.Kind == 0 && v.Target == net && (!ac || (v.Flags & 62) == bit);
            });
            g.setTextMatrix(row, ac ? col + 1 : 3, QString());
        }
    }
    refreshOutputPreview();
}

void SPICANAL::F_PPNode_ListItemPick(int col, int row) {
    forms::O2kGrid& g = *F_PPNode;
    if (row < 1 || row >= g.Rows() || col < 3) return;
    // A reference net belongs to a ticked vector only.
    if (!g.CellChecked(col - 1, row)) {
        g.setTextMatrix(row, col, QString());
        // The pick is ended on this path as well as on the normal one, so the list does not stay
        // open over a cell that has just been emptied.
        g.EndListPick();
        return;
    }
    const int32_t net = vectorIndex(g.TextMatrix(row, 0));
    QString name = g.ListItemText(1, g.ListIndex(1));
    const int32_t ref = netIdOf(name);
    // The vector's own net is no reference: cell and entry both lose it, so the preview shows what the
    // cell shows.
    if (ref == net || ref == 0) name.clear();
    g.setTextMatrix(row, col, name);
    const bool ac = setup.CurrentAnalysis == 1;
    // The reference column is one to the right of its box, hence col - 3: column 12 gives group 3
    // and bit 8, the same as box column 11.
    const int32_t bit = ac ? typeBit((col - 3) / 3) : 0;
    // Changes the entry in place and so keeps its position in the statement. Unlike unticking, it
    // applies to every entry that matches, not just the first.
    auto update = [&](sd::OutputVector& v) {
        if (v.Kind != 0 || v.Target != net || (ac && (v.Flags & 62) != bit)) return;
        if (name.isEmpty()) {
            v.RefNet = 0;
            // Drops the reference bit and, on AC, keeps the value type, without which the entry
            // would turn into a plain voltage.
            v.Flags = ac ? v.Flags & 62 : 0;
        } else {
            v.Flags |= 1;
            v.RefNet = ref;
        }
    };
    if (setup.CurrentAnalysis == 10)
        for (sd::OutputVector& v : PageFourierVectors) update(v);
    else
        for (sd::OutputRequest& r : PageOutputRequests) update(r.Vector);
    refreshOutputPreview();
    g.EndListPick();
}

void SPICANAL::F_PPSourcenode_CheckToggled(int row, bool ticked) {
    if (row < 1 || row >= F_PPSourcenode->Rows()) return;
    const int32_t c = vectorIndex(F_PPSourcenode->TextMatrix(row, 0));
    // Sources have one box and no value type, so kind and id identify the entry on AC as well.
    auto match = [&](const sd::OutputVector& v) { return v.Kind == 1 && v.Target == c; };
    if (setup.CurrentAnalysis == 10) {
        if (ticked)
            PageFourierVectors.push_back({1, 0, c, 0});
        else
            removeFirst(PageFourierVectors, match);
    } else {
        if (ticked)
            PageOutputRequests.push_back({{1, 0, c, 0}, {}});
        else
            removeFirst(PageOutputRequests, match);
    }
    refreshOutputPreview();
}

// valueType is the AC column group, 0 to 5, and has no effect on other pages. The result says
// whether the net has a row, not whether the box changed; a box already in the wanted state is
// left alone, so no duplicate entry arises.
bool SPICANAL::setPrintNet(const QString& netName, bool ticked, int valueType) {
    forms::O2kGrid& g = *F_PPNode;
    const int col = setup.CurrentAnalysis == 1 ? 2 + 3 * valueType : 2;
    for (int row = 1; row < g.Rows(); ++row)
        if (g.TextMatrix(row, 1) == netName) {
            if (g.CellChecked(col, row) != ticked) {
                g.setCellChecked(col, row, ticked);
                F_PPNode_CheckToggled(col, row, ticked);
            }
            return true;
        }
    return false;
}

// The label must be the whole cell text, such as "NAME [V12]", not the component name alone.
bool SPICANAL::setPrintSource(const QString& label, bool ticked) {
    for (int row = 1; row < F_PPSourcenode->Rows(); ++row)
        if (F_PPSourcenode->TextMatrix(row, 1) == label) {
            if (F_PPSourcenode->CellChecked(2, row) != ticked) {
                F_PPSourcenode->setCellChecked(2, row, ticked);
                F_PPSourcenode_CheckToggled(row, ticked);
            }
            return true;
        }
    return false;
}

// An empty refName finds the blank first item and so removes the reference. True means that the
// pick was made; if the net's box is not ticked, F_PPNode_ListItemPick still empties the cell.
bool SPICANAL::setPrintReference(const QString& netName, const QString& refName, int valueType) {
    forms::O2kGrid& g = *F_PPNode;
    const int col = setup.CurrentAnalysis == 1 ? 3 + 3 * valueType : 3;
    for (int row = 1; row < g.Rows(); ++row)
        if (g.TextMatrix(row, 1) == netName) {
            int at = -1;
            for (int k = 0; k < g.ListItemCount(1); ++k)
                if (g.ListItemText(1, k) == refName) at = k;
            if (at < 0) return false;
            // The cell has to be current before the index changes, so that the pick raised by the
            // next line goes to this row and column.
            g.setCurrentCell(row, col);
            g.setListIndex(1, at);  // raises the pick as the user's choice does
            return true;
        }
    return false;
}

void SPICANAL::F_PPMarked_Click() {
    forms::O2kGrid& n = *F_PPNode;
    forms::O2kGrid& s = *F_PPSourcenode;
    PageOutputRequests.clear();
    // Every box of a large page changes: one repaint at the end instead of one per cell.
    n.setUpdatesEnabled(false);
    s.setUpdatesEnabled(false);
    // Outside AC the step is the full column count, so the inner loop runs once, for column 2. On
    // AC it visits each of the six boxes, and the cell cleared beside each is its reference.
    const int step = setup.CurrentAnalysis == 1 ? 3 : n.Cols();
    for (int row = 1; row < n.Rows(); ++row)
        for (int c = 2; c < n.Cols(); c += step) {
            n.setCellChecked(c, row, false);
            if (c + 1 < n.Cols()) n.setTextMatrix(row, c + 1, QString());
        }
    for (int row = 1; row < s.Rows(); ++row) s.setCellChecked(2, row, false);
    for (const sd::ResultMark& mk : sd::ResultMarkList()) {
        const int32_t kind = mk.Flags & 30;
        // Nets are accepted for kinds 2, 4 and 16, one more than on the waveform page.
        if (kind == 2 || kind == 4 || kind == 16) {
            const QString name = nameOf(N_Net(mk.Target)).trimmed();
            for (int row = 1; row < n.Rows(); ++row)
                if (n.TextMatrix(row, 1) == name) {
                    // Column 2 is the plain voltage on AC too, which agrees with the flags of 0 in
                    // the entry added below.
                    n.setCellChecked(2, row, true);
                    PageOutputRequests.push_back({{0, 0, mk.Target, 0}, {}});
                }
        } else if (kind == 8) {
            const QString name = nameOf(C_Component(mk.Target)).trimmed();
            for (int row = 1; row < s.Rows(); ++row) {
                const QString label = s.TextMatrix(row, 1);
                // The label "V1 [V12]" is cut before the bracket and trimmed to "V1" to compare
                // with the bare component name. Without a bracket indexOf gives -1, and left(-1)
                // returns the whole text.
                if (label.left(label.indexOf(u'[')).trimmed() == name) {
                    s.setCellChecked(2, row, true);
                    PageOutputRequests.push_back({{1, 0, mk.Target, 0}, {}});
                }
            }
        }
    }
    // Updates come back on for both grids after the last box is set; the preview is then built
    // once from the finished list.
    n.setUpdatesEnabled(true);
    s.setUpdatesEnabled(true);
    txtPrnpltCommand->clear();
    txtPrnpltCommand->setText(GetCommandPRNPLT());
}

}  // namespace oxl::spice
