// The element, model and model library dialogs offscreen on components of a small design: values typed in
// the grids, a model loaded from the shipped library, records written through the SPICE data layer, the
// netlist and ngspice run that follow, model libraries written, damaged and refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "platform/testkit/planted.h"
#include "shared/helpers/lookups.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/subindex.h"
#include "spice/data/symbol_items.h"
#include "spice/dialogs/SPICDBRG.h"
#include "spice/dialogs/SPICDIRS.h"
#include "spice/dialogs/SPICECOD.h"
#include "spice/dialogs/SPICELEDT.h"
#include "spice/dialogs/SPICESUB.h"
#include "spice/dialogs/SPICFPED.h"
#include "spice/dialogs/SPICIPED.h"
#include "spice/dialogs/SPICMLAD.h"
#include "spice/dialogs/SPICMNOD.h"
#include "spice/dialogs/SPICMPED.h"
#include "spice/dialogs/SPICMSVE.h"
#include "spice/dialogs/SPICPOLY.h"
#include "spice/dialogs/SPICSAVE.h"
#include "spice/dialogs/SPICSSVE.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/tests/engine_run.h"
#include "spice/tests/fixtures/spice_fixture.h"

namespace oxl::spice::testing {
namespace {

namespace sd = spicedata;
namespace sm = spicemodels;
using ui::containing;
using ui::Shown;

// Drives the SPICE dialogs as a user would and checks what they leave behind in the design, the
// settings and the library files. A test builds a small circuit with symbol and comp, queues
// handlers and answers on script, then opens a dialog; the modal call runs the queued handler,
// which types, clicks and closes the form. Results are then read back through the data layer, and
// several tests go on to the netlist text and an ngspice run. The profile tables and the folder
// set are shared state outside the fixture, so tests that change them restore them. Handlers have
// to be queued before the call that opens their form, and nested dialogs queue theirs from inside
// the outer handler.
const QString kSys = QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS");
const QString kMod = QStringLiteral(OXL_TEMPLATE_DIR "/OXS_MOD");

// The common fixture: a private copy of the model libraries, a ground net, builders for symbols
// and components, and helpers that open the element dialog or its function dialog with a handler.
// The save and assign fixtures further down derive from it and inherit its setup.
class SpiceDialogs : public SpiceTest {
protected:
    // The profiles are parsed once for a test suite, not for each test, so a test that alters
    // sd::ProfileTables() has to put it back or the following tests see the change. The status
    // starts at 1, so a parse that never sets it fails the assertion.
    static void SetUpTestSuite() {
        int32_t status = 1;
        sm::ParseAllProfiles(status, kSys, sd::ProfileTables(), nullptr);
        ASSERT_EQ(status, 0);
    }
    void SetUp() override {
        models.reset(new QTemporaryDir);
        // The shipped libraries are copied: the dialogs may write into the model folder.
        for (const QString& f : QDir(kMod).entryList({QStringLiteral("*.SPARAM")}, QDir::Files))
            QFile::copy(QDir(kMod).filePath(f), models->filePath(f));
        // The folder set is global: from here on the dialogs and the data layer work on the copy,
        // so a test can delete or overwrite library models without touching the shipped folder.
        sd::Folders().Models = models->path();
        m.ModuleTitle = QStringLiteral("OxSpice Simulator");
        // The first net made in the design. The subcircuit save test relies on it having the id 1,
        // and the expected netlist lines show this net as node 0 whatever its id is.
        ground = N_CreateNet(0, 5, "SPL0");
    }
    // The global folders are cleared before the temporary model folder goes with the fixture, so
    // the next test does not start with the path of a deleted folder.
    void TearDown() override {
        sd::Folders() = {};
        SpiceTest::TearDown();
    }
    // Builds a symbol that already carries a SPICE tag, such as "R,," or "E,POLY,", as a text
    // item. Pin k gets an entry at x = k * 1000 and a text with its number linked to that entry.
    // The assign tests depend on this spacing: a pick at 2000, 0 on such a symbol hits entry 2.
    int32_t symbol(const char* name, const char* tag, int pins) {
        const int32_t id = S_CreateSymbol(0, name);
        EXPECT_NE(id, 0);
        const int32_t items = S_SymbolItemArray(id);
        OA_Add(items, I_MakeText(0, 0, 0, 100, 100, tag, 32, 0, 0));
        for (int k = 1; k <= pins; ++k) {
            S_InsertEntry(id, k, k * 1000, 0);
            const int32_t t = I_MakeText(0, 0, 0, 100, 100, std::to_string(k).c_str(), 32, 0, 0);
            I_ChangeItemLink(t, k);
            OA_Add(items, t);
        }
        return id;
    }
    // Places a component and joins its pins in the order of the list: nets[0] goes to pin 1,
    // nets[1] to pin 2. A 0 in the list leaves that pin without a node. The returned id is also
    // the number the netlist uses, so V1 may appear there as V7.
    int32_t comp(const char* name, int32_t sym, std::vector<int32_t> nets) {
        const int32_t c = C_CreateComponent(0, name, 1, 0, sym, 1, 0, 0, 0);
        EXPECT_NE(c, 0);
        for (size_t k = 0; k < nets.size(); ++k)
            if (nets[k]) N_CreateNode(nets[k], 0, c, static_cast<int32_t>(k) + 1, 0, 0);
        return c;
    }
    // Opens the element dialog on the component, driving it with `drive`.
    bool edit(int32_t c, ElementEdit& e, std::function<void(SPICIPED&)> drive) {
        // The element's data is loaded into the caller's struct first, and the dialog then works
        // on that struct. This is why tests can look at e both inside the handler and after the
        // dialog has closed.
        EXPECT_TRUE(LoadElementData(c, e));
        // Queued before the dialog is shown, since the show call below does not come back until
        // the form is closed. The handler takes its own copy of drive.
        script.onModalForm(QStringLiteral("SPICIPED"), [drive](QWidget& w) {
            QApplication::processEvents();
            // A cast to a reference throws when the form is of another class, so a handler matched
            // to the wrong dialog cannot go on with a bad pointer.
            drive(dynamic_cast<SPICIPED&>(w));
        });
        // True when the dialog was accepted, false when it was cancelled or closed, which the
        // tests check as the outcome of the edit.
        return ShowForAccept<SPICIPED>(ctx, ctx, m, e);
    }
    // The grid row showing a parameter whose name starts with `name`.
    static int gridRow(forms::O2kGrid& g, const QString& name) {
        // Row 0 is the header, so the search starts at 1. The first row with a matching beginning
        // wins, so the name given must be long enough to tell two parameters apart.
        for (int r = 1; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 0).startsWith(name)) return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        // The failure is already recorded; row 1 is returned so that the caller's next grid access
        // still has a valid row.
        return 1;
    }
    // Gives -1 without recording a failure, unlike functionIndex, because the delete test uses it
    // to show that an entry is gone. Callers that need the entry assert the index themselves.
    static int listIndex(forms::ListBox& l, const QString& text) {
        for (int i = 0; i < l.ListCount(); ++i)
            if (l.List(i) == text) return i;
        return -1;
    }
    // The entry of the function list whose code is `code`.
    static int functionIndex(forms::ListBox& l, const QString& code) {
        // A line of the function list holds several columns parted by tabs. Comparing just the
        // first one keeps a code from matching by its description or by a longer code with the
        // same beginning.
        for (int i = 0; i < l.ListCount(); ++i)
            if (l.List(i).section(u'\t', 0, 0) == code) return i;
        ADD_FAILURE() << "no function " << code.toStdString();
        return -1;
    }
    // Opens the source function dialog from the element dialog's function row and drives it.
    bool editFunction(int32_t c, ElementEdit& e, std::function<void(SPICFPED&)> drive) {
        // Two levels of handlers: the outer one runs in the element dialog and queues the one for
        // the function dialog just before the click that opens it. The click returns when the
        // inner dialog has closed.
        return edit(c, e, [&, drive](SPICIPED& f) {
            script.onModalForm(QStringLiteral("SPICFPED"), [drive](QWidget& w) {
                QApplication::processEvents();
                drive(dynamic_cast<SPICFPED&>(w));
            });
            forms::O2kGrid& g = *f.F_Params;
            const int row = gridRow(g, QStringLiteral("Source function"));
            testkit::clickCell(g, row, 1);
            // The element dialog is accepted whatever the inner handler did. A test that cancels
            // the function dialog therefore still gets true from this helper, and what changed
            // shows in e.FunctionState.
            testkit::click(f.F_Accept);
        });
    }
    // Writes the bytes as given into the test's own folder and returns the full path. The file
    // object goes out of scope here, which flushes and closes the file before a dialog opens it.
    QString writeFile(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // For a test that needs a file to exist at an exact path, such as one of a given length; the
    // content is one fixed line.
    static QString writeFileAt(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("0 1\n");
        return path;
    }
    // Finds a row through its definition's keyword, which includes the equals sign, as in "IS=".
    // Letter case and surrounding blanks do not count. The result is -1 when no row has the
    // keyword, so it suits parameters whose expected values are positive.
    double modelValue(const std::vector<sm::ParamValueRow>& rows, const char* keyword) {
        for (const sm::ParamValueRow& r : rows) {
            const auto* d = sm::row(sd::ProfileTables().ModelParamDefs, r.DefIndex);
            if (d && d->Keyword.trimmed().compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
                return r.Value;
        }
        return -1;
    }
    // Counts over the whole record of the test so far, not since the last check. Successive checks
    // in one test therefore expect 1, 2, 3 and not 1 each time.
    int countShown(Shown::Kind kind) {
        int n = 0;
        for (const Shown& s : script.record())
            if (s.kind == kind) ++n;
        return n;
    }
    // Writes the netlist of the current design straight from the data layer, without a save
    // dialog. The writer delivers 8-bit text, which is turned into a QString so that tests can
    // search it and pass it to ngspice. A status other than 0 is a test failure with the writer's
    // own code and text.
    QString netlist() {
        sd::NetlistRequest req;
        req.Title = QStringLiteral("dialogs");
        QString text;
        int32_t status = 1;
        sd::NetlistError err;
        std::string bytes;
        sd::WriteSpiceNetlistText(status, req, bytes, err);
        text = oxl::compat::fromAnsi(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        EXPECT_EQ(status, 0) << err.Code << " " << err.Text.toStdString();
        return text;
    }

    // A folder of its own for each test, made in SetUp and removed with the fixture, so models
    // saved or deleted by one test are not seen by the next.
    std::unique_ptr<QTemporaryDir> models;
    int32_t ground = 0;
};

// R2 gets its value through its own dialog first, which makes it the one component with the same
// symbol and stored values. R1 is opened afterwards, because the copy list can offer only what is
// already stored.
TEST_F(SpiceDialogs, InstanceValuesCopiedFromTheOnlyOtherComponentOfTheSymbolThatHasThem) {
    const int32_t rsym = symbol("RES", "R,,", 2);
    const int32_t a = N_CreateNet(0, 5, "A");
    const int32_t r1 = comp("R1", rsym, {a, ground}), r2 = comp("R2", rsym, {a, ground});
    comp("R3", rsym, {a, ground});  // no values stored: not offered
    ElementEdit e2, e1;
    ASSERT_TRUE(edit(r2, e2, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        testkit::simulateEdit(g, gridRow(g, QStringLiteral("Resistance")), 1, "2.2k");
        testkit::click(f.F_Accept);
    }));
    ASSERT_TRUE(edit(r1, e1, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        const int row = gridRow(g, QStringLiteral("Resistance"));
        // An ASSERT inside a handler leaves the handler, not the test: the code after the dialog
        // call still runs. The checks after it have to hold up on their own.
        ASSERT_TRUE(f.F_CopyPan->isVisibleTo(&f));
        ASSERT_EQ(f.F_Copy->count(), 1);  // neither the component itself nor one without values
        // The list shows the netlist name, made of the letter and the component id, and then the
        // name in the design in brackets.
        EXPECT_EQ(f.F_Copy->itemText(0), QStringLiteral("R%1 [R2]").arg(r2));
        EXPECT_EQ(g.TextMatrix(row, 1), " ");  // the entry shown on opening copies nothing
        // Picking the entry already shown copies its values.
        testkit::simulateListPick(f.F_Copy, 0);
        EXPECT_NE(g.TextMatrix(row, 1).trimmed(), QString());
        testkit::click(f.F_Accept);
    }));
    EXPECT_TRUE(e1.ElementValueSet);
    // The typed 2.2k of R2 arrives in R1 as the number 2200, so the copy carried the value and not
    // just the text shown in the cell.
    EXPECT_DOUBLE_EQ(e1.ElementValue, 2200);
}

// D2 gets a stored model with one changed value and no text parameters; D1 starts with a text
// parameter. The copy has to replace D1's model as a whole, so the text has to disappear along
// with the old numbers.
TEST_F(SpiceDialogs, ModelCopiedFromAnotherComponentTakesItsTextParametersEvenWhenItHasNone) {
    const int32_t dsym = symbol("DIODE", "D,D,", 2);
    const int32_t a = N_CreateNet(0, 5, "A");
    const int32_t d1 = comp("D1", dsym, {a, ground}), d2 = comp("D2", dsym, {a, ground});
    ElementEdit e2, e1;
    ASSERT_TRUE(LoadElementData(d2, e2));
    ASSERT_FALSE(e2.ModelParamRows.empty());
    bool set = false;
    for (sm::ParamValueRow& r : e2.ModelParamRows) {
        const auto* d = sm::row(sd::ProfileTables().ModelParamDefs, r.DefIndex);
        if (!set && d && d->Keyword.trimmed().compare(QLatin1String("IS="), Qt::CaseInsensitive) == 0) {
            r.Value = 2e-14;
            // The mark has the value written even where the writer would otherwise leave it out,
            // so the record of D2 surely holds the number that D1 is to copy.
            r.Mark = sm::kMarkAlwaysWrite;
            set = true;
        }
    }
    ASSERT_TRUE(set);
    int32_t status = 1;
    sd::SaveParams(status, d2, 1, e2.ModelParamRows);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(LoadElementData(d1, e1));
    // Planted in the loaded struct and not in the component, so the dialog opens with one text
    // parameter that the copy has to clear.
    e1.ModelStrings = {{QStringLiteral("extra"), QStringLiteral("value")}};
    script.onModalForm(QStringLiteral("SPICMPED"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICMPED&>(w);
        QApplication::processEvents();
        ASSERT_EQ(f.F_Copy->count(), 1);
        EXPECT_EQ(f.strings.size(), 1u);  // nothing copied on opening
        testkit::simulateListPick(f.F_Copy, 0);
        EXPECT_TRUE(f.strings.empty());  // D2 has no text parameters: none are left
        testkit::click(f.F_Accept);
    });
    // Opens the model dialog directly on the struct, without the element dialog around it. The
    // checks that follow look at e1 and not at stored records.
    ASSERT_TRUE(EditModelParameters(ctx, m, e1));
    EXPECT_TRUE(e1.ModelStrings.empty());
    EXPECT_DOUBLE_EQ(modelValue(e1.ModelParamRows, "IS="), 2e-14);
}

// The long way through the dialogs: values typed for the source and the resistor, a library model
// loaded for the diode, one of its values overtyped, then the netlist written and run. The final
// voltage shows that the values survived the whole path.
TEST_F(SpiceDialogs, DiodeGetsTheGenericModelFromTheLibraryAndRunsInNgspice) {
    const int32_t vsym = symbol("VSRC", "V,,", 2), rsym = symbol("RES", "R,,", 2),
                  dsym = symbol("DIODE", "D,D,", 2);
    const int32_t in = N_CreateNet(0, 5, "IN"), an = N_CreateNet(0, 5, "AN");
    const int32_t v1 = comp("V1", vsym, {in, ground}), r1 = comp("R1", rsym, {in, an}),
                  d1 = comp("D1", dsym, {an, ground});
    ElementEdit ev, er, ed;
    // The source and the resistor get their values typed in the grid.
    ASSERT_TRUE(edit(v1, ev, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        testkit::simulateEdit(g, 1, 1, "5");
        testkit::click(f.F_Accept);
    }));
    ASSERT_TRUE(edit(r1, er, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Instance Parameters - R%1 [R1]").arg(r1));
        const int row = gridRow(g, QStringLiteral("Resistance"));
        EXPECT_EQ(g.TextMatrix(row, 1), " ");      // never given: empty
        testkit::simulateEdit(g, row, 1, "1,5k");  // a decimal comma reads as a point
        EXPECT_EQ(g.TextMatrix(row, 2), "Ohm");
        const QString shown = g.TextMatrix(row, 1);
        // The map from grid rows to parameters counts from 1, hence the minus one. The reference
        // points into the caller's struct, so the checks below see at once what an edit stored,
        // while the dialog is still open.
        const ParamValueRow& resistance = er.InstParamRows[size_t(f.grid.rowToParam[row]) - 1];
        // The resistance stands in the line by its place: emptied with the Delete key it is refused, and
        // so is a text that is no number; the cell shows the value kept and the note says why.
        const struct {
            const char* typed;
            const char* note;
        } refused[] = {{"", "Resistance \"\" refused: a value is needed"},
                       {"abc", "Resistance \"abc\" refused: not a number"},
                       {"1e400", "Resistance \"1e400\" refused: too large"}};
        for (const auto& c : refused) {
            SCOPED_TRACE(c.typed);
            // Real keys go to the cell's editor: Delete empties the text, the new text is typed
            // and Return ends the edit. For the first case nothing is typed after Delete, so the
            // empty cell itself is handed in.
            testkit::clickCell(g, row, 1);
            ASSERT_NE(g.cellEditor(), nullptr);
            QTest::keyClick(g.cellEditor(), Qt::Key_Delete);
            QTest::keyClicks(g.cellEditor(), QString::fromLatin1(c.typed));
            QTest::keyClick(g.cellEditor(), Qt::Key_Return);
            EXPECT_EQ(g.TextMatrix(row, 1), shown);
            EXPECT_EQ(f.F_Note->text(), QString::fromLatin1(c.note));
            // The value typed as "1,5k" is still there, with its mark, after each refusal. A
            // refusal that changed only the cell's text but not the row, or the other way round,
            // would show here.
            EXPECT_EQ(resistance.Value, 1500);
            EXPECT_EQ(resistance.Mark, sm::kMarkAlwaysWrite);
        }
        // A value with a keyword emptied is unset again; typed once more it is taken.
        const int temp = gridRow(g, QStringLiteral("Temperature"));
        const ParamValueRow& temperature = er.InstParamRows[size_t(f.grid.rowToParam[temp]) - 1];
        // Every digit a value holds is shown: the cell typed again as it shows keeps the value.
        testkit::simulateEdit(g, temp, 1, "26.123456789");
        const double held = temperature.Value;
        EXPECT_DOUBLE_EQ(held, 26.123456789);
        testkit::simulateEdit(g, temp, 1, g.TextMatrix(temp, 1).trimmed());
        // Compared for exact equality and not within a tolerance: the shown text has to give back
        // the very same double, or opening and leaving a cell would slowly change values.
        EXPECT_EQ(temperature.Value, held) << g.TextMatrix(temp, 1).toStdString();
        testkit::simulateEdit(g, temp, 1, "50");
        EXPECT_EQ(temperature.Mark, sm::kMarkAlwaysWrite);
        testkit::clickCell(g, temp, 1);
        ASSERT_NE(g.cellEditor(), nullptr);
        QTest::keyClick(g.cellEditor(), Qt::Key_Delete);
        QTest::keyClick(g.cellEditor(), Qt::Key_Return);
        EXPECT_EQ(g.TextMatrix(temp, 1), " ");
        EXPECT_EQ(temperature.Value, 0);
        // Unset means value 0 and mark 0 together. The mark is what tells an unset parameter from
        // a 0 the user typed.
        EXPECT_EQ(temperature.Mark, 0);
        testkit::click(f.F_Accept);
    }));
    EXPECT_TRUE(er.ElementValueSet);
    // The struct's element value is taken from the first parameter on Accept, as a plain number:
    // 1.5k gives 1500, with the unit held apart.
    EXPECT_DOUBLE_EQ(er.ElementValue, 1500);
    EXPECT_EQ(er.ElementValueUnit, "Ohm");

    // The diode: model row -> model dialog -> library dialog -> D#GENERIC.
    ASSERT_TRUE(edit(d1, ed, [&](SPICIPED& f) {
        // Three dialogs deep: this handler is queued before the click on the model row, and it
        // queues the library dialog's handler before the click on Load. Each click returns only
        // when its dialog has closed, so the lines after it see the result.
        script.onModalForm(QStringLiteral("SPICMPED"), [&](QWidget& w) {
            auto& mp = dynamic_cast<SPICMPED&>(w);
            QApplication::processEvents();
            script.onModalForm(QStringLiteral("SPICMLAD"), [&](QWidget& w2) {
                auto& lad = dynamic_cast<SPICMLAD&>(w2);
                QApplication::processEvents();
                EXPECT_FALSE(lad.libraryPath.isEmpty());
                // While the library dialog is open, the selected model lives in the design as a
                // symbol under a reserved id. The test checks after the dialogs that this id is
                // free again.
                EXPECT_EQ(lad.tempSymbol, sm::kModelSymbolId);  // the first model is loaded on opening
                int lib = -1;
                for (int i = 0; i < lad.F_Files->count(); ++i)
                    if (lad.F_Files->List(i) == "STANDARD.SPARAM") lib = i;
                ASSERT_GE(lib, 0);
                // The library row is chosen first because the list of models is filled from the
                // chosen library; the search for D#GENERIC has to come after it.
                lad.F_Files->setCurrentRow(lib);
                const int k = listIndex(*lad.F_BrowseList, QStringLiteral("D#GENERIC"));
                ASSERT_GE(k, 0);
                lad.F_BrowseList->setListIndex(k);
                EXPECT_EQ(lad.F_LibName->text(), "D#GENERIC");
                EXPECT_EQ(lad.F_CurrentM0->text(), "D");
                testkit::click(lad.F_Load);
            });
            testkit::click(mp.F_Load);
            // The library dialog has closed by now and its model is in the rows of the model
            // dialog: IS of D#GENERIC is 1e-14.
            EXPECT_DOUBLE_EQ(modelValue(mp.rows, "IS="), 1e-14);
            // A value typed over the library's.
            forms::O2kGrid& g = *mp.F_Params;
            const int row = gridRow(g, QStringLiteral("Emission coefficient"));
            // The emission coefficient replaces the library's value. The stored model and the
            // simulated voltage are both checked against this 1.5.
            testkit::simulateEdit(g, row, 1, "1.5");
            testkit::click(mp.F_Accept);
        });
        forms::O2kGrid& g = *f.F_Params;
        EXPECT_TRUE(f.F_CurrentM0->isVisibleTo(&f));
        EXPECT_EQ(g.TextMatrix(1, 1), "Set up model! ");  // kind known, nothing stored
        testkit::clickCell(g, 1, 1);
        // After the model dialog is accepted the row names the model after the component: the
        // letter D and the id.
        EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("Mod: D%1 ").arg(d1));
        testkit::click(f.F_Accept);
    }));
    EXPECT_EQ(S_Symbol(sm::kModelSymbolId), 0);  // the library's scratch symbol never stays
    int32_t status = 1;
    std::vector<sm::ParamValueRow> stored;
    // Read from the component's stored records and not from ed, so the check covers the write on
    // Accept and not only the struct in memory.
    sd::ReadModelParams(status, d1, sd::ProfileTables(), ed.ModelKind, stored);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(modelValue(stored, "IS="), 1e-14);
    EXPECT_DOUBLE_EQ(modelValue(stored, "N="), 1.5);

    const QString text = netlist();
    EXPECT_TRUE(text.contains(QStringLiteral(".MODEL"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("D%1").arg(d1))) << text.toStdString();
    const std::string node = std::to_string(an);  // nets are numbered by their index
    const auto v = spicetest::runNetlist(text, "op", {node});
    ASSERT_TRUE(v.count(node));
    ASSERT_EQ(v.at(node).real.size(), 1u);
    // 5 V through 1.5 kOhm into the diode of IS 10 fA, N 1.5 (typed), RS 1 Ohm, solved by hand at 27 C.
    double vd = 0.7;
    // A fixed-point iteration. From 0.7 V the current is 4.3 / 1500, about 2.87 mA, which gives a
    // new diode voltage of about 1.03 V; the next current is about 2.65 mA, and each further pass
    // changes the result far less. A hundred passes are many more than it needs.
    for (int k = 0; k < 100; ++k) {
        const double i = (5 - vd) / 1500;
        vd = 1.5 * 0.025864 * std::log(i / 1e-14 + 1) + i * 1;
    }
    // The tolerance of 2 mV leaves room for small differences between the simulator's constants
    // and the rounded ones used above.
    EXPECT_NEAR(v.at(node).real[0], vd, 2e-3);
}

// The dialog is changed in two cells and then cancelled, so edit returns false and nothing may
// reach the component. The checks inside the handler are about what the grid shows before the
// cancel.
TEST_F(SpiceDialogs, SwitchEmptiesItsDependentsAndCancelWritesNothing) {
    const int32_t dsym = symbol("DIODE", "D,D,", 2);
    const int32_t d1 = comp("D1", dsym, {N_CreateNet(0, 5, "A"), ground});
    ElementEdit e;
    EXPECT_FALSE(edit(d1, e, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        const int off = gridRow(g, QStringLiteral("Off"));
        EXPECT_EQ(g.TextMatrix(off, 1), "No ");
        EXPECT_EQ(g.TextMatrix(off, 2), "  Y/N");
        testkit::clickCell(g, off, 1);
        EXPECT_EQ(g.TextMatrix(off, 1), "Yes ");
        const int area = gridRow(g, QStringLiteral("Area"));
        // A typed zero and an unset value both hold the number 0, but an unset cell shows a single
        // blank while this one has to show the 0.
        testkit::simulateEdit(g, area, 1, "0");
        EXPECT_EQ(g.TextMatrix(area, 1), "0 ");  // a typed 0 shows
        testkit::click(f.F_Cancel);
    }));
    const int32_t o = C_Component(d1);
    // The component's file map holds its stored SPICE records by name. The lookup gives 0 when the
    // record does not exist, so the cancel created none.
    EXPECT_EQ(OM_FindName(O_GetFileMap(o), "!SEP"), 0);
    EXPECT_FALSE(e.ElementValueSet);
}

// Calls the write step directly, since a component that is gone from the design cannot be reached
// through the dialog. The same struct is then written to the real component to show that it stays
// usable after a failure.
TEST_F(SpiceDialogs, AcceptReportsEveryFailedWriteAndSetsNoValue) {
    const int32_t rsym = symbol("RES", "R,,", 2);
    const int32_t r1 = comp("R1", rsym, {N_CreateNet(0, 5, "A"), ground});
    ElementEdit e;
    ASSERT_TRUE(LoadElementData(r1, e));
    e.InstParamRows[0].Value = 100;
    e.ExpressionState = 1;
    e.ElementExpression = QStringLiteral("{2*x}");
    e.ComponentId = 999999;  // gone from the design
    const std::vector<ElementWriteFailure> failed = WriteElementRecords(e);
    // Two records are due here, and the failure of the first does not stop the attempt at the
    // second: both are reported, in the order of writing.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].code, 140);
    EXPECT_EQ(failed[1].code, 143);
    // The flag that tells the caller an element value is set must stay false when a write failed,
    // or the caller would go on with a value the design does not hold.
    EXPECT_FALSE(e.ElementValueSet);

    e.ComponentId = r1;
    EXPECT_TRUE(WriteElementRecords(e).empty());
    EXPECT_TRUE(e.ElementValueSet);
    EXPECT_DOUBLE_EQ(e.ElementValue, 100);
}

// Two ways lead to no stored function: a function whose values are all 0, and a function taken off
// by the user. In both cases an older record has to be deleted and not merely left unwritten.
TEST_F(SpiceDialogs, AFunctionOfZerosOrARemovedOneLeavesNoStoredFunction) {
    const int32_t vsym = symbol("VSRC", "V,,", 2);
    const int32_t v1 = comp("V1", vsym, {N_CreateNet(0, 5, "A"), ground});
    ElementEdit e;
    ASSERT_TRUE(LoadElementData(v1, e));
    int32_t status = 1;
    e.Function.Code = QStringLiteral("PULSE");
    // Fills the rows with the parameters of the function named by the code, so the code has to be
    // set before the call.
    sd::LoadFunctionDefaults(status, sd::ProfileTables(), e.Function, e.FunctionRows);
    ASSERT_FALSE(e.FunctionRows.empty());
    // One value other than 0 is enough for the function to count as set, which puts the record
    // there that the next steps remove.
    e.FunctionRows[0].Value = 1;
    e.FunctionState = 2;
    ASSERT_TRUE(WriteElementRecords(e).empty());
    const int32_t files = O_GetFileMap(C_Component(v1));
    ASSERT_NE(OM_FindName(files, "!SFN"), 0);
    for (auto& r : e.FunctionRows) r.Value = 0;
    WriteElementRecords(e);
    EXPECT_EQ(OM_FindName(files, "!SFN"), 0);  // the old function does not stay behind

    e.FunctionRows[0].Value = 1;
    ASSERT_TRUE(WriteElementRecords(e).empty());
    // In these tests the state 2 stands for a function to store and -1 for one to remove. The
    // values are left at nonzero here, so it is the state alone that deletes the record.
    e.FunctionState = -1;
    WriteElementRecords(e);
    EXPECT_EQ(OM_FindName(files, "!SFN"), 0);
}

// A model taken from the shipped library is changed in one value, saved under a new name into a
// library that does not exist yet, and read back. On the way the save dialog has to refuse a
// missing id, a file name with a folder part and a missing comment.
TEST_F(SpiceDialogs, ModelSavedUnderANewNameIntoANewLibraryReadsBackEqual) {
    sm::LibraryModel generic;
    int32_t status = 1;
    sm::ReadLibraryModel(status, models->filePath(QStringLiteral("STANDARD.SPARAM")),
                         QStringLiteral("D#GENERIC"), sd::ProfileTables(), generic);
    ASSERT_EQ(status, 0);
    ModelExchange x;
    x.LibModelKind = generic.Model;
    x.LibModelRows = generic.Rows;
    // Changed so that the comparison at the end cannot pass on the unchanged library model: the
    // new file must hold this value.
    x.LibModelRows[0].Value = 2e-14;
    x.LibModelRows[0].Mark = sm::kMarkAlwaysWrite;
    script.onModalForm(QStringLiteral("SPICMSVE"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICMSVE&>(w);
        QApplication::processEvents();
        EXPECT_EQ(f.F_Length->text(), "Length= 13 characters.");
        testkit::click(f.F_Save);  // no id yet: a beep, nothing written
        EXPECT_EQ(countShown(Shown::Kind::Beep), 1);
        testkit::simulateEdit(f.F_MLidID, "fast1");
        // Turns the typed id into the library name: "fast1" becomes FAST1 behind the model's own
        // prefix D#. The typed text alone does not change the name until this step has run.
        f.NormaliseModelLibId();
        EXPECT_EQ(f.F_LibName->text(), "D#FAST1");
        testkit::simulateEdit(f.F_Lib, "../MINE.LIB");
        f.NormaliseLibraryFileName();  // a folder part is refused
        EXPECT_EQ(countShown(Shown::Kind::Beep), 2);
        testkit::simulateEdit(f.F_Lib, "MINE.LIB");
        // The typed extension is replaced by the library's own, so MINE.LIB is held as
        // MINE.SPARAM.
        f.NormaliseLibraryFileName();
        EXPECT_EQ(f.libraryFile, "MINE.SPARAM");
        testkit::click(f.F_Save);  // no comment yet
        EXPECT_EQ(countShown(Shown::Kind::Beep), 3);
        testkit::simulateEdit(f.F_LCmnt, "fast diode");
        testkit::click(f.F_Save);
        bool listed = false;  // the new library shows in the file list
        for (int i = 0; i < f.F_Files->count(); ++i) listed = listed || f.F_Files->List(i) == "MINE.SPARAM";
        EXPECT_TRUE(listed);
        // Queued only now, after the first save has gone through without a question. The second
        // save finds D#FAST1 in the library and asks; the answer No leaves the stored model as it
        // is.
        script.onMessageBox(containing(QStringLiteral("Overwrite Model: D#FAST1"))).answer(ui::Answer::No);
        testkit::click(f.F_Save);
        testkit::click(f.F_Return);
    });
    SaveModelToLibrary(ctx, m, x);
    // The save uses the same reserved symbol id as the library dialog, and it has to be free again
    // when the dialog is gone.
    EXPECT_EQ(S_Symbol(sm::kModelSymbolId), 0);
    sm::LibraryModel back;
    sm::ReadLibraryModel(status, models->filePath(QStringLiteral("MINE.SPARAM")), QStringLiteral("D#FAST1"),
                         sd::ProfileTables(), back);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(back.Description, "fast diode");
    EXPECT_EQ(back.Model.TypeName, generic.Model.TypeName);
    // Compares the models by keyword and value and not row by row, so the two sides agree when
    // they would give the same model line.
    EXPECT_EQ(sm::ModelKeywordValues(sd::ProfileTables(), back.Rows),
              sm::ModelKeywordValues(sd::ProfileTables(), x.LibModelRows));
}

// Covers the difference between a name that was typed and one picked from the list: the rule for
// typed names must not rewrite the name of a file that already exists, or the save would go to
// another library.
TEST_F(SpiceDialogs, ModelSavedIntoALibraryPickedInTheListKeepsThatLibrarysName) {
    // A library whose name the typed-name rule would not take: longer than eight letters, lower case.
    ASSERT_TRUE(QFile::copy(models->filePath(QStringLiteral("STANDARD.SPARAM")),
                            models->filePath(QStringLiteral("standardlib.SPARAM"))));
    sm::LibraryModel generic;
    int32_t status = 1;
    sm::ReadLibraryModel(status, models->filePath(QStringLiteral("STANDARD.SPARAM")),
                         QStringLiteral("D#GENERIC"), sd::ProfileTables(), generic);
    ASSERT_EQ(status, 0);
    ModelExchange x;
    x.LibModelKind = generic.Model;
    x.LibModelRows = generic.Rows;
    script.onModalForm(QStringLiteral("SPICMSVE"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICMSVE&>(w);
        QApplication::processEvents();
        int row = -1;
        for (int i = 0; i < f.F_Files->count(); ++i)
            if (f.F_Files->List(i) == "standardlib.SPARAM") row = i;
        ASSERT_GE(row, 0);
        f.F_Files->setCurrentRow(row);
        EXPECT_EQ(f.F_Lib->text(), "standardlib.SPARAM");
        // Leaving the box is imitated by its signal. The text came from the list, so the check has
        // to take it unchanged.
        emit f.F_Lib->editingFinished();  // left without typing: taken as it stands, no beep
        EXPECT_EQ(f.libraryFile, "standardlib.SPARAM");
        EXPECT_EQ(countShown(Shown::Kind::Beep), 0);
        testkit::typeInto(f.F_MLidID, QStringLiteral("slow"));
        // Key 13 is Enter; here the id is taken by the real key and not by calling the normalising
        // step directly.
        testkit::pressKey(f.F_MLidID, 13);
        EXPECT_EQ(f.F_LibName->text(), "D#SLOW");
        testkit::simulateEdit(f.F_LCmnt, "slow diode");
        testkit::click(f.F_Save);
        testkit::click(f.F_Return);
    });
    SaveModelToLibrary(ctx, m, x);
    // The name cut to nine letters: a second library under this name would mean the typed-name
    // rule had been applied to the picked file.
    EXPECT_FALSE(QFile::exists(models->filePath(QStringLiteral("standardl.SPARAM"))));
    sm::LibraryModel back;
    sm::ReadLibraryModel(status, models->filePath(QStringLiteral("standardlib.SPARAM")),
                         QStringLiteral("D#SLOW"), sd::ProfileTables(), back);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(back.Description, "slow diode");
}

// The damaged file has to be the only library in the folder, because the dialog opens one by
// itself on showing and the message about it comes then.
TEST_F(SpiceDialogs, DamagedLibraryListsNothingAndSaysWhich) {
    for (const QString& f : QDir(models->path()).entryList({QStringLiteral("*.SPARAM")}, QDir::Files))
        QFile::remove(models->filePath(f));
    QFile bad(models->filePath(QStringLiteral("BAD.SPARAM")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a library at all");
    bad.close();
    ModelExchange x;
    // Queued before the dialog is opened: the box appears while the dialog loads its first
    // library, ahead of the handler's first check.
    script.onMessageBox(containing(QStringLiteral("Can't open library: ") + bad.fileName()))
        .answer(ui::Answer::OK);
    script.onModalForm(QStringLiteral("SPICMLAD"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICMLAD&>(w);
        QApplication::processEvents();
        EXPECT_EQ(f.F_BrowseList->ListCount(), 0);
        EXPECT_EQ(f.F_Count->text(), " 0 item(s)");
        testkit::click(f.F_Load);  // nothing loaded: a beep
        EXPECT_EQ(countShown(Shown::Kind::Beep), 1);
        testkit::click(f.F_Return);
    });
    ShowModelLibrary(ctx, m, x);
    // The flag that tells the caller a model was loaded stays false, although Load was pressed.
    EXPECT_FALSE(x.LibModelLoaded);
}

// One visit to the library dialog covers both refusals and deletion: a D model offered to an NPN
// element is not loaded, and the same entry is then deleted from the library for good.
TEST_F(SpiceDialogs, LoadOfAnotherModelCodeIsRefusedAndDeleteRemovesTheEntry) {
    ModelExchange x;
    // The check flag makes the dialog compare the chosen model's type with the type given here.
    // Without it the test would not exercise the refusal.
    x.LibModelCheck = true;
    x.LibModelKind.TypeName = QStringLiteral("NPN");
    script.onMessageBox(containing(QStringLiteral("Model type not applicable to this element: NPN")))
        .answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Delete:D#GENERIC"))).answer(ui::Answer::Yes);
    script.onModalForm(QStringLiteral("SPICMLAD"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICMLAD&>(w);
        QApplication::processEvents();
        for (int i = 0; i < f.F_Files->count(); ++i)
            if (f.F_Files->List(i) == "STANDARD.SPARAM") f.F_Files->setCurrentRow(i);
        // Counted after the library has been chosen, so the comparison below is about this
        // library's list.
        const int before = f.F_BrowseList->ListCount();
        const int k = listIndex(*f.F_BrowseList, QStringLiteral("D#GENERIC"));
        ASSERT_GE(k, 0);
        f.F_BrowseList->setListIndex(k);
        testkit::click(f.F_Load);  // a diode model for a transistor: refused, the dialog stays
        EXPECT_FALSE(f.isUnloaded());
        testkit::click(f.F_Delete);
        EXPECT_EQ(f.F_BrowseList->ListCount(), before - 1);
        EXPECT_EQ(listIndex(*f.F_BrowseList, QStringLiteral("D#GENERIC")), -1);
        testkit::click(f.F_Return);
    });
    ShowModelLibrary(ctx, m, x);
    EXPECT_FALSE(x.LibModelLoaded);
    // Starts at 0 on purpose: the expected answer is 1, so the value has to come from the call.
    // The check gives 0 when the entry is in the library and 1 when it is not, as the other tests
    // of this kind show.
    int32_t status = 0;
    OpenSymbolLibraryCheck(status, models->filePath(QStringLiteral("STANDARD.SPARAM")),
                           QStringLiteral("D#GENERIC"));
    EXPECT_EQ(status, 1);
}

// The same copy is made twice into one target. The first finds no model of that name and goes
// through without a question; the second finds the one just copied and asks.
TEST_F(SpiceDialogs, CopyIntoAnotherLibraryAsksBeforeOverwriting) {
    const QString target = models->filePath(QStringLiteral("MIXMODE.SPARAM"));
    // One answer for each of the two presses of the copy button; both name the same library.
    script.onFileDialog().answer(target);
    script.onFileDialog().answer(target);
    script.onMessageBox(containing(QStringLiteral("Overwrite Model: D#GENERIC"))).answer(ui::Answer::No);
    ModelExchange x;
    script.onModalForm(QStringLiteral("SPICMLAD"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICMLAD&>(w);
        QApplication::processEvents();
        for (int i = 0; i < f.F_Files->count(); ++i)
            if (f.F_Files->List(i) == "STANDARD.SPARAM") f.F_Files->setCurrentRow(i);
        f.F_BrowseList->setListIndex(listIndex(*f.F_BrowseList, QStringLiteral("D#GENERIC")));
        testkit::click(f.F_Move);
        testkit::click(f.F_Move);                     // now it is there: No leaves it as it is
        EXPECT_EQ(f.F_LibName->text(), "D#GENERIC");  // the source model stays loaded
        testkit::click(f.F_Return);
    });
    ShowModelLibrary(ctx, m, x);
    EXPECT_EQ(S_Symbol(sm::kModelSymbolId), 0);
    sm::LibraryModel copied;
    int32_t status = 1;
    // Read from the target file itself, so the check does not depend on what the dialog still
    // shows.
    sm::ReadLibraryModel(status, target, QStringLiteral("D#GENERIC"), sd::ProfileTables(), copied);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(modelValue(copied.Rows, "IS="), 1e-14);
    OpenSymbolLibraryCheck(status, models->filePath(QStringLiteral("STANDARD.SPARAM")),
                           QStringLiteral("D#GENERIC"));
    EXPECT_EQ(status, 0);  // the source keeps it
}

// Opens the folder dialog twice: once to assign a folder and accept, once to assign and cancel.
// The row buttons take the text of the one input box, so each assignment is a typed path followed
// by the button of its row.
TEST_F(SpiceDialogs, FoldersKeepTheirCaseAndOnlyExistingOnesAreAssigned) {
    QDir(dir.path()).mkdir(QStringLiteral("MyModels"));
    QDir(dir.path()).mkdir(QStringLiteral("Sub"));
    // The slash at the end is typed on purpose; the folder has to be held without it, or later
    // comparisons of the two spellings would fail.
    const QString typed = dir.filePath(QStringLiteral("MyModels")) + u'/';
    script.onMessageBox(containing(QStringLiteral(" not available"))).answer(ui::Answer::OK);
    script.onModalForm(QStringLiteral("SPICDIRS"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICDIRS&>(w);
        QApplication::processEvents();
        // Each current folder under the name of what it holds.
        const char* captions[5] = {
            "CM DLLs Library:", "UDN DLLs Library:", "Models Library:", "Subcircuits Library:", "Circuits:"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f.CurDiskCaption[size_t(i)]->text(), QString::fromLatin1(captions[i]));
            EXPECT_TRUE(f.CurDiskCaption[size_t(i)]->isVisible());
            EXPECT_LT(f.CurDiskCaption[size_t(i)]->geometry().bottom(),
                      f.CurDisk[size_t(i)]->geometry().top());
        }
        testkit::simulateEdit(f.CurPath, dir.filePath(QStringLiteral("nowhere")));
        testkit::click(f.SelDsk[2]);  // refused: the old folder stays
        // The refused path is kept out of both places that hold the folder: the dialog's own list
        // and the label that shows it.
        EXPECT_EQ(f.folders[2], f.CurDisk[2]->text());
        EXPECT_NE(f.folders[2], dir.filePath(QStringLiteral("nowhere")));
        testkit::simulateEdit(f.CurPath, typed);
        testkit::click(f.SelDsk[2]);
        EXPECT_EQ(f.folders[2], dir.filePath(QStringLiteral("MyModels")));  // no trailing "/", case kept
        testkit::click(f.DskAccept);
    });
    // The result is false after Accept and true after Cancel, as the second half shows, so it is
    // no sign of success and must not be read as one.
    EXPECT_FALSE(ShowSpiceFolders(ctx, m));
    // Accept has to reach two places: the settings file, for the next start, and the folder set in
    // memory, which the rest of the program reads now.
    EXPECT_EQ(ctx.settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSmod"), QString()),
              dir.filePath(QStringLiteral("MyModels")));
    EXPECT_EQ(sd::Folders().Models, dir.filePath(QStringLiteral("MyModels")));

    // The subcircuit folder assigned, then Cancel: the stored one stays, and the opener still rebuilds.
    script.onModalForm(QStringLiteral("SPICDIRS"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICDIRS&>(w);
        QApplication::processEvents();
        testkit::simulateEdit(f.CurPath, dir.filePath(QStringLiteral("Sub")));
        testkit::click(f.SelDsk[3]);
        testkit::click(f.F_Cancel);
    });
    EXPECT_TRUE(ShowSpiceFolders(ctx, m));
    // The row button changed only the dialog's own copy; with Cancel the folder set in memory
    // keeps its old value.
    EXPECT_NE(sd::Folders().Subcircuits, dir.filePath(QStringLiteral("Sub")));
}

// A long folder is shown whole: its label is as tall as the wrapped path, the rows below move down and the
// frame and the dialog grow with them; a short one gives the designed size back.
TEST_F(SpiceDialogs, FolderLabelsShowLongPathsWhole) {
    const QString longFolder = dir.filePath(
        QStringLiteral("Projekte der Entwicklungsabteilung/Schaltungssimulation-2026/Arbeitsordner/OXS_WRK"));
    // Only existing folders are assigned, so the long path has to be created before it can be
    // tested in a label.
    ASSERT_TRUE(QDir().mkpath(longFolder));
    script.onModalForm(QStringLiteral("SPICDIRS"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICDIRS&>(w);
        QApplication::processEvents();
        // The other rows hold the folders of the test's home, which may be long enough to wrap already: the
        // height to come back to is the one with a short folder in the last row.
        const QString shortFolder = QDir::rootPath();
        testkit::simulateEdit(f.CurPath, shortFolder);
        testkit::click(f.SelDsk[4]);
        ASSERT_EQ(f.CurDisk[4]->text(), shortFolder);
        // Measured with the short folder in the last row. It is the height the dialog has to come
        // back to after the long path has been shown and replaced.
        const int designed = f.height();
        // Checks the layout from top to bottom: each label is tall enough for its wrapped text and
        // ends above the next caption, the frames follow one another, and the buttons come below
        // them inside the dialog.
        auto whole = [&f] {
            for (size_t i = 0; i < 5; ++i) {
                SCOPED_TRACE(i);
                const QRect path = f.CurDisk[i]->geometry();
                EXPECT_GE(path.height(), f.CurDisk[i]->heightForWidth(path.width()));
                EXPECT_LE(path.bottom(), f.Frame3D3->contentsRect().bottom());
                // The last row has no caption below it, so the comparison with the next row stops
                // before the index runs past the five.
                if (i + 1 < 5) {
                    EXPECT_LT(path.bottom(), f.CurDiskCaption[i + 1]->geometry().top());
                }
            }
            EXPECT_LE(f.Frame3D3->geometry().bottom(), f.Frame3D1->geometry().top());
            EXPECT_LE(f.Frame3D1->geometry().bottom(), f.DskAccept->geometry().top());
            EXPECT_LE(f.DskAccept->geometry().bottom(), f.height());
        };
        testkit::simulateEdit(f.CurPath, longFolder);
        testkit::click(f.SelDsk[4]);
        ASSERT_EQ(f.CurDisk[4]->text(), longFolder);
        // Proves that the long path really needed more room; without growth the layout checks
        // would say nothing about wrapping.
        EXPECT_GT(f.height(), designed);
        whole();
        testkit::simulateEdit(f.CurPath, shortFolder);
        testkit::click(f.SelDsk[4]);
        // Equal and not merely smaller: the heights have to be worked out from the designed size
        // each time, since adding and taking away by steps could leave a remainder.
        EXPECT_EQ(f.height(), designed);
        whole();
        testkit::click(f.F_Cancel);
    });
    ShowSpiceFolders(ctx, m);
}

// The upper grid holds the two defaults, row 1 for digital inputs and row 2 for digital outputs;
// the lower one lists the library's bridges. A change needs a chosen row in both, and the bridge's
// direction has to suit the default's row.
TEST_F(SpiceDialogs, DefaultBridgeIsCheckedAgainstItsDirectionAndWrittenOnAccept) {
    script.onMessageBox(containing(QStringLiteral("Incompatible Bridge to Input Node")))
        .answer(ui::Answer::OK);
    script.onModalForm(QStringLiteral("SPICDBRG"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICDBRG&>(w);
        QApplication::processEvents();
        forms::O2kGrid& d = *f.F_Brglist0;
        forms::O2kGrid& g = *f.F_Brglist1;
        // With nothing stored, the dialog starts from the TTL pair. These names are also what the
        // refused changes below have to leave in place.
        EXPECT_EQ(d.TextMatrix(1, 1), "ADC_BRIDGE#TTL");  // no stored defaults yet
        EXPECT_EQ(d.TextMatrix(2, 1), "DAC_BRIDGE#TTL");
        ASSERT_GT(g.Rows(), 2);
        // The row is searched by name because the place of a bridge in the list depends on the
        // library's contents.
        int dac = -1;
        for (int r = 1; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 0) == QStringLiteral("DAC_BRIDGE#CMOS5")) dac = r;
        ASSERT_GT(dac, 0);
        // Every listed model of a known kind shows its description without " unknown!".
        for (int r = 1; r < g.Rows(); ++r) EXPECT_FALSE(g.TextMatrix(r, 1).contains(u"unknown!")) << r;
        EXPECT_FALSE(d.TextMatrix(1, 2).isEmpty());  // the default's own description
        testkit::clickCell(g, dac, 0);
        EXPECT_FALSE(f.F_ChangeBridge->isEnabled());  // no default row chosen yet
        // The model clicked last scrolled out of the grid's view: a beep, nothing changes.
        ASSERT_GE(g.Rows(), 4);
        const int last = g.Rows() - 1;
        // Header and two bridges fit this height. With the top row set back to 1 the clicked last
        // bridge is out of view, and a change must not use a choice the user cannot see.
        g.resize(g.width(), forms::twipsToPixels(g.RowHeight(1) * 3));
        testkit::clickCell(g, last, 0);
        testkit::clickCell(d, 2, 1);
        g.setTopRow(1);
        QApplication::processEvents();
        ASSERT_EQ(g.TopRow(), 1);
        testkit::click(f.F_ChangeBridge);
        EXPECT_EQ(countShown(Shown::Kind::Beep), 1);
        EXPECT_EQ(d.TextMatrix(2, 1), "DAC_BRIDGE#TTL");
        // Makes the grid tall again so that the bridge chosen next is in view; 2880 twips are two
        // inches.
        g.resize(g.width(), forms::twipsToPixels(2880));
        QApplication::processEvents();

        // An analog-to-digital default is paired with a DAC bridge. The box queued at the start
        // answers this refusal.
        testkit::clickCell(d, 1, 1);
        testkit::clickCell(g, dac, 0);
        testkit::click(f.F_ChangeBridge);  // a DA bridge for digital inputs: refused
        EXPECT_EQ(d.TextMatrix(1, 1), "ADC_BRIDGE#TTL");
        testkit::clickCell(d, 2, 1);
        testkit::clickCell(g, dac, 0);
        testkit::click(f.F_ChangeBridge);
        // The whole name, and the model's description beside it: the default names the library's model.
        EXPECT_EQ(d.TextMatrix(2, 1), "DAC_BRIDGE#CMOS5");
        EXPECT_EQ(d.TextMatrix(2, 2), g.TextMatrix(dac, 1));
        EXPECT_FALSE(d.TextMatrix(2, 2).isEmpty());
        // A finished change uses up the choice: the button is off until rows are chosen again, so
        // a second press cannot repeat the change by accident.
        EXPECT_FALSE(f.F_ChangeBridge->isEnabled());
        testkit::click(f.F_Accept);
    });
    EditDefaultBridges(ctx, m);
    sd::InsertedBridges stored;
    int32_t status = 1;
    // Read back from the design after the dialog has closed. The first default was refused a
    // change and has to be stored as TTL, the second as the CMOS5 bridge just chosen.
    sd::ReadInsertedBridges(status, stored);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(stored.AdcBridge.trimmed(), "ADC_BRIDGE#TTL");
    EXPECT_EQ(stored.DacBridge.trimmed(), "DAC_BRIDGE#CMOS5");  // held whole
}

}  // namespace
}  // namespace oxl::spice::testing

namespace oxl::spice::testing {
namespace {

// Two sources with time functions, one typed and one read from a file, each across its own
// resistor. The test follows both from the function dialog to the element records, the netlist
// line and a transient run.
TEST_F(SpiceDialogs, PulseAndPwlFileSourcesReachTheNetlistAndNgspice) {
    const int32_t vsym = symbol("VSRC", "V,,", 2), rsym = symbol("RES", "R,,", 2);
    const int32_t a = N_CreateNet(0, 5, "A"), b = N_CreateNet(0, 5, "B");
    const int32_t v1 = comp("V1", vsym, {a, ground}), v2 = comp("V2", vsym, {b, ground});
    comp("R1", rsym, {a, ground});
    comp("R2", rsym, {b, ground});
    // The two resistors are looked up by name because their ids were not kept when they were
    // placed; each gets 1000 ohms without opening a dialog.
    for (const char* r : {"R1", "R2"}) {
        int32_t st = 1, id = 0;
        shared::FindComponentByName(st, 0, id, QString::fromLatin1(r));
        ElementEdit er;
        ASSERT_TRUE(LoadElementData(id, er));
        er.InstParamRows[0].Value = 1000;
        ASSERT_TRUE(WriteElementRecords(er).empty());
    }
    ElementEdit e1, e2;
    ASSERT_TRUE(editFunction(v1, e1, [&](SPICFPED& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Source Function - V%1 [V1]").arg(v1));
        EXPECT_FALSE(f.F_CurPan->isVisibleTo(&f));  // nothing chosen yet
        f.F_BrowseList->setListIndex(functionIndex(*f.F_BrowseList, QStringLiteral("PULSE")));
        ASSERT_TRUE(f.F_CurPan->isVisibleTo(&f));
        EXPECT_FALSE(f.F_Repeats->isVisibleTo(&f));  // PULSE does not repeat
        EXPECT_TRUE(f.F_Attach->isChecked());
        forms::O2kGrid& g = *f.F_Params;
        EXPECT_EQ(g.Rows(), 8);  // header and the seven parameters
        testkit::simulateEdit(g, 1, 1, "1");
        testkit::simulateEdit(g, 2, 1, "5");
        // Rows 6 and 7 are the last two numbers of the PULSE line checked below, 1U and 2U. Rows 3
        // to 5 stay untouched and appear there as zeros.
        testkit::simulateEdit(g, 6, 1, "1u");
        testkit::simulateEdit(g, 7, 1, "2u");
        // The typed letter u is shown as the micro sign, while the netlist writes it as U.
        EXPECT_EQ(g.TextMatrix(6, 1), QString::fromUtf8("1µ "));
        testkit::click(f.F_Accept);
    }));
    EXPECT_EQ(e1.FunctionState, 2);

    // PWL from a file: a line that does not read, a pair that goes back in time and an empty line are
    // skipped.
    const QString pwl =
        writeFile(QStringLiteral("ramp.pwl"), "time,value\n0,0\nbad line\n1m,2\n0.5m,9\n\n2m,4\n");
    script.onFileDialog().answer(pwl);
    ASSERT_TRUE(editFunction(v2, e2, [&](SPICFPED& f) {
        f.F_BrowseList->setListIndex(functionIndex(*f.F_BrowseList, QStringLiteral("PWL")));
        ASSERT_TRUE(f.F_FileLoad->isVisibleTo(&f));
        testkit::click(f.F_FileLoad);
        EXPECT_EQ(f.F_Repeats->text(), "3");
        // Three pairs are left of the file: 0,0 and 1m,2 and 2m,4. They make six value rows, and
        // the header is the seventh.
        EXPECT_EQ(f.F_Params->Rows(), 7);
        EXPECT_TRUE(f.F_Params->TextMatrix(3, 0).startsWith(QStringLiteral("[2] ")));
        testkit::click(f.F_Accept);
    }));
    ASSERT_EQ(e2.FunctionRows.size(), 6u);
    // The rows alternate time and value, so index 2 is the time of the second pair and index 5 the
    // value of the third.
    EXPECT_DOUBLE_EQ(e2.FunctionRows[2].Value, 1e-3);
    EXPECT_DOUBLE_EQ(e2.FunctionRows[5].Value, 4);

    const QString text = netlist();
    EXPECT_TRUE(text.contains(QStringLiteral("PULSE ( 1 5 0 0 0 1U 2U )"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PWL ( 0 0 1M 2 2M 4 )"))) << text.toStdString();
    const std::string na = std::to_string(a), nb = std::to_string(b);
    // The run goes to 3 ms, one past the last PWL point at 2 ms, so the last sample shows what the
    // source does after its table has ended.
    const auto v = spicetest::runNetlist(text, "tran 10u 3m", {na, nb});
    ASSERT_TRUE(v.count(na) && v.count(nb));
    ASSERT_FALSE(v.at(nb).real.empty());
    // At the end the PWL holds its last value; the pulse starts at its initial value.
    EXPECT_NEAR(v.at(nb).real.back(), 4, 1e-6);
    EXPECT_NEAR(v.at(na).real.front(), 1, 1e-6);
}

// How a typed value reads: the number as the netlist texts write it, or why it is refused.
TEST(TypedValues, ANumberOrWhyNot) {
    // The field needed says whether the value's line can do without it: the same empty text is
    // accepted as 0 when it is false and refused when it is true. An empty refusal means the text
    // is accepted. The case "1e308k" shows that the range is checked after the scale: the number
    // fits a double, but a thousand times as much does not.
    const struct {
        const char* text;
        bool needed;
        double value;
        const char* refusal;
    } cases[] = {
        {"2,2k", true, 2200, ""},
        {" 10 kOhm", true, 10000, ""},
        {"1A", true, 1, ""},
        {".5", true, 0.5, ""},
        {"-3m", true, -0.003, ""},
        {"0", true, 0, ""},
        {"0.000", true, 0, ""},
        {"1e3", true, 1000, ""},
        {"", false, 0, ""},
        {"", true, 0, "a value is needed"},
        {"  ", true, 0, "a value is needed"},
        {"abc", true, 0, "not a number"},
        {"k", false, 0, "not a number"},
        {"+", true, 0, "not a number"},
        {".", true, 0, "not a number"},
        {"1e400", true, 0, "too large"},
        {"-1e400", true, 0, "too large"},
        {"1e308k", true, 0, "too large"},
        {"1e-400", true, 0, "too small"},
        // A scale with unit letters, as the engine reads them; anything else after the number is a second
        // value the netlist line would take apart ("0 2" read 0 by the check and 2 by the store).
        {"4.7k", true, 4700, ""},
        {"10Meg", true, 1e7, ""},
        {"1u", true, 1e-6, ""},
        {"4.7kohm", true, 4700, ""},
        {"4.7 k", true, 4700, ""},
        {"27 \260C", true, 27, ""},  // the degree sign (Latin-1)
        {"50 %", true, 50, ""},
        {"4.7 10", true, 0, "\"10\" after the number is no unit or scale"},
        {"0 2", true, 0, "\"2\" after the number is no unit or scale"},
        {"0 2", false, 0, "\"2\" after the number is no unit or scale"},
        {"1k2", true, 0, "\"k2\" after the number is no unit or scale"},
        {"1.2.3", true, 0, "\".3\" after the number is no unit or scale"},
        {"5-", true, 0, "\"-\" after the number is no unit or scale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TypedValue v = ReadTypedValue(QString::fromLatin1(c.text), c.needed);
        EXPECT_EQ(v.refusal, QString::fromLatin1(c.refusal));
        // The number is compared for accepted texts only; what the value holds after a refusal is
        // not part of what is tested.
        if (v.refusal.isEmpty()) {
            EXPECT_DOUBLE_EQ(v.value, c.value);
        }
    }
}

// A value that is no number, out of range or (where its line needs it) left empty is refused in the model,
// source function and polynomial dialogs too: what was there stays, and the note beside it says why. A
// refusal just before Accept keeps the dialog open once, so the note is seen.
TEST_F(SpiceDialogs, ModelFunctionAndPolynomialRefuseAValueThatIsNoNumber) {
    // Three dialogs in a row, each given texts that must be refused: the diode's model, the
    // source's function and the controlled source's polynomial. Besides the kept values, the test
    // looks at whether the note that gives the reason can be read in full.
    const int32_t dsym = symbol("DIODE", "D,D,", 2), vsym = symbol("VSRC", "V,,", 2),
                  esym = symbol("EPOLY", "E,POLY,", 2);
    const int32_t a = N_CreateNet(0, 5, "A"), b = N_CreateNet(0, 5, "B");
    const int32_t d1 = comp("D1", dsym, {a, ground}), v1 = comp("V1", vsym, {a, ground}),
                  e1 = comp("E1", esym, {b, ground});
    ElementEdit ed;
    ASSERT_TRUE(edit(d1, ed, [&](SPICIPED& f) {
        script.onModalForm(QStringLiteral("SPICMPED"), [&](QWidget& w) {
            auto& mp = dynamic_cast<SPICMPED&>(w);
            QApplication::processEvents();
            forms::O2kGrid& g = *mp.F_Params;
            const int row = gridRow(g, QStringLiteral("Emission coefficient"));
            testkit::simulateEdit(g, row, 1, "1.5");
            const QString shown = g.TextMatrix(row, 1);
            for (const char* typed : {"abc", "1e-400"}) {
                testkit::simulateEdit(g, row, 1, QString::fromLatin1(typed));
                EXPECT_EQ(g.TextMatrix(row, 1), shown);
            }
            // After two refusals the note shows the latter one. The text names the parameter, the
            // text as typed and the reason.
            EXPECT_EQ(mp.F_Note->text(), "Emission coefficient \"1e-400\" refused: too small");
            EXPECT_DOUBLE_EQ(modelValue(mp.rows, "N="), 1.5);
            // A long refusal is read whole: wrapped, as tall as its lines, inside the dialog and clear of
            // every button.
            testkit::simulateEdit(g, row, 1, "4.7 10");
            const QLabel& note = *mp.F_Note;
            EXPECT_EQ(note.text(),
                      "Emission coefficient \"4.7 10\" refused: \"10\" after the number is no unit or scale");
            // Makes sure that the sample text is too long for one line. Otherwise the wrapping
            // checks below would pass on a label that cannot wrap.
            EXPECT_GT(note.fontMetrics().horizontalAdvance(note.text()), note.width());  // it needs a wrap
            EXPECT_TRUE(note.wordWrap());
            EXPECT_GE(note.height(), note.heightForWidth(note.width()));
            EXPECT_LE(note.geometry().bottom(), mp.height());
            // The note grows with its text, so the buttons below it have to move: each is checked
            // for overlap with the note and for still being inside the dialog.
            for (QPushButton* b :
                 {mp.F_Load.data(), mp.F_Save.data(), mp.F_Accept.data(), mp.F_Cancel.data()}) {
                EXPECT_FALSE(b->geometry().intersects(note.geometry())) << b->objectName().toStdString();
                EXPECT_LE(b->geometry().bottom(), mp.height()) << b->objectName().toStdString();
            }
            // Every digit a value holds is shown: the cell typed again as it shows keeps the value.
            testkit::simulateEdit(g, row, 1, "1.23456789");
            const double held = modelValue(mp.rows, "N=");
            EXPECT_DOUBLE_EQ(held, 1.23456789);
            testkit::simulateEdit(g, row, 1, g.TextMatrix(row, 1).trimmed());
            EXPECT_EQ(modelValue(mp.rows, "N="), held) << g.TextMatrix(row, 1).toStdString();
            testkit::simulateEdit(g, row, 1, "1.5");
            testkit::click(mp.F_Accept);
        });
        testkit::clickCell(*f.F_Params, 1, 1);
        testkit::click(f.F_Accept);
    }));
    int32_t status = 1;
    std::vector<sm::ParamValueRow> stored;
    sd::ReadModelParams(status, d1, sd::ProfileTables(), ed.ModelKind, stored);
    ASSERT_EQ(status, 0);
    // The stored model holds the last accepted number; neither the refused texts nor the trial
    // with many digits got into the record.
    EXPECT_DOUBLE_EQ(modelValue(stored, "N="), 1.5);

    ElementEdit ev;
    bool openAfterRefusal = false;
    ASSERT_TRUE(editFunction(v1, ev, [&](SPICFPED& f) {
        f.F_BrowseList->setListIndex(functionIndex(*f.F_BrowseList, QStringLiteral("PULSE")));
        forms::O2kGrid& g = *f.F_Params;
        // Every digit a value holds is shown: the cell typed again as it shows keeps the value.
        testkit::simulateEdit(g, 2, 1, "1.23456789");
        // The list of values has no header, so grid row 2 is index 1.
        const double held = f.rows[1].Value;
        EXPECT_DOUBLE_EQ(held, 1.23456789);
        testkit::simulateEdit(g, 2, 1, g.TextMatrix(2, 1).trimmed());
        EXPECT_EQ(f.rows[1].Value, held) << g.TextMatrix(2, 1).toStdString();
        testkit::simulateEdit(g, 2, 1, "5");
        const QString shown = g.TextMatrix(2, 1);
        testkit::simulateEdit(g, 2, 1, "abc");
        EXPECT_EQ(g.TextMatrix(2, 1), shown);
        EXPECT_TRUE(f.F_Note->text().endsWith(QStringLiteral("\"abc\" refused: not a number")))
            << f.F_Note->text().toStdString();
        // A long refusal is read whole: the note is wide enough for it and no button stands over it.
        testkit::simulateEdit(g, 2, 1, "4.7 10");
        const QString note = f.F_Note->text();
        EXPECT_TRUE(note.contains(QStringLiteral("after the number is no unit or scale")))
            << note.toStdString();
        // Unlike in the model dialog, this note has to fit on one line, so its width is measured
        // against the whole text.
        EXPECT_GE(f.F_Note->width(), f.F_Note->fontMetrics().horizontalAdvance(note));
        for (QPushButton* b : {f.F_Unselect.data(), f.F_Accept.data(), f.F_Cancel.data()})
            EXPECT_FALSE(b->geometry().intersects(f.F_Note->geometry())) << b->objectName().toStdString();
        // Every value of a function is written into its line: an empty cell is refused as well.
        testkit::clickCell(g, 2, 1);
        ASSERT_NE(g.cellEditor(), nullptr);
        QTest::keyClick(g.cellEditor(), Qt::Key_Delete);
        // The click on Accept takes the focus from the cell, which ends the edit. That edit is
        // refused, so this press must not close the dialog, or the user would never see why the
        // value was not taken.
        testkit::click(f.F_Accept);  // the edit ends, refused: the dialog stays
        EXPECT_TRUE(f.F_Note->text().endsWith(QStringLiteral("\"\" refused: a value is needed")))
            << f.F_Note->text().toStdString();
        // Kept in a variable of the test and checked after the dialogs: the open form registered
        // with ctx must still be this one.
        openAfterRefusal = ctx.forms().find<SPICFPED>() == &f;
        EXPECT_EQ(g.TextMatrix(2, 1), shown);
        // The refusal holds the dialog open for one press only; the second press accepts with the
        // value kept, 5.
        testkit::click(f.F_Accept);
    }));
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_GE(ev.FunctionRows.size(), 2u);
    EXPECT_DOUBLE_EQ(ev.FunctionRows[1].Value, 5);

    ElementEdit ee;
    std::vector<double> kept;
    // False is expected, since the element dialog is cancelled at the end; only what the
    // polynomial dialog did is of interest.
    EXPECT_FALSE(edit(e1, ee, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        script.onModalForm(QStringLiteral("SPICPOLY"), [&](QWidget& w) {
            auto& p = dynamic_cast<SPICPOLY&>(w);
            p.F_Expr->setText(QStringLiteral("0,1"));
            // The box takes its text on Enter, so the signal stands for the key. The valid pair
            // 0,1 is stored first, which gives the refused texts something to fall back to.
            emit p.F_Expr->returnPressed();
            for (const char* typed : {"0,abc", "0,,1", "0 2", "1e400"}) {
                SCOPED_TRACE(typed);
                p.F_Expr->setText(QString::fromLatin1(typed));
                emit p.F_Expr->returnPressed();
                // One bad coefficient refuses the whole list and the box goes back to the last
                // valid one. No part of the typed list is taken over.
                EXPECT_EQ(p.F_Expr->text(), "0,1");
            }
            // The coefficients are named from p0 on. "1e400" is a list of one, so the refused
            // number is p0.
            EXPECT_EQ(p.F_Note->text(), "p0 \"1e400\" refused: too large");
            // Copied while the form is open, as the check comes after it has closed.
            kept = p.coefficients;
            testkit::click(p.F_Cancel);
        });
        testkit::clickCell(g, gridRow(g, QStringLiteral("Dimension")), 1);
        testkit::click(f.F_Cancel);
    }));
    EXPECT_EQ(kept, (std::vector<double>{0, 1}));
}

// The coefficients show as plain decimal texts with every digit they hold: typed, shown, then the box edited
// again by keys to the focused box, they read back as the same numbers.
// A state file path or a string value longer than the component's record keeps (60 and 100 letters) is
// refused by a message naming the limit, never stored cut short (a path cut short names another file); what
// fits is stored whole and reaches the model line, the string under the keyword the dialog shows it by.
TEST_F(SpiceDialogs, AStateFileOrStringLongerThanItsRecordIsRefusedAndWhatFitsReachesTheNetlist) {
    // The shipped profiles give no model a file or a string parameter: the digital source's two rows are
    // made so here, and put back after.
    auto& defs = sd::ProfileTables().ModelParamDefs;
    // The digital source is found by name and not by a fixed place, so the test holds when kinds
    // are added to the profiles. A missing kind fails the assertion before its parameters are
    // used.
    const auto kind =
        std::find_if(sd::ProfileTables().ModelKinds.begin(), sd::ProfileTables().ModelKinds.end(),
                     [](const sm::ModelKindRec& k) { return k.Name.trimmed() == u"d_source"; });
    ASSERT_NE(kind, sd::ProfileTables().ModelKinds.end());
    // The first parameter is numbered from 1, while the vector counts from 0. The kind's first two
    // definitions are the ones changed, so both indices are checked against the size.
    const size_t first = size_t(kind->FirstParam) - 1;
    ASSERT_LT(first + 1, defs.size());
    const int32_t fileType = defs[first].Type, stringType = defs[first + 1].Type;
    defs[first].Type = 4;
    defs[first + 1].Type = 8;
    // Restores the two types when the test function is left, also through a failed ASSERT. The
    // tables are shared by the suite, so types left changed would alter other tests.
    struct PutBack {
        std::vector<sm::ModelParamRec>& d;
        size_t at;
        int32_t a, b;
        ~PutBack() { d[at].Type = a, d[at + 1].Type = b; }
    } putBack{defs, first, fileType, stringType};

    // The test's own folder may have a long path, which could push even a short file name past 60
    // letters. This template gives /tmp/sf- with six letters, and with /vec.txt the path has 22.
    QTemporaryDir shortDir(QStringLiteral("/tmp/sf-XXXXXX"));
    ASSERT_TRUE(shortDir.isValid());
    const QString fits = writeFileAt(shortDir.filePath(QStringLiteral("vec.txt")));
    ASSERT_LE(fits.size(), 60);
    // The folder's name alone has 64 letters, so the path is past the limit wherever the test's
    // folder lies.
    const QString longFolder = dir.filePath(QString(64, u'f'));
    ASSERT_TRUE(QDir().mkpath(longFolder));
    const QString tooLong = writeFileAt(longFolder + QStringLiteral("/vec.txt"));
    // One letter more than the record of 100 holds, so the refusal is tested right at the limit.
    const QString longValue(101, u'v'), value = QStringLiteral("abc");

    const int32_t d = N_CreateNet(0, 5, "D");
    const int32_t u1 = comp("U1", symbol("DSRC", "A,d_source,", 1), {d});
    ElementEdit ed;
    ASSERT_TRUE(edit(u1, ed, [&](SPICIPED& f) {
        script.onModalForm(QStringLiteral("SPICMPED"), [&](QWidget& w) {
            auto& mp = dynamic_cast<SPICMPED&>(w);
            QApplication::processEvents();
            forms::O2kGrid& g = *mp.F_Params;
            const int fileRow = gridRow(g, QStringLiteral("Input file")),
                      stringRow = gridRow(g, QStringLiteral("Input load"));
            // The answers are queued in the order of the user's steps: the file is chosen, then
            // the box about its length appears. Both are set before the click, because the click
            // runs through the two of them.
            script.onFileDialog().answer(tooLong);
            script.onMessageBox(containing(QStringLiteral("keeps at most 60 characters")))
                .answer(ui::Answer::OK);
            testkit::clickCell(g, fileRow, 1);
            EXPECT_TRUE(mp.file.StateFile.trimmed().isEmpty()) << mp.file.StateFile.toStdString();
            script.onFileDialog().answer(fits);
            testkit::clickCell(g, fileRow, 1);
            EXPECT_EQ(mp.file.StateFile, fits);
            script.onInputBox().answer(longValue);
            script.onMessageBox(containing(QStringLiteral("keeps at most 100 characters")))
                .answer(ui::Answer::OK);
            testkit::clickCell(g, stringRow, 1);
            // The refused string leaves no entry at all, not even one cut to the limit.
            EXPECT_TRUE(mp.strings.empty());
            script.onInputBox().answer(value);
            testkit::clickCell(g, stringRow, 1);
            testkit::click(mp.F_Accept);
        });
        testkit::clickCell(*f.F_Params, 1, 1);
        testkit::click(f.F_Accept);
    }));
    // Nothing may be left in the queue. This proves that both boxes about the limits really
    // appeared, since an answer not asked for would still be waiting.
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u'\n').toStdString();
    int32_t status = 1;
    sm::StateFileRecord file;
    sd::ReadModelFile(status, u1, file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(file.StateFile.trimmed(), fits);
    std::vector<sm::MStringEntry> strings;
    sd::ReadModelString(status, u1, strings);
    // One entry and not two: the refused string was not stored next to the accepted one.
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].Text.trimmed(), value);
    const QString text = netlist();
    // The model line has the file under its own keyword, with the path whole. The letter case is
    // left out of the comparison.
    EXPECT_TRUE(text.contains(QStringLiteral("input_file=") + fits, Qt::CaseInsensitive))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("input_load=") + value, Qt::CaseInsensitive))
        << text.toStdString();
}

// The expression box of a behavioural source takes no more letters than the element record keeps (100):
// the letters typed past them are not taken, so what the box shows when Enter is pressed is what is stored
// and what the netlist line gets.
TEST_F(SpiceDialogs, TheExpressionBoxTakesNoMoreThanTheRecordKeeps) {
    const int32_t b1 = comp("B1", symbol("BSRC", "B,,", 2), {N_CreateNet(0, 5, "A"), ground});
    QString typed = QStringLiteral("V=");
    while (typed.size() < 120) typed += QStringLiteral("1+");
    // The loop ends at 120 letters, the two of "V=" and 59 times "1+", and this digit makes 121.
    // The last 21 must not be taken by the box.
    typed += u'1';
    QString shown;
    ElementEdit e;
    ASSERT_TRUE(edit(b1, e, [&](SPICIPED& f) {
        // The form needs the keyboard focus, as the keys below go to whichever widget has it; the
        // assertion on the focused widget checks that the click on the row led there.
        f.activateWindow();
        testkit::clickCell(*f.F_Params, gridRow(*f.F_Params, QStringLiteral("Expression")), 1);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), f.F_Expr.data());
        QTest::keyClicks(QApplication::focusWidget(), typed);
        // Read before Enter is pressed, so it is the text the user saw when deciding to take it.
        // The stored record and the netlist are compared with this copy.
        shown = f.F_Expr->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        testkit::click(f.F_Accept);
    }));
    EXPECT_EQ(shown, typed.left(100));
    int32_t status = 1;
    QString stored;
    sd::ReadElementRecord(status, b1, stored);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(stored.trimmed(), shown);
    EXPECT_TRUE(netlist().contains(shown)) << netlist().toStdString();
}

// Each list is entered with real keys, then the text shown and the numbers held are noted
// together. The second and fourth steps add to the shown text, so the numbers have to survive
// being shown and read again.
TEST_F(SpiceDialogs, PolynomialCoefficientsShowEveryDigitAndReadBackTheSame) {
    const int32_t esym = symbol("EPOLY", "E,POLY,", 2);
    const int32_t b = N_CreateNet(0, 5, "B");
    const int32_t e1 = comp("E1", esym, {b, ground});
    ElementEdit ee;
    std::vector<std::pair<QString, std::vector<double>>> seen;
    EXPECT_FALSE(edit(e1, ee, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        script.onModalForm(QStringLiteral("SPICPOLY"), [&](QWidget& w) {
            auto& p = dynamic_cast<SPICPOLY&>(w);
            QApplication::processEvents();
            // Types into a box the way a user does: click, then either select the whole text with
            // Ctrl+A to replace it or go to its end to add to it, then Enter. The flag chooses
            // between the two.
            auto type = [&](QLineEdit* box, const QString& keys, bool replace) {
                QTest::mouseClick(box, Qt::LeftButton);
                ASSERT_EQ(QApplication::focusWidget(), box);
                QTest::keyClick(QApplication::focusWidget(), replace ? Qt::Key_A : Qt::Key_End,
                                replace ? Qt::ControlModifier : Qt::NoModifier);
                QTest::keyClicks(QApplication::focusWidget(), keys);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            };
            // The coefficient box is disabled until there is a dimension, so this comes first.
            type(p.F_Dim, QStringLiteral("1"), true);
            ASSERT_TRUE(p.F_Expr->isEnabled());
            type(p.F_Expr, QStringLiteral("1234567,0.1234567,-2.5"), true);
            seen.emplace_back(p.F_Expr->text(), p.coefficients);
            // The comma goes on with the text as the box shows it: the whole line is read again,
            // so a digit lost in showing would change 0.1234567 here.
            type(p.F_Expr, QStringLiteral(",2"), false);
            seen.emplace_back(p.F_Expr->text(), p.coefficients);
            // A small number is shown without an exponent: 1e-7 appears as 0.0000001.
            type(p.F_Expr, QStringLiteral("1e-7,12345678.9"), true);
            seen.emplace_back(p.F_Expr->text(), p.coefficients);
            type(p.F_Expr, QStringLiteral(",0"), false);
            seen.emplace_back(p.F_Expr->text(), p.coefficients);
            testkit::click(p.F_Cancel);
        });
        testkit::clickCell(g, gridRow(g, QStringLiteral("Dimension")), 1);
        testkit::click(f.F_Cancel);
    }));
    const std::vector<std::pair<QString, std::vector<double>>> want = {
        {"1234567,0.1234567,-2.5", {1234567, 0.1234567, -2.5}},
        {"1234567,0.1234567,-2.5,2", {1234567, 0.1234567, -2.5, 2}},
        {"0.0000001,12345678.9", {1e-7, 12345678.9}},
        {"0.0000001,12345678.9,0", {1e-7, 12345678.9, 0}},
    };
    // The numbers are compared exactly, with no tolerance, along with the texts.
    EXPECT_EQ(seen, want);
}

// Runs through the repeat count of PWL, which decides how many time and value rows there are, then
// through a file without a usable pair and the two answers to Unselect. The stored record is
// looked for after each part.
TEST_F(SpiceDialogs, FunctionRepeatsZerosUnselectAndAnEmptyValuesFile) {
    const int32_t vsym = symbol("VSRC", "V,,", 2);
    const int32_t v1 = comp("V1", vsym, {N_CreateNet(0, 5, "A"), ground});
    const QString empty = writeFile(QStringLiteral("empty.pwl"), "time,\nnothing here\n");
    script.onFileDialog().answer(empty);
    script.onMessageBox(containing(QStringLiteral("No time/value pairs read from file: ") + empty))
        .answer(ui::Answer::OK);
    ElementEdit e;
    ASSERT_TRUE(editFunction(v1, e, [&](SPICFPED& f) {
        f.F_BrowseList->setListIndex(functionIndex(*f.F_BrowseList, QStringLiteral("PWL")));
        forms::O2kGrid& g = *f.F_Params;
        f.F_Repeats->setText(QStringLiteral("3"));
        emit f.F_Repeats->returnPressed();
        // Three groups of time and value make six rows under the header.
        EXPECT_EQ(g.Rows(), 7);
        testkit::simulateEdit(g, 5, 1, "7");  // group 3, time
        f.F_Repeats->setText(QStringLiteral("2"));
        emit f.F_Repeats->returnPressed();
        // Two groups are four values; the third group, with the 7 typed into it, is dropped.
        EXPECT_EQ(f.rows.size(), 4u);  // the last group went
        f.F_Repeats->setText(QStringLiteral("3"));
        emit f.F_Repeats->returnPressed();
        // Index 4 is the time of group 3, where the 7 had been. The group is made new and the old
        // number is not brought back.
        EXPECT_DOUBLE_EQ(f.rows[4].Value, 0);  // and comes back empty
        f.F_Repeats->setText(QStringLiteral("2001"));
        emit f.F_Repeats->returnPressed();
        // A count past the limit is not cut down to the limit: the box goes back to the count in
        // force before.
        EXPECT_EQ(f.F_Repeats->text(), "3");  // above the limit: the old count
        f.F_Repeats->setText(QStringLiteral("0"));
        emit f.F_Repeats->returnPressed();
        // Zero is raised to 1, as a function that repeats keeps at least one group; compare the
        // count above the limit, which is turned down.
        EXPECT_EQ(f.F_Repeats->text(), "1");
        // Typed as a person types: the count is the number the text begins with.
        testkit::typeInto(f.F_Repeats, QStringLiteral("2 pairs"));
        testkit::pressKey(f.F_Repeats, 13);
        EXPECT_EQ(f.F_Repeats->text(), "2");
        EXPECT_EQ(f.rows.size(), 4u);
        f.F_Repeats->setText(QStringLiteral("1"));
        emit f.F_Repeats->returnPressed();
        testkit::click(f.F_FileLoad);  // the file holds no pair: said, defaults kept
        // One group with two values is what the dialog had before the file was loaded, and the
        // failed load leaves it so.
        EXPECT_EQ(f.rows.size(), 2u);
        testkit::click(f.F_Accept);  // every value 0
    }));
    // The values were accepted, but a function made of zeros alone counts as none, so the state is
    // the same as after Unselect.
    EXPECT_EQ(e.FunctionState, -1);
    EXPECT_EQ(OM_FindName(O_GetFileMap(C_Component(v1)), "!SFN"), 0);

    // A stored function and Unselect: the record goes on Accept; No keeps the dialog open.
    e.Function.Code = QStringLiteral("SIN");
    int32_t status = 1;
    sd::LoadFunctionDefaults(status, sd::ProfileTables(), e.Function, e.FunctionRows);
    // The second value is made nonzero, as a function of zeros would not be stored and there would
    // be nothing to unselect.
    e.FunctionRows[1].Value = 2;
    e.FunctionState = 2;
    ASSERT_TRUE(WriteElementRecords(e).empty());
    ASSERT_NE(OM_FindName(O_GetFileMap(C_Component(v1)), "!SFN"), 0);
    // The two answers are used in order, the first press of Unselect getting No and the second
    // Yes.
    script.onMessageBox(containing(QStringLiteral("Sure to unselect this source function?")))
        .answer(ui::Answer::No);
    script.onMessageBox(containing(QStringLiteral("Sure to unselect this source function?")))
        .answer(ui::Answer::Yes);
    ElementEdit e2;
    ASSERT_TRUE(editFunction(v1, e2, [&](SPICFPED& f) {
        EXPECT_TRUE(f.F_CurPan->isVisibleTo(&f));
        EXPECT_EQ(f.F_CurrentF->text(), "SIN");
        testkit::click(f.F_Unselect);
        EXPECT_FALSE(f.isUnloaded());
        // The answer Yes closes the function dialog by itself, so no click on its Accept follows.
        // The element dialog is then accepted by editFunction, and that deletes the record.
        testkit::click(f.F_Unselect);
    }));
    EXPECT_EQ(e2.FunctionState, -1);
    EXPECT_EQ(OM_FindName(O_GetFileMap(C_Component(v1)), "!SFN"), 0);
}

TEST_F(SpiceDialogs, PwlValuesFileTakesAtMostTheLimitOfPairs) {
    QByteArray text;
    // Five hundred lines more than the limit, with times that count up from 0, so none of them is
    // dropped for going back in time.
    for (int k = 0; k < kMaxFunctionRepeats + 500; ++k) text += QByteArray::number(k) + ",1\n";
    std::vector<std::pair<double, double>> pairs;
    ASSERT_TRUE(ReadPwlPairs(writeFile(QStringLiteral("long.pwl"), text), pairs));
    ASSERT_EQ(static_cast<int>(pairs.size()), kMaxFunctionRepeats);
    // The last time kept is one less than the limit. The first pairs of the file are the ones
    // taken and the rest is cut off.
    EXPECT_DOUBLE_EQ(pairs.back().first, kMaxFunctionRepeats - 1);
    EXPECT_FALSE(ReadPwlPairs(dir.filePath(QStringLiteral("missing.pwl")), pairs));
    // A negative first time is going back from 0.
    ASSERT_TRUE(ReadPwlPairs(writeFile(QStringLiteral("neg.pwl"), "-1,3\n0,1\n1,2\n0.5,9\n"), pairs));
    // Two of the four lines are left: -1 lies before the start at 0, and 0.5 comes after 1. The
    // pairs 0,1 and 1,2 remain.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_DOUBLE_EQ(pairs[0].second, 1);
}

// A values file the user picks is opened without blocking and read up to a bound: a name that is no regular
// file, or a file too large, is refused with a box naming it and the reason; a line of megabytes without an
// end is skipped without being held, and the pairs after it are read.
TEST_F(SpiceDialogs, PwlValuesFileThatIsNoFileOrTooLargeIsRefusedWithItsName) {
    const int32_t vsym = symbol("VSRC", "V,,", 2);
    const int32_t v1 = comp("V1", vsym, {N_CreateNet(0, 5, "A"), ground});
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    ASSERT_TRUE(QDir().mkpath(scratch));
    // Opens the function dialog, loads the given file for PWL, lets the caller check the result
    // and cancels. The file answer is queued first; a box about the file has to be queued by the
    // caller before this is called.
    auto load = [&](const QString& path, std::function<void(SPICFPED&)> check) {
        script.onFileDialog().answer(path);
        ElementEdit e;
        ASSERT_TRUE(editFunction(v1, e, [&](SPICFPED& f) {
            f.F_BrowseList->setListIndex(functionIndex(*f.F_BrowseList, QStringLiteral("PWL")));
            testkit::click(f.F_FileLoad);
            check(f);
            testkit::click(f.F_Cancel);
        }));
    };
    const QString planted = dir.filePath(QStringLiteral("planted.pwl"));
    // Goes through the kinds of things that can stand where a file is expected, each planted under
    // the same name. A kind that cannot be made on this system is skipped.
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        if (!t.plant(planted)) continue;
        // A link to a regular file is read as that file; everything else is refused.
        const bool readable = QFileInfo(planted).isFile();
        if (!readable)
            script.onMessageBox(containing(QStringLiteral("Can't read file: ") + planted))
                .answer(ui::Answer::OK);
        else
            script.onMessageBox(containing(QStringLiteral("No time/value pairs read from file: ")))
                .answer(ui::Answer::OK);
        // The rows stay at the one group of time and value that PWL starts with, whichever of the
        // two messages came.
        load(planted, [](SPICFPED& f) { EXPECT_EQ(f.rows.size(), 2u); });
        // Taken away so that the next kind can be planted under the same name.
        testkit::RemovePlanted(planted);
    }
    // Larger than the bound (a sparse file: nothing is written to the disk).
    const QString large = writeFile(QStringLiteral("large.pwl"), "0,1\n");
    // Exactly one byte past the bound. The first line is a valid pair, so the refusal can come
    // only from the size.
    ASSERT_TRUE(QFile::resize(large, kMaxPwlFileBytes + 1));
    std::vector<std::pair<double, double>> pairs;
    QString why;
    EXPECT_FALSE(ReadPwlPairs(large, pairs, &why));
    EXPECT_EQ(why, QStringLiteral("File too large"));
    script.onMessageBox(containing(QStringLiteral("Can't read file: ") + large)).answer(ui::Answer::OK);
    load(large, [](SPICFPED& f) { EXPECT_EQ(f.rows.size(), 2u); });
    // A line of 10 MB without an end among pairs: skipped, the pairs around it read.
    QByteArray text = "0,1\n";
    // 10 << 20 is 10,485,760 digits in a single line. It has no comma, so it is no pair, and the
    // reader has to get past it to the lines that follow.
    text += QByteArray(10 << 20, '7');
    text += "\n1m,2\n2m,3";
    const QString longLine = writeFile(QStringLiteral("longline.pwl"), text);
    ASSERT_TRUE(ReadPwlPairs(longLine, pairs, &why));
    // Three pairs: 0,1 before the long line, then 1m,2 and 2m,3. The last line has no line end and
    // is still read.
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_DOUBLE_EQ(pairs[1].first, 1e-3);
    EXPECT_DOUBLE_EQ(pairs[2].second, 3);
    load(longLine, [](SPICFPED& f) { EXPECT_EQ(f.F_Repeats->text(), "3"); });
}

// A source whose voltage depends on two others. The test builds it in the polynomial dialog, once
// left incomplete and once completed, and follows it to the stored record, the POLY line and the
// simulated voltage.
TEST_F(SpiceDialogs, TwoDimensionPolynomialSourceRunsInNgspice) {
    const int32_t vsym = symbol("VSRC", "V,,", 2), rsym = symbol("RES", "R,,", 2),
                  esym = symbol("EPOLY", "E,POLY,", 2);
    const int32_t a = N_CreateNet(0, 5, "A"), b = N_CreateNet(0, 5, "B"), out = N_CreateNet(0, 5, "OUT");
    const int32_t v1 = comp("V1", vsym, {a, ground}), v2 = comp("V2", vsym, {b, ground}),
                  r1 = comp("R1", rsym, {out, ground}), e1 = comp("E1", esym, {out, ground});
    sd::GroundNet() = ground;
    for (auto [c, value] : {std::pair{v1, 2.0}, std::pair{v2, 3.0}, std::pair{r1, 1000.0}}) {
        ElementEdit ev;
        ASSERT_TRUE(LoadElementData(c, ev));
        ev.InstParamRows[0].Value = value;
        ev.InstParamRows[0].Mark = sm::kMarkAlwaysWrite;
        ASSERT_TRUE(WriteElementRecords(ev).empty());
    }
    // Chooses a list entry by its full text. The failure is recorded when there is none, and the
    // selection then stays as it was.
    auto pick = [](forms::ListBox& l, const QString& name) {
        for (int i = 0; i < l.ListCount(); ++i)
            if (l.List(i) == name) return l.setListIndex(i);
        ADD_FAILURE() << "no entry " << name.toStdString();
    };
    ElementEdit e;
    ASSERT_TRUE(edit(e1, e, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        const int row = gridRow(g, QStringLiteral("Dimension"));
        EXPECT_EQ(g.TextMatrix(row, 1), "Linear ");
        // First an incomplete polynomial: the row stays linear.
        script.onModalForm(QStringLiteral("SPICPOLY"), [&](QWidget& w) {
            auto& p = dynamic_cast<SPICPOLY&>(w);
            EXPECT_EQ(p.windowTitle(), "Set Polynomial (Voltage Controlled Source)");
            EXPECT_FALSE(p.F_Params->isEnabled());  // dimension 0
            p.F_Dim->setText(QStringLiteral("1"));
            emit p.F_Dim->returnPressed();
            // A control node not yet chosen shows an empty name and net 0.
            EXPECT_EQ(p.F_Params->TextMatrix(1, 1), " [0]");
            pick(*p.F_Netlist, QStringLiteral("A"));
            // Filling a cell takes two steps: a net is chosen in the list, then a click on the
            // cell puts it there. The chosen net stays selected, so one choice can fill several
            // cells, as SPL0 does below.
            testkit::clickCell(*p.F_Params, 1, 1);
            testkit::click(p.F_Accept);  // no negative node
        });
        testkit::clickCell(g, row, 1);
        EXPECT_EQ(g.TextMatrix(row, 1), "Linear ");
        // Accept with a node missing leaves the source linear: the state stays 0 and the row keeps
        // its old text.
        EXPECT_EQ(e.PolyState, 0);
        script.onModalForm(QStringLiteral("SPICPOLY"), [&](QWidget& w) {
            auto& p = dynamic_cast<SPICPOLY&>(w);
            p.F_Dim->setText(QStringLiteral("-40"));  // the absolute value, at most 16
            emit p.F_Dim->returnPressed();
            // The sign is dropped first and the size cut afterwards: -40 becomes 40 and then 16.
            EXPECT_EQ(p.F_Dim->text(), "16");
            p.F_Dim->setText(QStringLiteral("2"));
            emit p.F_Dim->returnPressed();
            // Two controls and the header. Reducing the dimension from 16 removes the other rows.
            EXPECT_EQ(p.F_Params->Rows(), 3);
            // A blank between two numbers is no dimension: the two rows stay, and the note says why.
            p.F_Dim->setText(QStringLiteral("1 2"));
            emit p.F_Dim->returnPressed();
            EXPECT_EQ(p.F_Dim->text(), "2");
            EXPECT_EQ(p.F_Params->Rows(), 3);
            EXPECT_EQ(p.F_Note->text(),
                      "Dimension \"1 2\" refused: \"2\" after the number is no unit or scale");
            pick(*p.F_Netlist, QStringLiteral("A"));
            testkit::clickCell(*p.F_Params, 1, 1);
            pick(*p.F_Netlist, QStringLiteral("B"));
            testkit::clickCell(*p.F_Params, 2, 1);
            pick(*p.F_Netlist, QStringLiteral("SPL0"));
            testkit::clickCell(*p.F_Params, 1, 2);
            testkit::clickCell(*p.F_Params, 2, 2);
            EXPECT_EQ(p.F_Params->TextMatrix(2, 2), "SPL0 [0]");
            EXPECT_EQ(p.F_Params->TextMatrix(1, 1), QStringLiteral("A [%1]").arg(a));
            // "0 2" is one coefficient the check and the store once read apart (0 and 2): refused, never
            // written as a constant source of 2.
            p.F_Expr->setText(QStringLiteral("0 2"));
            emit p.F_Expr->returnPressed();
            EXPECT_EQ(p.F_Note->text(), "p0 \"0 2\" refused: \"2\" after the number is no unit or scale");
            // The refused text leaves the list empty, so neither the 0 nor the 2 has been taken.
            EXPECT_TRUE(p.coefficients.empty());
            p.F_Expr->setText(QStringLiteral("0, 1,1"));
            emit p.F_Expr->returnPressed();
            // The blank typed after the first comma is gone: the box shows the list as it is held.
            EXPECT_EQ(p.F_Expr->text(), "0,1,1");
            testkit::click(p.F_Accept);
        });
        testkit::clickCell(g, row, 1);
        EXPECT_EQ(g.TextMatrix(row, 1), "Nonlinear ");
        EXPECT_EQ(g.Rows(), row + 1);  // the rows below a nonlinear polynomial go
        testkit::click(f.F_Accept);
    }));
    EXPECT_EQ(e.PolyState, 1);
    PolyHead head;
    std::vector<PolyControl> controls;
    std::vector<double> coefficients;
    int32_t status = 1;
    // Read back from the component, so the checks that follow are on the stored polynomial and not
    // on the struct the dialog edited.
    sd::ReadPolySource(status, e1, head, controls, coefficients);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(controls.size(), 2u);
    // The kind 7 goes with the voltage-controlled source; the test of the current-controlled one
    // sets 8.
    EXPECT_EQ(head.Kind, 7);
    EXPECT_EQ(coefficients, (std::vector<double>{0, 1, 1}));
    const QString text = netlist();
    // Two controls with their node pairs, net A against ground and net B against ground, and then
    // the coefficients 0 1 1. Ground is written as 0.
    EXPECT_TRUE(text.contains(QStringLiteral("POLY(2) %1 0 %2 0 0 1 1").arg(a).arg(b))) << text.toStdString();
    const std::string node = std::to_string(out);
    const auto v = spicetest::runNetlist(text, "op", {node});
    ASSERT_TRUE(v.count(node));
    // The two sources are 2 V and 3 V, which gives 0 + 2 + 3 = 5.
    EXPECT_NEAR(v.at(node).real.at(0), 5, 1e-9);  // 0 + 1 * V(A) + 1 * V(B)
}

// The controls of this kind are currents, taken through voltage sources, so the dialog offers a
// list of sources in place of the nets and an entry needs one choice where a voltage needs two
// nodes.
TEST_F(SpiceDialogs, CurrentControlledPolynomialPicksVoltageSources) {
    const int32_t vsym = symbol("VSRC", "V,,", 2), fsym = symbol("FPOLY", "F,POLY,", 2);
    const int32_t a = N_CreateNet(0, 5, "A");
    const int32_t v1 = comp("V1", vsym, {a, ground}), f1 = comp("F1", fsym, {a, ground});
    ElementEdit e;
    ASSERT_TRUE(LoadElementData(f1, e));
    // Set by hand because the polynomial dialog is opened directly, without the element dialog.
    // The kind decides which title and which list the form shows.
    e.Poly.Kind = 8;
    script.onModalForm(QStringLiteral("SPICPOLY"), [&](QWidget& w) {
        auto& p = dynamic_cast<SPICPOLY&>(w);
        QApplication::processEvents();
        EXPECT_EQ(p.windowTitle(), "Set Polynomial (Current Controlled Source)");
        EXPECT_FALSE(p.F_Netlist->isVisibleTo(&p));
        ASSERT_EQ(p.F_SourceList->ListCount(), 1);
        EXPECT_EQ(p.F_SourceList->List(0), QStringLiteral("V1 [V%1]").arg(v1));
        p.F_Dim->setText(QStringLiteral("1"));
        emit p.F_Dim->returnPressed();
        testkit::clickCell(*p.F_Params, 1, 1);  // nothing picked: stays unset
        EXPECT_EQ(p.F_Params->TextMatrix(1, 1), "");
        p.F_SourceList->setListIndex(0);
        testkit::clickCell(*p.F_Params, 1, 1);
        EXPECT_EQ(p.F_Params->TextMatrix(1, 1), QStringLiteral("V1 [V%1]").arg(v1));
        testkit::click(p.F_Accept);  // a current-controlled entry needs only its source
    });
    EXPECT_TRUE(EditPolynomial(ctx, m, e));
    EXPECT_EQ(e.PolyState, 1);
    ASSERT_EQ(e.PolyControls.size(), 1u);
    // What is kept is the component id of the source and not its name or its place in the list.
    EXPECT_EQ(e.PolyControls[0].First, v1);
}

}  // namespace
}  // namespace oxl::spice::testing

namespace oxl::spice::testing {
namespace {

// A path may use slashes, backslashes or a drive letter with a colon, and the name begins after
// the last of them. The extension is cut off in either letter case, and a folder that itself ends
// in .sbc is not mistaken for it.
TEST(SpiceSaveNames, SubcircuitNameIsTheBaseNameAndTheExtensionEndsTheName) {
    for (const char* p :
         {"C:\\WORK\\AMP.SBC", "D:AMP.SBC", "AMP.SBC", "/tmp/x/AMP.sbc", "/tmp/a.sbc/AMP.SBC"})
        EXPECT_EQ(SubcircuitNameOfPath(QString::fromLatin1(p)), "AMP") << p;
    // The name keeps the letter case of the file's name.
    EXPECT_EQ(SubcircuitNameOfPath(QStringLiteral("/tmp/x/amp.sbc")), "amp");
    EXPECT_EQ(SubcircuitNameOfPath(QStringLiteral("/Work/Amp.Sbc")), "Amp");
    // Kind 0 is a circuit with .cir and kind 1 a subcircuit with .sbc, in either letter case. The
    // extension has to be the end of the path, so "a.CIR.txt" fails, and it needs a name in front,
    // so "/w/.CIR" and "C:.CIR" fail as well.
    const struct {
        const char* path;
        int32_t kind;
        bool ok;
    } cases[] = {{"/w/Amp.cir", 0, true},  {"/w/AMP.CIR", 0, true},  {"/w/a.CIR.txt", 0, false},
                 {"/w/.CIR", 0, false},    {"C:.CIR", 0, false},     {"/w/amp.sbc", 1, true},
                 {"/w/amp.cir", 1, false}, {"/w/amp.sbc", 0, false}, {"D:AMP.SBC", 1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(HasSaveExtension(QString::fromLatin1(c.path), c.kind), c.ok) << c.path;
}

// Adds a work folder and an empty subcircuit folder inside the test's own folder, so saved
// circuits, subcircuits and the index are written there. The base setup runs first, as it fills
// the same folder set with the model folder.
class SpiceSaveTest : public SpiceDialogs {
protected:
    void SetUp() override {
        SpiceDialogs::SetUp();
        sd::Folders().Work = dir.path();
        QDir(dir.path()).mkdir(QStringLiteral("SBK"));
        sd::Folders().Subcircuits = dir.filePath(QStringLiteral("SBK"));
    }
    // Stores a component's first instance value without opening a dialog; for the sources and
    // resistors used here that is the volts or ohms.
    void value(int32_t c, double v) {
        ElementEdit e;
        ASSERT_TRUE(LoadElementData(c, e));
        e.InstParamRows[0].Value = v;
        e.InstParamRows[0].Mark = sm::kMarkAlwaysWrite;
        ASSERT_TRUE(WriteElementRecords(e).empty());
    }
    // Reads a saved file byte for letter as Latin-1. A file that cannot be opened gives an empty
    // text, so callers that need content check for that first.
    static QString fileText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// A divider is saved through the save dialog and the file itself is run, which shows that the text
// on the disk is complete. Two saves that must write nothing follow.
TEST_F(SpiceSaveTest, SaveAsCircuitWritesTheNetlistNgspiceRuns) {
    const int32_t vsym = symbol("VSRC", "V,,", 2), rsym = symbol("RES", "R,,", 2);
    const int32_t in = N_CreateNet(0, 5, "IN"), out = N_CreateNet(0, 5, "OUT");
    value(comp("V1", vsym, {in, ground}), 6);
    value(comp("R1", rsym, {in, out}), 2000);
    value(comp("R2", rsym, {out, ground}), 1000);
    m.DesignName = QStringLiteral("DIVDEMO");
    const QString path = dir.filePath(QStringLiteral("Divider.cir"));
    // The file dialog is expected to suggest the design's name with .CIR, but the answer gives
    // another name. The file has to go where the answer says.
    script.onFileDialog(containing(QStringLiteral("DIVDEMO.CIR"))).answer(path);
    script.onModalForm(QStringLiteral("SPICSAVE"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICSAVE&>(w);
        QApplication::processEvents();
        EXPECT_EQ(f.windowTitle(), "Saving OxSpice Circuit File");
        EXPECT_EQ(f.F_File->toolTip(), path);  // whole in the tip, the letter case kept
        f.F_OutComment->setText(QStringLiteral("Divider by three"));
        testkit::click(f.F_Accept);
    });
    ASSERT_TRUE(SaveNetlistAs(ctx, m, 0));
    const QString text = fileText(path);
    ASSERT_FALSE(text.isEmpty());
    // The comment becomes the first line of the file, which SPICE takes as the title. The lines
    // end with carriage return and line feed.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Divider by three\r\n"))) << text.toStdString();
    const std::string node = std::to_string(out);
    const auto v = spicetest::runNetlist(text, "op", {node});
    ASSERT_TRUE(v.count(node));
    // 6 V over 2000 and 1000 ohms: 6 * 1000 / 3000 = 2 V at the middle.
    EXPECT_NEAR(v.at(node).real.at(0), 2, 1e-9);

    // A wrong extension is refused by name; a cancelled comment writes nothing.
    const QString wrong = dir.filePath(QStringLiteral("Divider.cir.txt"));
    script.onFileDialog().answer(wrong);
    script.onMessageBox(containing(QStringLiteral("Wrong File Extension: ") + wrong)).answer(ui::Answer::OK);
    EXPECT_FALSE(SaveNetlistAs(ctx, m, 0));
    const QString other = dir.filePath(QStringLiteral("other.CIR"));
    script.onFileDialog().answer(other);
    script.onModalForm(QStringLiteral("SPICSAVE"),
                       [&](QWidget& w) { testkit::click(dynamic_cast<SPICSAVE&>(w).F_Cancel); });
    EXPECT_FALSE(SaveNetlistAs(ctx, m, 0));
    // The file name had been chosen and accepted before the comment was cancelled, and still no
    // file may be left, not even an empty one.
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_FALSE(QFile::exists(wrong));
}

// The circuit file is written in 8-bit letters: a comment with letters it has none for ("R=10Ω") is refused
// with a box naming them and the dialog stays; a Windows-1252 comment ("Prüfung €") is written as typed.
TEST_F(SpiceSaveTest, ACommentWithLettersTheFileCannotKeepIsRefusedByName) {
    const int32_t vsym = symbol("VSRC", "V,,", 2), rsym = symbol("RES", "R,,", 2);
    const int32_t in = N_CreateNet(0, 5, "IN");
    value(comp("V1", vsym, {in, ground}), 1);
    value(comp("R1", rsym, {in, ground}), 10);
    m.DesignName = QStringLiteral("OHM");
    const QString path = dir.filePath(QStringLiteral("Ohm.cir"));
    script.onFileDialog(containing(QStringLiteral("OHM.CIR"))).answer(path);
    bool stayed = false;
    script.onModalForm(QStringLiteral("SPICSAVE"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICSAVE&>(w);
        QApplication::processEvents();
        // Queued inside the handler, just ahead of the click that brings it up. The first letter
        // the file cannot hold is the ohm sign, and the box has to name it.
        script.onMessageBox(containing(QStringLiteral("cannot keep these letters: \u03a9")))
            .answer(ui::Answer::OK);
        f.F_OutComment->setText(QStringLiteral("R=10\u03a9"));
        testkit::click(f.F_Accept);
        // Noted between the two presses of Accept, as it can be seen only while the dialog is
        // open; it is checked after the save.
        stayed = f.isVisible() && !f.isUnloaded();
        f.F_OutComment->setText(QStringLiteral("Pr\u00fcfung \u20ac"));
        testkit::click(f.F_Accept);
    });
    ASSERT_TRUE(SaveNetlistAs(ctx, m, 0));
    EXPECT_TRUE(stayed);
    // The raw bytes are compared, as a conversion to text would hide which code page was used: in
    // Windows-1252 the letter u with two dots is 0xFC and the euro sign 0x80.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text is split in two because a hex escape takes in as many hex digits as follow: written
    // in one piece, the f after \xfc would become part of the number.
    EXPECT_TRUE(
        file.readAll().startsWith("Pr\xfc"
                                  "fung \x80\r\n"));
}

TEST_F(SpiceSaveTest, AMissingLibrarySubcircuitIsToldAndTheCircuitStillSaved) {
    // The tag names the subcircuit, the word library and the family folder to look in. Here
    // neither the folder nor the file exists.
    const int32_t usym = symbol("SUB", "X,NOSUCH,library,OPAMPS", 3);
    const int32_t a = N_CreateNet(0, 5, "A");
    const int32_t u = comp("U1", usym, {a, a, ground});
    m.DesignName = QStringLiteral("MISSING");
    const QString path = dir.filePath(QStringLiteral("missing.cir"));
    script.onFileDialog(containing(QStringLiteral("MISSING.CIR"))).answer(path);
    script.onModalForm(QStringLiteral("SPICSAVE"),
                       [&](QWidget& w) { testkit::click(dynamic_cast<SPICSAVE&>(w).F_Accept); });
    script.onMessageBox(containing(QStringLiteral("Can't find or load subcircuit: NOSUCH")))
        .answer(ui::Answer::OK);
    ASSERT_TRUE(SaveNetlistAs(ctx, m, 0));
    const QString text = fileText(path);
    // The call line is still written, with its three nodes and the name, although there is no
    // definition to go with it. Pins 1 and 2 share net A and the third is ground, written as 0.
    const QString line = QStringLiteral("X%1 %2 %2 0 NOSUCH\r\n").arg(u).arg(a);
    EXPECT_TRUE(text.contains(line)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".SUBCKT"))) << text.toStdString();
}

// Keeps out a saved circuit losing a library subcircuit whose file is there because another one's file is
// missing: the missing one is told, OPAMP1 is copied into the file.
TEST_F(SpiceSaveTest, ASavedCircuitKeepsEveryLibrarySubcircuitWhoseFileIsThere) {
    // The shipped OPAMP1 is copied into the family folder of the test, so one of the two
    // subcircuits has its file and the other has not.
    ASSERT_TRUE(QDir(sd::Folders().Subcircuits).mkdir(QStringLiteral("OPAMPS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_SOURCE_DIR "/data/template/OXS_SBK/OPAMPS/OPAMP1.SBC"),
                            sd::Folders().Subcircuits + QStringLiteral("/OPAMPS/OPAMP1.SBC")));
    const int32_t a = N_CreateNet(0, 5, "A"), b = N_CreateNet(0, 5, "B");
    // The component with the missing file is placed first, so the search has to go on after a
    // failure to reach the second one.
    comp("U1", symbol("NOSYM", "X,NOSUCH,library,OPAMPS", 3), {a, b, ground});
    comp("U2", symbol("OPSYM", "X,OPAMP1,library,OPAMPS", 3), {a, b, b});
    m.DesignName = QStringLiteral("TWOSUBS");
    const QString path = dir.filePath(QStringLiteral("twosubs.cir"));
    script.onFileDialog(containing(QStringLiteral("TWOSUBS.CIR"))).answer(path);
    script.onModalForm(QStringLiteral("SPICSAVE"),
                       [&](QWidget& w) { testkit::click(dynamic_cast<SPICSAVE&>(w).F_Accept); });
    script.onMessageBox(containing(QStringLiteral("Can't find or load subcircuit: NOSUCH")))
        .answer(ui::Answer::OK);
    ASSERT_TRUE(SaveNetlistAs(ctx, m, 0));
    const QString text = fileText(path);
    // One definition and not none or two: the failure of the other subcircuit neither drops this
    // one nor has it written again.
    EXPECT_EQ(text.count(QStringLiteral(".SUBCKT OPAMP1")), 1) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(".SUBCKT NOSUCH"))) << text.toStdString();
}

// The subcircuit is named as the file is, letter case and all. The index upper-cases ASCII letters only, as
// the engine folds names, so a name beyond ASCII ("Teiler-\u00e4") is found by the index's spelling as by the
// file's; a circuit using both through its symbols' tags runs in ngspice.
TEST_F(SpiceSaveTest, SaveAsSubcircuitNamesItAfterTheFileAndTheIndexOffersIt) {
    // Without a subcircuit description nothing is asked.
    script.onMessageBox(containing(QStringLiteral("Subcircuit Nodes Vector no set"))).answer(ui::Answer::OK);
    EXPECT_FALSE(SaveNetlistAs(ctx, m, 1));

    const int32_t rsym = symbol("RES", "R,,", 2);
    const int32_t a = N_CreateNet(0, 5, "A");
    // The expected first line of the subcircuit file is built on these ids: ground is node 1 and
    // the input node 2, hence " 1 2" after the name.
    ASSERT_EQ(ground, 1);  // the port nets carry the ids of their node order
    ASSERT_EQ(a, 2);
    // An inner net of the subcircuit, which is not among its nodes. R1 and R2 meet here, so the
    // subcircuit is 2 k from the input to ground.
    const int32_t mid = N_CreateNet(0, 5, "MID");
    value(comp("R1", rsym, {a, mid}), 1000);
    value(comp("R2", rsym, {mid, ground}), 1000);
    int32_t status = 1;
    sd::SaveSubcircuitDesc(status, sd::SubcircuitDesc{0, QStringLiteral("HALF"), QStringLiteral("halves A")});
    ASSERT_EQ(status, 0);
    // The nodes are given in the order the subcircuit takes them, first ground and then the input.
    // The circuits below have to connect it in the same order.
    sd::SaveSubcircuitNodes(status,
                            {sd::SubcircuitNode{ground, QStringLiteral("G"), QStringLiteral("ground"), 0},
                             sd::SubcircuitNode{a, QStringLiteral("A"), QStringLiteral("input"), 0}});
    ASSERT_EQ(status, 0);
    // The name is the file's spelling and the code the one expected in the index. In the second
    // the letters of ASCII are raised and the a with two dots stays as it is.
    const struct {
        QString name, code;
    } names[] = {{QStringLiteral("Halfer"), QStringLiteral("HALFER")},
                 {QStringLiteral("Teiler-\u00e4"), QStringLiteral("TEILER-\u00e4")}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name.toStdString());
        const QString path = QDir(sd::Folders().Subcircuits).filePath(n.name + QStringLiteral(".sbc"));
        script.onFileDialog(containing(QStringLiteral("HALF.SBC"))).answer(path);
        script.onModalForm(QStringLiteral("SPICSAVE"), [&](QWidget& w) {
            auto& f = dynamic_cast<SPICSAVE&>(w);
            QApplication::processEvents();
            EXPECT_EQ(f.windowTitle(), "Saving OxSpice Subcircuit File");
            EXPECT_EQ(f.F_OutComment->text().trimmed(), "halves A");
            testkit::click(f.F_Accept);
        });
        // After a subcircuit is saved the program offers to build the index again; Yes is needed
        // for the new file to be found in it.
        script.onMessageBox(containing(QStringLiteral("Building Spice Subcircuit References ...?")))
            .answer(ui::Answer::Yes);
        ASSERT_TRUE(SaveNetlistAs(ctx, m, 1));
        const QString text = fileText(path);
        EXPECT_TRUE(text.startsWith(QStringLiteral(".SUBCKT ") + n.name + QStringLiteral(" 1 2\r\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(".ENDS ") + n.name)) << text.toStdString();
        std::vector<sd::SubcircuitIndexRec> index;
        sd::BuildSubcircuitIndex(status, sd::Folders().Subcircuits, false, index);
        ASSERT_EQ(status, 0);
        // Looks for the code in the engine's spelling. The file's own spelling would not be found
        // for "Halfer", whose code is in capitals.
        const auto rec = std::find_if(index.begin(), index.end(),
                                      [&](const sd::SubcircuitIndexRec& r) { return r.Code == n.code; });
        ASSERT_NE(rec, index.end()) << text.toStdString();
        EXPECT_EQ(rec->NodeCount, 2);
        // A circuit naming it by its index code and holding the file as saved runs it.
        const QString deck = QStringLiteral("uses it\r\nV1 9 0 4\r\nX1 0 9 ") + rec->Code +
                             QStringLiteral("\r\n") + text + QStringLiteral(".END\r\n");
        const auto v = spicetest::runNetlist(deck, "op", {"v1#branch"});
        ASSERT_TRUE(v.count("v1#branch")) << deck.toStdString();
        // 4 V over the 2 k of R1 and R2 is 2 mA. SPICE counts a source's current as positive when
        // it flows into the plus pin, so a source that delivers current shows a negative one.
        EXPECT_NEAR(v.at("v1#branch").real.at(0), -0.002, 1e-9);
    }
    // The index as written holds the codes as the engine folds them.
    QFile written(QDir(sd::Folders().Subcircuits).filePath(QStringLiteral("SUBCIR.IDX")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray idx = written.readAll();
    // In Latin-1 the small letter is 0xE4 and the capital 0xC4. The raw bytes show which of them
    // the index file holds.
    EXPECT_TRUE(idx.contains("TEILER-\xe4")) << idx.toStdString();
    EXPECT_FALSE(idx.contains("TEILER-\xc4")) << idx.toStdString();

    // A circuit using both through symbols tagged from the index, saved through its dialog: each subcircuit
    // halves its source's 4 V through 2 k.
    const int32_t vsym = symbol("VSRC", "V,,", 2);
    const int32_t in1 = N_CreateNet(0, 5, "IN1"), in2 = N_CreateNet(0, 5, "IN2");
    const int32_t v1 = comp("V1", vsym, {in1, ground}), v2 = comp("V2", vsym, {in2, ground});
    value(v1, 4);
    value(v2, 4);
    // The nets are in the order of the subcircuit's nodes: ground first, then the input. The tag
    // holds the code from the index and no family, as both files lie in the subcircuit folder
    // itself.
    comp("U1", symbol("HALFSYM", "X,HALFER,library,", 2), {ground, in1});
    comp("U2", symbol("TEILSYM", "X,TEILER-\xe4,library,", 2), {ground, in2});
    m.DesignName = QStringLiteral("USES");
    const QString path = dir.filePath(QStringLiteral("uses.cir"));
    script.onFileDialog(containing(QStringLiteral("USES.CIR"))).answer(path);
    script.onModalForm(QStringLiteral("SPICSAVE"),
                       [&](QWidget& w) { testkit::click(dynamic_cast<SPICSAVE&>(w).F_Accept); });
    ASSERT_TRUE(SaveNetlistAs(ctx, m, 0));
    const QString text = fileText(path);
    // The copied definition carries the spelling of the tag, in capitals, although the file itself
    // says "Teiler". The definition and its call have to agree for the engine to join them.
    EXPECT_EQ(text.count(QStringLiteral(".SUBCKT TEILER-\u00e4 ")), 1) << text.toStdString();
    // Appended, not concatenated: GCC 12 warns falsely on the inlined concatenation.
    std::string branch1 = "v", branch2 = "v";
    // ngspice gives its results in small letters, and a source is named in the netlist by its
    // component id, so V1 with the id 12 would be asked for as v12#branch.
    branch1.append(std::to_string(v1)).append("#branch");
    branch2.append(std::to_string(v2)).append("#branch");
    const auto v = spicetest::runNetlist(text, "op", {branch1, branch2});
    for (const std::string& source : {branch1, branch2}) {
        ASSERT_TRUE(v.count(source)) << source << "\n" << text.toStdString();
        EXPECT_NEAR(v.at(source).real.at(0), -0.002, 1e-9) << source;
    }
}

}  // namespace
}  // namespace oxl::spice::testing

namespace oxl::spice::testing {
namespace {

// A digital gate with two inputs and one output, whose nodes can each have a modifier, an
// inversion and a bridge. The test sets all three, reads them back from the component and then
// shows that a cancelled edit changes nothing.
TEST_F(SpiceDialogs, NodeSetupSetsModifiersInversionAndCheckedBridges) {
    const int32_t asym = symbol("DAND", "A,d_and,", 3);
    const int32_t a1 =
        comp("A1", asym, {N_CreateNet(0, 5, "I1"), N_CreateNet(0, 5, "I2"), N_CreateNet(0, 5, "Q")});
    script.onMessageBox(containing(QStringLiteral("Incompatible Bridge to Input Node: in1")))
        .answer(ui::Answer::OK);
    auto bridgeRow = [](forms::O2kGrid& g, const QString& name) {
        for (int r = 1; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 0) == name) return r;
        ADD_FAILURE() << "no bridge " << name.toStdString();
        // Row 0 is the header, so the failure does not leave the caller with a row of some other
        // bridge.
        return 0;
    };
    ElementEdit e;
    ASSERT_TRUE(edit(a1, e, [&](SPICIPED& f) {
        ASSERT_TRUE(f.F_NodeSetup->isVisibleTo(&f));
        script.onModalForm(QStringLiteral("SPICMNOD"), [&](QWidget& w) {
            auto& n = dynamic_cast<SPICMNOD&>(w);
            QApplication::processEvents();
            EXPECT_EQ(n.windowTitle(), QStringLiteral("Nodes Setup - A%1 [A1]").arg(a1));
            forms::O2kGrid& g = *n.F_PNode;
            ASSERT_EQ(g.Rows(), 4);
            // The rows name the ports of the model: the inputs come first and the output is row 3.
            EXPECT_EQ(g.TextMatrix(1, 0), "in1");
            // No own bridge: the element kind's defaults by direction.
            EXPECT_EQ(g.TextMatrix(1, 3), "ADC_BRIDGE#TTL");
            EXPECT_EQ(g.TextMatrix(3, 3), "DAC_BRIDGE#TTL");
            EXPECT_TRUE(n.F_Brglist->isVisibleTo(&n));
            // The bridge list is sorted by name.
            EXPECT_EQ(n.F_Brglist->TextMatrix(1, 0), "ADC_BRIDGE#CMOS5");

            testkit::clickCell(g, 1, 1);
            EXPECT_TRUE(n.F_Add->isVisibleTo(&n));
            testkit::click(n.F_Add);  // no modifier chosen yet: nothing
            EXPECT_EQ(g.TextMatrix(1, 1).trimmed(), "");
            // The list lines begin with the modifier and a tab. Searching with the tab keeps
            // "%vnam" from matching a longer modifier and "%d" from matching another one that
            // starts the same way.
            for (int i = 0; i < n.F_Netlist->ListCount(); ++i)
                if (n.F_Netlist->List(i).startsWith(QStringLiteral("%vnam\t"))) n.F_Netlist->setListIndex(i);
            testkit::click(n.F_Add);
            EXPECT_EQ(g.TextMatrix(1, 1), "%vnam");  // cut to five characters
            for (int i = 0; i < n.F_Netlist->ListCount(); ++i)
                if (n.F_Netlist->List(i).startsWith(QStringLiteral("%d\t"))) n.F_Netlist->setListIndex(i);
            testkit::click(n.F_Add);
            // The new modifier takes the place of the old one and is filled up with blanks to five
            // letters; nothing of "%vnam" is left behind it.
            EXPECT_EQ(g.TextMatrix(1, 1), "%d   ");

            testkit::clickCell(g, 2, 2);
            // One click sets the inversion and the next one takes it back, as row 3 shows. The
            // stored map is expected to have node 2 inverted and node 3 not.
            EXPECT_EQ(g.TextMatrix(2, 2), "Yes");
            testkit::clickCell(g, 3, 2);
            testkit::clickCell(g, 3, 2);
            EXPECT_EQ(g.TextMatrix(3, 2), "No ");  // a second click restores it

            // A DAC bridge does not feed a digital input; an ADC bridge does.
            testkit::clickCell(g, 1, 3);
            ASSERT_TRUE(n.F_ChangeBridge->isVisibleTo(&n));
            // The bridge is chosen by setting the grid's current row. Row 1 is an input, so the
            // DAC bridge is refused with the box queued at the start and the old name stays.
            n.F_Brglist->setRow(bridgeRow(*n.F_Brglist, QStringLiteral("DAC_BRIDGE#CMOS5")));
            testkit::click(n.F_ChangeBridge);
            EXPECT_EQ(g.TextMatrix(1, 3), "ADC_BRIDGE#TTL");
            n.F_Brglist->setRow(bridgeRow(*n.F_Brglist, QStringLiteral("ADC_BRIDGE#CMOS5")));
            testkit::click(n.F_ChangeBridge);
            EXPECT_EQ(g.TextMatrix(1, 3), "ADC_BRIDGE#CMOS5");
            testkit::click(n.F_Accept);
        });
        testkit::click(f.F_NodeSetup);
        // The state 1 asks for the node map to be written when the element dialog is accepted;
        // without that second Accept the map would stay in the struct.
        EXPECT_EQ(e.NodeMapState, 1);
        testkit::click(f.F_Accept);
    }));
    // Made with three entries, one for each pin of the gate, before the map is read into it.
    std::vector<NodeMapEntry> stored(3);
    int32_t status = 1;
    sd::ReadNodeMap(status, a1, stored);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(stored[0].PortPrefix.trimmed(), "%d");
    EXPECT_EQ(stored[0].Bridge.trimmed(), "ADC_BRIDGE#CMOS5");
    EXPECT_EQ(stored[1].Inverted, 1);
    EXPECT_EQ(stored[2].Inverted, 0);

    // Cancel keeps the nodes and leaves the map unwritten by this edit.
    ElementEdit e2;
    ASSERT_TRUE(LoadElementData(a1, e2));
    ASSERT_EQ(e2.Nodes.size(), 3u);
    // Node 1 was stored without inversion. A copy taken before the dialog is compared with the
    // struct afterwards, so the click inside the cancelled dialog has to leave no trace.
    const std::vector<NodeMapEntry> before = e2.Nodes;
    script.onModalForm(QStringLiteral("SPICMNOD"), [&](QWidget& w) {
        auto& n = dynamic_cast<SPICMNOD&>(w);
        testkit::clickCell(*n.F_PNode, 1, 2);
        testkit::click(n.F_Cancel);
    });
    // False and a state of 0 together: the caller is told that nothing was accepted, and nothing
    // is marked for writing.
    EXPECT_FALSE(EditNodeSetup(ctx, m, e2));
    EXPECT_EQ(e2.NodeMapState, 0);
    EXPECT_EQ(e2.Nodes[0].Inverted, before[0].Inverted);
}

TEST_F(SpiceDialogs, AnalogNodesShowNoBridges) {
    const int32_t asym = symbol("GAIN", "A,gain,", 2);
    const int32_t a1 = comp("A1", asym, {N_CreateNet(0, 5, "I"), N_CreateNet(0, 5, "O")});
    ElementEdit e;
    ASSERT_TRUE(LoadElementData(a1, e));
    script.onModalForm(QStringLiteral("SPICMNOD"), [&](QWidget& w) {
        auto& n = dynamic_cast<SPICMNOD&>(w);
        QApplication::processEvents();
        EXPECT_FALSE(n.F_Brglist->isVisibleTo(&n));
        EXPECT_FALSE(n.F_BrglistLabel->isVisibleTo(&n));
        // Without digital nodes the grid has no bridge column; the gate in the test above shows
        // its bridges in the fourth.
        EXPECT_EQ(n.F_PNode->Cols(), 3);
        testkit::click(n.F_Accept);  // accepted unchanged: the map is still written
    });
    EXPECT_TRUE(EditNodeSetup(ctx, m, e));
    EXPECT_EQ(e.NodeMapState, 1);
}

}  // namespace
}  // namespace oxl::spice::testing

namespace oxl::spice::testing {
namespace {

// Helpers for the dialog that makes a symbol a circuit element: symbols without a tag, the choice
// of the element kind, the link between a symbol's entry and an element's node, and a look at the
// marks the dialog puts on entries while it is open.
class SpiceAssignTest : public SpiceDialogs {
protected:
    // A symbol without a SPICE tag: `pins` entries 100 um apart.
    static int32_t bareSymbol(const char* name, int pins) {
        const int32_t id = S_CreateSymbol(0, name);
        // The spacing is matched by assignNode, which picks entry k at k * 100000. A change here
        // has to be made there too.
        for (int k = 1; k <= pins; ++k) S_InsertEntry(id, k, k * 100000, 0);
        OA_Add(S_SymbolItemArray(id), I_MakeText(0, 0, 0, 100, 100, name, 1, 0, 0));
        return id;
    }
    // Chooses the element kind in the dialog that F_Asimc opens. The handler has to be queued
    // first, as the click does not return until that dialog is closed. The three texts together
    // name one line, for instance E, POLY and an empty variant.
    static void pickKind(SPICELEDT& f, const char* letter, const char* code, const char* variant) {
        testing_script->onModalForm(QStringLiteral("SPICECOD"), [=](QWidget& w) {
            auto& c = dynamic_cast<SPICECOD&>(w);
            QApplication::processEvents();
            // The kinds in alphabetical order of their lines, letter case ignored (d_and before DAC_BRIDGE).
            forms::O2kGrid& g = *c.F_BrowseList;
            auto line = [&](int r) {
                return QStringList{g.TextMatrix(r, 0), g.TextMatrix(r, 1), g.TextMatrix(r, 2),
                                   g.TextMatrix(r, 3)}
                    .join(u',');
            };
            // Starts at 2 to compare each line with the one above it, the header being row 0.
            for (int r = 2; r < g.Rows(); ++r)
                EXPECT_LE(line(r - 1).compare(line(r), Qt::CaseInsensitive), 0) << r;
            const int row =
                c.RowOf(QString::fromLatin1(letter), QString::fromLatin1(code), QString::fromLatin1(variant));
            ASSERT_GT(row, 0);
            testkit::clickCell(*c.F_BrowseList, row, 0);
            testkit::click(c.F_Accept);
        });
        testkit::click(f.F_Asimc);
    }
    // Links one entry of the symbol to one node of the element. A pick at the entry's place
    // switches the form to pick mode, and the click on a node in the list ends it. The nodes are
    // counted from 1 and the list from 0.
    static void assignNode(SPICELEDT& f, int entry, int node) {
        f.PickEntryAt(entry * 100000, 0);
        ASSERT_TRUE(f.PickMode);
        f.F_Simlist->setListIndex(node - 1);
        // The click signal is sent by hand after the row has been set, since it is the click that
        // makes the assignment and ends the pick.
        emit f.F_Simlist->itemClicked(node - 1);
        EXPECT_FALSE(f.PickMode);
    }
    static QString symbolTag(int32_t symbol) { return ItemListSpiceTag(S_SymbolItemArray(symbol)); }
    // Collects the two marks over the entries of the symbol into one number. The result is 0 only
    // when no entry carries either of them, which is what the tests want after the dialog has
    // gone.
    static int32_t entryMarks(int32_t symbol) {
        int32_t bits = 0;
        const int32_t entries = S_SymbolEntryArray(symbol);
        for (int32_t k = 1; k <= OA_GetCount(entries); ++k) {
            KEntryRecord e{};
            if (S_ReadEntry(symbol, k, e)) bits |= e.status & (kEntryLabelled | kEntryAssigning);
        }
        return bits;
    }
    void SetUp() override {
        SpiceDialogs::SetUp();
        // The helpers above are static and cannot reach the fixture's own script, so each test
        // puts its address here before they are used.
        testing_script = &script;
    }
    static inline ui::ScriptedInteraction* testing_script = nullptr;
};

// The element's description is read whole: a long one ("... (polynomial)") wraps in its column, as tall as
// its lines, and the element pane below starts under it.
TEST_F(SpiceAssignTest, TheElementDescriptionIsShownWhole) {
    const int32_t esym = bareSymbol("EPOLY4", 4);
    const int32_t e1 = comp("E1", esym, {N_CreateNet(0, 5, "P"), ground, N_CreateNet(0, 5, "C"), ground});
    AssignEdit a;
    ASSERT_TRUE(LoadAssignData(e1, a));
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICELEDT&>(w);
        QApplication::processEvents();
        // This kind has one of the long descriptions, and the text is compared first so that the
        // measurements below are made on the intended one.
        pickKind(f, "E", "POLY", "");
        const QLabel& d = *f.F_Simcode[3];
        EXPECT_EQ(d.text(), "Voltage-controlled voltage source (polynomial)");
        EXPECT_GT(d.fontMetrics().horizontalAdvance(d.text()), d.width());  // it needs a wrap
        EXPECT_TRUE(d.wordWrap());
        EXPECT_GE(d.height(), d.heightForWidth(d.width()));
        EXPECT_LE(d.geometry().bottom(), f.F_SPan->geometry().top());
        EXPECT_LE(f.F_SPan->geometry().bottom(), f.F_Asimc->geometry().top());
        // The pane below is pushed down by the taller description and still has to leave four
        // lines of the node list in sight.
        EXPECT_GE(f.F_Simlist->height(), f.F_Simlist->sizeHintForRow(0) * 4);  // its nodes in sight
        testkit::click(f.F_EXIT);
    });
    EXPECT_FALSE(ShowForAccept<SPICELEDT>(ctx, ctx, m, a));
}

// The symbol has no SPICE tag at first. The test makes it a diode in the assign dialog, with a
// refused Accept and some moved entries on the way, then gives it the library's model and runs the
// circuit.
TEST_F(SpiceAssignTest, DiodeAssignedToABareSymbolGetsTheGenericModelAndRunsInNgspice) {
    const int32_t vsym = symbol("VSRC", "V,,", 2), rsym = symbol("RES", "R,,", 2),
                  dsym = bareSymbol("DIO2", 2);
    const int32_t in = N_CreateNet(0, 5, "IN"), an = N_CreateNet(0, 5, "AN");
    const int32_t v1 = comp("V1", vsym, {in, ground}), r1 = comp("R1", rsym, {in, an}),
                  d1 = comp("D1", dsym, {an, ground});
    for (auto [c, value] : {std::pair{v1, 5.0}, std::pair{r1, 1500.0}}) {
        ElementEdit e;
        ASSERT_TRUE(LoadElementData(c, e));
        e.InstParamRows[0].Value = value;
        ASSERT_TRUE(WriteElementRecords(e).empty());
    }
    // An unusual value, so the check after the dialog can tell a restored pick distance from a
    // default one.
    m.PickDistance = 77;
    AssignEdit a;
    ASSERT_TRUE(LoadAssignData(d1, a));
    // Without a tag there is no element and so there are no nodes to link yet.
    EXPECT_TRUE(a.Nodes.empty());
    script.onMessageBox(containing(QStringLiteral("Nodes assignment incomplete or invalid")))
        .answer(ui::Answer::OK);
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICELEDT&>(w);
        QApplication::processEvents();
        EXPECT_EQ(f.windowTitle(), "OxSpice - Symbol: <DIO2> as Circuit Element");
        EXPECT_EQ(f.F_MsgLine->text(), "Assign Element to this Symbol ");
        // On opening, the entries carry the label mark and no assigning mark, as no pick has
        // begun.
        EXPECT_EQ(entryMarks(dsym), kEntryLabelled);
        EXPECT_GE(f.ViewScale, 1);
        EXPECT_GE(f.MinViewScale, 1);
        EXPECT_GT(f.paints, 0);
        f.PickEntryAt(100000, 0);  // no element yet: no pick
        EXPECT_FALSE(f.PickMode);
        pickKind(f, "D", "D", "");
        ASSERT_EQ(f.F_Simlist->ListCount(), 2);
        EXPECT_EQ(f.F_Simcode[0]->text(), "D");
        assignNode(f, 1, 1);
        // The box queued at the start answers this refusal. The tag of the symbol stays empty, so
        // nothing was written on the way to it.
        testkit::click(f.F_Accept);  // node 2 has no entry yet: refused, the dialog stays
        EXPECT_FALSE(f.isUnloaded());
        EXPECT_EQ(symbolTag(dsym), "");
        // Giving entry 1 to node 2 takes it from node 1.
        assignNode(f, 1, 2);
        EXPECT_EQ(a.Nodes[0].Entry, 0);
        EXPECT_EQ(a.Nodes[1].Entry, 1);
        // Moves entries about before the final order. Entry 2 goes to node 1 and is then pushed
        // out by entry 1, which leaves node 2 free; the last line gives entry 2 to node 2. At the
        // end node 1 has entry 1 and node 2 has entry 2.
        assignNode(f, 2, 1);
        assignNode(f, 1, 1);
        assignNode(f, 2, 2);
        // Many more steps than the zoom has levels, so the scale has to stop at its least value
        // and not run below it.
        for (int z = 0; z < 20; ++z) f.ZoomPreview(0);
        EXPECT_EQ(f.ViewScale, f.MinViewScale);
        testkit::click(f.F_Accept);
    });
    ASSERT_TRUE(ShowForAccept<SPICELEDT>(ctx, ctx, m, a));
    EXPECT_TRUE(a.Changed);
    // The tag is written without a comma at its end, unlike the tags the helper symbol is given.
    EXPECT_EQ(symbolTag(dsym), "D,D");
    EXPECT_EQ(entryMarks(dsym), 0);  // the marks go with the dialog
    EXPECT_EQ(m.PickDistance, 77);

    // The element now has the generic diode model of the shipped library.
    ElementEdit e;
    ASSERT_TRUE(LoadElementData(d1, e));
    sm::LibraryModel generic;
    int32_t status = 1;
    sm::ReadLibraryModel(status, models->filePath(QStringLiteral("STANDARD.SPARAM")),
                         QStringLiteral("D#GENERIC"), sd::ProfileTables(), generic);
    ASSERT_EQ(status, 0);
    // The library's model is put into the struct directly and marked for writing by the state, as
    // the way through the dialogs has a test of its own.
    e.ModelKind = generic.Model;
    e.ModelParamRows = generic.Rows;
    e.ModelState = 2;
    // Looks for the parameter that stands for the model, recognised by its type -1, and sets it to
    // 1. Both numbers count from 1, so the definition is at the first parameter plus i - 1 and the
    // row at i - 1.
    for (int32_t i = 1; i <= e.Def.ParamCount; ++i)  // the model row names the model
        if (const auto* d = sm::row(sd::ProfileTables().ElementParamDefs, e.Def.FirstParam + i - 1);
            d && d->Type == -1)
            e.InstParamRows[static_cast<size_t>(i) - 1].Value = 1;
    ASSERT_TRUE(WriteElementRecords(e).empty());
    const QString text = netlist();
    EXPECT_TRUE(text.contains(QStringLiteral("D%1 %2 0").arg(d1).arg(an))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(".MODEL"), Qt::CaseInsensitive)) << text.toStdString();
    const std::string node = std::to_string(an);
    const auto v = spicetest::runNetlist(text, "op", {node});
    ASSERT_TRUE(v.count(node));
    // A wide range is enough here: it tells a conducting diode from an open or a shorted one, and
    // the exact voltage is checked in the other diode test.
    EXPECT_GT(v.at(node).real.at(0), 0.4);
    EXPECT_LT(v.at(node).real.at(0), 0.9);
}

// The resistor already has a tag and a stored value. A new kind is chosen that does not fit its
// two entries, the Accept is refused and the dialog left, and both tag and value have to be as
// before.
TEST_F(SpiceAssignTest, RefusedAssignmentKeepsTheOldTagAndRecords) {
    const int32_t rsym = symbol("RES", "R,,", 2);
    const int32_t r1 = comp("R1", rsym, {N_CreateNet(0, 5, "A"), ground});
    ElementEdit er;
    ASSERT_TRUE(LoadElementData(r1, er));
    er.InstParamRows[0].Value = 470;
    ASSERT_TRUE(WriteElementRecords(er).empty());
    AssignEdit a;
    ASSERT_TRUE(LoadAssignData(r1, a));
    ASSERT_EQ(a.Nodes.size(), 2u);
    EXPECT_EQ(a.Nodes[1].Entry, 2);
    script.onMessageBox(containing(QStringLiteral("Nodes assignment incomplete or invalid")))
        .answer(ui::Answer::OK);
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICELEDT&>(w);
        QApplication::processEvents();
        pickKind(f, "A", "d_pullup", "");  // one node for two entries
        ASSERT_EQ(f.F_Simlist->ListCount(), 1);
        // The link of node 1 is taken over from the old kind, so the refusal can only be about the
        // second entry, for which the new kind has no node.
        EXPECT_EQ(a.Nodes[0].Entry, 1);  // node 1 keeps its entry
        testkit::click(f.F_Accept);
        EXPECT_FALSE(f.isUnloaded());
        // A pick cancelled, then the dialog.
        f.PickEntryAt(2000, 0);
        EXPECT_TRUE(f.PickMode);
        // During a pick the entries carry both marks: the labels stay and the picked entry is
        // marked as being assigned.
        EXPECT_EQ(entryMarks(rsym), kEntryLabelled | kEntryAssigning);
        // The first click ends the pick and leaves the dialog open; the second closes it.
        testkit::click(f.F_EXIT);
        EXPECT_FALSE(f.PickMode);
        testkit::click(f.F_EXIT);
    });
    EXPECT_FALSE(ShowForAccept<SPICELEDT>(ctx, ctx, m, a));
    EXPECT_EQ(symbolTag(rsym), "R,,");
    EXPECT_EQ(entryMarks(rsym), 0);
    std::vector<sm::ParamValueRow> rows;
    int32_t status = 1;
    // Read from the component itself: the 470 is still there, so choosing another kind did not
    // clear the records ahead of the Accept.
    sd::ReadElementParams(status, r1, sd::ProfileTables(), er.Def.ParamCount, er.Def.FirstParam, rows);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(rows.at(0).Value, 470);
}

// The dialog changes two things outside itself while a pick is on, the marks on the symbol's
// entries and the pick distance. Here it is closed by the window in the middle of a pick, past
// both of its buttons, and they have to be put back all the same.
TEST_F(SpiceAssignTest, ClosingByTheWindowReleasesTheMarksAndThePickDistance) {
    const int32_t rsym = symbol("RES", "R,,", 2);
    const int32_t r1 = comp("R1", rsym, {N_CreateNet(0, 5, "A"), ground});
    m.PickDistance = 5;
    AssignEdit a;
    ASSERT_TRUE(LoadAssignData(r1, a));
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICELEDT&>(w);
        QApplication::processEvents();
        f.PickEntryAt(1000, 0);
        EXPECT_TRUE(f.PickMode);
        EXPECT_NE(m.PickDistance, 5);
        // Unloading the form takes the path of the close box, so the clean-up cannot rely on a
        // click on F_EXIT.
        ctx.forms().unload(f);  // the close box
    });
    EXPECT_FALSE(ShowForAccept<SPICELEDT>(ctx, ctx, m, a));
    EXPECT_EQ(entryMarks(rsym), 0);
    EXPECT_EQ(m.PickDistance, 5);
}

}  // namespace
}  // namespace oxl::spice::testing

namespace oxl::spice::testing {
namespace {

// A subcircuit file is put into a family folder and indexed, then chosen in the subcircuit dialog
// for a symbol without a tag. Most of the handler is about the family box, which has to turn down
// names that are no family.
TEST_F(SpiceAssignTest, LibrarySubcircuitPickedByFamilyBecomesTheSymbolsElement) {
    // A subcircuit saved by the editor into a family folder of the subcircuit folder.
    QDir(dir.path()).mkpath(QStringLiteral("SBK/OpAmps"));
    sd::Folders().Subcircuits = dir.filePath(QStringLiteral("SBK"));
    {
        // Written in a block of its own so that the file is closed, and its text on the disk,
        // before the index is built.
        QFile f(dir.filePath(QStringLiteral("SBK/OpAmps/AMP1.SBC")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            ".SUBCKT AMP1 1 2\r\n\r\n*unity buffer,  2\r\n\r\n*Node 1,in\r\n\r\n*Node 2,out\r\n\r\n*\r\n"
            "E1 2 0 1 0 1\r\n.ENDS AMP1\r\n");
    }
    int32_t status = 1;
    std::vector<sd::SubcircuitIndexRec> index;
    sd::BuildSubcircuitIndex(status, sd::Folders().Subcircuits, true, index);
    ASSERT_EQ(status, 0);
    const int32_t sym = bareSymbol("BUF", 2);
    const int32_t x1 = comp("X1", sym, {N_CreateNet(0, 5, "A"), N_CreateNet(0, 5, "B")});
    AssignEdit a;
    ASSERT_TRUE(LoadAssignData(x1, a));
    // Four refusals are expected, and each uses up one answer in this order: A/B by its click,
    // NOPE by its click, NOPE typed with Enter, and NONE on leaving the box.
    script.onMessageBox(containing(QStringLiteral("Family Name Invalid A/B"))).answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Family Name Invalid "))).answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Family Name Invalid "))).answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Family Name Invalid "))).answer(ui::Answer::OK);
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICELEDT&>(w);
        QApplication::processEvents();
        testing_script->onModalForm(QStringLiteral("SPICESUB"), [&](QWidget& w2) {
            auto& s = dynamic_cast<SPICESUB&>(w2);
            QApplication::processEvents();
            ASSERT_EQ(s.F_Family->count(), 1);
            // The folder is named OpAmps; the family is offered in capitals.
            EXPECT_EQ(s.F_Family->itemText(0), "OPAMPS");
            EXPECT_EQ(s.CurrentFamily, "OPAMPS");  // the first family is shown
            s.F_Family->setEditText(QStringLiteral("A/B"));
            s.F_Family_Click();
            s.F_Family->setEditText(QStringLiteral("NOPE"));
            s.F_Family_Click();
            EXPECT_EQ(s.CurrentFamily, "OPAMPS");
            // Typed as a person types: an unknown family is refused whether Enter or leaving the box ends
            // it, and the box does not take it into its list.
            testkit::typeInto(s.F_Family->lineEdit(), QStringLiteral("NOPE"));
            testkit::pressKey(s.F_Family->lineEdit(), 13);
            EXPECT_EQ(s.CurrentFamily, "OPAMPS");
            // An editable combo box in Qt adds a text entered with Enter to its list unless it is
            // told not to. The count shows that an unknown name does not become a family that way.
            EXPECT_EQ(s.F_Family->count(), 1);
            EXPECT_EQ(s.F_Family->currentText(), "OPAMPS");
            testkit::simulateEdit(s.F_Family->lineEdit(), QStringLiteral("NONE"));
            EXPECT_EQ(s.CurrentFamily, "OPAMPS");
            EXPECT_EQ(s.F_Family->count(), 1);
            testkit::typeInto(s.F_Family->lineEdit(), QStringLiteral("opamps"));  // taken in upper case
            testkit::pressKey(s.F_Family->lineEdit(), 13);
            EXPECT_EQ(s.F_Family->currentText(), "OPAMPS");
            EXPECT_EQ(s.CurrentFamily, "OPAMPS");
            EXPECT_EQ(s.F_Family->count(), 1);
            const int row = s.RowOf(QStringLiteral("AMP1"));
            ASSERT_GT(row, 0);
            // With the box ticked, the tag checked at the end has the family as its last part.
            s.F_FPrefix->setChecked(true);
            testkit::clickCell(*s.F_SpiceLibGrid, row, 1);
            // The description comes from the first comment line of the file, without the number
            // behind its comma.
            EXPECT_EQ(s.F_CurrentName->text(), "unity buffer");
            EXPECT_EQ(s.F_CurrenFname->text(), "OPAMPS");
            testkit::click(s.F_Accept);
        });
        testkit::click(f.F_AsimS);
        // The two nodes come from the subcircuit's definition. They are linked to the symbol's
        // entries just as those of a built-in element are.
        ASSERT_EQ(f.F_Simlist->ListCount(), 2);
        EXPECT_EQ(f.F_Simcode[0]->text(), "X");
        EXPECT_EQ(f.F_Simcode[1]->text(), "AMP1");
        assignNode(f, 1, 1);
        assignNode(f, 2, 2);
        testkit::click(f.F_Accept);
    });
    ASSERT_TRUE(ShowForAccept<SPICELEDT>(ctx, ctx, m, a));
    EXPECT_EQ(symbolTag(sym), "X,AMP1,library,OPAMPS");
    // The definition is copied into the netlist, so the file was found by the tag's OPAMPS
    // although the folder is spelled OpAmps.
    const QString text = netlist();
    EXPECT_TRUE(text.contains(QStringLiteral(".SUBCKT AMP1 1 2"))) << text.toStdString();
}

}  // namespace
}  // namespace oxl::spice::testing

namespace oxl::spice::testing {
namespace {

// One symbol is saved alone, then all three at once into the same library. The question about
// symbols already there has to come once for the whole selection and not for each symbol.
TEST_F(SpiceDialogs, ThreeSymbolsSavedWithOneOverwriteQuestion) {
    const QString libs = dir.filePath(QStringLiteral("LIBS"));
    QDir().mkpath(libs);
    ctx.settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), libs);
    // Schematic symbols, as the libraries load them.
    for (const char* n : {"SYMA", "SYMB", "SYMC"}) O_Mask(S_Symbol(symbol(n, "R,,", 2)), 1, 3);
    // Asks the library file itself. The status starts at 1, so the answer is true only when the
    // check has found the entry.
    auto stored = [&](const QString& lib, const char* name) {
        int32_t status = 1;
        OpenSymbolLibraryCheck(status, QDir(libs).filePath(lib), QString::fromLatin1(name));
        return status == 0;
    };
    script.onMessageBox(containing(QStringLiteral("Symbol(s) with same names are already stored in lib: ")))
        .answer(ui::Answer::Yes);
    script.onModalForm(QStringLiteral("SPICSSVE"), [&](QWidget& w) {
        auto& f = dynamic_cast<SPICSSVE&>(w);
        QApplication::processEvents();
        EXPECT_EQ(f.F_Files->count(), 0);
        EXPECT_EQ(f.libraryFile, "");
        ASSERT_GE(f.F_BrowseList->count(), 3);
        EXPECT_EQ(f.symbolName, f.F_BrowseList->List(0));  // the first symbol is previewed
        // Pressed before a library has been chosen, when there is nowhere to save; the list of
        // files is still empty at the save further on, which then finds one.
        testkit::click(f.F_SaveAll);                       // no library chosen: nothing
        // Typed names: the extension becomes ".SYMBOL"; a folder part or a long name is refused.
        f.F_Lib->setText(QStringLiteral("MyLib.lib"));
        emit f.F_Lib->returnPressed();
        EXPECT_EQ(f.libraryFile, "MyLib.SYMBOL");
        // Too long a name, and three ways to name a place outside the library folder: a backslash,
        // a slash and a drive letter. Each time the box has to return to the last valid name.
        for (const char* bad : {"ABCDEFGHIJKL", "..\\X", "sub/X", "C:X"}) {
            f.F_Lib->setText(QString::fromLatin1(bad));
            emit f.F_Lib->returnPressed();
            EXPECT_EQ(f.F_Lib->text(), "MyLib.SYMBOL") << bad;
        }
        // One symbol first, then all three: one question for the one already stored.
        for (int i = 0; i < f.F_BrowseList->count(); ++i)
            if (f.F_BrowseList->List(i) == u"SYMB") f.F_BrowseList->setCurrentRow(i);
        EXPECT_EQ(f.symbolName, "SYMB");
        testkit::click(f.F_Save);
        EXPECT_TRUE(stored(QStringLiteral("MyLib.SYMBOL"), "SYMB"));
        EXPECT_EQ(f.F_Files->count(), 1);
        // Choosing SYMB for the single save left it selected, so the selection is emptied before
        // the three are marked.
        f.F_BrowseList->clearSelection();
        for (int i = 0; i < f.F_BrowseList->count(); ++i)
            if (f.F_BrowseList->List(i).startsWith(QStringLiteral("SYM")))
                f.F_BrowseList->setSelected(i, true);
        testkit::click(f.F_SaveSel);
        testkit::click(f.F_Return);
    });
    SaveSchematicSymbols(ctx, m);
    for (const char* n : {"SYMA", "SYMB", "SYMC"})
        EXPECT_TRUE(stored(QStringLiteral("MyLib.SYMBOL"), n)) << n;
    // The one question queued at the start is also the only box in the record, so neither the
    // single save nor the refused names showed one.
    EXPECT_EQ(countShown(Shown::Kind::MessageBox), 1);
}

// The repeat count and the polynomial dimension are whole numbers taken from the number typed: nearest,
// halves to the even one, as every other count of the module.
TEST_F(SpiceDialogs, RepeatCountAndDimensionRoundHalvesToEven) {
    const int32_t vsym = symbol("VSRC", "V,,", 2);
    const int32_t v1 = comp("V1", vsym, {N_CreateNet(0, 5, "A"), ground});
    // Halves go to the even neighbour: 2.5 to 2, but 3.5 and 4.5 both to 4. The rounding comes
    // before the limit is checked, so 2000.4 is accepted as 2000 and not refused as too large.
    const struct {
        const char* typed;
        const char* shown;
    } repeats[] = {{"2.5", "2"}, {"3.5", "4"},       {"4.5", "4"},       {"2.4", "2"},
                   {"2.6", "3"}, {"1999.5", "2000"}, {"2000.4", "2000"}, {"0.6", "1"}};
    ElementEdit e;
    editFunction(v1, e, [&](SPICFPED& f) {
        f.F_BrowseList->setListIndex(functionIndex(*f.F_BrowseList, QStringLiteral("PWL")));
        for (const auto& row : repeats) {
            SCOPED_TRACE(row.typed);
            testkit::typeInto(f.F_Repeats, QString::fromLatin1(row.typed));
            testkit::pressKey(f.F_Repeats, 13);
            EXPECT_EQ(f.F_Repeats->text(), QString::fromLatin1(row.shown));
        }
        testkit::click(f.F_Cancel);
    });

    const int32_t esym = symbol("EPOLY", "E,POLY,", 2);
    const int32_t e1 = comp("E1", esym, {N_CreateNet(0, 5, "OUT"), ground});
    const struct {
        const char* typed;
        // Here 0.5 goes to 0, which is a valid dimension and leaves no controls, whereas a repeat
        // count is at least 1. 16.4 becomes 16, the largest one.
        size_t dimension;
    } dimensions[] = {{"2.5", 2}, {"1.5", 2}, {"3.5", 4}, {"2.4", 2}, {"0.5", 0}, {"16.4", 16}};
    ElementEdit ep;
    edit(e1, ep, [&](SPICIPED& f) {
        forms::O2kGrid& g = *f.F_Params;
        script.onModalForm(QStringLiteral("SPICPOLY"), [&](QWidget& w) {
            auto& p = dynamic_cast<SPICPOLY&>(w);
            for (const auto& row : dimensions) {
                SCOPED_TRACE(row.typed);
                testkit::typeInto(p.F_Dim, QString::fromLatin1(row.typed));
                testkit::pressKey(p.F_Dim, 13);
                // The dialog keeps one control for each dimension, so the size of the list is the
                // dimension it took.
                EXPECT_EQ(p.controls.size(), row.dimension);
            }
            testkit::click(p.F_Cancel);
        });
        testkit::clickCell(g, gridRow(g, QStringLiteral("Dimension")), 1);
        testkit::click(f.F_Cancel);
    });
}

// A value typed into a cell and taken back with Escape ends the edit: Accept and Cancel are usable again.
TEST_F(SpiceDialogs, EscapeInAValueCellGivesBackAcceptAndCancel) {
    const int32_t rsym = symbol("RES", "R,,", 2);
    const int32_t r1 = comp("R1", rsym, {N_CreateNet(0, 5, "A"), ground});
    // The three cases are a typed text taken back, a cell opened and left untouched, and an edit
    // that comes after another one was ended with Enter on the same cell.
    const struct {
        const char* typed;  // before Escape
        bool enterFirst;    // an edit ended by Enter on the same cell before
    } cases[] = {{"25", false}, {"", false}, {"3k", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ElementEdit e;
        bool acceptEnabled = false, cancelEnabled = false;
        // The result is not checked, as the form is closed through its window and is never
        // accepted. Each round thus starts from a component without a stored value.
        edit(r1, e, [&](SPICIPED& f) {
            forms::O2kGrid& g = *f.F_Params;
            const int row = gridRow(g, QStringLiteral("Resistance"));
            if (c.enterFirst) testkit::simulateEdit(g, row, 1, QStringLiteral("1k"));
            testkit::clickCell(g, row, 1);
            QWidget* focus = QApplication::focusWidget();
            EXPECT_NE(focus, nullptr);
            if (focus && *c.typed) QTest::keyClicks(focus, QString::fromLatin1(c.typed));
            // Key 27 is Escape. The widget with the focus is asked for again, as the typing may
            // have moved the focus to an editor opened by the first key.
            if (focus) testkit::pressKey(QApplication::focusWidget(), 27);
            QApplication::processEvents();
            // Read into variables while the form is still open; the checks follow after it has
            // closed.
            acceptEnabled = f.F_Accept->isEnabled();
            cancelEnabled = f.F_Cancel->isEnabled();
            // Out through the window system, whatever the buttons show.
            testkit::closeBox(&f);
        });
        EXPECT_TRUE(acceptEnabled);
        EXPECT_TRUE(cancelEnabled);
    }
}

// A press of another button than the left one raises no cell click here: the left click after it is the
// user's and takes effect.
TEST_F(SpiceDialogs, ALeftClickAfterARightClickIsNotLost) {
    const int32_t dsym = symbol("DIODE", "D,D,", 2);
    const int32_t d1 = comp("D1", dsym, {N_CreateNet(0, 5, "A"), ground});
    const struct {
        std::vector<Qt::MouseButton> presses;
        // The value starts at "No " and changes with each left click, so one click shows "Yes "
        // and two show "No ". Presses of the other buttons must not count, nor use up the click
        // that follows.
        const char* shown;  // the "Off" value after the presses
    } cases[] = {{{Qt::LeftButton}, "Yes "},
                 {{Qt::RightButton, Qt::LeftButton}, "Yes "},
                 {{Qt::MiddleButton, Qt::LeftButton}, "Yes "},
                 {{Qt::RightButton, Qt::RightButton, Qt::LeftButton}, "Yes "},
                 {{Qt::LeftButton, Qt::LeftButton}, "No "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses.size());
        ElementEdit e;
        QString shown;
        edit(d1, e, [&](SPICIPED& f) {
            forms::O2kGrid& g = *f.F_Params;
            const int row = gridRow(g, QStringLiteral("Off"));
            // Real mouse events at the middle of the cell are needed here: the click helper of the
            // other tests would not say how other buttons are treated.
            for (Qt::MouseButton b : c.presses)
                QTest::mouseClick(g.viewport(), b, Qt::NoModifier, g.cellRect(row, 1).center());
            shown = g.TextMatrix(row, 1);
            // Cancelled, so the next case loads the component with "Off" at "No " again.
            testkit::click(f.F_Cancel);
        });
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    }
}

// The model dialog holds Accept, Cancel, Load and Save back while a value is typed: a value taken back with
// Escape gives them back, and the typing taken back is not committed into the next cell that is left.
TEST_F(SpiceDialogs, EscapeInAModelValueCellGivesBackTheButtonsAndCommitsNothing) {
    const int32_t dsym = symbol("DIODE", "D,D,", 2);
    const int32_t d1 = comp("D1", dsym, {N_CreateNet(0, 5, "A"), ground});
    ElementEdit ed;
    ASSERT_TRUE(LoadElementData(d1, ed));
    // A copy of the rows as loaded. The dialog is accepted at the end, so an edit taken in by
    // mistake would show as a difference from this copy.
    const std::vector<sm::ParamValueRow> before = ed.ModelParamRows;
    script.onModalForm(QStringLiteral("SPICMPED"), [&](QWidget& w) {
        auto& mp = dynamic_cast<SPICMPED&>(w);
        QApplication::processEvents();
        forms::O2kGrid& g = *mp.F_Params;
        const int rs = gridRow(g, QStringLiteral("Ohmic resistance"));
        const QString shown = g.TextMatrix(rs, 1);
        testkit::clickCell(g, rs, 1);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Shows that the buttons were really held back, without which the check after Escape would
        // prove nothing.
        EXPECT_FALSE(mp.F_Accept->isEnabled());  // held back while the value is typed
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        testkit::pressKey(QApplication::focusWidget(), 27);
        EXPECT_EQ(g.TextMatrix(rs, 1), shown);
        for (QPushButton* b : {mp.F_Accept.data(), mp.F_Cancel.data(), mp.F_Load.data(), mp.F_Save.data()})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // Another value cell opened and left with Enter, nothing typed: nothing is taken into it.
        const int n = gridRow(g, QStringLiteral("Emission coefficient"));
        testkit::clickCell(g, n, 1);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Enter on an untouched cell ends the edit with nothing typed. The 5 taken back in the
        // other cell must not turn up here.
        testkit::pressKey(QApplication::focusWidget(), 13);
        testkit::click(mp.F_Accept);
    });
    ASSERT_TRUE(EditModelParameters(ctx, m, ed));
    ASSERT_EQ(ed.ModelParamRows.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].Name.toStdString());
        EXPECT_EQ(ed.ModelParamRows[i].Value, before[i].Value);
        // The marks are compared as well as the values: a row whose number is unchanged but which
        // is now marked as set would be written into the model line.
        EXPECT_EQ(ed.ModelParamRows[i].Mark, before[i].Mark);
    }
}

// A vector parameter's size typed between whole numbers is checked as typed: 32.5 is past the largest size
// (32) and leaves the vector as it is, never cut to 32 first.
TEST_F(SpiceDialogs, AVectorSizePastTheLargestLeavesTheVectorAsItIs) {
    const int32_t dsym = symbol("DIODE", "D,D,", 2);
    const int32_t d1 = comp("D1", dsym, {N_CreateNet(0, 5, "A"), ground});
    ElementEdit ed;
    ASSERT_TRUE(LoadElementData(d1, ed));
    // A model kind with one vector parameter of at least two elements (no shipped profile has one).
    sm::Profiles& tables = sd::ProfileTables();
    sm::ModelParamRec levels;
    levels.Number = 1;
    levels.Type = 1;
    levels.Name = QStringLiteral("levels");
    levels.Keyword = QStringLiteral("levels=");
    levels.Int9 = 2;    // the least size
    levels.Int10 = -1;  // a vector whose size the user sets
    tables.ModelParamDefs.push_back(levels);
    // The size after the addition is at the same time the number of the new definition, as
    // definitions are counted from 1.
    const size_t added = tables.ModelParamDefs.size();
    ed.ModelKind.FirstParam = static_cast<int32_t>(added);
    ed.ModelKind.ParamCount = 1;
    ed.ModelParamRows = sm::BuildModelRows(tables, ed.ModelKind);
    // The rows are a count row and one row for each element. The least size is 2, so the vector
    // starts with two.
    ASSERT_EQ(ed.ModelParamRows.size(), 3u);  // the size and two elements
    // The cases run on one vector, so a refused size shows the size left by the case before. 1.9
    // is under the least size of 2 and changes nothing, -3 is taken as 3, and the second 32.5
    // leaves the 32 just set. 2.5 lies inside the range and is rounded to 2, and "0.003k" is 3.
    const struct {
        const char* typed;
        int size;
    } cases[] = {{"32.5", 2},
                 {"32.9", 2},
                 {"33", 2},
                 {"1.9", 2},
                 {"-3", 3},
                 {"32", 32},
                 {"32.5", 32},
                 {"2.5", 2},
                 // Read by the one value reader: a suffix counts, two numbers or a word are refused.
                 {"0.003k", 3},
                 {"1 2", 3},
                 {"abc", 3}};
    std::vector<int> sizes;
    script.onModalForm(QStringLiteral("SPICMPED"), [&](QWidget& w) {
        auto& mp = dynamic_cast<SPICMPED&>(w);
        QApplication::processEvents();
        forms::O2kGrid& g = *mp.F_Params;
        for (const auto& c : cases) {
            testkit::clickCell(g, gridRow(g, QStringLiteral("levels:")), 1);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClicks(focus, QString::fromLatin1(c.typed));
            testkit::pressKey(QApplication::focusWidget(), 13);
            int elements = 0;
            // The row that holds the count is left out, so the number is that of the elements
            // alone.
            for (const sm::ParamValueRow& r : mp.rows) elements += r.Type != sm::kVectorCountRow ? 1 : 0;
            sizes.push_back(elements);
        }
        testkit::click(mp.F_Cancel);
    });
    EditModelParameters(ctx, m, ed);
    // Takes the added definition off the shared tables. The dialog has closed by now, and nothing
    // that follows uses its rows.
    tables.ModelParamDefs.resize(added - 1);
    // Checked before the loop, as an ASSERT that ends the handler early would leave fewer sizes
    // than cases.
    ASSERT_EQ(sizes.size(), std::size(cases));
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], cases[i].size) << cases[i].typed;
}

}  // namespace
}  // namespace oxl::spice::testing
