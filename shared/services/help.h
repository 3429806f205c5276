#pragma once
// Context help: menu commands and tools name themselves by four small numbers (menu, sub-menu, tool,
// sub-tool), which a fixed formula turns into the help file's context number. The topic of the last
// action is remembered; automatic help (kernel system table 12) shows it at once, Ctrl+F1 later.
#include <QString>
#include <cstdint>

#include "oxlshared_export.h"
#include "shared/module_context.h"

class QWidget;

namespace oxl::shared {

// Menus at most 11, sub-menus at most 100, tools and sub-tools at most 11; a plain message box lists the
// numbers that exceed their limits and the result is false.
OXLSHARED_EXPORT bool CheckHelpNumbers(ModuleContext& ctx, int menu, int subMenu, int tool, int subTool);
// Pre-order numbering: (m-1)*13301 + (s-1)*133 + (t-1)*12 + u + 3 at the deepest level given; 0 when a
// level is given without the levels above it, and 0 for a number beyond 32 bits.
OXLSHARED_EXPORT int32_t HelpContextNumber(int menu, int subMenu, int tool, int subTool);
// The automatic-help flag: the 32-bit value at byte 2044 of kernel system table 12.
OXLSHARED_EXPORT int32_t AutoHelpFlag();
// Remembers the action's topic and shows it when automatic help is on or force is set.
OXLSHARED_EXPORT void ShowContextHelp(ModuleContext& ctx, int menu, int subMenu, int tool, int subTool,
                                      bool force = false);
// The remembered topic (Ctrl+F1).
OXLSHARED_EXPORT void ShowHelpTopic(ModuleContext& ctx);
// The help viewer's "PositionWindow" macro for the file and owner.
OXLSHARED_EXPORT void PositionHelpWindow(ModuleContext& ctx, QWidget* owner, const QString& helpFile);
// The main program's help window at start-up: the left side, most of the screen's height.
OXLSHARED_EXPORT void PositionMainHelpWindow(ModuleContext& ctx, QWidget* owner, const QString& helpFile);
OXLSHARED_EXPORT void CloseHelp(ModuleContext& ctx, QWidget* owner, const QString& helpFile);
// The window that owns the deliverable's help: its main window (nullptr before it is set).
OXLSHARED_EXPORT QWidget* HelpOwner(ModuleContext& ctx);

}  // namespace oxl::shared
