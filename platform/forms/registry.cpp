/*
 * Keeps the loaded forms in load order and drives their life cycle. runLoad enters a form in the
 * list, builds it and runs Form_Load; an unload asked for meanwhile is only flagged and carried
 * out afterwards. runUnload asks the form's handlers, and finishUnload takes it off the list and
 * leaves the deletion to the event loop. Until then dying_ tracks the widget, so that the
 * destructor can delete what the loop has not reached.
 */
#include "platform/forms/registry.h"

#include <algorithm>

namespace oxl::forms {

FormRegistry::FormRegistry() = default;

FormRegistry::~FormRegistry() {
    // Most recent first, without events: the deliverable that owns the registry is going away.
    while (!entries_.empty()) {
        FormBase* f = entries_.back();
        entries_.pop_back();
        f->registry_ = nullptr;
        delete &f->widget();
    }
    // The pointers turn null when deleteLater has done its work, and deleting null does nothing.
    for (auto& w : dying_) delete w.data();
}

FormBase& FormRegistry::runLoad(FormBase& form) {
    form.registry_ = this;
    // Entered before Form_Load, so a lookup made from there finds this form instead of creating a
    // second one.
    entries_.push_back(&form);
    form.loading_ = true;
    try {
        form.createControls();
        form.connectHandlers();
        form.Form_Load();
    } catch (...) {
        // A form whose load failed is not left half-built in the collection.
        form.loading_ = false;
        forget(form);
        form.registry_ = nullptr;
        form.unloaded_ = true;
        form.widget().hide();
        form.widget().deleteLater();
        throw;
    }
    form.loading_ = false;
    form.loaded_ = true;
    // Form_Unload can still refuse here, in which case the form stays loaded. Otherwise the
    // returned reference is to a form awaiting deletion.
    if (form.unloadRequested_) runUnload(form, UnloadMode::Code, false);
    return form;
}

bool FormRegistry::isLoaded(const FormBase& form) const {
    return std::find(entries_.begin(), entries_.end(), &form) != entries_.end();
}

bool FormRegistry::isLoadedAndVisible(const FormBase& form) const {
    return isLoaded(form) && form.widget().isVisible();
}

bool FormRegistry::unload(FormBase& form, UnloadMode mode) {
    if (!isLoaded(form)) return true;
    if (form.loading_) {  // finished by runLoad once Form_Load has returned
        form.unloadRequested_ = true;
        return true;
    }
    return runUnload(form, mode, false);
}

bool FormRegistry::runUnload(FormBase& form, UnloadMode mode, bool fromClose) {
    // Stops a handler that unloads its own form from raising the events again.
    if (form.unloading_ || form.unloaded_) return true;  // an unload already on its way
    form.unloading_ = true;
    int cancel = 0;
    try {
        form.Form_QueryUnload(cancel, mode);
        if (cancel == 0) form.Form_Unload(cancel);
    } catch (...) {
        form.unloading_ = false;
        throw;
    }
    form.unloading_ = false;
    if (cancel != 0) {
        // Cleared so that a refused request does not linger on a form that stays loaded.
        form.unloadRequested_ = false;
        return false;
    }
    finishUnload(form, !fromClose);
    return true;
}

void FormRegistry::finishUnload(FormBase& form, bool hide) {
    form.unloaded_ = true;
    forget(form);
    form.registry_ = nullptr;
    QWidget& w = form.widget();
    if (hide) w.hide();
    // Drops the widgets already deleted, or the list would grow with every unload.
    dying_.erase(
        std::remove_if(dying_.begin(), dying_.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }),
        dying_.end());
    dying_.emplace_back(&w);
    w.deleteLater();
}

void FormRegistry::forget(FormBase& form) {
    entries_.erase(std::remove(entries_.begin(), entries_.end(), &form), entries_.end());
}

void FormRegistry::unloadAllBut(FormBase& keep) {
    while (count() > 1) {
        FormBase* last = nullptr;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (*it != &keep) {
                last = *it;
                break;
            }
        if (!last || !unload(*last)) return;
    }
}

bool FormRegistry::unloadAll(UnloadMode mode) {
    while (!entries_.empty()) {
        FormBase& last = *entries_.back();
        // For a loading form unload() returns true but leaves the entry in place, so without this
        // check the loop would not end.
        if (last.loading_ || !unload(last, mode)) return false;
    }
    return true;
}

}  // namespace oxl::forms
