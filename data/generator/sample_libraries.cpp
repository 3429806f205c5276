// The sample libraries, described in the tables below and written with the kernel's library calls.
//
// Units: design units of 10 nm (100000 per millimetre, 254000 per 0.1 inch); angles in 1/1000 degree. Layout
// layers: 0 top copper, 31 bottom copper, kOutline the component outline. Schematic style bytes are 32 plus
// the colour category (33 name texts, 38 pin texts).
#include "data/generator/sample_libraries.h"
#include "data/generator/sim_data.h"

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"

namespace oxl::data {
namespace {

// Builds four sample libraries from constant tables, one each for padstacks, packages, schematic
// symbols and parts, as separate files in one folder. A temporary database holds the kernel
// objects while writeAll goes through the tables: a make function turns a table entry into an
// object, store saves it under its name, and check reads the finished library back before the next
// one is begun. The stages share the tables: packages look up their padstacks by name and copy
// them in, and parts look up their symbol to name their pins. Pins, pads and padstack ids are all
// numbered from 1 by their position in a table, so reordering an entry changes what refers to it.
// Any failure ends the run with a reason in error.
constexpr int32_t kMm = 100000;
constexpr int32_t kPitch = 254000;  // 0.1 inch
constexpr int32_t kTop = 0, kBottom = 31, kOutline = 24;
// One byte outside ASCII, so the plain ASCII texts of the tables cannot contain it and split a
// field in two.
const std::string kSep(1, '\x80');  // property field separator

// Joins the values with the separator between them and none at the end. Empty values keep their
// place: "a", "", "b" gives a, two separators, b, so the later fields stay at their positions. An
// empty list gives an empty string.
std::string fields(std::initializer_list<const char*> values) {
    std::string out;
    bool first = true;
    for (const char* v : values) {
        // A flag is used rather than a test for an empty result, since an empty first value would
        // otherwise lose its separator and shift the fields after it.
        if (!first) out += kSep;
        out += v;
        first = false;
    }
    return out;
}

// ---- geometry ----

struct Shape {
    // 5 is an arc. There is no room here for its angles, so makePackage and makeSymbol fill them
    // in after itemOf.
    int32_t kind;  // 1 line, 3 rectangle, 4 circle
    // A board layer in padstacks and packages; in schematic symbols the style byte, 32 plus the
    // colour category.
    int32_t layer;
    // The meaning of k1 and k2 depends on the kind: for a line the offset from (x, y) to its other
    // end, for a rectangle the width and height from the corner (x, y), for a circle or arc the
    // radius in k1 with k2 left at 0.
    int32_t x, y, k1, k2;
    bool filled;
};

// Copies a table shape into a kernel item record. The line width comes from the caller because it
// depends on the use: 0 for pads, 20000 for package outlines, 15000 for symbol bodies. An arc's
// record is not complete yet, as its angles are still to be set.
KItemRecord itemOf(const Shape& s, int32_t width) {
    KItemRecord r;
    r.kind = s.kind;
    r.attribute = 1;
    r.x = s.x, r.y = s.y, r.k1 = s.k1, r.k2 = s.k2;
    r.style1 = static_cast<uint8_t>(s.layer);
    r.style2 = s.filled ? 16 : 0;
    r.width = width;
    return r;
}

// A rectangle centred on the origin, given by its corner: 100000 by 130000 starts at (-50000,
// -65000). Sizes should be even, since the halving drops a remainder and would put an odd size
// half a unit off centre.
Shape rectAround(int32_t layer, int32_t w, int32_t h, bool filled) {
    return Shape{3, layer, -w / 2, -h / 2, w, h, filled};
}

// ---- padstacks ----

struct PadstackDef {
    // The key by which PackageDef::padstacks finds this entry, and also the object's name in the
    // padstack library.
    const char* name;
    const char* description;
    const char* type;
    const char* shape;
    int32_t drill;  // 0: surface mount
    // One shape per copper layer the pad appears on: the surface pads have top copper alone, the
    // drilled ones both top and bottom.
    std::vector<Shape> shapes;
};

// The table behind both the padstack library and the copies inside the packages, so a change here
// reaches both.
std::vector<PadstackDef> padstacks() {
    // Takes the diameter, as the names and descriptions give it, and stores the radius: 130000
    // becomes 65000.
    auto round = [](int32_t layer, int32_t d) { return Shape{4, layer, 0, 0, d / 2, 0, true}; };
    return {
        {"SMD100X130",
         "Surface pad 1.00 x 1.30 mm",
         "SMD",
         "Rectangle",
         0,
         {rectAround(kTop, 100000, 130000, true)}},
        {"SMD080X090",
         "Surface pad 0.80 x 0.90 mm",
         "SMD",
         "Rectangle",
         0,
         {rectAround(kTop, 80000, 90000, true)}},
        {"TH130R70",
         "Through pad 1.30 mm, drill 0.70 mm",
         "Through hole",
         "Round",
         70000,
         {round(kTop, 130000), round(kBottom, 130000)}},
        {"TH150R80",
         "Through pad 1.50 mm, drill 0.80 mm",
         "Through hole",
         "Round",
         80000,
         {round(kTop, 150000), round(kBottom, 150000)}},
        {"TH150S80",
         "Through pad 1.50 mm square, drill 0.80 mm",
         "Through hole",
         "Square",
         80000,
         {rectAround(kTop, 150000, 150000, true), rectAround(kBottom, 150000, 150000, true)}},
    };
}

// Finds an entry by its exact name, case included, or gives null. The pointer leads into the
// caller's vector and holds as long as that vector is neither changed nor destroyed.
const PadstackDef* findPadstack(const std::vector<PadstackDef>& all, const char* name) {
    for (const PadstackDef& p : all) {
        if (std::strcmp(p.name, name) == 0) return &p;
    }
    return nullptr;
}

// Adds a padstack under id to a symbol's padstack map.
bool addPadstack(int32_t symbol, int32_t id, const PadstackDef& def) {
    // The padstack is built completely, hole and shapes, before it is put into the symbol's map.
    const int32_t ps = S_MakePadStack();
    if (!ps || !S_ChangePadStackHole(ps, def.drill, 0)) return false;
    for (const Shape& s : def.shapes) {
        if (!OA_Add(S_PadStackItemArray(ps), I_MakeItem(itemOf(s, 0)))) return false;
    }
    // The id is chosen by the caller, since pads refer to it: makePackage counts from 1 in the
    // order of the package's list, while a padstack library object uses 1.
    return OM_Add(S_SymbolPadStackMap(symbol), ps, id) != 0;
}

// ---- packages ----

struct Pad {
    // Centre of the pad, relative to the package's origin.
    int32_t x, y;
    int32_t padstack;  // id in the package's padstack map
    int32_t rotation;
};

// One package. The pads name their padstacks by position in the padstacks list, so inserting a
// name at the front of that list changes the padstack of every pad.
struct PackageDef {
    const char* name;
    const char* description;
    const char* type;
    const char* jedec;
    std::vector<const char*> padstacks;  // padstack ids 1, 2, ... in this order
    std::vector<Pad> pads;               // pad numbers 1, 2, ...
    std::vector<Shape> outline;
};

// Pads of a dual in-line package centred on the origin. Numbers run down the left row and back up
// the right one: with 14 pins and rows 762000 apart, pad 1 is at (-381000, 762000), pad 7 at
// (-381000, -762000), pad 8 opposite it at (381000, -762000) and pad 14 opposite pad 1. Pad 1 uses
// padstack 1 and the others padstack 2, so the package must list its pad 1 padstack first and a
// second one for the rest. The pin count must be even; an odd one loses a pad.
std::vector<Pad> dualInLine(int32_t pins, int32_t rowSpacing) {
    std::vector<Pad> pads;
    const int32_t perRow = pins / 2;
    // Height of the top pad, half the length of the row: (7 - 1) * 254000 / 2 = 762000 for 14
    // pins.
    const int32_t top = (perRow - 1) * kPitch / 2;
    for (int32_t i = 0; i < perRow; ++i)
        pads.push_back({-rowSpacing / 2, top - i * kPitch, i == 0 ? 1 : 2, 0});
    for (int32_t i = 0; i < perRow; ++i) pads.push_back({rowSpacing / 2, -top + i * kPitch, 2, 0});
    return pads;
}

// The package table. The order of the pads is their numbering, which the gates in parts() rely on;
// on SOT23, for example, pad 3 is the single lead opposite the other two. DIP14's outline is
// narrower than its rows of pads, and the filled dot inside it marks the pad 1 corner: it is
// centred at (-127000, 802000), below the outline's top edge at 919000.
std::vector<PackageDef> packages() {
    return {
        {"0805",
         "Chip 2.0 x 1.25 mm",
         "SMD",
         "0805",
         {"SMD100X130"},
         {{-95000, 0, 1, 0}, {95000, 0, 1, 0}},
         {rectAround(kOutline, 300000, 180000, false)}},
        {"SOT23",
         "Small outline transistor, 3 leads",
         "SMD",
         "TO-236",
         {"SMD080X090"},
         {{-95000, -100000, 1, 0}, {95000, -100000, 1, 0}, {0, 100000, 1, 0}},
         {rectAround(kOutline, 300000, 140000, false)}},
        {"TO92",
         "Plastic transistor package, 3 leads in line",
         "Through hole",
         "TO-92",
         {"TH130R70"},
         {{-127000, 0, 1, 0}, {0, 0, 1, 0}, {127000, 0, 1, 0}},
         {Shape{1, kOutline, -230000, -130000, 460000, 0, false},
          Shape{5, kOutline, 0, 0, 240000, 0, false}}},
        {"DIP14",
         "Dual in-line, 14 pins, 0.3 inch rows",
         "Through hole",
         "MS-001",
         {"TH150S80", "TH150R80"},
         dualInLine(14, 3 * kPitch),
         {rectAround(kOutline, 2 * kPitch, 7 * kPitch + 60000, false),
          Shape{4, kOutline, -kPitch / 2, 3 * kPitch + 40000, 30000, 0, true}}},
    };
}

// Creates the symbol object of a package and gives its id, or 0 on any failure. Padstacks go in
// first, then the pads that refer to them, then the outline. The object stays in the database,
// where store picks it up by the id.
int32_t makePackage(const PackageDef& def, const std::vector<PadstackDef>& stacks) {
    const int32_t id = S_CreateSymbol(0, def.name);
    if (!id || !O_Mask(S_Symbol(id), 2, -1)) return 0;
    S_ChangePropertyText(id, fields({def.description, def.type, def.jedec}).c_str());
    // Each padstack is copied from the table into this package's own map, with ids 1, 2, ... in
    // list order. This has to be done before the pads are made, because they select their padstack
    // by that id.
    for (size_t i = 0; i < def.padstacks.size(); ++i) {
        const PadstackDef* ps = findPadstack(stacks, def.padstacks[i]);
        if (!ps || !addPadstack(id, static_cast<int32_t>(i) + 1, *ps)) return 0;
    }
    for (size_t i = 0; i < def.pads.size(); ++i) {
        const int32_t n = static_cast<int32_t>(i) + 1;
        const Pad& p = def.pads[i];
        // The kernel returns the number it gave the new entry. It must be the one asked for, as
        // the parts connect to pads by number and a shifted one would wire them wrongly.
        if (S_InsertEntry(id, n, p.x, p.y) != n || !S_ChangePadPadStack(id, n, p.padstack) ||
            !S_ChangePadRotation(id, n, p.rotation))
            return 0;
    }
    for (const Shape& s : def.outline) {
        KItemRecord r = itemOf(s, 20000);
        // In 1/1000 degree, so the arc runs from 30 to 150 degrees, over the top of the package.
        // These angles apply to any arc in a package outline; TO92 has the one arc of the table,
        // and another with a different sweep would need its angles carried in the shape.
        if (s.kind == 5) r.k1 = s.k1, r.k2 = 30000, r.k3 = 150000;  // arc: radius, start and end angle
        if (!OA_Add(S_SymbolItemArray(id), I_MakeItem(r))) return 0;
    }
    return id;
}

// ---- schematic symbols ----

struct PinDef {
    // Serves as the pin's visible text, its entry attribute and its simulation name, and also as
    // the pin name in the parts that use the symbol.
    const char* name;
    int32_t x, y;
    // The offset also tells makeSymbol how the lead runs: a positive textY means a lead across
    // with its name above it, otherwise the lead goes up or down with the name to its right.
    int32_t textX, textY;  // pin text offset from the pin
};

struct SymbolDef {
    const char* name;
    const char* description;
    const char* type;
    // What follows the letter, after a comma, names the model or sub-circuit. An empty tag also
    // leaves out the node numbers and changes the symbol's mask in makeSymbol. The start "M,"
    // selects the MOSFET node order in nodePins.
    const char* spiceTag;  // element letter, "" for none
    // The order is binding: it gives the pin numbers, the SPICE nodes of tagged symbols, and the
    // order in which GateDef::pins lists its pads.
    std::vector<PinDef> pins;
    std::vector<Shape> body;
};

// Shared by both channel types. The source has to stay third, since nodePins gives pin 3 to the
// source and bulk nodes. The points are the outer ends of the leads that mosBody draws.
std::vector<PinDef> mosPins() {
    return {{"D", kPitch, 2 * kPitch, 20000, 0},
            {"G", -2 * kPitch, 0, 0, 40000},
            {"S", kPitch, -2 * kPitch, 20000, 0}};
}

// Gate lead and plate on the left, the channel at x = 0, drain lead above and source lead below,
// with a slanted line from the middle of the channel to the source lead. The lead ends must stay
// where mosPins puts the pins.
std::vector<Shape> mosBody(bool pChannel) {
    const int32_t g = 32;
    std::vector<Shape> body = {Shape{1, g, -2 * kPitch, 0, 3 * kPitch / 2, 0, false},
                               Shape{1, g, -kPitch / 2, -kPitch, 0, 2 * kPitch, false},
                               Shape{1, g, 0, -kPitch, 0, 2 * kPitch, false},
                               Shape{1, g, 0, kPitch, kPitch, 0, false},
                               Shape{1, g, kPitch, kPitch, 0, kPitch, false},
                               Shape{1, g, 0, -kPitch, kPitch, 0, false},
                               Shape{1, g, kPitch, -kPitch, 0, -kPitch, false},
                               Shape{1, g, 0, 0, kPitch, -kPitch, false}};
    // The P-channel mark is a small circle just left of the gate plate: its centre is at -152000
    // and its radius 20000, so it ends at -132000, 5000 short of the plate at -127000.
    if (pChannel) body.push_back(Shape{4, g, -kPitch / 2 - 25000, 0, 20000, 0, false});
    return body;
}

// A source: a circle between two leads, and its sign.
std::vector<Shape> sourceBody(std::vector<Shape> sign) {
    const int32_t g = 32;
    // The circle has a radius of one pitch and the leads run from two pitches above and below up
    // to its edge, which is where the source symbols have their pins. The sign is drawn around the
    // same origin and should fit within one pitch of it.
    std::vector<Shape> body = {Shape{4, g, 0, 0, kPitch, 0, false},
                               Shape{1, g, 0, 2 * kPitch, 0, -kPitch, false},
                               Shape{1, g, 0, -2 * kPitch, 0, kPitch, false}};
    body.insert(body.end(), sign.begin(), sign.end());
    return body;
}

// The symbol table. Each drawn lead ends exactly on its pin, so a pin and its line must be moved
// together. NPN and PNP share one body and differ in where the collector and emitter pins sit,
// while the order C, B, E is kept for both because the node numbers and the parts' gates depend on
// it. The inductor's four loops have a radius of a quarter pitch and stand half a pitch apart, so
// they join without gaps between the two leads.
std::vector<SymbolDef> symbols() {
    const int32_t g = 32;  // graphics in category 0
    return {
        {"RES",
         "Resistor",
         "Passive",
         "R",
         {{"1", -2 * kPitch, 0, 0, 40000}, {"2", 2 * kPitch, 0, 0, 40000}},
         {Shape{1, g, -2 * kPitch, 0, kPitch, 0, false},
          Shape{3, g, -kPitch, -kPitch / 3, 2 * kPitch, 2 * kPitch / 3, false},
          Shape{1, g, kPitch, 0, kPitch, 0, false}}},
        {"CAP",
         "Capacitor",
         "Passive",
         "C",
         {{"1", -2 * kPitch, 0, 0, 40000}, {"2", 2 * kPitch, 0, 0, 40000}},
         {Shape{1, g, -2 * kPitch, 0, 2 * kPitch - 30000, 0, false},
          Shape{1, g, -30000, -kPitch, 0, 2 * kPitch, false},
          Shape{1, g, 30000, -kPitch, 0, 2 * kPitch, false},
          Shape{1, g, 30000, 0, 2 * kPitch - 30000, 0, false}}},
        {"NPN",
         "Bipolar transistor, NPN",
         "Transistor",
         "Q,NPN",
         {{"C", kPitch, 2 * kPitch, 20000, 0},
          {"B", -2 * kPitch, 0, 0, 40000},
          {"E", kPitch, -2 * kPitch, 20000, 0}},
         {Shape{1, g, -2 * kPitch, 0, 2 * kPitch, 0, false}, Shape{1, g, 0, -kPitch, 0, 2 * kPitch, false},
          Shape{1, g, 0, kPitch / 2, kPitch, 3 * kPitch / 2, false},
          Shape{1, g, 0, -kPitch / 2, kPitch, -3 * kPitch / 2, false},
          Shape{4, g, kPitch / 3, 0, 3 * kPitch / 2, 0, false}}},
        {"PNP",
         "Bipolar transistor, PNP",
         "Transistor",
         "Q,PNP",
         {{"C", kPitch, -2 * kPitch, 20000, 0},
          {"B", -2 * kPitch, 0, 0, 40000},
          {"E", kPitch, 2 * kPitch, 20000, 0}},
         {Shape{1, g, -2 * kPitch, 0, 2 * kPitch, 0, false}, Shape{1, g, 0, -kPitch, 0, 2 * kPitch, false},
          Shape{1, g, 0, kPitch / 2, kPitch, 3 * kPitch / 2, false},
          Shape{1, g, 0, -kPitch / 2, kPitch, -3 * kPitch / 2, false},
          Shape{4, g, kPitch / 3, 0, 3 * kPitch / 2, 0, false}}},
        {"IND",
         "Inductor",
         "Passive",
         "L",
         {{"1", -2 * kPitch, 0, 0, 40000}, {"2", 2 * kPitch, 0, 0, 40000}},
         {Shape{1, g, -2 * kPitch, 0, kPitch, 0, false},
          Shape{5, g, -3 * kPitch / 4, 0, kPitch / 4, 0, false},
          Shape{5, g, -kPitch / 4, 0, kPitch / 4, 0, false}, Shape{5, g, kPitch / 4, 0, kPitch / 4, 0, false},
          Shape{5, g, 3 * kPitch / 4, 0, kPitch / 4, 0, false}, Shape{1, g, kPitch, 0, kPitch, 0, false}}},
        {"INV",
         "Inverter",
         "Logic",
         "A,d_inverter",
         {{"A", -3 * kPitch, 0, 0, 40000}, {"Y", 3 * kPitch, 0, 0, 40000}},
         {Shape{1, g, -3 * kPitch, 0, kPitch, 0, false},
          Shape{1, g, -2 * kPitch, -3 * kPitch / 2, 0, 3 * kPitch, false},
          Shape{1, g, -2 * kPitch, 3 * kPitch / 2, 4 * kPitch, -3 * kPitch / 2, false},
          Shape{1, g, -2 * kPitch, -3 * kPitch / 2, 4 * kPitch, 3 * kPitch / 2, false},
          Shape{4, g, 2 * kPitch + kPitch / 4, 0, kPitch / 4, 0, false},
          Shape{1, g, 2 * kPitch + kPitch / 2, 0, kPitch / 2, 0, false}}},
        {"NAND2",
         "Two-input NAND gate",
         "Logic",
         "A,d_nand",
         {{"A", -3 * kPitch, kPitch, 0, 40000},
          {"B", -3 * kPitch, -kPitch, 0, 40000},
          {"Y", 3 * kPitch, 0, 0, 40000}},
         {Shape{1, g, -3 * kPitch, kPitch, kPitch, 0, false},
          Shape{1, g, -3 * kPitch, -kPitch, kPitch, 0, false},
          Shape{3, g, -2 * kPitch, -2 * kPitch, 2 * kPitch, 4 * kPitch, false},
          Shape{5, g, 0, 0, 2 * kPitch, 0, false},
          Shape{4, g, 2 * kPitch + kPitch / 4, 0, kPitch / 4, 0, false},
          Shape{1, g, 2 * kPitch + kPitch / 2, 0, kPitch / 2, 0, false}}},
        // SPICE parts: the tags name the element kinds of "elements.spc" and the sub-circuit OPAMP1.
        {"DIODE",
         "Diode",
         "Diode",
         "D,D",
         {{"A", -2 * kPitch, 0, 0, 40000}, {"K", 2 * kPitch, 0, 0, 40000}},
         {Shape{1, g, -2 * kPitch, 0, 3 * kPitch / 2, 0, false},
          Shape{1, g, -kPitch / 2, -kPitch / 2, 0, kPitch, false},
          Shape{1, g, -kPitch / 2, kPitch / 2, kPitch, -kPitch / 2, false},
          Shape{1, g, -kPitch / 2, -kPitch / 2, kPitch, kPitch / 2, false},
          Shape{1, g, kPitch / 2, -kPitch / 2, 0, kPitch, false},
          Shape{1, g, kPitch / 2, 0, 3 * kPitch / 2, 0, false}}},
        {"NMOS", "MOSFET, N-channel", "Transistor", "M,NMOS", mosPins(), mosBody(false)},
        {"PMOS", "MOSFET, P-channel", "Transistor", "M,PMOS", mosPins(), mosBody(true)},
        {"VSRC",
         "Voltage source",
         "Source",
         "V",
         {{"+", 0, 2 * kPitch, 20000, 0}, {"-", 0, -2 * kPitch, 20000, 0}},
         sourceBody({Shape{1, g, -kPitch / 4, kPitch / 2, kPitch / 2, 0, false},
                     Shape{1, g, 0, kPitch / 4, 0, kPitch / 2, false},
                     Shape{1, g, -kPitch / 4, -kPitch / 2, kPitch / 2, 0, false}})},
        {"ISRC",
         "Current source",
         "Source",
         "I",
         {{"+", 0, 2 * kPitch, 20000, 0}, {"-", 0, -2 * kPitch, 20000, 0}},
         sourceBody({Shape{1, g, 0, -kPitch / 2, 0, kPitch, false},
                     Shape{1, g, 0, kPitch / 2, -kPitch / 4, -kPitch / 4, false},
                     Shape{1, g, 0, kPitch / 2, kPitch / 4, -kPitch / 4, false}})},
        // Ground: no tag; the netlist writer names its net "SPL0".
        {"GND",
         "Ground",
         "Source",
         "",
         {{"SPL0", 0, kPitch, 20000, 0}},
         {Shape{1, g, 0, kPitch, 0, -kPitch, false}, Shape{1, g, -kPitch, 0, 2 * kPitch, 0, false},
          Shape{1, g, -2 * kPitch / 3, -kPitch / 4, 4 * kPitch / 3, 0, false},
          Shape{1, g, -kPitch / 3, -kPitch / 2, 2 * kPitch / 3, 0, false}}},
        // Pins in OPAMP1's node order: non-inverting input, inverting input, output.
        {"OPAMP",
         "Operational amplifier",
         "Linear",
         "X,OPAMP1,library,OPAMPS",
         {{"IN+", -3 * kPitch, -kPitch, 0, 40000},
          {"IN-", -3 * kPitch, kPitch, 0, 40000},
          {"OUT", 3 * kPitch, 0, 0, 40000}},
         {Shape{1, g, -2 * kPitch, -2 * kPitch, 0, 4 * kPitch, false},
          Shape{1, g, -2 * kPitch, 2 * kPitch, 4 * kPitch, -2 * kPitch, false},
          Shape{1, g, -2 * kPitch, -2 * kPitch, 4 * kPitch, 2 * kPitch, false},
          Shape{1, g, -3 * kPitch, -kPitch, kPitch, 0, false},
          Shape{1, g, -3 * kPitch, kPitch, kPitch, 0, false}, Shape{1, g, 2 * kPitch, 0, kPitch, 0, false}}},
        // Pins in d_dff's node order: data, clock, set, reset, out, inverted out.
        {"DFF",
         "D flip-flop",
         "Logic",
         "A,d_dff",
         {{"D", -3 * kPitch, kPitch, 0, 40000},
          {"CLK", -3 * kPitch, -kPitch, 0, 40000},
          {"SET", 0, 3 * kPitch, 20000, 0},
          {"RST", 0, -3 * kPitch, 20000, 0},
          {"Q", 3 * kPitch, kPitch, 0, 40000},
          {"QN", 3 * kPitch, -kPitch, 0, 40000}},
         {Shape{3, g, -2 * kPitch, -2 * kPitch, 4 * kPitch, 4 * kPitch, false},
          Shape{1, g, -3 * kPitch, kPitch, kPitch, 0, false},
          Shape{1, g, -3 * kPitch, -kPitch, kPitch, 0, false}, Shape{1, g, 0, 3 * kPitch, 0, -kPitch, false},
          Shape{1, g, 0, -3 * kPitch, 0, kPitch, false}, Shape{1, g, 2 * kPitch, kPitch, kPitch, 0, false},
          Shape{1, g, 2 * kPitch, -kPitch, kPitch, 0, false}}},
        // Symbols of the mixed-mode examples (no SPICE tag).
        {"SINESRC",
         "Sine voltage source",
         "Source",
         "",
         {{"+", 0, 2 * kPitch, 20000, 0}, {"-", 0, -2 * kPitch, 20000, 0}},
         sourceBody({Shape{5, g, -kPitch / 4, 0, kPitch / 4, 0, false},
                     Shape{5, g, kPitch / 4, 0, kPitch / 4, 0, false}})},
        {"CLOCK",
         "Clock generator",
         "Logic",
         "",
         {{"Y", 3 * kPitch, 0, 0, 40000}},
         {Shape{3, g, -2 * kPitch, -kPitch, 4 * kPitch, 2 * kPitch, false},
          Shape{1, g, 2 * kPitch, 0, kPitch, 0, false}}},
        {"LOGIC1",
         "Logic constant",
         "Logic",
         "",
         {{"Y", 3 * kPitch, 0, 0, 40000}},
         {Shape{3, g, -kPitch, -kPitch, 2 * kPitch, 2 * kPitch, false},
          Shape{1, g, kPitch, 0, 2 * kPitch, 0, false}}},
        {"BUF",
         "Buffer",
         "Logic",
         "",
         {{"A", -3 * kPitch, 0, 0, 40000}, {"Y", 3 * kPitch, 0, 0, 40000}},
         {Shape{1, g, -2 * kPitch, -2 * kPitch, 0, 4 * kPitch, false},
          Shape{1, g, -2 * kPitch, 2 * kPitch, 4 * kPitch, -2 * kPitch, false},
          Shape{1, g, -2 * kPitch, -2 * kPitch, 4 * kPitch, 2 * kPitch, false},
          Shape{1, g, -3 * kPitch, 0, kPitch, 0, false}, Shape{1, g, 2 * kPitch, 0, kPitch, 0, false}}},
        {"AND2",
         "2-input AND gate",
         "Logic",
         "",
         {{"A", -3 * kPitch, kPitch, 0, 40000},
          {"B", -3 * kPitch, -kPitch, 0, 40000},
          {"Y", 3 * kPitch, 0, 0, 40000}},
         {Shape{3, g, -2 * kPitch, -2 * kPitch, 4 * kPitch, 4 * kPitch, false},
          Shape{1, g, -3 * kPitch, kPitch, kPitch, 0, false},
          Shape{1, g, -3 * kPitch, -kPitch, kPitch, 0, false}, Shape{1, g, 2 * kPitch, 0, kPitch, 0, false}}},
        {"TFF",
         "Toggle flip-flop",
         "Logic",
         "",
         {{"T", -3 * kPitch, kPitch, 0, 40000},
          {"CLK", -3 * kPitch, -kPitch, 0, 40000},
          {"SET", 0, 3 * kPitch, 20000, 0},
          {"RST", 0, -3 * kPitch, 20000, 0},
          {"Q", 3 * kPitch, kPitch, 0, 40000},
          {"QN", 3 * kPitch, -kPitch, 0, 40000}},
         {Shape{3, g, -2 * kPitch, -2 * kPitch, 4 * kPitch, 4 * kPitch, false},
          Shape{1, g, -3 * kPitch, kPitch, kPitch, 0, false},
          Shape{1, g, -3 * kPitch, -kPitch, kPitch, 0, false}, Shape{1, g, 0, 3 * kPitch, 0, -kPitch, false},
          Shape{1, g, 0, -3 * kPitch, 0, kPitch, false}, Shape{1, g, 2 * kPitch, kPitch, kPitch, 0, false},
          Shape{1, g, 2 * kPitch, -kPitch, kPitch, 0, false}}},
    };
}

// The pin that stands for each SPICE node of a tagged symbol, by node number from 1; a MOSFET's bulk (node 4)
// is its source pin. Other symbols: node n is pin n.
std::vector<int32_t> nodePins(const SymbolDef& def) {
    // Four nodes on three pins: drain, gate, source, and the source again for the bulk. Every tag
    // that starts with "M," gets this list, so a symbol with a bulk pin of its own would need a
    // case of its own.
    if (std::strncmp(def.spiceTag, "M,", 2) == 0) return {1, 2, 3, 3};
    std::vector<int32_t> pins;
    for (size_t i = 0; i < def.pins.size(); ++i) pins.push_back(static_cast<int32_t>(i) + 1);
    return pins;
}

// Text sizes: the name place as the components' names; the pin names, SPICE tag and node numbers small, as
// the factory's first text size, so that they fit beside the pins and leave room for the name and value.
constexpr int32_t kTextWidth = 80000, kTextHeight = 120000, kSmallText = 25400;

// Makes a text, ties it to a pin and adds it to the symbol. The link is the pin number for pin
// names and node numbers, and 0 for texts that belong to the whole symbol. False as soon as one
// kernel call gives 0.
bool addText(int32_t symbol, int32_t x, int32_t y, const char* text, int32_t attribute, int32_t style,
             int32_t link, int32_t width = kTextWidth, int32_t height = kTextHeight) {
    const int32_t item = I_MakeText(x, y, 0, width, height, text, attribute, style, 10000);
    return item && I_ChangeItemLink(item, link) && OA_Add(S_SymbolItemArray(symbol), item);
}

// Creates a schematic symbol from its table entry and gives its id, or 0 on any failure. Body,
// pins with their names, simulation function, name placeholder, and then, for a tagged symbol, the
// tag and node numbers are added in that order.
int32_t makeSymbol(const SymbolDef& def) {
    const int32_t id = S_CreateSymbol(0, def.name);
    const bool tagged = *def.spiceTag != 0;
    // A tagged symbol has 32 added to the plain symbol's mask of 1, giving 33; the tag and number
    // texts below follow the same condition.
    if (!id || !O_Mask(S_Symbol(id), tagged ? 33 : 1, -1)) return 0;
    // The two empty values at the end keep the property text at four fields.
    S_ChangePropertyText(id, fields({def.description, def.type, "", ""}).c_str());
    for (const Shape& s : def.body) {
        KItemRecord r = itemOf(s, 15000);
        // Arcs: the gate's round front runs from -90 to +90 degrees, the inductor's loops are upper half
        // circles.
        if (s.kind == 5) {
            // The table has no angles, so the symbol's name decides: "IND" gets loops and arcs of
            // other symbols the sweep of the gate front. Renaming the inductor would change its
            // drawing.
            const bool loop = std::strcmp(def.name, "IND") == 0;
            // Angles are in 1/1000 degree and -90 is written as 270, so the sweep passes through
            // 0. For NAND2, with a radius of two pitches, it goes from (0, -508000) round to (0,
            // 508000) and so meets the right-hand corners of the rectangle.
            r.k2 = loop ? 0 : 270000;
            r.k3 = loop ? 180000 : 90000;
        }
        if (!OA_Add(S_SymbolItemArray(id), I_MakeItem(r))) return 0;
    }
    for (size_t i = 0; i < def.pins.size(); ++i) {
        const int32_t n = static_cast<int32_t>(i) + 1;
        const PinDef& p = def.pins[i];
        // As with package pads, the entry must get the number asked for, because the links, node
        // numbers and gates count on it. The name is then set as attribute and simulation name and
        // drawn at the pin's text offset: pin 1 of RES, at (-508000, 0), has its text at (-508000,
        // 40000).
        if (S_InsertEntry(id, n, p.x, p.y) != n || !S_ChangeEntryAttrib(id, n, p.name, 0) ||
            !S_ChangeEntryPA(id, n, p.textX, p.textY, 0) || !S_ChangeEntrySimName(id, n, p.name) ||
            !addText(id, p.x + p.textX, p.y + p.textY, p.name, 17, 38, n, kSmallText, kSmallText))
            return 0;
    }
    // Called once the body and all pins are in place, with the symbol's name to tell which
    // function it is to get. A failure here rejects the whole symbol.
    if (!applySimulationFunction(id, def.name)) return 0;
    // The name placeholder above the body and the SPICE tag (a hidden text of link 0).
    if (!addText(id, -kPitch, 2 * kPitch + 50000, "?", 3, 33, 0)) return 0;
    if (tagged && !addText(id, 0, -3 * kPitch, def.spiceTag, 32, 32, 0, kSmallText, kSmallText)) return 0;
    // One node number text per SPICE node, linked to the pin that stands for it, on the other side of the
    // lead from the pin's name: below a lead across, left of a lead up or down. A pin standing for two
    // nodes (a MOSFET's source and bulk) has its numbers side by side.
    if (tagged) {
        const std::vector<int32_t> pins = nodePins(def);
        // How many numbers each pin has so far. It is indexed by pin number, which starts at 1,
        // hence the extra element; element 0 stays unused.
        std::vector<int32_t> onPin(def.pins.size() + 1, 0);
        for (size_t n = 0; n < pins.size(); ++n) {
            // From pin number to table position. nodePins must not name a pin the symbol lacks, as
            // the index is not checked here.
            const PinDef& p = def.pins[static_cast<size_t>(pins[n]) - 1];
            const std::string number = std::to_string(n + 1);
            // Text sizes are sixths of a character, so one digit takes 6 * 25400 = 152400. The
            // count is read before it is raised: 0 for the first number on a pin, 1 for the
            // second, which moves it one cell further.
            const int32_t cell = 6 * kSmallText, before = onPin[static_cast<size_t>(pins[n])]++;
            const bool across = p.textY > 0;
            // Across, a further number goes to the right; on an upright lead it goes to the left.
            // For a MOSFET's source pin at x = 254000, node 3 lands at 254000 - 20000 - 152400 =
            // 81600 and node 4 one cell further left at -70800.
            const int32_t x = across ? p.x + 40000 + before * cell : p.x - 20000 - (before + 1) * cell;
            // The position is the text's lower edge, so below a lead the height of the digit is
            // taken off too: for pin 1 of RES, 0 - 40000 - 152400 = -192400.
            const int32_t y = across ? p.y - 40000 - cell : p.y;
            if (!addText(id, x, y, number.c_str(), 32, 32, pins[n], kSmallText, kSmallText)) return 0;
        }
    }
    return id;
}

// ---- parts ----

struct GateDef {
    const char* name;
    // For example {9, 8} on a 7404 gate puts the inverter's input A on pad 9 and its output Y on
    // pad 8. The length must equal the symbol's pin count, or makePart refuses the part.
    std::vector<int32_t> pins;  // package pad numbers, in the order of the symbol's pins
};

struct PartDef {
    const char* name;
    const char* prefix;
    // Passed on as text in the device's description, so it has to be spelt as in packages().
    const char* package;
    // Looked up in symbols() by writeAll. All gates of a part share this one symbol.
    const char* symbol;
    const char* description;
    const char* manufacturer;
    const char* type;
    const char* technology;
    const char* packageType;
    std::vector<GateDef> gates;
    // Pad number and name of the pins that belong to no gate, such as 14 "VCC" and 7 "GND" on the
    // logic parts.
    std::vector<std::pair<int32_t, const char*>> supply;
    // "$PART_THERMO": package code, minimum and maximum power (W), junction-case and case-air resistance
    // (K/W)
    int32_t thermalCode;
    double thermal[4];
};

// The part table. Parts with the same symbol can differ in their pads: BC547 in TO92 has
// collector, base and emitter on pads 1, 2, 3, while BC847 in SOT23 has them on 3, 1, 2.
std::vector<PartDef> parts() {
    // Fills in what the two-terminal parts have in common: the 0805 package, one gate with symbol
    // pins 1 and 2 on pads 1 and 2, no supply pins, and the same thermal data but for the maximum
    // power. For 1N4148 this puts the anode on pad 1.
    auto twoPin = [](const char* name, const char* prefix, const char* symbol, const char* description,
                     const char* type, const char* technology, double maxPower) {
        return PartDef{name,
                       prefix,
                       "0805",
                       symbol,
                       description,
                       "Generic",
                       type,
                       technology,
                       "SMD",
                       {{"A", {1, 2}}},
                       {},
                       28,
                       {0.0, maxPower, 20.0, 250.0}};
    };
    return {
        twoPin("R1K", "R", "RES", "Resistor 1 kOhm 1 %", "Resistor", "Thick film", 0.125),
        twoPin("R10K", "R", "RES", "Resistor 10 kOhm 1 %", "Resistor", "Thick film", 0.125),
        twoPin("R100K", "R", "RES", "Resistor 100 kOhm 1 %", "Resistor", "Thick film", 0.125),
        twoPin("R4K7", "R", "RES", "Resistor 4.7 kOhm 1 %", "Resistor", "Thick film", 0.125),
        twoPin("R47K", "R", "RES", "Resistor 47 kOhm 1 %", "Resistor", "Thick film", 0.125),
        twoPin("C10N", "C", "CAP", "Capacitor 10 nF 50 V", "Capacitor", "Ceramic X7R", 0.0),
        twoPin("C100N", "C", "CAP", "Capacitor 100 nF 50 V", "Capacitor", "Ceramic X7R", 0.0),
        twoPin("C1U", "C", "CAP", "Capacitor 1 uF 25 V", "Capacitor", "Ceramic X7R", 0.0),
        PartDef{"BC547",
                "Q",
                "TO92",
                "NPN",
                "NPN transistor 45 V 100 mA",
                "Generic",
                "Transistor",
                "Silicon",
                "Through hole",
                {{"A", {1, 2, 3}}},
                {},
                1,
                {0.0, 0.5, 83.0, 200.0}},
        PartDef{"BC847",
                "Q",
                "SOT23",
                "NPN",
                "NPN transistor 45 V 100 mA",
                "Generic",
                "Transistor",
                "Silicon",
                "SMD",
                {{"A", {3, 1, 2}}},
                {},
                22,
                {0.0, 0.25, 100.0, 400.0}},
        twoPin("L10U", "L", "IND", "Inductor 10 uH 250 mA", "Inductor", "Multilayer ferrite", 0.05),
        PartDef{"BC557",
                "Q",
                "TO92",
                "PNP",
                "PNP transistor 45 V 100 mA",
                "Generic",
                "Transistor",
                "Silicon",
                "Through hole",
                {{"A", {1, 2, 3}}},
                {},
                1,
                {0.0, 0.5, 83.0, 200.0}},
        PartDef{
            "7404",
            "U",
            "DIP14",
            "INV",
            "Hex inverter",
            "Generic",
            "Logic",
            "TTL",
            "Through hole",
            {{"A", {1, 2}}, {"B", {3, 4}}, {"C", {5, 6}}, {"D", {9, 8}}, {"E", {11, 10}}, {"F", {13, 12}}},
            {{14, "VCC"}, {7, "GND"}},
            31,
            {0.01, 0.1, 40.0, 100.0}},
        PartDef{"7400",
                "U",
                "DIP14",
                "NAND2",
                "Quad two-input NAND gate",
                "Generic",
                "Logic",
                "TTL",
                "Through hole",
                {{"A", {1, 2, 3}}, {"B", {4, 5, 6}}, {"C", {9, 10, 8}}, {"D", {12, 13, 11}}},
                {{14, "VCC"}, {7, "GND"}},
                31,
                {0.01, 0.1, 40.0, 100.0}},
        twoPin("1N4148", "D", "DIODE", "Switching diode 100 V 200 mA", "Diode", "Silicon", 0.5),
        PartDef{"2N7002",
                "Q",
                "SOT23",
                "NMOS",
                "N-channel MOSFET 60 V 300 mA",
                "Generic",
                "Transistor",
                "Silicon",
                "SMD",
                {{"A", {3, 1, 2}}},
                {},
                22,
                {0.0, 0.3, 100.0, 400.0}},
        PartDef{"BSS84",
                "Q",
                "SOT23",
                "PMOS",
                "P-channel MOSFET 50 V 130 mA",
                "Generic",
                "Transistor",
                "Silicon",
                "SMD",
                {{"A", {3, 1, 2}}},
                {},
                22,
                {0.0, 0.3, 100.0, 400.0}},
        PartDef{"LM324",
                "U",
                "DIP14",
                "OPAMP",
                "Quad operational amplifier",
                "Generic",
                "Linear",
                "Bipolar",
                "Through hole",
                {{"A", {3, 2, 1}}, {"B", {5, 6, 7}}, {"C", {10, 9, 8}}, {"D", {12, 13, 14}}},
                {{4, "VCC"}, {11, "GND"}},
                31,
                {0.01, 0.5, 40.0, 100.0}},
        PartDef{"7474",
                "U",
                "DIP14",
                "DFF",
                "Dual D flip-flop with set and reset",
                "Generic",
                "Logic",
                "TTL",
                "Through hole",
                {{"A", {2, 3, 4, 1, 5, 6}}, {"B", {12, 11, 10, 13, 9, 8}}},
                {{14, "VCC"}, {7, "GND"}},
                31,
                {0.01, 0.1, 40.0, 100.0}},
    };
}

// Appends the bytes of a value as they lie in memory. The size must match the value's type, since
// the record built in makePart depends on the exact offsets.
void putLe(std::vector<uint8_t>& out, const void* value, size_t size) {
    const auto* b = static_cast<const uint8_t*>(value);
    out.insert(out.end(), b, b + size);  // the build machine is little-endian like the format
}

// Creates the device of a part and gives its id, or 0 on failure. The symbol must be the one
// def.symbol names, as its pins supply the names for the gate pins.
int32_t makePart(const PartDef& def, const SymbolDef& symbol) {
    // Package, blank, then description, index code, SPICE reference, manufacturer, type, technology, package
    // type, simulation function, SPICE references and the symbol names.
    const std::string third = std::string(def.package) + " " +
                              fields({def.description, "", "", def.manufacturer, def.type, def.technology,
                                      def.packageType, "", "", def.symbol});
    // The unused fields are passed as empty values, so that the symbol name still comes tenth.
    const int32_t id = D_CreateDevice(0, def.name, def.prefix, third.c_str());
    if (!id) return 0;
    // Supply pins belong to the device as a whole and are kept in their own array, apart from the
    // groups.
    for (auto& [number, name] : def.supply) {
        if (!D_AddPin(D_SupplyPinArray(id), number, name)) return 0;
    }
    for (const GateDef& g : def.gates) {
        const int32_t n = D_AddGroup(id, g.name, def.symbol);
        // Comparing the counts first keeps the index into the symbol's pins below in range, and
        // catches a gate with a missing or surplus pad.
        if (!n || g.pins.size() != symbol.pins.size()) return 0;
        for (size_t i = 0; i < g.pins.size(); ++i) {
            if (!D_AddPin(D_GroupPinArray(id, n), g.pins[i], symbol.pins[i].name)) return 0;
        }
    }
    // The record is 40 bytes long: the flags at 0, the package code at 4, three zero bytes that
    // bring the numbers to offset 8, then four doubles of 8 bytes each. 4 + 1 + 3 + 32 = 40, the
    // length the write below must report; a change to the layout has to change that number as
    // well.
    std::vector<uint8_t> record;
    const int32_t flags = 3;
    putLe(record, &flags, 4);
    record.push_back(static_cast<uint8_t>(def.thermalCode));
    record.insert(record.end(), 3, 0);
    for (double v : def.thermal) putLe(record, &v, 8);
    const int32_t file = FO_CreateFile(D_Device(id), 0, "$PART_THERMO");
    if (!file || FO_Write(D_Device(id), file, record.data(), static_cast<int32_t>(record.size())) != 40)
        return 0;
    return id;
}

// ---- writing ----

bool store(const std::string& path, const char* signature, int32_t id, const char* name, bool part) {
    // -1 opens the library for writing and creates it when it is missing; check passes 0 to read.
    // The library is opened and closed again for each object, so the later objects are added to
    // the file the first call created.
    const int32_t lib = E_OpenLibrary(path.c_str(), signature, -1);
    if (lib <= 0) return false;
    bool stored = false;
    const int32_t w = E_OpenLibToWrite(lib, name);
    if (w > 0) {
        const int32_t saved = part ? D_SaveDevice(id, w) : S_SaveSymbol(id, w);
        // The entry is closed even when saving failed, and closing comes first in the expression
        // so that it cannot be skipped. Both must succeed.
        stored = E_CloseLibWrite(lib) != 0 && saved != 0;
    }
    E_CloseLibrary(lib);
    return stored;
}

// Every object of the library loads back, and the library holds exactly the names written.
bool check(const std::string& path, const char* signature, const std::vector<std::string>& names, bool part,
           std::string& error) {
    const int32_t lib = E_OpenLibrary(path.c_str(), signature, 0);
    if (lib <= 0) {
        error = "cannot read back " + path;
        return false;
    }
    bool good = true;
    int32_t count = 0;
    while (E_GetLibDirName(lib, count)) ++count;
    // The count catches names beyond those written; the loop below finds ones that are missing or
    // cannot be loaded.
    if (count != static_cast<int32_t>(names.size())) good = false;
    for (const std::string& n : names) {
        const int32_t entry = E_OpenLibToRead(lib, n.c_str());
        // Objects are loaded under the id -1, apart from the ids of those being made, and a
        // successful load returns that same id.
        const int32_t got = part ? D_LoadDevice(-1, entry) : S_LoadSymbol(-1, entry);
        if (got != -1) {
            good = false;
            // The loop goes on after a failure, so with several bad objects the message names the
            // last one.
            error = "cannot load " + n + " from " + path;
        }
    }
    E_CloseLibrary(lib);
    // Takes the loaded copy out of the database again, so that it does not remain there during the
    // next stage.
    OM_Delete(DB_DeviceMap(), -1);
    OM_Delete(DB_SymbMap(), -1);
    // Covers a wrong count, which sets no message of its own. A more exact message about a failed
    // load is left as it is.
    if (!good && error.empty()) error = path + " does not hold the objects written";
    return good;
}

// Writes the libraries in the order padstacks, packages, symbols, parts, and stops at the first
// failure. Libraries finished before that stay in the folder.
bool writeAll(const std::string& folder, std::string& error) {
    const std::string partLib = folder + "/SAMPLE.PART", symbolLib = folder + "/SAMPLE.SYMBOL",
                      packageLib = folder + "/SAMPLE.PACKAGE", padstackLib = folder + "/SAMPLE.PADSTACK";
    // Old files have to go first, because store adds to a library that exists, and leftover names
    // would make the count in check fail. A file that is not there is no error.
    for (const std::string& p : {partLib, symbolLib, packageLib, padstackLib}) std::filesystem::remove(p);

    // Kept for the whole function, since makePackage searches this same table in the next stage.
    const std::vector<PadstackDef> stacks = padstacks();
    std::vector<std::string> names;
    for (const PadstackDef& def : stacks) {
        // A padstack library object holds its padstack as id 1 of its own padstack map.
        const int32_t id = S_CreateSymbol(0, def.name);
        // The steps run from left to right and end at the first failure, so nothing is stored
        // unless the object was built completely.
        if (!id || !O_Mask(S_Symbol(id), 6, -1) ||
            !S_ChangePropertyText(id, fields({def.description, def.type, def.shape}).c_str()) ||
            !addPadstack(id, 1, def) || !store(padstackLib, "OxlenSLL20", id, def.name, false)) {
            error = std::string("cannot write padstack ") + def.name;
            return false;
        }
        names.emplace_back(def.name);
    }
    if (!check(padstackLib, "OxlenSLL20", names, false, error)) return false;

    // The list is reused for each library and must be emptied, or check would look for the
    // previous library's names in this one.
    names.clear();
    for (const PackageDef& def : packages()) {
        const int32_t id = makePackage(def, stacks);
        if (!id || !store(packageLib, "OxlenSLL20", id, def.name, false)) {
            error = std::string("cannot write package ") + def.name;
            return false;
        }
        names.emplace_back(def.name);
    }
    if (!check(packageLib, "OxlenSLL20", names, false, error)) return false;

    names.clear();
    // Held in a variable because the part stage below keeps a pointer into it.
    const std::vector<SymbolDef> syms = symbols();
    for (const SymbolDef& def : syms) {
        const int32_t id = makeSymbol(def);
        if (!id || !store(symbolLib, "OxlenSLL20", id, def.name, false)) {
            error = std::string("cannot write symbol ") + def.name;
            return false;
        }
        names.emplace_back(def.name);
    }
    if (!check(symbolLib, "OxlenSLL20", names, false, error)) return false;

    names.clear();
    for (const PartDef& def : parts()) {
        const SymbolDef* symbol = nullptr;
        for (const SymbolDef& s : syms) {
            if (std::strcmp(s.name, def.symbol) == 0) symbol = &s;
        }
        // An unknown symbol name gives id 0 and so takes the same error path as a part that could
        // not be made.
        const int32_t id = symbol ? makePart(def, *symbol) : 0;
        // Parts are devices, with a library signature and a save call of their own; the last
        // argument selects the device call in store, and in check below the device load.
        if (!id || !store(partLib, "OxlenDLL20", id, def.name, true)) {
            error = std::string("cannot write part ") + def.name;
            return false;
        }
        names.emplace_back(def.name);
    }
    return check(partLib, "OxlenDLL20", names, true, error);
}

}  // namespace

bool writeSampleLibraries(const std::string& folder, std::string& error) {
    std::error_code ec;
    // The error code form reports a failure without throwing, and a folder that already exists is
    // not an error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder;
        return false;
    }
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    // The kernel objects are created inside a database, so one must exist before writeAll makes
    // the first of them.
    if (!DB_CreateDataBase("SAMPLES", circuit, page)) {
        error = "cannot create a database";
        return false;
    }
    // The result is kept in a variable so that the database is discarded after a failure as well
    // as after success.
    const bool done = writeAll(folder, error);
    DB_DiscardDataBase();
    return done;
}

}  // namespace oxl::data
