// The temperature list dialog.
#include "spice/analysis/SPICTEMP.h"

#include <QKeyEvent>

#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/spicedata/records.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

SPICTEMP::SPICTEMP(shared::ModuleContext& ctx, SpiceModule& m)
    : DialogForm(ctx, QStringLiteral("SPICTEMP")), ctx_(ctx), m_(m) {}

void SPICTEMP::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(5400), forms::twipsToPixels(2300));
    setBorderStyle(3);
    F_NodeFrame = makeControl<QGroupBox>(*this, nullptr, "F_NodeFrame", {120, 60, 5160, 1500});
    F_NodeDescL = makeControl<QLabel>(*this, F_NodeFrame, "F_NodeDescL", {120, 240, 4900, 285},
                                      QStringLiteral("Temperature  vector (C\u00B0):"), "34292");
    F_NodeDesc = makeControl<QLineEdit>(*this, F_NodeFrame, "F_NodeDesc", {120, 560, 4900, 330});
    Label1 = makeControl<QLabel>(*this, F_NodeFrame, "Label1", {120, 1000, 4900, 285},
                                 QStringLiteral("input format: t1,t2,.....tn"), "34139");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {2580, 1700, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {4020, 1700, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // Enter in the text box should parse the list, as F_NodeDesc_KeyPress does, and not press
    // Accept or Cancel.
    F_Accept->setAutoDefault(false);
    F_Cancel->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
    F_NodeDesc->installEventFilter(this);
}

void SPICTEMP::connectHandlers() {
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    // Any edit counts as typed, a deletion or a paste as well as a key that gives a character.
    connect(F_NodeDesc, &QLineEdit::textEdited, this, [this] { TextTyped = 1; });
}

// Turns Qt key events into character codes for F_NodeDesc_KeyPress, which takes the code by
// reference and sets it to 0 to swallow the key. Keys that give no printable character, such as
// the arrows, keep code 0 and go on to the box untouched. Losing the focus is only observed, and
// the event is passed on.
bool SPICTEMP::eventFilter(QObject* watched, QEvent* event) {
    if (watched == F_NodeDesc) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            int code = 0;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                code = 13;
            else if (k->key() == Qt::Key_Backspace)
                code = 8;
            else if (!k->text().isEmpty() && k->text()[0].isPrint())
                code = k->text()[0].unicode();
            if (code != 0) {
                F_NodeDesc_KeyPress(code);
                if (code == 0) return true;  // swallowed
            }
        } else if (event->type() == QEvent::FocusOut) {
            F_NodeDesc_LostFocus();
        }
    }
    return DialogForm::eventFilter(watched, event);
}

void SPICTEMP::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    LoadTemperatures();
    m_.DialogOpening = false;
}

void SPICTEMP::Form_Activate() {
    // Activation happens again whenever the user returns to the window. Reloading only while
    // DialogOpening is set keeps such a return from overwriting a list that is still being typed.
    if (!m_.DialogOpening) return;
    LoadTemperatures();
    m_.DialogOpening = false;
}

// Rewrites the box from the module's list, so {27, 85} appears as "27, 85". Setting the text from
// code does not raise textEdited, so this does not mark the box as typed.
void SPICTEMP::ShowTemperatures() {
    QStringList parts;
    for (double t : m_.Temperatures) parts << compat::ExactDecimal(t);
    F_NodeDesc->setText(parts.join(QStringLiteral(", ")));
}

void SPICTEMP::ParseTemperatures() {
    std::vector<double> list;
    const QString text = F_NodeDesc->text();
    // Each temperature read as every value of the editor is ("1 2" or "abc" is none); an empty one is 0. A
    // list with one that is no value is refused whole: the list kept comes back into the box.
    bool refused = false;
    // Splitting an empty text would still give one empty field and so a list of {0}; the test
    // makes an emptied box an empty list instead. Empty fields elsewhere do count: "25,50," gives
    // 25, 50 and 0. The comma is the separator here, so "1,5" is two temperatures and not a
    // decimal.
    if (!text.isEmpty())
        for (const QString& field : text.split(u',')) {
            const shared::ValueReading reading = shared::ReadValueText(field, false);
            refused = refused || !reading.refusal.isEmpty();
            list.push_back(reading.value);
        }
    if (refused)
        ctx_.ui().beep();
    else
        m_.Temperatures = list;
    ShowTemperatures();
}

// Replaces the module's list with the one stored in the design, dropping whatever was parsed but
// not saved. A failed read leaves an empty list, not a partly filled one.
void SPICTEMP::LoadTemperatures() {
    setCaption(ctx_.settings().Message(QStringLiteral("Simulation Tempertures"), QStringLiteral("34259")));
    int32_t status = 1;
    m_.Temperatures.clear();
    spicedata::ReadTemperatures(status, m_.Temperatures);
    if (status != 0) m_.Temperatures.clear();
    ShowTemperatures();
}

void SPICTEMP::F_NodeDesc_KeyPress(int& KeyAscii) {
    TextTyped = 1;
    if (KeyAscii == 13) {
        // Zeroing the code makes eventFilter swallow Enter, so neither the box nor the dialog acts
        // on it as well.
        KeyAscii = 0;
        ParseTemperatures();
    }
}

void SPICTEMP::F_NodeDesc_LostFocus() {
    // A box the user has not edited is not parsed, so just passing through it leaves the module's
    // list as it was read.
    if (TextTyped == 1) ParseTemperatures();
}

void SPICTEMP::F_Accept_Click() {
    // Clicking the button takes the focus from the box: a typed list is parsed first.
    F_NodeDesc_LostFocus();
    int32_t status = 1;
    spicedata::SaveTemperatures(status, m_.Temperatures);
    if (status != 0) {
        // The design keeps its old list; the dialog stays open so nothing typed is lost.
        ctx_.ui().msgBox(QStringLiteral("Can't save the temperatures (!STEMPS)"), ui::mb::Exclamation,
                         QStringLiteral("Oxlen 2000"));
        return;
    }
    hide();
}

void SPICTEMP::F_Cancel_Click() {
    // Nothing is written to the design here. The next load reads the stored list into
    // m_.Temperatures again.
    hide();
}

void SPICTEMP::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

}  // namespace oxl::spice
