#pragma once
// Builds small SPICE designs through the kernel: symbols with SPICE tags, components on nets, element, model
// and function values, sub-sheets with their node lists. The data generator writes the sample project
// "SPICEDEMO.OPB" with it, and the tests build their circuits with it.
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "o2kspcdata_export.h"
#include "spice/data/netlist.h"

namespace oxl::spicedata {

class O2KSPCDATA_EXPORT DemoBuilder {
public:
    // A symbol named `name` with the SPICE tag and one node text per pin (node k on entry k); reused by name.
    int32_t symbol(const QString& name, const QString& tag, int pins);
    // A net of the current circuit; the ground net is "SPL0".
    int32_t net(const QString& name, int32_t id = 0);
    int32_t ground();
    // A component on the current page, pin k on nets[k - 1] (0: unconnected).
    int32_t component(const QString& name, int32_t symbol, const std::vector<int32_t>& nets);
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
};

// The sample project: circuits MAINHIER (RC low-pass), RECTIFIER, AMPLIFIER (common emitter), DIVIDER (a
// sub-sheet) and SUBTEST (DIVIDER twice, library OPAMP1 as a follower), with their analyses. `profiles` is
// the system folder. The database is left open (current circuit MAINHIER) when `keepOpen`.
O2KSPCDATA_EXPORT bool BuildSpiceDemo(const QString& profiles, const QString& path, QString& error,
                                      bool keepOpen = false);

}  // namespace oxl::spicedata
