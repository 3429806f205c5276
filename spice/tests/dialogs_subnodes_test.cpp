// The subcircuit I/O node list offscreen on a small circuit: nets picked by name as the editor's tool hands
// them over, the node list edited, the nets renumbered and the records stored on Accept, left alone on
// Cancel, a list that cannot be stored reported.
#include <gtest/gtest.h>

#include <QApplication>

#include "oxlkrn/kernel.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/testkit/input.h"
#include "shared/spicedata/records.h"
#include "spice/dialogs/SPICSNET.h"
#include "spice/tests/fixtures/spice_fixture.h"

namespace oxl::spice::testing {
namespace {

namespace sd = spicedata;
using ui::containing;
using ui::Shown;

class SubcircuitNodes : public SpiceTest {
protected:
    void SetUp() override {
        N_CreateNet(0, 5, "SPL0");
        analog = N_CreateNet(0, 0, "IN");
        other = N_CreateNet(0, 0, "OUT");
        digital = N_CreateNet(0, 64, "CLK");
    }
    // Loads the dialog modeless and shown, as the editor does; `done` records the hand-back.
    SPICSNET& open() {
        SPICSNET& f = ctx.forms().load<SPICSNET>(ctx, m, edit);
        f.finished = [this](bool accepted) { handedBack = accepted ? 1 : 0; };
        f.widget().show();
        QApplication::processEvents();
        return f;
    }
    static void pick(SPICSNET& f, const char* net) {
        f.setSelNet(QString());
        f.setSelNet(QString::fromLatin1(net));
    }
    static void typeInto(QLineEdit* box, const QString& text, bool enter) {
        box->setFocus();
        box->selectAll();
        // A letter beyond ASCII as a keyboard of that script types it: its key gives the letter.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClicks(box, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        if (enter) QTest::keyClick(box, Qt::Key_Return);
    }
    static std::vector<QString> column(SPICSNET& f, int col) {
        std::vector<QString> v;
        for (int r = 1; r < f.F_PNode->Rows(); ++r) v.push_back(f.F_PNode->TextMatrix(r, col));
        return v;
    }
    int countShown(Shown::Kind kind) {
        int n = 0;
        for (const Shown& s : script.record())
            if (s.kind == kind) ++n;
        return n;
    }
    int32_t analog = 0, other = 0, digital = 0;
    SubcircuitNodesEdit edit;
    int handedBack = -1;
};

TEST_F(SubcircuitNodes, NetsPickedListedTypedAndStoredOnAccept) {
    // Stored before: CLK as a digital input and IN with a digital direction it no longer may have.
    int32_t status = 1;
    sd::SaveSubcircuitNodes(status, {{digital, QStringLiteral("CLK"), QStringLiteral("clock"), 1},
                                     {analog, QStringLiteral("IN"), QStringLiteral("in"), 2}});
    ASSERT_EQ(status, 0);
    SPICSNET& f = open();
    EXPECT_EQ(f.windowTitle(), "Subcircuit I/O Nodes");
    // The ground net is not offered; the stored list loads with IN's direction dropped.
    QStringList offered;
    for (int i = 0; i < f.F_Netlist->count(); ++i) offered << f.F_Netlist->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("IN"), QStringLiteral("OUT"), QStringLiteral("CLK")}));
    EXPECT_EQ(f.F_PNode->Rows(), 3);
    EXPECT_EQ(column(f, 0), (std::vector<QString>{" 1", " 2"}));
    EXPECT_EQ(column(f, 3), (std::vector<QString>{"Dig.Input", "N/A"}));
    EXPECT_EQ(f.F_PNode->TextMatrix(0, 3), "Type");
    // The four columns, the description as wide as 25 letters, are all in sight: the Type column is
    // clicked to set a node's direction.
    int columns = 0;
    for (int c = 0; c < 4; ++c) columns += f.F_PNode->ColWidth(c);
    EXPECT_LE(columns, forms::pixelsToTwips(f.F_PNode->viewport()->width()));
    EXPECT_GE(f.F_PNode->ColWidth(2), 25 * 60);  // 25 letters, at least four points each
    // A name typed into the net box and ended with Enter selects a listed net; any other text neither
    // selects nor joins the box's list of nets.
    typeInto(f.F_Netlist->lineEdit(), QStringLiteral("BOGUS"), true);
    EXPECT_EQ(f.SelectedNet, 0);
    EXPECT_EQ(f.F_Netlist->count(), 3);
    typeInto(f.F_Netlist->lineEdit(), QStringLiteral("OUT"), true);
    EXPECT_EQ(f.SelectedNet, other);
    EXPECT_EQ(f.F_Netlist->count(), 3);

    // The ground net and an unknown name are refused and leave no net selected.
    script.onMessageBox(containing(QStringLiteral(" is 'GND' net"))).answer(ui::Answer::OK);
    pick(f, "SPL0");
    EXPECT_EQ(f.SelectedNet, 0);
    script.onMessageBox(containing(QStringLiteral("NOPE"))).answer(ui::Answer::OK);
    pick(f, "NOPE");
    EXPECT_EQ(f.SelectedNet, 0);
    testkit::click(f.F_Add);  // nothing selected: nothing added
    EXPECT_EQ(edit.Nodes.size(), 2u);

    // Picking a listed net twice is fine; adding it is refused with "Already Selected".
    pick(f, "CLK");
    pick(f, "CLK");
    EXPECT_EQ(f.SelectedNet, digital);
    script.onMessageBox(containing(QStringLiteral("Net: CLK"))).answer(ui::Answer::OK);
    testkit::click(f.F_Add);
    EXPECT_EQ(edit.Nodes.size(), 2u);
    EXPECT_EQ(countShown(Shown::Kind::MessageBox), 3);

    // OUT added at the end, with a description committed by Enter.
    pick(f, "OUT");
    testkit::click(f.F_Add);
    ASSERT_EQ(edit.Nodes.size(), 3u);
    EXPECT_EQ(f.NodeInEdit, 3);
    typeInto(f.F_NodeDesc, QStringLiteral("output"), true);
    EXPECT_EQ(edit.Nodes[2].Description, QStringLiteral("output").leftJustified(24));
    EXPECT_EQ(f.F_PNode->TextMatrix(3, 2), QStringLiteral("output").leftJustified(24));
    // A description typed without Enter is not stored; clicking another row replaces the box's text.
    typeInto(f.F_NodeDesc, QStringLiteral("lost"), false);
    testkit::clickCell(*f.F_PNode, 1, 1);
    EXPECT_EQ(f.F_NodeDesc->text().trimmed(), "clock");
    EXPECT_EQ(edit.Nodes[2].Description.trimmed(), "output");

    // The type steps only on a digital net: CLK goes Input -> Output -> N/A -> Input, IN stays N/A.
    for (const char* want : {"Dig.Output", "N/A", "Dig.Input"}) {
        testkit::clickCell(*f.F_PNode, 1, 3);
        EXPECT_EQ(f.F_PNode->TextMatrix(1, 3), want);
    }
    testkit::clickCell(*f.F_PNode, 2, 3);
    EXPECT_EQ(f.F_PNode->TextMatrix(2, 3), "N/A");

    // Delete IN (row 2), then insert it again before row 1: it comes in as N/A and the rows renumber.
    testkit::clickCell(*f.F_PNode, 2, 1);
    testkit::click(f.F_Delete);
    ASSERT_EQ(edit.Nodes.size(), 2u);
    EXPECT_EQ(column(f, 1), (std::vector<QString>{"CLK", "OUT"}));
    pick(f, "IN");
    testkit::clickCell(*f.F_PNode, 1, 1);
    testkit::click(f.F_Insert);
    EXPECT_EQ(column(f, 1), (std::vector<QString>{"IN", "CLK", "OUT"}));
    EXPECT_EQ(column(f, 0), (std::vector<QString>{" 1", " 2", " 3"}));
    EXPECT_EQ(column(f, 3), (std::vector<QString>{"N/A", "Dig.Input", "N/A"}));

    // Name cut to seven upper-case letters; description padded to 25.
    typeInto(f.F_SubName, QStringLiteral("abcdefghij"), true);
    EXPECT_EQ(f.F_SubName->text(), "ABCDEFG");
    typeInto(f.F_SubDesc, QStringLiteral("divider"), true);
    EXPECT_EQ(edit.Description.Description, QStringLiteral("divider").leftJustified(25));

    testkit::click(f.F_Accept);
    EXPECT_EQ(handedBack, 1);
    EXPECT_TRUE(edit.Accepted);
    ASSERT_TRUE(ApplySubcircuitNodes(ctx, m, edit));
    // The node nets took the ids 1..3 in list order, and the stored list names them so.
    EXPECT_STREQ(O_GetName(N_Net(1)), "IN");
    EXPECT_STREQ(O_GetName(N_Net(2)), "CLK");
    EXPECT_STREQ(O_GetName(N_Net(3)), "OUT");
    std::vector<sd::SubcircuitNode> stored;
    sd::ReadSubcircuitNodes(status, stored);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].Net, 1);
    EXPECT_EQ(stored[1].Net, 2);
    EXPECT_EQ(stored[1].NodeType, 1);
    EXPECT_EQ(stored[2].Net, 3);
    EXPECT_EQ(stored[2].Description.trimmed(), "output");
    sd::SubcircuitDesc desc;
    sd::ReadSubcircuitDesc(status, desc);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(desc.Name.trimmed(), "ABCDEFG");
    EXPECT_EQ(desc.Description.trimmed(), "divider");
}

// The subcircuit's records keep their texts in 8-bit letters: a name, description or node description typed
// with letters they have none for is refused with a box naming those letters, and what was stored stays;
// Windows-1252 letters ("Prüfung €") are kept as typed, never as "?".
TEST_F(SubcircuitNodes, TextsWithLettersTheRecordsCannotKeepAreRefusedByName) {
    SPICSNET& f = open();
    pick(f, "IN");
    testkit::click(f.F_Add);
    ASSERT_EQ(edit.Nodes.size(), 1u);
    typeInto(f.F_NodeDesc, QStringLiteral("Eingang"), true);
    typeInto(f.F_SubName, QStringLiteral("STUFE"), true);
    typeInto(f.F_SubDesc, QStringLiteral("Teiler"), true);
    const sd::SubcircuitNode nodeBefore = edit.Nodes[0];
    const sd::SubcircuitDesc descBefore = edit.Description;
    const struct {
        QLineEdit* box;
        QString typed, letters;
    } cases[] = {{f.F_NodeDesc, QStringLiteral("R=10\u03a9"), QStringLiteral("\u03a9")},
                 {f.F_SubName, QStringLiteral("\u56de\u8def"), QStringLiteral("\u56de\u8def")},
                 {f.F_SubDesc, QStringLiteral("\u041f\u0440\u043e\u0435\u043a\u0442-\u56de\u8def"),
                  QStringLiteral("\u041f\u0440\u043e\u0435\u043a\u0442\u56de\u8def")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        script.clearRecord();
        script.onMessageBox(containing(QStringLiteral("cannot keep these letters: ") + c.letters))
            .answer(ui::Answer::OK);
        typeInto(c.box, c.typed, true);
        EXPECT_EQ(countShown(Shown::Kind::MessageBox), 1);
        EXPECT_EQ(c.box->text(), c.typed) << "the typed text stays to be mended";
        EXPECT_EQ(edit.Nodes[0].Description, nodeBefore.Description);
        EXPECT_EQ(edit.Description.Name, descBefore.Name);
        EXPECT_EQ(edit.Description.Description, descBefore.Description);
    }
    typeInto(f.F_NodeDesc, QStringLiteral("Pr\u00fcfung \u20ac"), true);
    EXPECT_EQ(edit.Nodes[0].Description.trimmed(), QStringLiteral("Pr\u00fcfung \u20ac"));
    testkit::click(f.F_Accept);
    ASSERT_TRUE(ApplySubcircuitNodes(ctx, m, edit));
    int32_t status = 1;
    std::vector<sd::SubcircuitNode> stored;
    sd::ReadSubcircuitNodes(status, stored);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Description.trimmed(), QStringLiteral("Pr\u00fcfung \u20ac"));
    sd::SubcircuitDesc desc;
    sd::ReadSubcircuitDesc(status, desc);
    EXPECT_EQ(desc.Name.trimmed(), "STUFE");
    EXPECT_EQ(desc.Description.trimmed(), "Teiler");
}

TEST_F(SubcircuitNodes, EmptyListDeleteInsertAndCancel) {
    SPICSNET& f = open();
    // An empty list shows one blank row; Delete beeps, Insert acts as Add.
    EXPECT_EQ(f.F_PNode->Rows(), 2);
    EXPECT_EQ(column(f, 1), (std::vector<QString>{""}));
    testkit::clickCell(*f.F_PNode, 1, 1);
    testkit::click(f.F_Delete);
    EXPECT_EQ(f.F_PNode->Rows(), 2);
    EXPECT_EQ(countShown(Shown::Kind::Beep), 1);
    pick(f, "IN");
    testkit::click(f.F_Insert);
    ASSERT_EQ(edit.Nodes.size(), 1u);
    EXPECT_EQ(column(f, 1), (std::vector<QString>{"IN"}));
    // Deleting the last node leaves one blank row and no node in edit.
    testkit::clickCell(*f.F_PNode, 1, 1);
    testkit::click(f.F_Delete);
    EXPECT_TRUE(edit.Nodes.empty());
    EXPECT_EQ(f.F_PNode->Rows(), 2);
    EXPECT_EQ(column(f, 0), (std::vector<QString>{""}));
    EXPECT_EQ(f.NodeInEdit, 0);
    EXPECT_TRUE(f.F_NodeDesc->text().isEmpty());
    // Cancel hands back without storing anything.
    pick(f, "OUT");
    testkit::click(f.F_Add);
    testkit::click(f.F_Cancel);
    EXPECT_EQ(handedBack, 0);
    EXPECT_FALSE(edit.Accepted);
    int32_t status = 1;
    std::vector<sd::SubcircuitNode> stored;
    sd::ReadSubcircuitNodes(status, stored);
    EXPECT_TRUE(stored.empty());
}

TEST_F(SubcircuitNodes, AListThatCannotBeStoredIsReportedAndChangesNoId) {
    int32_t status = 1;
    sd::SaveSubcircuitNodes(status, {{analog, QStringLiteral("IN"), QStringLiteral("in"), 0}});
    ASSERT_EQ(status, 0);
    sd::ReadSubcircuitNodes(status, edit.NodesAsRead);
    // Beyond what the kernel stores in one record.
    edit.Nodes.assign(400000, {0, QStringLiteral("NONE"), QString(), 0});
    edit.Nodes[0] = {other, QStringLiteral("OUT"), QString(), 0};
    edit.Accepted = true;
    script.onMessageBox(containing(QStringLiteral("Can't create Subcircuit Nodes Vector")))
        .answer(ui::Answer::OK);
    EXPECT_FALSE(ApplySubcircuitNodes(ctx, m, edit));
    EXPECT_EQ(countShown(Shown::Kind::MessageBox), 1);
    EXPECT_STREQ(O_GetName(N_Net(other)), "OUT");
    EXPECT_STREQ(O_GetName(N_Net(analog)), "IN");
    std::vector<sd::SubcircuitNode> stored;
    sd::ReadSubcircuitNodes(status, stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Net, analog);
}

}  // namespace
}  // namespace oxl::spice::testing
