// The sample board: a differential pair (Q2, Q3) on a tail current sink (Q1) with its bias and reference
// dividers and supply decoupling, drawn on one schematic page and placed on a 61 x 41 mm board. The layout is
// mirror-symmetric about the board's vertical centre line; the tail transistor on that line is the board's
// power part. The supply V1 and the input V2 are bench sources: drawn and simulated, not placed.
//
// Units: design units of 10 nm; schematic positions on the 0.1 inch grid, board positions on its half. The
// board is 24 x 16 steps, so that the thermal analyser's default raster of one step covers it evenly.
#include "data/generator/board_demo.h"
#include "data/generator/board_kit.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QTemporaryDir>

#include "main/settings/frame.h"
#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "main/settings/settingsstore.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/shr/settings.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"

namespace oxl::data {

void putFactorySizeTables() {
    QTemporaryDir dir;
    shr::SettingsService svc;
    svc.SetFileName(dir.filePath(QStringLiteral("FACTORY.INI")));
    main::SettingsStore s;
    main::FillEmptySizeTables(s, svc);
}

namespace {

using spicedata::DemoBuilder;
using spicedata::WireHop;

constexpr int32_t P = 254000;    // 0.1 inch, the schematic grid
constexpr int32_t kUp = 270000;  // a two-pin part standing with pin 1 on top
constexpr int32_t kBoardWidth = 24 * P, kBoardHeight = 16 * P;
constexpr int32_t kTraceWidth = 30000;

// One component: its schematic symbol and place, and (for the placed ones) its part, package, the package
// pad of each symbol pin and its place on the board.
struct Placement {
    const char* name;
    const char* symbol;
    std::vector<const char*> nets;  // by symbol pin
    int32_t sx, sy, sangle;         // schematic, in grid steps
    const char* part;               // nullptr: a bench source, not on the board
    const char* package;
    std::vector<int32_t> pads;  // by symbol pin
    int32_t bx, by, bangle;     // board, in half grid steps (1.27 mm)
    const char* value;          // the value text, as the simulator reads it
};

const std::vector<Placement>& placements() {
    static const std::vector<Placement> all = {
        {"V1", "VSRC", {"VCC", "SPL0"}, -30, 0, 0, nullptr, nullptr, {}, 0, 0, 0, "12"},
        {"V2", "VSRC", {"IN", "SPL0"}, -36, 0, 0, nullptr, nullptr, {}, 0, 0, 0, "6"},
        {"C1", "CAP", {"VCC", "SPL0"}, -26, 0, kUp, "C100N", "0805", {1, 2}, 2, 16, 90000, "100n"},
        {"C2", "CAP", {"VCC", "SPL0"}, -22, 0, kUp, "C100N", "0805", {1, 2}, 46, 16, 90000, "100n"},
        {"R1", "RES", {"VCC", "BIAS"}, -16, 6, kUp, "R100K", "0805", {1, 2}, 24, 24, 0, "100k"},
        {"R2", "RES", {"BIAS", "SPL0"}, -16, -6, kUp, "R10K", "0805", {1, 2}, 24, 20, 0, "10k"},
        {"Q1", "NPN", {"TAIL", "BIAS", "EMIT"}, -10, 0, 0, "BC547", "TO92", {1, 2, 3}, 24, 14, 0, nullptr},
        {"R5", "RES", {"EMIT", "SPL0"}, -9, -6, kUp, "R1K", "0805", {1, 2}, 24, 8, 0, "1k"},
        {"RB1", "RES", {"IN", "B2"}, -8, 8, 0, "R10K", "0805", {1, 2}, 10, 14, 0, "10k"},
        {"Q2", "NPN", {"OUT1", "B2", "TAIL"}, -2, 8, 0, "BC847", "SOT23", {3, 1, 2}, 16, 14, 0, nullptr},
        {"RC1", "RES", {"VCC", "OUT1"}, -1, 14, kUp, "R10K", "0805", {1, 2}, 16, 22, 270000, "10k"},
        {"RB2", "RES", {"REF", "B3"}, 8, 8, 0, "R10K", "0805", {1, 2}, 38, 14, 180000, "10k"},
        {"Q3", "NPN", {"OUT2", "B3", "TAIL"}, 14, 8, 0, "BC847", "SOT23", {3, 1, 2}, 32, 14, 0, nullptr},
        {"RC2", "RES", {"VCC", "OUT2"}, 15, 14, kUp, "R10K", "0805", {1, 2}, 32, 22, 270000, "10k"},
        {"R3", "RES", {"VCC", "REF"}, 22, 6, kUp, "R10K", "0805", {1, 2}, 19, 6, 90000, "10k"},
        {"R4", "RES", {"REF", "SPL0"}, 22, -4, kUp, "R10K", "0805", {1, 2}, 29, 6, 90000, "10k"},
        {"C3", "CAP", {"REF", "SPL0"}, 28, 0, kUp, "C100N", "0805", {1, 2}, 24, 28, 0, "100n"},
    };
    return all;
}

// The power part's own thermal record: the tail transistor at its worst-case dissipation, full duty, so
// that the board has one clear hot spot (the other parts keep their parts' idle values).
constexpr const char* kPowerPart = "Q1";
constexpr double kPowerWatts = 0.5;

// The page's outline: an A4 landscape sheet centred on the origin; the simulators refuse a page without one.
bool pageOutline() {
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
    return B_InsertRecord(id, -1, 5, first) != 0;
}

// The board's layer table, and the factory text sizes, line widths and grids, which the texts, wires and
// symbols placed in the editors take.
void boardTables() {
    putBoardLayers();
    putFactorySizeTables();
}

// Takes the name place text ("?") off a loaded symbol once its components carry their names: the views
// draw every symbol text.
void dropNamePlace(int32_t symbol) {
    const int32_t items = S_SymbolItemArray(symbol);
    for (int32_t i = OA_GetCount(items); i >= 1; --i) {
        KItemRecord r;
        if (I_ReadItem(OA_Object(items, i), r) == 6 && r.attribute == 3) OA_Delete(items, i);
    }
}

// The components' name texts, each with its value below: upright, as a block beside the symbol's frame
// (body, pins and the symbol's own texts, so that no text of the symbol lies under them) on the first side
// where the block covers no other component, name, wire or net name; failing that, on the side with the
// fewest such crossings.
constexpr int32_t kNameWidth = 40000, kNameHeight = 60000;  // a character cell of 2.4 x 3.6 mm

bool overlap(const KRect& a, const KRect& b) {
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// What a name block must keep clear of besides its own symbol: every component's frame, the wires' segments
// and the net names.
std::vector<KRect> pageObstacles() {
    std::vector<KRect> out;
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    while (const int32_t c = OM_SearchMask(DB_SchCompMap(), pos, 0, 0)) {
        KRect f;
        if (c > 0 && C_FrameCompItems(c, f) != 0) out.push_back(f);
    }
    pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t b = OM_SearchMask(DB_BranchMap(), pos, 0, 0)) {
        KBranchRecord rec;
        if (b < 0 || B_ReadBranch(b, rec) == 0) continue;  // the page outline
        KRect f;
        if (B_FrameBranchTexts(b, f) != 0) out.push_back(f);
        KBranchPointRecord prev, at;
        for (int32_t i = 1; i <= rec.recordCount && B_ReadRecord(b, i, at) != 0; ++i, prev = at)
            if (i > 1)
                out.push_back(KRect{std::min(prev.x, at.x) - 20000, std::min(prev.y, at.y) - 20000,
                                    std::max(prev.x, at.x) + 20000, std::max(prev.y, at.y) + 20000});
    }
    return out;
}

bool nameTexts(const std::map<std::string, int32_t>& sch) {
    std::vector<KRect> obstacles = pageObstacles();
    const int32_t gap = P / 4, line = 6 * kNameHeight, lineGap = kNameHeight;
    for (const Placement& p : placements()) {
        const int32_t c = sch.at(p.name);
        KComponentRecord rec;
        KRect own;
        if (C_ReadComponent(c, rec) == 0 || C_FrameCompItems(c, own) == 0) return false;
        const int32_t chars =
            static_cast<int32_t>(std::max(std::strlen(p.name), p.value ? std::strlen(p.value) : 0));
        const int32_t w = 6 * chars * kNameWidth, h = p.value ? 2 * line + lineGap : line;
        const int32_t cx = rec.x, cy = rec.y;
        const KPoint corners[] = {{own.x2 + gap, cy - h / 2},     {own.x1 - gap - w, cy - h / 2},
                                  {cx - w / 2, own.y2 + gap},     {cx - w / 2, own.y1 - gap - h},
                                  {own.x2 + gap, own.y2 - h},     {own.x2 + gap, own.y1},
                                  {own.x1 - gap - w, own.y2 - h}, {own.x1 - gap - w, own.y1}};
        KPoint best{};
        size_t fewest = SIZE_MAX;
        for (const KPoint& at : corners) {
            const KRect block{at.x, at.y, at.x + w, at.y + h};
            size_t crossings = 0;
            for (const KRect& o : obstacles) crossings += overlap(block, o) ? 1 : 0;
            if (crossings < fewest) fewest = crossings, best = at;
            if (crossings == 0) break;
        }
        // Into the component's own coordinates, turned back so that the texts stand upright on the page.
        const int32_t upright = (360000 - p.sangle % 360000) % 360000;
        S_SetCompLocation(rec.x, rec.y, rec.angle, 0);
        auto put = [&](int32_t y, const char* text, int32_t attribute, int32_t style) {
            KPoint local{best.x, y};
            I_APtoLP(local);
            const int32_t t =
                I_MakeText(local.x, local.y, upright, kNameWidth, kNameHeight, text, attribute, style, 10000);
            return t != 0 && OA_Add(C_CompTextArray(c), t) != 0;
        };
        if (!put(best.y + h - line, p.name, 130, 33)) return false;
        if (p.value && !put(best.y, p.value, 136, 34)) return false;
        obstacles.push_back(KRect{best.x, best.y, best.x + w, best.y + h});
    }
    return true;
}

// The component's thermal record "$PART_THERMO_LC" (76 bytes, little-endian) from its part's record, with
// the power and duty given.
bool writePowerRecord(int32_t layoutComponent, int32_t part, double watts) {
    const int32_t device = D_Device(part);
    const int32_t partFile = OM_FindName(O_GetFileMap(device), "$PART_THERMO");
    uint8_t partRecord[40] = {};
    if (partFile <= 0 || FO_Seek(device, partFile, 0, 0) < 0 ||
        FO_Read(device, partFile, partRecord, 40) != 40)
        return false;
    uint8_t rec[76] = {};
    auto putDouble = [&](int at, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, rec + at);
    };
    auto partDouble = [&](int at) {
        const uint64_t bits = qFromLittleEndian<uint64_t>(partRecord + at);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    };
    qToLittleEndian<int32_t>(3, rec);                  // version
    qToLittleEndian<int32_t>(partRecord[4], rec + 8);  // package code
    putDouble(12, partDouble(8));                      // minimum power
    putDouble(20, watts);                              // maximum power
    putDouble(28, partDouble(24));                     // junction-case
    putDouble(36, partDouble(32));                     // case-air
    qToLittleEndian<int16_t>(100, rec + 44);           // duty cycle, %
    const int32_t handle = L_Component(layoutComponent);
    const int32_t file = handle ? FO_CreateFile(handle, 0, "$PART_THERMO_LC") : 0;
    return file > 0 && FO_Write(handle, file, rec, 76) == 76;
}

// A point of a trace: a component's pin (by schematic component and symbol pin), a bend or a via; `layer`
// is the copper side of the segment that ends at it.
struct Hop {
    const char* component;  // nullptr: a bend, or a via when `via`
    int32_t pin;
    int32_t x, y;  // bends and vias: their place on the board
    int32_t layer;
    bool via;
};
Hop pinHop(const char* component, int32_t pin, int32_t layer) {
    return Hop{component, pin, 0, 0, layer, false};
}
Hop bendHop(int32_t x, int32_t y, int32_t layer) {
    return Hop{nullptr, 0, x, y, layer, false};
}
Hop viaHop(int32_t x, int32_t y) {
    return Hop{nullptr, 0, x, y, kBottomCopper, true};
}

// The via padstack: a 0.8 mm round pad on both copper sides around a 0.4 mm drill, in the design's own
// padstack map.
int32_t viaPadStack() {
    const int32_t ps = S_MakePadStack();
    if (ps == 0 || S_ChangePadStackHole(ps, 40000, 0) == 0) return 0;
    for (const int32_t layer : {kTopCopper, kBottomCopper}) {
        KItemRecord r;
        r.kind = 4;
        r.attribute = 1;
        r.k1 = 40000;
        r.style1 = static_cast<uint8_t>(layer);
        r.style2 = 16;
        if (OA_Add(S_PadStackItemArray(ps), I_MakeItem(r)) == 0) return 0;
    }
    return OM_Add(DB_PadStackMap(), ps, 0);
}

// The routed connections, placed in half grid steps (1.27 mm); the first point of each is a pin. On the top
// copper: the pair's base and collector connections (B3 round below Q3's pads: its base pad lies 0.95 mm
// left of its middle) and the tail transistor's emitter resistor. On the bottom copper: the tail from Q1's
// through-hole collector pad to a via beside each pair transistor, whose surface-mount emitter pad a short
// top trace reaches. The supply, ground and bias nets stay as ratsnest.
bool routeTraces(const std::map<std::string, int32_t>& sch) {
    const int32_t viaStack = viaPadStack();
    if (viaStack == 0) return false;
    const int32_t h = P / 2, pad = 95000;
    const int32_t top = kTopCopper, bottom = kBottomCopper;
    const std::vector<std::vector<Hop>> routes = {
        {pinHop("RB1", 2, top), pinHop("Q2", 2, top)},
        {pinHop("RB2", 2, top), bendHop(35 * h, 12 * h, top), bendHop(32 * h - pad, 12 * h, top),
         pinHop("Q3", 2, top)},
        {pinHop("RC1", 2, top), pinHop("Q2", 1, top)},
        {pinHop("RC2", 2, top), pinHop("Q3", 1, top)},
        {pinHop("Q1", 3, top), bendHop(25 * h, 11 * h, top), bendHop(24 * h - pad, 11 * h, top),
         pinHop("R5", 1, top)},
        {pinHop("Q1", 1, bottom), bendHop(23 * h, 10 * h, bottom), bendHop(18 * h, 10 * h, bottom),
         viaHop(18 * h, 12 * h), bendHop(16 * h + pad, 12 * h, top), pinHop("Q2", 3, top)},
        {pinHop("Q1", 1, bottom), bendHop(23 * h, 10 * h, bottom), bendHop(34 * h, 10 * h, bottom),
         viaHop(34 * h, 14 * h), pinHop("Q3", 3, top)},
    };
    N_SetNodeView(0);
    for (const std::vector<Hop>& route : routes) {
        int32_t net = 0, trace = 0;
        for (const Hop& hop : route) {
            int32_t flags = 4, ref = 0;
            if (hop.component) {
                int32_t pinNet = 0;
                const auto it = sch.find(hop.component);
                ref = it == sch.end() ? 0 : N_FindCompEntry(it->second, hop.pin, pinNet);
                if (ref == 0 || (net != 0 && pinNet != net)) return false;
                net = pinNet;
                flags = 2;
            } else if (hop.via) {
                ref = V_CreateVia(0, 1, hop.x, hop.y, viaStack, 0);
                flags = 8;
            } else {
                ref = T_CreateBendPoint(0, 0, hop.x, hop.y);
            }
            if (ref == 0) return false;
            if (trace == 0 && (trace = T_CreateTrace(0, 1, net)) <= 0) return false;
            if (T_InsertRecord(trace, -1, flags, ref, hop.layer, kTraceWidth) == 0) return false;
        }
    }
    return true;
}

// Voltage marks on the amplifier's outputs, its tail and its emitter resistor, beside their net names, so
// that an operating point run shows its values there.
bool voltageMarks(std::map<std::string, int32_t>& nets) {
    struct At {
        const char* net;
        int32_t x, y;  // grid steps
    };
    std::vector<spicedata::ResultMark> marks;
    for (const At& a : {At{"OUT1", 4, 11}, At{"OUT2", 20, 11}, At{"TAIL", 3, 3}, At{"EMIT", -7, -3}}) {
        spicedata::ResultMark m;
        m.Flags = 2;  // a node voltage
        m.Target = nets[a.net];
        m.Page = DB_CurPage();
        // The size of text 1, as the editor gives the marks it places.
        std::memcpy(&m.TextMode1, DB_TextSizeTable() + 12, 4);
        std::memcpy(&m.TextMode2, DB_TextSizeTable() + 16, 4);
        m.TextX = m.FrameX = a.x * P;
        m.TextY = m.FrameY = a.y * P;
        const int32_t chars = static_cast<int32_t>(std::strlen(a.net)) + 3;  // "V[" name "]"
        int32_t extent[2] = {0, 0};
        if (G_GetTextSize(m.TextMode1, m.TextMode2, chars, extent) == 0 || extent[0] <= 0)
            extent[0] = chars * m.TextMode1, extent[1] = m.TextMode2;
        m.FrameWidth = extent[0];
        m.FrameHeight = extent[1];
        marks.push_back(m);
    }
    int32_t status = 1;
    spicedata::SaveNodeMarks(status, marks);
    return status == 0;
}

}  // namespace

bool writeBoardDemo(const QString& libraries, const QString& profiles, const QString& path, QString& error) {
    int32_t status = 1;
    spicemodels::ProfileError perr;
    spicemodels::ParseAllProfiles(status, profiles, spicedata::ProfileTables(), &perr);
    if (status != 0) {
        error = QStringLiteral("profiles: ") + perr.detail;
        return false;
    }
    std::string circuitName = "MAINHIER", page = "PAGE1";
    if (!DB_CreateDataBase("BOARDEMO", circuitName, page)) {
        error = QStringLiteral("cannot create the database");
        return false;
    }
    boardTables();
    bool ok = true;
    auto check = [&](bool step, const QString& what) {
        if (!step && ok) error = what;
        ok = ok && step;
    };
    SampleLibraries lib(libraries);
    DemoBuilder b;

    // Nets: the supply and ground as power nets, the others named.
    std::map<std::string, int32_t> nets;
    for (const char* name :
         {"SPL0", "VCC", "IN", "BIAS", "EMIT", "TAIL", "B2", "B3", "OUT1", "OUT2", "REF"}) {
        const bool power = std::strcmp(name, "SPL0") == 0 || std::strcmp(name, "VCC") == 0;
        nets[name] = N_CreateNet(0, power ? 7 : 5, name);
        check(nets[name] != 0, QStringLiteral("net ") + QLatin1String(name));
    }

    std::map<std::string, int32_t> sch;
    std::vector<int32_t> symbols;
    for (const Placement& p : placements()) {
        const int32_t symbol = lib.symbol(p.symbol);
        check(symbol != 0, QStringLiteral("symbol ") + QLatin1String(p.symbol));
        if (!ok) break;
        std::vector<int32_t> pinNets;
        for (const char* n : p.nets) pinNets.push_back(nets[n]);
        const int32_t c = b.component(QLatin1String(p.name), symbol, pinNets, p.sx * P, p.sy * P, p.sangle);
        check(c != 0, QStringLiteral("component ") + QLatin1String(p.name));
        sch[p.name] = c;
        if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end()) symbols.push_back(symbol);
        if (!p.part || !ok) continue;

        // On the board: the layout component of the part and package, linked to the schematic one, and
        // each pin's node given its pad.
        const int32_t part = lib.part(p.part), package = lib.package(p.package);
        check(part != 0 && package != 0, QStringLiteral("library entries of ") + QLatin1String(p.name));
        const int32_t lay =
            ok ? placeOnBoard(c, p.name, part, package, p.pads, p.bx * P / 2, p.by * P / 2, p.bangle) : 0;
        check(lay != 0 && C_ChangeCompDevice(c, part) != 0,
              QStringLiteral("layout component ") + QLatin1String(p.name));
        if (std::strcmp(p.name, kPowerPart) == 0)
            check(writePowerRecord(lay, part, kPowerWatts), QStringLiteral("thermal record"));
    }
    if (!ok) {
        DB_DiscardDataBase();
        return false;
    }

    // Element values for SPICE and parameter values for the mixed-mode simulator.
    for (const Placement& p : placements()) {
        const int32_t c = sch[p.name];
        if (std::strcmp(p.symbol, "NPN") == 0) {
            check(b.values(c, {{1, 1}}) &&
                      b.modelValues(c, {{QStringLiteral("IS="), 1e-14}, {QStringLiteral("BF="), 100}}) &&
                      b.simValues(c, {{"BF", "100"}, {"IS", "10f"}}),
                  QStringLiteral("values of ") + QLatin1String(p.name));
            continue;
        }
        const QString text = QLatin1String(p.value);
        double v = text.left(text.size() - (text.back().isLetter() ? 1 : 0)).toDouble();
        if (text.endsWith(QLatin1Char('k'))) v *= 1e3;
        if (text.endsWith(QLatin1Char('n'))) v *= 1e-9;
        const char* key = std::strcmp(p.symbol, "RES") == 0   ? "R"
                          : std::strcmp(p.symbol, "CAP") == 0 ? "C"
                                                              : "VDC";
        // The input carries the small signal of the AC analysis on its bias.
        std::map<int, double> rows = {{1, v}};
        if (std::strcmp(p.name, "V2") == 0) rows[2] = 1;
        check(b.values(c, rows) && b.simValues(c, {{key, text}}),
              QStringLiteral("values of ") + QLatin1String(p.name));
    }

    // The schematic's wires: supply and ground where the parts stand, the signal nets between their pins.
    auto label = [&](int32_t wire, int32_t x, int32_t y, const char* text) {
        check(wire != 0 && OA_Add(B_BranchTextArray(wire), I_MakeText(x * P, y * P + P / 4, 0, 80000, 120000,
                                                                      text, 1, 44, 10000)) != 0,
              QLatin1String(text));
    };
    auto pin = [&](const char* c, int32_t k) { return b.pin(sch[c], k); };
    // A rail at height y joining the pins, each on its own drop, and the extra points on it; its first
    // segment.
    auto rail = [&](const char* net, int32_t y, const std::vector<std::pair<const char*, int32_t>>& pins,
                    std::vector<int32_t> xs) {
        for (const auto& [c, k] : pins) {
            const WireHop h = pin(c, k);
            check(b.wire(nets[net], {h, b.joint(h.x, y * P)}) != 0,
                  QStringLiteral("drop of ") + QLatin1String(c));
            xs.push_back(h.x);
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        int32_t first = 0;
        for (size_t i = 1; i < xs.size(); ++i) {
            const int32_t w = b.wire(nets[net], {b.joint(xs[i - 1], y * P), b.joint(xs[i], y * P)});
            check(w != 0, QLatin1String(net));
            if (i == 1) first = w;
        }
        return first;
    };
    label(
        rail("VCC", 18, {{"V1", 1}, {"C1", 1}, {"C2", 1}, {"R1", 1}, {"RC1", 1}, {"RC2", 1}, {"R3", 1}}, {}),
        -29, 18, "VCC");
    rail("SPL0", -12,
         {{"V2", 2}, {"V1", 2}, {"C1", 2}, {"C2", 2}, {"R2", 2}, {"R5", 2}, {"R4", 2}, {"C3", 2}}, {0});
    check(b.groundSign(0, -12 * P), QStringLiteral("ground sign"));
    label(b.wire(nets["IN"], {pin("V2", 1), DemoBuilder::at(-36 * P, 20 * P),
                              DemoBuilder::at(-10 * P, 20 * P), pin("RB1", 1)}),
          -35, 20, "IN");
    label(b.wire(nets["BIAS"], {pin("R1", 2), b.joint(-16 * P, 0), pin("R2", 1)}), -15, 0, "BIAS");
    check(b.wire(nets["BIAS"], {b.joint(-16 * P, 0), pin("Q1", 2)}) != 0, QStringLiteral("BIAS"));
    label(b.wire(nets["EMIT"], {pin("Q1", 3), pin("R5", 1)}), -8, -3, "EMIT");
    label(b.wire(nets["TAIL"], {pin("Q1", 1), b.joint(-1 * P, 4 * P), pin("Q2", 3)}), 2, 4, "TAIL");
    check(b.wire(nets["TAIL"], {b.joint(-1 * P, 4 * P), pin("Q3", 3)}) != 0, QStringLiteral("TAIL"));
    check(b.wire(nets["B2"], {pin("RB1", 2), pin("Q2", 2)}) != 0, QStringLiteral("B2"));
    check(b.wire(nets["B3"], {pin("RB2", 2), pin("Q3", 2)}) != 0, QStringLiteral("B3"));
    label(b.wire(nets["OUT1"], {pin("RC1", 2), b.joint(-1 * P, 11 * P), pin("Q2", 1)}), 0, 11, "OUT1");
    check(b.wire(nets["OUT1"], {b.joint(-1 * P, 11 * P), DemoBuilder::at(3 * P, 11 * P)}) != 0,
          QStringLiteral("OUT1"));
    label(b.wire(nets["OUT2"], {pin("RC2", 2), b.joint(15 * P, 11 * P), pin("Q3", 1)}), 16, 11, "OUT2");
    check(b.wire(nets["OUT2"], {b.joint(15 * P, 11 * P), DemoBuilder::at(19 * P, 11 * P)}) != 0,
          QStringLiteral("OUT2"));
    label(b.wire(nets["REF"], {pin("R3", 2), b.joint(22 * P, P), pin("R4", 1)}), 23, 1, "REF");
    check(b.wire(nets["REF"], {b.joint(22 * P, P), pin("C3", 1)}) != 0 &&
              b.wire(nets["REF"], {b.joint(22 * P, P), DemoBuilder::at(6 * P, P), pin("RB2", 1)}) != 0,
          QStringLiteral("REF"));
    check(pageOutline(), QStringLiteral("page outline"));
    for (const int32_t s : symbols) dropNamePlace(s);
    check(ok && nameTexts(sch), QStringLiteral("name texts"));

    // The analyses: the amplifier's gain over frequency and its settling from power-up.
    int32_t s = 1;
    spicedata::SaveAnalysisAc(s, spicedata::AcAnalysis{{1, 0, 0, 0}, 2, 20, 10, 1e7});
    check(s == 0, QStringLiteral("AC analysis"));
    spicedata::SaveAnalysisTran(s, spicedata::TranAnalysis{{1, 0, 0, 0}, 0, 1e-6, 1e-3, 0, 1e-6});
    check(s == 0, QStringLiteral("transient analysis"));

    check(boardOutline(kBoardWidth, kBoardHeight), QStringLiteral("board outline"));
    check(routeTraces(sch), QStringLiteral("traces"));
    check(voltageMarks(nets), QStringLiteral("voltage marks"));
    if (ok && DB_SaveDataBase(QFile::encodeName(path).constData()) == 0) {
        error = QStringLiteral("cannot save ") + path + QStringLiteral(": ") +
                QString::fromLocal8Bit(K_LastError());
        ok = false;
    }
    DB_DiscardDataBase();
    return ok;
}

}  // namespace oxl::data
