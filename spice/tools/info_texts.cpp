/*
 * Builds the texts shown for components, nets and dragged items from kernel records and the SPICE
 * definitions read through spicedata. The functions keep nothing between calls: labels, unit,
 * hierarchy path and ground net arrive in InfoOptions, and msg turns each label into the window's
 * wording. ComponentInfoText, NetInfoText and NetStatusText switch the kernel's node view to 0
 * while they read and put the earlier view back before returning, so an exit added between those
 * two calls must restore it too.
 */
#include "spice/tools/info_texts.h"

#include <cmath>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "shared/helpers/design_helpers.h"
#include "shared/modwin/view.h"
#include "shared/spicedata/netlist.h"

namespace oxl::spice {
namespace {

const QString kNl = QStringLiteral("\r\n");

QString text(const char* s) {
    return compat::fromAnsi(s ? s : "").trimmed();
}

// A whole number with one leading blank (the minus sign takes its place).
QString num(int32_t n) {
    return n < 0 ? QString::number(n) : u' ' + QString::number(n);
}

QString msg(const InfoOptions& o, const char* english, const char* number) {
    // The fallback reads the literal as UTF-8 because one label, the degree sign, is not ASCII.
    return o.message ? o.message(english, number) : QString::fromUtf8(english);
}

// The node definition of a pin: " [ name - INP (vector)(user.def.) ] ", "" without one.
QString nodeDefinition(const std::vector<spicedata::NodeDefinition>& nodes, int32_t entry, int& type) {
    // The search starts at index 1, passing over slot 0, and the first definition with a matching
    // Entry wins.
    for (size_t k = 1; k < nodes.size(); ++k) {
        const spicedata::NodeDefinition& n = nodes[k];
        if (n.Entry != entry) continue;
        QString s = n.Name.trimmed();
        if (n.Direction == 1) s += QStringLiteral(" - INP");
        if (n.Direction == 2) s += QStringLiteral(" - OUT");
        if (n.Direction == 3) s += QStringLiteral(" - I/O");
        if (n.Vector != 0) s += QStringLiteral(" (vector)");
        if (n.UserDefined == 1) s += QStringLiteral("(user.def.)");
        // Value 1 records an analog node and 2 a digital one. The bits are added to what the
        // caller passed in, so one variable used for several pins ends as 3 when both occur.
        type |= n.Digital == 1 ? 2 : 1;
        return s;
    }
    return {};
}

// A name of the node record: a field of 15 characters, read trimmed (a longer name is cut).
QString nodeField(const char* s) {
    return compat::fromAnsi(s ? s : "").left(15).trimmed();
}

struct NodeInfo {
    int32_t comp = 0, entry = 0, number = 0, layComp = 0, pad = 0;
    QString compName, pinName, layName;
};

// An id or entry is stored only once its record was read, so 0 means that side of the node is
// absent or unreadable. NetInfoText sorts the nodes by these zeros.
NodeInfo readNodeInfo(const KNodeRecord& node) {
    NodeInfo info;
    KComponentRecord c;
    if (node.schComp && C_ReadComponent(node.schComp, c)) {
        info.comp = node.schComp;
        info.compName = nodeField(c.name);
        KEntryRecord e;
        // The pin is looked up in the component's symbol; if that fails, entry stays 0 although
        // comp is already set.
        if (S_ReadEntry(c.symbolId, node.schEntry, e)) {
            info.entry = node.schEntry;
            info.pinName = nodeField(e.attrText);
            info.number = e.attrValue;
        }
    }
    KLayoutCompRecord l;
    if (node.layComp && L_ReadComponent(node.layComp, l)) {
        info.layComp = node.layComp;
        info.layName = nodeField(l.name);
        info.pad = node.layEntry;
    }
    return info;
}

}  // namespace

// With ground net 7, net 7 gives 0 and net 12 gives 12.
int32_t SpiceNodeNumber(int32_t net, int32_t groundNet) {
    return net == groundNet && net != 0 ? 0 : net;
}

QString ComponentInfoText(int32_t component, int32_t entry, const InfoOptions& o) {
    KComponentRecord c;
    // This exit comes before the node view is changed, so it has nothing to restore.
    if (C_ReadComponent(component, c) == 0) return {};
    const int32_t previousView = N_SetNodeView(0);
    spicedata::SpiceDefinition def;
    std::vector<spicedata::NodeDefinition> nodes;
    const bool defined = spicedata::ReadComponentSpiceDef(component, def, nodes) == 0;
    QString s = msg(o, "Comp: ", "99454 ") + text(c.name);
    if (!defined) {
        s += msg(o, " - not a SPICE element.", "3428");
    } else {
        // The id joins kind, path and component number: kind X, path "3:" and component 12 give
        // X3:12.
        s += QStringLiteral(" [ OxSpice id: ") + def.Kind.trimmed() + o.pathPrefix +
             QString::number(component) + QStringLiteral(" ] - ") + def.Description.trimmed() + u'.';
    }
    s += kNl;
    if (c.layoutCompId != 0)
        s += msg(o, "(Layout: ", "99107") + text(O_GetName(L_Component(c.layoutCompId))) + u')' + kNl;
    KSymbolRecord sym;
    const QString symbolName =
        S_ReadSymbol(c.symbolId, sym) && sym.name ? text(sym.name) : QStringLiteral("none");
    KDeviceRecord dev;
    // A component without a part, or whose device record is unreadable or has no name, shows
    // "none", as the symbol does above.
    const QString deviceName =
        c.partId && D_ReadDevice(c.partId, dev) && dev.name ? text(dev.name) : QStringLiteral("none");
    s += msg(o, "Dev/Smb: ", "99545 ") + deviceName + QStringLiteral(" / ") + symbolName + kNl;
    if (c.gate != 0) s += msg(o, "Packaged as gate: #", "99992") + QString::number(c.gate) + kNl;
    const double f = shared::UnitFactor(o.displayUnit) / shared::kUnitScale;
    const QString fmt = shared::UnitFormat(o.displayUnit), suffix = shared::UnitSuffix(o.displayUnit);
    // The angle is stored in thousandths of a degree, so 90000 prints as 90.0.
    s += msg(o, "Position:", "991062") + QStringLiteral(" x:") + compat::Format(c.x * f, fmt) + suffix +
         QStringLiteral(" y:") + compat::Format(c.y * f, fmt) + suffix + msg(o, " rot:", "991112 ") +
         compat::Format(c.angle / 1000.0, QStringLiteral("##0.0#")) + msg(o, "\u00B0", "991511") + kNl;
    s += (c.status & 2) ? msg(o, "Mirrored/", "99888") : msg(o, "Standard/ ", "991253");
    s += (c.status & 32) ? msg(o, "Status: Locked", "991258") : msg(o, "Status: Unlocked", "991259");
    s += kNl;
    if (entry != 0) {
        s += msg(o, "Entry: #", "99659") + QString::number(entry);
        // Needed only as an argument for nodeDefinition; this text shows no signal type.
        int type = 0;
        const QString definition = nodeDefinition(nodes, entry, type);
        if (!definition.isEmpty()) s += QStringLiteral(" [ ") + definition + QStringLiteral(" ] ");
        int32_t net = 0;
        // A pin without a net still shows its entry number and definition; only the net part is
        // left out.
        if (N_FindCompEntry(component, entry, net) && net != 0) {
            QString prefix = o.pathPrefix;
            // num brings its own leading blank, so the path loses its colon: path "3:" and node 7
            // give "3 7".
            if (prefix.endsWith(u':')) prefix.chop(1);
            s += msg(o, " in Net: ", "99767") + text(O_GetName(N_Net(net))) + u' ' +
                 msg(o, " [ Oxspice Node Id: ", "3435") + prefix + num(SpiceNodeNumber(net, o.groundNet)) +
                 QStringLiteral(" ]");
        }
        s += kNl;
    }
    N_SetNodeView(previousView);
    return s;
}

QString NetInfoText(int32_t net, const InfoOptions& o) {
    KNetRecord rec;
    if (N_ReadNet(net, rec) == 0) return {};
    const int32_t previousView = N_SetNodeView(0);
    QString prefix = o.pathPrefix;
    if (prefix.endsWith(u':')) prefix.chop(1);
    // Kept apart from the other lines because the signal type that follows it is known only after
    // the pins below have been visited.
    const QString first = msg(o, "Net: ", "99931") + text(rec.name) +
                          msg(o, " [ Oxspice Node Id: ", "3435 ") + prefix +
                          num(SpiceNodeNumber(net, o.groundNet)) + QStringLiteral(" ]");
    std::vector<NodeInfo> infos;
    const int32_t nodes = N_NodeMap(net);
    int32_t np = OM_GetFirst(nodes);
    while (const int32_t node = OM_SearchMask(nodes, np, 0, 0)) {
        KNodeRecord n;
        // Each node is read once here; the page loop then goes through this list again for each
        // page.
        if (N_ReadNode(net, node, n)) infos.push_back(readNodeInfo(n));
    }
    QString lines;
    int type = 0;
    const int32_t pages = DB_PageMap();
    int32_t pp = OM_GetFirst(pages);
    while (const int32_t page = OM_SearchMask(pages, pp, 0, 0)) {
        bool head = false;
        for (const NodeInfo& n : infos) {
            // Nodes without a readable component and pin are passed over here. A component that
            // tests as being on two pages is listed under both, which does no harm to the type
            // because its bits are only ORed in.
            if (!n.comp || !n.entry || O_TestPage(C_Component(n.comp), page) == 0) continue;
            // The page title waits for the first matching pin, so pages without one are not
            // mentioned.
            if (!head) lines += msg(o, "Page: ", "991012 ") + text(O_GetName(DB_Page(page))) + kNl;
            head = true;
            lines += n.compName + u',' + num(n.entry);
            spicedata::SpiceDefinition def;
            std::vector<spicedata::NodeDefinition> defs;
            if (spicedata::ReadComponentSpiceDef(n.comp, def, defs) == 0) {
                QString path = o.pathPrefix;
                // Here a path also gets a colon in front: kind X, path "3:" and component 12 give
                // X:3:12, while without a path the id is X12.
                if (!path.isEmpty()) path.prepend(u':');
                lines += QStringLiteral(" [ ") + def.Kind.trimmed() + path + QString::number(n.comp) +
                         QStringLiteral(", ") + nodeDefinition(defs, n.entry, type) + QStringLiteral(" ]");
            }
            lines += kNl;
        }
    }
    bool layoutHead = false;
    for (const NodeInfo& n : infos) {
        // Only nodes with neither component nor pin on the schematic side belong here; one whose
        // component was read but whose pin was not appears in neither list.
        if (n.comp || n.entry || !n.layComp || !n.pad) continue;
        if (!layoutHead) lines += msg(o, "Nodes only in Layout: ", "99955 ") + kNl;
        layoutHead = true;
        lines += n.layName + u',' + shared::EntryPinName(1, n.layComp, n.pad) + kNl;
    }
    // With type 0, when no listed pin has a node definition, this merely ends the first line.
    QString typeLine = kNl;
    if (type == 1) typeLine = msg(o, " Type: Analog", "34337 ") + kNl;
    if (type == 2) typeLine = msg(o, " Type: Digital", "34338") + kNl;
    if (type == 3) typeLine = msg(o, " Type: Mixed Analog/Digital", "34339") + kNl;
    N_SetNodeView(previousView);
    return first + typeLine + lines + QStringLiteral("END") + kNl;
}

QString NetStatusText(int32_t net, int32_t node, const InfoOptions& o) {
    const int32_t previousView = N_SetNodeView(0);
    QString s = msg(o, "Net: ", "99931") + text(O_GetName(N_Net(net)));
    KNodeRecord n;
    // For node 0 or an unreadable node the text stops after the net name.
    if (node != 0 && N_ReadNode(net, node, n)) {
        s += msg(o, "  Node: ", "99952");
        const NodeInfo info = readNodeInfo(n);
        if (info.comp) {
            KComponentRecord c;
            // Read again for the gate number, which NodeInfo does not carry.
            C_ReadComponent(info.comp, c);
            s += info.compName + msg(o, " Gate: ", "99717") + num(c.gate) + msg(o, " Entry: #", "99659") +
                 QString::number(n.schEntry) + u'(' + info.pinName + u')';
        }
        // The pad as the package names it (a grid position such as B1, else its number).
        if (info.layComp) s += u' ' + info.layName + u',' + shared::EntryPinName(1, info.layComp, info.pad);
    }
    N_SetNodeView(previousView);
    return s;
}

}  // namespace oxl::spice

namespace oxl::spice {

QString ComponentTextKindName(int32_t attribute, const InfoOptions& options) {
    // Mask 126 keeps the bits from 2 to 64 and drops bit 1 and those from 128 up: attribute 9
    // becomes 8, "Comp.Value". An attribute with two kind bits, such as 6, falls to the default.
    switch (attribute & 126) {
        case 2:
            return msg(options, "Comp.Name", "99447 ");
        case 4:
            return msg(options, "Comp.Description", "99442 ");
        case 8:
            return msg(options, "Comp.Value", "99453 ");
        case 16:
            return msg(options, "Pinout", "991044");
        case 64:
            return msg(options, "OXspice Comp. id tag", "34111");
        default:
            return msg(options, "Comp.text", "99452 ");
    }
}

QString ComponentTextDragText(const QString& componentName, int32_t attribute, int32_t rotation,
                              const InfoOptions& options) {
    return componentName + u'/' + ComponentTextKindName(attribute, options) +
           msg(options, " rot:", "991112 ") + compat::Format(rotation / 1000.0, QStringLiteral("##0.0#")) +
           msg(options, "\u00B0", "991511");
}

QString TextDragText(int32_t rotation, int32_t width, int32_t height, const InfoOptions& options) {
    const double f = shared::UnitFactor(options.displayUnit) / shared::kUnitScale;
    const QString fmt = shared::UnitFormat(options.displayUnit),
                  suffix = shared::UnitSuffix(options.displayUnit);
    // Height is printed before width, the reverse of the parameter order. A height field of 10
    // counts as 60 stored units before the conversion to the display unit.
    return msg(options, "Text rot:", "991310") + compat::Format(rotation / 1000.0, QStringLiteral("##0.0#")) +
           msg(options, "\u00B0", "991511") + msg(options, " Height:", "99745") +
           compat::Format(6.0 * height * f, fmt) + suffix + msg(options, " Width:", "991402") +
           compat::Format(6.0 * width * f, fmt) + suffix;
}

QString BoxDragText(int32_t width, int32_t height, const InfoOptions& options) {
    // The unit suffix is added once, after the height, and holds for both numbers. Sizes are
    // converted to double before abs, because abs of the smallest int32 value would overflow.
    const double f = shared::UnitFactor(options.displayUnit) / shared::kUnitScale;
    // The width always with three decimals, the height in the unit's own format.
    return msg(options, "Block: ", "99248 ") +
           compat::Format(std::abs(double(width)) * f, QStringLiteral("#0.000")) + QStringLiteral(" x") +
           compat::Format(std::abs(double(height)) * f, shared::UnitFormat(options.displayUnit)) +
           shared::UnitSuffix(options.displayUnit);
}

}  // namespace oxl::spice
