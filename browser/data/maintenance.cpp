#include "browser/data/maintenance.h"

#include "browser/data/browser_state.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/services/module_state.h"

namespace oxl::browser {

bool IsModuleBusy(BrowserState&, const QString& key) {
    shared::AppState state;
    if (!shared::ParseModuleStateText(shared::KernelString(key), state)) return false;
    return state.anyBusy();
}

void DeleteFromPartLibrary(int32_t& failed, const QString& path, const QString& name) {
    failed = 1;
    const int32_t lib = E_OpenLibrary(compat::toAnsi(path).constData(), "OxlenDLL20", -1);
    if (lib <= 0) return;
    const QByteArray n = compat::toAnsi(name);
    if (E_OpenLibToRead(lib, n.constData()) > 0 && E_DeleteLibObject(lib, n.constData()) != 0) failed = 0;
    E_CloseLibrary(lib);
}

}  // namespace oxl::browser
