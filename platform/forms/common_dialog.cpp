/*
 * Copies the public fields into a request for the interaction service and takes the answer back.
 * ShowOpen and ShowSave differ only in the request's kind, so a caller fills the fields first and
 * reads FileName after a true result.
 */
#include "platform/forms/common_dialog.h"

#include <QFileInfo>

#include "platform/forms/form.h"
#include "platform/ui/interaction.h"

namespace oxl::forms {

CommonDialog::CommonDialog(FormBase& form, QObject* parent) : QObject(parent), ui_(form.host().ui()) {}
// ui_ is a reference, so the interaction service must outlive this object.
CommonDialog::CommonDialog(ui::Interaction& interaction, QObject* parent)
    : QObject(parent), ui_(interaction) {}

bool CommonDialog::ShowOpen() {
    return show(false);
}
bool CommonDialog::ShowSave() {
    return show(true);
}

QString CommonDialog::FileTitle() const {
    return QFileInfo(FileName).fileName();
}

bool CommonDialog::show(bool save) {
    ui::FileDialogRequest r;
    r.kind = save ? ui::FileDialogRequest::Kind::Save : ui::FileDialogRequest::Kind::Open;
    r.title = DialogTitle;
    r.initialFolder = InitDir;
    r.fileName = FileName;
    r.defaultExt = DefaultExt;
    r.filter = Filter;
    r.filterIndex = FilterIndex;
    r.flags = Flags;
    const auto chosen = ui_.fileDialog(r);
    cancelled_ = !chosen.has_value();
    // Leaving before the assignment keeps the proposed FileName after a cancel.
    if (cancelled_) return false;
    FileName = *chosen;
    return true;
}

}  // namespace oxl::forms
