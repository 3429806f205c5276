#pragma once
// How the browser window opens its dialogs: one call per menu command or picker button.
#include <QString>
#include <cstdint>

#include "o2kbrwsr_export.h"

namespace oxl::browser {

struct BrowserState;

// View > Register > Part/Symbol/Package/Padstack Types (kind 0 part, 1 symbol, 2 package, 3 padstack):
// the editor; on Accept the counts follow the arrays and "O2KBRWSR.ini" (RegTypeProfilePath) is
// rewritten. True when the user accepted.
O2KBRWSR_EXPORT bool RunRegTypeEditor(BrowserState& s, int kind);

// An option grid's registered-type picker: the dialog of `kind` on its tab `tab` (part: 0 type,
// 1 manufacturer, 2 technology, 3 package type; padstack: 0 type, 1 shape; symbol and package: 0), with
// its "Select ..." caption. The trimmed path ("A,B") of the accepted node; after Cancel the path of the
// last Accept, "" before the first.
O2KBRWSR_EXPORT QString PickRegType(BrowserState& s, int kind, int tab);

// View > Search Sequence: the dialog on the page `page` (the browser's current tab). forced: the dialog
// is filled with Cancel disabled (start-up with "SSQ" set, "RF", a library folder change), so Accept is
// the only way out. The caller reads the folders and lists first and tells the other modules after.
// Returns SearchSeqChanged.
O2KBRWSR_EXPORT bool RunSearchSequence(BrowserState& s, int page, bool forced);

// View > Options...: the display options on the page `page`. Returns OptionsChanged (the caller then
// rebuilds its result columns).
O2KBRWSR_EXPORT bool RunDisplayOptions(BrowserState& s, int page);

}  // namespace oxl::browser
