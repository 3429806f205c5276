/*
 * Builds SPICE sample circuits through kernel calls that act on the current circuit and page, so
 * the order of calls decides where a net or component lands. BuildSpiceDemo first loads the
 * profile tables that model and function values are looked up in, then creates a database, makes
 * the symbols once, and makes one circuit after another current to fill it. DemoBuilder passes
 * kernel ids from step to step, with 0 as the failure value, and shares symbols by name across
 * circuits.
 */
#include "spice/data/demo_design.h"

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::spicedata {

namespace {
std::string ansi(const QString& s) {
    return compat::toAnsi(s).toStdString();
}

// The current page's outline: an A4 landscape sheet (297 x 210 mm) centred on the origin, a closed polygon of
// outline corners. The simulator and the print preview refuse a page without one.
bool pageOutline() {
    // The branch id is negative and derived from the page, page 1 giving -101, so each page has an
    // outline id of its own.
    const int32_t id = -100 - DB_CurPage();
    if (B_CreateBranch(id, 4, 0) != id) return false;
    // Half the sheet in units of 1/100000 mm: 148.5 mm is 14850000 and 105 mm is 10500000.
    constexpr int32_t w = 14850000, h = 10500000;
    const int32_t corners[][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    int32_t first = 0;
    for (const auto& c : corners) {
        const int32_t j = J_CreateJunction(0, 2, c[0], c[1]);
        if (j == 0 || B_InsertRecord(id, -1, 5, j) == 0) return false;
        if (first == 0) first = j;
    }
    // A fifth record repeats the first corner's junction to close the polygon. In first, 0 can
    // mean "none yet" because a junction of 0 has already returned false.
    return B_InsertRecord(id, -1, 5, first) != 0;
}
}  // namespace

// The lookup goes by name alone: a second call with another tag or pin count still gets the first
// symbol. A failed creation is not remembered, so it can be tried again.
int32_t DemoBuilder::symbol(const QString& name, const QString& tag, int pins) {
    if (auto it = symbols_.find(name); it != symbols_.end()) return it->second;
    const int32_t id = S_CreateSymbol(0, ansi(name).c_str());
    if (id == 0) return 0;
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

int32_t DemoBuilder::net(const QString& name, int32_t id) {
    return N_CreateNet(id, 5, ansi(name).c_str());
}

// Looks the net up first, so repeated calls in one circuit share a single ground. Call it again
// after changing circuits, and in a sub-sheet only after the ports have taken numbers 1..n.
int32_t DemoBuilder::ground() {
    const int32_t g = OM_FindName(DB_NetMap(), "SPL0");
    return g ? g : net(QStringLiteral("SPL0"));
}

int32_t DemoBuilder::component(const QString& name, int32_t sym, const std::vector<int32_t>& nets) {
    const int32_t c = C_CreateComponent(0, ansi(name).c_str(), 1, 0, sym, 1, 0, 0, 0);
    if (c == 0) return 0;
    // Pins count from 1 and the vector from 0, so nets[0] goes to pin 1; an entry of 0 makes no
    // node.
    for (size_t k = 0; k < nets.size(); ++k)
        if (nets[k]) N_CreateNode(nets[k], 0, c, static_cast<int32_t>(k) + 1, 0, 0);
    return c;
}

bool DemoBuilder::values(int32_t c, const std::map<int, double>& byRow) {
    SpiceDefinition def;
    std::vector<NodeDefinition> nodes;
    if (ReadComponentSpiceDef(c, def, nodes) != 0) return false;
    // Starts from default rows, not the stored ones, so rows missing from byRow are written with
    // their default. With {1, 1}, {2, 1}, {4, 2} the indexes 0, 1 and 3 are set and index 2 keeps
    // the default.
    std::vector<ParamValueRow> rows(static_cast<size_t>(std::max(def.ParamCount, 0)));
    for (auto [r, v] : byRow) {
        // A row outside 1..ParamCount gives up before anything is saved.
        if (r < 1 || static_cast<size_t>(r) > rows.size()) return false;
        rows[static_cast<size_t>(r) - 1].Value = v;
    }
    int32_t s = 1;
    SaveParams(s, c, 0, rows);
    return s == 0;
}

bool DemoBuilder::modelValues(int32_t c, const std::map<QString, double>& byKeyword) {
    SpiceDefinition def;
    std::vector<NodeDefinition> nodes;
    ModelRecord m;
    if (ReadComponentSpiceDef(c, def, nodes) != 0 || FindModelKind(def, m) != 0) return false;
    std::vector<ParamValueRow> rows = spicemodels::BuildModelRows(ProfileTables(), m);
    size_t found = 0;
    for (ParamValueRow& r : rows) {
        const auto* d = spicemodels::row(ProfileTables().ModelParamDefs, r.DefIndex);
        if (!d) continue;
        // Keys need their equals sign, as in "IS=", since only the blanks around the definition's
        // keyword are trimmed.
        if (auto it = byKeyword.find(d->Keyword.trimmed()); it != byKeyword.end()) {
            r.Value = it->second;
            ++found;
        }
    }
    int32_t s = 1;
    SaveParams(s, c, 1, rows);
    // A keyword that matched no row leaves found short and returns false, but the rows have been
    // saved by then.
    return s == 0 && found == byKeyword.size();
}

bool DemoBuilder::function(int32_t c, const QString& code, const std::vector<double>& values) {
    FunctionSetup setup;
    setup.Code = code;
    std::vector<ParamValueRow> rows;
    int32_t s = 1;
    LoadFunctionDefaults(s, ProfileTables(), setup, rows);
    if (s != 0) return false;
    // Makes room when more values are given than there are defaults; with fewer, the rows after
    // them keep their defaults.
    rows.resize(std::max(rows.size(), values.size()));
    for (size_t k = 0; k < values.size(); ++k) rows[k].Value = values[k];
    SaveFunction(s, c, setup, rows);
    return s == 0;
}

int32_t DemoBuilder::circuit(const QString& name) {
    const int32_t h = DB_CreateHierarchy(0, ansi(name).c_str());
    // The circuit must be current before its page is created. On a failure the current circuit may
    // already have changed.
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
        // Ports take net numbers 1..n in list order, before any other net of the new circuit; a
        // different number is refused. DIVIDER gets IN as 1 and TAP as 2, which its resistors then
        // use as plain numbers.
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
    // Keeps the text of the first failure only. A failed step does not stop the build: later steps
    // still run, and ok stays false.
    auto check = [&](bool step, const char* what) {
        if (!step && ok) error = QString::fromLatin1(what);
        ok = ok && step;
    };
    const int32_t main = DB_CurHier();
    const int32_t res = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2);
    const int32_t cap = b.symbol(QStringLiteral("SPICE_C"), QStringLiteral("C,,"), 2);
    const int32_t vsrc = b.symbol(QStringLiteral("SPICE_V"), QStringLiteral("V,,"), 2);
    const int32_t dio = b.symbol(QStringLiteral("SPICE_D"), QStringLiteral("D,D,"), 2);
    const int32_t npn = b.symbol(QStringLiteral("SPICE_NPN"), QStringLiteral("Q,NPN,"), 3);
    const int32_t div = b.symbol(QStringLiteral("SPICE_DIVIDER"), QStringLiteral("X,DIVIDER,hierarchy"), 2);
    const int32_t amp =
        b.symbol(QStringLiteral("SPICE_OPAMP1"), QStringLiteral("X,OPAMP1,library,OPAMPS"), 3);

    // MAINHIER: RC low-pass, 1 k and 1 uF, a 1 V step at 0 and AC 1.
    {
        const int32_t g = b.ground(), in = b.net(QStringLiteral("IN")), out = b.net(QStringLiteral("OUT"));
        const int32_t v1 = b.component(QStringLiteral("V1"), vsrc, {in, g});
        const int32_t r1 = b.component(QStringLiteral("R1"), res, {in, out});
        const int32_t c1 = b.component(QStringLiteral("C1"), cap, {out, g});
        check(b.values(v1, {{1, 1}, {2, 1}, {4, 2}}), "V1 values");
        check(b.function(v1, QStringLiteral("PULSE"), {0, 1, 0, 1e-9, 1e-9, 1, 2}), "V1 function");
        check(b.values(r1, {{1, 1000}}), "R1 values");
        check(b.values(c1, {{1, 1e-6}}), "C1 values");
        int32_t s = 1;
        // RC is 1000 x 1e-6 = 1 ms, so 5e-3 s covers five time constants, in 500 steps of 1e-5 s.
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
        const int32_t v1 = b.component(QStringLiteral("V1"), vsrc, {in, g});
        const int32_t d1 = b.component(QStringLiteral("D1"), dio, {in, out});
        const int32_t r1 = b.component(QStringLiteral("R1"), res, {out, g});
        check(b.values(v1, {{4, 2}}), "rectifier V1");
        check(b.function(v1, QStringLiteral("SIN"), {0, 10, 50}), "rectifier SIN");
        check(b.values(d1, {{1, 1}}), "D1 values");
        check(b.modelValues(d1, {{QStringLiteral("IS="), 1e-14}, {QStringLiteral("N="), 1}}), "D1 model");
        check(b.values(r1, {{1, 1000}}), "rectifier R1");
        int32_t s = 1;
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
        check(b.values(b.component(QStringLiteral("VCC"), vsrc, {vcc, g}), {{1, 12}}), "VCC");
        check(b.values(b.component(QStringLiteral("R1"), res, {vcc, base}), {{1, 47000}}), "amp R1");
        // Without base current the divider gives 12 x 10 / 57, about 2.1 V, so the emitter sits
        // near 1.4 V and carries about 1.4 mA.
        check(b.values(b.component(QStringLiteral("R2"), res, {base, g}), {{1, 10000}}), "amp R2");
        check(b.values(b.component(QStringLiteral("RC"), res, {vcc, col}), {{1, 4700}}), "amp RC");
        check(b.values(b.component(QStringLiteral("RE"), res, {em, g}), {{1, 1000}}), "amp RE");
        const int32_t q1 = b.component(QStringLiteral("Q1"), npn, {col, base, em});
        check(b.values(q1, {{1, 1}}), "Q1 values");
        check(b.modelValues(q1, {{QStringLiteral("IS="), 1e-14}, {QStringLiteral("BF="), 100}}), "Q1 model");
        check(pageOutline(), "AMPLIFIER outline");
    }
    // DIVIDER: a sub-sheet halving its input into a 1 k / 1 k tap.
    check(b.subSheet(QStringLiteral("DIVIDER"), QStringLiteral("Half divider"),
                     {QStringLiteral("IN"), QStringLiteral("TAP")}) != 0,
          "DIVIDER");
    {
        const int32_t g = b.ground();
        check(b.values(b.component(QStringLiteral("RA"), res, {1, 2}), {{1, 1000}}), "RA");
        check(b.values(b.component(QStringLiteral("RB"), res, {2, g}), {{1, 1000}}), "RB");
        check(pageOutline(), "DIVIDER outline");
    }
    // SUBTEST: DIVIDER twice from 8 V, OPAMP1 following the second tap.
    check(b.circuit(QStringLiteral("SUBTEST")) != 0, "SUBTEST");
    {
        const int32_t g = b.ground(), in = b.net(QStringLiteral("IN")), mid = b.net(QStringLiteral("MID")),
                      low = b.net(QStringLiteral("LOW")), out = b.net(QStringLiteral("OUT"));
        check(b.values(b.component(QStringLiteral("V1"), vsrc, {in, g}), {{1, 8}}), "SUBTEST V1");
        check(b.component(QStringLiteral("X1"), div, {in, mid}) != 0, "X1");
        // The second divider loads the first: 1 k parallel to 2 k puts MID at 3.2 V, not 4 V, and
        // LOW at 1.6 V.
        check(b.component(QStringLiteral("X2"), div, {mid, low}) != 0, "X2");
        check(b.component(QStringLiteral("U1"), amp, {low, out, out}) != 0, "U1");
        check(pageOutline(), "SUBTEST outline");
    }
    // Makes MAINHIER current again before the save, and for a caller that keeps the database open.
    DB_SetCurHier(main);
    if (ok && !path.isEmpty() && DB_SaveDataBase(compat::toAnsi(path).constData()) == 0) {
        error = QStringLiteral("cannot save ") + path + QStringLiteral(": ") +
                QString::fromLocal8Bit(K_LastError());
        ok = false;
    }
    // Also reached after a failed step: without keepOpen no half-built database stays open, with
    // it a failed build does.
    if (!keepOpen) DB_DiscardDataBase();
    return ok;
}

}  // namespace oxl::spicedata
