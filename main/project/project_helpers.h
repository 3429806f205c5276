#pragma once
// General helpers of the project model: kernel names as text, objects found by name, explorer keys split
// at "_", the project message table, the circuit preview drawing and framing, and the graphic item record.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"
#include "oxlkrn/records.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

// The kernel's 52-byte graphic item record as the main program reads and writes it.
using GraphicItemRecord = KItemRecord;

// A kernel-owned 8-bit text as text ("" for nullptr).
OXLEN_MAIN_EXPORT QString KernelText(const char* text);
// The name of a kernel object ("" when it has none).
OXLEN_MAIN_EXPORT QString ObjectName(int32_t object);
OXLEN_MAIN_EXPORT QByteArray Ansi(const QString& text);

// status 0 and the id when the map holds an object of that name (exact bytes), status 1 and id 0 otherwise.
OXLEN_MAIN_EXPORT void FindObjectByName(int32_t& status, int32_t map, int32_t& id, const QString& name);

// Splits an explorer key at every "_": part i (1-based) is element i; element 0 stays empty.
OXLEN_MAIN_EXPORT QStringList UnpackUnderscore(const QString& text);

// Title of the project message boxes: the product, " - " and the current title ("Oxlen 2000 - Open Project").
OXLEN_MAIN_EXPORT QString ProjectMessageTitle(shared::ModuleContext& ctx, const QString& productName,
                                              const QString& msgBoxTitle);
// The project message table (codes 1, 2, 4, 21, 22, 101); the text is appended to the code's message.
OXLEN_MAIN_EXPORT void ShowProjectMessage(shared::ModuleContext& ctx, int code, const QString& text,
                                          const QString& productName, const QString& msgBoxTitle);

// 0 when the folder (kept as given: file names are case-sensitive here) exists and can be entered;
// otherwise the message "Path: <path> not available" and 1.
OXLEN_MAIN_EXPORT int32_t CheckDrivePath(shared::ModuleContext& ctx, const QString& path);
// Loads "OXL32VFONT.OXF" of the folder into the kernel; a file the kernel refuses gives message 22 and
// the built-in font stays. False only then.
OXLEN_MAIN_EXPORT bool LoadVectorFont(shared::ModuleContext& ctx, const QString& folder,
                                      const QString& productName, const QString& msgBoxTitle);

// The frame of the board outline or of a page outline branch, as the circuit previews use it.
struct OXLEN_MAIN_EXPORT DesignFrame {
    int32_t Found = 0;  // -1 found, 0 not
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int32_t Width = 0, Height = 0;
};
OXLEN_MAIN_EXPORT DesignFrame FrameTraceLines();
OXLEN_MAIN_EXPORT DesignFrame FrameBranchLines(int32_t pageOutlineBranch);

// Draw the current page's schematic or the current circuit's layout into a kernel drawing context.
OXLEN_MAIN_EXPORT void DrawSchematicPreview(int32_t dc, int32_t pageOutlineBranch);
OXLEN_MAIN_EXPORT void DrawLayoutPreview(int32_t dc);

}  // namespace oxl::main
