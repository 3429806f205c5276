/*
 * Writes the components and nets of a circuit as text in three formats. Each public writer opens
 * the target, sets the kernel's node view, walks the object maps, restores the view and lets
 * finish decide whether the file is kept. The status passed by reference steers the run: 0 goes
 * on, 1 is a failure or a refusal, 2 a cancel. Output lines pass through WriteExportLine, which
 * joins the shared Fields array, so fields must be filled just before the call. A refused name
 * does not stop the walk; it is collected, so one run can list several.
 */
#include "main/exchange/netlist_export.h"

#include <algorithm>

#include "main/project/project_helpers.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/helpers/design_helpers.h"

namespace oxl::main {

namespace {

QByteArray ansi(const QString& s) {
    return compat::toAnsi(s);
}

// A column of exactly `width` characters: cut, or padded with blanks.
QByteArray column(const QByteArray& text, int width) {
    // The cut comes first because leftJustified only pads and would leave a longer text at full
    // length. With width 4, "ABCDEF" gives "ABCD" and "AB" gives "AB" with two blanks.
    return text.left(width).leftJustified(width, ' ');
}

// Every object of a map in the map's own order.
template <class F>
void forEachObject(int32_t map, F&& f) {
    // OM_SearchMask moves pos on, and an id of 0 ends the walk. The callback cannot break out: its
    // return only skips to the next object, which is why callbacks that write test status first
    // and let the rest of the map run by idle.
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) f(id);
}

}  // namespace

// Only a reference to the run is kept, so the run must outlive the exporter.
NetlistExporter::NetlistExporter(AsciiRun& run) : run_(run) {}

NetlistExporter::~NetlistExporter() {
    // A run that never finished leaves the old file as it was.
    file_.reset();
}

QString NetlistExporter::msg(const char* english, const char* number) const {
    return Message ? Message(english, number) : QString::fromLatin1(english);
}

void NetlistExporter::showStatus(const char* english, const char* number) {
    if (run_.ShowStatus) run_.ShowStatus(msg("Circuit: ", "10186") + CircuitName + msg(english, number));
}

// Resets what belongs to one export before the target is opened. The name caches must go too,
// since the dictionaries may have been changed since the last export. On failure file_ is empty
// and status is 1, and the writers return before they touch the node view. UnconnectedCount is
// left alone.
bool NetlistExporter::open(int32_t& status, const QString& path) {
    path_ = path;
    Refused.clear();
    Warnings.clear();
    pinNames_.clear();
    lookups_.clear();
    file_ = std::make_unique<compat::SafeFileWriter>(path);
    if (!file_->open()) {
        Refused << msg("Can't create/write to file: ", "99337") + path + QStringLiteral(" - ") +
                       file_->error();
        file_.reset();
        status = 1;
        return false;
    }
    status = 0;
    return true;
}

void NetlistExporter::finish(int32_t& status) {
    if (!file_ || !file_->isOpen()) return;
    // Refusals become a failure only here, after the whole walk. A status of 1 or 2 from an
    // earlier step is kept, so a cancel still reads as a cancel.
    if (status == 0 && !Refused.isEmpty()) status = 1;
    if (status == 0 && !file_->commit()) {
        Refused << msg("Can't create/write to file: ", "99337") + path_ + QStringLiteral(" - ") +
                       file_->error();
        status = 1;
    }
    file_.reset();  // not committed: the old file stays as it was
}

// Joins Fields[1] to Fields[fieldCount] with the separator and ends the line. Fields "A" and "B"
// with "," give "A,B" and CR LF. Status is not tested on entry, so a caller must not come here
// after a failure that has to stop the output.
void NetlistExporter::WriteExportLine(int32_t& status, int fieldCount, const QByteArray& separator) {
    // Yields once per 101 lines. The yield stands before the test of Cancel so that a cancel set
    // during it stops the run before another line is written.
    if (run_.RecordCount >= 101) {
        run_.yieldNow();
        run_.RecordCount = 0;
    }
    if (run_.Cancel) {
        status = 2;
        return;
    }
    ++run_.RecordCount;
    QByteArray text = Fields[1];
    for (int i = 2; i <= fieldCount; ++i) text += separator + Fields[size_t(i)];
    text += "\r\n";
    if (!file_ || !file_->write(text)) {
        Refused << msg("Can't create/write to file: ", "99337") + path_ + QStringLiteral(" - ") +
                       (file_ ? file_->error() : QString());
        status = 1;
    }
}

// Overwrites Fields[1], so it must not be called while a row of fields is being gathered.
void NetlistExporter::line(int32_t& status, const QByteArray& text) {
    Fields[1] = text;
    WriteExportLine(status, 1, " ");
}

// Translates a name through a dictionary, using an index built on first use and kept until the
// next open. The search ignores outer blanks, but a name that is not found comes back unchanged,
// blanks included.
QString NetlistExporter::mapped(const NameDictionary& dictionary, const QString& name) {
    // The first entry of a first name wins, as a search from the front finds it.
    auto [it, made] = lookups_.try_emplace(&dictionary);
    if (made)
        for (size_t i = dictionary.size(); i-- > 1;)
            it->second[dictionary[i].Name] = dictionary[i].MappedName;
    const auto found = it->second.find(name.trimmed());
    return found == it->second.end() ? name : found->second;
}

const QString& NetlistExporter::pinName(int32_t package, int32_t entry) {
    // The package fills the upper half of the key and the entry the lower. The cast to uint32_t
    // keeps a negative entry from spreading its sign bits over the package.
    const int64_t key = (int64_t(package) << 32) | uint32_t(entry);
    auto it = pinNames_.find(key);
    if (it == pinNames_.end()) it = pinNames_.emplace(key, shared::EntryPinName(2, package, entry)).first;
    // The reference stays good while more names are added, as an unordered_map does not move its
    // elements; the clear in open ends it.
    return it->second;
}

QString NetlistExporter::componentLabel() const {
    return msg("Component", "991528");
}

// Lists at most one finding per call, the gravest first. A comma refuses the export because it
// separates the fields of a record. A name of 20 characters with a blank in it is listed for the
// blank only.
void NetlistExporter::checkWrl(const QString& what, const QString& name) {
    const QString named = what + QStringLiteral(" \"") + name + u'"';
    if (name.contains(u','))
        Refused << named + msg(": holds \",\"", "991522");
    else if (name.contains(u' '))
        Warnings << named + msg(": holds blanks", "991523");
    else if (name.size() > 15)
        Warnings << named + msg(": longer than 15 characters", "991524");
}

// Blanks separate the words of a line and parentheses nest its blocks, so a name holding either
// would change the structure. The first bad character ends the check, giving one entry per call.
// An empty name is refused because the words after it would move up a place.
void NetlistExporter::checkOrcad(const QString& what, const QString& name) {
    static const QString bad = QStringLiteral(" (){}\t");
    for (const QChar c : name)
        if (bad.contains(c)) {
            Refused << what + QStringLiteral(" \"") + name + u'"' +
                           msg(": holds a blank, a parenthesis or a brace", "991526");
            return;
        }
    if (name.isEmpty()) Refused << what + msg(": empty name", "991527");
}

// Tries the gates in slot order from 1. A gate without a readable schematic component, without a
// matching text or with an unreadable text passes the search on to the next. "NONE" is the answer
// when no gate gives a text.
QString NetlistExporter::LayoutComponentValue(int32_t id, const KLayoutCompRecord& rec) {
    for (int32_t i = 1; i <= rec.gateSlots; ++i) {
        const int32_t sch = L_GetSchCompId(id, i);
        KComponentRecord c;
        if (sch <= 0 || C_ReadComponent(sch, c) == 0) continue;
        const int32_t array = C_CompTextArray(sch);
        const int32_t index = OA_SearchMask(array, 1, 8);
        if (index == 0) continue;
        KItemRecord item;
        if (I_ReadItem(C_CompText(sch, index), item) != 0) return KernelText(item.text);
    }
    return QStringLiteral("NONE");
}

// ---- wire list

void NetlistExporter::WriteWireList(int32_t& status, const QString& path) {
    if (!open(status, path)) return;
    // The view is kernel state that outlives this call, so the former one is kept and set back on
    // the way out, after a failure as well. View 1 goes with the layout side of the nodes, which
    // WriteWrlNodes reads.
    previousView_ = N_SetNodeView(1);
    const QString project = ProjectName.trimmed();
    const QString projectLabel = msg("Project ", "10116").trimmed();
    if (project.size() > 8)
        Warnings << projectLabel + QStringLiteral(" \"") + project + u'"' +
                        msg(": longer than 8 characters", "991525");
    checkWrl(projectLabel, project);
    // The project DEMO opens the file with "(PATH,DEMO()" and closes it with "),DEMO".
    Fields[1] = "(PATH";
    Fields[2] = ansi(project) + "()";
    WriteAsciiRecord(status, 2);
    if (status == 0) WriteWrlComponents(status);
    if (status == 0) WriteWrlValues(status);
    if (status == 0) WriteWrlNodes(status);
    if (status == 0) {
        Fields[1] = ")";
        Fields[2] = ansi(project);
        WriteAsciiRecord(status, 2);
    }
    N_SetNodeView(previousView_);
    finish(status);
}

void NetlistExporter::WriteWrlComponents(int32_t& status) {
    showStatus("/Components", "1056");
    line(status, "(COMPONENTS");
    forEachObject(DB_LayCompMap(), [&](int32_t id) {
        KLayoutCompRecord rec;
        if (status != 0 || L_ReadComponent(id, rec) == 0) return;
        const QString name = KernelText(rec.name);
        QString second;
        // A component with a part is written as "U1,74LS00", one without as "U1,*DIP14". The
        // package name is checked before the asterisk is added, so the asterisk does not count
        // towards its length.
        if (rec.partId != 0) {
            second = mapped(PartNameDictionary, ObjectName(D_Device(rec.partId)));
            checkWrl(msg("Part", "99547"), second);
        } else {
            const QString package = mapped(PackageNameDictionary, ObjectName(S_Symbol(rec.packageId)));
            checkWrl(msg("Package", "99816"), package);
            second = u'*' + package;
        }
        checkWrl(componentLabel(), name);
        Fields[1] = ansi(name);
        Fields[2] = ansi(second);
        WriteAsciiRecord(status, 2);
    });
    if (status == 0) line(status, ")");
}

void NetlistExporter::WriteWrlValues(int32_t& status) {
    showStatus("/Component Values", "1055");
    line(status, "(VALUES");
    forEachObject(DB_LayCompMap(), [&](int32_t id) {
        KLayoutCompRecord rec;
        if (status != 0 || L_ReadComponent(id, rec) == 0) return;
        const QString value = LayoutComponentValue(id, rec);
        checkWrl(msg("Value", "991381"), value);
        // The stored bytes of the name are written directly, with a null name as an empty field.
        // The name is not checked again, as WriteWrlComponents has done so on its walk of the same
        // map.
        Fields[1] = rec.name ? QByteArray(rec.name) : QByteArray();
        Fields[2] = ansi(value);
        WriteAsciiRecord(status, 2);
    });
    if (status == 0) line(status, ")");
}

void NetlistExporter::WriteWrlNodes(int32_t& status) {
    const int perLine = TabularView ? 10 : 1;
    showStatus("/Wirelist", "1067");
    line(status, "(NODES");
    // The bus of every member net, found once: a search per net would walk all buses each time.
    std::unordered_map<int32_t, std::pair<int32_t, int32_t>> members;
    // Slots count from 0 and a member of 0 is skipped. try_emplace keeps the first bus found for a
    // net that several buses hold.
    forEachObject(DB_BusMap(), [&](int32_t bus) {
        KBusRecord b;
        if (N_ReadBus(bus, b) == 0) return;
        for (int32_t i = 0; i < b.slotCount; ++i)
            if (const int32_t net = N_ReadBusMember(bus, i)) members.try_emplace(net, bus, i);
    });
    // Layout component names and packages, read once per component.
    std::unordered_map<int32_t, std::pair<QByteArray, int32_t>> comps;
    forEachObject(DB_NetMap(), [&](int32_t net) {
        KNetRecord rec;
        if (status != 0 || N_ReadNet(net, rec) == 0) return;
        const QString name = KernelText(rec.name);
        checkWrl(msg("Net", "99920"), name);
        QByteArray head = '(' + ansi(name);
        // Net D3 in slot 3 of bus DATA opens as "(D3.3.DATA". A net with this flag that no bus
        // lists keeps the plain "(D3".
        if (rec.status & 8) {
            const auto m = members.find(net);
            if (m != members.end()) {
                const QString bus = ObjectName(N_Bus(m->second.first));
                checkWrl(msg("Bus", "99265"), bus);
                head += '.' + QByteArray::number(m->second.second) + '.' + ansi(bus);
            }
        }
        line(status, head);
        // k is the next free field and inRow the number filled, so k is always inRow + 1 when a
        // pin is read. With 10 to a line, 23 pins give rows of 10, 10 and 3.
        int k = 1, inRow = 0;
        const int32_t nodes = N_NodeMap(net);
        int32_t pos = OM_GetFirst(nodes);
        while (status == 0) {
            const int32_t node = OM_SearchMask(nodes, pos, 0, 0);
            if (node == 0) break;
            KNodeRecord n;
            // Skipping is harmless to the walk because pos has already moved on. A net whose nodes
            // are all skipped still gets its opening and closing lines.
            if (N_ReadNode(net, node, n) == 0 || n.layComp == 0 || n.layEntry == 0) continue;
            auto c = comps.find(n.layComp);
            if (c == comps.end()) {
                KLayoutCompRecord lay;
                if (L_ReadComponent(n.layComp, lay) == 0) continue;
                c = comps
                        .emplace(n.layComp,
                                 std::make_pair(QByteArray(lay.name ? lay.name : ""), lay.packageId))
                        .first;
            }
            ++inRow;
            Fields[size_t(k)] = c->second.first + ',' + ansi(pinName(c->second.second, n.layEntry));
            if (inRow == perLine) {
                WriteExportLine(status, k, "\t");
                k = 1;
                inRow = 0;
            } else {
                ++k;
            }
        }
        // Writes the last, partly filled row. k already points past it, hence k - 1: after three
        // pins k is 4 and three fields go out.
        if (status == 0 && inRow > 0) WriteExportLine(status, k - 1, "\t");
        if (status == 0) line(status, ")");
    });
    if (status == 0) line(status, ")");
}

// ---- Scicards

void NetlistExporter::WriteScicardsNetlist(int32_t& status, const QString& path) {
    if (!open(status, path)) return;
    // View 0 goes with the schematic side of the nodes, schComp and schEntry, which the nets list
    // reads.
    previousView_ = N_SetNodeView(0);
    WriteScicardsPartsList(status);
    if (status == 0) WriteScicardsNetsList(status);
    N_SetNodeView(previousView_);
    finish(status);
}

void NetlistExporter::WriteScicardsPartsList(int32_t& status) {
    showStatus("/Schematic Components", "1061");
    line(status, "PARTS LIST");
    if (status == 0) line(status, " ");
    int n = 0;
    forEachObject(DB_SchCompMap(), [&](int32_t id) {
        KComponentRecord rec;
        if (status != 0 || C_ReadComponent(id, rec) == 0) return;
        ++n;
        // Three names to a line, each 16 bytes wide, with the indent of four blanks put into the
        // first field because the separator is empty. Seven components give lines of 3, 3 and 1.
        Fields[size_t(n)] =
            (n == 1 ? QByteArray("    ") : QByteArray()) + column(ansi(KernelText(rec.name).trimmed()), 16);
        if (n == 3) {
            WriteExportLine(status, 3, "");
            n = 0;
        }
    });
    if (status == 0 && n > 0) WriteExportLine(status, n, "");
    if (status == 0) line(status, "EOS");
    if (status == 0) line(status, " ");
}

void NetlistExporter::WriteScicardsNetsList(int32_t& status) {
    showStatus("/Netlist", "1060");
    line(status, "NETS LIST");
    if (status == 0) line(status, " ");
    std::unordered_map<int32_t, QByteArray> names;  // schematic component names, read once each
    forEachObject(DB_NetMap(), [&](int32_t net) {
        KNetRecord rec;
        if (status != 0 || N_ReadNet(net, rec) == 0) return;
        // The kernel's flags: 4 a net with a name of its own, 2 a power or ground net, which always has one.
        const QByteArray heading =
            (rec.status & 6) ? "NODENAME " + column(rec.name ? QByteArray(rec.name) : QByteArray(), 16) + '$'
                             : "NODE " + column(QByteArray::number(net), 16) + '$';
        bool written = false;
        int n = 0;
        const int32_t nodes = N_NodeMap(net);
        int32_t pos = OM_GetFirst(nodes);
        while (status == 0) {
            const int32_t node = OM_SearchMask(nodes, pos, 0, 0);
            if (node == 0) break;
            KNodeRecord nd;
            KEntryRecord entry;
            if (N_ReadNode(net, node, nd) == 0 || nd.schComp == 0 || nd.schEntry == 0 ||
                C_ReadEntry(nd.schComp, nd.schEntry, entry) == 0)
                continue;
            // The heading waits for the first usable pin, so a net without one leaves no trace in
            // the list. It must also go out before Fields[1] is filled, as line uses that field.
            if (!written) {
                line(status, heading);
                written = true;
                if (status != 0) break;
            }
            auto c = names.find(nd.schComp);
            if (c == names.end())
                c = names.emplace(nd.schComp, QByteArray(O_GetName(C_Component(nd.schComp)))).first;
            ++n;
            // Three pins make a line such as "    U1 3  U2 7  U3 1": one blank inside a pin, two
            // between pins.
            Fields[size_t(n)] = (n == 1 ? QByteArray("    ") : QByteArray()) + c->second + ' ' +
                                ansi(KernelText(entry.attrText).trimmed());
            if (n == 3) {
                WriteExportLine(status, 3, "  ");
                n = 0;
            }
        }
        if (status == 0 && n > 0) WriteExportLine(status, n, "  ");
    });
    if (status == 0) line(status, "EOS");
    if (status == 0) line(status, " ");
}

// ---- OrCad PCB II

void NetlistExporter::WriteOrcadNetlist(int32_t& status, const QString& path) {
    if (!open(status, path)) return;
    showStatus("/Wirelist", "1067");
    previousView_ = N_SetNodeView(1);
    // The net of every layout pin, from one pass over the nets: the pin's lowest node decides, as the
    // kernel's own search by pin answers. A search per package entry costs far more where pins are open.
    std::unordered_map<int64_t, std::pair<int32_t, int32_t>> pinNets;  // pin -> (node, net)
    size_t nodeCount = 0;
    // This first pass only sums the node counts, so that the table can be sized once. A negative
    // count is taken as 0, as it would turn into a huge size_t.
    forEachObject(DB_NetMap(), [&](int32_t net) {
        KNetRecord rec;
        if (N_ReadNet(net, rec) != 0) nodeCount += size_t(std::max(rec.nodeCount, 0));
    });
    pinNets.reserve(nodeCount);
    forEachObject(DB_NetMap(), [&](int32_t net) {
        const int32_t nodes = N_NodeMap(net);
        int32_t pos = OM_GetFirst(nodes);
        while (const int32_t node = OM_SearchMask(nodes, pos, 0, 0)) {
            KNodeRecord n;
            if (N_ReadNode(net, node, n) == 0 || n.layComp == 0 || n.layEntry == 0) continue;
            auto [it, made] =
                pinNets.try_emplace((int64_t(n.layComp) << 32) | uint32_t(n.layEntry), node, net);
            // Makes the result independent of the order of the nets. If a pin is met as node 9 of
            // net 4 and then as node 5 of net 7, the entry becomes node 5, net 7.
            if (!made && node < it->second.first) it->second = {node, net};
        }
    });
    line(status, "({ Export from Oxlen 2000 to ORCAD/PCB II");
    if (status == 0) line(status, "}");
    forEachObject(DB_LayCompMap(), [&](int32_t id) {
        KLayoutCompRecord rec;
        KSymbolRecord package;
        // A component without a part or a package, or whose package cannot be read, is left out
        // with its pins; neither a line nor a refusal is written for it.
        if (status != 0 || L_ReadComponent(id, rec) == 0 || rec.partId == 0 || rec.packageId == 0 ||
            S_ReadSymbol(rec.packageId, package) == 0)
            return;
        const QString part = mapped(PartNameDictionary, ObjectName(D_Device(rec.partId))).trimmed();
        const QString module = ObjectName(S_Symbol(rec.packageId)).trimmed();
        const QString reference = KernelText(rec.name).trimmed();
        checkOrcad(msg("Part", "99547"), part);
        checkOrcad(msg("Package", "99816"), module);
        checkOrcad(componentLabel(), reference);
        if (run_.ShowStatus)
            run_.ShowStatus(msg("Comp: ", "99454") + reference + msg(" Part: ", "99546") + part);
        // The published component line has four words: time stamp, module (package), reference and value
        // (part); board tools reject a line of three. The time stamp is the component's id, so an export
        // repeats exactly.
        line(status, "( " + QByteArray::number(uint32_t(id), 16).toUpper().rightJustified(8, '0') + ' ' +
                         ansi(module) + ' ' + ansi(reference) + ' ' + ansi(part));
        for (int32_t i = 1; status == 0 && i <= package.entryCount; ++i) {
            QString name;
            // The key must be built just as in the pass over the nets: component above, entry
            // below.
            const auto pin = pinNets.find((int64_t(id) << 32) | uint32_t(i));
            if (pin != pinNets.end()) {
                name = ObjectName(N_Net(pin->second.second)).trimmed();
                checkOrcad(msg("Net", "99920"), name);
            } else {
                // The count is raised before use, so the first open pin after a count of 0 is
                // "?1". Each open pin gets a number of its own, which keeps two of them from
                // sharing a net name.
                name = u'?' + QString::number(++UnconnectedCount);
            }
            line(status, " ( " + QByteArray::number(i) + ' ' + ansi(name) + " )");
        }
        if (status == 0) line(status, ")");
    });
    if (status == 0) line(status, ")");
    // Reached after a failure or a cancel too, since the walks above only go idle and do not leave
    // the method.
    N_SetNodeView(previousView_);
    finish(status);
}

}  // namespace oxl::main
