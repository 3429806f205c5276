// The openers of the browser's dialogs.
#include "browser/dialogs/browser_dialogs.h"

#include "browser/data/browser_state.h"
#include "browser/data/profiles.h"
#include "browser/dialogs/frmOptions.h"
#include "browser/dialogs/frmRegTypes.h"
#include "browser/dialogs/frmSearchSeq.h"
#include "platform/compat/strings.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "shared/modal.h"

namespace oxl::browser {

namespace {

// English text of a window title with its message number, both as text, as msg() hands them on.
struct Caption {
    const char* english;
    const char* number;
};
// Indexed by kind (0 part, 1 symbol, 2 package, 3 padstack), so the order must match the kinds
// RunRegTypeEditor accepts.
constexpr Caption kEditorCaptions[4] = {{"Part Registered Types", "5042"},
                                        {"Symbol Registered Types", "5044"},
                                        {"Package Registered Types", "5040"},
                                        {"Padstack Registered Types", "5041"}};

// Symbol and package dialogs have one tab, so `tab` counts only for parts and padstacks. Kind 3,
// tab 1 gives "Select Padstack Shape"; any other padstack tab gives the type caption.
Caption pickerCaption(int kind, int tab) {
    switch (kind) {
        case 0: {
            constexpr Caption part[4] = {{"Select Part Type", "5030"},
                                         {"Select Manufacturer Type", "5028"},
                                         {"Select Technology Type", "5029"},
                                         {"Select Package Type", "5023"}};
            // A tab outside 0..3 falls back to the part type caption instead of reading past the
            // array.
            return part[tab >= 0 && tab < 4 ? tab : 0];
        }
        case 1:
            return {"Select Symbol Type", "5036"};
        case 2:
            return {"Select Package Type", "5023"};
        default:
            return tab == 1 ? Caption{"Select Padstack Shape", "5026"}
                            : Caption{"Select Padstack Type", "5025"};
    }
}

QString msg(BrowserState& s, const Caption& c) {
    return s.ctx.message(QString::fromLatin1(c.english), QString::fromLatin1(c.number));
}

}  // namespace

bool RunRegTypeEditor(BrowserState& s, int kind) {
    if (kind < 0 || kind > 3) return false;
    frmRegTypes& d = RegTypeDialog(s, kind);
    d.setCaption(msg(s, kEditorCaptions[kind]));
    // Closing hides the form and cmdOK_Click only raises this flag, so it is lowered before each
    // run; otherwise a Cancel could read as an earlier Accept.
    d.RegTypesAccepted = false;
    d.RegTypesEditMode = true;
    d.showModal();
    // PickRegType uses the same form and relies on edit mode being off.
    d.RegTypesEditMode = false;
    if (!d.RegTypesAccepted) return false;
    // Entry 0 of each array is a filler, so the count is the size less one: 5 elements mean 4
    // types.
    for (const RegTypeTabSpec& t : d.spec().tabs)
        s.RegTypeCount[t.section] = static_cast<int>(s.RegTypeArrays[t.section].size()) - 1;
    // The stored form ("...\\O2KBRWSR.ini") names the file the start-up read.
    WriteRegTypeProfile(s, shr::SettingsService::ResolveFileName(s.RegTypeProfilePath));  // reports failures
    return true;
}

QString PickRegType(BrowserState& s, int kind, int tab) {
    if (kind < 0 || kind > 3) return QString();
    frmRegTypes& d = RegTypeDialog(s, kind);
    d.setCaption(msg(s, pickerCaption(kind, tab)));
    // GetTab refuses a tab the dialog lacks: kind 1 with tab 1 gives "" and no dialog is shown.
    return compat::Trim(d.GetTab(tab));
}

bool RunSearchSequence(BrowserState& s, int page, bool forced) {
    bool changed = false;
    frmSearchSeq& d = s.ctx.forms().load<frmSearchSeq>(s);
    // The form reports through this pointer, so the local has to live until ShowModal has
    // returned.
    d.changedFlag = &changed;
    if (forced) {
        d.cmdCancel->setEnabled(false);
        d.FormFill();
    }
    d.setCaption(s.ctx.message(QStringLiteral("Library Search Sequence"), QStringLiteral("5043")));
    if (page >= 0 && page < 4) d.tabSearchSeq->setTab(page);
    shared::ShowModal(s.ctx, d);
    return changed;
}

bool RunDisplayOptions(BrowserState& s, int page) {
    bool changed = false;
    // Form_Load appends lines without clearing the lists, so an old form is dropped and a fresh
    // one is filled from the present options.
    if (frmOptions* old = s.ctx.forms().find<frmOptions>()) s.ctx.forms().unload(*old);
    frmOptions& d = s.ctx.forms().load<frmOptions>(s, 1);
    d.OptionsChanged = &changed;
    d.setCaption(s.ctx.message(QStringLiteral("Library Browser Options..."), QStringLiteral("5039")));
    // Pages 0 to 3 are the four kinds. Another value leaves the dialog on its own first choice,
    // and the General page (4) cannot be asked for here.
    if (page >= 0 && page < 4) d.tabOptions->setTab(page);
    shared::ShowModal(s.ctx, d);
    return changed;
}

}  // namespace oxl::browser
