// The element dialogs and the circuit save as the user reaches them: the program started through its own
// start-up, the SPICE editor opened from the task list, the dialogs opened by the editor's launcher and
// menus, every question answered by the script.
#include <QApplication>
#include <QFile>
#include <QTest>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/testkit/planted.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/dialogs/SPICDBRG.h"
#include "spice/dialogs/SPICECOD.h"
#include "spice/dialogs/SPICELEDT.h"
#include "spice/dialogs/SPICIPED.h"
#include "spice/dialogs/SPICSAVE.h"
#include "spice/dialogs/SPICSNET.h"
#include "spice/dialogs/register_dialogs.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

namespace sd = spicedata;
using ui::containing;

class SpiceDialogsWindowTest : public SpiceProgramTest {
protected:
    void TearDown() override {
        sd::Folders() = {};
        SpiceProgramTest::TearDown();
    }
    // A symbol carrying a SPICE tag and two pins wired to the element's nodes 1 and 2.
    static int32_t spiceSymbol(const char* name, const char* tag) {
        const int32_t id = S_CreateSymbol(0, name);
        const int32_t items = S_SymbolItemArray(id);
        OA_Add(items, I_MakeText(0, 0, 0, 100, 100, tag, 32, 0, 0));
        for (int k = 1; k <= 2; ++k) {
            S_InsertEntry(id, k, k * 1000, 0);
            const int32_t t = I_MakeText(0, 0, 0, 100, 100, std::to_string(k).c_str(), 32, 0, 0);
            I_ChangeItemLink(t, k);
            OA_Add(items, t);
        }
        return id;
    }
    static int32_t component(const char* name, int32_t symbol, int32_t a, int32_t b) {
        const int32_t c = C_CreateComponent(0, name, 1, 0, symbol, 1, 0, 0, 0);
        N_CreateNode(a, 0, c, 1, 0, 0);
        N_CreateNode(b, 0, c, 2, 0, 0);
        return c;
    }
};

TEST_F(SpiceDialogsWindowTest, ElementDialogFromTheLauncherAndSaveAsCircuitFromTheFileMenu) {
    start();
    build.samplePage();
    int32_t status = 1;
    spicemodels::ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                                  sd::ProfileTables(), nullptr);
    ASSERT_EQ(status, 0);
    const int32_t ground = N_CreateNet(0, 5, "SPL0"), a = N_CreateNet(0, 5, "A");
    const int32_t v9 = component("V9", spiceSymbol("VSRC9", "V,,"), a, ground);
    const int32_t r9 = component("R9", spiceSymbol("RES9", "R,,"), a, ground);
    const int32_t bare = C_CreateComponent(0, "B9", 1, 0, S_CreateSymbol(0, "BARE9"), 1, 0, 0, 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);

    // The launcher's road: the component of the last pick, the dialog by its form name (the mouse road of
    // the element tool is in editor_paths_test).
    for (auto [c, text] : {std::pair{v9, "3"}, std::pair{r9, "4,7k"}}) {
        w->PickedComponent = c;
        bool shown = false;
        script.onModalForm(QStringLiteral("SPICIPED"), [&, text = text](QWidget& d) {
            auto& f = dynamic_cast<SPICIPED&>(d);
            QApplication::processEvents();
            shown = true;
            testkit::simulateEdit(*f.F_Params, 1, 1, QString::fromLatin1(text));
            testkit::click(f.F_Accept);
        });
        EXPECT_TRUE(w->ShowDialogAtMain(QStringLiteral("SPICIPED")));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(w->InstanceParamsChanged);
    }
    sd::SpiceDefinition def;
    std::vector<sd::NodeDefinition> defNodes;
    ASSERT_EQ(sd::ReadComponentSpiceDef(r9, def, defNodes), 0);
    std::vector<spicemodels::ParamValueRow> rows;
    sd::ReadElementParams(status, r9, sd::ProfileTables(), def.ParamCount, def.FirstParam, rows);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(rows.at(0).Value, 4700);

    // A component that is no SPICE element is refused with the reason; no dialog shows.
    w->PickedComponent = bare;
    script.onMessageBox(containing(QStringLiteral("Can't add Spice Parameters to this symbol")))
        .answer(ui::Answer::OK);
    EXPECT_FALSE(w->ShowDialogAtMain(QStringLiteral("SPICIPED")));

    // File > Save as Circuit: the file dialog, the comment, the written netlist.
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Window.cir"));
    script.onFileDialog(containing(QStringLiteral(".CIR"))).answer(path);
    script.onModalForm(QStringLiteral("SPICSAVE"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICSAVE&>(d);
        f.F_OutComment->setText(QStringLiteral("From the window"));
        testkit::click(f.F_Accept);
    });
    w->MenuClick(QStringLiteral("M_SaveAsCircuit"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << w->lastStatus.toStdString();
    const QString text = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("From the window\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("R%1 %2 0 4.7K").arg(r9).arg(a))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("V%1 %2 0 DC 3").arg(v9).arg(a))) << text.toStdString();

    // A link, FIFO, device or folder where the file would go: the message names the file and what stands
    // there; nothing is written through it.
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(out.path())) {
        SCOPED_TRACE(t.label);
        const QString planted = out.filePath(QStringLiteral("Planted.CIR"));
        if (!t.plant(planted)) continue;
        const testkit::FileIdentity before = testkit::IdentityOf(planted);
        script.clearRecord();
        script.onFileDialog(containing(QStringLiteral(".CIR"))).answer(planted);
        script.onModalForm(QStringLiteral("SPICSAVE"),
                           [&](QWidget& d) { testkit::click(dynamic_cast<SPICSAVE&>(d).F_Accept); });
        script.onMessageBox(containing(QStringLiteral("Can't create/write to file: ") + planted))
            .answer(ui::Answer::OK);
        w->MenuClick(QStringLiteral("M_SaveAsCircuit"));
        QString shown;
        for (const auto& r : script.record())
            if (r.text.startsWith(QStringLiteral("Can't create/write to file: "))) shown = r.text;
        EXPECT_EQ(shown, QStringLiteral("Can't create/write to file: %1 (%2, not a regular file)")
                             .arg(planted, QLatin1String(t.kind)));
        EXPECT_EQ(testkit::IdentityOf(planted), before);
        testkit::RemovePlanted(planted);
    }
    EXPECT_EQ(testkit::PrivateFileBytes(out.path()), QByteArray("precious data"));

    // The element-assignment tool's road: the sample resistor's symbol becomes a SPICE resistor.
    const int32_t rsym = build.symbols["RES"];
    ASSERT_NE(rsym, 0);
    w->PickedComponent = build.components["R2"];
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICELEDT&>(d);
        QApplication::processEvents();
        EXPECT_EQ(f.windowTitle(), "OxSpice - Symbol: <RES> as Circuit Element");
        script.onModalForm(QStringLiteral("SPICECOD"), [&](QWidget& c) {
            auto& p = dynamic_cast<SPICECOD&>(c);
            testkit::clickCell(*p.F_BrowseList, p.RowOf(QStringLiteral("R"), QString(), QString()), 0);
            testkit::click(p.F_Accept);
        });
        testkit::click(f.F_Asimc);
        ASSERT_EQ(f.F_Simlist->ListCount(), 2);
        for (int k = 1; k <= 2; ++k) {
            KEntryRecord e{};
            ASSERT_TRUE(S_ReadEntry(rsym, k, e));
            f.PickEntryAt(e.x, e.y);
            ASSERT_TRUE(f.PickMode) << k;
            f.F_Simlist->setListIndex(k - 1);
            emit f.F_Simlist->itemClicked(k - 1);
        }
        testkit::click(f.F_Accept);
    });
    EXPECT_TRUE(w->ShowDialogAtMain(QStringLiteral("SPICELEDT")));
    EXPECT_TRUE(w->DialogAccepted);
    EXPECT_EQ(ItemListSpiceTag(S_SymbolItemArray(rsym)), "R");
}

TEST_F(SpiceDialogsWindowTest, SubcircuitNodeListTakesNetsClickedInTheDrawing) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // The Setup menu entry opens the list beside the editor and turns the editing menus off.
    w->MenuClick(QStringLiteral("M_SubNodes"));
    SPICSNET* f = w->context().forms().find<SPICSNET>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->widget().isVisible());
    forms::Tool* edit = w->atvOXLSpice->findTool(QStringLiteral("M_Edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->enabled());
    // A click on the wire of N1 hands the net over; nothing else happens in the drawing.
    int32_t x = 60 * kMm, y = 100 * kMm;
    w->ExecuteFunctionTool(x, y);
    EXPECT_EQ(f->SelectedNetName, "N1");
    testkit::click(f->F_Add);
    f->F_SubName->setText(QStringLiteral("sampsub"));
    f->CommitSubName();
    testkit::click(f->F_Accept);
    QApplication::processEvents();
    // Accepted: the list is gone, the menus are back and the circuit carries its node list and name.
    EXPECT_EQ(w->context().forms().find<SPICSNET>(), nullptr);
    EXPECT_TRUE(edit->enabled());
    int32_t status = 1;
    std::vector<sd::SubcircuitNode> nodes;
    sd::ReadSubcircuitNodes(status, nodes);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].Net, OM_FindName(DB_NetMap(), "N1"));
    sd::SubcircuitDesc desc;
    sd::ReadSubcircuitDesc(status, desc);
    EXPECT_EQ(desc.Name.trimmed(), "SAMPSUB");
}

// The default bridges from the Setup menu: no default row shows chosen when the dialog opens, a click on one
// marks it, and a change taken shows both defaults again with none marked.
TEST_F(SpiceDialogsWindowTest, DefaultBridgesOpenWithNoDefaultRowMarked) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    bool shown = false;
    script.onModalForm(QStringLiteral("SPICDBRG"), [&](QWidget& form) {
        shown = true;
        auto& f = dynamic_cast<SPICDBRG&>(form);
        QApplication::processEvents();
        forms::O2kGrid& d = *f.F_Brglist0;
        forms::O2kGrid& g = *f.F_Brglist1;
        EXPECT_EQ(d.RowHighlight(), 0);
        EXPECT_EQ(g.RowHighlight(), 1);  // the models grid keeps the grid's own
        // A click on either header row turns Change Bridge off again.
        for (forms::O2kGrid* header : {&d, &g}) {
            testkit::clickCell(d, 2, 1);
            EXPECT_EQ(d.RowHighlight(), 1);
            EXPECT_TRUE(f.F_ChangeBridge->isEnabled());
            testkit::clickCell(*header, 0, 1);
            EXPECT_FALSE(f.F_ChangeBridge->isEnabled());
            EXPECT_EQ(header->RowHighlight(), 0);
        }
        testkit::clickCell(d, 2, 1);
        EXPECT_TRUE(f.F_ChangeBridge->isEnabled());
        int dac = -1;
        for (int r = 1; r < g.Rows() && dac < 0; ++r)
            if (g.TextMatrix(r, 0).startsWith(QLatin1String("DAC_BRIDGE#")) &&
                g.TextMatrix(r, 0) != d.TextMatrix(2, 1))
                dac = r;
        ASSERT_GT(dac, 0) << "no second DA bridge among " << g.Rows() - 1 << " models";
        testkit::clickCell(g, dac, 0);
        testkit::click(f.F_ChangeBridge);
        EXPECT_EQ(d.TextMatrix(2, 1), g.TextMatrix(dac, 0));  // the whole name, longer ones too
        EXPECT_EQ(d.RowHighlight(), 0);
        EXPECT_FALSE(f.F_ChangeBridge->isEnabled());
        testkit::click(f.F_Cancel);
    });
    w->MenuClick(QStringLiteral("M_Bridges"));
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace oxl::spice::testing
