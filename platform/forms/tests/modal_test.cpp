// A modal form as a person meets it: chosen from the menu bar of a running module window, shown through the
// program's own modal service, active while shown, and - whichever way it is closed - giving every other
// window of the program back. The form changes its window flags when it is activated, as the suite's
// dialogs do (kept on top, a border style set at run time): that hides and shows the window again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/widget_interaction.h"

namespace oxl::forms {
namespace {

// The program's host: the widget interaction service, as in a real session.
class LiveHost : public FormHost {
public:
    explicit LiveHost(testkit::FakePlatform& p) : platform_(p) {}
    FormRegistry& forms() override { return registry; }
    ui::Interaction& ui() override { return interaction; }
    QString message(const QString& english, const QString&) override { return english; }
    QFont uiFont() const override { return {}; }
    os::Platform& platform() override { return platform_; }

    ui::WidgetInteraction interaction;

private:
    testkit::FakePlatform& platform_;

public:
    FormRegistry registry;
};

enum class OnActivate { KeepOnTop, ChangeBorder };

class MODALDLG : public DialogForm {
public:
    MODALDLG(LiveHost& host, OnActivate what) : DialogForm(host, QStringLiteral("MODALDLG")), what_(what) {}
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    bool accepted = false;

    void Form_Activate() override {
        // Through the real window flags, not the test platform's record.
        if (what_ == OnActivate::KeepOnTop)
            os::applyTopmost(*this, true);
        else if (borderStyle() != 1)
            setBorderStyle(1);
    }

protected:
    void createControls() override {
        resize(300, 120);
        setBorderStyle(3);
        setCaption(QStringLiteral("Modal"));
        cmdOK =
            makeControl<QPushButton>(*this, nullptr, "cmdOK", {300, 900, 1200, 400}, QStringLiteral("OK"));
        cmdCancel = makeControl<QPushButton>(*this, nullptr, "cmdCancel", {1800, 900, 1200, 400},
                                             QStringLiteral("Cancel"));
        setDefaultButton(cmdOK);
        setCancelButton(cmdCancel);
    }
    void connectHandlers() override {
        connect(cmdOK, &QPushButton::clicked, this, [this] {
            accepted = true;
            host().forms().unload(*this);
        });
        connect(cmdCancel, &QPushButton::clicked, this, [this] { host().forms().unload(*this); });
    }

private:
    OnActivate what_;
};

// A module's main window whose View menu opens the dialog, and a button that counts presses.
class MODMAIN : public MainForm {
public:
    explicit MODMAIN(LiveHost& host) : MainForm(host, QStringLiteral("MODMAIN")) {}
    CommandBar* atvMain = nullptr;
    QPushButton* cmdOther = nullptr;
    std::function<void()> onOptions;
    int presses = 0;

protected:
    void createControls() override {
        resize(500, 300);
        atvMain = new CommandBar(*this, QStringLiteral("atvMain"));
        Band& bar = atvMain->addBand(QStringLiteral("MainMenu"), BandKind::MenuBar);
        bar.setDockState(Top);
        Band& view = atvMain->addBand(QStringLiteral("mnuViewBand"), BandKind::Popup);
        view.addTool(1, QStringLiteral("mnuOptions"), ToolKind::Button)
            .setCaption(QStringLiteral("&Options..."));
        Tool& top = bar.addTool(2, QStringLiteral("mnuView"), ToolKind::DropDown);
        top.setCaption(QStringLiteral("&View"));
        top.setSubBand(&view);
        cmdOther = makeControl<QPushButton>(*this, nullptr, "cmdOther", {600, 1200, 2400, 600},
                                            QStringLiteral("Other"));
    }
    void connectHandlers() override {
        connect(atvMain, &CommandBar::ToolClick, this, [this](Tool* t) {
            if (t->name() == u"mnuOptions" && onOptions) onOptions();
        });
        connect(cmdOther, &QPushButton::pressed, this, [this] { ++presses; });
    }
};

enum class CloseBy { OK, Cancel, CloseBox, Escape };

struct ModalCase {
    OnActivate activate;
    CloseBy close;
    const char* name;
};

class ModalFormTest : public testkit::PlatformTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalFormTest, MenuOpensItActiveAndClosingGivesTheProgramBack) {
    const ModalCase c = GetParam();
    LiveHost host(platform);
    MODMAIN& main = host.forms().load<MODMAIN>(host);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    bool sawShown = false, sawActive = false, sawModal = false, accepted = false, returned = false;
    bool endedEarly = false;
    main.onOptions = [&] {
        MODALDLG& d = host.forms().load<MODALDLG>(host, c.activate);
        QPointer<MODALDLG> dialog(&d);
        // The person's hand, once the dialog is up: it must be shown and the modal window.
        QTimer::singleShot(0, &main, [&, dialog] {
            if (!dialog) return;
            endedEarly = returned;
            sawShown = dialog->isVisible();
            // A window shown again after its border changed is activated again or not, as the window
            // system likes; one kept on top stays active.
            if (c.activate == OnActivate::KeepOnTop)
                sawActive = QTest::qWaitFor(
                    [dialog] { return dialog && QApplication::activeWindow() == dialog; }, 5000);
            sawModal = QApplication::activeModalWidget() == dialog;
            if (!dialog) return;
            switch (c.close) {
                case CloseBy::OK:
                    testkit::click(dialog->cmdOK);
                    break;
                case CloseBy::Cancel:
                    testkit::click(dialog->cmdCancel);
                    break;
                case CloseBy::CloseBox:
                    testkit::closeBox(dialog);
                    break;
                case CloseBy::Escape:
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    break;
            }
            if (dialog) accepted = dialog->accepted;
        });
        host.ui().runModal(d);
        returned = true;
    };

    ASSERT_TRUE(testkit::chooseMenu(*main.menuBar(), {QStringLiteral("View"), QStringLiteral("Options...")}));
    EXPECT_TRUE(returned);
    EXPECT_FALSE(endedEarly) << "the modal show ended while the dialog was shown";
    EXPECT_TRUE(sawShown);
    if (c.activate == OnActivate::KeepOnTop) {
        EXPECT_TRUE(sawActive);
    }
    EXPECT_TRUE(sawModal);
    EXPECT_EQ(accepted, c.close == CloseBy::OK);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.forms().find<MODALDLG>(), nullptr);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);

    // The program is the user's again: a press on another window reaches it.
    testkit::pressThroughWindow(main.cmdOther);
    EXPECT_EQ(main.presses, 1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, ModalFormTest,
    ::testing::Values(ModalCase{OnActivate::KeepOnTop, CloseBy::OK, "KeptOnTopOK"},
                      ModalCase{OnActivate::KeepOnTop, CloseBy::Cancel, "KeptOnTopCancel"},
                      ModalCase{OnActivate::KeepOnTop, CloseBy::CloseBox, "KeptOnTopCloseBox"},
                      ModalCase{OnActivate::KeepOnTop, CloseBy::Escape, "KeptOnTopEscape"},
                      ModalCase{OnActivate::ChangeBorder, CloseBy::OK, "NewBorderOK"},
                      ModalCase{OnActivate::ChangeBorder, CloseBy::CloseBox, "NewBorderCloseBox"},
                      ModalCase{OnActivate::ChangeBorder, CloseBy::Escape, "NewBorderEscape"}),
    [](const ::testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxl::forms
