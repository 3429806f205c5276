/*
 * Checks the translation of a flat circuit, made of nets and components, into netlist lines for
 * the simulator. Builder collects the circuit, translate() combines it with the shipped function
 * library, and the tests compare the resulting lines, counts, tables by id and summary message.
 * Element and node names come from ids and not from the names in the circuit, which is why
 * component 10 turns up as V10. Defaults such as 1k or 20n come from the library, so changing them
 * there changes the lines expected here. Ordering by id and the number parser are also tested on
 * their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/engines/mixsim/order.h"
#include "platform/engines/mixsim/sfl.h"
#include "platform/engines/mixsim/translate.h"

using namespace oxl::mm;

namespace {

// The library is read on the first call and kept for the whole run. Tests share the one list
// through a const reference, so none can alter it for the next.
const std::vector<SimFunction>& standard() {
    static const std::vector<SimFunction> functions =
        readSflFile(std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB/STANDARD.SFL").functions;
    return functions;
}

// Net 1 is the ground, named SPL0, and is there from the start, so tests add their own nets from
// id 2 up. The methods return the builder so that calls can be chained. Nothing is checked on the
// way in, which lets tests build faulty circuits.
struct Builder {
    FlatCircuit c;
    Builder() { c.nets.push_back({1, "SPL0", false}); }
    // Without a name the net is called after its id, so net(2) adds N2.
    Builder& net(int32_t id, const std::string& name = {}) {
        c.nets.push_back({id, name.empty() ? "N" + std::to_string(id) : name, false});
        return *this;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    }
#pragma GCC diagnostic pop
    // Each entry pairs a pin name with a net id, where 0 leaves the pin open. Values left out fall
    // back to the defaults of the function.
    Builder& comp(int32_t id, const std::string& name, int32_t function,
                  std::vector<std::pair<std::string, int32_t>> entries,
                  std::vector<std::pair<std::string, std::string>> values = {}) {
        // The aggregate takes the values before the entries, the reverse of the parameter order
        // above; the two have different types, so a swap would not compile.
        c.components.push_back({id, name, function, std::move(values), std::move(entries)});
        return *this;
    }
};

// Compares whole lines, so a difference of one blank counts as a missing line.
bool hasLine(const Translation& t, const std::string& line) {
    return std::find(t.lines.begin(), t.lines.end(), line) != t.lines.end();
}

// The components of the mixed circuit of the tests below, on nets 2 to 6 as `net` numbers them (1 is ground).
void addMixedCircuit(Builder& b, const std::function<int32_t(int32_t)>& net) {
    b.comp(10, "V1", -11, {{"P", net(2)}, {"N", 1}});
    b.comp(11, "U1", 1, {{"A", net(2)}, {"Y", net(3)}});
    b.comp(12, "U2", 1, {{"A", net(2)}, {"Y", net(5)}});
    // U3 sets both thresholds to 1, while U1 and U2 keep the defaults. This is what forces a
    // second bridge on the same net.
    b.comp(13, "U3", 1, {{"A", net(2)}, {"Y", net(6)}}, {{"VIL", "1"}, {"VIH", "1"}});
    // U4 reads the purely digital net 3 and drives the net of the resistor, so the signal must
    // cross back to the analog side.
    b.comp(14, "U4", 2, {{"A", net(3)}, {"Y", net(4)}});
    b.comp(15, "R1", -1, {{"A", net(4)}, {"B", 1}});
}

// The nets of the mixed circuit of the tests below, however its nets are numbered or listed.
void expectMixedNetCounts(const PreprocessResult& r) {
    // Nets 2 and 4 have analog and digital pins, so they count as analog and as mixed; nets 3, 5
    // and 6 are digital, and ground is left out. Net 2 needs two input bridges, one per pair of
    // thresholds, and net 4 one output bridge, which makes three bridge nodes.
    EXPECT_EQ(r.analogNets, 2);
    EXPECT_EQ(r.mixedNets, 2);
    EXPECT_EQ(r.digitalNets, 3);
    EXPECT_EQ(r.inputAD, 2);
    EXPECT_EQ(r.outputDA, 1);
    EXPECT_EQ(r.bridgeNodes, 3);
}

}  // namespace

TEST(Translate, AnalogTemplatesNamedFromIds) {
    Builder b;
    b.net(2).net(3);
    b.comp(10, "V1", -10, {{"P", 2}, {"N", 1}}, {{"VDC", "10"}});
    b.comp(11, "R1", -1, {{"A", 2}, {"B", 3}}, {{"R", "2k"}});
    b.comp(12, "C1", -2, {{"A", 3}, {"B", 1}});
    Translation t = translate(b.c, standard(), {});
    ASSERT_TRUE(t.ok) << t.message();
    // Ground is written as node 0, other analog nets as n and their id. AC 0 here and the 1u and
    // IC=0 of C12 are defaults, since the circuit does not store them.
    EXPECT_TRUE(hasLine(t, "V10 n2 0 DC 10 AC 0"));
    EXPECT_TRUE(hasLine(t, "R11 n2 n3 2k"));
    EXPECT_TRUE(hasLine(t, "C12 n3 0 1u IC=0"));
    EXPECT_EQ(t.lines.back(), ".end");
    EXPECT_EQ(t.counts.components, 3);
    EXPECT_EQ(t.counts.analogNets, 2);
    // On success the message holds the number of primitives, then the circuit name and element
    // name of each component, with a comma after every field.
    EXPECT_EQ(t.message(), "Primitives: 3,V1 V10,R1 R11,C1 C12,");
}

TEST(Translate, MixedNetsGetBridgesSharedByEqualThresholds) {
    // A sine drives net 2; two buffers with equal thresholds and one with other thresholds read it; an
    // inverter drives analog net 4 loaded by a resistor; net 3 is purely digital.
    Builder b;
    b.net(2).net(3).net(4).net(5).net(6);
    addMixedCircuit(b, [](int32_t k) { return k; });
    Translation t = translate(b.c, standard(), {});
    ASSERT_TRUE(t.ok) << t.message();
    // A digital net without a bridge is d and its id, as d3. Behind a bridge the node also gets i
    // for input or o for output and a running number: U1 and U2 share d2i0, U3 reads d2i1, and U4
    // drives d4o0.
    EXPECT_TRUE(hasLine(t, "A11 d2i0 d3 A11M"));
    EXPECT_TRUE(hasLine(t, "A12 d2i0 d5 A12M"));
    EXPECT_TRUE(hasLine(t, "A13 d2i1 d6 A13M"));
    EXPECT_TRUE(hasLine(t, "A14 d3 d4o0 A14M"));
    // One bridge with the default thresholds must serve both U1 and U2, so a second such line
    // would be a failure just as a missing one.
    EXPECT_EQ(std::count_if(t.lines.begin(), t.lines.end(),
                            [](const std::string& l) {
                                return l.find("adc_bridge(in_low=0.8 in_high=2)") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(std::count_if(t.lines.begin(), t.lines.end(),
                            [](const std::string& l) {
                                return l.find("adc_bridge(in_low=1 in_high=1)") != std::string::npos;
                            }),
              1);
    EXPECT_TRUE(std::any_of(t.lines.begin(), t.lines.end(),
                            [](const std::string& l) { return l.find("[d4o0] [n4]") != std::string::npos; }));
    const PreprocessResult& r = t.counts;
    expectMixedNetCounts(r);
    EXPECT_EQ(r.digitalInputs, 4);
    EXPECT_EQ(r.digitalOutputs, 4);
    EXPECT_EQ(r.components, 6);
    // Six components and three bridges.
    EXPECT_EQ(r.primitives, 9);
}

// The mixed circuit above with its net ids far apart (their order kept) and its nets listed backwards: the
// same lines, bridges and counts, named after the ids.
TEST(Translate, NetsListedInAnyOrderWithIdsFarApart) {
    // The largest id, 6 * 300000000 = 1800000000, still fits int32_t; a factor of 8 would
    // overflow. Ground does not pass through here and stays 1.
    const auto id = [](int32_t k) { return k * 300000000; };
    Builder b;
    for (int32_t k = 6; k >= 2; --k) b.net(id(k));
    addMixedCircuit(b, id);
    Translation t = translate(b.c, standard(), {});
    ASSERT_TRUE(t.ok) << t.message();
    EXPECT_TRUE(hasLine(t, "A11 d600000000i0 d900000000 A11M"));
    EXPECT_TRUE(hasLine(t, "A12 d600000000i0 d1500000000 A12M"));
    EXPECT_TRUE(hasLine(t, "A13 d600000000i1 d1800000000 A13M"));
    EXPECT_TRUE(hasLine(t, "A14 d900000000 d1200000000o0 A14M"));
    // Bridges are numbered by rising net id and not by the order of the list: the net standing for
    // 2 was added last, yet it gets ABR1 and ABR2.
    EXPECT_TRUE(hasLine(t, "ABR1 [n600000000] [d600000000i0] ABR1M"));
    EXPECT_TRUE(hasLine(t, "ABR2 [n600000000] [d600000000i1] ABR2M"));
    EXPECT_TRUE(hasLine(t, "ABR3 [d1200000000o0] [n1200000000] ABR3M"));
    EXPECT_TRUE(hasLine(t, "R15 n1200000000 0 1k"));
    const PreprocessResult& r = t.counts;
    expectMixedNetCounts(r);
    std::vector<int32_t> ids;
    for (const auto& [net, nodes] : t.nets) ids.push_back(net);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, id(2), id(3), id(4), id(5), id(6)}));
    // With two input nodes on this net, the table gives the first.
    EXPECT_EQ(t.nets.at(id(2)).digital, "d600000000i0");
    EXPECT_EQ(t.nets.at(id(5)).digital, "d1500000000");
}

// Ordering by an id keeps rows of the same id in their order, as a stable sort does, whether the ids lie
// close together (counted into place), far apart or are in order already.
TEST(Translate, OrderingByIdIsAStableSort) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int>> rows;  // id, place in the input
    };
    // The second number of a row is its place in the input, so two rows of equal id that changed
    // places make the comparison fail. In "far apart" the ids span 4294967295, more than int32_t
    // can hold.
    std::vector<Case> cases = {
        {"empty", {}},
        {"one", {{5, 0}}},
        {"in order", {{1, 0}, {1, 1}, {2, 2}, {7, 3}}},
        {"close", {{9, 0}, {3, 1}, {9, 2}, {-2, 3}, {3, 4}, {0, 5}, {9, 6}}},
        {"far apart", {{INT32_MAX, 0}, {INT32_MIN, 1}, {5, 2}, {INT32_MAX, 3}, {5, 4}}}};
    Case many{"many", {}};
    // The products stay below 40 million and so fit int. The remainder yields 613 ids from 100000
    // to 100612, each met about eight times in scattered order.
    for (int i = 0; i < 5000; ++i) many.rows.emplace_back((i * 7919) % 613 + 100000, i);
    cases.push_back(many);
    for (Case& c : cases) {
        auto expected = c.rows;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        order::stableBy(c.rows, [](const std::pair<int32_t, int>& r) { return r.first; });
        EXPECT_EQ(c.rows, expected) << c.what;
    }
}

// A flat circuit made for the translation alone gives its stored values up to the translation: the result is
// that of the same circuit translated from a copy kept by the caller, whether the stored values are a whole
// list of the function's values or not (another order, other letter case, a part, a value refused, an
// override of a sweep).
TEST(Translate, ACircuitHandedOverTranslatesAsOneKept) {
    Builder b;
    b.net(2).net(3);
    b.comp(10, "V1", -10, {{"P", 2}, {"N", 1}}, {{"VDC", "5"}, {"VAC", "1"}});
    b.comp(11, "R1", -1, {{"A", 2}, {"B", 3}}, {{"R", "2k"}});
    // The lower-case r must find parameter R; the table of values later shows it under the
    // function's spelling.
    b.comp(12, "R2", -1, {{"A", 3}, {"B", 1}}, {{"r", "3k"}});
    b.comp(13, "R3", -1, {{"A", 3}, {"B", 1}}, {{"R", "4k"}});
    b.comp(14, "C1", -2, {{"A", 3}, {"B", 1}}, {{"V0", "1"}, {"C", "2u"}});
    b.comp(15, "C2", -2, {{"A", 3}, {"B", 1}}, {{"C", "3u"}});
    b.comp(16, "U1", 2, {{"A", 2}, {"Y", 3}}, {{"FAMILY", "CMOS5"}, {"TPLH", "7n"}});
    // Id 11 is used a second time on purpose, so both ways of translating must also agree on a
    // repeated id.
    b.comp(11, "R4", -1, {{"A", 2}, {"B", 1}}, {{"R", "5k"}});
    TranslateOptions sweep;
    // The override replaces the 4k stored in component 13 for this translation.
    sweep.overrides = {{13, "R", "6k"}};
    FlatCircuit refused = b.c;
    // Index 1 is R1, and x is no number, so this circuit has to be refused alike in both ways.
    refused.components[1].values = {{"R", "x"}};
    for (const auto& [circuit, options] : {std::pair{b.c, TranslateOptions{}}, std::pair{b.c, sweep},
                                           std::pair{refused, TranslateOptions{}}}) {
        const Translation kept = translate(circuit, standard(), options);
        // The move may empty its source, so a copy is given away and `circuit` stays whole.
        FlatCircuit copy = circuit;
        const Translation given = translate(std::move(copy), standard(), options);
        EXPECT_EQ(given.ok, kept.ok);
        EXPECT_EQ(given.lines, kept.lines);
        EXPECT_EQ(given.errors, kept.errors);
        EXPECT_EQ(given.message(), kept.message());
        // Copies a table into a vector, so that two tables are compared entry by entry in the
        // order they are read.
        const auto rows = [](const auto& table) { return std::vector(table.begin(), table.end()); };
        EXPECT_EQ(rows(given.values), rows(kept.values));
        EXPECT_EQ(rows(given.elements), rows(kept.elements));
        EXPECT_EQ(rows(given.pinNames), rows(kept.pinNames));
        EXPECT_EQ(rows(given.componentNames), rows(kept.componentNames));
    }
    const Translation swept = translate(FlatCircuit(b.c), standard(), sweep);
    EXPECT_TRUE(hasLine(swept, "R13 n3 0 6k"));
    // Both R1 and R4 have id 11, and the values of the later one, 5k, remain.
    EXPECT_EQ(swept.values.at(11), (std::vector<std::pair<std::string, std::string>>{{"R", "5k"}}));
    EXPECT_EQ(swept.values.at(12), (std::vector<std::pair<std::string, std::string>>{{"R", "3k"}}));
    // The list follows the parameter order of the function, C before V0, although the circuit
    // stored them the other way round.
    EXPECT_EQ(swept.values.at(14),
              (std::vector<std::pair<std::string, std::string>>{{"C", "2u"}, {"V0", "1"}}));
    EXPECT_FALSE(translate(FlatCircuit(refused), standard(), {}).ok);
}

TEST(Translate, FamilyPresetsAndStoredValues) {
    Builder b;
    b.net(2).net(3);
    b.comp(11, "U1", 2, {{"A", 2}, {"Y", 3}}, {{"FAMILY", "CMOS5"}});
    b.comp(12, "U2", 2, {{"A", 3}, {"Y", 2}}, {{"FAMILY", "CMOS5"}, {"TPLH", "7n"}});
    Translation t = translate(b.c, standard(), {});
    ASSERT_TRUE(t.ok) << t.message();
    // The family preset replaces the defaults of delays and load: 20n, 20n and 5p.
    EXPECT_TRUE(hasLine(t, ".model A11M d_inverter(rise_delay=20n fall_delay=20n input_load=5p)"));
    // A value stored in the component wins over the preset, so the rise delay is 7n while the rest
    // still comes from CMOS5.
    EXPECT_TRUE(hasLine(t, ".model A12M d_inverter(rise_delay=7n fall_delay=20n input_load=5p)"));
}

// Components storing the same values share their resolved list, also past the first few sets of a function
// and whether the circuit is handed over or kept: each still writes and keeps its own values.
TEST(Translate, ManyComponentsOfOneFunctionKeepTheirOwnValues) {
    Builder b;
    b.net(2).net(3);
    std::vector<std::string> expected;
    // The remainders make sets of values recur: the resistors have 20 different values, each used
    // by three of them. Sharing a list wrongly would give some component the delay or resistance
    // of another.
    for (int32_t k = 0; k < 60; ++k) {
        const std::string delay = std::to_string(k % 25 + 1) + "n";
        const bool cmos = k % 3 == 0;
        std::vector<std::pair<std::string, std::string>> stored = {{"TPLH", delay}};
        if (cmos) stored.insert(stored.begin(), {"FAMILY", "CMOS5"});
        b.comp(100 + k, "U" + std::to_string(k), 2, {{"A", 2}, {"Y", 3}}, stored);
        // Without CMOS5 the default family applies, with a fall delay of 10n and a load of 1p.
        expected.push_back(".model A" + std::to_string(100 + k) + "M d_inverter(rise_delay=" + delay +
                           (cmos ? " fall_delay=20n input_load=5p)" : " fall_delay=10n input_load=1p)"));
        const std::string ohms = std::to_string(k % 20 + 1) + "k";
        b.comp(200 + k, "R" + std::to_string(k), -1, {{"A", 3}, {"B", 1}}, {{"R", ohms}});
        expected.push_back("R" + std::to_string(200 + k) + " n3 0 " + ohms);
    }
    for (const bool handedOver : {false, true}) {
        FlatCircuit circuit = b.c;
        // The move selects the translation that may take the stored values over; the plain call
        // has to leave `circuit` as it was.
        const Translation t =
            handedOver ? translate(std::move(circuit), standard(), {}) : translate(circuit, standard(), {});
        ASSERT_TRUE(t.ok) << t.message();
        for (const std::string& line : expected) EXPECT_TRUE(hasLine(t, line)) << line << " " << handedOver;
        // Id 257 is the resistor of k = 57: 57 % 20 + 1 = 18. For the gate 157 the delay is 57 %
        // 25 + 1 = 8, and 57 divides by 3, so it is a CMOS5 one.
        EXPECT_EQ(t.values.at(257), (std::vector<std::pair<std::string, std::string>>{{"R", "18k"}}));
        EXPECT_EQ(t.values.at(157).list()[1], (std::pair<std::string, std::string>{"TPLH", "8n"}));
        EXPECT_EQ(t.values.at(157).list()[0].second, "CMOS5");
    }
}

// The tables by id read in rising id order whatever order the components come in; an id met twice keeps
// its first element, the pins of both components, the last name, function and values.
TEST(Translate, TablesByIdInIdOrderAndARepeatedId) {
    Builder b;
    b.net(2).net(3);
    b.comp(20, "V1", -10, {{"P", 2}, {"N", 1}}, {{"VDC", "5"}});
    b.comp(11, "R1", -1, {{"A", 2}, {"B", 3}}, {{"R", "2k"}});
    b.comp(15, "R2", -1, {{"A", 3}, {"B", 1}}, {{"R", "3k"}});
    b.comp(11, "C1", -2, {{"A", 3}, {"B", 1}}, {{"C", "2u"}});
    Translation t = translate(b.c, standard(), {});
    ASSERT_TRUE(t.ok) << t.message();
    std::vector<int32_t> ids;
    for (const auto& [id, name] : t.componentNames) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int32_t>{11, 15, 20}));
    EXPECT_EQ(t.elements.at(11), "R11");
    EXPECT_EQ(t.componentNames.at(11), "C1");
    EXPECT_EQ(t.functions.at(11), -2);
    EXPECT_EQ(t.pinNames.at(11), (std::vector<std::string>{"A", "B", "A", "B"}));
    // C1 stored just C, but the table holds the complete list, including the default 0 of V0.
    EXPECT_EQ(t.values.at(11), (std::vector<std::pair<std::string, std::string>>{{"C", "2u"}, {"V0", "0"}}));
    EXPECT_EQ(t.values.at(15), (std::vector<std::pair<std::string, std::string>>{{"R", "3k"}}));
    // An id that is not there behaves as in a standard map: count gives 0, find gives the end, and
    // at throws.
    EXPECT_EQ(t.values.count(12), 0u);
    EXPECT_EQ(t.values.find(12), t.values.end());
    EXPECT_THROW(t.elements.at(12), std::out_of_range);
    ids.clear();
    for (const auto& [id, nodes] : t.nets) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(t.nets.at(1).analog, "0");
    EXPECT_EQ(t.nets.at(3).analog, "n3");
}

TEST(Translate, OpenPins) {
    Builder b;
    b.net(2).net(3);
    b.comp(10, "R1", -1, {{"A", 2}, {"B", 0}});
    b.comp(11, "V1", -10, {{"P", 2}, {"N", 1}});
    // Two pins of this function have no entry at all, while Q and QN have one with net 0. The two
    // cases are written differently in the line expected below.
    b.comp(12, "F1", 12, {{"T", 3}, {"CLK", 3}, {"Q", 0}, {"QN", 0}});
    b.comp(13, "K1", 21, {{"Y", 3}});
    Translation t = translate(b.c, standard(), {});
    ASSERT_TRUE(t.ok) << t.message();
    // The open pin gets a node of its own, named after the component id and the pin's place
    // counted from 0: B of component 10 is u10p1.
    EXPECT_TRUE(hasLine(t, "R10 n2 u10p1 1k"));
    // The resistor of 1e12 to ground gives the open analog node a DC path, which SPICE needs to
    // solve it, and draws next to no current.
    EXPECT_TRUE(hasLine(t, "RU10P1 u10p1 0 1e12"));
    // The pins without an entry become NULL. The open outputs Q and QN stand at places 4 and 5 and
    // get nodes u12p4 and u12p5.
    EXPECT_TRUE(hasLine(t, "A12 d3 d3 NULL NULL u12p4 u12p5 A12M"));
}

TEST(Translate, RefusalsNameEachFault) {
    struct Case {
        const char* what;
        std::function<void(Builder&)> build;
        const char* field;
    };
    const Case cases[] = {
        {"no function",
         [](Builder& b) {
             b.comp(10, "R5", 0, {{"A", 2}, {"B", 1}});
         },
         "R5: no simulation function"},
        {"unknown number",
         [](Builder& b) {
             b.comp(10, "R5", -999, {{"A", 2}, {"B", 1}});
         },
         "R5: function -999 unknown"},
        {"unknown pin",
         [](Builder& b) {
             // The remaining pins are given correctly, CLK among them, so that the unknown CLK2 is
             // the single fault.
             b.comp(10, "U3", 10, {{"D", 2}, {"CLK2", 2}, {"Q", 2}, {"QN", 2}, {"CLK", 2}});
         },
         "U3: pin name CLK2 unknown for D flip-flop"},
        {"doubled pin",
         [](Builder& b) {
             // Pin names are matched without regard to case, so a repeats A; the message keeps the
             // spelling of the entry.
             b.comp(10, "R5", -1, {{"A", 2}, {"a", 1}, {"B", 1}});
         },
         "R5: pin name a doubled"},
        {"missing pin",
         [](Builder& b) {
             // A pin with no entry is an error here, whereas an entry with net 0 would mean an
             // open pin.
             b.comp(10, "U1", 2, {{"A", 2}});
         },
         "U1: pin Y has no entry"},
        {"bad number",
         [](Builder& b) {
             b.comp(10, "R5", -1, {{"A", 2}, {"B", 1}}, {{"R", "1 k"}});
         },
         "R5: value 1 k of R is no number"},
        {"netlist injection",
         [](Builder& b) {
             // Values are written into netlist lines, where a line break would begin a new
             // statement, so the number check must refuse the whole text.
             b.comp(10, "R5", -1, {{"A", 2}, {"B", 1}}, {{"R", "1k\n.control"}});
         },
         "R5: value 1k\n.control of R is no number"},
        {"bad choice",
         [](Builder& b) {
             b.comp(10, "U1", 2, {{"A", 2}, {"Y", 2}}, {{"FAMILY", "ECL"}});
         },
         "U1: value ECL of FAMILY is no choice"},
        {"bad text",
         [](Builder& b) {
             // A text value has to be one word, and the closing brace breaks that rule.
             b.comp(10, "K1", 21, {{"Y", 2}}, {{"PRIM", "d_pullup}"}});
         },
         "K1: value d_pullup} of PRIM is no single word"},
    };
    for (const Case& c : cases) {
        Builder b;
        b.net(2);
        c.build(b);
        Translation t = translate(b.c, standard(), {});
        EXPECT_FALSE(t.ok) << c.what;
        // The comparison is exact, so a second error or another wording fails too.
        EXPECT_EQ(t.message(), std::string("Errors: 1,") + c.field + ",") << c.what;
    }
    // No ground net with analog parts; no component at all.
    FlatCircuit noGround;
    noGround.nets.push_back({2, "N2", false});
    // Both pins sit on net 2, so the circuit lacks nothing but the ground net.
    noGround.components.push_back({10, "R1", -1, {}, {{"A", 2}, {"B", 2}}});
    EXPECT_EQ(translate(noGround, standard(), {}).message(), "Errors: 1,no ground net SPL0,");
    EXPECT_FALSE(translate(FlatCircuit{}, standard(), {}).ok);
}

TEST(Translate, EngineeringNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Suffixes are read in any case, and letters after the scale are taken as a unit, so 3mV is
    // 3e-3. Blanks, semicolons and braces cause a refusal, as does text without digits. An e with
    // no digits after it is no exponent, so 1e reads as 1.
    const Case cases[] = {{"1k", true, 1e3},   {"4.7K", true, 4.7e3}, {"2MEG", true, 2e6},
                          {"10n", true, 1e-8}, {"1e-3", true, 1e-3},  {"-5", true, -5},
                          {".5u", true, 5e-7}, {"3mV", true, 3e-3},   {"1 k", false, 0},
                          {"k", false, 0},     {"", false, 0},        {"1k;", false, 0},
                          {"{R}", false, 0},   {"1e", true, 1}};
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(parseEngineering(c.text, v), c.ok) << c.text;
        if (c.ok) {
            // The tolerance is relative, because scaling by a suffix may differ from the literal
            // in the last bits.
            EXPECT_NEAR(v, c.value, std::abs(c.value) * 1e-12) << c.text;
        }
    }
}

TEST(Translate, MessageCutBelow1024AtAFieldBoundary) {
    Builder b;
    b.net(2);
    // Each component adds at least 15 characters, such as "RESISTOR0 R100,", so 200 of them come
    // to about 3300, far beyond the limit.
    for (int i = 0; i < 200; ++i) b.comp(100 + i, "RESISTOR" + std::to_string(i), -1, {{"A", 2}, {"B", 1}});
    Translation t = translate(b.c, standard(), {});
    ASSERT_TRUE(t.ok);
    std::string m = t.message();
    EXPECT_LT(m.size(), 1024u);
    // The comma before the dots shows that the last field kept is complete.
    EXPECT_EQ(m.substr(m.size() - 5), ",...,");
}
