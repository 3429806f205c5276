/*
 * Tests the per-module context and what is built on it: modal and modeless showing of forms, long
 * operations, and modules that are created by a factory and shut down by command. SETDLG, Scanner
 * and TESTMAIN are small forms loaded through a context's form collection, and clsTest wraps a
 * context and its main window as a module. Scripted callbacks act as the user while a modal form
 * is open. Unloaded forms and released modules are destroyed late, so several tests deliver the
 * deferred deletions themselves before checking that an object is gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/com/collection.h"
#include "platform/com/module.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/shr/settings.h"
#include "platform/testkit/testkit.h"
#include "shared/modal.h"
#include "shared/module_context.h"

namespace oxl::shared {
namespace {

using forms::ScreenPointer;

// A small dialog as the deliverables write them.
class SETDLG : public forms::DialogForm {
    Q_OBJECT
public:
    explicit SETDLG(ModuleContext& ctx) : DialogForm(ctx, QStringLiteral("SETDLG")), ctx_(ctx) {}
    // Public so that the tests can type into the controls and press the buttons directly.
    forms::Ctl<QPushButton> F_Accept, F_Cancel;
    forms::Ctl<QLineEdit> txtValue;
    std::function<void()> onAccept;  // what the test makes the handler do
    // Lets a test check that the form was unloaded exactly once.
    int unloads = 0;
    void Form_Load() override {
        setCaption(QStringLiteral("Options (Default)"));
        // The default button answers Enter and the cancel button Escape; the modal test relies on
        // the first.
        setDefaultButton(F_Accept);
        setCancelButton(F_Cancel);
        // Applies the context's chosen font, which the first test sees as size 9 on F_Accept.
        LocaliseFormFonts(ctx_, *this);
    }
    void Form_Unload(int&) override { ++unloads; }
    void F_Accept_Click() {
        // Runs before hide(), so when onAccept throws the form is still visible and whoever shows
        // it has to take it down.
        if (onAccept) onAccept();
        hide();
    }
    void F_Cancel_Click() { hide(); }

private:
    void createControls() override {
        // Sizes are in twips, 15 to a pixel: 4500 by 2400 becomes 300 by 160 pixels, the size that
        // the centring check below counts on.
        resize(forms::twipsToPixels(4500), forms::twipsToPixels(2400));
        txtValue = forms::makeControl<QLineEdit>(*this, nullptr, "txtValue", {120, 120, 3000, 285});
        F_Accept = forms::makeControl<QPushButton>(*this, nullptr, "F_Accept", {120, 1500, 1215, 375},
                                                   QStringLiteral("Accept"), "99177");
        F_Cancel = forms::makeControl<QPushButton>(*this, nullptr, "F_Cancel", {1455, 1500, 1215, 375},
                                                   QStringLiteral("Cancel"), "99178");
    }
    void connectHandlers() override {
        connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
        connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    }
    ModuleContext& ctx_;
};

class SharedTest : public testkit::PlatformTest {
protected:
    // Two contexts over the one platform of the base fixture, which is constructed before them and
    // outlives them.
    ModuleContext spiced{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
    ModuleContext sim{QStringLiteral("O2KSIM"), QStringLiteral("O2Ksim"), platform};
};

TEST_F(SharedTest, TwoContextsInOneProcessKeepSeparateState) {
    // Asking hasSettings must not create the settings; only the first settings() call does, and
    // for that context alone.
    EXPECT_FALSE(spiced.hasSettings());
    shr::SettingsService& s1 = spiced.settings();
    EXPECT_TRUE(spiced.hasSettings());
    EXPECT_EQ(&spiced.settings(), &s1);  // created once, kept
    EXPECT_FALSE(sim.hasSettings());
    EXPECT_NE(&sim.settings(), &s1);
    EXPECT_EQ(&spiced.ui(), &platform.interaction());  // the operating system's stand-ins are shared
    EXPECT_EQ(&sim.ui(), &platform.interaction());

    spiced.dialogCount = 2;
    spiced.selectedFont = {QStringLiteral("DejaVu Sans"), 9, 0};
    spiced.helpFile = QStringLiteral("O2KSPCED.HLP");
    spiced.helpContext = 40038;
    EXPECT_EQ(sim.dialogCount, 0);
    EXPECT_EQ(sim.helpFile, QString());
    EXPECT_EQ(sim.helpContext, 0);
    EXPECT_EQ(spiced.uiFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(spiced.uiFont().pointSize(), 9);
    EXPECT_EQ(sim.uiFont().family(), QString());  // none chosen yet: forms keep their designed fonts

    // Each deliverable loads its own instance of a shared window.
    SETDLG& a = spiced.forms().load<SETDLG>(spiced);
    SETDLG& b = sim.forms().load<SETDLG>(sim);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.F_Accept->font().pointSize(), 9);
    EXPECT_EQ(spiced.forms().count(), 1);
    EXPECT_EQ(sim.forms().count(), 1);
    spiced.forms().unload(a);
    EXPECT_EQ(spiced.forms().count(), 0);
    EXPECT_EQ(sim.forms().find<SETDLG>(), &b);

    std::vector<QString> published;
    // Set on one context only, so the publishing by sim below must not show up in the list.
    spiced.onPublishState = [&](ModuleContext& c, int, int busy) {
        published.push_back(c.moduleKey() + QStringLiteral(":") + QString::number(busy));
    };
    spiced.publishState(-1, -1);
    sim.publishState(-1, -1);
    // Busy is published as -1 and idle as 0. Only the entry from spiced is expected, although both
    // contexts remember their own state.
    EXPECT_EQ(published, std::vector<QString>{QStringLiteral("O2KSPCED:-1")});
    EXPECT_EQ(spiced.publishedBusy(), -1);
    EXPECT_EQ(sim.publishedBusy(), -1);
    spiced.publishState(0, -1);  // an empty slot is not busy
    EXPECT_EQ(spiced.publishedBusy(), 0);

    // Without a localisation table the English text is the message.
    EXPECT_EQ(Msg(sim, "Finish current operation for: ", "99688"),
              QStringLiteral("Finish current operation for: "));
}

TEST_F(SharedTest, ModalShowCountsTheDialogAndPublishesBusy) {
    int begins = 0, ends = 0;
    spiced.onModalBegin = [&] { ++begins; };
    spiced.onModalEnd = [&] { ++ends; };
    SETDLG& f = spiced.forms().load<SETDLG>(spiced);
    QPointer<SETDLG> guard(&f);
    // This callback runs inside ShowModal while the form is open, so it sees the state during the
    // show; the checks after ShowModal see it restored.
    script.onModalForm(QStringLiteral("SETDLG"), [&](QWidget& w) {
        EXPECT_EQ(&w, &f);
        EXPECT_EQ(spiced.dialogCount, 1);
        EXPECT_EQ(spiced.publishedBusy(), -1);
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Default);
        testkit::typeInto(f.txtValue, QStringLiteral("12"));
        testkit::pressKey(f.txtValue, os::vk::Return);  // Enter presses Accept, which hides the form
    });
    ModalOptions o;
    // The suffix takes the place of the bracketed ending that Form_Load set: "Options (Default)"
    // is shown as "Options (Current)".
    o.captionSuffix = QStringLiteral(" (Current)");
    ShowModal(spiced, f, o);
    EXPECT_EQ(spiced.dialogCount, 0);
    EXPECT_EQ(spiced.publishedBusy(), 0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(spiced.forms().count(), 0);  // unloaded after the show
    // Reads the form after its unload, which relies on the object itself living on until deferred
    // deletions are delivered.
    EXPECT_EQ(f.unloads, 1);
    const auto& shown = platform.interaction().record().back();
    EXPECT_EQ(shown.kind, ui::Shown::Kind::ModalForm);
    EXPECT_EQ(shown.title, QStringLiteral("Options (Current)"));
    // Placed in the middle of the screen (FakePlatform: 1024 x 768; the dialog is 300 x 160 pixels).
    EXPECT_DOUBLE_EQ(f.left(), (1024 - 300) * 15 / 2);
}

TEST_F(SharedTest, ModalShowRestoresCountAndBusyWhenTheHandlerFails) {
    int ends = 0;
    spiced.onModalEnd = [&] { ++ends; };
    SETDLG& f = spiced.forms().load<SETDLG>(spiced);
    // Thrown before F_Accept_Click reaches hide(), so the form is still open when the exception
    // leaves the handler.
    f.onAccept = [] { throw std::runtime_error("handler failed"); };
    // Calls the handler directly instead of clicking, so the exception need not pass through Qt's
    // event dispatch, which does not support that.
    script.onModalForm(QStringLiteral("SETDLG"), [&](QWidget&) { f.F_Accept_Click(); });
    // The exception must reach the caller with its type unchanged, after the count, the busy state
    // and the form have been cleaned up.
    EXPECT_THROW(ShowModal(spiced, f), std::runtime_error);
    EXPECT_EQ(spiced.dialogCount, 0);
    EXPECT_EQ(spiced.publishedBusy(), 0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(spiced.forms().count(), 0);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Default);
}

TEST_F(SharedTest, NestedModalsAndAFormKeptLoaded) {
    // Both forms have the same class and live in one collection, so loadNew is used to get a
    // separate instance for each.
    SETDLG& outer = spiced.forms().loadNew<SETDLG>(spiced);
    int innerCount = 0;
    // Callbacks are used up in the order they are given: this first one serves the outer form, and
    // the second serves the inner form shown from within it.
    script.onModalForm(QStringLiteral("SETDLG"), [&](QWidget&) {
        SETDLG& inner = spiced.forms().loadNew<SETDLG>(spiced);
        ModalOptions keep;
        // Without the unload the inner form is merely hidden when its show ends, which is why one
        // form remains in the collection at the end.
        keep.unloadAfter = false;
        keep.place = ModalOptions::Place::AsDesigned;
        ShowModal(spiced, inner, keep);
        EXPECT_TRUE(spiced.forms().isLoaded(inner));  // only hidden
        EXPECT_FALSE(inner.isVisible());
        // Back to 1, not 0: the inner show takes away only its own count while the outer form is
        // still open.
        EXPECT_EQ(spiced.dialogCount, 1);
        // The outer form has to be closed here, since a callback that leaves its form open is a
        // script failure.
        outer.F_Cancel_Click();
    });
    script.onModalForm(QStringLiteral("SETDLG"), [&](QWidget& w) {
        // Taken while both forms are open, hence the 2 expected below.
        innerCount = spiced.dialogCount;
        static_cast<SETDLG&>(w).F_Cancel_Click();
    });
    ShowModal(spiced, outer);
    EXPECT_EQ(innerCount, 2);
    EXPECT_EQ(spiced.dialogCount, 0);
    EXPECT_EQ(spiced.forms().count(), 1);  // the inner one, kept
}

TEST_F(SharedTest, ModalFormLeftOpenByItsScriptFailsAndIsUnloaded) {
    script.onFailure = nullptr;  // this failure is the point of the test
    SETDLG& f = spiced.forms().load<SETDLG>(spiced);
    // Does nothing, so the form is still open when the callback ends. ShowModal must turn that
    // into an exception instead of waiting for a user, and still tidy up.
    script.onModalForm(QStringLiteral("SETDLG"), [](QWidget&) {});
    EXPECT_THROW(ShowModal(spiced, f), ui::ScriptFailure);
    EXPECT_EQ(spiced.dialogCount, 0);
    EXPECT_EQ(spiced.forms().count(), 0);
}

TEST_F(SharedTest, ModelessWindowStaysAboveItsOwner) {
    SETDLG& owner = spiced.forms().loadNew<SETDLG>(spiced);
    SETDLG& info = spiced.forms().loadNew<SETDLG>(spiced);
    owner.show();
    // Moved before the show because giving a Qt widget a new parent resets its position and window
    // flags; the checks below make sure that the place is kept and that it is still a window of
    // its own.
    info.move(40, 30);
    ShowModeless(spiced, info, &owner, true);
    EXPECT_EQ(info.parentWidget(), &owner);
    EXPECT_TRUE(info.isWindow());
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.pos(), QPoint(40, 30));
    // Asserted, not merely expected, because the next line reads the first element.
    ASSERT_EQ(platform.topmostCalls.size(), 1u);
    EXPECT_EQ(platform.topmostCalls[0].first, &info);
    EXPECT_TRUE(info.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(spiced.dialogCount, 0);  // modeless: no dialog counted
    // Destroying the owner takes the owned window with it; the collection keeps no stale entry.
    spiced.forms().unload(owner);
    // No event loop runs here, so the deferred deletions have to be delivered by hand. Deleting
    // the owner deletes info as its child, and both must leave the collection.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(spiced.forms().count(), 0);
}

class Scanner : public forms::WindowForm {
public:
    explicit Scanner(ModuleContext& ctx) : WindowForm(ctx, QStringLiteral("Scanner")) {}
    // Holds cmdStop and txtPath. Qt disables the children of a disabled widget, so the frame has
    // to stay enabled whenever cmdStop is to stay usable.
    forms::Ctl<QGroupBox> Frame1;
    forms::Ctl<QPushButton> cmdStop, cmdRun, cmdOff;
    forms::Ctl<QLineEdit> txtPath;
    // Points to the operation that cmdStop cancels. The operation belongs to the test, which sets
    // this and clears it again; while null, a click does nothing.
    LongOperation* running = nullptr;

private:
    void createControls() override {
        Frame1 = forms::makeControl<QGroupBox>(*this, nullptr, "Frame1", {0, 0, 3000, 1500});
        cmdStop = forms::makeControl<QPushButton>(*this, Frame1, "cmdStop", {120, 240, 1200, 375});
        txtPath = forms::makeControl<QLineEdit>(*this, Frame1, "txtPath", {120, 720, 2400, 285});
        cmdRun = forms::makeControl<QPushButton>(*this, nullptr, "cmdRun", {120, 1800, 1200, 375});
        cmdOff = forms::makeControl<QPushButton>(*this, nullptr, "cmdOff", {1500, 1800, 1200, 375});
        // Disabled from the start, to show that the end of an operation restores the earlier state
        // instead of enabling everything.
        cmdOff->setEnabled(false);
    }
    void connectHandlers() override {
        connect(cmdStop, &QPushButton::clicked, this, [this] {
            if (running) running->cancel();
        });
    }
};

TEST_F(SharedTest, LongOperationDisablesAllButStopAndRestoresOnEveryPath) {
    Scanner& w = spiced.forms().load<Scanner>(spiced);
    w.show();
    {
        // The list names the controls that stay enabled; the rest of the window's controls are
        // disabled at once in this default mode.
        LongOperation op(spiced, &w, {w.cmdStop});
        w.running = &op;
        EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Hourglass);
        EXPECT_EQ(spiced.publishedBusy(), -1);
        EXPECT_TRUE(w.cmdStop->isEnabled());
        // The frame is kept for the sake of the button inside it, while txtPath in the same frame
        // is disabled on its own.
        EXPECT_TRUE(w.Frame1->isEnabled());
        EXPECT_FALSE(w.txtPath->isEnabled());
        EXPECT_FALSE(w.cmdRun->isEnabled());
        { LongOperation inner(spiced, nullptr); }
        EXPECT_EQ(spiced.publishedBusy(), -1);  // the inner scope does not end the busy state
        EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Hourglass);
        // The Stop button is the one thing that acts during a yield.
        QMetaObject::invokeMethod(w.cmdStop, "click", Qt::QueuedConnection);
        QMetaObject::invokeMethod(w.cmdRun, "click", Qt::QueuedConnection);
        op.yield();
        EXPECT_TRUE(op.cancelled());
        // Cleared before op goes out of scope, as the pointer would otherwise outlive the
        // operation.
        w.running = nullptr;
    }
    EXPECT_TRUE(w.txtPath->isEnabled());
    EXPECT_TRUE(w.cmdRun->isEnabled());
    EXPECT_FALSE(w.cmdOff->isEnabled());  // disabled before: stays so
    EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Default);
    EXPECT_EQ(spiced.publishedBusy(), 0);

    auto failing = [&] {
        // With no list of exceptions even cmdStop is disabled. The throw leaves the scope at once,
        // so the restoring has to come from the destructor during unwinding.
        LongOperation op(spiced, &w);
        throw std::runtime_error("import failed");
    };
    EXPECT_THROW(failing(), std::runtime_error);
    EXPECT_TRUE(w.cmdStop->isEnabled());
    EXPECT_TRUE(w.txtPath->isEnabled());
    EXPECT_EQ(spiced.publishedBusy(), 0);
    // A depth left above 0 would make the next operation look like an inner one, which does not
    // end the busy state.
    EXPECT_EQ(spiced.longOperationDepth, 0);
    EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Default);
}

// Disabled just before events run: a quick operation never touches the window, and no event of a longer
// one reaches a disabled widget, the focus leaving it at once either way.
TEST_F(SharedTest, LongOperationDisablingBeforeEventsHoldsEveryEventAway) {
    Scanner& w = spiced.forms().load<Scanner>(spiced);
    w.show();
    int enabledChanges = 0, runs = 0;
    // Counts how often the watched button is enabled or disabled. Returning false lets each event
    // go on to the button.
    struct Watch : QObject {
        int& count;
        explicit Watch(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::EnabledChange) ++count;
            return false;
        }
    } watch(enabledChanges);
    w.cmdRun->installEventFilter(&watch);
    QObject::connect(w.cmdRun, &QPushButton::clicked, [&runs] { ++runs; });
    // How the operation lets events run: not at all, by a yield, or by a dialog's own loop.
    enum class Turn { None, Yield, DialogLoop };
    // All three ways run on the same window, so each round also shows that the one before restored
    // it fully.
    for (const Turn how : {Turn::None, Turn::Yield, Turn::DialogLoop}) {
        SCOPED_TRACE(int(how));
        const bool turns = how != Turn::None;
        w.txtPath->setFocus();
        // focusWidget() gives the child last given the focus within this window, so the check
        // doesn't depend on the window being active.
        ASSERT_EQ(w.focusWidget(), w.txtPath);
        bool disabledInEvent = false;
        {
            LongOperation op(spiced, &w, {w.cmdStop}, LongOperation::Disable::BeforeEvents);
            EXPECT_NE(w.focusWidget(), w.txtPath);  // as a disabled widget would
            // Nothing is disabled yet, because no events have run since the operation began.
            EXPECT_TRUE(w.cmdRun->isEnabled());
            EXPECT_EQ(spiced.publishedBusy(), -1);
            if (turns) {
                // Queued ahead of the click, so it runs as the first event and records whether the
                // controls were already disabled by then.
                QMetaObject::invokeMethod(
                    &w,
                    [&] {
                        disabledInEvent =
                            !w.cmdRun->isEnabled() && !w.txtPath->isEnabled() && w.cmdStop->isEnabled();
                    },
                    Qt::QueuedConnection);
                QMetaObject::invokeMethod(w.cmdRun, "click", Qt::QueuedConnection);
                if (how == Turn::Yield) {
                    op.yield();
                } else {
                    QEventLoop dialog;
                    // Queued last, so the loop ends only after the check and the click posted
                    // before it have been delivered.
                    QMetaObject::invokeMethod(&dialog, &QEventLoop::quit, Qt::QueuedConnection);
                    dialog.exec();
                }
            }
        }
        EXPECT_EQ(disabledInEvent, turns);
        // One change for disabling and one for restoring make 2; without an event turn the button
        // is never touched, so 0.
        EXPECT_EQ(enabledChanges, turns ? 2 : 0);
        // In the Yield and DialogLoop rounds the queued click reached a disabled button and was
        // dropped.
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(w.cmdRun->isEnabled());
        EXPECT_TRUE(w.txtPath->isEnabled());
        EXPECT_FALSE(w.cmdOff->isEnabled());
        EXPECT_EQ(spiced.publishedBusy(), 0);
        enabledChanges = 0;
    }
    // The filter is a local of this test, while the window belongs to the context's collection.
    w.cmdRun->removeEventFilter(&watch);
}

// A module built as the deliverables build theirs: a class owning the module's context and main window.
class TESTMAIN : public forms::MainForm, public com::ModuleMainWindow {
    Q_OBJECT
public:
    TESTMAIN(ModuleContext& ctx, QStringList& log)
        : MainForm(ctx, QStringLiteral("TESTMAIN")), ctx_(ctx), log_(log) {}
    // Has to be set before Form_Load runs, which clsTest does in the callback it gives to
    // loadWith.
    bool failLoad = false;
    void Form_Load() override {
        ctx_.mainWindow = this;
        setCaption(ctx_.moduleKey() + QStringLiteral(" window"));
        if (failLoad) {
            // Unloads the window from within its own load, the case in which Load has to answer
            // false.
            ctx_.forms().unload(*this);
            if (unloadRequested()) return;
        }
    }
    void Form_Unload(int&) override {
        // Cleared before the signal goes out, so a listener called directly from it no longer
        // finds this window as the main window.
        ctx_.mainWindow = nullptr;
        emit NotifyClass(ctx_.moduleKey(), QStringLiteral("SHUTDOWN"));
    }
    void AP_ExeCmd(const QString& sCommand) override {
        // A command is "target,verb": "All,EX" passes the target test in every TESTMAIN, logs the
        // verb and shuts the window down. value() gives an empty string for a missing part, so a
        // short command is harmless to read.
        const QStringList f = sCommand.split(QLatin1Char(','));
        if (f.value(0) != ctx_.moduleKey() && f.value(0) != QStringLiteral("All")) return;
        log_ << ctx_.moduleKey() + QStringLiteral(" ") + f.value(1);
        if (f.value(1) == QStringLiteral("EX")) ShutDown();
    }
    void AP_Shell(const QString& name, int iMode, const QString& Cmd) override {
        // The mode and command travel in one string: mode 2 and command x give "SHELL,2,x".
        emit NotifyClass(name, QStringLiteral("SHELL,%1,%2").arg(iMode).arg(Cmd));
    }
    void AP_SendCmd(const QString& Aname, const QString& sCommand) override {
        emit NotifyClass(Aname, sCommand);
    }
    void AP_SendCmdAll(const QString& sCommand) override { emit NotifyClass(ctx_.moduleKey(), sCommand); }
    void ShutDown() override { ctx_.forms().unload(*this); }
    QWidget& window() override { return *this; }

signals:
    void NotifyClass(const QString& Aname, const QString& sCommand);

private:
    void createControls() override {}
    void connectHandlers() override {}
    ModuleContext& ctx_;
    QStringList& log_;
};

// Module around a context and its TESTMAIN: commands come in through NotifyMe and go to the
// window, and the window's NotifyClass goes out as NotifyServer. The log is held by reference, so
// it must outlive the module, including a deletion that comes late.
class clsTest : public com::ModuleClass {
    Q_OBJECT
public:
    clsTest(os::Platform& platform, const QString& key, QStringList& log)
        : ctx_(key, QStringLiteral("O2Ktest"), platform), log_(log) {}
    ~clsTest() override {
        log_ << ctx_.moduleKey() + QStringLiteral(" ends");
        // Listeners are cut off before the window is unloaded, because Form_Unload raises
        // "SHUTDOWN" and nobody should hear that from an object being destroyed.
        disconnect(this, nullptr, nullptr, nullptr);
        if (auto* w = ctx_.forms().find<TESTMAIN>()) ctx_.forms().unload(*w);
    }
    QString className() const override {
        // Drops the first three characters of the key: O2KTESTA gives clsOxltesta.
        return QStringLiteral("clsOxl") + ctx_.moduleKey().mid(3).toLower();
    }
    QString moduleKey() const override { return ctx_.moduleKey(); }
    bool Load(int iMode) override {
        ScreenPointer::set(ScreenPointer::Hourglass);
        TESTMAIN& w = ctx_.forms().loadWith<TESTMAIN>(
            [this](TESTMAIN& m) {
                m.failLoad = failNextLoad;
                connect(&m, &TESTMAIN::NotifyClass, this, &ModuleClass::NotifyServer);
            },
            ctx_, log_);
        bool shown = false;
        // A window that unloaded itself while loading must not be shown; shown then stays false.
        if (!w.isUnloaded()) {
            w.show();
            shown = ctx_.forms().isLoadedAndVisible(w);
            // The number is used directly as a window state; the Load(2) below is expected to give
            // a maximised window.
            if (shown) w.setWindowState(static_cast<forms::WindowState>(iMode));
        }
        ScreenPointer::set(ScreenPointer::Default);
        return shown;
    }
    void NotifyMe(const QString&, const QString& sCommand) override {
        if (sCommand.isEmpty()) return;
        if (auto* w = ctx_.forms().find<TESTMAIN>()) w->AP_ExeCmd(sCommand);
        // Logged after the window has handled the command. With "EX" the module has by then been
        // removed from its collection, so this line shows that the object outlives its own call.
        log_ << ctx_.moduleKey() + QStringLiteral(" returned");
    }
    ModuleContext& context() { return ctx_; }
    // Not reset by Load, so it holds for each later load until it is cleared.
    bool failNextLoad = false;

private:
    ModuleContext ctx_;
    QStringList& log_;
};

TEST_F(SharedTest, ModulesFromTheFactoryShutDownWhileACommandIsDelivered) {
    QStringList log;
    auto& factory = com::ModuleFactory::instance();
    for (const char* key : {"O2KTESTA", "O2KTESTB"}) {
        const QString k = QString::fromLatin1(key);
        // The key is captured by value as k ends with each round, but the log by reference. The
        // factory outlives this test, which is why both classes are unregistered at the end.
        factory.registerClass(k, [k, &log](os::Platform& p) { return com::makeModule<clsTest>(p, k, log); });
    }
    com::ModuleCollection collection;
    QStringList serverEvents;
    // Watches the modules without owning them, so the checks below can tell when each one is
    // really destroyed.
    std::vector<QPointer<clsTest>> objects;
    for (const char* key : {"O2KTESTA", "O2KTESTB"}) {
        auto m = factory.create(QString::fromLatin1(key));
        ASSERT_NE(m, nullptr);
        objects.emplace_back(qobject_cast<clsTest*>(m.get()));
        QObject::connect(m.get(), &com::ModuleClass::NotifyServer, [&](const QString& a, const QString& c) {
            serverEvents << a + QLatin1Char('|') + c;
            // Removes the module while its own signal is still being delivered and notifyAll is
            // still going through the collection, the situation this test is about.
            if (c == QStringLiteral("SHUTDOWN")) collection.remove(QStringLiteral("mw_") + a);
        });
        m->setSeverPath(platform.programFolder());
        EXPECT_TRUE(m->Load(2));
        collection.add(QStringLiteral("mw_") + key, m);
    }
    clsTest& a = *objects[0];
    // The window registers itself in Form_Load, and the following lines use the pointer.
    ASSERT_NE(a.context().mainWindow, nullptr);
    EXPECT_TRUE(a.context().mainWindow->window().isMaximized());
    EXPECT_NE(a.context().mainWindow, objects[1]->context().mainWindow);
    // A command for a module that isn't loaded here just passes through as an event; it isn't a
    // "SHUTDOWN", so nothing is removed.
    a.context().mainWindow->AP_SendCmd(QStringLiteral("O2KDIAGR"), QStringLiteral("O2KDIAGR,UP"));

    collection.notifyAll(QString(), QStringLiteral("All,EX"));
    // Each module finishes its command before the next one starts, and no " ends" entry is there
    // yet because neither module has been destroyed.
    EXPECT_EQ(log, (QStringList{QStringLiteral("O2KTESTA EX"), QStringLiteral("O2KTESTA returned"),
                                QStringLiteral("O2KTESTB EX"), QStringLiteral("O2KTESTB returned")}));
    EXPECT_EQ(serverEvents,
              (QStringList{QStringLiteral("O2KDIAGR|O2KDIAGR,UP"), QStringLiteral("O2KTESTA|SHUTDOWN"),
                           QStringLiteral("O2KTESTB|SHUTDOWN")}));
    EXPECT_EQ(collection.count(), 0);
    EXPECT_FALSE(objects[0].isNull());  // released, but not inside its own call
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(objects[0].isNull());
    EXPECT_TRUE(objects[1].isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("O2KTESTB ends")));

    // A window whose load closes it again: Load says false, the pointer is back, "SHUTDOWN" was raised.
    auto m = factory.create(QStringLiteral("O2KTESTA"));
    // Kept out of the collection this time, and its listener only records, so m alone holds the
    // module.
    auto* cls = qobject_cast<clsTest*>(m.get());
    serverEvents.clear();
    QObject::connect(m.get(), &com::ModuleClass::NotifyServer,
                     [&](const QString& a, const QString& c) { serverEvents << a + QLatin1Char('|') + c; });
    cls->failNextLoad = true;
    EXPECT_FALSE(m->Load(0));
    EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Default);
    EXPECT_EQ(serverEvents, QStringList{QStringLiteral("O2KTESTA|SHUTDOWN")});
    EXPECT_EQ(cls->context().mainWindow, nullptr);
    // Released and destroyed here, while the log that its destructor writes to still exists.
    m.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    factory.unregisterClass(QStringLiteral("O2KTESTA"));
    factory.unregisterClass(QStringLiteral("O2KTESTB"));
}

}  // namespace
}  // namespace oxl::shared

#include "module_context_test.moc"
