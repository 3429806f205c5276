/*
 * Puts the library browser window behind a module object that other code starts, feeds and stops.
 * Load creates the window or brings the existing one forward, and the window's signals are passed
 * on as the module's own. Commands go straight to the window, while the folder and the drop data
 * go through the state object that both share, so these can be set before a window exists.
 */
#include "browser/clsOxlbrwsr.h"

#include "browser/data/browser_state.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/os/platform.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/module_state.h"

namespace oxl::browser {

clsOxlbrwsr::clsOxlbrwsr(os::Platform& platform) : state_(std::make_unique<BrowserState>(platform)) {}

clsOxlbrwsr::~clsOxlbrwsr() {
    if (mw_LibBrowser && state_->ctx.forms().isLoaded(*mw_LibBrowser)) {
        // The flag is set before the unload, so code running during it can already see the module
        // closing. Disconnecting first keeps signals sent while the window closes from reaching
        // this half-destroyed object.
        state_->ModuleClosing = true;
        mw_LibBrowser->disconnect(this);
        state_->ctx.forms().unload(*mw_LibBrowser);
    }
}

frmO32_LibBrowser* clsOxlbrwsr::window() const {
    return mw_LibBrowser.data();
}

void clsOxlbrwsr::setSeverPath(const QString& folder) {
    state_->ServerPathString = folder;
}

QString clsOxlbrwsr::severPath() const {
    return state_->ServerPathString;
}

// Returns true only once the window is loaded, has its data and is visible. Mode 0 shows it
// normal, 1 minimised; any other value leaves the window state alone, so 2 still activates the
// window and brings it to the front.
bool clsOxlbrwsr::Load(int iMode) {
    forms::FormRegistry& forms = state_->ctx.forms();
    if (!mw_LibBrowser || !forms.isLoaded(*mw_LibBrowser)) {
        frmO32_LibBrowser& w = forms.loadWith<frmO32_LibBrowser>(
            [this](frmO32_LibBrowser& f) {
                connect(&f, &frmO32_LibBrowser::NotifyClass, this,
                        [this](const QString& Aname, const QString& sCommand) {
                            emit NotifyServer(Aname, sCommand);
                        });
                connect(&f, &frmO32_LibBrowser::UploadDropData, this, [this] {
                    // The signal carries a snapshot, so a receiver that causes UploadList to
                    // change does not alter the list it is reading.
                    const std::vector<com::BwrSearchResult> copy = state_->UploadList;
                    emit LoadDropData(copy);
                });
            },
            *state_);
        mw_LibBrowser = &w;
        if (w.isUnloaded()) return false;
    } else if (!mw_LibBrowser->startupSucceeded()) {
        // A start-up that could not read its data is tried again on the next start.
        mw_LibBrowser->FormUpdate();
        // If the retry fails too, the window stays loaded but is not shown, and the next Load
        // tries again.
        if (mw_LibBrowser->startupSucceeded()) {
            mw_LibBrowser->SetupBrowserWindow();
            mw_LibBrowser->Form_Resize();
        }
    }
    frmO32_LibBrowser& w = *mw_LibBrowser;
    if (!w.startupSucceeded()) return false;
    w.show();
    if (!state_->ctx.forms().isLoadedAndVisible(w)) return false;
    if (iMode == 0) w.setWindowState(forms::WindowState::Normal);
    if (iMode == 1) w.setWindowState(forms::WindowState::Minimised);
    // The activation leaves the state just given: a browser started minimised stays minimised.
    state_->ctx.platform().activateWindowByTitle(w.windowTitle(), false);
    // Over the main window with the focus, also when the second click of the double click that started it
    // lands in the main window while the browser loads.
    if (iMode != 1) shared::BringToFront(w);
    if (shared::KernelString(QStringLiteral("ChkPathBrwsr")) == u"1")
        w.AP_ExeCmd(QStringLiteral("O2KBRWSR,UP"));
    return true;
}

// The first argument is ignored; a command arriving with no window is dropped, not queued.
void clsOxlbrwsr::NotifyMe(const QString&, const QString& sCommand) {
    if (!sCommand.isEmpty() && mw_LibBrowser) mw_LibBrowser->AP_ExeCmd(sCommand);
}

void clsOxlbrwsr::SetDropData(const std::vector<com::BwrSearchResult>& m_DropData) {
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    state_->ReceivedDropData = m_DropData;
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
}

void clsOxlbrwsr::ShutDown() {
    if (mw_LibBrowser) mw_LibBrowser->ShutDown();
}

std::shared_ptr<com::ModuleClass> CreateBrowserModule(os::Platform& platform) {
    return com::makeModule<clsOxlbrwsr>(platform);
}

}  // namespace oxl::browser
