/*
 * Builds a small SPICE design in the kernel database, four top circuits and one sub-sheet, drawn,
 * wired and given values, and saves it on request. The look functions describe symbols as pins and
 * shapes; DemoBuilder turns them into kernel symbols, places components and records their nodes so
 * that wires can later start at a pin. The kernel's current circuit and page are shared state:
 * nets, components and wires go to whatever circuit() or subSheet() made current last.
 * BuildSpiceDemo runs the sequence, profiles first because the value methods read their tables,
 * and keeps the first failure as its error text.
 */
#include "shared/spicedata/demo_design.h"

#include <QFile>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::spicedata {

namespace {
// Call sites take c_str() from the returned temporary, which lives only to the end of that call
// expression; a pointer kept longer would dangle.
std::string ansi(const QString& s) {
    return compat::toAnsi(s).toStdString();
}

// The current page's outline: an A4 landscape sheet (297 x 210 mm) centred on the origin, a closed polygon of
// outline corners. The simulator and the print preview refuse a page without one.
bool pageOutline() {
    // The branch number is derived from the page number, page 1 giving -101, and any other number
    // coming back counts as failure. Coordinates count 100000 to the millimetre: half of 297 mm is
    // 14850000.
    const int32_t id = -100 - DB_CurPage();
    if (B_CreateBranch(id, 4, 0) != id) return false;
    constexpr int32_t w = 14850000, h = 10500000;
    const int32_t corners[][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    int32_t first = 0;
    for (const auto& c : corners) {
        const int32_t j = J_CreateJunction(0, 2, c[0], c[1]);
        if (j == 0 || B_InsertRecord(id, -1, 5, j) == 0) return false;
        if (first == 0) first = j;
    }
    // The first corner's junction goes in a second time, as the fifth record, which closes the
    // polygon.
    return B_InsertRecord(id, -1, 5, first) != 0;
}

constexpr int32_t P = 254000;  // 0.1 inch, the pin grid

// Two pins across, at -2P and 2P.
DemoLook resistorLook() {
    // Shapes give a start point and an extent, not two end points: {1, P, 0, P, 0} is a line from
    // P to 2P and so ends on pin B. The kind 3 box starts at its lower left corner (-P, -P / 3)
    // and measures 2P by 2P / 3. After the shapes come the simulation function and the place of
    // the name text.
    return {{{-2 * P, 0, "A"}, {2 * P, 0, "B"}},
            {{1, -2 * P, 0, P, 0}, {3, -P, -P / 3, 2 * P, 2 * P / 3}, {1, P, 0, P, 0}},
            -1,
            -P / 2,
            P / 2};
}

DemoLook capacitorLook() {
    // The plates stand at -30000 and 30000. Each lead is 30000 shorter than 2P so that it runs
    // exactly from pin to plate: -2P + (2P - 30000) = -30000.
    return {{{-2 * P, 0, "A"}, {2 * P, 0, "B"}},
            {{1, -2 * P, 0, 2 * P - 30000, 0},
             {1, -30000, -P, 0, 2 * P},
             {1, 30000, -P, 0, 2 * P},
             {1, 30000, 0, 2 * P - 30000, 0}},
            -2,
            -P / 2,
            P + P / 4};
}

// A voltage source standing, + on top: a circle between two leads, the plus and a sign of its wave.
DemoLook sourceLook(int32_t function, std::vector<DemoShape> sign) {
    // The plus side is pin 1, and component() connects nets in this order. The leads run from 2P
    // and -2P to the circle of radius P; the plus is centred beside the upper lead at (P / 2, 3P /
    // 2).
    DemoLook look{{{0, 2 * P, "P"}, {0, -2 * P, "N"}},
                  {{4, 0, 0, P, 0},
                   {1, 0, 2 * P, 0, -P},
                   {1, 0, -2 * P, 0, P},
                   {1, P / 4, 3 * P / 2, P / 2, 0},
                   {1, P / 2, 5 * P / 4, 0, P / 2}},
                  function,
                  P + P / 4,
                  0};
    look.body.insert(look.body.end(), sign.begin(), sign.end());
    return look;
}

// Anode left, cathode right.
DemoLook diodeLook() {
    return {{{-2 * P, 0, "A"}, {2 * P, 0, "K"}},
            {{1, -2 * P, 0, 3 * P / 2, 0},
             {1, -P / 2, -P / 2, 0, P},
             {1, -P / 2, P / 2, P, -P / 2},
             {1, -P / 2, -P / 2, P, P / 2},
             {1, P / 2, -P / 2, 0, P},
             {1, P / 2, 0, 3 * P / 2, 0}},
            -20,
            -P / 2,
            P * 3 / 4};
}

// Collector up, base left, emitter down.
DemoLook npnLook() {
    // The pin order makes the collector 1, the base 2 and the emitter 3; callers list nets and ask
    // for pins by these numbers.
    return {{{P, 2 * P, "C"}, {-2 * P, 0, "B"}, {P, -2 * P, "E"}},
            {{1, -2 * P, 0, 2 * P, 0},
             {1, 0, -P, 0, 2 * P},
             {1, 0, P / 2, P, 3 * P / 2},
             {1, 0, -P / 2, P, -3 * P / 2},
             {1, 3 * P / 4, -7 * P / 4, P / 4, -P / 4},
             {4, P / 3, 0, 3 * P / 2, 0}},
            -21,
            2 * P,
            0};
}

// Non-inverting input upper left, inverting input lower left, output right.
DemoLook opampLook() {
    // The order fixes the entry numbers: 1 non-inverting, 2 inverting, 3 output. A follower
    // therefore takes its nets as {input, out, out}, as U1 does in SUBTEST.
    return {{{-3 * P, P, "IN+"}, {-3 * P, -P, "IN-"}, {3 * P, 0, "OUT"}},
            {{1, -2 * P, -2 * P, 0, 4 * P},
             {1, -2 * P, 2 * P, 4 * P, -2 * P},
             {1, -2 * P, -2 * P, 4 * P, 2 * P},
             {1, -3 * P, P, P, 0},
             {1, -3 * P, -P, P, 0},
             {1, 2 * P, 0, P, 0},
             {1, -7 * P / 4, P, P / 2, 0},
             {1, -3 * P / 2, 3 * P / 4, 0, P / 2},
             {1, -7 * P / 4, -P, P / 2, 0}},
            -30,
            -P,
            2 * P + P / 4};
}

// A sub-sheet: a box with its input left and its tap right; the sub-sheet holds what it simulates.
DemoLook blockLook() {
    // The null names and function 0 make symbol() skip S_ChangeEntrySimName and S_ChangeSimCode
    // for this look.
    return {{{-3 * P, 0, nullptr}, {3 * P, 0, nullptr}},
            {{3, -2 * P, -2 * P, 4 * P, 4 * P}, {1, -3 * P, 0, P, 0}, {1, 2 * P, 0, P, 0}},
            0,
            -2 * P,
            2 * P + P / 4};
}
// Takes the name place text off a drawn symbol once its components are placed: the views draw every
// symbol text.
void dropNamePlace(int32_t symbol) {
    const int32_t items = S_SymbolItemArray(symbol);
    // Runs from the last item down, so that a deletion cannot shift an item still to be visited.
    for (int32_t i = OA_GetCount(items); i >= 1; --i) {
        KItemRecord r;
        if (I_ReadItem(OA_Object(items, i), r) == 6 && r.attribute == 2) OA_Delete(items, i);
    }
}
}  // namespace

// The name alone is the key of the cache, which the drawn overload shares: a later call with the
// same name returns the first symbol whatever its tag, pin count or look. This variant has no
// body; its pins stand in a row, pin 3 at 762000, each with a text of its number linked to it.
int32_t DemoBuilder::symbol(const QString& name, const QString& tag, int pins) {
    if (auto it = symbols_.find(name); it != symbols_.end()) return it->second;
    const int32_t id = S_CreateSymbol(0, ansi(name).c_str());
    // Status 1: a schematic symbol, as the symbol walks of the editors select them.
    if (id == 0 || O_Mask(S_Symbol(id), 1, -1) == 0) return 0;
    const int32_t items = S_SymbolItemArray(id);
    OA_Add(items, I_MakeText(0, 0, 0, 100, 100, ansi(tag).c_str(), 32, 0, 0));
    for (int k = 1; k <= pins; ++k) {
        S_InsertEntry(id, k, k * 254000, 0);
        const int32_t t = I_MakeText(k * 254000, 0, 0, 100, 100, std::to_string(k).c_str(), 32, 0, 0);
        I_ChangeItemLink(t, k);
        OA_Add(items, t);
    }
    symbols_[name] = id;
    return id;
}

// The symbol enters symbols_ only after the last step, so a failure on the way returns 0 and
// leaves no half-built entry for later calls to pick up. Pins are numbered from 1 in the order of
// look.pins.
int32_t DemoBuilder::symbol(const QString& name, const QString& tag, const DemoLook& look) {
    if (auto it = symbols_.find(name); it != symbols_.end()) return it->second;
    const int32_t id = S_CreateSymbol(0, ansi(name).c_str());
    if (id == 0 || O_Mask(S_Symbol(id), 1, -1) == 0 ||
        (look.function != 0 && S_ChangeSimCode(id, look.function) == 0))
        return 0;
    const int32_t items = S_SymbolItemArray(id);
    // The SPICE texts first and as the text-only symbols carry them: hidden, the tag, then one node text
    // per pin linked to it.
    if (OA_Add(items, I_MakeText(0, 0, 0, 100, 100, ansi(tag).c_str(), 32, 0, 0)) == 0) return 0;
    for (size_t i = 0; i < look.pins.size(); ++i) {
        const int32_t k = static_cast<int32_t>(i) + 1;
        const DemoPin& p = look.pins[i];
        if (S_InsertEntry(id, k, p.x, p.y) != k) return 0;
        if (p.simName && S_ChangeEntrySimName(id, k, p.simName) == 0) return 0;
        const int32_t t = I_MakeText(p.x, p.y, 0, 100, 100, std::to_string(k).c_str(), 32, 0, 0);
        if (t == 0 || I_ChangeItemLink(t, k) == 0 || OA_Add(items, t) == 0) return 0;
    }
    for (const DemoShape& s : look.body) {
        KItemRecord r;
        r.kind = s.kind;
        r.attribute = 1;
        r.x = s.x, r.y = s.y, r.k1 = s.k1, r.k2 = s.k2;
        r.style1 = 32;  // graphics, category 0
        r.width = 15000;
        if (OA_Add(items, I_MakeItem(r)) == 0) return 0;
    }
    // Where a component's name text goes (not drawn itself).
    if (OA_Add(items, I_MakeText(look.nameX, look.nameY, 0, 80000, 120000, "?", 2, 33, 10000)) == 0) return 0;
    symbols_[name] = id;
    return id;
}

int32_t DemoBuilder::net(const QString& name, int32_t id) {
    return N_CreateNet(id, 5, ansi(name).c_str());
}

// The look-up by name comes first so that repeated calls within a circuit give the same net;
// groundSign() relies on this to draw in the net of the caller's ground wires.
int32_t DemoBuilder::ground() {
    const int32_t g = OM_FindName(DB_NetMap(), "SPL0");
    return g ? g : net(QStringLiteral("SPL0"));
}

// nets[k] is the net of pin k + 1; a 0 leaves that pin without a node.
int32_t DemoBuilder::component(const QString& name, int32_t sym, const std::vector<int32_t>& nets) {
    const int32_t c = C_CreateComponent(0, ansi(name).c_str(), 1, 0, sym, 1, 0, 0, 0);
    if (c == 0) return 0;
    for (size_t k = 0; k < nets.size(); ++k)
        if (nets[k]) {
            const int32_t entry = static_cast<int32_t>(k) + 1;
            // The node number is kept because pin() needs it to end a wire on this pin. With the
            // circuit in the key, an equal component number in another circuit cannot overwrite
            // the entry.
            nodes_[std::make_tuple(DB_CurHier(), c, entry)] = N_CreateNode(nets[k], 0, c, entry, 0, 0);
        }
    return c;
}

// Connects pins by the same rule as the overload without a position and adds a visible name text.
// Its place is read from the symbol's own name text, so dropNamePlace() may run only after the
// last component is placed.
int32_t DemoBuilder::component(const QString& name, int32_t sym, const std::vector<int32_t>& nets, int32_t x,
                               int32_t y, int32_t angle) {
    const int32_t c = C_CreateComponent(0, ansi(name).c_str(), 1, 0, sym, 1, x, y, angle);
    if (c == 0) return 0;
    // The name at the symbol's name place, upright whatever the component's angle.
    const int32_t items = S_SymbolItemArray(sym);
    for (int32_t i = 1; i <= OA_GetCount(items); ++i) {
        KItemRecord r;
        if (I_ReadItem(OA_Object(items, i), r) != 6 || r.attribute != 2) continue;
        // Angles count 1000 to the degree. A component at 270000 gets its text at 90000, which
        // completes the full turn; for a component at 0 the outer remainder turns 360000 into 0.
        const int32_t text = I_MakeText(r.x, r.y, (360000 - angle % 360000) % 360000, 80000, 120000,
                                        ansi(name).c_str(), 130, 33, 10000);
        if (text == 0 || OA_Add(C_CompTextArray(c), text) == 0) return 0;
        break;
    }
    for (size_t k = 0; k < nets.size(); ++k)
        if (nets[k]) {
            const int32_t entry = static_cast<int32_t>(k) + 1;
            nodes_[std::make_tuple(DB_CurHier(), c, entry)] = N_CreateNode(nets[k], 0, c, entry, 0, 0);
        }
    return c;
}

// Stores the values as a text file attached to the component's database object. The component must
// be one of the current circuit, since only its number is passed to the kernel. A symbol without a
// simulation code is refused, and a write shorter than the text counts as failure.
bool DemoBuilder::simValues(int32_t c, const std::vector<std::pair<QString, QString>>& values) {
    KComponentRecord rec;
    KSymbolRecord sym;
    if (C_ReadComponent(c, rec) == 0 || S_ReadSymbol(rec.symbolId, sym) == 0 || sym.simCode == 0)
        return false;
    // For R1 of MAINHIER the text is "OXMMW 1", "FUNC=-1" and "P.R=1k", each on its own line; the
    // code -1 comes from resistorLook().
    std::string text = "OXMMW 1\nFUNC=" + std::to_string(sym.simCode) + "\n";
    for (const auto& [key, value] : values) text += "P." + ansi(key) + "=" + ansi(value) + "\n";
    const int32_t object = OM_Object(DB_SchCompMap(), c);
    const int32_t file = object ? FO_CreateFile(object, 0, "MIXSIM_WORK") : 0;
    return file > 0 && FO_Write(object, file, text.data(), static_cast<int32_t>(text.size())) ==
                           static_cast<int32_t>(text.size());
}

WireHop DemoBuilder::pin(int32_t c, int32_t entry) const {
    // The node as made here: the node view a caller left set does not matter.
    const auto it = nodes_.find(std::make_tuple(DB_CurHier(), c, entry));
    const int32_t node = it == nodes_.end() ? 0 : it->second;
    KEntryRecord e;
    // A pin without a recorded node gives a hop with reference 0. wire() makes junctions only for
    // kind 5, so it refuses this hop and returns 0, which the caller can report.
    if (node == 0 || C_ReadEntry(c, entry, e) == 0) return WireHop{3, 0, 0, 0};
    return WireHop{3, node, e.x, e.y};
}

WireHop DemoBuilder::at(int32_t x, int32_t y) {
    // Reference 0 asks wire() to create the junction when it inserts the hop. Two wires through
    // the same at() point thus get a junction each; where wires are to meet, joint() is needed.
    return WireHop{5, 0, x, y};
}

WireHop DemoBuilder::joint(int32_t x, int32_t y) {
    // One junction per circuit, page and position: the first call creates it and later calls with
    // the same coordinates return it, which is how separate wires come to share a connection
    // point.
    const auto key = std::make_tuple(DB_CurHier(), DB_CurPage(), x, y);
    auto it = joints_.find(key);
    if (it == joints_.end()) it = joints_.emplace(key, J_CreateJunction(0, 11, x, y)).first;
    return WireHop{5, it->second, x, y};
}

// Needs at least two hops and returns the branch number, or 0 as soon as one hop cannot be
// inserted. Net and pins have to agree, because the node of a pin hop is looked up under this net.
int32_t DemoBuilder::wire(int32_t net, const std::vector<WireHop>& hops) {
    const int32_t b = B_CreateBranch(0, 1, net);
    if (b == 0 || hops.size() < 2) return 0;
    // The hop is taken by value: a junction created for an at() point is written to this copy, and
    // the caller's list stays as it was.
    auto add = [b, net](WireHop h) {
        if (h.ref == 0 && h.kind == 5) h.ref = J_CreateJunction(0, 3, h.x, h.y);
        if (h.ref == 0 || B_InsertRecord(b, -1, h.kind, h.ref) == 0) return false;
        // A pin the wire reaches is connected on the schematic side, as the wiring tools mark it.
        if (h.kind == 3) O_Mask(N_Node(net, h.ref), 2, 2);
        return true;
    };
    for (size_t i = 0; i < hops.size(); ++i) {
        if (i > 0) {
            const WireHop& a = hops[i - 1];
            const WireHop& z = hops[i];
            // A slanted step gets a corner in between, first across, then up or down: from (0, 0)
            // to (2P, 3P) the corner is (2P, 0). Level or upright steps need none.
            if (a.x != z.x && a.y != z.y && !add(at(z.x, a.y))) return 0;
        }
        if (!add(hops[i])) return 0;
    }
    return b;
}

bool DemoBuilder::groundSign(int32_t x, int32_t y) {
    const int32_t g = ground();
    constexpr int32_t p = 254000;
    // The stub starts at joint(x, y), the junction on which the caller's ground wires end, and
    // that ties the sign to them. A plain at() here would make a junction of its own.
    const int32_t stub = wire(g, {joint(x, y), at(x, y - p)});
    if (stub == 0) return false;
    // Three bars narrowing downwards, drawn as short wires of the ground net.
    for (int k = 0; k < 3; ++k) {
        // For k = 0, 1, 2 the half widths are 254000, 169333 and 84666, and the bars lie 0, 84666
        // and 169333 below the end of the stub.
        const int32_t half = p * (3 - k) / 3, down = y - p - k * p / 3;
        if (wire(g, {at(x - half, down), at(x + half, down)}) == 0) return false;
    }
    return OA_Add(B_BranchTextArray(stub),
                  I_MakeText(x + p, y - 2 * p, 0, 80000, 120000, "GND", 17, 38, 10000)) != 0;
}

// The keys are row numbers counted from 1. With {1, 2, 4}, as for V1 of MAINHIER, row 3 keeps the
// value of a fresh ParamValueRow. A number below 1 or above the parameter count fails before
// anything is saved.
bool DemoBuilder::values(int32_t c, const std::map<int, double>& byRow) {
    SpiceDefinition def;
    std::vector<NodeDefinition> nodes;
    if (ReadComponentSpiceDef(c, def, nodes) != 0) return false;
    // A negative count would turn into a huge size in the conversion, so it becomes 0 first.
    std::vector<ParamValueRow> rows(static_cast<size_t>(std::max(def.ParamCount, 0)));
    for (auto [r, v] : byRow) {
        if (r < 1 || static_cast<size_t>(r) > rows.size()) return false;
        rows[static_cast<size_t>(r) - 1].Value = v;
    }
    // Starting at 1 means that success is reported only if SaveParams sets the status to 0.
    int32_t s = 1;
    SaveParams(s, c, 0, rows);
    return s == 0;
}

bool DemoBuilder::modelValues(int32_t c, const std::map<QString, double>& byKeyword) {
    SpiceDefinition def;
    std::vector<NodeDefinition> nodes;
    ModelRecord m;
    if (ReadComponentSpiceDef(c, def, nodes) != 0 || FindModelKind(def, m) != 0) return false;
    // Starts from the rows of the component's model kind, so parameters the caller does not name
    // keep what BuildModelRows gave them.
    std::vector<ParamValueRow> rows = spicemodels::BuildModelRows(ProfileTables(), m);
    size_t found = 0;
    for (ParamValueRow& r : rows) {
        const auto* d = spicemodels::row(ProfileTables().ModelParamDefs, r.DefIndex);
        if (!d) continue;
        // The table's keyword is trimmed but keeps its equals sign, hence keys such as "IS=" from
        // the callers.
        if (auto it = byKeyword.find(d->Keyword.trimmed()); it != byKeyword.end()) {
            r.Value = it->second;
            ++found;
        }
    }
    int32_t s = 1;
    SaveParams(s, c, 1, rows);
    // The count exposes a keyword that matched no row: with two keys and one match the result is
    // false although the save itself succeeded.
    return s == 0 && found == byKeyword.size();
}

bool DemoBuilder::function(int32_t c, const QString& code, const std::vector<double>& values) {
    FunctionSetup setup;
    setup.Code = code;
    std::vector<ParamValueRow> rows;
    int32_t s = 1;
    LoadFunctionDefaults(s, ProfileTables(), setup, rows);
    if (s != 0) return false;
    // Values replace the defaults from the front: SIN with {0, 10, 50} sets the first three rows
    // and later ones keep their defaults. Taking the longer length keeps rows[k] in range when
    // more values than defaults are given.
    rows.resize(std::max(rows.size(), values.size()));
    for (size_t k = 0; k < values.size(); ++k) rows[k].Value = values[k];
    SaveFunction(s, c, setup, rows);
    return s == 0;
}

// Leaves the new circuit and its page current, and this is what directs the net, component and
// wire calls that follow. Call it before any of them; it returns 0 if a step fails.
int32_t DemoBuilder::circuit(const QString& name) {
    const int32_t h = DB_CreateHierarchy(0, ansi(name).c_str());
    if (h == 0 || DB_SetCurHier(h) == 0) return 0;
    const int32_t page = DB_CreatePage(0, "PAGE1");
    if (page == 0 || DB_SetCurPage(page) == 0) return 0;
    return h;
}

int32_t DemoBuilder::subSheet(const QString& name, const QString& description, const QStringList& ports) {
    const int32_t h = circuit(name);
    if (h == 0) return 0;
    std::vector<SubcircuitNode> nodes;
    for (int k = 0; k < ports.size(); ++k) {
        // Ports must become nets 1, 2 and so on in list order, so they are created before any
        // other net of the sheet. For DIVIDER, IN is 1 and TAP is 2; a different number from the
        // kernel ends the build of the sheet.
        const int32_t n = net(ports[k], k + 1);
        if (n != k + 1) return 0;
        nodes.push_back({n, ports[k], ports[k], 0});
    }
    int32_t s = 1;
    SaveSubcircuitNodes(s, nodes);
    if (s != 0) return 0;
    SaveSubcircuitDesc(s, SubcircuitDesc{0, name, description});
    return s == 0 ? h : 0;
}

bool BuildSpiceDemo(const QString& profiles, const QString& path, QString& error, bool keepOpen) {
    int32_t status = 1;
    spicemodels::ProfileError perr;
    // Fills the shared tables that modelValues() and function() read later. A failure here or in
    // creating the database returns before there is a database to discard.
    spicemodels::ParseAllProfiles(status, profiles, ProfileTables(), &perr);
    if (status != 0) {
        error = QStringLiteral("profiles: ") + perr.detail;
        return false;
    }
    std::string circuitName = "MAINHIER", page = "PAGE1";
    if (!DB_CreateDataBase("SPICEDEMO", circuitName, page)) {
        error = QStringLiteral("cannot create the database");
        return false;
    }
    DemoBuilder b;
    bool ok = true;
    // The step has already been carried out when it is passed in, so later steps still run after a
    // failure. Only the first failing step leaves its name in error, as ok is false from then on.
    auto check = [&](bool step, const char* what) {
        if (!step && ok) error = QString::fromLatin1(what);
        ok = ok && step;
    };
    // Remembered because circuit() changes the current circuit; it is made current again before
    // saving.
    const int32_t main = DB_CurHier();
    const int32_t res = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), resistorLook());
    const int32_t cap = b.symbol(QStringLiteral("SPICE_C"), QStringLiteral("C,,"), capacitorLook());
    const int32_t vsrc = b.symbol(QStringLiteral("SPICE_V"), QStringLiteral("V,,"), sourceLook(-10, {}));
    // The sign is a low level at -P / 4, a rising edge at x = 0 and a high level at P / 4.
    const int32_t vpulse = b.symbol(
        QStringLiteral("SPICE_VPULSE"), QStringLiteral("V,,"),
        sourceLook(-13, {{1, -P / 2, -P / 4, P / 2, 0}, {1, 0, -P / 4, 0, P / 2}, {1, 0, P / 4, P / 2, 0}}));
    const int32_t vsin = b.symbol(QStringLiteral("SPICE_VSIN"), QStringLiteral("V,,"),
                                  sourceLook(-11, {{1, -P / 2, 0, P / 4, P / 4},
                                                   {1, -P / 4, P / 4, P / 2, -P / 2},
                                                   {1, P / 4, -P / 4, P / 4, P / 4}}));
    const int32_t dio = b.symbol(QStringLiteral("SPICE_D"), QStringLiteral("D,D,"), diodeLook());
    const int32_t npn = b.symbol(QStringLiteral("SPICE_NPN"), QStringLiteral("Q,NPN,"), npnLook());
    // The tag carries the name of the DIVIDER sub-sheet, which is built only further down; rename
    // both together.
    const int32_t div =
        b.symbol(QStringLiteral("SPICE_DIVIDER"), QStringLiteral("X,DIVIDER,hierarchy"), blockLook());
    const int32_t amp =
        b.symbol(QStringLiteral("SPICE_OPAMP1"), QStringLiteral("X,OPAMP1,library,OPAMPS"), opampLook());
    check(res && cap && vsrc && vpulse && vsin && dio && npn && div && amp, "symbols");
    // The turn by 270 degrees takes pin 1 from (-2P, 0) to (0, 2P) and pin 2 to (0, -2P).
    constexpr int32_t up = 270000;  // a two-pin part standing with pin 1 on top
    // A net name beside a wire.
    auto label = [&](int32_t wire, int32_t x, int32_t y, const char* text) {
        // A wire that failed arrives as 0 and is not touched; the label text doubles as the error
        // message.
        check(wire != 0 && OA_Add(B_BranchTextArray(wire),
                                  I_MakeText(x, y, 0, 80000, 120000, text, 1, 44, 10000)) != 0,
              text);
    };
    // Source on the left, series part on top, shunt part on the right, ground below.
    auto series = [&](int32_t src, int32_t ser, int32_t shunt, int32_t in, int32_t out, int32_t g,
                      const char* inName, const char* outName) {
        // The corners fit parts at (-8P, 0), (0, 4P) and (8P, 0), the last standing. The input
        // wire then runs from (-8P, 2P) up to (-8P, 4P) and across to (-2P, 4P) without a slanted
        // step. Moving a part means moving these points too.
        label(b.wire(in, {b.pin(src, 1), DemoBuilder::at(-8 * P, 4 * P), b.pin(ser, 1)}), -6 * P,
              4 * P + P / 4, inName);
        label(b.wire(out, {b.pin(ser, 2), DemoBuilder::at(8 * P, 4 * P), b.pin(shunt, 1)}), 4 * P,
              4 * P + P / 4, outName);
        // Both halves of the ground line and the ground sign use the joint at (0, -4P), so the
        // three share one junction.
        check(b.wire(g, {b.pin(src, 2), DemoBuilder::at(-8 * P, -4 * P), b.joint(0, -4 * P)}) != 0 &&
                  b.wire(g, {b.joint(0, -4 * P), DemoBuilder::at(8 * P, -4 * P), b.pin(shunt, 2)}) != 0 &&
                  b.groundSign(0, -4 * P),
              "ground wires");
    };

    // MAINHIER: RC low-pass, 1 k and 1 uF, a 1 V step at 0 and AC 1.
    {
        const int32_t g = b.ground(), in = b.net(QStringLiteral("IN")), out = b.net(QStringLiteral("OUT"));
        const int32_t v1 = b.component(QStringLiteral("V1"), vpulse, {in, g}, -8 * P, 0);
        const int32_t r1 = b.component(QStringLiteral("R1"), res, {in, out}, 0, 4 * P);
        const int32_t c1 = b.component(QStringLiteral("C1"), cap, {out, g}, 8 * P, 0, up);
        check(b.values(v1, {{1, 1}, {2, 1}, {4, 2}}), "V1 values");
        check(b.function(v1, QStringLiteral("PULSE"), {0, 1, 0, 1e-9, 1e-9, 1, 2}), "V1 function");
        check(b.values(r1, {{1, 1000}}), "R1 values");
        check(b.values(c1, {{1, 1e-6}}), "C1 values");
        // The same values a second time, as text for simValues(): 1000 becomes "1k" and 1e-6
        // becomes "1u". A changed part value has to be changed in both places.
        check(b.simValues(v1, {{"VAC", "1"},
                               {"V1", "0"},
                               {"V2", "1"},
                               {"TD", "0"},
                               {"TR", "1n"},
                               {"TF", "1n"},
                               {"PW", "1"},
                               {"PER", "2"}}) &&
                  b.simValues(r1, {{"R", "1k"}}) && b.simValues(c1, {{"C", "1u"}}),
              "MAINHIER simulation values");
        series(v1, r1, c1, in, out, g, "IN", "OUT");
        int32_t s = 1;
        // 1 k and 1 uF give a time constant of 1 ms, so 5e-3 covers five of them, while the pulse
        // stays high for 1 s, far beyond that.
        SaveAnalysisTran(s, TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 5e-3, 0, 1e-5});
        check(s == 0, "MAINHIER transient");
        SaveAnalysisAc(s, AcAnalysis{{1, 0, 0, 0}, 2, 50, 1, 1e5});
        check(s == 0, "MAINHIER AC");
        check(pageOutline(), "MAINHIER outline");
    }
    // RECTIFIER: 10 V 50 Hz sine through a diode into 1 k.
    check(b.circuit(QStringLiteral("RECTIFIER")) != 0, "RECTIFIER");
    {
        const int32_t g = b.ground(), in = b.net(QStringLiteral("AC")), out = b.net(QStringLiteral("DC"));
        const int32_t v1 = b.component(QStringLiteral("V1"), vsin, {in, g}, -8 * P, 0);
        const int32_t d1 = b.component(QStringLiteral("D1"), dio, {in, out}, 0, 4 * P);
        const int32_t r1 = b.component(QStringLiteral("R1"), res, {out, g}, 8 * P, 0, up);
        check(b.values(v1, {{4, 2}}), "rectifier V1");
        check(b.function(v1, QStringLiteral("SIN"), {0, 10, 50}), "rectifier SIN");
        check(b.values(d1, {{1, 1}}), "D1 values");
        check(b.modelValues(d1, {{QStringLiteral("IS="), 1e-14}, {QStringLiteral("N="), 1}}), "D1 model");
        check(b.values(r1, {{1, 1000}}), "rectifier R1");
        // "10f" is the 1e-14 given to modelValues() above; the keys differ as well, "N=" there and
        // "NF" here.
        check(b.simValues(v1, {{"VO", "0"}, {"VA", "10"}, {"FREQ", "50"}}) &&
                  b.simValues(d1, {{"IS", "10f"}, {"NF", "1"}}) && b.simValues(r1, {{"R", "1k"}}),
              "RECTIFIER simulation values");
        series(v1, d1, r1, in, out, g, "AC", "DC");
        int32_t s = 1;
        // 4e-2 covers two periods of the 50 Hz sine, 20 ms each.
        SaveAnalysisTran(s, TranAnalysis{{1, 0, 0, 0}, 0, 1e-5, 4e-2, 0, 1e-5});
        check(s == 0, "RECTIFIER transient");
        check(pageOutline(), "RECTIFIER outline");
    }
    // AMPLIFIER: common emitter, 12 V, base divider 47 k / 10 k, collector 4.7 k, emitter 1 k.
    check(b.circuit(QStringLiteral("AMPLIFIER")) != 0, "AMPLIFIER");
    {
        const int32_t g = b.ground(), vcc = b.net(QStringLiteral("VCC")),
                      base = b.net(QStringLiteral("BASE")), col = b.net(QStringLiteral("COLLECTOR")),
                      em = b.net(QStringLiteral("EMITTER"));
        const int32_t vs = b.component(QStringLiteral("VCC"), vsrc, {vcc, g}, -12 * P, 0);
        const int32_t r1 = b.component(QStringLiteral("R1"), res, {vcc, base}, -4 * P, 4 * P, up);
        const int32_t r2 = b.component(QStringLiteral("R2"), res, {base, g}, -4 * P, -4 * P, up);
        const int32_t rc = b.component(QStringLiteral("RC"), res, {vcc, col}, P, 5 * P, up);
        const int32_t re = b.component(QStringLiteral("RE"), res, {em, g}, P, -5 * P, up);
        check(b.values(vs, {{1, 12}}), "VCC");
        // The divider sets the base to about 12 * 10 / 57 = 2.1 V. Less some 0.7 V, the emitter
        // resistor carries roughly 1.4 mA, and the 4.7 k then leaves the collector near 5.4 V,
        // about half the supply.
        check(b.values(r1, {{1, 47000}}), "amp R1");
        check(b.values(r2, {{1, 10000}}), "amp R2");
        check(b.values(rc, {{1, 4700}}), "amp RC");
        check(b.values(re, {{1, 1000}}), "amp RE");
        const int32_t q1 = b.component(QStringLiteral("Q1"), npn, {col, base, em}, 0, 0);
        check(b.values(q1, {{1, 1}}), "Q1 values");
        check(b.modelValues(q1, {{QStringLiteral("IS="), 1e-14}, {QStringLiteral("BF="), 100}}), "Q1 model");
        check(b.simValues(vs, {{"VDC", "12"}}) && b.simValues(r1, {{"R", "47k"}}) &&
                  b.simValues(r2, {{"R", "10k"}}) && b.simValues(rc, {{"R", "4.7k"}}) &&
                  b.simValues(re, {{"R", "1k"}}) && b.simValues(q1, {{"BF", "100"}, {"IS", "10f"}}),
              "AMPLIFIER simulation values");
        // The joint at (-4P, 8P) is where this wire and the two to R1 and RC meet; the coordinates
        // must be the same in the three calls.
        label(b.wire(vcc, {b.pin(vs, 1), DemoBuilder::at(-12 * P, 8 * P), b.joint(-4 * P, 8 * P)}), -11 * P,
              8 * P + P / 4, "VCC");
        check(b.wire(vcc, {b.joint(-4 * P, 8 * P), b.pin(r1, 1)}) != 0 &&
                  b.wire(vcc, {b.joint(-4 * P, 8 * P), DemoBuilder::at(P, 8 * P), b.pin(rc, 1)}) != 0,
              "VCC wires");
        check(b.wire(base, {b.joint(-4 * P, 0), b.pin(q1, 2)}) != 0, "BASE");
        check(b.wire(base, {b.pin(r1, 2), b.joint(-4 * P, 0)}) != 0 &&
                  b.wire(base, {b.joint(-4 * P, 0), b.pin(r2, 1)}) != 0,
              "BASE wires");
        // The joint lies between RC's lower pin at 3P and the collector at 2P, so that the output
        // wire below can branch off there.
        label(b.wire(col, {b.pin(rc, 2), b.joint(P, 5 * P / 2), b.pin(q1, 1)}), 3 * P, 5 * P / 2 + P / 4,
              "COLLECTOR");
        check(b.wire(col, {b.joint(P, 5 * P / 2), DemoBuilder::at(6 * P, 5 * P / 2)}) != 0, "output wire");
        check(b.wire(em, {b.pin(q1, 3), b.pin(re, 1)}) != 0, "EMITTER");
        check(b.wire(g, {b.pin(vs, 2), DemoBuilder::at(-12 * P, -8 * P), b.joint(-4 * P, -8 * P)}) != 0 &&
                  b.wire(g, {b.joint(-4 * P, -8 * P), b.pin(r2, 2)}) != 0 &&
                  b.wire(g, {b.joint(-4 * P, -8 * P), DemoBuilder::at(P, -8 * P), b.pin(re, 2)}) != 0 &&
                  b.groundSign(-4 * P, -8 * P),
              "AMPLIFIER ground wires");
        check(pageOutline(), "AMPLIFIER outline");
    }
    // DIVIDER: a sub-sheet halving its input into a 1 k / 1 k tap.
    check(b.subSheet(QStringLiteral("DIVIDER"), QStringLiteral("Half divider"),
                     {QStringLiteral("IN"), QStringLiteral("TAP")}) != 0,
          "DIVIDER");
    {
        const int32_t g = b.ground();
        // 1 and 2 are the port nets IN and TAP as subSheet() numbered them. The ground net is
        // created after them and so cannot take either number.
        const int32_t ra = b.component(QStringLiteral("RA"), res, {1, 2}, 0, 3 * P, up);
        const int32_t rb = b.component(QStringLiteral("RB"), res, {2, g}, 0, -3 * P, up);
        check(b.values(ra, {{1, 1000}}), "RA");
        check(b.values(rb, {{1, 1000}}), "RB");
        check(b.simValues(ra, {{"R", "1k"}}) && b.simValues(rb, {{"R", "1k"}}), "DIVIDER simulation values");
        // The ports: wires open to the left (IN) and to the right (TAP).
        label(b.wire(1, {DemoBuilder::at(-6 * P, 5 * P), b.pin(ra, 1)}), -6 * P, 5 * P + P / 4, "IN");
        check(b.wire(2, {b.pin(ra, 2), b.joint(0, 0), b.pin(rb, 1)}) != 0, "TAP wire");
        label(b.wire(2, {b.joint(0, 0), DemoBuilder::at(6 * P, 0)}), 4 * P, P / 4, "TAP");
        check(b.wire(g, {b.pin(rb, 2), b.joint(0, -6 * P)}) != 0 && b.groundSign(0, -6 * P),
              "DIVIDER ground");
        check(pageOutline(), "DIVIDER outline");
    }
    // SUBTEST: DIVIDER twice from 8 V, OPAMP1 following the second tap.
    check(b.circuit(QStringLiteral("SUBTEST")) != 0, "SUBTEST");
    {
        const int32_t g = b.ground(), in = b.net(QStringLiteral("IN")), mid = b.net(QStringLiteral("MID")),
                      low = b.net(QStringLiteral("LOW")), out = b.net(QStringLiteral("OUT"));
        const int32_t v1 = b.component(QStringLiteral("V1"), vsrc, {in, g}, -14 * P, 0);
        check(b.values(v1, {{1, 8}}), "SUBTEST V1");
        check(b.simValues(v1, {{"VDC", "8"}}), "SUBTEST simulation values");
        // The dividers load each other: X2 puts 2 k across the lower 1 k of X1, leaving 667 ohms.
        // MID is then 8 * 667 / 1667 = 3.2 V and not 4 V, and LOW is 1.6 V, provided the amplifier
        // input draws no current.
        const int32_t x1 = b.component(QStringLiteral("X1"), div, {in, mid}, -6 * P, 4 * P);
        const int32_t x2 = b.component(QStringLiteral("X2"), div, {mid, low}, 4 * P, 4 * P);
        const int32_t u1 = b.component(QStringLiteral("U1"), amp, {low, out, out}, 14 * P, 3 * P);
        check(x1 != 0, "X1");
        check(x2 != 0, "X2");
        check(u1 != 0, "U1");
        label(b.wire(in, {b.pin(v1, 1), DemoBuilder::at(-14 * P, 4 * P), b.pin(x1, 1)}), -12 * P,
              4 * P + P / 4, "IN");
        label(b.wire(mid, {b.pin(x1, 2), b.pin(x2, 1)}), -2 * P, 4 * P + P / 4, "MID");
        label(b.wire(low, {b.pin(x2, 2), b.pin(u1, 1)}), 8 * P, 4 * P + P / 4, "LOW");
        // The follower's feedback from the output round to the inverting input.
        label(b.wire(out, {b.pin(u1, 3), b.joint(19 * P, 3 * P), DemoBuilder::at(19 * P, 0),
                           DemoBuilder::at(10 * P, 0), DemoBuilder::at(10 * P, 2 * P), b.pin(u1, 2)}),
              17 * P + P / 4, 3 * P + P / 4, "OUT");
        check(b.wire(out, {b.joint(19 * P, 3 * P), DemoBuilder::at(21 * P, 3 * P)}) != 0, "output wire");
        check(b.wire(g, {b.pin(v1, 2), b.joint(-14 * P, -4 * P)}) != 0 && b.groundSign(-14 * P, -4 * P),
              "SUBTEST ground");
        check(pageOutline(), "SUBTEST outline");
    }
    // Has to wait until here: component() reads the name place of these symbols whenever it places
    // a part.
    for (const int32_t sym : {res, cap, vsrc, vpulse, vsin, dio, npn, div, amp}) dropNamePlace(sym);
    DB_SetCurHier(main);
    // Saves only a design whose steps have succeeded; an empty path skips saving and is no error.
    if (ok && !path.isEmpty() && DB_SaveDataBase(QFile::encodeName(path).constData()) == 0) {
        error = QStringLiteral("cannot save ") + path + QStringLiteral(": ") +
                QString::fromLocal8Bit(K_LastError());
        ok = false;
    }
    // With keepOpen the database stays open for the caller, also after a failed step or save, and
    // discarding it is then the caller's task.
    if (!keepOpen) DB_DiscardDataBase();
    return ok;
}

}  // namespace oxl::spicedata
