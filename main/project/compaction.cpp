/*
 * Removes unused objects from the open project's library, and looks objects up by name in library
 * files on disk. Removal has two stages: ids are gathered from a kernel map first and deleted
 * afterwards. CompactProjectLibrary wraps the user's question, the busy check and the report
 * around CompactLibrary, which does the deleting and returns the counts. LoadLibraryPartAsTemp
 * relies on OpenLibraryOfKind to leave a library open at the wanted entry, reads the part from it
 * and then closes it.
 */
#include "main/project/compaction.h"

#include <QFile>
#include <vector>

#include "main/project/project_model.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/usage.h"
#include "shared/module_context.h"

namespace oxl::main {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Copies the bytes, so the result outlives the object; an object without a name gives an empty
// array.
QByteArray storedName(int32_t map, int32_t id) {
    const char* name = O_GetName(OM_Object(map, id));
    return QByteArray(name ? name : "");
}

// The ids of the objects of the map that the selector picks, at or above `lowest` (0 excluded), for which
// `used` does not answer, gathered before any is removed: the walk never sees a map it changed. `counted`
// gets the number of picked ids above 0.
template <class Used>
std::vector<int32_t> unusedOf(int32_t map, int32_t a, int32_t b, int32_t lowest, int32_t& counted,
                              const Used& used) {
    std::vector<int32_t> out;
    counted = 0;
    int32_t pos = OM_GetFirst(map);
    // Only id 0 ends the walk; negative ids are ordinary results. The search moves on through
    // `pos`, so skipping an id with `continue` cannot stall it.
    while (const int32_t id = OM_SearchMask(map, pos, a, b)) {
        if (id < lowest) continue;
        if (id > 0) ++counted;
        if (!used(id)) out.push_back(id);
    }
    return out;
}

// The stored name without a copy; valid while the object stays.
QByteArray storedNameView(int32_t map, int32_t id) {
    const char* name = O_GetName(OM_Object(map, id));
    return name ? QByteArray::fromRawData(name, qstrlen(name)) : QByteArray();
}

}  // namespace

// Use is gathered once, before the first removal, and both passes judge by that one picture;
// removing parts does not refresh it for the symbols and packages that follow.
CompactionCounts CompactLibrary() {
    CompactionCounts c;
    const shared::LibraryUse use = shared::CollectLibraryUse();

    const int32_t parts = DB_DeviceMap();
    const auto partUsed = [&use](int32_t id) { return use.partUsed(id); };
    for (const int32_t id : unusedOf(parts, 0, 0, 1, c.PartsBefore, partUsed)) {
        if (OM_Delete(parts, id) != 0)
            ++c.PartsRemoved;
        else
            c.Refused << compat::fromAnsi(storedName(parts, id));
    }
    // `placed` refers into `use`, and `before` and `removed` refer into the result `c`, so the
    // loop below writes its counts straight into what is returned. Both must outlive the table.
    struct Kind {
        int32_t a, b, kind;
        const shared::UsedIds& placed;
        int32_t &before, &removed;
    };
    const Kind kinds[] = {{1, 3, 1, use.symbols, c.SymbolsBefore, c.SymbolsRemoved},
                          {2, 2, 0, use.packages, c.PackagesBefore, c.PackagesRemoved}};
    const int32_t symbols = DB_SymbMap();
    for (const Kind& k : kinds) {
        // A placed object is passed over without its name being read: a library's objects are mostly used.
        const auto placed = [&k](int32_t id) { return k.placed.contains(id); };
        // With ids -5, 3 and 8 of which 3 is placed, `before` becomes 2 and the list is -5 and 8;
        // when both are deleted, `removed` is 1, because ids below 0 are left out of both counts.
        // A symbol kept by the test below has already been counted in `before`, so it shows up in
        // the After column.
        for (const int32_t id : unusedOf(symbols, k.a, k.b, -99, k.before, placed)) {
            // Only a schematic symbol is kept by a circuit of its name.
            if (k.kind == 1 && use.symbolUsed(1, id, storedNameView(symbols, id))) continue;
            if (OM_Delete(symbols, id) != 0) {
                if (id > 0) ++k.removed;
            } else {
                // The name can still be read here because the refused object is still in the map.
                c.Refused << compat::fromAnsi(storedName(symbols, id));
            }
        }
    }
    return c;
}

// The After column is computed, not counted again: 40 before and 15 removed shows 25. The Before
// number is padded to 12 characters, so "40" is followed by 10 spaces and the second column starts
// at the same distance from the caption's end.
QString CompactionReport(const CompactionCounts& c) {
    const auto line = [](const char* caption, int32_t before, int32_t removed) {
        const QString b = QString::number(before);
        return QString::fromLatin1(caption) + b + QString(std::max<qsizetype>(0, 12 - b.size()), u' ') +
               QString::number(before - removed);
    };
    QStringList lines{QStringLiteral("Project Library compacted."),
                      QStringLiteral("Statistics:"),
                      QString(),
                      QStringLiteral("                   Before      After"),
                      line("Parts         :    ", c.PartsBefore, c.PartsRemoved),
                      line("Symbols    :    ", c.SymbolsBefore, c.SymbolsRemoved),
                      line("Packages :    ", c.PackagesBefore, c.PackagesRemoved)};
    return lines.join(kCrLf);
}

void CompactProjectLibrary(ProjectModel& project) {
    shared::ModuleContext& ctx = project.context();
    const QString title = QStringLiteral("Compact");
    const QString question = shared::Msg(
        ctx, "Compacting Project Library will remove unused Parts, Symbols and Packages. Continue?", "48272");
    if (ctx.ui().msgBox(question, ui::mb::YesNo | ui::mb::Question | ui::mb::SystemModal, title) !=
        ui::Answer::Yes)
        return;
    // Asked after the user's answer and right before the work, so the state checked is the one the
    // compaction meets, not the one from before the question was shown.
    if (project.host().CheckModulesBusy()) return;
    project.host().setBusyPointer(true);
    const CompactionCounts counts = CompactLibrary();
    // The pointer goes back to normal before the report opens, since that box waits for the user.
    project.host().setBusyPointer(false);
    if (counts.PartsRemoved + counts.SymbolsRemoved + counts.PackagesRemoved > 0)
        project.SetProjectChanged(-1);
    QString report = CompactionReport(counts);
    if (!counts.Refused.isEmpty())
        report += kCrLf + kCrLf + QStringLiteral("Not removed: ") + counts.Refused.join(QStringLiteral(", "));
    ctx.ui().msgBox(report, ui::mb::OKOnly | ui::mb::Information | ui::mb::SystemModal, title);
}

// Goes by name alone and does not ask whether a symbol is in use. The first 7 characters are
// compared in upper case, so "#Bullet12" matches. A removal the kernel refuses is simply not
// counted.
int32_t RemoveBulletSymbols() {
    std::vector<int32_t> doomed;  // collected first: the walk never sees a map it changed
    int32_t pos = OM_GetFirst(DB_SymbMap());
    while (const int32_t id = OM_SearchMask(DB_SymbMap(), pos, 1, 3)) {
        if (id < 1) continue;
        if (storedName(DB_SymbMap(), id).left(7).toUpper() == "#BULLET") doomed.push_back(id);
    }
    int32_t removed = 0;
    for (int32_t id : doomed)
        if (OM_Delete(DB_SymbMap(), id) != 0) ++removed;
    return removed;
}

// Zeroing the handle makes a second call do nothing. The struct has no destructor, so whoever
// holds an open one must call this.
void OpenLibrary::close() {
    if (Library != 0) E_CloseLibrary(Library);
    Library = Entry = 0;
    Path.clear();
}

// `path`, `index` and `open` are written only on a hit; after a miss they hold what the caller
// passed in. The lists are searched in order and the first library with the name wins, so list
// order decides between libraries holding the same name.
void OpenLibraryOfKind(int32_t& status, int32_t kind, const QString& name, const LibrarySearch& search,
                       QString& path, int32_t& index, OpenLibrary& open) {
    status = 1;
    const QStringList& list = kind == 0 ? search.Parts : kind == 1 ? search.Symbols : search.Packages;
    // Symbol and package libraries share one signature; only the list searched tells them apart.
    const char* signature = kind == 0 ? "OxlenDLL20" : "OxlenSLL20";
    const QByteArray object = compat::toAnsi(name);
    const QString folder = compat::paths::resolvePathNoCase(search.LibDir);
    for (int i = 1; i < list.size(); ++i) {
        const QString file = list[i].trimmed();
        if (!compat::paths::isSafeComponent(file)) continue;
        QString full = compat::paths::findNoCase(folder, file);
        // When no file matches in any letter case, the name is tried as written; the open then
        // fails and the search moves to the next entry.
        if (full.isEmpty()) full = compat::paths::join(folder, file);
        const int32_t lib = E_OpenLibrary(QFile::encodeName(full).constData(), signature, 0);
        if (lib <= 0) continue;
        const int32_t entry = E_OpenLibToRead(lib, object.constData());
        if (entry > 0) {
            // Releases a library the caller's struct may still hold from an earlier search before
            // its handle is overwritten.
            open.close();
            open.Library = lib;
            open.Entry = entry;
            open.Path = full;
            path = full;
            index = i;
            status = 0;
            return;
        }
        E_CloseLibrary(lib);
    }
}

// Status stays 1 until the last line, so each early return reports failure. A status of 1 with a
// path that is not empty means the part was found but did not load.
void LoadLibraryPartAsTemp(int32_t& status, const QString& name, int32_t& partId, const LibrarySearch& search,
                           QString& path, int32_t& index) {
    status = 1;
    path.clear();
    OpenLibrary open;
    int32_t found = 1;
    OpenLibraryOfKind(found, 0, name, search, path, index, open);
    if (found != 0) return;
    // Done only after the search has succeeded, so a name that is not found leaves the previous
    // temporary part in place. It comes before the load because the new part is to go under the
    // same id.
    if (D_Device(partId) != 0) OM_Delete(DB_DeviceMap(), partId);  // the previous temporary part goes
    const int32_t loaded = D_LoadDevice(partId, open.Entry);
    // Closed before the result is looked at, so that neither way out leaves the library open.
    open.close();
    if (loaded == 0) return;
    partId = loaded;
    O_Rename(D_Device(loaded), "Thm_TmpDev");
    status = 0;
}

}  // namespace oxl::main
