#pragma once
// Every named file of a design as the kernel holds it, for comparing a design before and after a step.
#include <QByteArray>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"

namespace oxl::main::testing {

// Every named file the design holds, read straight from the kernel, keyed by its owner, file id, name and
// status word. The database's label is left out (a load makes its own, and no ASCII project carries it), and
// so is an empty hierarchy stack, which every project holds alike.
inline std::map<std::string, QByteArray> AttachedFileContents() {
    std::map<std::string, QByteArray> out;
    auto ids = [](int32_t map) {
        std::vector<int32_t> v;
        int32_t pos = OM_GetFirst(map);
        while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) v.push_back(id);
        return v;
    };
    auto filesOf = [&](const std::string& owner, int32_t handle) {
        const int32_t map = handle ? O_GetFileMap(handle) : DB_FileMap();
        for (const int32_t f : map ? ids(map) : std::vector<int32_t>{}) {
            const int32_t object = OM_Object(map, f);
            const std::string name = O_GetName(object) ? O_GetName(object) : "";
            const int32_t length = handle ? FO_GetLength(handle, f) : F_GetLength(f);
            if (!handle && (name == "DBLABEL" || (name == "HIERSTCK" && length == 0))) continue;
            QByteArray bytes(std::max(length, 0), '\0');
            if (handle) {
                FO_Seek(handle, f, 0, 0);
                FO_Read(handle, f, bytes.data(), length);
            } else {
                F_Seek(f, 0, 0);
                F_Read(f, bytes.data(), length);
            }
            out[owner + " file " + std::to_string(f) + " \"" + name + "\" status " +
                std::to_string(O_GetStatus(object))] = bytes;
        }
    };
    filesOf("database", 0);
    for (const int32_t id : ids(DB_SymbMap())) filesOf("symbol " + std::to_string(id), S_Symbol(id));
    for (const int32_t id : ids(DB_DeviceMap())) filesOf("part " + std::to_string(id), D_Device(id));
    const int32_t keptHier = DB_CurHier(), keptPage = DB_CurPage();
    for (const int32_t hier : ids(DB_HierarchyMap())) {
        if (hier <= 0 || DB_SetCurHier(hier) == 0) continue;
        const std::string c = "circuit " + std::to_string(hier);
        filesOf(c, OM_Object(DB_HierarchyMap(), hier));
        for (const int32_t id : ids(DB_NetMap())) filesOf(c + " net " + std::to_string(id), N_Net(id));
        for (const int32_t id : ids(DB_SchCompMap()))
            filesOf(c + " sch. comp. " + std::to_string(id), C_Component(id));
        for (const int32_t id : ids(DB_LayCompMap()))
            filesOf(c + " lay. comp. " + std::to_string(id), L_Component(id));
    }
    DB_SetCurHier(keptHier);
    DB_SetCurPage(keptPage);
    return out;
}

// The files that differ between two looks, named (empty when none does).
inline std::string AttachedFileDifferences(const std::map<std::string, QByteArray>& was,
                                           const std::map<std::string, QByteArray>& now) {
    std::string out;
    for (const auto& [key, bytes] : was) {
        const auto at = now.find(key);
        if (at == now.end())
            out += "\n  lost: " + key;
        else if (at->second != bytes)
            out += "\n  changed: " + key + " " + bytes.left(80).toHex().toStdString() + " -> " +
                   at->second.left(80).toHex().toStdString();
    }
    for (const auto& [key, bytes] : now)
        if (!was.contains(key)) out += "\n  new: " + key;
    return out;
}

}  // namespace oxl::main::testing
