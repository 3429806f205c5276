// The main window's project-properties actions and project hooks: the properties window, the aperture
// tables, the library compaction, the framing of new symbols, and what an open runs after loading a
// database (the older release's upgrade, this release's clean-up).
#include "main/project/OPTNSMB.h"
#include "main/project/POSTAPT.h"
#include "main/project/PropOxlMain.h"
#include "main/project/compaction.h"
#include "main/project/upgrade.h"
#include "main/settings/modaldialog.h"
#include "main/settings/sections.h"
#include "main/window/OXLPRJMAIN.h"
#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"
#include "shared/module_context.h"

namespace oxl::main {

void OXLPRJMAIN::Act_Projproperties() {
    if (CheckModulesBusy()) return;
    ShowContextHelp(3, 8);
    if (!project().CheckProjectPassword()) {
        if (!project().PasswordCancelled()) context().ui().beep();
        return;
    }
    PropOxlMain& window = context().forms().load<PropOxlMain>(context(), project());
    shared::ShowModeless(context(), window, this);
}

void OXLPRJMAIN::RefreshProjectProperties() {
    if (PropOxlMain* window = context().forms().find<PropOxlMain>()) window->FormUpdate();
}

void OXLPRJMAIN::Act_APTEdit() {
    POSTAPT& dialog = context().forms().loadNew<POSTAPT>(context(), store(), *this, aptDialog,
                                                         project().state().ProjectName);
    ShowModalDialog(context(), dialog, false, KernelMode::SettingsFile);
}

void OXLPRJMAIN::CompactProjectLibrary() {
    main::CompactProjectLibrary(project());
}

void OXLPRJMAIN::FrameSymbolAndPlace(int32_t symbolId) {
    int32_t status = 0;
    OPTNSMB(context()).FrameSymbolAndPlace(status, symbolId);
}

void OXLPRJMAIN::CleanUpProjectLibrary() {
    RemoveBulletSymbols();
}

void OXLPRJMAIN::UpgradeOlderDatabase() {
    ReadLibraryLists(context().settings(), store().libraryLists);
    LibrarySearch search;
    search.LibDir = store().folders.LibDir;
    search.Parts = store().libraryLists.DevLibs;
    search.Symbols = store().libraryLists.SchLibs;
    search.Packages = store().libraryLists.LayLibs;
    main::UpgradeOlderDatabase(context(), search, EngineThermalSearch());
}

}  // namespace oxl::main
