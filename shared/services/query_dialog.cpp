/*
 * Asks the user for one value in a modal window and hands the answer back through the module
 * context, not through the window. QUERY loads the form, has prepare size and fill it, centres it
 * and waits in ShowModal; a click handler or Form_QueryUnload writes answer and index into
 * ctx.queryDialog, and QUERY copies them out once the window has closed. That state is shared by
 * the questions of one context, so a question overwrites the result of the one before. The mode
 * stored by prepare decides which input control Accept reads.
 */
#include "shared/services/query_dialog.h"

#include <QFontMetrics>
#include <QPointer>

#include "platform/compat/numbers.h"
#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/shr/tokenizer.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::shared {

namespace {

// The widest line of a text in a font, in twips; CR LF, CR and LF all end a line.
double widestLine(const QFont& font, const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFontMetrics fm(font);
    int widest = 0;
    for (const QString& line : lines.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return forms::pixelsToTwips(widest);
}

}  // namespace

Oxlquery::Oxlquery(ModuleContext& ctx) : DialogForm(ctx, QStringLiteral("Oxlquery")), ctx_(ctx) {}

void Oxlquery::createControls() {
    resize(forms::twipsToPixels(5655), forms::twipsToPixels(1950));
    setBorderStyle(3);
    lblPrompt = forms::makeControl<QLabel>(*this, nullptr, "lblPrompt", {60, 60, 4155, 1065});
    lblPrompt->setWordWrap(true);
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The three inputs share one rectangle and start hidden, so that only the one prepare shows
    // for its mode is seen.
    txtText = forms::makeControl<QLineEdit>(*this, nullptr, "txtText", {60, 1170, 5475, 315});
    cboCombo = forms::makeControl<QComboBox>(*this, nullptr, "cboCombo", {60, 1170, 5475, 315});
    cboCombo->setEditable(true);
    cboCombo->setInsertPolicy(QComboBox::NoInsert);
    cboDropdown = forms::makeControl<QComboBox>(*this, nullptr, "cboDropdown", {60, 1170, 5475, 315});
    txtText->hide();
    cboCombo->hide();
    cboDropdown->hide();
    cmdAccept = forms::makeControl<QPushButton>(*this, nullptr, "cmdAccept", {4320, 210, 1125, 345},
                                                QStringLiteral("Accept"), "99177");
    cmdCancel = forms::makeControl<QPushButton>(*this, nullptr, "cmdCancel", {4320, 690, 1125, 345},
                                                QStringLiteral("Cancel"), "99388");
    // A focused auto-default button takes Enter as a click on itself; with this off, Enter on
    // Cancel is left to Form_KeyPress and accepts.
    cmdAccept->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    setCancelButton(cmdCancel);
    KeyPreview = true;  // Enter accepts whatever control has the focus
}

void Oxlquery::connectHandlers() {
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

QWidget* Oxlquery::inputControl(int mode) const {
    if (mode == 2) return cboCombo;
    if (mode == 3) return cboDropdown;
    return txtText;
}

// The widest line's width over the label's, rounded, estimates the lines that wrapping adds. With
// 3 parts, a prompt 8000 wide, a label of 4035, lines of 240 and a box of 315, that is 3 + 2 + 3 =
// 8 lines and 8 * 240 + 315 = 2235. The screen test comes after the minimum of 2000, so on a low
// screen the result may be less.
int QueryDialogHeight(int promptParts, double promptWidth, double labelWidth, double lineHeight,
                      double textBoxHeight, double screenHeight) {
    const int wrapped = labelWidth > 0 ? compat::Nearest(promptWidth / labelWidth) : 0;
    const int lines = promptParts + wrapped + 3;
    int h = compat::Nearest(lines * lineHeight + textBoxHeight);
    if (h < 2000) h = 2000;
    if (screenHeight < h) h = compat::Nearest(screenHeight - 1200);
    return h;
}

void Oxlquery::FitToPrompt(int mode, const QString& prompt) {
    const forms::TwipRect label = forms::controlRect(lblPrompt);
    const double w = label.width - 120;
    shr::CommandTokenizer tokens;
    tokens.Parse(prompt, u"\r\n");
    // The prompt is measured in the font the label has at this moment, so fonts must be set before
    // this call or the height no longer fits.
    const QFont font = lblPrompt->font();
    const double tw = widestLine(font, prompt);
    const double lh = forms::pixelsToTwips(QFontMetrics(font).height());
    const double boxHeight = forms::controlRect(txtText).height;
    const double screenHeight = forms::pixelsToTwips(ctx_.platform().screenPixels().height());
    const int h = QueryDialogHeight(tokens.Count(), tw, w, lh, boxHeight, screenHeight);
    // A fixed border keeps the user from resizing the window, not the code.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    moveForm(left(), top(), width(), h);
    setFixedSize(size());
    const double inner = scaleHeight();
    // The label ends where the input begins, and 60 twips stay free below. With an inner height of
    // 1600 and a box of 315 the label runs from 60 to 1225 and the input from 1225 to 1540.
    moveCtl(lblPrompt, label.left, label.top, label.width, std::max(0.0, inner - boxHeight - 120));
    QWidget* input = inputControl(mode);
    const forms::TwipRect r = forms::controlRect(input);
    moveCtl(input, r.left, inner - boxHeight - 60, r.width, r.height);
}

void Oxlquery::prepare(const QString& caption, const QString& prompt, const QStringList& texts, int mode,
                       int index) {
    FitToPrompt(mode, prompt);
    setCaption(caption);
    ctx_.queryDialog.mode = mode;
    ctx_.queryDialog.answer.clear();
    const QString initial = texts.value(0);
    if (mode == 2 || mode == 3) {
        QComboBox* box = mode == 2 ? cboCombo : cboDropdown;
        box->clear();
        for (int i = 1; i < texts.size(); ++i) box->addItem(texts[i]);
        // On entry index counts from 0 (0 selects texts[1]), while cmdAccept_Click reports entries
        // from 1; an index out of range leaves the list without a selection.
        if (mode == 2)
            box->setEditText(initial);
        else
            box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
        box->show();
    } else {
        txtText->setText(initial);
        txtText->show();
    }
    lblPrompt->setText(prompt);
}

// Each case reads its control before hiding or clearing it, and the unload comes last, when the
// result is already in the context.
void Oxlquery::cmdAccept_Click() {
    auto& state = ctx_.queryDialog;
    switch (state.mode) {
        case 1:
            state.answer = txtText->text();
            txtText->hide();
            state.index = 0;
            break;
        case 2:
            state.answer = cboCombo->currentText();
            state.index = 0;
            cboCombo->hide();
            cboCombo->clear();
            break;
        case 3:
            state.answer = cboDropdown->currentIndex() >= 0 ? cboDropdown->currentText() : QString();
            // No selection is currentIndex -1, so accepting without a choice gives 0 and the first
            // entry gives 1.
            state.index = cboDropdown->currentIndex() + 1;
            cboDropdown->hide();
            cboDropdown->clear();
            break;
        default:
            // Any other mode answers from the text box; index 0 tells an accepted empty text from Cancel
            // here too.
            state.answer = txtText->text();
            txtText->hide();
            state.index = 0;
            break;
    }
    ctx_.forms().unload(*this);
}

void Oxlquery::cmdCancel_Click() {
    ctx_.queryDialog.answer.clear();
    ctx_.queryDialog.index = -1;
    ctx_.forms().unload(*this);
}

// An unload from code passes untouched, which keeps what cmdAccept_Click or cmdCancel_Click has
// just stored.
void Oxlquery::Form_QueryUnload(int&, forms::UnloadMode mode) {
    // The close box is a Cancel: the answer of a question the user dismissed is empty, never a value
    // left over from an earlier question.
    if (mode != forms::UnloadMode::Code) {
        ctx_.queryDialog.answer.clear();
        ctx_.queryDialog.index = -1;
    }
}

void Oxlquery::Form_Load() {
    LocaliseFormFonts(ctx_, *this);
}

void Oxlquery::Form_Activate() {
    SetTopmost(ctx_, *this, true);
}

void Oxlquery::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    cmdAccept_Click();
}

void Oxlquery::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) ShowHelpTopic(ctx_);
}

void SetForm(ModuleContext&, forms::FormBase& form) {
    form.centreOnScreen();
}

QString QUERY(ModuleContext& ctx, const QString& caption, const QString& prompt, QStringList& texts, int mode,
              int& index) {
    // texts[0] is written after the dialog closes, so an empty list gets that entry first.
    if (texts.isEmpty()) texts.append(QString());
    QPointer<Oxlquery> dialog(&ctx.forms().load<Oxlquery>(ctx));
    dialog->prepare(caption, prompt, texts, mode, index);
    SetForm(ctx, *dialog);
    ModalOptions options;
    options.place = ModalOptions::Place::AsDesigned;
    ShowModal(ctx, *dialog, options);
    // The window is gone (or going); what it answered lives in the context.
    texts[0] = ctx.queryDialog.answer;
    // After a Cancel texts[0] is empty too, the initial text being overwritten; only the index of
    // -1 tells this from an accepted empty text.
    index = ctx.queryDialog.index;
    return ctx.queryDialog.answer;
}

}  // namespace oxl::shared
