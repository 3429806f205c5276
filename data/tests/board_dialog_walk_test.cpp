// The thermal analyser's dialogs on the shipped board sample, as its user opens them from the analyser's
// menu: each caption, label and note shows its whole text, and each editable control entered and left
// without a change changes nothing once Accept is pressed - the database and every file of the home folder
// byte for byte as before.
#include <QTemporaryDir>
#include <cstdio>

#include "data/tests/board_sample_fixture.h"
#include "main/app/tests/dialog_walk.h"
#include "main/host/module_host.h"
#include "platform/forms/controls/tests/control_input.h"
#include "thermal/window/THMMAIN.h"
#include "thermal/window/clsOxltherm.h"

namespace oxl::data::testing {
namespace {

using main::testing::acceptWindow;
using main::testing::cancelWindow;
using main::testing::changedFiles;
using main::testing::cutTextsOfEveryPage;
using main::testing::enterAndLeaveOnEveryPage;

class BoardDialogWalk : public BoardSampleTest {
protected:
    QTemporaryDir dumps;
    QMap<QString, QByteArray> records() { return main::testing::recordsNow(home(), dumps.path()); }
    thermal::THMMAIN* openThermal() {
        clickExplorerNode(QStringLiteral("OX7_1"));
        clickTask(QStringLiteral("TSK,37"));
        settle();
        auto module = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
        auto* cls = dynamic_cast<thermal::clsOxltherm*>(module.get());
        return cls ? cls->mainWindow() : nullptr;
    }
};

TEST_F(BoardDialogWalk, ThermalDialogsShowWholeTextsAndKeepWhatTheyHold) {
    start();
    openSample();
    thermal::THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(changedFiles(records(), records()).isEmpty());
    const struct {
        const char* title;
        const char* tool;
        const char* form;
    } dialogs[] = {
        {"Thermal settings", "mnuThmSettings", "frmTASettings"},
        {"Active layers", "M_ActiveLayers", "THMACTIV"},
    };
    for (const auto& c : dialogs) {
        SCOPED_TRACE(c.title);
        for (const bool walk : {false, true}) {
            const auto before = records();
            bool shown = false;
            QStringList entered, cuts;
            script.onModalForm(QString::fromLatin1(c.form), [&](QWidget& d) {
                shown = true;
                settle();
                if (!walk) {
                    cuts = cutTextsOfEveryPage(d);
                    cancelWindow(d);
                    return;
                }
                entered = enterAndLeaveOnEveryPage(d);
                script.setLenient(true);
                EXPECT_TRUE(acceptWindow(d)) << "no Accept in " << c.form;
                script.setLenient(false);
            });
            testkit::toolClick(*w->atvTherm, QString::fromLatin1(c.tool));
            settle();
            EXPECT_TRUE(shown) << c.form << " never opened";
            if (!walk) {
                EXPECT_TRUE(cuts.isEmpty()) << c.form << " cuts:\n" << cuts.join(u'\n').toStdString();
                std::printf("%s (%s): texts %s\n", c.title, c.form, cuts.isEmpty() ? "whole" : "CUT");
                continue;
            }
            const QStringList changed = changedFiles(before, records());
            EXPECT_TRUE(changed.isEmpty()) << c.form << " changed:\n"
                                           << changed.join(u'\n').toStdString() << "\nafter entering:\n"
                                           << entered.join(u'\n').toStdString();
            std::printf("%s (%s): %d entered, records %s\n", c.title, c.form,
                        int(entered.join(u' ').count(u' ')), changed.isEmpty() ? "as before" : "CHANGED");
        }
    }
}

}  // namespace
}  // namespace oxl::data::testing
