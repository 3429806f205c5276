/*
 * Runs a two-page dialog for the project's properties. The first page edits the text and password
 * settings of the project label; the second collects changes to seven drawing quantities, as
 * lengths or as percentages. Loading fills both pages from the project state and the kernel's
 * tables. After that the grid's handlers only update values_, percent_ and change_, which share
 * the grid's row numbers 1 to 7, and the label boxes are read at acceptance. cmdAccept_Click
 * checks the entries, then stores the label, applies the ticked rows and writes the label, in that
 * order. Cancelling just unloads the form, so the held edits are dropped.
 */
#include "main/project/PropOxlMain.h"

#include <QEvent>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

#include "main/project/project_model.h"
#include "main/settings/project_settings.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"
#include "shared/services/info_box.h"
#include "shared/services/letters.h"

namespace oxl::main {
namespace {

// What the label keeps of the Designer and Remarks texts (8-bit letters, a line end two): the boxes take no
// more, so that nothing typed is lost unseen.
constexpr int kLabelTextLength = 25;
// What the other text boxes of the first page take.
constexpr int kFieldLength = 255;

// Only the padding blanks: a stored remark keeps its line ends.
QString TrimBlanks(const QString& text) {
    // The bounds close in from both ends, and the second loop stops at first, so a text of blanks
    // only gives an empty result. Only U+0020 counts: "  a\r\n  " becomes "a\r\n", where trimmed()
    // would also drop the line end.
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == u' ') ++first;
    while (last > first && text.at(last - 1) == u' ') --last;
    return text.mid(first, last - first);
}

// The label holds a remark's line ends as CR LF; the box shows them as line breaks.
QString StoredLines(const QString& shown) {
    // Pairs are reduced to LF before each LF is widened; without the first step a text that
    // already holds CR LF would come out as CR CR LF. "a\nb", 3 letters shown, becomes 4 letters
    // stored.
    QString text = shown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}
// The counterpart of StoredLines. ShowProjectLabel trims the padding first, because a CR left by a
// cut pair is recognised only as the very last letter.
QString ShownLines(const QString& stored) {
    QString text = stored;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\r')) text.chop(1);  // a line end cut in half
    return text;
}

// The texts are both display and data: listCommit reads the number back from the picked text. The
// entries lie within its limits of 10 and 500.
const char* const kPercentItems[] = {"500%", "200%", "150%", "100%", "75%", "50%", "25%", "10%"};
// Indexed by unit_: 0 is inches with four or five decimals, 1 is millimetres with three.
const char* const kFormats[] = {"#0.0000#", "###0.000"};

// Gives the first four bytes of a kernel table as an integer, or 0 when the kernel returns no
// table.
int32_t readTable(int n) {
    int32_t v = 0;
    if (const uint8_t* t = E_SysTable(n)) E_MemCopy(&v, t, 4);
    return v;
}

}  // namespace

PropOxlMain::PropOxlMain(shared::ModuleContext& ctx, ProjectModel& project)
    : DialogForm(ctx, QStringLiteral("PropOxlMain")), ctx_(ctx), project_(project) {}

QString PropOxlMain::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

// The number of stored length units in one millimetre: lengthText divides by it, and the commit
// methods multiply by it. With 100000 units to the millimetre, 0.3 mm is held as 30000.
double PropOxlMain::scale() const {
    return ctx_.settings().GetUnitScale();
}

void PropOxlMain::createControls() {
    setCaption(QStringLiteral("Project Properties"));
    setTag(QStringLiteral("10340"));
    // Ctrl+F1 is the form's whichever control has the focus: the form sees the keys first.
    KeyPreview = true;
    resize(forms::twipsToPixels(8160), forms::twipsToPixels(5760));
    setBorderStyle(3);  // fixed at the size it has now
    tabMain = forms::makeControl<forms::TabbedDialog>(*this, nullptr, "tabMain", {120, 120, 7920, 4920});
    tabMain->setTabs(2);
    for (int i = 0; i < 2; ++i) {
        picContainer[size_t(i)] = tabMain->container(i);
        picContainer[size_t(i)]->setObjectName(QStringLiteral("picContainer"));
        picContainer[size_t(i)]->setProperty("Index", i);
    }
    QWidget* general = picContainer[0];
    const struct {
        const char* caption;
        const char* tag;
    } labels[] = {{"Name:", "99914"},
                  {"Designer:", "10128"},
                  {"Remarks:", "34361"},
                  {"Password:", "10220"},
                  {"Confirm:", nullptr}};
    const double tops[] = {240, 720, 1200, 1920, 2400};
    for (int i = 0; i < 5; ++i) {
        lblFields[size_t(i)] =
            forms::makeControl<QLabel>(*this, general, "lblFields", {240, tops[i] + 30, 1500, 285},
                                       QString::fromLatin1(labels[i].caption), labels[i].tag);
        // The password boxes are narrower to leave room for the check box beside them: they end at
        // 1800 + 2400 = 4200 twips and the check box starts at 4440.
        const double width = i >= 3 ? 2400 : 5700;
        // Row 2 needs several lines, so it gets a plain text box of its own. txtFields[2]
        // therefore stays unset, and code that walks txtFields has to test each entry first.
        if (i == 2) {
            txtRemarks =
                forms::makeControl<QPlainTextEdit>(*this, general, "txtFields", {1800, tops[i], width, 600});
            txtRemarks->setProperty("Index", i);
            txtRemarks->setTabChangesFocus(true);
            continue;
        }
        txtFields[size_t(i)] =
            forms::makeControl<QLineEdit>(*this, general, "txtFields", {1800, tops[i], width, 330});
        txtFields[size_t(i)]->setProperty("Index", i);
        // The label keeps the password's hash, not the text: the password boxes take the whole typed text,
        // as the prompt that compares it does.
        if (i < 3) txtFields[size_t(i)]->setMaxLength(kFieldLength);
    }
    // Must come after the loop, which has just given this box the general limit of 255 letters.
    txtFields[1]->setMaxLength(kLabelTextLength);
    // The project name is only shown here; StoreProjectLabel does not read this box.
    txtFields[0]->setReadOnly(true);
    for (int i : {3, 4}) txtFields[size_t(i)]->setEchoMode(QLineEdit::Password);
    chkField = forms::makeControl<QCheckBox>(*this, general, "chkField", {4440, 1950, 3000, 300},
                                             QStringLiteral("Use &password"), "10314");

    QWidget* advanced = picContainer[1];
    lblUnits = forms::makeControl<QLabel>(*this, advanced, "lblUnits", {240, 210, 900, 285},
                                          QStringLiteral("Unit:"), "991360");
    cboUnits = forms::makeControl<QComboBox>(*this, advanced, "cboUnits", {1140, 180, 1800, 330});
    lblMode = forms::makeControl<QLabel>(*this, advanced, "lblMode", {3240, 210, 900, 285},
                                         QStringLiteral("Mode :"), "464");
    cboMode = forms::makeControl<QComboBox>(*this, advanced, "cboMode", {4140, 180, 1800, 330});
    Picture2 = forms::makeControl<QFrame>(*this, advanced, "Picture2", {240, 660, 2400, 3720});
    Picture2->setFrameShape(QFrame::StyledPanel);
    const char* const parts[] = {"",
                                 "Bus",
                                 "Wire",
                                 "Symbol Outline",
                                 "Symbol Text",
                                 "Pinout Text",
                                 "Component Description",
                                 "Component Name"};
    const char* const partNames[] = {"",           "imgBus",        "imgWire",  "imgCompOut",
                                     "imgSymText", "imgPinoutText", "imgCDesc", "imgCName"};
    // Buttons are numbered from 1 so that button r belongs to grid row r; entry 0 of the name
    // arrays is a placeholder. The last one starts at 90 + 6 * 510 = 3150 and ends at 3570, inside
    // the frame's 3720 twips.
    for (int r = 1; r <= 7; ++r) {
        imgParts[size_t(r)] = forms::makeControl<QToolButton>(*this, Picture2, partNames[r],
                                                              {120, 90 + (r - 1) * 510.0, 2160, 420},
                                                              QString::fromLatin1(parts[r]));
        imgParts[size_t(r)]->setAutoRaise(true);
        imgParts[size_t(r)]->setProperty("Index", 0);
    }
    ogrdSettings =
        forms::makeControl<forms::O2kGrid>(*this, advanced, "ogrdSettings", {2760, 660, 4920, 3720});
    cmdAccept = forms::makeControl<QPushButton>(*this, nullptr, "cmdAccept", {4740, 5160, 1560, 390},
                                                QStringLiteral("&Accept"), "997");
    cmdCancel = forms::makeControl<QPushButton>(*this, nullptr, "cmdCancel", {6480, 5160, 1560, 390},
                                                QStringLiteral("&Cancel"), "99915");
    // Qt's auto-default would let Enter, pressed in another field of a dialog, click one of these
    // buttons.
    cmdAccept->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    setCancelButton(cmdCancel);
}

void PropOxlMain::connectHandlers() {
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The signal also comes when code clears, fills or selects in the box. filling_ holds the
    // handler back during those steps, when the lists may be half built.
    connect(cboMode, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) cboMode_Click();
    });
    connect(cboUnits, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) cboUnits_Click();
    });
    connect(tabMain, &forms::TabbedDialog::Click, this, [this](int previous) { tabMain_Click(previous); });
    for (int r = 1; r <= 7; ++r)
        connect(imgParts[size_t(r)], &QToolButton::clicked, this, [this, r] { imgPart_Click(r); });
    // textEdited reports only the user's typing, not setText or clear. Any edit of the password
    // empties the confirmation, so it has to be typed again after the last change.
    connect(txtFields[3], &QLineEdit::textEdited, this, [this] { txtFields[4]->clear(); });
    for (auto& box : txtFields)
        if (box) box->installEventFilter(this);
    txtRemarks->installEventFilter(this);
    // The box takes what the label keeps, its line ends counted as stored (two each): an edit that would make
    // it longer is not taken, the text and the cursor stay as they were (no letter already there is cut).
    connect(txtRemarks, &QPlainTextEdit::textChanged, this, [this] {
        // The length is measured in stored form: 12 letters, a line break and 12 more show as 25
        // letters but store as 26, so the edit that reaches this is undone.
        const QString shown = txtRemarks->toPlainText();
        const qsizetype stored = StoredLines(shown).size();
        // The second test lets a text that is already too long be shortened or changed at equal
        // length; without it the user could not edit such a text down step by step.
        if (stored <= kLabelTextLength || stored <= StoredLines(remarksKept_).size()) {
            remarksKept_ = shown;
            return;
        }
        // Moves the cursor back by what the refused edit added. After one letter typed at position
        // 10 the cursor is at 11, the text grew by 1, and the result is 10 again.
        const int at = txtRemarks->textCursor().position() - int(shown.size() - remarksKept_.size());
        // setPlainText emits textChanged, which would run this handler again from within itself.
        const QSignalBlocker quiet(txtRemarks);
        txtRemarks->setPlainText(remarksKept_);
        QTextCursor cursor = txtRemarks->textCursor();
        cursor.setPosition(std::clamp(at, 0, int(remarksKept_.size())));
        txtRemarks->setTextCursor(cursor);
    });
    // Column 1 holds the ticks; toggles reported for other columns are ignored.
    connect(ogrdSettings, &forms::O2kGrid::CheckToggled, this, [this](int col, int row, bool on) {
        if (col == 1) checkChanged(row, on);
    });
    connect(ogrdSettings, &forms::O2kGrid::ListItemPick, this,
            [this](int, int col, int row) { listCommit(col, row); });
    // Enter ends the pick before the commit, because listCommit takes its value from the cell's
    // text and not from the key event.
    connect(ogrdSettings, &forms::O2kGrid::ListKeyPress, this, [this](int, int& key, int col, int row) {
        if (key == 13) {
            ogrdSettings->EndListPick();
            listCommit(col, row);
        }
    });
    connect(ogrdSettings, &forms::O2kGrid::EditEnd, this, [this](int col, int row) { textCommit(col, row); });
}

// The selection waits for a zero timer because a mouse click gives the focus first and then places
// the cursor, which would undo a selection made at once. The box is the timer's context, so the
// call is dropped if the box is destroyed before it runs.
bool PropOxlMain::eventFilter(QObject* watched, QEvent* event) {
    // A text box taking the focus selects its whole text.
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(watched))
            QTimer::singleShot(0, lines, &QPlainTextEdit::selectAll);
    }
    return DialogForm::eventFilter(watched, event);
}

// The order matters: fonts come first because the grid's column widths are measured from its font,
// and the captions fill the combo boxes whose first entries FormUpdate selects.
void PropOxlMain::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    centreOnScreen();
    LocaliseCaptions();
    FormUpdate();
}

void PropOxlMain::Form_KeyUp(int& KeyCode, int& Shift) {
    if (KeyCode == 112 && Shift == 2) ctx_.platform().help().showTopic(this, ctx_.helpFile, ctx_.helpContext);
}

void PropOxlMain::LocaliseCaptions() {
    tabMain->setTabCaption(0, msg("General", "991463"));
    tabMain->setTabCaption(1, msg("Advanced", "10341"));
    // Called directly so that the page not in front is disabled from the start, without waiting
    // for a tab click.
    tabMain_Click(0);
    // Clearing a combo box and adding its first item both move the current index. The order of the
    // items is fixed by their use: the index becomes mode_ (0 dimension, 1 percentage) or unit_ (0
    // inches, 1 millimetres).
    filling_ = true;
    cboMode->clear();
    cboMode->addItem(msg("Dimension", "15566"));
    cboMode->addItem(msg("Percentage", "10342"));
    cboUnits->clear();
    cboUnits->addItem(msg("Inches", "2732"));
    cboUnits->addItem(msg("Millimeters", "39127"));
    filling_ = false;
    const QString tips[] = {QString(),
                            msg("Bus", "99265"),
                            msg("Wire", "991404"),
                            msg("Symbol Outline", "10343"),
                            QStringLiteral("Symbol Text"),
                            msg("Pinout Text", "991045"),
                            msg("Component Description", "3745"),
                            msg("Component Name", "99467")};
    for (int r = 1; r <= 7; ++r) {
        imgParts[size_t(r)]->setToolTip(tips[r]);
        imgParts[size_t(r)]->setText(tips[r]);
    }
}

// The argument is the tab just left and is not needed. Disabling the hidden page keeps its
// controls from taking the focus or answering to their shortcut letters.
void PropOxlMain::tabMain_Click(int) {
    const int current = tabMain->Tab();
    for (int i = 0; i < 2; ++i) picContainer[size_t(i)]->setEnabled(i == current);
}

// Copies 64 bytes, sixteen 4-byte sizes; with no table from the kernel the sizes held so far stay.
// The factors turn millimetres into the shown unit, so their order must match the items of
// cboUnits.
void PropOxlMain::LoadSizeTable() {
    if (const uint8_t* t = E_SysTable(15)) E_MemCopy(sizeTable_.data(), t, 64);
    unitFactor_ = {1.0 / 25.4, 1.0};
    unitSuffix_ = {QStringLiteral("\""), QStringLiteral("mm")};
}

// Besides being shown, this text serves as a key: the commit methods compare cell texts with it to
// tell whether a value was changed. With 100000 units to the millimetre, 30000 gives 0.3 / 25.4 =
// 0.01181" or 0.300mm. Changing a format or suffix therefore affects those comparisons too.
QString PropOxlMain::lengthText(int32_t value) const {
    const size_t u = size_t(std::clamp(unit_, 0, 1));
    return compat::Format(value / scale() * unitFactor_[u], QString::fromLatin1(kFormats[u])) +
           unitSuffix_[u];
}

// The size table has to be loaded before rows 3 to 7 take its first entry as their starting value;
// rows 1 and 2 start from kernel tables of their own. All ticks are cleared, and each percentage
// starts at 100, a factor of 1.
void PropOxlMain::FormUpdate() {
    values_[1] = readTable(13);
    values_[2] = readTable(14);
    LoadSizeTable();
    ShowProjectLabel();
    for (int r = 3; r <= 7; ++r) values_[size_t(r)] = sizeTable_[0];
    percent_.fill(100.0f);
    change_.fill(false);
    SetupSettingsGrid();
    FillSettingsGrid();
    filling_ = true;
    cboMode->setCurrentIndex(0);
    cboUnits->setCurrentIndex(0);
    filling_ = false;
    // filling_ kept the selections above from running the handlers, so they are called here to set
    // mode_ and unit_ and to refill the grid to match.
    cboMode_Click();
    cboUnits_Click();
}

void PropOxlMain::ShowProjectLabel() {
    const ProjectLabel& label = project_.state().Label;
    txtFields[0]->setText(project_.state().ProjectName);
    txtFields[1]->setText(TrimBlanks(label.Description));
    // Set before the box is filled: the textChanged handler compares the new text with
    // remarksKept_ and would otherwise measure a long stored remark against an older text and
    // refuse it.
    remarksKept_ = ShownLines(TrimBlanks(label.Revision));
    txtRemarks->setPlainText(remarksKept_);
    // The label keeps only a hash of the password: both boxes start empty.
    txtFields[3]->clear();
    txtFields[4]->clear();
    chkField->setChecked(label.PasswordFlag != 0);
}

// Lays out one header row and seven quantity rows. The tick and value columns get widths measured
// from the font, and the first column takes the rest, at least 600 twips. A viewport without a
// width yet counts as 320 pixels.
void PropOxlMain::SetupSettingsGrid() {
    forms::O2kGrid& g = *ogrdSettings;
    g.ClearCells();
    g.setCols(3);
    g.setFixedCols(0);
    g.setRows(8);
    g.setTextMatrix(0, 0, msg("Quantity", "10344"));
    g.setTextMatrix(0, 1, msg("Change", "99403"));
    g.setTextMatrix(0, 2, msg("Value", "991381"));
    const QString rows[] = {QString(),
                            msg("Bus width", "99274"),
                            msg("Wire width", "991407"),
                            msg("Symbol outline", "10343"),
                            msg("Symbol text", "10345"),
                            msg("Pinout text", "991045"),
                            msg("Component description", "3745"),
                            msg("Component name", "99467")};
    for (int r = 1; r <= 7; ++r) g.setTextMatrix(r, 0, rows[r]);
    const QFontMetrics fm(g.font());
    const int w1 = int(forms::pixelsToTwips(
        std::max(fm.horizontalAdvance(QStringLiteral("WWW")), fm.horizontalAdvance(g.TextMatrix(0, 1))) +
        16));
    const int w2 = int(forms::pixelsToTwips(fm.horizontalAdvance(QStringLiteral("WWWWWWWWW")) + 12));
    const int total = int(forms::pixelsToTwips(g.viewport()->width() > 0 ? g.viewport()->width() : 320));
    g.setColWidth(1, w1);
    g.setColWidth(2, w2);
    g.setColWidth(0, std::max(600, total - w1 - w2 - 30));
}

// List 1 holds the table sizes as text in the current unit, list 2 the percentages. Each entry of
// list 1 carries its index in sizeTable_, which listCommit relies on, and the list must be
// refilled when the unit changes or its texts no longer match lengthText.
void PropOxlMain::FillValueLists() {
    forms::O2kGrid& g = *ogrdSettings;
    g.setDropDownLists(2);
    g.ClearList(1);
    for (int i = 0; i < 16; ++i) g.AddListItem(1, lengthText(sizeTable_[size_t(i)]), i);
    g.ClearList(2);
    for (int i = 0; i < 8; ++i) g.AddListItem(2, QString::fromLatin1(kPercentItems[i]), i);
}

// Shows the held value of a row and chooses how it is entered: in percentage mode each row picks
// from list 2; in dimension mode bus and wire width are typed freely, and rows 3 to 7 use list 1.
// The row's tick is passed along with the cell kind.
void PropOxlMain::setupValueCell(int r) {
    forms::O2kGrid& g = *ogrdSettings;
    const bool on = change_[size_t(r)];
    if (mode_ == 1) {
        g.setTextMatrix(r, 2, compat::Format(percent_[size_t(r)], u"0.00") + u'%');
        g.setCellKind(r, 2, forms::O2kGrid::CellKind::List, on, 2);
    } else {
        g.setTextMatrix(r, 2, lengthText(values_[size_t(r)]));
        if (r <= 2)
            g.setCellKind(r, 2, forms::O2kGrid::CellKind::Edit, on);
        else
            g.setCellKind(r, 2, forms::O2kGrid::CellKind::List, on, 1);
    }
}

// Rebuilds the cells from the held arrays, so ticks and values survive a change of mode or unit.
// The grid is hidden meanwhile to avoid showing the steps in between.
void PropOxlMain::FillSettingsGrid() {
    forms::O2kGrid& g = *ogrdSettings;
    g.setVisible(false);
    FillValueLists();
    g.SetCheckColumn(1, true);
    for (int r = 1; r <= 7; ++r) g.setCellChecked(1, r, change_[size_t(r)]);
    for (int r = 1; r <= 7; ++r) setupValueCell(r);
    g.setVisible(true);
}

// An index of -1, meaning nothing selected, counts as dimension mode. The unit has no bearing on
// percentages, so its box is disabled for them.
void PropOxlMain::cboMode_Click() {
    mode_ = std::max(0, cboMode->currentIndex());
    cboUnits->setEnabled(mode_ == 0);
    FillSettingsGrid();
}

// In percentage mode only the unit is noted; cboMode_Click refills the grid when the user returns
// to dimensions.
void PropOxlMain::cboUnits_Click() {
    unit_ = std::max(0, cboUnits->currentIndex());
    if (mode_ == 0) FillSettingsGrid();
}

void PropOxlMain::imgPart_Click(int row) {
    ogrdSettings->setRow(row);
    ogrdSettings->setCol(1);
    ogrdSettings->setFocus();
}

// Row 0 is the header and has no value. The cell is set up again because its kind depends on the
// tick.
void PropOxlMain::checkChanged(int row, bool on) {
    if (row < 1 || row > 7) return;
    change_[size_t(row)] = on;
    setupValueCell(row);
}

// Takes over the value of a list cell. What the cell shows is rewritten from the held value at the
// end, so an entry out of range is seen corrected.
void PropOxlMain::listCommit(int col, int row) {
    if (col != 2 || row < 1 || row > 7) return;
    double v = compat::ValLocale(ogrdSettings->TextMatrix(row, col));
    if (mode_ == 1) {
        // An entry of 600 becomes 500. Passing the number through the two-decimal format makes the
        // held value equal the shown one: 33.333 is held as 33.33.
        v = std::clamp(v, 10.0, 500.0);
        v = compat::ValLocale(compat::Format(v, u"##.00"));
        percent_[size_t(row)] = float(v);
        ogrdSettings->setTextMatrix(row, col, compat::Format(v, u"##.00") + u'%');
    } else {
        // The text as shown is the held width, and a width picked from the list is that entry of the size
        // table, every digit: 0.3 mm shows in inches as 0.01181", which read back would be 29997, not 30000.
        const QString text = ogrdSettings->TextMatrix(row, col);
        int entry = -1;
        if (text != lengthText(values_[size_t(row)])) {
            // The picked index is tried first because two sizes may round to the same text, and a
            // search by text alone would take the first of them. The index counts only if its text
            // matches the cell, since the list may still point at an earlier pick.
            const int picked = ogrdSettings->ListIndex(1);
            if (picked >= 0 && picked < 16 && text == lengthText(sizeTable_[size_t(picked)])) entry = picked;
            for (int i = 0; i < 16 && entry < 0; ++i)
                if (text == lengthText(sizeTable_[size_t(i)])) entry = i;
            if (entry >= 0) {
                values_[size_t(row)] = sizeTable_[size_t(entry)];
            } else {
                // Reached only by a text that matches no table entry. With 100000 units to the
                // millimetre, 0.5 in inches gives 0.5 * 100000 * 25.4 = 1270000, and the limits
                // below stand for 0.0001 and 10 inches.
                v = v * scale() / unitFactor_[size_t(std::clamp(unit_, 0, 1))];
                v = std::clamp(v, 254.0, 25400000.0);
                values_[size_t(row)] = compat::Nearest(v);
            }
        }
        ogrdSettings->setTextMatrix(row, col, lengthText(values_[size_t(row)]));
    }
}

// Handles typed lengths, so it does nothing in percentage mode. Whatever the outcome, the cell
// ends up showing the held value, which also discards text entered for rows 3 to 7 here.
void PropOxlMain::textCommit(int col, int row) {
    if (col != 2 || row < 1 || row > 7 || mode_ != 0) return;
    // The text as shown changes nothing: a width is never read back from its rounded display.
    if (ogrdSettings->TextMatrix(row, col) == lengthText(values_[size_t(row)])) return;
    const double v = compat::ValLocale(ogrdSettings->TextMatrix(row, col)) * scale() /
                     unitFactor_[size_t(std::clamp(unit_, 0, 1))];
    // Bus and wire widths keep the options' limit: a width outside it is refused, the held one shown again.
    if (row <= 2) {
        if (v >= kLeastBusWireWidth && v <= kMostBusWireWidth)
            values_[size_t(row)] = compat::Nearest(v);
        else
            ctx_.ui().beep();
    }
    ogrdSettings->setTextMatrix(row, col, lengthText(values_[size_t(row)]));
}

// Hands over all seven rows with their ticks; Mode tells whether the value or the factor is meant.
// A percentage of 50 becomes a factor of 0.5, and in dimension mode the factors are 1. The two
// update messages go out even if some items failed.
void PropOxlMain::SetDiagramProp() {
    DiagramChange c;
    c.Mode = mode_;
    for (int r = 1; r <= 7; ++r) {
        c.Value[size_t(r)] = values_[size_t(r)];
        c.Factor[size_t(r)] = mode_ == 1 ? double(percent_[size_t(r)]) / 100.0 : 1.0;
        c.Change[size_t(r)] = change_[size_t(r)];
    }
    const QStringList failures = ApplyDiagramChange(c);
    if (!failures.isEmpty())
        shared::ShowInfoText(ctx_, msg("The following items could not be changed:", "") +
                                       QStringLiteral("\r\n") + failures.join(QStringLiteral("\r\n")));
    project_.host().SendIfLoaded(QStringLiteral("O2KSCHED"), QStringLiteral("O2KSCHED,UP"));
    project_.host().SendIfLoaded(QStringLiteral("O2KSPCED"), QStringLiteral("O2KSPCED,UP"));
}

// Returns false, with the label untouched, when a password is wanted but none is typed or stored.
// Otherwise it updates the label in memory only; writing it is left to the caller, which learns
// through changed whether that is needed.
bool PropOxlMain::StoreProjectLabel(bool& changed) {
    ProjectLabel& label = project_.state().Label;
    const ProjectLabel before = label;
    const QString typed = txtFields[3]->text();
    const bool stored = label.HashMarker == 1 || !label.Password.trimmed().isEmpty();
    const bool use = chkField->isChecked();
    if (use && typed.trimmed().isEmpty() && !stored) return false;  // nothing to ask for
    label.Description = FixedText(txtFields[1]->text(), 25);
    label.Revision = FixedText(StoredLines(txtRemarks->toPlainText()), 25);
    // Clearing the check box removes the stored password as well. With the box ticked and nothing
    // but blanks typed, the stored password stays in use.
    if (!use) {
        SetLabelPassword(label, QString());
        label.PasswordFlag = 0;
    } else {
        if (!typed.trimmed().isEmpty()) SetLabelPassword(label, typed);
        label.PasswordFlag = -1;
    }
    // The whole records are compared byte by byte, and a typed password counts as a change even
    // where the bytes come out equal.
    changed = label.toBytes() != before.toBytes() || !typed.isEmpty();
    return true;
}

// All checks come before the first change, so a refusal leaves the project as it was and the
// dialog open with the focus on the box concerned.
void PropOxlMain::cmdAccept_Click() {
    const auto refuse = [this] {
        ctx_.ui().msgBox(QStringLiteral("Password confirmation is incorrect!"),
                         ui::mb::Critical | ui::mb::SystemModal, QStringLiteral("Password"));
        txtFields[4]->setFocus();
    };
    if (txtFields[3]->text() != txtFields[4]->text()) return refuse();
    // The label keeps its texts, the password's too, in 8-bit letters: a letter it has no byte for is named
    // and nothing is stored, never a "?" in its place.
    const struct {
        QWidget* box;
        QString text;
        QString keeper;
    } typed[] = {{txtFields[1], txtFields[1]->text(), msg("Designer:", "10128")},
                 {txtRemarks, txtRemarks->toPlainText(), msg("Remarks:", "34361")},
                 {txtFields[3], txtFields[3]->text(), msg("Password:", "10220")}};
    for (const auto& t : typed) {
        // The box captions double as names in the message, so "Designer:" is passed on as
        // "Designer".
        QString keeper = t.keeper.trimmed();
        if (keeper.endsWith(u':')) keeper.chop(1);
        if (shared::RefuseLettersNotKept(ctx_, t.text, QString(), keeper.trimmed(),
                                         project_.state().MsgBoxTitle)) {
            t.box->setFocus();
            return;
        }
    }
    // A copy from before the edit, put back if writing fails, so that the project state does not
    // keep a label that was not written.
    const ProjectLabel kept = project_.state().Label;
    bool labelChanged = false;
    if (!StoreProjectLabel(labelChanged)) return refuse();
    SetDiagramProp();
    bool anything = labelChanged;
    // A ticked row counts as a change by itself, even if its value was left as it was.
    for (int r = 1; r <= 7; ++r) anything = anything || change_[size_t(r)];
    if (labelChanged && !WriteProjectLabel(project_.state().Label)) {
        project_.state().Label = kept;
        ctx_.ui().msgBox(msg("Can't create/write to file: ", "99335") + QStringLiteral("DBLABEL"),
                         ui::mb::Exclamation | ui::mb::SystemModal, project_.state().MsgBoxTitle);
    }
    if (anything) project_.SetProjectChanged(-1);
    ctx_.forms().unload(*this);
}

void PropOxlMain::cmdCancel_Click() {
    ctx_.forms().unload(*this);
}

}  // namespace oxl::main
