// The browser's window state as its loader asks for it: minimised or normal, kept through the activation
// that follows (the main program pre-starts it minimised when its settings say so).
#include <QCoreApplication>

#include "browser/tests/dialogs_fixture.h"

namespace oxl::browser::test {
namespace {

TEST_F(BrowserDialogsTest, LoadGivesTheAskedWindowStateAndTheActivationKeepsIt) {
    module = CreateBrowserModule(platform);
    const struct Row {
        int mode;
        bool minimised;
    } rows[] = {{1, true}, {0, false}, {1, true}, {2, true}};  // any other mode leaves the state
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        platform.activations.clear();
        ASSERT_TRUE(module->Load(r.mode));
        QCoreApplication::processEvents();
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(window()->isMinimized(), r.minimised);
        EXPECT_EQ(platform.activations, QStringList{window()->windowTitle()});
    }
}

}  // namespace
}  // namespace oxl::browser::test
