#pragma once
// Builds a design in the shared design database from a parsed wire list or netlist: a new project (or the
// open one, for an appended wire list), the parts, symbols and packages loaded from the disk libraries into
// the project library, layout components with one schematic gate per group, outlines, positions, nets,
// buses and nodes on both views. The open project is kept aside first and comes back whole on a failure
// or Cancel.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "o2kwrimp_export.h"
#include "wireimport/engine/formats.h"

namespace oxl::shr {
class SettingsService;
}

namespace oxl::wireimport {

// The disk libraries: kind 0 parts, 1 schematic symbols, 2 packages. The main program's library search
// answers through this: the module library cannot link the main program, which links it.
struct LibrarySearchLists {
    QString libDir;
    QStringList parts, symbols, packages;  // entries from 1, element 0 unused
};
// Opens the first library of the kind's list that holds the name; true with the library (to close with
// E_CloseLibrary) and the object's read entry.
using OpenLibraryFn = std::function<bool(int32_t kind, const QString& name, const LibrarySearchLists& lists,
                                         int32_t& library, int32_t& entry)>;

// One text kind of the packaging preferences.
struct TextPrefs {
    bool on = true;
    bool fixedSize = false;  // sizes from the project's text size record `sizeIndex`, else the symbol's
    int32_t sizeIndex = 1;
    bool fromSymbol = false;  // an existing text moves to the symbol's place
    int32_t charset = 0;
    QString font = QStringLiteral("Oxlen 2000 Vector Font");  // any other font makes font texts
};
// The packaging preferences of the texts of each gate (section "PACKAGING").
struct PackagingOptions {
    TextPrefs name, description, pin;
    bool pinUseOptions = true;  // off: only entries flagged 2 get a text, the part's pin number
    int32_t pinContent = 0;     // 0 pin name by entry, 1 the part's pin name, 2 both
    bool partName = true, field1 = false, field2 = false, field3 = false, groupName = true;
    bool separateGroup = false;  // the group name as a text of its own after the description
};

struct ImportOptions {
    bool append = false;  // a wire list onto the open project
    LibrarySearchLists libraries;
    OpenLibraryFn openLibrary;
    QString snapshotFolder;  // where the open project is kept aside during the run
    PackagingOptions packaging;
    // Puts the user's settings (grids, sizes, layers, categories, text sizes) into the project the
    // import built, or into the empty project left after a failure; the main program's settings store
    // does it.
    std::function<void()> putSettings;
    // Shows an import message at once (a gate, pin or pin text that cannot be made, a pin no group of
    // its part holds); the import goes on.
    std::function<void(const ImportError&)> showMessage;
    // Tells at once an error of the board, page or positions section that lets the import go on (a
    // coordinate or angle out of range, an outline of fewer than 3 corners, a position of a missing
    // component); without it such errors are logged.
    std::function<void(const ImportError&)> showError;
    // The texts that go into the arguments of errors, in the user's language (English without it).
    LocaliseFn localise;
};

// Outcome of one run: the status, the error that stopped it, and the problems logged on the way.
struct ImportResult {
    RunStatus status = RunDone;
    ImportError error;
    std::vector<ImportError> log;  // errors that did not stop the import (file and line each)
    QStringList unresolved;        // the listing of unresolved references, when error 23 stopped it
    QString project;               // name of the new project
    bool restored = false;         // the open project came back after a failure or Cancel
    bool fileRead = true;          // false: the file could not be read, nothing was imported
};

// What the main program lends the module: its library search, and its settings store's readers (the
// module library cannot link the main program, which links it).
struct SuiteServices {
    OpenLibraryFn openLibrary;
    std::function<void(const shr::SettingsService&)> putSettings;
    std::function<PackagingOptions(const shr::SettingsService&)> readPackaging;
};

class O2KWRIMP_EXPORT Importer {
public:
    explicit Importer(ImportOptions options);
    // Reads and imports a wire list (.WRL) file or an OrCad PCB II netlist (.NET) file.
    ImportResult importWireList(const QString& path, const NameDictionary& parts,
                                const NameDictionary& packages, const LineProgress& progress = {});
    ImportResult importOrcadNet(const QString& path, const NameDictionary& parts,
                                const LineProgress& progress = {});

    // Pieces, for the tests and the benchmark.
    ImportResult buildWireList(const WireList& list, const QString& file, const LineProgress& progress = {});
    ImportResult buildOrcadNet(const OrcadNetlist& netlist, const QString& file, const QString& project,
                               const LineProgress& progress = {});

private:
    struct Run;
    ImportOptions options_;
};

// The entry of a package for a pin text: a row label and a column ("B3") on a package whose symbol carries
// grid labels and an entry there; otherwise the number the text begins with ("1A" is 1), 0 when it begins
// with none.
O2KWRIMP_EXPORT int32_t PinToEntryNumber(int32_t package, const QString& pin);
// The project name of a netlist path: the file name without folders and before its first ".".
O2KWRIMP_EXPORT QString ProjectNameOfPath(const QString& path);

}  // namespace oxl::wireimport
