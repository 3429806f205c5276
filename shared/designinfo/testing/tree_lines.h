#pragma once
// For the browsers' tests: a hierarchy tree as text, so that a whole tree is compared at once.
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/forms/controls/common_controls.h"

namespace oxl::designinfo::testing {

// The tree as indented lines, roots in their order: two blanks a level, then the node's text and the kind
// its tag names.
inline QStringList TreeLines(forms::TreeView& tree) {
    QStringList out;
    auto line = [](forms::TreeView::Node* n, int depth) {
        return QString(depth * 2, u' ') + n->Text() + u'|' + n->Tag.section(QStringLiteral("**@##"), 0, 0);
    };
    std::function<void(forms::TreeView::Node*, int)> add = [&](forms::TreeView::Node* n, int depth) {
        for (; n; n = n->Next()) {
            out << line(n, depth);
            add(n->Child(), depth + 1);
        }
    };
    for (int i = 1; i <= tree.NodeCount(); ++i)
        if (tree.NodeAt(i)->Parent() == nullptr) {
            out << line(tree.NodeAt(i), 0);
            add(tree.NodeAt(i)->Child(), 1);
        }
    return out;
}

}  // namespace oxl::designinfo::testing
