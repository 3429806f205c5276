// The import window keeps its designed size against the window manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>

#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "wireimport/window/WIMPMAIN.h"
#include "wireimport/window/clsOxlwrimp.h"

namespace oxl::wireimport {
namespace {

using ui::Answer;
using ui::containing;

class WireImportWindowSizeTest : public main::testing::ProgramTest {
protected:
    WIMPMAIN* startWindow() {
        start();
        for (const char* key : {"OX1", "OX2", "OX3", "OX4_1", "OX5"}) {
            clickExplorerNode(QString::fromLatin1(key));
            if (taskIds().contains(QStringLiteral("TSK,18"))) break;
        }
        script.onMessageBox(containing(QStringLiteral("Save Project"))).answer(Answer::No);
        clickTask(QStringLiteral("TSK,18"));
        settle();
        auto module = window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP"));
        auto* m = dynamic_cast<clsOxlwrimp*>(module.get());
        return m ? m->window() : nullptr;
    }
};

TEST_F(WireImportWindowSizeTest, TheWindowManagerCannotShrinkTheWindowBelowItsDesign) {
    WIMPMAIN* w = startWindow();
    ASSERT_NE(w, nullptr);
    const QSize designed = w->size();
    // What the window manager reads: the smallest size the window allows.
    EXPECT_GE(w->windowHandle()->minimumSize().width(), designed.width());
    EXPECT_GE(w->windowHandle()->minimumSize().height(), designed.height());
    // A border drag to a third of the size, and one to a size between whole numbers of twips: the window
    // manager stops each at the smallest size the window gives it (the offscreen platform has no window
    // manager, so the test gives the window what one gives it).
    for (const QSize& s : {designed / 3, designed - QSize(7, 3)}) {
        w->windowHandle()->resize(s.expandedTo(w->windowHandle()->minimumSize()));
        settle();
        // Pixels, as the window manager sees them (the form's own width and height are twips).
        EXPECT_GE(w->QWidget::width(), designed.width()) << s.width() << "x" << s.height();
        EXPECT_GE(w->QWidget::height(), designed.height()) << s.width() << "x" << s.height();
        // Import lies whole inside the window, above the status bar.
        EXPECT_TRUE(w->F_Continue->isVisible());
        EXPECT_LT(w->F_Continue->geometry().bottom(), w->staMessage->geometry().top());
        EXPECT_LE(w->F_Continue->geometry().right(), w->scaleArea().width());
    }
}

}  // namespace
}  // namespace oxl::wireimport
