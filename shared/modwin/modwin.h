#pragma once
// Procedures of the module main windows (thermal analyser, SPICE editor, simulator): placing the main
// window beside the main program, centring a dialog over its window, and the zoom-factor question.
#include <QString>

#include "oxlshared_export.h"
#include "shared/module_context.h"

class QWidget;

namespace oxl::shared {

// The saved placement of the window (per user, application "Oxlen2000"), or else the work area right of
// the main program's window (kernel string "MAINWIDTH", twips), full height.
OXLSHARED_EXPORT void PlaceModuleWindow(ModuleContext& ctx, QWidget& window, const QString& moduleKey);
OXLSHARED_EXPORT void SaveModuleWindow(ModuleContext& ctx, QWidget& window, const QString& moduleKey);
// Moves form so that it stands centred over window.
OXLSHARED_EXPORT void CenterForm(QWidget& form, const QWidget& window);
// "Set Zoom Factor : (Range = 1.1 to 10)" with the current factor and five choices; an empty answer keeps
// it, a number above 1 and below 10.1 becomes the factor, any other number says "Out of Range". True
// when the factor changed.
OXLSHARED_EXPORT bool AskZoomFactor(ModuleContext& ctx, double& zoomFactor);
// The answer of the zoom-factor question applied: 0 unchanged (empty), 1 taken, 2 out of range.
OXLSHARED_EXPORT int ApplyZoomFactorAnswer(const QString& answer, double& zoomFactor);

}  // namespace oxl::shared
