// The SPICE editor's files: the netlist, raw and output files shown in the text viewer, and the
// temporary backup (Temp Save and Temp Load).
#include "spice/window/SPICMAIN.h"

#include "oxlkrn/kernel.h"
#include "platform/compat/file_errors.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/services/module_state.h"
#include "shared/spicedata/netlist.h"

namespace oxl::spice {

namespace {

// The results of a run the text viewer shows; a larger file is refused.
constexpr qint64 kMaxViewedFileBytes = qint64(2) << 30;

const shared::FamilyWindow::BackupTexts kBackupTexts{
    "Saving temporary backup",  "Temporary backup save failed", "Temporary backup saved OK",
    "Loading temporary backup", "Temporary backup load failed", "Temporary backup loaded OK"};
}  // namespace

int32_t SPICMAIN::ViewTextFile(const QString& path) {
    // Only a regular file, opened without waiting: a FIFO would block and a device never end.
    QString why;
    if (!compat::CanReadFileBounded(path, kMaxViewedFileBytes, &why)) {
        QString text = shared::Msg(ctx_, "Can't read file: ", "99365") + path;
        if (why != compat::file_errors::kFileNotFound) {
            text += QStringLiteral(" (%1)").arg(compat::ReadRefusalReason(path, why));
        }
        ctx_.ui().msgBox(text, 48, m_.ModuleTitle);
        return 1;
    }
    if (shared::IsModuleLoaded(ctx_, QStringLiteral("O2KSPCVR")))
        AP_SendCmd(QStringLiteral("O2KSPCVR"), QStringLiteral("O2KSPCVR,NF,") + path);
    else
        AP_Shell(QStringLiteral("O2KSPCVR"), 0, u'"' + path + u'"');
    return 0;
}

void SPICMAIN::M_FileViews_Click(int index) {
    if (DB_CurHier() < 1 || index < 0 || index > 2) return;
    const QString work = spicedata::Folders().Work;
    QString file;
    if (index == 0) {
        if (work.isEmpty()) {
            ShowStatusMessage(shared::Msg(ctx_, "Circuit save failed", "3472"), true);
            return;
        }
        file = compat::paths::join(work, QStringLiteral("OXSPICE.CIR"));
        if (!NetlistUpToDate) {
            ShowStatusMessage(shared::Msg(ctx_, "Saving circuit ... ", "34225"));
            spicedata::NetlistRequest request;
            request.Title = m_.DesignName + QStringLiteral(": (Netlist view)");
            request.FromStackTop = true;
            spicedata::NetlistError error;
            int32_t status = 1;
            spicedata::WriteSpiceNetlistFile(status, request, file, error);
            if (status != 0) {
                ShowStatusMessage(shared::Msg(ctx_, "Circuit save failed", "3472"), true);
                return;
            }
            ShowStatusMessage(shared::Msg(ctx_, "Circuit saved OK", "3473"));
        }
    } else {
        ui::FileDialogRequest r;
        r.kind = ui::FileDialogRequest::Kind::Open;
        r.defaultExt = index == 1 ? QStringLiteral("RAW") : QStringLiteral("OUT");
        r.filter = index == 1 ? QStringLiteral("Raw files(*.RAW)|*.RAW")
                              : QStringLiteral("Standard Output files(*.OUT)|*.OUT");
        r.title = index == 1 ? shared::Msg(ctx_, "Select OxSpice Raw File", "34379")
                             : shared::Msg(ctx_, "Select OxSpice Standard Output File", "34380");
        r.initialFolder = work;
        r.flags = ui::cdl::HideReadOnly;
        const std::optional<QString> chosen = ctx_.ui().fileDialog(r);
        if (!chosen || chosen->isEmpty()) return;
        file = *chosen;
    }
    ViewTextFile(file);
}

QString SPICMAIN::jobDir() {
    if (!JobDir.isEmpty()) return JobDir;
    const QString stored = ctx_.settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("JobDir"),
                                                       QStringLiteral("\\Oxlen 2000\\JOB"));
    return compat::paths::resolvePathNoCase(compat::paths::fromStored(stored));
}

void SPICMAIN::M_Tsave_Click() {
    if (m_.PickState != 0 || OperationState != 0 || !NoModuleBusy()) return;
    // The simulator's set-up and test points live in its engine until they are written into the design: with
    // the simulator loaded they go into the backup too, as into every save of the project.
    SaveTemporaryBackup(jobDir(), kBackupTexts, [this] {
        if (shared::IsModuleLoaded(ctx_, QStringLiteral("O2KSIM"))) mm::MM_SaveWork();
    });
}

void SPICMAIN::M_Tload_Click() {
    // Never while a module works on the design or a pick runs.
    if (!NoModuleBusy() || m_.PickState != 0 || OperationState != 0) return;
    if (!LoadTemporaryBackup(jobDir(), kBackupTexts)) return;
    // The loaded design differs from the project's file: the project-changed counter.
    const int32_t changed = 1;
    if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &changed, 4);
    shared::SendAppCommandAll(ctx_, QStringLiteral("UP"));
}

}  // namespace oxl::spice
