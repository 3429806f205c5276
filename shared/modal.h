#pragma once
// Every modal show of a form, and long operations: the dialog count, the busy state, the pointer and the
// disabled window are put back on every exit path, failures included.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <initializer_list>
#include <vector>

#include "oxlshared_export.h"
#include "shared/module_context.h"

namespace oxl::shared {

struct ModalOptions {
    enum class Place { AsDesigned, ScreenCentre, OverMainWindow } place = Place::ScreenCentre;
    bool hourglassWhileLoading = true;
    bool unloadAfter = true;  // false: the form is only hidden and stays loaded
    QString captionSuffix;    // " (Current)" / " (Default)" of the settings dialogs
    int busyWhileShown = -1;  // the busy value published while the dialog is up (the main program: 0,
                              // its dialog count says busy)
    // Centred over the main program's window, everything else as by default.
    static ModalOptions overMainWindow() {
        ModalOptions o;
        o.place = Place::OverMainWindow;
        return o;
    }
};

OXLSHARED_EXPORT void ShowModal(ModuleContext& ctx, forms::FormBase& form, const ModalOptions& options = {});
OXLSHARED_EXPORT void ShowModeless(ModuleContext& ctx, forms::FormBase& form, QWidget* owner,
                                   bool topmost = false);

// StartLongOperation ... EndLongOperation as one scope.
class OXLSHARED_EXPORT LongOperation {
public:
    // When the window's widgets are disabled: at once, or just before events next run (in a yield or a
    // dialog's loop), so that an operation that ends before the event loop turns never disables anything
    // and still no event reaches the window enabled. The focus leaves a widget to be disabled at once
    // either way.
    enum class Disable { Now, BeforeEvents };
    LongOperation(ModuleContext& ctx, QWidget* window, std::initializer_list<QWidget*> keepEnabled = {},
                  Disable when = Disable::Now);
    ~LongOperation();  // enables, restores the pointer, publishes idle: on every path
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

    void yield();  // DoEvents: pending events run, at most every 50 ms
    bool cancelled() const { return cancelled_; }
    void cancel() { cancelled_ = true; }

private:
    void disableWindow();

    ModuleContext& ctx_;
    QPointer<QWidget> window_;
    std::vector<QWidget*> keep_;
    QMetaObject::Connection beforeBlock_, beforeEvents_;
    std::vector<QPointer<QWidget>> disabled_;
    QElapsedTimer sinceYield_;
    bool cancelled_ = false;
    bool outermost_ = false;
};

}  // namespace oxl::shared
