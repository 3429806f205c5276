/*
 * Builds the window caption from a message text, the hierarchy name and the closing bracket.
 */
#include "spice/data/design_context.h"

#include "shared/module_context.h"

namespace oxl::spice {

QString HierarchyCaption(shared::ModuleContext& ctx, const QString& hierName) {
    return shared::Msg(ctx, "Oxlen 2000 - OxSpice Simulator (hier: ", "99621") + hierName + u')';
}

}  // namespace oxl::spice
