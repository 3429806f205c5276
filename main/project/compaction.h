#pragma once
// The project library's clean-up: removal of the parts, schematic symbols and packages that no circuit
// uses (the user's compaction and its report), of the "#BULLET" symbols after an open, and the search of
// the disk libraries of the library lists for an object by name.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "oxlen_main_export.h"

namespace oxl::main {

class ProjectModel;

struct OXLEN_MAIN_EXPORT CompactionCounts {
    int32_t PartsBefore = 0, SymbolsBefore = 0, PackagesBefore = 0;
    int32_t PartsRemoved = 0, SymbolsRemoved = 0, PackagesRemoved = 0;
    QStringList Refused;  // objects the kernel would not remove, by name
};

// One walk over the circuits finds what is used; then every unused part (ids 1 and above), schematic
// symbol and package (ids -99 and above, but 0) is removed. Only ids above 0 are counted. A removal the
// kernel refuses is left and named in Refused. The current circuit is current again afterwards.
OXLEN_MAIN_EXPORT CompactionCounts CompactLibrary();
// "Project Library compacted." and the Before/After table, lines joined by CR LF.
OXLEN_MAIN_EXPORT QString CompactionReport(const CompactionCounts& counts);
// The user's action: the question, the busy check, the compaction and the report.
OXLEN_MAIN_EXPORT void CompactProjectLibrary(ProjectModel& project);

// Removes the schematic symbols (ids 1 and above) whose names begin with "#BULLET" in any letter case;
// the number removed.
OXLEN_MAIN_EXPORT int32_t RemoveBulletSymbols();

// Where the disk libraries lie: the library folder and the three search lists, entries from 1 (element 0
// unused).
struct OXLEN_MAIN_EXPORT LibrarySearch {
    QString LibDir;
    QStringList Parts{QString()}, Symbols{QString()}, Packages{QString()};
};
// The library left open by a successful search: its handle, the read entry of the object and its path.
struct OXLEN_MAIN_EXPORT OpenLibrary {
    int32_t Library = 0, Entry = 0;
    QString Path;
    void close();
};
// kind 0 parts, 1 schematic symbols, any other kind packages: the first library of the kind's list that
// holds the name stays open in `open` (status 0, its path and list index); status 1 and nothing open when
// none does. A list entry that is not a bare file name is passed over.
OXLEN_MAIN_EXPORT void OpenLibraryOfKind(int32_t& status, int32_t kind, const QString& name,
                                         const LibrarySearch& search, QString& path, int32_t& index,
                                         OpenLibrary& open);
// The part of the name from the part libraries into the project under partId (a part already there is
// replaced), renamed "Thm_TmpDev"; status 0 and partId the loaded part's id when it was loaded. The
// library is closed again either way.
OXLEN_MAIN_EXPORT void LoadLibraryPartAsTemp(int32_t& status, const QString& name, int32_t& partId,
                                             const LibrarySearch& search, QString& path, int32_t& index);

}  // namespace oxl::main
