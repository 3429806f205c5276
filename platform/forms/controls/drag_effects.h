#pragma once
// The runtime's drop effects (1 copy, 2 move, 4 link) and Qt's drop actions, for the controls' drags.
#include <QDropEvent>
#include <Qt>

namespace oxl::forms {

inline Qt::DropAction dropActionOf(int effect) {
    if (effect & 2) return Qt::MoveAction;
    if (effect & 1) return Qt::CopyAction;
    return Qt::IgnoreAction;
}

inline Qt::DropActions dropActionsOf(int effects) {
    Qt::DropActions a;
    if (effects & 1) a |= Qt::CopyAction;
    if (effects & 2) a |= Qt::MoveAction;
    if (effects & 4) a |= Qt::LinkAction;
    return a;
}

inline int effectOf(Qt::DropAction a) {
    switch (a) {
        case Qt::CopyAction:
            return 1;
        case Qt::MoveAction:
            return 2;
        case Qt::LinkAction:
            return 4;
        default:
            return 0;
    }
}

// Answers a drag event with the effect the handler chose: accepted with its action, or ignored for 0.
inline void answerDrop(QDropEvent* e, int effect) {
    if (effect) {
        e->setDropAction(dropActionOf(effect));
        e->accept();
    } else {
        e->ignore();
    }
}

}  // namespace oxl::forms
