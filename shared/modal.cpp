/*
 * Shows forms modally or modelessly and guards a window while a long operation runs. ShowModal
 * brackets the dialog's event loop with a raised dialog count, published state and begin and end
 * callbacks, undone on failure too. LongOperation shows the hourglass, disables the window's
 * widgets except those to keep, at once or when events are first about to run, and its destructor
 * enables them again. Nested operations share a depth counter in the ModuleContext, and only the
 * outermost one publishes state and restores the pointer.
 */
#include "shared/modal.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QWidget>
#include <algorithm>

#include "platform/com/module.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"

namespace oxl::shared {

namespace {

void place(ModuleContext& ctx, forms::FormBase& form, ModalOptions::Place where) {
    switch (where) {
        case ModalOptions::Place::AsDesigned:
            return;
        case ModalOptions::Place::ScreenCentre:
            form.centreOnScreen();
            return;
        case ModalOptions::Place::OverMainWindow:
            if (!ctx.mainWindow) {
                form.centreOnScreen();
                return;
            }
            const QRect owner = ctx.mainWindow->window().frameGeometry();
            const QRect frame = form.widget().frameGeometry();
            // Centred on the main window but kept from going below 0: an owner at x 50, 800 wide,
            // with a form 1000 wide gives 50 - 100 = -50, so 0 is used.
            const int x = std::max(0, owner.x() + (owner.width() - frame.width()) / 2);
            const int y = std::max(0, owner.y() + (owner.height() - frame.height()) / 2);
            form.moveForm(forms::pixelsToTwips(x), forms::pixelsToTwips(y));
            return;
    }
}

// The caption without its " (...)" ending, with the suffix.
QString withSuffix(const QString& caption, const QString& suffix) {
    // Cutting at the first " (" keeps endings from piling up when a form is shown again: "Parts
    // (U1)" with the suffix " (U7)" becomes "Parts (U7)".
    const int cut = caption.indexOf(QStringLiteral(" ("));
    return (cut >= 0 ? caption.left(cut) : caption) + suffix;
}

}  // namespace

void ShowModal(ModuleContext& ctx, forms::FormBase& form, const ModalOptions& options) {
    // The widget may be destroyed while the dialog runs; the guarded pointer then turns null and
    // finish skips the unloading.
    QPointer<QWidget> widget(&form.widget());
    if (!options.captionSuffix.isEmpty()) form.setCaption(withSuffix(form.caption(), options.captionSuffix));
    if (options.hourglassWhileLoading) forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    place(ctx, form, options.place);
    if (options.hourglassWhileLoading) forms::ScreenPointer::set(forms::ScreenPointer::Default);

    ++ctx.dialogCount;
    ctx.publishState(-1, options.busyWhileShown);
    if (ctx.onModalBegin) ctx.onModalBegin();

    auto finish = [&] {
        --ctx.dialogCount;
        ctx.publishState(-1, 0);
        if (ctx.onModalEnd) ctx.onModalEnd();
        if (options.unloadAfter && widget && ctx.forms().isLoaded(form)) ctx.forms().unload(form);
    };
    try {
        ctx.ui().runModal(form.widget());
    } catch (...) {
        // The failure of the dialog is what the caller hears about; the clean-up runs first.
        try {
            finish();
        } catch (...) {
            qWarning() << "ShowModal: unloading" << form.formName() << "after a failure failed as well";
        }
        // Outside the inner handler, this rethrows the dialog's own exception, not one thrown by
        // finish.
        throw;
    }
    // Kept outside the try block: a failure in here would otherwise run finish again and lower
    // dialogCount twice.
    finish();
}

void ShowModeless(ModuleContext& ctx, forms::FormBase& form, QWidget* owner, bool topmost) {
    QWidget& w = form.widget();
    if (owner && w.parentWidget() != owner) {
        // Kept above its owner: the owner becomes the parent of the top-level window.
        const Qt::WindowFlags flags = w.windowFlags() | Qt::Window;
        // Changing the parent hides the widget and resets its position, so the geometry is saved
        // first and show comes afterwards. The Window flag keeps it a top-level window instead of
        // embedding it in the owner.
        const QPoint position = w.pos();  // the frame's place on the screen
        const QSize size = w.size();
        w.setParent(owner, flags);
        w.move(position);
        w.resize(size);
    }
    w.show();
    if (topmost) ctx.platform().setTopmost(w, true);
}

namespace {

// Disables every widget below root except the ones to keep and their ancestors.
void disableExcept(QWidget* root, const std::vector<QWidget*>& keep,
                   std::vector<QPointer<QWidget>>& disabled) {
    for (QObject* o : root->children()) {
        if (!o->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(o);
        // Separate windows parented to this one, such as a form given an owner by ShowModeless,
        // stay usable.
        if (w->isWindow()) continue;
        if (std::find(keep.begin(), keep.end(), w) != keep.end()) continue;
        // Disabling a container disables all its contents, so one that holds a kept widget is
        // entered and its other children are handled singly.
        const bool holdsKept =
            std::any_of(keep.begin(), keep.end(), [w](QWidget* k) { return k && w->isAncestorOf(k); });
        if (holdsKept) {
            disableExcept(w, keep, disabled);
        } else if (w->isEnabled()) {
            // Only widgets that were enabled are recorded, so those disabled beforehand, also by
            // an enclosing operation, are not enabled by this one's destructor.
            w->setEnabled(false);
            disabled.emplace_back(w);
        }
    }
}

// Whether disableExcept would disable w, a widget of root's window: not a kept widget, not inside one and
// holding none.
bool disabledWith(QWidget* root, QWidget* w, const std::vector<QWidget*>& keep) {
    if (w == root || w->window() != root->window() || !root->isAncestorOf(w)) return false;
    for (QWidget* up = w; up && up != root; up = up->parentWidget())
        if (std::find(keep.begin(), keep.end(), up) != keep.end()) return false;
    return std::none_of(keep.begin(), keep.end(), [w](QWidget* k) { return k && w->isAncestorOf(k); });
}

// Takes the focus from the window's focus widget when disableExcept would disable it, as disabling it would:
// to the next widget of the tab chain that stays enabled when it is disabled itself, nowhere when a
// container of it is.
void releaseFocus(QWidget* root, const std::vector<QWidget*>& keep) {
    QWidget* focus = root->focusWidget();
    if (!focus || !focus->isEnabled() || !disabledWith(root, focus, keep)) return;
    QWidget* parent = focus->parentWidget();
    // A button directly on root passes the focus on; one in a group box that is disabled as a
    // whole skips the search and just loses it.
    if (parent == root || !disabledWith(root, parent, keep)) {
        for (QWidget* w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain()) {
            if (w->window() != root->window() || !w->isEnabled() || !w->isVisibleTo(root) ||
                !(w->focusPolicy() & Qt::TabFocus) || disabledWith(root, w, keep))
                continue;
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    focus->clearFocus();
}

}  // namespace

LongOperation::LongOperation(ModuleContext& ctx, QWidget* window, std::initializer_list<QWidget*> keepEnabled,
                             Disable when)
    : ctx_(ctx), window_(window), keep_(keepEnabled) {
    // The depth before the increment decides: 0 marks the outermost operation, 1 or more a nested
    // one.
    outermost_ = ctx_.longOperationDepth++ == 0;
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    if (window && when == Disable::BeforeEvents && events) {
        // The disabling is still to come, but the focus moves now. An operation that ends before
        // any event loop runs never disables the window.
        releaseFocus(window, keep_);
        // Every event loop says so before it delivers anything; the first word disables the window.
        beforeBlock_ =
            QObject::connect(events, &QAbstractEventDispatcher::aboutToBlock, [this] { disableWindow(); });
        beforeEvents_ =
            QObject::connect(events, &QAbstractEventDispatcher::awake, [this] { disableWindow(); });
    } else {
        disableWindow();
    }
    if (outermost_) ctx_.publishState(-1, -1);
}

void LongOperation::disableWindow() {
    QObject::disconnect(beforeBlock_);
    QObject::disconnect(beforeEvents_);
    if (!window_) return;
    QWidget* window = window_;
    // Cleared before the work, so that further calls, from yield or a signal, do nothing.
    window_ = nullptr;
    disableExcept(window, keep_, disabled_);
}

LongOperation::~LongOperation() {
    // Both connections capture this and must be gone before the object is.
    QObject::disconnect(beforeBlock_);
    QObject::disconnect(beforeEvents_);
    // A widget destroyed in the meantime has become a null pointer and is skipped.
    for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it)
        if (*it) (*it)->setEnabled(true);
    --ctx_.longOperationDepth;
    if (outermost_) {
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        ctx_.publishState(-1, 0);
    }
}

void LongOperation::yield() {
    // Makes frequent calls cheap: 49 ms after the last yield a call returns at once, at 50 ms it
    // handles events.
    if (sinceYield_.isValid() && sinceYield_.elapsed() < 50) return;
    // The window must be disabled before events are delivered, or input could reach it in the
    // middle of the operation.
    disableWindow();
    // An event handler may itself yield, so the depth can exceed 1. It is lowered on an exception
    // as well, or later yields would count as nested.
    ++ctx_.yieldDepth;
    ctx_.deepestYield = std::max(ctx_.deepestYield, ctx_.yieldDepth);
#ifndef NDEBUG
    if (ctx_.yieldDepth > 1) qDebug() << "yield nested" << ctx_.yieldDepth << "deep in" << ctx_.moduleKey();
#endif
    try {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } catch (...) {
        --ctx_.yieldDepth;
        throw;
    }
    --ctx_.yieldDepth;
    // Timed from the end of the event handling, so that slow handlers do not use up the interval.
    sinceYield_.restart();
}

}  // namespace oxl::shared
