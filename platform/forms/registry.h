#pragma once
// The deliverable's loaded windows (the runtime's Forms collection), in load order.
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

#include "platform/forms/form.h"

namespace oxl::forms {

class OXL_FORMS_EXPORT FormRegistry {
public:
    FormRegistry();
    ~FormRegistry();  // deletes every form still loaded, most recent first, without raising events
    FormRegistry(const FormRegistry&) = delete;
    FormRegistry& operator=(const FormRegistry&) = delete;

    // The deliverable's default instance of F; loads it once: constructs it, createControls(),
    // connectHandlers(), then Form_Load(). When Form_Load asked to unload, the unload is finished
    // before this returns (check isUnloaded()).
    template <class F, class... Args>
    F& load(Args&&... args) {
        if (F* f = find<F>()) return *f;
        return loadNew<F>(std::forward<Args>(args)...);
    }
    // As load, with a step between construction and Form_Load (a module class connects to its window's
    // events there, so that events raised while the window loads reach it).
    template <class F, class Setup, class... Args>
    F& loadWith(Setup&& setup, Args&&... args) {
        if (F* f = find<F>()) return *f;
        F* f = new F(std::forward<Args>(args)...);
        setup(*f);
        return static_cast<F&>(runLoad(*f));
    }
    // A further instance (windows the description loads more than once).
    template <class F, class... Args>
    F& loadNew(Args&&... args) {
        F* f = new F(std::forward<Args>(args)...);
        return static_cast<F&>(runLoad(*f));
    }
    template <class F>
    F* find() const {
        for (FormBase* e : entries_)
            if (auto* f = dynamic_cast<F*>(e)) return f;
        return nullptr;
    }

    // Form_QueryUnload(Cancel, mode), then Form_Unload(Cancel), then hidden and destroyed (deleteLater).
    // false when a handler cancelled. Inside Form_Load the unload is only requested.
    bool unload(FormBase& form, UnloadMode mode = UnloadMode::Code);
    int count() const { return static_cast<int>(entries_.size()); }
    FormBase& at(int index) const { return *entries_.at(static_cast<std::size_t>(index)); }
    bool isLoaded(const FormBase& form) const;
    bool isLoadedAndVisible(const FormBase& form) const;
    // Unloads the most recently loaded window while more than one is loaded (keep stays); stops at a
    // window that refuses.
    void unloadAllBut(FormBase& keep);
    // Every window, most recent first; false when one refused.
    bool unloadAll(UnloadMode mode = UnloadMode::Code);

private:
    friend class FormBase;
    FormBase& runLoad(FormBase& form);
    bool runUnload(FormBase& form, UnloadMode mode, bool fromClose);
    void finishUnload(FormBase& form, bool hide);
    void forget(FormBase& form);
    std::vector<FormBase*> entries_;
    std::vector<QPointer<QWidget>> dying_;  // unloaded, waiting for deleteLater
};

}  // namespace oxl::forms
