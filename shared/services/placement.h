#pragma once
// Window placement and tool-bar band layouts, kept per user under application "Oxlen2000" and the
// deliverable's module key, and restored so that nothing comes back off the screen.
#include <QRect>
#include <QString>
#include <optional>

#include "oxlshared_export.h"
#include "shared/module_context.h"

class QWidget;
namespace oxl::forms {
class CommandBar;
}

namespace oxl::shared {

// The two accessors of the per-user application settings.
OXLSHARED_EXPORT QString ReadRegSetting(ModuleContext& ctx, const QString& app, const QString& section,
                                        const QString& key, const QString& deflt);
OXLSHARED_EXPORT void WriteRegSetting(ModuleContext& ctx, const QString& app, const QString& section,
                                      const QString& key, const QString& value);

// <window name>_TOP, _LEFT, _HEIGHT, _WIDTH in twips: the outer frame, the same whenever the window is
// closed. Closed before the window manager framed it, it is the frame it was placed at, or its client area
// with the frame assumed round it; never the bare client area.
OXLSHARED_EXPORT void SaveFormPlacement(ModuleContext& ctx, QWidget& window);
// Notes the window manager's frame around a window's own area (ModuleContext::frameMargins) when a title bar
// is seen: a window placed before it is mapped is framed alike.
OXLSHARED_EXPORT void NoteFrameMargins(ModuleContext& ctx, const QRect& outer, const QRect& inner);
// The frame taken to go round a window the window manager has not framed yet: as it framed this deliverable's
// windows before, else a title bar's room above.
OXLSHARED_EXPORT QMargins AssumedFrameMargins(const ModuleContext& ctx);
// The frame a window was placed at before the window manager framed it, kept on the window until it is
// framed (none: framed, or placed again); what SaveFormPlacement stores meanwhile.
OXLSHARED_EXPORT void SetWantedFrame(QWidget& window, const std::optional<QRect>& frame);
// false when nothing usable is stored (top or left negative or within 1/40 of the work area's far edge
// or beyond: set to 0); a width or height below 1 becomes the window's current one. Moves nothing.
OXLSHARED_EXPORT bool RestoreFormPlacement(ModuleContext& ctx, QWidget& window, int& top, int& left,
                                           int& width, int& height);
// The same for a control, in its container's units; checked against its window's size.
OXLSHARED_EXPORT void SaveControlPlacement(ModuleContext& ctx, QWidget& control);
OXLSHARED_EXPORT bool RestoreControlPlacement(ModuleContext& ctx, QWidget& control, int& top, int& left,
                                              int& width, int& height);

// "ATV-<bar>-<band>": the band state text of every band.
OXLSHARED_EXPORT bool SaveBarLayout(ModuleContext& ctx, forms::CommandBar& bar);
// One band from its stored text (or the default, or its current state when no default is given);
// floating bands are held on the work area. false at the first error; what was applied stays.
OXLSHARED_EXPORT bool RestoreBarLayout(ModuleContext& ctx, forms::CommandBar& bar, const QString& bandName,
                                       const std::optional<QString>& defaultText = std::nullopt);
OXLSHARED_EXPORT QString BandStateText(forms::CommandBar& bar, const QString& bandName);

// Into or out of the top-most layer, keeping position, size and activation.
OXLSHARED_EXPORT void SetTopmost(ModuleContext& ctx, QWidget& window, bool on);

}  // namespace oxl::shared
