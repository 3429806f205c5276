/*
 * Drives the circuit dialog and the password prompt through their own handlers and checks what
 * reaches the project. The circuit dialog runs inside the add-circuit action, and each test passes
 * a function that works the open dialog and ends it with Accept or Cancel. A circuit created there
 * exists in the database at once, while deleting an older one stays undecided until the dialog
 * ends: Accept carries it out, Cancel takes it back. The prompt is loaded directly and hands its
 * result over in the model's TypedPassword.
 */
#include "main/project/OPTNINPT.h"
#include "main/project/OXLHIER.h"
#include "main/project/tests/project_fixture.h"
#include "platform/forms/registry.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

class CircuitDialogTest : public ProjectTest {
protected:
    // Runs the circuit dialog through the add-circuit action with the project node selected.
    void runDialog(std::function<void(OXLHIER&)> drive) {
        // The explorer must be built first, since the project node OX3 has to exist before it can
        // be selected.
        model->CreateHiers();
        model->BuildTree();
        selectNode(QStringLiteral("OX3"));
        // The handler has to be registered before the action starts, because the action opens the
        // dialog modally and returns only after the handler has ended it.
        script.onModalForm(QStringLiteral("OXLHIER"), [&](QWidget& w) { drive(dynamic_cast<OXLHIER&>(w)); });
        model->Act_AddCircuit();
    }
    static QStringList circuits() {
        QStringList names;
        int32_t pos = OM_GetFirst(DB_HierarchyMap());
        // The search moves pos forward on each call and returns 0 at the end. A mask of 0 with
        // value 0 lets every circuit through, marked ones included.
        for (int32_t h; (h = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0)) != 0;)
            names << QString::fromLatin1(O_GetName(OM_Object(DB_HierarchyMap(), h)));
        return names;
    }
    static void create(OXLHIER& d, const QString& name) {
        d.txtCreateHier->setText(name);
        d.cmdAddHier_Click();
    }
};

TEST_F(CircuitDialogTest, AcceptKeepsNewCircuitsAndDeletesMarkedOnes) {
    const int32_t old = addCircuit("OLD", {"P2"});
    DB_SetCurHier(old);
    // The ids of a circuit's notes are computed from its id. For circuit 2 they are -(100 + 2) =
    // -102 and, for page 2, -((2 + 9) * 100 + 2) = -1102. Compaction leaves ids of -100 and below
    // alone, so deleting the circuit has to remove them.
    ASSERT_NE(S_CreateSymbol(-(100 + old), "@DESNOTES"), 0);
    ASSERT_NE(S_CreateSymbol(-((old + 9) * 100 + 2), "@PGENOTES"), 0);
    DB_SetCurHier(1);
    runDialog([&](OXLHIER& d) {
        create(d, QStringLiteral("ctrl"));
        EXPECT_EQ(d.statusText(), QStringLiteral("Circuit: CTRL created O.K"));
        EXPECT_EQ(DB_CurHier(), 1);  // creating never changes the current circuit
        // The list shows a circuit as its id, a dot and its name. The click handler works from the
        // edit text, and other tests here pass the bare name.
        d.F_BrowseList[0]->setEditText(QString::number(old) + QStringLiteral(".OLD"));
        d.F_BrowseList_Click(0);
        EXPECT_EQ(model->state().CurHierName, QStringLiteral("OLD"));
        script.onMessageBox(containing("Delete Circuit: OLD")).answer(Answer::Yes);
        d.F_Delete_Click();
        // Deleting the current circuit makes MAINHIER current, so the dialog never stays on a
        // circuit that is about to go.
        EXPECT_EQ(model->state().CurHierName, QStringLiteral("MAINHIER"));
        EXPECT_EQ(d.F_BrowseList[0]->findText(QString::number(old) + QStringLiteral(".OLD")), -1);
        d.F_Accept_Click();
    });
    EXPECT_EQ(circuits(), (QStringList{"MAINHIER", "CTRL"}));
    EXPECT_EQ(OM_Object(DB_SymbMap(), -(100 + old)), 0);
    EXPECT_EQ(OM_Object(DB_SymbMap(), -((old + 9) * 100 + 2)), 0);
    int32_t pos = OM_GetFirst(DB_HierarchyMap());
    // 896 is 128 + 256 + 512, the status bits the dialog uses as marks. One left behind could be
    // taken for a mark of the next opening.
    for (int32_t h; (h = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0)) != 0;)
        EXPECT_EQ(O_GetStatus(OM_Object(DB_HierarchyMap(), h)) & 896, 0);
    // The keys count circuits by position, so with OLD gone CTRL takes the second place.
    EXPECT_EQ(treeKeys().filter(QStringLiteral("OX4_")), (QStringList{"OX4_1", "OX4_2"}));
    ASSERT_NE(tree.SelectedItem(), nullptr);
    EXPECT_EQ(tree.SelectedItem()->Key(), QStringLiteral("OX3"));
}

// NEW1 exists only because of this opening, so Cancel removes it. OLD was confirmed for deletion
// but not yet deleted, so Cancel merely drops its mark.
TEST_F(CircuitDialogTest, CancelDeletesNewCircuitsAndKeepsMarkedOnes) {
    addCircuit("OLD", {});
    runDialog([&](OXLHIER& d) {
        create(d, QStringLiteral("NEW1"));
        d.F_BrowseList[0]->setEditText(QStringLiteral("OLD"));
        d.F_BrowseList_Click(0);
        script.onMessageBox(containing("Delete Circuit: OLD")).answer(Answer::Yes);
        d.F_Delete_Click();
        d.F_Cancel_Click();
    });
    EXPECT_EQ(circuits(), (QStringList{"MAINHIER", "OLD"}));
    EXPECT_EQ(DB_CurHier(), 1);
    EXPECT_TRUE(host.notices.isEmpty());  // the current circuit and page did not change
}

TEST_F(CircuitDialogTest, NamesAreCheckedAsTheyWillBeCreated) {
    addCircuit("OLD", {});
    runDialog([&](OXLHIER& d) {
        struct Case {
            const char* typed;
            const char* message;  // nullptr: no message
            // Names are judged in capitals, which is why "old" collides with OLD. A trailing blank
            // is dropped and the name accepted, but a leading blank is refused without a message.
            bool accepted;
        } cases[] = {
            {"two words", " not a valid circuit name", false}, {" lead", nullptr, false},
            {"old", "Circuit: OLD already exists", false},     {"A,B", " not a valid circuit name", false},
            {"Q\"T", " not a valid circuit name", false},      {"fresh ", nullptr, true}};
        for (const Case& c : cases) {
            d.txtCreateHier->setText(QString::fromLatin1(c.typed));
            if (c.message) script.onMessageBox(containing(QString::fromLatin1(c.message))).answer(Answer::OK);
            EXPECT_EQ(d.CheckNewCircuitName(), c.accepted) << c.typed;
        }
        EXPECT_EQ(d.txtCreateHier->text(), QStringLiteral("FRESH"));
        EXPECT_EQ(d.txtCreateHier->maxLength(), 15);
        d.F_Cancel_Click();
    });
    // Checking a name, even an accepted one, creates nothing.
    EXPECT_EQ(circuits(), (QStringList{"MAINHIER", "OLD"}));
}

TEST_F(CircuitDialogTest, MainHierCannotBeDeletedAndANewCircuitGoesAtOnce) {
    runDialog([&](OXLHIER& d) {
        d.F_Delete_Click();
        EXPECT_EQ(d.statusText(), QStringLiteral("Can't Delete MAINHIER"));
        create(d, QStringLiteral("TEMP"));
        d.F_BrowseList[0]->setEditText(QStringLiteral("TEMP"));
        d.F_BrowseList_Click(0);
        script.onMessageBox(containing("Delete Circuit: TEMP")).answer(Answer::Yes);
        d.F_Delete_Click();
        EXPECT_EQ(d.statusText(), QStringLiteral("Circuit: TEMPdeleted"));
        // A circuit made in this same opening has nothing to restore on Cancel, so it leaves the
        // database as soon as the question is answered, before Accept.
        EXPECT_EQ(circuits(), QStringList{"MAINHIER"});
        d.F_Accept_Click();
    });
    EXPECT_EQ(circuits(), QStringList{"MAINHIER"});
}

class PromptTest : public ProjectTest {};

TEST_F(PromptTest, ThePromptShowsTheProjectAndReturnsTheTrimmedPassword) {
    model->state().ProjectName = QStringLiteral("Amp");
    model->state().Label.Description = FixedText(QStringLiteral("Designer X"), 25);
    model->state().Label.Revision = FixedText(QStringLiteral("rev B"), 25);
    OPTNINPT& p = ctx.forms().loadNew<OPTNINPT>(ctx, *model);
    EXPECT_EQ(p.F_Dbase->title(), QStringLiteral("Project: Amp "));
    EXPECT_EQ(p.F_Des->text(), QStringLiteral("Designer X"));
    EXPECT_EQ(p.F_Rev->text(), QStringLiteral("rev B"));
    EXPECT_EQ(p.F_Password->echoMode(), QLineEdit::Password);
    p.F_Password->setText(QStringLiteral("  a long password  "));
    p.AcceptPassword();
    // Only the outer blanks are cut; those between the words belong to the password.
    EXPECT_EQ(model->state().TypedPassword, QStringLiteral("a long password"));

    OPTNINPT& q = ctx.forms().loadNew<OPTNINPT>(ctx, *model);
    // Loading the prompt clears the password typed last time. A cancelled prompt therefore leaves
    // an empty string and not the earlier entry.
    EXPECT_EQ(model->state().TypedPassword, QString());
    q.F_Password->setText(QStringLiteral("typed"));
    q.F_Cancel_Click();
    EXPECT_EQ(model->state().TypedPassword, QString());
}

}  // namespace
}  // namespace oxl::main::testing
