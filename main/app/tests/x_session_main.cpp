// The window-manager tests' program: the windows are shown on a virtual X server that openbox manages, so
// their states, frames and stacking are the window system's own. Without Xvfb or openbox every test is
// skipped and says why.
#include <gtest/gtest.h>

#include <QApplication>

#include "main/app/tests/x_session.h"

int main(int argc, char** argv) {
    oxl::main::testing::XSession& x = oxl::main::testing::XSession::current();
    if (x.start()) {
        qputenv("DISPLAY", x.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::fprintf(stderr, "window-manager tests skipped: %s\n", qPrintable(x.reason()));
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    x.stop();
    return status;
}
