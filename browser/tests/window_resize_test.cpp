// The option grids follow a size the window manager gives the browser window.
#include <QApplication>
#include <QHeaderView>
#include <QWindow>

#include "browser/tests/browser_fixture.h"

namespace oxl::browser::test {
namespace {

TEST_F(BrowserTest, TheOptionGridsFitTheirValuesColumnToEachNewWindowSize) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    const QSize designed = w->size();
    // Wider, wider still, back to the designed size, then a size between whole numbers of twips.
    const QSize sizes[] = {designed + QSize(400, 300), designed + QSize(700, 200), designed,
                           designed + QSize(151, 77)};
    for (const QSize& s : sizes) {
        w->windowHandle()->resize(s);  // as the window manager does, not through the form's own code
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        for (int k = 0; k < 4; ++k) {
            forms::O2kGrid* grid = k == 0   ? w->ogrdPartSearchOptions
                                   : k == 1 ? w->ogrdSymbolSearchOptions
                                   : k == 2 ? w->ogrdPackageSearchOptions
                                            : w->ogrdPadstackSearchOptions;
            if (!grid->isVisible()) continue;  // the grid of the current tab is the one the user sees
            const int used = grid->columnWidth(0) + grid->columnWidth(1);
            EXPECT_NEAR(used, grid->viewport()->width(), 1)
                << "tab " << k << " at " << s.width() << "x" << s.height();
        }
    }
}

}  // namespace
}  // namespace oxl::browser::test
