#pragma once
// Controls: created in code with their design values, named as in the form's control table, placed in
// their container's scale units, captions localised through the message number in their Tag.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

#include "platform/forms/form.h"
#include "platform/forms/geometry.h"

class QLabel;

namespace oxl::forms {

// The Tag property: the text exactly as given (trailing blank included).
OXL_FORMS_EXPORT void setTag(QObject* control, const QString& tag);
OXL_FORMS_EXPORT QString tagOf(const QObject* control);
// The caption-bearing property: text of buttons, labels, actions and text fields; title of group boxes
// and menus; the window title of top-level windows. false when the control has none.
OXL_FORMS_EXPORT bool hasCaption(const QObject* control);
OXL_FORMS_EXPORT QString captionOf(const QObject* control);
OXL_FORMS_EXPORT bool setCaptionOf(QObject* control, const QString& caption);

// A tool tip shown as the text it is: one that would be taken for markup (a name like "<B>") is escaped.
OXL_FORMS_EXPORT void setPlainToolTip(QWidget* control, const QString& text);

// A one-line label showing a text that may be wider than the label (a path, a status naming a file): cut
// in the middle with an ellipsis so that its start and its end (the file name) stay in view, whole in the
// tool tip.
OXL_FORMS_EXPORT void setElidedText(QLabel* label, const QString& text);

// A label's text format, from the member a control array loads another from.
OXL_FORMS_EXPORT void copyTextFormat(const QWidget* from, QWidget* to);

// Names, places and captions a new control (the non-template part of makeControl).
OXL_FORMS_EXPORT void placeControl(FormBase& form, QWidget* control, const char* name, const TwipRect& r,
                                   const QString& caption, const char* tag);

template <class W>
Ctl<W> makeControl(FormBase& form, QWidget* container, const char* name, TwipRect r,
                   const QString& caption = {}, const char* tag = nullptr) {
    W* w = new W(container ? container : &form.scaleArea());
    placeControl(form, w, name, r, caption, tag);
    return Ctl<W>(w);
}

// A control array: members share the name and carry their index (dynamic property "Index"); handlers
// take the index first.
template <class W>
class ControlArray {
public:
    W* operator[](int index) const {
        auto it = members_.find(index);
        return it == members_.end() ? nullptr : it->second.data();
    }
    // A member created at design time (by makeControl).
    W* add(int index, W* member) {
        member->setProperty("Index", index);
        members_[index] = member;
        if (connect_) connect_(index, member);
        return member;
    }
    W* add(int index, const Ctl<W>& member) { return add(index, member.data()); }
    // The runtime's Load of a member: a new control with the design values of the lowest member, not
    // visible until shown. An index already loaded gives that member.
    W* load(int index) {
        if (W* existing = (*this)[index]) return existing;
        W* templ = members_.empty() ? nullptr : members_.begin()->second.data();
        if (!templ) return nullptr;
        W* w = new W(templ->parentWidget());
        w->setObjectName(templ->objectName());
        w->setGeometry(templ->geometry());
        w->setFont(templ->font());
        w->setEnabled(templ->isEnabled());
        w->setToolTip(templ->toolTip());
        setTag(w, tagOf(templ));
        copyTextFormat(templ, w);
        if (hasCaption(templ)) setCaptionOf(w, captionOf(templ));
        w->setVisible(false);
        return add(index, w);
    }
    void unload(int index) {
        auto it = members_.find(index);
        if (it == members_.end()) return;
        if (it->second) it->second->deleteLater();
        members_.erase(it);
    }
    int lBound() const { return members_.empty() ? 0 : members_.begin()->first; }
    int uBound() const { return members_.empty() ? -1 : members_.rbegin()->first; }
    int count() const { return static_cast<int>(members_.size()); }
    // Connects each member's signals with its index; runs for the members already there too.
    void onMemberCreated(std::function<void(int index, W*)> connect) {
        connect_ = std::move(connect);
        for (auto& [i, w] : members_)
            if (w) connect_(i, w.data());
    }
    // The index of a member (-1: not one of them).
    int indexOf(const QObject* member) const {
        for (const auto& [i, w] : members_)
            if (w.data() == member) return i;
        return -1;
    }

private:
    std::map<int, QPointer<W>> members_;
    std::function<void(int, W*)> connect_;
};

}  // namespace oxl::forms
