#pragma once
// The library browser's module-wide values: its context, folders, library search lists, display options,
// registered types, result records and drop records. One object per loaded module, owned by its class.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "browser/data/records.h"
#include "browser/data/sim_refs.h"
#include "o2kbrwsr_export.h"
#include "platform/com/module.h"
#include "shared/module_context.h"

namespace oxl::os {
class Platform;
}

namespace oxl::browser {

inline constexpr const char* BrowserKey = "O2KBRWSR";

// Object kinds: the order of the tabs, lists, result arrays and display options.
enum Kind : int { KindPart = 0, KindSymbol = 1, KindPackage = 2, KindPadstack = 3 };

// BWR_DISPLAYOPTION: one detail field of one kind's result list.
struct DisplayOption {
    int32_t Show = 0;  // non-zero: shown
    QString Caption;
    bool operator==(const DisplayOption&) const = default;
};

// One registered type: its place in its tree ("1,4") and its caption.
struct RegTypeEntry {
    int32_t Origin = 0;  // 0 system, 1 user
    QString Key;
    QString Text;
    bool operator==(const RegTypeEntry&) const = default;
};

inline constexpr int RegTypeSections = 8;
// Section names of the registered-type profile, by section number 1 to 8.
O2KBRWSR_EXPORT const QString& RegTypeSectionName(int section);

struct O2KBRWSR_EXPORT BrowserState {
    explicit BrowserState(os::Platform& platform);
    BrowserState(const BrowserState&) = delete;
    BrowserState& operator=(const BrowserState&) = delete;

    shared::ModuleContext ctx;

    // folders and library search lists (element 0 of each list stays empty)
    QString LibDir, SysDir, OXSsbk;
    QStringList DevLibs{QString()}, SchLibs{QString()}, LayLibs{QString()}, PadLibs{QString()};
    std::array<int, 4> StoredKeyCount{};
    QStringList& libraryList(int kind);

    // display options by kind, element 0 empty
    std::array<std::vector<DisplayOption>, 4> DisplayOptions{
        std::vector<DisplayOption>(1), std::vector<DisplayOption>(1), std::vector<DisplayOption>(1),
        std::vector<DisplayOption>(1)};
    // registered types by section number 1..8 (index 0 unused), element 0 of each array empty
    std::array<std::vector<RegTypeEntry>, RegTypeSections + 1> RegTypeArrays;
    std::array<int, RegTypeSections + 1> RegTypeCount{};
    QString RegTypeProfilePath;

    // result records, used from index 1
    std::vector<PartResult> PartResults{PartResult{}};
    std::vector<SymbolResult> SymbolResults{SymbolResult{}};
    std::vector<PackageResult> PackageResults{PackageResult{}};
    std::vector<PackageResult> PadstackResults{PackageResult{}};
    int resultCount(int kind) const;  // the upper bound of the kind's result array

    // simulation references, element 0 empty
    std::vector<SimFunctionInfo> SimFunctions{SimFunctionInfo{}};
    std::vector<ElementCodeInfo> ElementCodes{ElementCodeInfo{}};
    std::vector<SubcircuitInfo> Subcircuits{SubcircuitInfo{}};
    bool ElementProfileValid = false;
    bool SubcircuitsPresent = false;  // the subcircuit folder could be read

    // drop records: element 0 is a placeholder
    std::vector<com::BwrSearchResult> UploadList{com::BwrSearchResult{}};
    std::vector<com::BwrSearchResult> ReceivedDropData;

    QString ServerPathString;  // the class property SeverPath
    QString ProgramFolder;
    QString BrowserTitle;    // "Library Browser", localised
    QString MessageCaption;  // the bracketed part of error titles and the questions' caption
    QString CurrentLanguagePath, HelpFilePath;
    QString CurrentFile;
    int32_t CurrentHierarchy = 0;
    bool ModuleClosing = false;
};

}  // namespace oxl::browser
