// The netlist writer on small designs built through the kernel, checked as text and run through the real
// ngspice engine against values computed by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/ngspice/netlist.h"
#include "platform/engines/ngspice/session.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_numbers.h"
#include "spice/tests/engine_run.h"

using namespace oxl::spicedata;
namespace spicemodels = oxl::spicemodels;
namespace ngs = oxl::ngs;
using spicetest::runNetlist;

namespace {

// Builds small schematics directly in the kernel, has the netlist writer turn them into SPICE
// text, and compares that text literally or runs it in ngspice against hand calculations. A test
// goes from symbol and net to comp, then to values, which needs the component because it looks up
// its element kind. The database is new for each test, but the profile tables and folder settings
// belong to the process: SetUp assigns the folders it needs again, and a test that extends the
// tables has to undo that itself. BridgeTest adds bridge models and digital nets to the same
// helpers.
const QString kSys = QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS");
const QString kSbk = QStringLiteral(OXL_SOURCE_DIR "/data/template/OXS_SBK");

// Netlist lines name elements by component id and nodes by net id, not by the names given here:
// component 3 of kind R is written as R3. Expected lines are therefore put together from the ids
// that comp and net return.
class NetlistTest : public ::testing::Test {
protected:
    // Runs once per suite, and again for BridgeTest, which inherits it. Without the parsed tables
    // no tag could be matched to an element kind, so a failure here is fatal.
    static void SetUpTestSuite() {
        int32_t status = 1;
        spicemodels::ProfileError err;
        spicemodels::ParseAllProfiles(status, kSys, ProfileTables(), &err);
        ASSERT_EQ(status, 0);
    }
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        // Tests point Subcircuits at folders of their own, so it is set again before each test and
        // not once for the suite.
        Folders().Subcircuits = kSbk;
        Folders().CodeModels = dir.path();
        // This net is the ground of the design and comes out as node 0. Being created first it
        // takes id 1, so the nets that a test adds start at 2.
        ground = N_CreateNet(0, 5, "SPL0");
    }
    void TearDown() override { DB_DiscardDataBase(); }

    // A symbol with a SPICE tag and one node text per pin (node k on entry k).
    int32_t symbol(const char* name, const char* tag, int pins) {
        const int32_t id = S_CreateSymbol(0, name);
        EXPECT_NE(id, 0);
        const int32_t items = S_SymbolItemArray(id);
        // The tag's fields are separated by commas: the kind letter, the model or subcircuit name,
        // the source and the library family. "X,OPAMP1,library,OPAMPS" uses all four, "R,," just
        // the first.
        OA_Add(items, I_MakeText(0, 0, 0, 100, 100, tag, 32, 0, 0));
        for (int k = 1; k <= pins; ++k) {
            S_InsertEntry(id, k, k * 1000, 0);
            const int32_t t = I_MakeText(0, 0, 0, 100, 100, std::to_string(k).c_str(), 32, 0, 0);
            // The link ties the text "k" to entry k. That makes the k-th pin the k-th SPICE node,
            // so the nets given to comp follow the node order of the element.
            I_ChangeItemLink(t, k);
            OA_Add(items, t);
        }
        return id;
    }
    int32_t net(const char* name) { return N_CreateNet(0, 5, name); }
    int32_t comp(const char* name, int32_t sym, std::vector<int32_t> nets) {
        const int32_t c = C_CreateComponent(0, name, 1, 0, sym, 1, 0, 0, 0);
        EXPECT_NE(c, 0);
        // A net of 0 leaves its pin unconnected, which is how the refusal of an open pin is
        // tested. Entries count from 1, hence the k + 1 in the call below.
        for (size_t k = 0; k < nets.size(); ++k)
            if (nets[k]) N_CreateNode(nets[k], 0, c, static_cast<int32_t>(k) + 1, 0, 0);
        return c;
    }
    // Instance values by row (1-based) of the element kind.
    void values(int32_t c, std::map<int, double> byRow) {
        SpiceDefinition def;
        std::vector<NodeDefinition> nodes;
        ASSERT_EQ(ReadComponentSpiceDef(c, def, nodes), 0);
        // There is one slot for each parameter of the kind. A row number in byRow must lie between
        // 1 and ParamCount, as it is used as an index without a check; rows that are not named
        // keep the default value.
        std::vector<ParamValueRow> rows(static_cast<size_t>(def.ParamCount));
        for (auto [r, v] : byRow) rows[static_cast<size_t>(r) - 1].Value = v;
        int32_t s = 1;
        // The third argument selects the record: 0 for the element's own values, 1 in modelValues
        // for those of its model.
        SaveParams(s, c, 0, rows);
        ASSERT_EQ(s, 0);
    }
    // Stores a private model for the component. All rows of the model kind are built first and
    // just those found in the map are changed. The keys have to equal the table's keywords
    // exactly, with the "=" at the end, because a key that matches nothing is passed over without
    // a message.
    void modelValues(int32_t c, std::map<QString, double> byKeyword) {
        SpiceDefinition def;
        std::vector<NodeDefinition> nodes;
        ASSERT_EQ(ReadComponentSpiceDef(c, def, nodes), 0);
        ModelRecord m;
        ASSERT_EQ(FindModelKind(def, m), 0);
        std::vector<ParamValueRow> rows = spicemodels::BuildModelRows(ProfileTables(), m);
        for (ParamValueRow& r : rows) {
            // DefIndex counts from 1, the vector from 0.
            const QString kw = ProfileTables().ModelParamDefs[static_cast<size_t>(r.DefIndex) - 1].Keyword;
            if (byKeyword.count(kw)) r.Value = byKeyword[kw];
        }
        int32_t s = 1;
        SaveParams(s, c, 1, rows);
        ASSERT_EQ(s, 0);
    }
    QString netlist(int32_t& status, NetlistError& err, const QString& title = QStringLiteral("test")) {
        NetlistRequest req;
        req.Title = title;
        return netlist(status, err, req);
    }
    // The other overloads end up here. The writer delivers bytes in the code page, and they are
    // decoded again so that the tests can compare strings. The error and status are left to the
    // caller, since some tests expect a refusal.
    static QString netlist(int32_t& status, NetlistError& err, NetlistRequest req) {
        QString text;
        std::string bytes;
        WriteSpiceNetlistText(status, req, bytes, err);
        text = oxl::compat::fromAnsi(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        return text;
    }
    // For designs that must be accepted. Just the status is checked: a missing library subcircuit
    // is reported as code 167 with status 0, so tests about that use the overload with the error
    // argument.
    QString netlist() {
        int32_t status = 1;
        NetlistError err;
        const QString text = netlist(status, err);
        EXPECT_EQ(status, 0) << err.Code << " " << err.Text.toStdString();
        return text;
    }

    std::map<std::string, ngs::VectorData> run(const QString& text, const char* analysis,
                                               std::vector<std::string> names) {
        return runNetlist(text, analysis, std::move(names));
    }

    // An empty folder for each test, deleted with the fixture. It serves as the code model folder
    // and as the place for files that a test writes.
    QTemporaryDir dir;
    int32_t ground = 0;
};

TEST_F(NetlistTest, RcLowPassAnswersAtDcAndHasItsCornerFrequency) {
    const int32_t res = symbol("RES", "R,,", 2), cap = symbol("CAP", "C,,", 2),
                  src = symbol("VSRC", "V,,", 2);
    const int32_t in = net("IN"), out = net("OUT");
    const int32_t v1 = comp("V1", src, {in, ground});
    const int32_t r1 = comp("R1", res, {in, out});
    const int32_t c1 = comp("C1", cap, {out, ground});
    // Row 1 of a voltage source is its DC value and row 2 its AC magnitude, which gives the "DC 5
    // AC 1" looked for below.
    values(v1, {{1, 5}, {2, 1}});
    values(r1, {{1, 1000}});
    values(c1, {{1, 1e-6}});
    const QString text = netlist();
    EXPECT_TRUE(text.startsWith(QStringLiteral("test\r\n*\r\n\r\n*\r\n\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("R%1 %2 %3 1K").arg(r1).arg(in).arg(out))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("V%1 %2 0 DC 5 AC 1").arg(v1).arg(in))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("*CODE MODEL DEFINITIONS")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n.END\r\n")));

    const std::string vout = "V(" + std::to_string(out) + ")";
    auto op = run(text, "op", {vout});
    ASSERT_TRUE(op.count(vout));
    // At DC the capacitor carries no current, so nothing drops across R1 and the output equals the
    // source.
    EXPECT_NEAR(op[vout].real.at(0), 5.0, 1e-6);
    // The corner lies at 1 / (2 pi R C), here about 159.15 Hz. The gain there is 1 / sqrt(2), and
    // 20 log10 of that is -3.0103 dB.
    const double fc = 1 / (2 * M_PI * 1000 * 1e-6);
    // Start and stop are the same frequency and one point is asked for, so the result has a single
    // element. With an AC magnitude of 1 the output voltage is the gain itself.
    auto ac = run(text, ("ac lin 1 " + std::to_string(fc) + " " + std::to_string(fc)).c_str(), {vout});
    ASSERT_TRUE(ac.count(vout));
    ASSERT_TRUE(ac[vout].isComplex);
    EXPECT_NEAR(20 * std::log10(std::abs(ac[vout].complex.at(0))), -3.0103, 0.03);
}

TEST_F(NetlistTest, DiodeDropFollowsTheDiodeEquationOfItsModel) {
    const int32_t res = symbol("RES", "R,,", 2), dio = symbol("DIODE", "D,D,", 2),
                  src = symbol("VSRC", "V,,", 2);
    const int32_t in = net("IN"), a = net("A");
    const int32_t v1 = comp("V1", src, {in, ground});
    const int32_t r1 = comp("R1", res, {in, a});
    const int32_t d1 = comp("D1", dio, {a, ground});
    values(v1, {{1, 5}});
    values(r1, {{1, 1000}});
    values(d1, {{1, 1}});  // the model reference
    modelValues(d1, {{QStringLiteral("IS="), 1e-14}, {QStringLiteral("N="), 1.5}});
    const QString text = netlist();
    // The model has no name of its own; it is called after the component, so the reference at the
    // end of the element line and the .MODEL line must carry the same id.
    EXPECT_TRUE(text.contains(QStringLiteral("D%1 %2 0 D%1").arg(d1).arg(a))) << text.toStdString();
    // Values are written with SPICE scale suffixes: 1e-14 becomes 10F. Just the parameters that
    // were set appear.
    EXPECT_TRUE(text.contains(QStringLiteral(".MODEL D%1 D IS=10F N=1.5").arg(d1))) << text.toStdString();
    // Vd = N Vt ln(I/IS + 1), I = (5 - Vd) / 1k, solved by iteration.
    const double vt = 1.380649e-23 * 300.15 / 1.602176634e-19;
    // The thermal voltage is taken at 300.15 K, which is 27 degrees Celsius, the default
    // temperature of SPICE, and comes to about 25.9 mV.
    double vd = 0.6;
    // Each pass puts the last voltage into the current and solves for the voltage again. The
    // logarithm damps the change, so this converges quickly, to roughly 1.04 V at 4 mA.
    for (int i = 0; i < 100; ++i) vd = 1.5 * vt * std::log((5 - vd) / 1000 / 1e-14 + 1);
    const std::string va = "V(" + std::to_string(a) + ")";
    auto op = run(text, "op", {va});
    ASSERT_TRUE(op.count(va));
    EXPECT_NEAR(op[va].real.at(0), vd, 1e-3);
}

TEST_F(NetlistTest, SubSheetsAreWrittenOnceAndLibraryBlocksAreCopied) {
    // DIVIDER: a sub-sheet with port nets 1 (top) and 2 (tap), two equal resistors to its ground.
    ASSERT_NE(DB_CreateHierarchy(2, "DIVIDER"), 0);
    const int32_t main = DB_CurHier();
    const int32_t res = symbol("RES", "R,,", 2), src = symbol("VSRC", "V,,", 2);
    const int32_t div = symbol("DIVSYM", "X,DIVIDER,hierarchy", 2);
    const int32_t amp = symbol("OPSYM", "X,OPAMP1,library,OPAMPS", 3);
    ASSERT_NE(DB_SetCurHier(2), 0);
    ASSERT_NE(DB_SetCurPage(DB_CreatePage(0, "P1")), 0);
    // The first argument asks for a fixed net id. The ports need the ids 1 and 2 because those
    // numbers appear as the nodes of the .SUBCKT line.
    const int32_t top = N_CreateNet(1, 5, "TOP"), tap = N_CreateNet(2, 5, "TAP");
    ASSERT_EQ(top, 1);
    ASSERT_EQ(tap, 2);
    // Each circuit has a ground net of its own; the main sheet's ground is not visible here.
    const int32_t subGround = N_CreateNet(0, 5, "SPL0");
    values(comp("RA", res, {top, tap}), {{1, 1000}});
    values(comp("RB", res, {tap, subGround}), {{1, 1000}});
    int32_t s = 1;
    // The node list and the description are saved for the circuit that is current, so both calls
    // have to come before the switch back to the main sheet.
    SaveSubcircuitNodes(s, {{top, "", "top", 0}, {tap, "", "tap", 0}});
    ASSERT_EQ(s, 0);
    SaveSubcircuitDesc(s, SubcircuitDesc{0, "DIVIDER", "Half divider"});
    ASSERT_NE(DB_SetCurHier(main), 0);
    const int32_t in = net("IN"), mid = net("MID"), low = net("LOW"), out = net("OUT");
    values(comp("V1", src, {in, ground}), {{1, 8}});
    comp("X1", div, {in, mid});
    comp("X2", div, {mid, low});
    // The second and third pins share the output net, which closes the feedback loop with a gain
    // of one.
    comp("U1", amp, {low, out, out});  // a follower
    const int32_t keepView = N_SetNodeView(0);
    const QString text = netlist();
    // The writer has to visit DIVIDER to write its block, and must return to the circuit it
    // started from.
    EXPECT_EQ(DB_CurHier(), main);
    EXPECT_EQ(N_SetNodeView(keepView), keepView);
    // X1 and X2 both use DIVIDER, but a second definition of the same block would be a duplicate.
    EXPECT_EQ(text.count(QStringLiteral(".SUBCKT DIVIDER 1 2")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral(".SUBCKT OPAMP1")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("*Half divider,  2")));
    EXPECT_TRUE(text.indexOf(QStringLiteral(".END\r\n")) <
                text.indexOf(QStringLiteral("*** SUBCIRCUIT DEFINITION ***")));
    const std::string vmid = "V(" + std::to_string(mid) + ")", vout = "V(" + std::to_string(out) + ")";
    auto op = run(text, "op", {vmid, vout});
    ASSERT_TRUE(op.count(vmid) && op.count(vout));
    // X2 loads the tap of X1: 1k || 2k below 1k gives 8 * (2/3) / (1 + 2/3).
    const double m = 8 * (2.0 / 3) / (1 + 2.0 / 3);
    // The formula gives 3.2 V at MID. The second divider halves this to 1.6 V, which the follower
    // passes on; its real gain is slightly off one, hence the relative tolerance of 0.1 percent.
    EXPECT_NEAR(op[vmid].real.at(0), m, 1e-6);
    EXPECT_NEAR(op[vout].real.at(0), m / 2, m / 2 * 1e-3);
}

TEST_F(NetlistTest, LibraryHeaderIsCopiedInUpperCaseAndItsBodyAsWritten) {
    QTemporaryDir sbk;
    ASSERT_TRUE(QDir(sbk.path()).mkdir(QStringLiteral("LOW")));
    // The path follows from the tag: the family LOW is the folder and the name LOWAMP the file,
    // with the ending SBC.
    QFile f(sbk.path() + QStringLiteral("/LOW/LOWAMP.SBC"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        ".subckt lowamp 1 2\r\n*Low amp,  2\r\n*Node 1,in\r\n*Node 2,out\r\nr1 1 2 1k\r\nr2 2 0 3k\r\n"
        ".ends lowamp\r\n");
    // The file must be closed before the netlist is written, as buffered text would otherwise not
    // be on disk when the writer opens it.
    f.close();
    Folders().Subcircuits = sbk.path();
    const int32_t in = net("IN"), out = net("OUT");
    values(comp("V1", symbol("VSRC", "V,,", 2), {in, ground}), {{1, 4}});
    comp("U1", symbol("LOWSYM", "X,LOWAMP,library,LOW", 2), {in, out});
    const QString text = netlist();
    // The file has this line in lower case. The resistor lines and the .ends line checked next
    // keep the case they have in the file.
    EXPECT_EQ(text.count(QStringLiteral(".SUBCKT LOWAMP 1 2\r\n")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nr1 1 2 1k\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n.ends lowamp\r\n"))) << text.toStdString();
    const std::string vout = "V(" + std::to_string(out) + ")";
    auto op = run(text, "op", {vout});
    ASSERT_TRUE(op.count(vout));
    // 4 V across 1k and 3k in series leaves 4 * 3 / 4 = 3 V at the output.
    EXPECT_NEAR(op[vout].real.at(0), 3.0, 1e-6);
}

TEST_F(NetlistTest, RefusalsNameTheirCause) {
    const int32_t res = symbol("RES", "R,,", 2);
    const int32_t a = net("A");
    struct Case {
        const char* what;
        std::function<void()> build;
        int32_t code;
    };
    int32_t status = 0;
    NetlistError err;
    // A pin on no net: message 150 with the component.
    comp("R1", res, {a, 0});
    // Status starts at 0 here, so the 1 expected below must have been set by the writer.
    netlist(status, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.Code, 150);
    EXPECT_EQ(err.Text, "R1");
}

TEST_F(NetlistTest, MissingLibrarySubcircuitIsReportedAndUnsafeFamilyStopsTheNetlist) {
    // A missing file is told (167) and the netlist still ends with its print statement and names the
    // subcircuit in the instance line; a family that would step out of the folder stops the netlist.
    const struct {
        const char* tag;
        int32_t status;
    } cases[] = {{"X,NOSUCH,library,OPAMPS", 0}, {"X,NOSUCH,library,", 0}, {"X,OPAMP1,library,../OPAMPS", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Each case needs a design without the symbols of the one before. The fixture's ground
        // went with the discarded database, so the loop creates a ground of its own.
        DB_DiscardDataBase();
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        const int32_t g = N_CreateNet(0, 5, "SPL0");
        const int32_t sym = symbol("SUB", c.tag, 3);
        const int32_t a = net("A");
        const int32_t u = comp("U1", sym, {a, a, g});
        int32_t status = 1;
        NetlistError err;
        NetlistRequest req;
        req.Title = QStringLiteral("test");
        req.PrintWanted = true;
        // The writer asks for the print and the plot statement through one callback. Kind 1 is the
        // print statement; an empty string answers any other kind.
        req.printPlotStatement = [](int32_t kind) {
            return kind == 1 ? QStringLiteral(".PRINT OP V(1) ") : QString();
        };
        const QString text = netlist(status, err, req);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err.Code, 167);
        // For the refused family the status and code are all that is checked; the text is of
        // interest just where the netlist goes on.
        if (c.status != 0) continue;
        const QString name = QString::fromLatin1(c.tag).section(u',', 1, 1);
        EXPECT_EQ(err.Text, name);
        // The instance line is still written in full: net A twice, ground as 0, then the name of
        // the subcircuit that has no definition.
        EXPECT_TRUE(text.contains(QStringLiteral("X%1 %2 %2 0 %3\r\n").arg(u).arg(a).arg(name)))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(".SUBCKT"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("*\r\n\r\n.PRINT OP V(1) \r\n\r\n"))) << text.toStdString();
    }
}

// Keeps out a missing library subcircuit file ending the library step, so that a netlist with one unknown
// subcircuit also lost OPAMP1, whose file is there; whichever comes first, only the missing one is named.
TEST_F(NetlistTest, AMissingLibrarySubcircuitStopsNoneOfTheOthers) {
    for (bool missingFirst : {true, false}) {
        SCOPED_TRACE(missingFirst ? "NOSUCH first" : "OPAMP1 first");
        DB_DiscardDataBase();
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        const int32_t g = N_CreateNet(0, 5, "SPL0");
        const int32_t missing = symbol("NOSYM", "X,NOSUCH,library,OPAMPS", 3);
        const int32_t amp = symbol("OPSYM", "X,OPAMP1,library,OPAMPS", 3);
        const int32_t in = net("IN"), out = net("OUT");
        // Swapping the symbols between U1 and U2 changes which of the two subcircuits the writer
        // meets first, while the nets stay the same.
        comp("U1", missingFirst ? missing : amp, {in, out, g});
        comp("U2", missingFirst ? amp : missing, {in, out, g});
        int32_t status = 1;
        NetlistError err;
        const QString text = netlist(status, err);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err.Code, 167);
        EXPECT_EQ(err.Text, QStringLiteral("NOSUCH"));
        EXPECT_EQ(text.count(QStringLiteral(".SUBCKT OPAMP1")), 1) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(".SUBCKT NOSUCH"))) << text.toStdString();
    }
}

TEST_F(NetlistTest, SelfUseAndRecursionAreRefused) {
    ASSERT_NE(DB_CreateHierarchy(2, "LOOPA"), 0);
    ASSERT_NE(DB_CreateHierarchy(3, "LOOPB"), 0);
    const int32_t main = DB_CurHier();
    const int32_t symA = symbol("SA", "X,LOOPA,hierarchy", 1), symB = symbol("SB", "X,LOOPB,hierarchy", 1);
    // LOOPA gets a component that uses LOOPB, and LOOPB one that uses LOOPA. Neither contains
    // itself directly, so the loop shows after two steps: X1 leads to LOOPA, LOOPB and LOOPA
    // again.
    for (auto [h, sym] : {std::pair{2, symB}, std::pair{3, symA}}) {
        ASSERT_NE(DB_SetCurHier(h), 0);
        ASSERT_NE(DB_SetCurPage(DB_CreatePage(0, "P1")), 0);
        const int32_t p = N_CreateNet(1, 5, "P");
        int32_t s = 1;
        SaveSubcircuitNodes(s, {{p, "", "p", 0}});
        comp("XX", sym, {p});
    }
    ASSERT_NE(DB_SetCurHier(main), 0);
    const int32_t a = net("A");
    comp("X1", symA, {a});
    int32_t status = 0;
    NetlistError err;
    const QString text = netlist(status, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.Code, 500);
    // A refusal hands back no partial netlist.
    EXPECT_TRUE(text.isEmpty());
    // The walk has been inside the sub-sheets when it gives up, and still has to restore the
    // circuit that was current.
    EXPECT_EQ(DB_CurHier(), main);
}

TEST_F(NetlistTest, ControlCharactersNeverBreakALine) {
    const int32_t res = symbol("RES", "R,,", 2);
    const int32_t a = net("A");
    values(comp("R1", res, {a, ground}), {{1, 10}});
    const QString text = netlist().section(QStringLiteral("\r\n"), 0, 0);
    int32_t status = 1;
    NetlistError err;
    const QString t = netlist(status, err, QStringLiteral("first\r\n.END\r\nR9 1 0 1"));
    // The line breaks are dropped without a blank in their place, which joins ".END" and "R9" to
    // the title. Kept, they would turn one title into three lines, with an .END before the
    // circuit.
    EXPECT_TRUE(t.startsWith(QStringLiteral("first.ENDR9 1 0 1\r\n"))) << t.toStdString();
}

TEST_F(NetlistTest, GroundComesFromTheGndTagOfABranch) {
    const int32_t res = symbol("RES", "R,,", 2);
    const int32_t a = net("A"), g = net("G");
    const int32_t b = B_CreateBranch(0, 1, g);
    ASSERT_NE(b, 0);
    OA_Add(B_BranchTextArray(b), I_MakeText(0, 0, 0, 100, 100, "GND", 16, 0, 0));
    // The design also holds the SPL0 net made in SetUp, so this shows that the tag on the branch
    // takes precedence over that net.
    EXPECT_EQ(FindGroundNet(), g);
    const int32_t r = comp("R1", res, {a, g});
    values(r, {{1, 10}});
    // Net G is written as 0 although it has an id of its own.
    EXPECT_TRUE(netlist().contains(QStringLiteral("R%1 %2 0 10").arg(r).arg(a)));
}

TEST_F(NetlistTest, EveryAnalogElementKindLoadsInASmallCircuit) {
    // Each kind behind 1 k from a 1 V source (nodes: a the source side, b the element side, 0 ground).
    // MOSFETs are left out: the shipped model kinds NMOS and PMOS carry the level as family, which a tag
    // "M,NMOS," never names.
    struct Case {
        const char* tag;
        const char* nodes;  // per terminal: 'a', 'b' or '0'
        double value;       // the main value (row of type 1 without keyword), when the kind has one
    } cases[] = {{"R,,", "b0", 1000},  {"C,,", "b0", 1e-6},  {"L,,", "b0", 1e-3},  {"D,D,", "b0", 0},
                 {"Q,NPN,", "bb0", 0}, {"Q,PNP,", "0bb", 0}, {"J,NJF,", "b00", 0}, {"J,PJF,", "0bb", 0},
                 {"V,,", "b0", 0.5},   {"I,,", "b0", 1e-4},  {"E,,", "b0a0", 2},   {"G,,", "b0a0", 1e-4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        DB_DiscardDataBase();
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        const int32_t g = N_CreateNet(0, 5, "SPL0"), a = net("A"), b = net("B");
        const int32_t src = symbol("VSRC", "V,,", 2), res = symbol("RES", "R,,", 2);
        values(comp("V0", src, {a, g}), {{1, 1}});
        values(comp("R0", res, {a, b}), {{1, 1000}});
        std::vector<int32_t> nets;
        // One letter stands for one terminal, and the length of the string is also the pin count
        // of the symbol. "b0a0" gives four pins: the output from b to ground and the controlling
        // pair from a to ground.
        for (const char* n = c.nodes; *n; ++n) nets.push_back(*n == 'a' ? a : *n == 'b' ? b : g);
        const int32_t e = comp("E1", symbol("ELEMENT", c.tag, static_cast<int>(nets.size())), nets);
        SpiceDefinition def;
        std::vector<NodeDefinition> nodes;
        ASSERT_EQ(ReadComponentSpiceDef(e, def, nodes), 0);
        std::map<int, double> rows;
        for (int r = 1; r <= def.ParamCount; ++r) {
            // FirstParam and r both count from 1 and the vector from 0, hence the 2: with
            // FirstParam 10, row 1 is element 9.
            const auto& d = ProfileTables().ElementParamDefs[static_cast<size_t>(def.FirstParam + r - 2)];
            if (d.Type == -1) rows[r] = 1;  // the model reference
            // Once row 1 has a value no further row is given the main value, so a kind whose first
            // row is the main one gets it exactly once.
            if (d.Type == 1 && d.Class < 3 && d.Keyword.trimmed().isEmpty() && c.value != 0 && !rows.count(1))
                rows[r] = c.value;
        }
        values(e, rows);
        const QString text = netlist();
        // The kind letter from the definition and the component id form the element's name.
        EXPECT_TRUE(text.contains(QStringLiteral("%1%2 ").arg(def.Kind).arg(e))) << text.toStdString();
        auto op = run(text, "op", {"V(" + std::to_string(b) + ")"});
        // The voltage itself is not compared. A vector that comes back shows that the engine
        // accepted the element line and could solve the circuit.
        EXPECT_EQ(op.size(), 1u) << text.toStdString();
    }
}

TEST_F(NetlistTest, FlatCircuitWithPrintAndPlotAfterTheEnd) {
    const int32_t in = net("IN"), out = net("OUT");
    const int32_t v = comp("V1", symbol("VSRC", "V,,", 2), {in, ground});
    values(v, {{1, 1}});
    const int32_t r = comp("R1", symbol("RES", "R,,", 2), {in, out});
    values(r, {{1, 1000}});
    const int32_t c = comp("C1", symbol("CAP", "C,,", 2), {out, ground});
    values(c, {{1, 1e-6}});
    NetlistRequest req;
    req.Title = QStringLiteral("flat");
    req.PrintWanted = req.PlotWanted = true;
    // The statements need the net id of the output, which exists only after the design is built,
    // so the callback takes it from the test.
    req.printPlotStatement = [&](int32_t kind) {
        return (kind == 1 ? QStringLiteral(".PRINT TRAN V(%1)") : QStringLiteral(".PLOT TRAN V(%1)"))
            .arg(out);
    };
    int32_t status = 1;
    NetlistError err;
    const QString text = netlist(status, err, req);
    ASSERT_EQ(status, 0);
    // The whole text is compared, so blanks and empty lines count: values end with a blank, an
    // empty line follows each element, and sections without content still leave their "*" line.
    // The print and plot statements come after .END.
    const QString golden = QStringLiteral(
                               "flat\r\n*\r\n\r\n*\r\n\r\n*\r\n\r\n"
                               "V%1 %2 0 DC 1 \r\n\r\n"
                               "R%3 %2 %4 1K \r\n\r\n"
                               "C%5 %4 0 1U \r\n\r\n"
                               "*CODE MODEL DEFINITIONS\r\n\r\n*\r\n\r\n*\r\n.END\r\n\r\n"
                               "*\r\n\r\n.PRINT TRAN V(%4)\r\n\r\n.PLOT TRAN V(%4)\r\n\r\n")
                               .arg(v)
                               .arg(in)
                               .arg(r)
                               .arg(out)
                               .arg(c);
    EXPECT_EQ(text.toStdString(), golden.toStdString());
}

TEST_F(NetlistTest, OptionsPastTheFirstLineTakeALineEachAndRunInTheEngine) {
    const int32_t in = net("IN");
    values(comp("V1", symbol("VSRC", "V,,", 2), {in, ground}), {{1, 1}});
    values(comp("R1", symbol("RES", "R,,", 2), {in, ground}), {{1, 1000}});
    int32_t status = 1;
    std::vector<OptionValue> options;
    // The options come back in the order of the SimOptions table. The loop below relies on that
    // when it uses one index for both.
    ReadOptions(status, ProfileTables(), options);
    const auto& rows = ProfileTables().SimOptions;
    ASSERT_GE(options.size(), 20u);
    // Every plain-number or unit option gets a value the engine takes; one of 0 or less is never written.
    const std::map<QString, double> chosen{{QStringLiteral("ITL1="), -5},     {QStringLiteral("ITL2="), 0},
                                           {QStringLiteral("RELTOL="), 1e-3}, {QStringLiteral("MAXORD="), 2},
                                           {QStringLiteral("TEMP="), 27},     {QStringLiteral("TNOM="), 27},
                                           {QStringLiteral("ITL4="), 10}};
    int set = 0;
    for (size_t i = 0; i < options.size(); ++i) {
        const QString type = rows[i].Type.trimmed();
        // Choices and switches keep the value that was read, because an arbitrary number has no
        // meaning for them.
        if (type == u"ENUM" || type == u"ON/OFF" || type == u"BOOLEAN") continue;
        const auto it = chosen.find(rows[i].Keyword.trimmed());
        // An option missing from the map gets 1e-12, which is above 0 and is therefore written.
        // ITL1 with -5 and ITL2 with 0 are the two that must not appear.
        options[i].Value = it == chosen.end() ? 1e-12 : it->second;
        if (options[i].Value > 0) ++set;
    }
    SaveOptions(status, options);
    ASSERT_EQ(status, 0);
    const QString text = netlist();
    QStringList lines;
    for (const QString& l : text.split(QStringLiteral("\r\n")))
        if (l.startsWith(QStringLiteral(".OPTIONS"))) lines << l;
    ASSERT_GE(lines.size(), 3) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ITL1="))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ITL2="))) << text.toStdString();
    // The first line fills up to column 78; from the first break on, every option is a line of its own.
    EXPECT_GT(lines[0].count(u'='), 1);
    // A line may have 78 characters at most.
    EXPECT_LT(lines[0].size(), 79);
    int written = 0;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        // Each option carries one "=", so counting them counts the options across all lines.
        written += static_cast<int>(lines[k].count(u'='));
        if (k > 0) {
            EXPECT_EQ(lines[k].count(u'='), 1) << lines[k].toStdString();
        }
    }
    // Equality works both ways: no option was lost at a line break, and none of the skipped kinds
    // was written.
    EXPECT_EQ(written, set);
    // The engine reads every such line.
    EXPECT_FALSE(run(text, "op", {"v(" + std::to_string(in) + ")"}).empty()) << text.toStdString();
}

TEST_F(NetlistTest, NodesetLineBreaksBeforeAPieceThatWouldReachColumn79) {
    // Pieces " V(net)=v" whose lengths add up, after ".NODESET", to exactly 79 with the last one: that piece
    // goes on a "+" line.
    std::vector<int32_t> nets;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int k = 0; k < 12; ++k) nets.push_back(net(("N" + std::to_string(k)).c_str()));
#pragma GCC diagnostic pop
    // The length of a piece without its voltage: a blank, "V", two brackets and "=" make 5, plus
    // the digits of the net id. Net 10 gives 7.
    const auto base = [&](int32_t n) { return 5 + static_cast<int>(QString::number(n).size()); };
    // The first entries whose pieces can reach 71 characters; each voltage's text then grows to 1, 2 or 3
    // characters (1, 10, 100) until they do.
    size_t n = 0;
    // The keyword takes 8 of the 79 characters, which leaves 71. The nets 2 to 9 cost 7 each with
    // a voltage of one digit, 56 together. Net 10 costs 8 and brings the sum to 64; net 11 would
    // make it 72, so n stops at 9.
    int least = 0;
    while (n < nets.size() && least + base(nets[n]) + 1 <= 71) least += base(nets[n++]) + 1;
    // The 7 characters still missing are spread from the front: the first three voltages grow to
    // 100, two characters each, and the fourth to 10. The last entry keeps the voltage 1.
    std::vector<int> digits(n, 1);
    for (size_t k = 0; k < n && least < 71; ++k)
        while (digits[k] < 3 && least < 71) ++digits[k], ++least;
    std::vector<NodeVoltage> list;
    int running = 8;
    for (size_t k = 0; k < n; ++k) {
        list.push_back(NodeVoltage{nets[k], digits[k] == 1 ? 1.0 : digits[k] == 2 ? 10.0 : 100.0, QString()});
        running += base(nets[k]) + digits[k];
    }
    // Guards the test's own arithmetic. At 78 the last piece would still fit and the break checked
    // below would not happen.
    ASSERT_EQ(running, 79);
    int32_t status = 1;
    // The second argument selects the record: 1 is the .NODESET list, 0 the .IC list.
    SaveNodesetIc(status, 1, list);
    ASSERT_EQ(status, 0);
    const QString text = netlist();
    const qsizetype at = text.indexOf(QStringLiteral(".NODESET"));
    ASSERT_GE(at, 0) << text.toStdString();
    const QStringList lines = text.mid(at).split(QStringLiteral("\r\n"));
    // The last piece, " V(10)=1", has 8 characters, so the first line ends at 71.
    EXPECT_EQ(lines[0].size(), 79 - (base(list.back().Net) + QString::number(list.back().Voltage).size()))
        << lines[0].toStdString();
    // The piece keeps its leading blank behind the "+".
    EXPECT_EQ(lines[1], QStringLiteral("+ V(%1)=%2").arg(list.back().Net).arg(list.back().Voltage));
}

TEST_F(NetlistTest, AnEmptyInitialConditionsRecordWritesItsBareLineAndNoRecordWritesNone) {
    const int32_t res = symbol("RES", "R,,", 2), src = symbol("VSRC", "V,,", 2);
    const int32_t in = net("IN");
    values(comp("V1", src, {in, ground}), {{1, 5}});
    values(comp("R1", res, {in, ground}), {{1, 1000}});
    const auto lineOf = [](const QString& text, const QString& keyword) {
        for (const QString& l : text.split(QStringLiteral("\r\n")))
            if (l == keyword || l.startsWith(keyword + u' ')) return l;
        return QStringLiteral("<none>");
    };
    // Without the records neither line is written.
    QString text = netlist();
    EXPECT_EQ(lineOf(text, QStringLiteral(".IC")), QStringLiteral("<none>")) << text.toStdString();
    EXPECT_EQ(lineOf(text, QStringLiteral(".NODESET")), QStringLiteral("<none>")) << text.toStdString();
    // Both records present and empty, as an older design may hold them: each gives its bare line.
    const int32_t owner = OM_Object(DB_HierarchyMap(), DB_CurHier());
    // The records belong to the circuit's own object and not to the database's file map. Creating
    // them without writing anything leaves them at length 0.
    for (const char* name : {"!SIC", "!SVG"}) ASSERT_NE(FO_CreateFile(owner, 0, name), 0) << name;
    text = netlist();
    EXPECT_EQ(lineOf(text, QStringLiteral(".IC")), QStringLiteral(".IC")) << text.toStdString();
    EXPECT_EQ(lineOf(text, QStringLiteral(".NODESET")), QStringLiteral(".NODESET")) << text.toStdString();
    // The engine reads the bare lines.
    const auto got = run(text, "op", {"v(" + std::to_string(in) + ")"});
    ASSERT_FALSE(got.empty()) << text.toStdString();
    // With an entry the line carries it; the ground net is written 0.
    int32_t status = 1;
    SaveNodesetIc(status, 0, {NodeVoltage{in, 2, QString()}, NodeVoltage{ground, 0, QString()}});
    ASSERT_EQ(status, 0);
    text = netlist();
    EXPECT_EQ(lineOf(text, QStringLiteral(".IC")), QStringLiteral(".IC V(%1)=2 V(0)=0").arg(in))
        << text.toStdString();
}

TEST_F(NetlistTest, EachValueKeepsItsTextAcrossManyDistinctValues) {
    // The value texts are looked up by value while a netlist is written: more distinct values than the
    // look-up holds, then the first ones again, must each still get their own text.
    const int32_t res = symbol("RES", "R,,", 2);
    const int32_t a = net("A");
    std::vector<std::pair<int32_t, double>> written;
    // All components share the name R, which does no harm because the lines are told apart by id.
    // The values 1000 to 5299 are all different; the next loop repeats the first 60 after the
    // look-up has taken in the rest.
    for (int k = 0; k < 4300; ++k) written.push_back({comp("R", res, {a, ground}), 1000.0 + k});
    for (int k = 0; k < 60; ++k) written.push_back({comp("R", res, {a, ground}), 1000.0 + k});
    for (auto [c, v] : written) values(c, {{1, v}});
    const QString text = netlist();
    for (auto [c, v] : written) {
        // The line breaks at both ends make this a match of the whole line. Without them R1 could
        // be found inside another line with a longer id or value.
        const QString line =
            QStringLiteral("\r\nR%1 %2 0 %3 \r\n").arg(c).arg(a).arg(oxl::spice::FormatNetlistValue(v));
        // ASSERT stops at the first wrong line, as each failure is reported separately and there
        // are over four thousand lines.
        ASSERT_TRUE(text.contains(line)) << line.toStdString();
    }
}

TEST_F(NetlistTest, FileBytesAreTheWrittenTextsInTheCodePage) {
    // Element lines are built as bytes, fixed texts converted: both must match the texts handed to a sink.
    const int32_t in = net("IN"), mid = net("MID"), out = net("OUT");
    values(comp("V1", symbol("VSRC", "V,,", 2), {in, ground}), {{1, 1}});
    values(comp("R1", symbol("RES", "R,,", 2), {in, mid}), {{1, 4700}, {2, 27}});
    values(comp("C1", symbol("CAP", "C,,", 2), {mid, ground}), {{1, 2.2e-6}, {2, 0.5}});
    // Row 1 is the model reference, and rows 2 to 5 come out as AREA, OFF, IC and TEMP. OFF is a
    // switch: its value 1 is not written, just the word.
    values(comp("D1", symbol("DIODE", "D,D,", 2), {mid, out}), {{1, 1}, {2, 2}, {3, 1}, {4, 0.7}, {5, 50}});
    values(comp("K1", symbol("COUPLED", "K,,", 4), {out, ground, in, ground}),
           {{1, 1e-3}, {2, 1e-4}, {3, 2e-3}, {5, 0.95}});
    NetlistRequest req;
    // The title has letters outside ASCII so that the conversion to the code page takes part in
    // the comparison.
    req.Title = QString::fromUtf8("Caf\u00e9 filter \u00b5 \u03bc");
    int32_t status = 1;
    NetlistError err;
    std::string texts;
    WriteSpiceNetlistText(status, req, texts, err);
    ASSERT_EQ(status, 0);
    EXPECT_NE(texts.find(" AREA= 2 OFF IC= 700M TEMP= 50 \r\n"), std::string::npos) << texts;
    // A value below one is written without its leading zero: 0.95 becomes .95.
    EXPECT_NE(texts.find(" .95 \r\n"), std::string::npos) << texts;
    req.Title = QString::fromUtf8("Caf\u00e9 filter \u00b5 \u03bc");
    std::string bytes;
    WriteSpiceNetlistText(status, req, bytes, err);
    ASSERT_EQ(status, 0);
    // Writing the same design a second time must give the same bytes, so no state from the first
    // run may show.
    EXPECT_EQ(bytes, texts);
    const QString file = dir.filePath(QStringLiteral("OXSPICE.CIR"));
    req.Title = QString::fromUtf8("Caf\u00e9 filter \u00b5 \u03bc");
    WriteSpiceNetlistFile(status, req, file, err);
    ASSERT_EQ(status, 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), texts);
}

TEST_F(NetlistTest, LongElementLinesGoOnInPlusLinesAlikeInBothForms) {
    // A library block of 30 nodes (its node list passes 79 characters) and a MOSFET whose values do.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("WIDEFAM")));
    QFile sbc(dir.filePath(QStringLiteral("WIDEFAM/WIDE.SBC")));
    ASSERT_TRUE(sbc.open(QIODevice::WriteOnly));
    QByteArray block = ".SUBCKT WIDE";
    for (int k = 1; k <= 30; ++k) block += " " + QByteArray::number(k);
    block += "\r\n*Wide block\r\n";
    for (int k = 1; k <= 30; ++k)
        block += "R" + QByteArray::number(k) + " " + QByteArray::number(k) + " 0 1K\r\n";
    sbc.write(block + ".ENDS WIDE\r\n");
    sbc.close();
    Folders().Subcircuits = dir.path();
    std::vector<int32_t> nets;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int k = 0; k < 30; ++k) nets.push_back(net(("W" + std::to_string(k)).c_str()));
#pragma GCC diagnostic pop
    const int32_t x = comp("X1", symbol("WIDESYM", "X,WIDE,library,WIDEFAM", 30), nets);
    const int32_t m = comp("M1", symbol("NMOS", "M,NMOS,", 4), {nets[0], nets[1], ground, ground});
    // The values have 15 digits to make the line long. They are written with 12, the last one
    // rounded: 9.87654321098765e-6 becomes 9.87654321099U. Row 6 is the OFF switch.
    values(m, {{1, 1},
               {2, 1.23456789012345e-6},
               {3, 9.87654321098765e-6},
               {4, 1.11111111111111e-12},
               {5, 2.22222222222222e-12},
               {6, 1},
               {7, 27.123456789}});
    int32_t status = 1;
    NetlistError err;
    const QString text = netlist(status, err);
    ASSERT_EQ(status, 0) << err.Code;
    NetlistRequest req;
    req.Title = QStringLiteral("test");
    std::string bytes;
    WriteSpiceNetlistText(status, req, bytes, err);
    ASSERT_EQ(status, 0);
    // Encoding the decoded text again must give the bytes of the second run, so the break
    // positions agree in both.
    EXPECT_EQ(bytes, oxl::compat::toAnsi(text).toStdString());
    // The element lines as written: a break where a piece would make the line reach 79 characters (the blanks
    // that normalising takes out still count), the piece going on after a "+".
    ASSERT_EQ(nets[0], 2);
    const QString golden =
        QStringLiteral(
            "\r\n\r\nX%1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28\r\n"
            "+ 29 30 31 WIDE\r\n\r\n"
            "M%2 2 3 0 0 M%2 L= 1.23456789012U W= 9.87654321099U AD= 1.11111111111P \r\n"
            "+AS= 2.22222222222P OFF TEMP= 27.123456789 \r\n\r\n")
            .arg(x)
            .arg(m);
    EXPECT_TRUE(text.contains(golden)) << text.toStdString();
}

TEST_F(NetlistTest, ParametersStoredInTheOlderSchemeAreMovedAndWritten) {
    const int32_t a = net("A");
    const int32_t r = comp("R1", symbol("RES", "R,,", 2), {a, ground});
    values(r, {{1, 3300}});
    // The netlist is taken before the record is moved, as the reference for the text after the
    // migration.
    const QString expected = netlist();
    ASSERT_TRUE(expected.contains(QStringLiteral(" 3.3K"))) << expected.toStdString();
    // The record moved to the database under the older name: record, circuit code, component.
    const int32_t o = C_Component(r);
    const int32_t sep = OM_FindName(O_GetFileMap(o), "!SEP");
    ASSERT_NE(sep, 0);
    std::string bytes(static_cast<size_t>(FO_GetLength(o, sep)), '\0');
    FO_Seek(o, sep, 0, 0);
    ASSERT_EQ(FO_Read(o, sep, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    // The copy on the component has to go, or the writer would find the values there and the older
    // record would not be needed.
    OM_Delete(O_GetFileMap(o), sep);
    const std::string code = "00" + std::to_string(DB_CurHier());
    // The older name is "!SEP", the last two digits of the circuit id padded with zeros, and the
    // component id. Circuit 1 and component 7 give "!SEP017".
    const std::string old = "!SEP" + code.substr(code.size() - 2) + std::to_string(r);
    const int32_t f = F_CreateFile(0, old.c_str());
    ASSERT_NE(f, 0);
    ASSERT_EQ(F_Write(f, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(AnyOlderSchemeRecord(QStringLiteral("!SEP")));
    // Writing the netlist is itself what moves the record; the next three checks see it back on
    // the component, the old file gone and no other record of that scheme left.
    EXPECT_EQ(netlist().toStdString(), expected.toStdString());
    EXPECT_NE(OM_FindName(O_GetFileMap(o), "!SEP"), 0);
    EXPECT_EQ(OM_FindName(DB_FileMap(), old.c_str()), 0);
    EXPECT_FALSE(AnyOlderSchemeRecord(QStringLiteral("!SEP")));
}

// Mixed circuits: a digital terminal on a net that has analog and digital users gets an AD or DA bridge of
// its own node; the bridges and their models follow the element and model lines.
class BridgeTest : public NetlistTest {
protected:
    // The base class comes first, since it opens the database and sets the folders. The models go
    // into the temporary folder, so their levels are known here and do not depend on the shipped
    // libraries.
    void SetUp() override {
        NetlistTest::SetUp();
        Folders().Models = dir.path();
        library("ADC_BRIDGE#TTL", "ADC_BRIDGE", {{"in_low=", 0.8}, {"in_high=", 2}, {"rise_delay=", 1e-9}});
        library("DAC_BRIDGE#TTL", "DAC_BRIDGE", {{"out_low=", 0.2}, {"out_high=", 3.4}, {"out_undef=", 1.4}});
        library("ADC_BRIDGE#CMOS5", "ADC_BRIDGE", {{"in_low=", 1.5}, {"in_high=", 3.5}});
    }
    // A bridge model in the model folder's library.
    void library(const char* name, const char* kind, std::map<QString, double> byKeyword) {
        spicemodels::LibraryModel m;
        m.Description = QString::fromLatin1(name);
        // Rows count from 1, and 0 means that the table has no such kind.
        const int32_t row =
            spicemodels::FindModelKindRow(ProfileTables(), QString::fromLatin1(kind), QString(), false);
        ASSERT_NE(row, 0) << kind;
        m.Model = spicemodels::ModelRecordOf(ProfileTables(), row);
        m.Rows = spicemodels::BuildModelRows(ProfileTables(), m.Model);
        for (ParamValueRow& r : m.Rows) {
            const QString kw =
                ProfileTables().ModelParamDefs[static_cast<size_t>(r.DefIndex) - 1].Keyword.trimmed();
            // The keyword was trimmed above, so the keys are given without blanks but still with
            // their "=".
            if (byKeyword.count(kw)) r.Value = byKeyword[kw];
        }
        int32_t status = 1;
        // The three calls from SetUp use the same file name, so the library ends up with three
        // models.
        spicemodels::WriteLibraryModel(status, dir.filePath(QStringLiteral("MIXMODE.SPARAM")),
                                       QString::fromLatin1(name), m);
        ASSERT_EQ(status, 0) << name;
    }
    // Both kinds of net carry the bit 64 on top of the 5 that net() uses; a mixed net has 32 as
    // well. The difference decides whether a digital terminal gets a bridge.
    int32_t mixedNet(const char* name) { return N_CreateNet(0, 5 | 96, name); }
    int32_t digitalNet(const char* name) { return N_CreateNet(0, 5 | 64, name); }
    // A code model whose model reference row is set, so the element line names its .MODEL.
    int32_t codeModel(const char* name, const char* tag, std::vector<int32_t> nets) {
        // The symbol is named after the component and has one pin for each net passed in.
        const int32_t c = comp(name, symbol(name, tag, static_cast<int>(nets.size())), nets);
        values(c, {{1, 1}});
        return c;
    }
};

TEST_F(BridgeTest, InverterBetweenAnalogNetsGetsAnAdAndADaBridge) {
    const int32_t a = mixedNet("A"), b = mixedNet("B");
    const int32_t v = comp("V1", symbol("VSRC", "V,,", 2), {a, ground});
    values(v, {{1, 5}});
    const int32_t inv = codeModel("U1", "A,d_inverter,", {a, b});
    const int32_t r = comp("R1", symbol("RES", "R,,", 2), {b, ground});
    values(r, {{1, 1000}});
    const QString text = netlist();
    const QString id = QString::number(inv);
    // Terminal k of the inverter moves to a node of its own, A%3Nk, and a bridge joins this node
    // to the net. Bridges are numbered in terminal order, AI1 and AI2, and so are their models.
    // The input bridge runs from the net to the terminal, the output bridge the other way.
    const QString golden =
        QStringLiteral(
            "test\r\n*\r\n\r\n*\r\n\r\n*\r\n\r\n"
            "V%1 %2 0 DC 5 \r\n\r\n"
            "A%3 A%3N1 A%3N2 A%3 \r\n\r\n"
            "R%4 %5 0 1K \r\n\r\n"
            "*\r\n\r\n*INSERTED BRIDGES\r\n\r\n*\r\n\r\n"
            "AI1 [%2] [A%3N1] IB1\r\n\r\n"
            "AI2 [A%3N2] [%5] IB2\r\n\r\n"
            "*\r\n\r\n"
            ".MODEL A%3 d_inverter \r\n\r\n"
            "*\r\n\r\n*INSERTED BRIDGE MODELS\r\n\r\n*\r\n\r\n"
            ".MODEL IB1 ADC_BRIDGE (in_low=800M in_high=2 rise_delay=1N )\r\n\r\n"
            ".MODEL IB2 DAC_BRIDGE (out_low=200M out_high=3.4 out_undef=1.4 )"
            "\r\n\r\n"
            "*\r\n\r\n*CODE MODEL DEFINITIONS\r\n\r\n.OPTIONS CML=digital \r\n\r\n*\r\n\r\n*\r\n"
            ".END\r\n\r\n")
            .arg(v)
            .arg(a)
            .arg(id)
            .arg(r)
            .arg(b);
    EXPECT_EQ(text.toStdString(), golden.toStdString());

    // Through the engine layer as a run sends it: 5 V in gives the DA bridge's low level, 0 V its high one.
    for (auto [in, expected] : {std::pair{5.0, 0.2}, std::pair{0.0, 3.4}}) {
        // 5 V is above in_high, 2 V, so the inverter gives a low and the output bridge 0.2 V. 0 V
        // is below in_low, 0.8 V, and ends at 3.4 V.
        values(v, {{1, in}});
        const QString deck = netlist();
        std::vector<std::string> lines;
        for (const QString& l : deck.split(QStringLiteral("\r\n"))) lines.push_back(l.toStdString());
        const oxl::ngs::NetlistOptions options;
        oxl::ngs::PreparedNetlist prepared = oxl::ngs::prepareNetlist(lines, "bridges.cir", options);
        ngs::Session& s = ngs::Session::instance();
        ASSERT_TRUE(s.available()) << s.unavailableReason();
        spicetest::Collect c;
        // Collects the engine's messages for the failure texts as long as the scope lives. The
        // collector is declared before it and so outlives it.
        ngs::Session::ListenerScope scope(c);
        ASSERT_EQ(oxl::ngs::loadPrepared(s, prepared, options, false), 0) << deck.toStdString() << c.all;
        // The session is shared and may still hold plots of earlier runs. The plot that is new
        // after the run is the one to read.
        const auto before = s.plots();
        ASSERT_EQ(s.runInBackground("op"), ngs::RunEnd::Done) << c.all;
        std::string plot;
        for (const std::string& p : s.plots())
            if (std::find(before.begin(), before.end(), p) == before.end()) plot = p;
        const auto out = s.vector(plot + ".V(" + std::to_string(b) + ")");
        ASSERT_TRUE(out) << c.all;
        EXPECT_NEAR(out->real.at(0), expected, 1e-6) << in;
    }
}

TEST_F(BridgeTest, DigitalNodesOfASubcircuitOnMixedNetsGetBridgesAsAnElementsTerminalsDo) {
    // A library subcircuit saved as the editor saves one (an empty line after every line), whose first
    // node is a digital input and second a digital output.
    QDir(dir.path()).mkpath(QStringLiteral("SBK"));
    Folders().Subcircuits = dir.filePath(QStringLiteral("SBK"));
    QFile f(dir.filePath(QStringLiteral("SBK/DIGBUF.SBC")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A node line gives the name, the direction and the digital flag: "*Node 2,out,2,1" is an
    // output and digital. The first comment line holds the description, up to the comma.
    f.write(
        ".SUBCKT DIGBUF 1 2\r\n\r\n*digital buffer,  2\r\n\r\n*Node 1,in,1,1\r\n\r\n"
        "*Node 2,out,2,1\r\n\r\n*\r\n\r\nA1 1 2 BUF\r\n\r\n.MODEL BUF d_buffer\r\n\r\n"
        ".ENDS DIGBUF\r\n");
    f.close();
    const int32_t a = mixedNet("A"), b = mixedNet("B");
    values(comp("V1", symbol("VSRC", "V,,", 2), {a, ground}), {{1, 5}});
    // Without a family in the tag the file is looked for in the subcircuit folder itself.
    const int32_t x = comp("X1", symbol("BUFSYM", "X,DIGBUF,library", 2), {a, b});
    values(comp("R1", symbol("RES", "R,,", 2), {b, ground}), {{1, 1000}});
    SpiceDefinition def;
    std::vector<NodeDefinition> nodes;
    ASSERT_EQ(ReadComponentSpiceDef(x, def, nodes), 0);
    EXPECT_EQ(def.Description, "digital buffer");
    // The first element is not a terminal, so two nodes give a size of 3 and nodes[k] belongs to
    // terminal k.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].Name, "in");
    EXPECT_EQ(nodes[1].Direction, 1);
    EXPECT_EQ(nodes[1].Digital, 1);
    EXPECT_EQ(nodes[2].Name, "out");
    EXPECT_EQ(nodes[2].Direction, 2);
    const QString text = netlist();
    const QString id = QString::number(x);
    EXPECT_TRUE(text.contains(QStringLiteral("X%1 X%1N1 X%1N2 DIGBUF").arg(id))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AI1 [%1] [X%2N1] IB1\r\n").arg(a).arg(id)));
    EXPECT_TRUE(text.contains(QStringLiteral("AI2 [X%1N2] [%2] IB2\r\n").arg(id).arg(b)));

    // A circuit used as a subcircuit: its nodes are named after their descriptions, and a digital output
    // counts only on a digital net of that circuit.
    ASSERT_NE(DB_CreateHierarchy(2, "SUBDIG"), 0);
    const int32_t main = DB_CurHier();
    ASSERT_NE(DB_SetCurHier(2), 0);
    ASSERT_NE(DB_SetCurPage(DB_CreatePage(0, "P1")), 0);
    // DIN is a digital net, AOUT an analog one. The two ports differ in this so that both outcomes
    // of the digital flag are seen.
    const int32_t in = N_CreateNet(1, 5 | 64, "DIN"), out = N_CreateNet(2, 5, "AOUT");
    int32_t s = 1;
    SaveSubcircuitNodes(s, {{in, "", "data in", 1}, {out, "", "level out", 2}});
    ASSERT_EQ(s, 0);
    SaveSubcircuitDesc(s, SubcircuitDesc{0, "SUBDIG", "  digital sheet "});
    ASSERT_NE(DB_SetCurHier(main), 0);
    const int32_t h = comp("X2", symbol("SHEETSYM", "X,SUBDIG,hierarchy", 2), {a, b});
    ASSERT_EQ(ReadComponentSpiceDef(h, def, nodes), 0);
    // The description was saved with blanks around it and comes back trimmed.
    EXPECT_EQ(def.Description, "digital sheet");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].Name, "data in");
    EXPECT_EQ(nodes[1].Direction, 1);
    EXPECT_EQ(nodes[1].Digital, 1);
    EXPECT_EQ(nodes[2].Name, "level out");
    EXPECT_EQ(nodes[2].Digital, 0);  // an analog net inside
}

TEST_F(BridgeTest, TerminalsSharingABridgeModelGetOneModelAndABridgeEach) {
    // Both inputs of an AND gate on one mixed net: bridges I1 and I2, one model IB1; the output on a purely
    // digital net and a terminal on a purely analog net get none.
    const int32_t a = mixedNet("A"), y = digitalNet("Y");
    values(comp("V1", symbol("VSRC", "V,,", 2), {a, ground}), {{1, 5}});
    const int32_t gate = codeModel("U1", "A,d_and,", {a, a, y});
    const int32_t buf = codeModel("U2", "A,d_buffer,", {y, net("Z")});
    const QString text = netlist();
    const QString g = QString::number(gate);
    // The two inputs form a vector in brackets, each with its own bridge node although both are on
    // net A. The output goes straight to its digital net.
    EXPECT_TRUE(text.contains(QStringLiteral("A%1 [A%1N1 A%1N2] %2 A%1 \r\n").arg(g).arg(y)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AI1 [%1] [A%2N1] IB1\r\n").arg(a).arg(g)));
    EXPECT_TRUE(text.contains(QStringLiteral("AI2 [%1] [A%2N2] IB1\r\n").arg(a).arg(g)));
    // Both bridges use the same model text, so one .MODEL line serves them.
    EXPECT_EQ(text.count(QStringLiteral(".MODEL IB")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("AI3")));
    EXPECT_TRUE(text.contains(QStringLiteral("A%1 %2 ").arg(buf).arg(y)));
}

TEST_F(BridgeTest, BridgeTextsComeFromTheTerminalTheKindOrTheDesign) {
    // The design's defaults name the CMOS bridges; an unknown bridge leaves the terminal on its net.
    int32_t s = 1;
    // The first text is for inputs, the second for outputs.
    SaveInsertedBridges(s, InsertedBridges{QStringLiteral("ADC_BRIDGE#CMOS5"), QStringLiteral("NOSUCH")});
    ASSERT_EQ(s, 0);
    const int32_t a = mixedNet("A"), b = mixedNet("B");
    values(comp("V1", symbol("VSRC", "V,,", 2), {a, ground}), {{1, 5}});
    // d_buffer's kind names the TTL bridges: they win over the design's.
    const int32_t buf = codeModel("U1", "A,d_buffer,", {a, b});
    QString text = netlist();
    // 0.8 is the TTL level; the design's CMOS bridge would have given 1.5.
    EXPECT_TRUE(text.contains(QStringLiteral("in_low=800M"))) << text.toStdString();
    // The output has a bridge too, although the design's own entry for outputs names none that
    // exists.
    EXPECT_TRUE(text.contains(QStringLiteral("AI2 [A%1N2]").arg(buf)));
    // A terminal's own bridge text (from its node map) wins over the kind's; one that names no bridge kind
    // leaves its terminal on the net.
    SaveNodeMap(
        s, buf,
        {{QString(), 0, QStringLiteral("ADC_BRIDGE#CMOS5")}, {QString(), 0, QStringLiteral("NOSUCH#X")}});
    ASSERT_EQ(s, 0);
    text = netlist();
    EXPECT_TRUE(text.contains(QStringLiteral("in_low=1.5"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("A%1 A%1N1 %2 A%1 \r\n").arg(buf).arg(b)));
    EXPECT_FALSE(text.contains(QStringLiteral("AI2")));
}

TEST_F(BridgeTest, InputOutputTerminalsOfAVectorBecomeAnInputVectorAndAnOutputVector) {
    // A kind of two digital input/output terminals forming one vector (a bidirectional port), its first
    // terminal with a bridge pair of its own: the inputs form one bracketed group, the outputs the next.
    Profiles& t = ProfileTables();
    // Definition rows count from 1, so this is the row that the next push_back fills.
    const int32_t first = static_cast<int32_t>(t.ElementNodeDefs.size()) + 1;
    t.ElementNodeDefs.push_back(
        {1, QStringLiteral("io1"), 3, 1, 1, QStringLiteral("ADC_BRIDGE#CMOS5:DAC_BRIDGE#TTL"), 0, {}});
    t.ElementNodeDefs.push_back({2, QStringLiteral("io2"), 3, 1, 1, {}, 0, {}});
    // This is a copy on purpose: the push_back below may move the vector's storage and leave a
    // reference pointing nowhere.
    const spicemodels::ElementKindRec buffer =
        t.ElementKinds[static_cast<size_t>(FindElementKind("A", "d_buffer", "")) - 1];
    // The new kind has two terminals starting at the row added above, and borrows its parameters
    // from d_buffer so that its model reference works.
    t.ElementKinds.push_back({QStringLiteral("A"), QStringLiteral("Port"), QStringLiteral("d_port"),
                              QString(), 2, first, buffer.ParamCount, buffer.FirstParam, buffer.Extra1,
                              buffer.Extra2});
    const int32_t a = mixedNet("A"), d = digitalNet("D");
    values(comp("V1", symbol("VSRC", "V,,", 2), {a, ground}), {{1, 5}});
    const int32_t port = codeModel("U1", "A,d_port,", {a, d});
    const QString text = netlist();
    // The tables are shared with the tests that follow, so both additions are removed right after
    // the netlist is written and before any check.
    t.ElementKinds.pop_back();
    t.ElementNodeDefs.resize(static_cast<size_t>(first) - 1);
    // Expanded: io1 in (bridged), io2 in, io1 out (bridged), io2 out.
    const QString p = QString::number(port);
    // Bridge nodes are numbered by the position in the expanded list, which makes the output of
    // io1 N3 and not N2. The second terminal is on a digital net and uses it directly in both
    // groups.
    EXPECT_TRUE(text.contains(QStringLiteral("A%1 [A%1N1 %2] [A%1N3 %2] A%1 \r\n").arg(p).arg(d)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AI1 [%1] [A%2N1] IB1\r\n").arg(a).arg(p)));
    EXPECT_TRUE(text.contains(QStringLiteral("AI2 [A%1N3] [%2] IB2\r\n").arg(p).arg(a)));
    // The level 1.5 shows that the terminal's own bridge pair was used; the TTL model has 0.8.
    EXPECT_TRUE(text.contains(QStringLiteral(".MODEL IB1 ADC_BRIDGE (in_low=1.5")));
}

TEST_F(BridgeTest, PortPrefixesAndInversionsGoBeforeEachTerminalsNode) {
    // A prefix is written when it differs from the one before; the vector's "[" goes between a prefix and
    // an inversion, and its "]" after the last node of the vector.
    const int32_t a = digitalNet("A"), b = digitalNet("B"), y = digitalNet("Y");
    struct Case {
        std::vector<NodeMapEntry> map;
        const char* nodes;  // %1 a, %2 b, %3 y
    } cases[] = {
        {{{"", 0, ""}, {"", 0, ""}, {"", 0, ""}}, "[%1 %2] %3"},
        {{{"%d", 1, ""}, {"%d", 0, ""}, {"%d", 1, ""}}, "%d [~%1 %2] ~%3"},
        {{{"", 0, ""}, {"%d", 1, ""}, {"%vd", 0, ""}}, "[%1 %d ~%2] %vd %3"},
        {{{"%d", 0, ""}, {"", 1, ""}, {"%d", 0, ""}}, "%d [%1 ~%2] %3"},
    };
    const int32_t gate = codeModel("U1", "A,d_and,", {a, b, y});
    const QString g = QString::number(gate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        int32_t status = 1;
        // Each pass replaces the map of the same gate, so the cases need no new design.
        SaveNodeMap(status, gate, c.map);
        ASSERT_EQ(status, 0);
        // The net ids are filled in before the parts are joined, so the %1 of the element name
        // stays separate from those of the nodes. The prefixes %d and %vd are left alone, because
        // a place marker needs a digit after the percent sign.
        const QString line = QStringLiteral("A%1 ").arg(g) +
                             QString::fromLatin1(c.nodes).arg(a).arg(b).arg(y) +
                             QStringLiteral(" A%1 \r\n").arg(g);
        const QString text = netlist();
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    }
}

}  // namespace
