/*
 * Shows the circuit tree in a small window kept on top. ShowHierStructure loads the form, whose
 * load step reads the host's stack before it builds the tree, then shows it and applies the saved
 * frame last. Between load and show that frame waits in pendingPlace_. Resizing keeps the window
 * at or above a least size and lets the tree fill it, and the placement is saved when the window
 * is asked to unload.
 */
#include "shared/designinfo/frmHierStructure.h"

#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "shared/designinfo/saved_frame.h"
#include "shared/modal.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::designinfo {

namespace {
constexpr double kMinSize = 3000;  // twips, either way
}

// The base class is built first, so host is still valid there; hostRef_ takes it over before host_
// is bound to it, which depends on their order in the class.
frmHierStructure::frmHierStructure(std::shared_ptr<HierTreeHost> host)
    : WindowForm(host->context(), QStringLiteral("frmHierStructure")),
      hostRef_(std::move(host)),
      host_(*hostRef_) {}

void frmHierStructure::createControls() {
    resize(forms::twipsToPixels(4500), forms::twipsToPixels(5400));
    setCaption(QStringLiteral("Hierarchy Structure"));
    setTag(QStringLiteral("13490"));
    setBorderStyle(5);
    tvwHierStructure =
        forms::makeControl<forms::TreeView>(*this, nullptr, "tvwHierStructure", {0, 0, 4400, 5000});
    tvwHierStructure->setHeaderHidden(true);
    imgHier = new forms::ImageList(this);
    imgHier->setImageSize(16, 16);
    FillHierImages(*imgHier);
    KeyPreview = true;
    shared::KeepLeastFrameSize(*this, QSize(forms::twipsToPixels(kMinSize), forms::twipsToPixels(kMinSize)));
}

void frmHierStructure::DisplayCurHierStructure() {
    // The qualifier picks the free function; the bare name would find this method.
    designinfo::DisplayCurHierStructure(host_.context(), *tvwHierStructure, *imgHier, host_.StackTopName());
}

void frmHierStructure::Form_Load() {
    shared::ModuleContext& ctx = host_.context();
    shared::LocaliseFormFonts(ctx, *this);
    pendingPlace_ = SavedFrame(ctx, *this);
    host_.ReadHierStack();
    DisplayCurHierStructure();
    shared::SetTopmost(ctx, *this, true);
}

void frmHierStructure::Form_Activate() {
    shared::SetTopmost(host_.context(), *this, true);
}

void frmHierStructure::Form_Resize() {
    if (windowState() == forms::WindowState::Minimised) return;
    // Told to the window manager too (once the frame is known): a border drag stops at the least size.
    shared::KeepLeastFrameSize(*this, QSize(forms::twipsToPixels(kMinSize), forms::twipsToPixels(kMinSize)));
    if (width() < kMinSize || height() < kMinSize) {
        // A window of 2500 by 4000 twips becomes 3000 by 4000.
        moveForm(left(), top(), std::max(width(), kMinSize), std::max(height(), kMinSize));
        return;  // the snapped size raises its own resize
    }
    moveCtl(tvwHierStructure, 0, 0, scaleWidth(), scaleHeight());
}

void frmHierStructure::Form_KeyDown(int& KeyCode, int&) {
    if (KeyCode != os::vk::Escape) return;
    // Clearing the code consumes the key before the form goes away.
    KeyCode = 0;
    host_.context().forms().unload(*this);
}

void frmHierStructure::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) shared::ShowHelpTopic(host_.context());
}

void frmHierStructure::Form_QueryUnload(int&, forms::UnloadMode) {
    shared::SaveFormPlacement(host_.context(), *this);
}

void frmHierStructure::ApplySavedPlacement() {
    // Held on the screen: a place kept on another screen set-up comes back to the nearest edge.
    if (!pendingPlace_) return;
    const QRect r = *pendingPlace_;
    // Cleared so that the frame is applied once; showing a loaded window again leaves it where the
    // user put it.
    pendingPlace_.reset();
    shared::SetWindowFrame(host_.context(), *this, r);
}

frmHierStructure& ShowHierStructure(const std::shared_ptr<HierTreeHost>& host, QWidget* owner) {
    frmHierStructure& f = host->context().forms().load<frmHierStructure>(host);
    shared::ShowModeless(host->context(), f, owner, true);
    f.ApplySavedPlacement();
    return f;
}

}  // namespace oxl::designinfo
