/*
 * Tells whether a module is busy, and deletes parts, symbols and packages from the open project or
 * a part from a library file. The project deletions look the name up, ask the user if the object
 * is in use, and only then call the kernel. Results come back through the status or failed
 * argument, set to 1 early so that a return on the way reports failure.
 */
#include "browser/data/maintenance.h"

#include <QFile>

#include "browser/data/browser_state.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/lookups.h"
#include "shared/helpers/usage.h"
#include "shared/services/module_state.h"

namespace oxl::browser {

bool IsModuleBusy(BrowserState&, const QString& key) {
    shared::AppState state;
    if (!shared::ParseModuleStateText(shared::KernelString(key), state)) return false;
    return state.anyBusy();
}

namespace {

bool confirmUsedDelete(BrowserState& s, const char* usedEn, const char* usedNo, const char* corruptEn,
                       const char* corruptNo) {
    auto msg = [&](const char* en, const char* no) {
        return s.ctx.message(QString::fromLatin1(en), QString::fromLatin1(no));
    };
    // The question is built from three lines: what is in use, what the deletion does to the
    // netlist, and whether to go on. An answer other than Yes keeps the object.
    const QString question = msg(usedEn, usedNo) + QStringLiteral("\r\n") + msg(corruptEn, corruptNo) +
                             QStringLiteral("\r\n") + msg("Delete anyway ?", "1143");
    return s.ctx.ui().msgBox(question, ui::mb::YesNo | ui::mb::Question, s.MessageCaption) == ui::Answer::Yes;
}

}  // namespace

void DeleteProjectPart(BrowserState& s, int32_t& status, const QString& name) {
    int32_t id = 0;
    // Here status carries the result of the lookup, where 0 means found; from then on it carries
    // the result of the deletion.
    shared::FindDeviceByName(status, id, name);
    if (status != 0 || id <= 0) {
        status = 1;
        return;
    }
    int32_t used = 0, circuit = 0;
    QString circuitName;
    shared::IsDeviceUsed(id, used, circuit, circuitName);
    status = 1;
    if (used != 0 && !confirmUsedDelete(s, "Selected Part Used in Project", "5052",
                                        "Deleting this Part will cause NetList corruption", "5053"))
        return;
    if (D_Device(id) != 0 && OM_Delete(DB_DeviceMap(), id) != 0) status = 0;
}

void DeleteProjectSymbol(BrowserState& s, int32_t& status, int32_t kind, const QString& name) {
    status = 1;
    if (kind != 0 && kind != 1) return;
    int32_t id = 0, found = 1;
    shared::FindSymbolByName(found, kind, id, name);
    if (found != 0 || id <= 0) return;
    int32_t used = 0, circuit = 0;
    QString component, circuitName;
    // The usage test counts the kinds the other way round from the lookup above: a schematic
    // symbol is 0 there and 1 here.
    shared::IsSymbolUsed(kind == 0 ? 1 : 0, id, used, component, circuit, circuitName);
    if (used != 0) {
        const bool yes =
            kind == 0 ? confirmUsedDelete(s, "Selected Symbol Used in Project", "5054",
                                          "Deleting this Symbol will cause NetList corruption", "5055")
                      : confirmUsedDelete(s, "Selected Package Used in Project", "5056",
                                          "Deleting this Package will cause NetList corruption", "5057");
        if (!yes) return;
    }
    if (S_Symbol(id) != 0 && OM_Delete(DB_SymbMap(), id) != 0) status = 0;
}

void DeleteFromPartLibrary(int32_t& failed, const QString& path, const QString& name) {
    failed = 1;
    const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), "OxlenDLL20", -1);
    if (lib <= 0) return;
    // The converted name is held in a local because both kernel calls below take a pointer into
    // it.
    const QByteArray n = compat::toAnsi(name);
    if (E_OpenLibToRead(lib, n.constData()) > 0 && E_DeleteLibObject(lib, n.constData()) != 0) failed = 0;
    // Once the library is open, this line is reached whether or not the deletion worked, so the
    // handle is given back in both cases.
    E_CloseLibrary(lib);
}

}  // namespace oxl::browser
