/*
 * Sets up the module-wide state and turns a kind number into the library list or result count that
 * belongs to it.
 */
#include "browser/data/browser_state.h"

namespace oxl::browser {

BrowserState::BrowserState(os::Platform& platform)
    : ctx(QString::fromLatin1(BrowserKey), QStringLiteral("O2Kbrwsr"), platform) {
    for (auto& a : RegTypeArrays) a.assign(1, RegTypeEntry{});
}

QStringList& BrowserState::libraryList(int kind) {
    switch (kind) {
        case 0:
            return DevLibs;
        case 1:
            return SchLibs;
        case 2:
            return LayLibs;
        // Kind 3 and any unknown number share the padstack list, while resultCount answers 0 for
        // an unknown kind.
        default:
            return PadLibs;
    }
}

// Element 0 is a placeholder, so an array of four elements gives 3, its last valid index.
int BrowserState::resultCount(int kind) const {
    switch (kind) {
        case 0:
            return static_cast<int>(PartResults.size()) - 1;
        case 1:
            return static_cast<int>(SymbolResults.size()) - 1;
        case 2:
            return static_cast<int>(PackageResults.size()) - 1;
        case 3:
            return static_cast<int>(PadstackResults.size()) - 1;
        default:
            return 0;
    }
}

}  // namespace oxl::browser
