// The browser windows as the user opens them: the main program started through its own start-up, the SPICE
// editor task clicked, then the editor's Info menu.
#include <QApplication>

#include "oxlkrn/kernel.h"
#include "spice/browser/SchInfo.h"
#include "spice/browser/frmHierStructure.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

using BrowserMenuTest = SpiceProgramTest;

TEST_F(BrowserMenuTest, InfoMenuOpensTheBrowserAndTheStructureWindow) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const int32_t circuit = DB_CurHier();

    w->MenuClick(QStringLiteral("M_HierStructure"));
    settle();
    frmHierStructure* tree = shown<frmHierStructure>();
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->tvwHierStructure->NodeCount(), 1);
    EXPECT_EQ(tree->tvwHierStructure->NodeAt(1)->Text(), "MAINHIER ( Current hierarchy stack )");

    w->MenuClick(QStringLiteral("M_General"));
    settle();
    SchInfo* info = shown<SchInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->CurTab, 1);
    const int count = info->F_List->ListCount();
    EXPECT_GT(count, 0);
    EXPECT_EQ(info->staStatus->panel(1)->Text(), "Item(s):  " + QString::number(count) + "   ");
    // The zoom goes to the editor window; the browser keeps its entry.
    info->F_List->setListIndex(0);
    info->F_List_DblClick();
    settle();
    EXPECT_EQ(info->F_List->ListIndex(), 0);
    EXPECT_EQ(DB_CurHier(), circuit);
    int key = 27, shift = 0;
    info->Form_KeyDown(key, shift);
    key = 27;  // the handler consumed it
    tree->Form_KeyDown(key, shift);
    settle();
    EXPECT_EQ(shown<SchInfo>(), nullptr);
    EXPECT_EQ(shown<frmHierStructure>(), nullptr);
}

}  // namespace
}  // namespace oxl::spice::testing
