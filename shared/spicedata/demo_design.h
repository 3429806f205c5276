#pragma once
// Builds small SPICE designs through the kernel: symbols with SPICE tags, components on nets, element, model
// and function values, sub-sheets with their node lists. The data generator writes the sample project
// "SPICEDEMO.OPB" with it, and the tests build their circuits with it.
#include <QString>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "o2kspcdata_export.h"
#include "shared/spicedata/netlist.h"

namespace oxl::spicedata {

// How a sample symbol looks and simulates: its pins (symbol coordinates, design units, y up; the mixed-mode
// simulator's pin name), its body (kernel item kinds: 1 line to the offset k1, k2; 3 rectangle of size k1,
// k2; 4 circle of radius k1) and its mixed-mode simulation function (0: none).
struct DemoPin {
    int32_t x, y;
    const char* simName;
};
struct DemoShape {
    int32_t kind, x, y, k1, k2;
};
struct DemoLook {
    std::vector<DemoPin> pins;
    std::vector<DemoShape> body;
    int32_t function = 0;
    int32_t nameX = 0, nameY = 0;  // where the component's name stands
};

// One point of a wire: a component's pin (its node) or a junction at a point of the page.
struct WireHop {
    int32_t kind;  // 3 pin node, 5 junction
    int32_t ref;   // node id, or junction id (0: made at x, y)
    int32_t x, y;
};

class O2KSPCDATA_EXPORT DemoBuilder {
public:
    // A symbol named `name` with the SPICE tag and one node text per pin (node k on entry k); reused by name.
    int32_t symbol(const QString& name, const QString& tag, int pins);
    // A drawn symbol: body, pins with their pin texts, the component name above, the hidden SPICE tag and
    // node texts, and the simulation function with its pin names; reused by name.
    int32_t symbol(const QString& name, const QString& tag, const DemoLook& look);
    // A net of the current circuit; the ground net is "SPL0".
    int32_t net(const QString& name, int32_t id = 0);
    int32_t ground();
    // A component on the current page, pin k on nets[k - 1] (0: unconnected).
    int32_t component(const QString& name, int32_t symbol, const std::vector<int32_t>& nets);
    // The same, placed at (x, y) turned by `angle` (1/1000 degree).
    int32_t component(const QString& name, int32_t symbol, const std::vector<int32_t>& nets, int32_t x,
                      int32_t y, int32_t angle = 0);
    // The mixed-mode simulator's parameter values of a component ("R" = "1k"), stored with its symbol's
    // function number.
    bool simValues(int32_t component, const std::vector<std::pair<QString, QString>>& values);
    // Wire points: a component's pin, a corner, a joint where several wires of the net meet (one junction
    // per point of the page, shared by the wires that name it).
    WireHop pin(int32_t component, int32_t entry) const;
    static WireHop at(int32_t x, int32_t y);
    WireHop joint(int32_t x, int32_t y);
    // A wire of `net` through the points; a corner goes between two points not in line (across first).
    int32_t wire(int32_t net, const std::vector<WireHop>& hops);
    // The ground sign hanging below (x, y) on the ground net, tagged "GND".
    bool groundSign(int32_t x, int32_t y);
    // Instance values by row (from 1) of the element kind; false when the component does not resolve.
    bool values(int32_t component, const std::map<int, double>& byRow);
    // Model values by keyword ("IS=", "BF=").
    bool modelValues(int32_t component, const std::map<QString, double>& byKeyword);
    // A source function ("PULSE", "SIN") with its values in order.
    bool function(int32_t component, const QString& code, const std::vector<double>& values);
    // A new circuit with one page, made current; its port nets are 1..n in order, its node list and
    // description stored. Returns the circuit id (0 on failure).
    int32_t subSheet(const QString& name, const QString& description, const QStringList& ports);
    // A new top-level circuit with one page, made current.
    int32_t circuit(const QString& name);

private:
    std::map<QString, int32_t> symbols_;
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> nodes_;  // (circuit, component, pin) -> node
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, int32_t>
        joints_;  // (circuit, page, x, y) -> junction
};

// The sample project: circuits MAINHIER (RC low-pass), RECTIFIER, AMPLIFIER (common emitter), DIVIDER (a
// sub-sheet) and SUBTEST (DIVIDER twice, library OPAMP1 as a follower), with their analyses. `profiles` is
// the system folder. The database is left open (current circuit MAINHIER) when `keepOpen`.
O2KSPCDATA_EXPORT bool BuildSpiceDemo(const QString& profiles, const QString& path, QString& error,
                                      bool keepOpen = false);

}  // namespace oxl::spicedata
