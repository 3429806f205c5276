// Saving the netlist as a circuit or subcircuit file.
#include "spice/dialogs/SPICSAVE.h"

#include <QDir>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/files.h"
#include "shared/services/letters.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/subindex.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace sd = spicedata;

namespace {
// Kind 0 is a circuit and any other value a subcircuit. The suggested file name and the check in
// HasSaveExtension both use this, so the suggestion passes the check.
const char* extensionOf(int32_t kind) {
    return kind == 0 ? ".CIR" : ".SBC";
}
}  // namespace

// Takes off the extension, then everything up to the last separator. For "D:AMP.SBC" the cut is at
// the colon, index 1, and "AMP" remains. With no separator the cut stays -1 and the name starts at
// 0.
QString SubcircuitNameOfPath(const QString& path) {
    const qsizetype ext = path.lastIndexOf(QLatin1String(".SBC"), -1, Qt::CaseInsensitive);
    const QString before = ext >= 0 ? path.left(ext) : path;
    qsizetype cut = -1;
    for (QChar c : {u'\\', u'/', u':'}) cut = std::max(cut, before.lastIndexOf(c));
    // The name is the file's base name as the user typed it.
    return before.mid(cut + 1);
}

bool HasSaveExtension(const QString& path, int32_t kind) {
    const QString ext = QString::fromLatin1(extensionOf(kind));
    // The extension ends the name ("A.CIR.TXT" is no circuit file) and a name stands before it.
    if (!path.endsWith(ext, Qt::CaseInsensitive)) return false;
    const QString before = path.left(path.size() - ext.size());
    qsizetype cut = -1;
    for (QChar c : {u'\\', u'/', u':'}) cut = std::max(cut, before.lastIndexOf(c));
    // "A.CIR" leaves "A" with cut -1, and 0 < 1 holds. "C:\WORK\.CIR" leaves 8 characters with the
    // last separator at 7, so 8 < 8 fails and the nameless file is refused.
    return cut + 1 < before.size();
}

// Keeps the caller's NetlistSave by reference: the path and kind come in through it, and the
// comment, subcircuit name and answer go back the same way.
SPICSAVE::SPICSAVE(shared::ModuleContext& ctx, NetlistSave& save)
    : DialogForm(ctx, QStringLiteral("SPICSAVE")), ctx_(ctx), s_(save) {}

QString SPICSAVE::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICSAVE::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(6600), forms::twipsToPixels(2700));
    setBorderStyle(3);
    F_CirPan = makeControl<QGroupBox>(*this, nullptr, "F_CirPan", {120, 120, 6360, 700});
    F_OutComment = makeControl<QLineEdit>(*this, F_CirPan, "F_OutComment", {120, 280, 6120, 315});
    Frame3D1 = makeControl<QGroupBox>(*this, nullptr, "Frame3D1", {120, 900, 6360, 700},
                                      QStringLiteral("To file: "), "34296");
    F_File = makeControl<QLabel>(*this, Frame3D1, "F_File", {120, 300, 6120, 285});
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {3780, 1800, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {5220, 1800, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    for (QPushButton* b : {F_Accept.data(), F_Cancel.data()}) b->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICSAVE::connectHandlers() {
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
}

void SPICSAVE::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    if (s_.SaveKind == 0) {
        setCaption(msg("Saving OxSpice Circuit File", "34226"));
        F_CirPan->setTitle(msg("Circuit description comment: ", "3469"));
    } else {
        setCaption(msg("Saving OxSpice Subcircuit File", "34227"));
        F_CirPan->setTitle(msg("Subcircuit description comment: ", "34280"));
    }
    // A deep folder would push the file name out of the line: shortened in the middle, whole in the tip.
    forms::setElidedText(F_File, s_.SaveFilePath);
    // Starts as not accepted, so closing the window by other means than Accept counts as a cancel
    // in SaveNetlistAs.
    s_.DialogAccepted = false;
    F_OutComment->setText(s_.SaveComment);
}

// A refused comment leaves the dialog open and the shared record unchanged, with the cursor back
// in the comment box. Otherwise the record is filled before the form is unloaded, because
// SaveNetlistAs reads it afterwards.
void SPICSAVE::F_Accept_Click() {
    // The circuit file is written in 8-bit letters: a comment with others is named, never written as "?".
    if (shared::RefuseLettersNotKept(ctx_, F_OutComment->text(), QString(), msg("The comment", ""),
                                     windowTitle())) {
        F_OutComment->setFocus();
        return;
    }
    s_.SaveComment = F_OutComment->text();
    // Only a subcircuit gets a name; for a circuit file SubcircuitFileName stays empty.
    if (s_.SaveKind != 0) s_.SubcircuitFileName = SubcircuitNameOfPath(s_.SaveFilePath);
    s_.DialogAccepted = true;
    ctx_.forms().unload(*this);
}

void SPICSAVE::F_Cancel_Click() {
    s_.DialogAccepted = false;
    ctx_.forms().unload(*this);
}

void SPICSAVE::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

// Runs in order: find the default name and comment, ask for the file, show SPICSAVE, write the
// netlist. A cancel or error before the write returns false with no netlist written.
bool SaveNetlistAs(shared::ModuleContext& ctx, SpiceModule& m, int32_t kind) {
    auto msg = [&](const char* english, const char* number) { return shared::Msg(ctx, english, number); };
    NetlistSave save;
    save.SaveKind = kind;
    QString defaultName = m.DesignName.trimmed();
    // Reading the description makes another hierarchy current, so the user's one is kept here and
    // set again after that read and after the write.
    const int32_t keptHier = DB_CurHier();
    if (kind != 0) {
        // The subcircuit is the root of the recorded descent (the current circuit when there is none).
        int32_t hier = keptHier;
        if (!m.HierStack.empty()) {
            // The root is the last entry of the stack. If its name is not found in the hierarchy
            // map, the current hierarchy is used.
            const QByteArray name = compat::toAnsi(m.HierStack.back().HierName.trimmed());
            if (const int32_t h = OM_FindNameMask(DB_HierarchyMap(), name.constData(), 0, 0)) hier = h;
        }
        sd::SubcircuitDesc desc;
        int32_t status = 1;
        // status stays 1 when there is no valid hierarchy or it can't be made current, so those
        // cases end in the same error as a description that can't be read.
        if (hier > 0 && DB_SetCurHier(hier)) sd::ReadSubcircuitDesc(status, desc);
        // Set back before status is tested, so the error return also leaves the user's circuit
        // current.
        DB_SetCurHier(keptHier);
        if (status != 0) {
            QString path = QStringLiteral(" (");
            // Walks the stack from its end so the path reads from the root down: a stack of SUB,
            // TOP with current name AMP gives " (TOP->SUB->AMP).".
            for (auto it = m.HierStack.rbegin(); it != m.HierStack.rend(); ++it)
                path += it->HierName.trimmed() + QStringLiteral("->");
            ShowKernelError(ctx, m, 161, path + m.CurHierName.trimmed() + QStringLiteral(")."));
            return false;
        }
        defaultName = desc.Name.trimmed();
        save.SaveComment = desc.Description;
    }
    ui::FileDialogRequest req;
    req.kind = ui::FileDialogRequest::Kind::Save;
    req.defaultExt = kind == 0 ? QStringLiteral("CIR") : QStringLiteral("SBC");
    req.filter = kind == 0 ? QStringLiteral("Circuit files(*.CIR)|*.CIR")
                           : QStringLiteral("Subcircuit Files(*.SBC)|*.SBC");
    req.title =
        kind == 0 ? msg("Save OxSpice Circuit File", "34222") : msg("Save OxSpice Subcircuit File", "34223");
    req.fileName = defaultName + QString::fromLatin1(extensionOf(kind));
    req.initialFolder = kind == 0 ? sd::Folders().Work : sd::Folders().Subcircuits;
    req.flags = ui::cdl::HideReadOnly | ui::cdl::OverwritePrompt | ui::cdl::CreatePrompt;
    const std::optional<QString> chosen = ctx.ui().fileDialog(req);
    // A cancelled file dialog and a blank name both end the save without a message.
    if (!chosen || chosen->trimmed().isEmpty()) return false;
    // The path keeps its letter case (the file systems here tell cases apart).
    if (!HasSaveExtension(*chosen, kind)) {
        // A wrong extension is not corrected: the save ends here and has to be started again.
        ShowKernelError(ctx, m, 162, *chosen);
        return false;
    }
    save.SaveFilePath = *chosen;
    SPICSAVE& f = LoadFreshDialog<SPICSAVE>(ctx, ctx, save);
    ShowDialogAtEditor(ctx, f);
    // Reads the answer the dialog left in save, so the dialog must have closed by now.
    if (!save.DialogAccepted) return false;

    ShowStatusMessage(
        m, kind == 0 ? msg("Saving circuit ... ", "34225") : msg("Saving Subcircuit ... ", "34228"));
    sd::NetlistRequest request;
    request.Title = save.SaveComment;
    request.SubcircuitMode = kind != 0;
    // Empty for a circuit file; for a subcircuit it is the base name of the chosen file, which may
    // differ from the default name suggested above.
    request.SubcircuitName = save.SubcircuitFileName;
    sd::NetlistError error;
    int32_t status = 1;
    sd::WriteSpiceNetlistFile(status, request, save.SaveFilePath, error);
    DB_SetCurHier(keptHier);
    // A missing library subcircuit is told about, and the file is written all the same.
    if (error.Code != 0) ShowKernelError(ctx, m, error.Code, error.Text);
    // status alone decides whether the save failed. An error code with status 0 has been shown
    // above and still counts as saved.
    if (status != 0) {
        // A file error gets a message of its own, joining the error text with the reason in
        // brackets. Other failures show only the status line and the beep.
        if (!error.FileError.isEmpty())
            shared::ShowWriteError(ctx, QStringLiteral("%1 (%2)").arg(error.Text, error.FileError),
                                   error.FileError);
        ShowStatusMessage(
            m, kind == 0 ? msg("Circuit save failed", "3472") : msg("Subcircuit Save failed", "34286"));
        ctx.ui().beep();
        return false;
    }
    if (kind == 0) {
        ShowStatusMessage(m, msg("Circuit saved OK ", "3473"));
        return true;
    }
    ShowStatusMessage(m, msg("SubCircuit Saved O.K. ", "34287"));
    // Asked only once the subcircuit file is written. Neither the answer nor the rebuild changes
    // the result, which stays true.
    if (ctx.ui().msgBox(msg("Building Spice Subcircuit References ...", "3372") + u'?',
                        ui::mb::YesNo | ui::mb::Question, m.FunctionSetCaption) == ui::Answer::Yes) {
        std::vector<sd::SubcircuitIndexRec> index;
        int32_t st = 1;
        sd::BuildSubcircuitIndex(st, sd::Folders().Subcircuits, true, index);
    }
    return true;
}

}  // namespace oxl::spice
