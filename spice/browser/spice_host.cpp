#include "spice/browser/spice_host.h"

#include "spice/data/hier_stack.h"
#include "spice/data/kernel_errors.h"

namespace oxl::spice {

void SpiceHierTreeHost::ReadHierStack() {
    spice::ReadHierStack(m_);
}

QString SpiceHierTreeHost::StackTopName() {
    // The last record is the oldest descent: its circuit is the top of the stack.
    return m_.HierStack.empty() ? m_.CurHierName : m_.HierStack.back().HierName;
}

QString SpiceHierTreeHost::HierarchyPathPrefix(int flag) {
    QString out;
    for (size_t i = m_.HierStack.size(); i-- > 1;) out += QString::number(m_.HierStack[i].CompId) + u':';
    if (!out.isEmpty() && flag != 0) out.prepend(u':');
    return out;
}

void SpiceHierTreeHost::ShowKernelError(int code, const QString& text) {
    spice::ShowKernelError(ctx_, m_, code, text);
}

}  // namespace oxl::spice
