#pragma once
// The simulator's settings, caption and folders: the key "MIXSIM" of the settings file, the window caption
// of a circuit, the job, library and model folders of section "Oxlen2K", the simulation-function scan of the
// library folder and the placement of a window over another.
#include <QString>
#include <vector>

#include "o2ksim_export.h"
#include "platform/engines/mixsim/sfl.h"

class QWidget;

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::mixsim {

struct SimModule;

inline constexpr const char* kSimSettingsKey = "MIXSIM";

// "Oxlen 2000 - Mixed Mode Simulator (CIRCUIT: " + circuit + ")".
O2KSIM_EXPORT QString SimCaption(shared::ModuleContext& ctx, const QString& circuitName);

struct SimFolders {
    QString job, lib, models;
};
// "JobDir", "LibDir" and "OXSmod" of section "Oxlen2K" (defaults without a drive).
O2KSIM_EXPORT SimFolders ReadSimFolders(shared::ModuleContext& ctx);

// The simulation functions of the "*.SFL" files of a folder, sorted by number, after the empty placeholder
// (element 0); a missing or empty folder gives the placeholder only. The files are read as data.
O2KSIM_EXPORT std::vector<mm::SimFunctionInfo> ScanSimFunctions(const QString& folder);

// 0 when the folder can be used; otherwise the system-modal box
// "Path: <FOLDER> not available" (upper-cased) and 1.
O2KSIM_EXPORT int32_t CheckDirectory(shared::ModuleContext& ctx, const SimModule& m, const QString& folder);

// Places form centred within parent's size from the screen's corner, 700 twips lower (the preprocess window).
O2KSIM_EXPORT void CenterFormLowered(QWidget& form, const QWidget& parent);

}  // namespace oxl::mixsim
