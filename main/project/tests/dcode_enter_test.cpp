// The aperture dialog's D-code cells as a person edits them: a click on the cell, keys to the focused
// editor, Enter. The typed code is taken (or refused and the old one shown) and the editor closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "main/host/module_host.h"
#include "main/project/POSTAPT.h"
#include "main/settings/sections.h"
#include "main/window/tests/main_window_fixture.h"
#include "platform/forms/controls/grid.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace oxl::main {
namespace {

class DCodeEnter : public testing::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(job.isValid());
        load();
        ASSERT_FALSE(window->isUnloaded()) << window->startupFailure().toStdString();
        sys = job.filePath(QStringLiteral("SYS"));
        ASSERT_TRUE(QDir().mkpath(sys));
        ctx->settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), sys);
        ReadFolders(window->store(), ctx->settings());
        QFile f(QDir(sys).filePath(QStringLiteral("START.APT")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("254000,10,11,0\r\n\"#\",\"#\",\"#\",\"#\"\r\n");
        f.close();
        window->store().Aper = QStringLiteral("START");
    }
    void withDialog(const std::function<void(POSTAPT&)>& drive) {
        script.onModalForm(QStringLiteral("POSTAPT"),
                           [drive](QWidget& w) { drive(dynamic_cast<POSTAPT&>(w)); });
        window->moduleHost().ActivateApps(QStringLiteral("TSK,49"));
    }
    // A click on the cell, the text typed into whatever has the focus, then Enter there.
    static void typeIntoCell(POSTAPT& d, int row, int col, const QString& text) {
        forms::O2kGrid& g = *d.ogrdSizes;
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(row, col).center());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Replace what the editor holds, as a person selecting the cell's text and typing over it.
        testkit::pressKey(focus, 'A', 2);
        testkit::pressKey(focus, 46);  // Delete
        if (!text.isEmpty()) testkit::typeKeys(QApplication::focusWidget(), text);
        testkit::pressKey(QApplication::focusWidget(), 13);
    }
    QTemporaryDir job;
    QString sys;
};

TEST_F(DCodeEnter, EnterTakesOrRefusesTheTypedCode) {
    struct Case {
        const char* typed;
        const char* shown;  // the cell after Enter
        int32_t stored;     // round D-code of entry 1
    };
    const Case cases[] = {
        {" d15* ", "D15* ", 15},   {"D9*", "D15* ", 15},  // refused: the stored code shows again
        {"D99.6*", "D100*", 100},                         // read as a number, rounded once
        {"D999.4*", "D100*", 100},                        // beyond 999 as typed: refused before any rounding
        {"", "         ", 0},                             // an emptied cell clears the code
    };
    withDialog([&](POSTAPT& d) {
        QApplication::setActiveWindow(&d);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            typeIntoCell(d, 1, 3, QString::fromLatin1(c.typed));
            EXPECT_EQ(d.ogrdSizes->TextMatrix(1, 3), QString::fromLatin1(c.shown));
            EXPECT_EQ(window->store().ApertureTable[1].RoundDCode, c.stored);
            // The editor is closed: the focus is back on the grid, no cell editor holds the typed text.
            EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
        }
        testkit::click(d.cmdCancel);
    });
}

}  // namespace
}  // namespace oxl::main
