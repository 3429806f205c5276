// The project dialogs opened through the main window's tasks as a person works them: Ctrl+F1 pressed in
// whatever control has the focus, the aperture dialog's own help topic at its opening, and the aperture
// messages naming the file this system reads or writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "main/host/module_host.h"
#include "main/project/OPTNINPT.h"
#include "main/project/OXLHIER.h"
#include "main/project/POSTAPT.h"
#include "main/project/PropOxlMain.h"
#include "main/project/project_label.h"
#include "main/settings/sections.h"
#include "main/window/tests/main_window_fixture.h"
#include "platform/forms/controls/grid.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "shared/services/help.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace oxl::main {
namespace {

using ui::Answer;
using ui::containing;

class DialogKeys : public testing::MainWindowFixture {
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
        writeFile(QStringLiteral("START.APT"), "254000,10,11,0\r\n\"#\",\"#\",\"#\",\"#\"\r\n");
        window->store().Aper = QStringLiteral("START");
        setAutoHelp(0);
    }
    void TearDown() override {
        setAutoHelp(0);
        MainWindowFixture::TearDown();
    }
    static void setAutoHelp(int32_t on) { E_MemCopy(E_SysTable(12) + 2044, &on, 4); }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(QDir(sys).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void task(int n) { window->moduleHost().ActivateApps(QStringLiteral("TSK,%1").arg(n)); }
    void onDialog(const char* name, const std::function<void(QWidget&)>& drive) {
        script.onModalForm(QString::fromLatin1(name), drive);
    }
    // The topics the help showed, in order.
    std::vector<int32_t> topics() const {
        std::vector<int32_t> out;
        for (const auto& c : const_cast<DialogKeys*>(this)->platform.helpRecord().calls)
            if (c.what == u"topic") out.push_back(c.context);
        return out;
    }
    // A click on the control, then Ctrl+F1 where the focus is: the topic it showed, -1 for none.
    int32_t ctrlF1At(QWidget* control) {
        QApplication::setActiveWindow(control->window());
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_NE(focus, nullptr);
        if (!focus) return -1;
        EXPECT_EQ(focus->window(), control->window()) << focus->objectName().toStdString();
        const size_t before = topics().size();
        testkit::pressKey(focus, 112, 2);  // Ctrl+F1
        const std::vector<int32_t> after = topics();
        return after.size() > before ? after.back() : -1;
    }

    QTemporaryDir job;
    QString sys;
};

// Ctrl+F1 in the focused control of each project dialog shows that dialog's topic. The dialogs' controls
// took every key, so the forms' own Ctrl+F1 handlers never ran.
TEST_F(DialogKeys, CtrlF1InTheFocusedControlShowsTheDialogsTopic) {
    const int32_t aperture = shared::HelpContextNumber(1, 2, 0, 0);
    const int32_t properties = shared::HelpContextNumber(3, 8, 0, 0);
    const int32_t circuits = shared::HelpContextNumber(3, 9, 0, 0);

    SCOPED_TRACE("aperture tables");
    onDialog("POSTAPT", [&](QWidget& w) {
        auto& d = dynamic_cast<POSTAPT&>(w);
        EXPECT_EQ(ctrlF1At(d.txtNewFname), aperture);
        forms::O2kGrid& g = *d.ogrdSizes;
        EXPECT_EQ(ctrlF1At(g.viewport()), aperture);
        testkit::click(d.cmdCancel);
    });
    task(49);

    SCOPED_TRACE("circuits in project");
    window->treeExp->setSelectedItem(window->treeExp->Nodes(QStringLiteral("OX3")));
    window->project().NodeEvent(QStringLiteral("OX3"));
    onDialog("OXLHIER", [&](QWidget& w) {
        auto& d = dynamic_cast<OXLHIER&>(w);
        EXPECT_EQ(ctrlF1At(d.txtCreateHier), circuits);
        EXPECT_EQ(ctrlF1At(d.F_BrowseList[0]->lineEdit()), circuits);
        testkit::click(d.F_Cancel);
    });
    task(13);

    SCOPED_TRACE("password prompt, then project properties");
    ProjectLabel& label = window->project().state().Label;
    label.PasswordFlag = 1;
    SetLabelPassword(label, QStringLiteral("pw"));
    onDialog("OPTNINPT", [&](QWidget& w) {
        auto& d = dynamic_cast<OPTNINPT&>(w);
        EXPECT_EQ(ctrlF1At(d.F_Password), properties);
        testkit::typeInto(d.F_Password, QStringLiteral("pw"));
        testkit::click(d.F_Accept);
    });
    task(12);
    PropOxlMain* props = ctx->forms().find<PropOxlMain>();
    ASSERT_NE(props, nullptr);
    ASSERT_TRUE(props->isVisible());
    EXPECT_EQ(ctrlF1At(props->txtFields[1]), properties);
    EXPECT_EQ(ctrlF1At(props->txtRemarks), properties);
    props->cmdCancel->click();
}

// The aperture dialog sets its own topic as it opens: Auto Help shows it at once, and Ctrl+F1 shows it
// later; neither kept the topic of whatever ran before.
TEST_F(DialogKeys, TheApertureDialogOpensOnItsOwnTopic) {
    const int32_t aperture = shared::HelpContextNumber(1, 2, 0, 0);
    for (const int32_t autoHelp : {-1, 0}) {
        SCOPED_TRACE(autoHelp);
        setAutoHelp(autoHelp);
        // Something else ran before: the main window's properties topic is the one remembered.
        shared::ShowContextHelp(*ctx, 3, 8, 0, 0, true);
        onDialog("POSTAPT", [&](QWidget& w) {
            auto& d = dynamic_cast<POSTAPT&>(w);
            const std::vector<int32_t> shown = topics();
            ASSERT_FALSE(shown.empty());
            if (autoHelp)
                EXPECT_EQ(shown.back(), aperture);
            else
                EXPECT_NE(shown.back(), aperture);
            EXPECT_EQ(ctrlF1At(d.txtNewFname), aperture);
            testkit::click(d.cmdCancel);
        });
        task(49);
    }
}

// The messages name the aperture file as it lies in the system folder ("/" and the name the file has),
// never the stored folder joined with a "\" that names no file on this system.
TEST_F(DialogKeys, ApertureMessagesNameTheFileTheDialogReadsOrWrites) {
    writeFile(QStringLiteral("Bad.apt"), "254000,10,11,0\r\n");  // no "#" line: damaged
    ASSERT_TRUE(QDir(sys).mkdir(QStringLiteral("MY.APT")));      // a folder where the table would go
    onDialog("POSTAPT", [&](QWidget& w) {
        auto& d = dynamic_cast<POSTAPT&>(w);
        const QList<QListWidgetItem*> bad =
            d.AptLst->findItems(QStringLiteral("Bad.apt"), Qt::MatchFixedString);
        ASSERT_EQ(bad.size(), 1);
        script.onMessageBox(containing("Can't read file")).answer(Answer::OK);
        testkit::simulateListPick(d.AptLst, d.AptLst->row(bad[0]));
        ASSERT_FALSE(script.record().empty());
        EXPECT_EQ(script.record().back().text,
                  QStringLiteral("Can't read file: ") + QDir(sys).filePath(QStringLiteral("Bad.apt")));

        testkit::typeInto(d.txtNewFname, QStringLiteral("my"));
        script.onMessageBox(containing("Can't create/write to file")).answer(Answer::OK);
        testkit::click(d.cmdSaveAfile);
        ASSERT_FALSE(script.record().empty());
        const QString text = script.record().back().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Can't create/write to file: ") +
                                    QDir(sys).filePath(QStringLiteral("MY.APT")) + QStringLiteral("\r\n")))
            << text.toStdString();
        testkit::click(d.cmdCancel);
    });
    task(49);
}

}  // namespace
}  // namespace oxl::main
