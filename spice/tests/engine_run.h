#pragma once
// Runs a written netlist through the real ngspice engine: the deck up to ".END" and the subcircuit
// definitions after it, one analysis, the named vectors of the new plot.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/engines/ngspice/session.h"

namespace spicetest {

namespace ngs = oxl::ngs;

struct Collect : ngs::Listener {
    void engineText(std::string_view line, bool) override { all += std::string(line) + "\n"; }
    void engineStatus(std::string_view) override {}
    std::string all;
};

// Loads the netlist into ngspice, runs `analysis` and returns the named vectors of the new plot.
inline std::map<std::string, oxl::ngs::VectorData> runNetlist(const QString& text, const char* analysis,
                                                              std::vector<std::string> names) {
    std::map<std::string, ngs::VectorData> out;
    ngs::Session& s = ngs::Session::instance();
    if (!s.available()) {
        ADD_FAILURE() << "ngspice not available: " << s.unavailableReason();
        return out;
    }
    std::vector<std::string> lines;
    for (const QString& l : text.split(QStringLiteral("\r\n"))) lines.push_back(l.toStdString());
    // The engine takes the deck up to its first ".end"; statements after it are for the console.
    auto end = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l == ".END"; });
    EXPECT_NE(end, lines.end());
    std::vector<std::string> deck(lines.begin(), end);
    // Subcircuit definitions after .END belong to the circuit.
    bool inSub = false;
    for (auto it = end; it != lines.end(); ++it) {
        if (it->rfind(".SUBCKT", 0) == 0) inSub = true;
        if (inSub) deck.push_back(*it);
        if (it->rfind(".ENDS", 0) == 0) inSub = false;
    }
    deck.push_back(".end");
    Collect c;
    ngs::Session::ListenerScope scope(c);
    if (s.loadCircuit(deck) != 0) {
        ADD_FAILURE() << "ngspice refused the netlist:\n" << text.toStdString() << c.all;
        return out;
    }
    const auto before = s.plots();
    EXPECT_EQ(s.runInBackground(analysis), ngs::RunEnd::Done) << c.all;
    std::string plot;
    for (const std::string& p : s.plots())
        if (std::find(before.begin(), before.end(), p) == before.end()) plot = p;
    for (const std::string& n : names) {
        auto v = s.vector(plot + "." + n);
        if (v)
            out[n] = *v;
        else
            ADD_FAILURE() << "no vector " << plot << "." << n << "\n" << text.toStdString();
    }
    return out;
}

}  // namespace spicetest
