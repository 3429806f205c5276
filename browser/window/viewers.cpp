// Viewing a symbol, package or padstack of a result list in a viewer object: the design's own object, or a
// temporary copy loaded from the first library of the kind's search list that holds it.
#include "browser/data/errors.h"

#include <QFile>

#include "browser/data/library_file.h"
#include "browser/data/lists.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/strings.h"
#include "platform/outside/viewer_window.h"
#include "platform/shr/tokenizer.h"
#include "shared/helpers/lookups.h"
#include "shared/services/module_state.h"

namespace oxl::browser {

namespace {

// The ids are fixed, so a later load or release finds the copy without its id being stored. Kind 1
// has -1000 to itself; kinds 0 and 2 share -2000.
int32_t temporaryId(int kind) {
    return kind == 1 ? -1000 : -2000;
}

// Does nothing when no object has the id, so it may be called even if the viewer showed the
// design's own object.
void dropTemporary(int32_t id) {
    if (S_Symbol(id) != 0) OM_Delete(DB_SymbMap(), id);
}

}  // namespace

// Reports through its references: failed is 0 only when id holds an object to show and label tells
// where it came from. Otherwise failed is nonzero, id is 0 and label is empty.
void frmO32_LibBrowser::LoadViewerObject(int32_t& failed, int kind, const QString& name, int32_t& id,
                                         QString& label) {
    id = 0;
    label.clear();
    shared::FindSymbolByName(failed, kind, id, name);
    // The design's own objects count only with a positive id; the temporary copies live under
    // negative ones.
    if (failed == 0 && id > 0) {
        label = s_.ctx.message(QStringLiteral("Project library"), QStringLiteral("99852 "));
        return;
    }
    // From here failed stays 1 until a copy is loaded, so an early return or an exhausted list
    // reports failure.
    failed = 1;
    id = 0;
    const QStringList& libs = s_.libraryList(kind + 1);
    const QByteArray n = compat::toAnsi(name);
    // Entry 0 is never searched, so a list of one entry gives no candidates.
    for (int i = 1; i < libs.size(); ++i) {
        const QString path = LibraryPath(s_.LibDir, libs[i]);
        // Set before the open, so after a failed search it names the last library tried.
        s_.CurrentFile = path;
        const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), "OxlenSLL20", 0);
        if (lib <= 0) continue;
        const int32_t entry = E_OpenLibToRead(lib, n.constData());
        if (entry <= 0) {
            E_CloseLibrary(lib);
            continue;
        }
        const int32_t t = temporaryId(kind);
        // Runs only once a library holds the name; a search that finds nothing leaves the previous
        // copy in place.
        dropTemporary(t);
        id = S_LoadSymbol(t, entry);
        E_CloseLibrary(lib);
        // A failed load ends the search: later libraries are not tried, even if they hold the
        // name.
        if (id == 0) return;
        O_Rename(S_Symbol(id), n.constData());
        label = path;
        failed = 0;
        return;
    }
}

// kind must be 0 to 2, as it indexes both viewers_ and the key table. The slot gets a new viewer
// even when loading failed, but only a loaded object is set, displayed and announced.
void frmO32_LibBrowser::ViewObject(int kind, const QString& name) {
    int32_t failed = 1, id = 0;
    QString label;
    LoadViewerObject(failed, kind, name, id, label);
    std::shared_ptr<outside::LibraryViewerObject>& slot = viewers_[static_cast<size_t>(kind)];
    // Gives up the slot's hold on the old viewer before the new one is created, not after.
    slot.reset();
    slot = viewerFactory ? viewerFactory(kind)
                         : std::make_shared<outside::LibraryViewerObject>(
                               static_cast<outside::LibraryViewerObject::Kind>(kind));
    if (failed != 0) {
        ShowBrowserError(s_, 6, name);
        return;
    }
    outside::LibraryViewerObject* v = slot.get();
    // Connected before display, so notices sent while the viewer opens are handled too.
    connect(v, &outside::LibraryViewerObject::notifyServer, this,
            [this](const QString& Aname, const QString& sCommand) { HandleViewerNotice(Aname, sCommand); });
    static const char* const keys[3] = {"O2KSMBVIEWER", "O2KPACKAGEVIEWER", "O2KPSTACKVIEWER"};
    const QString key = QString::fromLatin1(keys[kind]);
    // A field that holds a comma is quoted, so the command keeps its number of fields.
    auto field = [](const QString& f) { return f.contains(u',') ? u'"' + f + u'"' : f; };
    if (kind == 2) {
        v->setObject(id, 0, 0);
        v->display(true);
        // setObject takes no name for this kind, so the name travels as a fourth field: path
        // /a,b.lib and name P1 give O2KPSTACKVIEWER,LIB,"/a,b.lib",P1.
        v->notifyMe(key, key + QStringLiteral(",LIB,") + field(label) + u',' + field(name));
    } else {
        v->setObject(id, name, 0, 0);
        v->display(true);
        v->notifyMe(key, key + QStringLiteral(",LIB,") + field(label));
    }
}

// SHUTDOWN releases the viewer, SHELL and ALL are swallowed, and other verbs are passed on with
// the command text unchanged.
void frmO32_LibBrowser::HandleViewerNotice(const QString& Aname, const QString& sCommand) {
    SplitCommand(s_, sCommand);
    if (s_.ctx.fields.count() == 0) return;
    const QString verb = compat::UCase(compat::Trim(s_.ctx.fields.FieldTexts[1]));
    if (verb == u"SHUTDOWN")
        ReleaseViewer(Aname);
    else if (verb != u"SHELL" && verb != u"ALL")
        shared::SendAppCommand(s_.ctx, Aname, sCommand);
}

void frmO32_LibBrowser::ReleaseViewer(const QString& Aname) {
    static const char* const keys[3] = {"O2KSMBVIEWER", "O2KPACKAGEVIEWER", "O2KPSTACKVIEWER"};
    const QString key = compat::UCase(Aname);
    for (int kind = 0; kind < 3; ++kind) {
        if (key != QLatin1String(keys[kind])) continue;
        std::shared_ptr<outside::LibraryViewerObject>& slot = viewers_[static_cast<size_t>(kind)];
        // The slot is emptied by the move below, so a repeated shutdown stops here and leaves the
        // temporary id alone.
        if (!slot) return;
        // The temporary copy the viewer showed goes with it.
        dropTemporary(temporaryId(kind));
        // Released after the event has returned to the viewer.
        QMetaObject::invokeMethod(
            this, [keep = std::move(slot)] {}, Qt::QueuedConnection);
        return;
    }
}

// Views the single selected row; packageOfPart matters only for list kind 0, whose rows lead to a
// part result.
void frmO32_LibBrowser::ViewFromRow(int listKind, int viewKind, bool packageOfPart) {
    forms::ListView* list = resultList(listKind);
    if (!list || list->ItemCount() < 1 || list->selectedCount() > 1) return;
    forms::ListView::Item* row = list->SelectedItem();
    if (!row) return;
    QString name;
    shr::CommandTokenizer t;
    if (listKind == 0) {
        t.Parse(row->Key(), u"|");
        const int n = compat::Nearest(t.TokenValue(3));
        // Index 0 is refused: with four results, only 1 to 3 pass.
        if (n < 1 || n >= static_cast<int>(s_.PartResults.size())) return;
        const PartResult& r = s_.PartResults[static_cast<size_t>(n)];
        t.Parse(compat::Trim(packageOfPart ? r.Package : r.Symbols), u",");
    } else {
        t.Parse(row->Text(), u",");
    }
    name = compat::Trim(t.Token(1));
    ViewObject(viewKind, name);
}

}  // namespace oxl::browser
