#pragma once
// A step that waits until the window system has put a top-level window on the screen. A window manager
// takes a window in only after the program showed it: a window shown above it before then (a floating band,
// a report beside it) is stacked under it once the manager maps it.
#include <QObject>
#include <QWidget>
#include <functional>

#include "oxl_forms_export.h"

namespace oxl::forms {

// True when the window of `widget` is on the screen: shown, and mapped by the window system.
OXL_FORMS_EXPORT bool isMapped(const QWidget& widget);

// Runs `step` once the window of `widget` is on the screen: at once when it already is, else when the window
// system first reports it exposed (a window that is never shown never runs it). Nothing runs once `context`
// is gone.
OXL_FORMS_EXPORT void whenMapped(QWidget& widget, QObject& context, std::function<void()> step);

}  // namespace oxl::forms
