// The circuit dialog closed through the window system (its close box, Alt+F4): no circuit keeps the marks
// of that opening, so a later opening's Cancel never deletes a circuit the user made before.
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "main/project/OXLHIER.h"
#include "main/project/tests/project_fixture.h"
#include "platform/forms/registry.h"
#include "platform/testkit/input.h"

namespace oxl::main::testing {
namespace {

class CircuitDialogClose : public ProjectTest {
protected:
    void runDialog(std::function<void(OXLHIER&)> drive) {
        model->CreateHiers();
        model->BuildTree();
        selectNode(QStringLiteral("OX3"));
        script.onModalForm(QStringLiteral("OXLHIER"), [&](QWidget& w) { drive(dynamic_cast<OXLHIER&>(w)); });
        model->Act_AddCircuit();
    }
    static QStringList circuits() {
        QStringList names;
        int32_t pos = OM_GetFirst(DB_HierarchyMap());
        for (int32_t h; (h = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0)) != 0;)
            names << QString::fromLatin1(O_GetName(OM_Object(DB_HierarchyMap(), h)));
        return names;
    }
    static int32_t marks() {
        int32_t bits = 0;
        int32_t pos = OM_GetFirst(DB_HierarchyMap());
        for (int32_t h; (h = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0)) != 0;)
            bits |= O_GetStatus(OM_Object(DB_HierarchyMap(), h)) & 896;
        return bits;
    }
};

TEST_F(CircuitDialogClose, ACloseBoxLeavesNoMarkBehind) {
    runDialog([&](OXLHIER& d) {
        d.txtCreateHier->setText(QStringLiteral("CTRL"));
        d.cmdAddHier_Click();
        ASSERT_TRUE(circuits().contains(QStringLiteral("CTRL")));
        EXPECT_TRUE(testkit::closeBox(&d));
    });
    // Whatever the close means (the dialog's Cancel or its Accept), every exit clears the dialog's marks.
    EXPECT_EQ(marks(), 0);
    const bool kept = circuits().contains(QStringLiteral("CTRL"));
    // A later opening that the user cancels without touching anything changes no circuit.
    runDialog([&](OXLHIER& d) { d.F_Cancel_Click(); });
    EXPECT_EQ(circuits().contains(QStringLiteral("CTRL")), kept);
}

// The close box is the dialog's Cancel, whatever the user did in it before: a circuit made here goes, a
// circuit deleted here comes back, the circuit current at opening is current again, and no circuit keeps a
// mark of this opening (a kept mark made a later, untouched Cancel delete a circuit: data lost).
TEST_F(CircuitDialogClose, ACloseBoxIsTheDialogsCancel) {
    addCircuit("OLD", {});
    const int32_t atOpen = DB_CurHier();
    struct Case {
        const char* what;
        std::function<void(OXLHIER&)> before;
        QStringList circuits;  // after the close
    };
    const auto pick = [](OXLHIER& d, const QString& name) {
        QComboBox* list = d.F_BrowseList[0];
        const int i = list->findText(name, Qt::MatchEndsWith);
        ASSERT_GE(i, 0) << name.toStdString();
        testkit::simulateListPick(list, i);
    };
    const Case cases[] = {
        {"a circuit created",
         [](OXLHIER& d) {
             testkit::typeInto(d.txtCreateHier, QStringLiteral("ctrl "));
             testkit::click(d.cmdAddHier);
             ASSERT_TRUE(circuits().contains(QStringLiteral("CTRL")));
         },
         {QStringLiteral("MAINHIER"), QStringLiteral("OLD")}},
        {"an older circuit deleted",
         [&](OXLHIER& d) {
             pick(d, QStringLiteral(".OLD"));
             script.onMessageBox(ui::containing("Delete Circuit: OLD")).answer(ui::Answer::Yes);
             testkit::click(d.F_Delete);
             ASSERT_EQ(d.F_BrowseList[0]->findText(QStringLiteral(".OLD"), Qt::MatchEndsWith), -1);
         },
         {QStringLiteral("MAINHIER"), QStringLiteral("OLD")}},
        {"another circuit picked",
         [&](OXLHIER& d) { pick(d, QStringLiteral(".OLD")); },
         {QStringLiteral("MAINHIER"), QStringLiteral("OLD")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runDialog([&](OXLHIER& d) {
            c.before(d);
            EXPECT_TRUE(testkit::closeBox(&d));
        });
        EXPECT_EQ(marks(), 0);
        EXPECT_EQ(circuits(), c.circuits);
        EXPECT_EQ(DB_CurHier(), atOpen);
        EXPECT_EQ(model->state().CurHierName, QStringLiteral("MAINHIER"));
        // Opened again and cancelled untouched: the circuits stay as they are.
        runDialog([&](OXLHIER& d) { testkit::click(d.F_Cancel); });
        EXPECT_EQ(circuits(), c.circuits);
    }
}

// A "created here" mark the dialog finds at its opening is not of that opening: Cancel keeps the circuit.
TEST_F(CircuitDialogClose, AStaleCreatedMarkNeverMakesCancelDeleteACircuit) {
    const int32_t old = addCircuit("OLD", {});
    O_Mask(OM_Object(DB_HierarchyMap(), old), hiermask::CreatedHere, hiermask::CreatedHere);
    runDialog([&](OXLHIER& d) { testkit::click(d.F_Cancel); });
    EXPECT_TRUE(circuits().contains(QStringLiteral("OLD")));
    EXPECT_EQ(marks(), 0);
}

// Ctrl+F1 where a person presses it: in the focused name box of the dialog.
TEST_F(CircuitDialogClose, CtrlF1InTheFocusedBoxShowsTheHelp) {
    bool seen = false;
    runDialog([&](OXLHIER& d) {
        QApplication::setActiveWindow(&d);
        QTest::mouseClick(d.txtCreateHier, Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, d.txtCreateHier.data());
        const size_t before = platform.helpRecord().calls.size();
        testkit::pressKey(focus, 112, 2);  // Ctrl+F1
        for (size_t i = before; i < platform.helpRecord().calls.size(); ++i)
            seen = seen || platform.helpRecord().calls[i].what == u"topic";
        d.F_Cancel_Click();
    });
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace oxl::main::testing
