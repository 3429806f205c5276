// The simulator window's File menu work of its own: Temp Save and Temp Load, the print preview of the page
// and the copies of the view to the clipboard.
#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <array>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/sim_errors.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/family/page_drawing.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"

namespace oxl::mixsim {

// ---- temporary backup -------------------------------------------------------------------------------------

namespace {
const shared::FamilyWindow::BackupTexts kBackupTexts{
    "Saving Temporary Backup",  "Temporary Backup Save Failed", "Temporary Backup saved O.K",
    "Loading Temporary Backup", "Temporary Backup Load Failed", "Temporary Backup loaded O.K"};

// The hourglass while the kernel writes the whole design; the default pointer after.
struct HourglassPointer {
    HourglassPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassPointer() { QApplication::restoreOverrideCursor(); }
    HourglassPointer(const HourglassPointer&) = delete;
    HourglassPointer& operator=(const HourglassPointer&) = delete;
};
}  // namespace

void SIMMAIN::M_Tsave_Click() {
    if (PointerOperation != 0 || RepeatClick || !NoModuleBusy()) return;
    const HourglassPointer hourglass;
    SaveTemporaryBackup(JobDir, kBackupTexts, [] { mm::MM_SaveWork(); });
}

void SIMMAIN::M_TLoad_Click() {
    // Never during a pointer operation or while another module works on the design.
    if (PointerOperation != 0 || RepeatClick || !NoModuleBusy()) return;
    if (LoadTemporaryBackup(JobDir, kBackupTexts)) shared::SendAppCommandAll(ctx_, QStringLiteral("UP"));
}

// ---- print preview and screen copies ---------------------------------------------------------------------

void SIMMAIN::M_Print_Click() {
    shared::ShowContextHelp(ctx_, 1, 5, 0, 0);
    KRect r{};
    shared::PageContentsFrame(m_, r);
    if (r.x1 > r.x2 || r.y1 > r.y2) {
        ShowSimKernelError(ctx_, m_, 111, QString());
        return;
    }
    std::array<int32_t, 4> extents{r.x1 - 25400, r.y1 - 25400, r.x2 + 25400, r.y2 + 25400};
    shared::OxlPreview::ShowPreview(ctx_, *this, extents, windowTitle(), 0, 0, 0, 0);
    PrintDrawMode = 0;
}

void SIMMAIN::CopyScreen(bool block) {
    QImage image = ViewPicture->composed();
    if (block) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        view.DesignToPixel(view.BoxAnchorX, view.BoxAnchorY, ax, ay);
        view.DesignToPixel(view.BoxCornerX, view.BoxCornerY, bx, by);
        image = image.copy(QRect(QPoint(int(std::min(ax, bx)), int(std::min(ay, by))),
                                 QPoint(int(std::max(ax, bx)), int(std::max(ay, by)))));
    }
    QApplication::clipboard()->setImage(image);
}

}  // namespace oxl::mixsim
