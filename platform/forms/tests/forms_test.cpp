// The forms core, shown on a demo dialog written the way every window of the suite is written: controls
// as members named after the control table, made in createControls with twips geometry, English captions
// and message numbers; handlers named after the runtime's events; driven offscreen with the test kit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <map>

#include "platform/forms/common_dialog.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/keys.h"
#include "platform/forms/localise.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/testkit/testkit.h"

namespace oxl::forms {
namespace {

using ui::Answer;

class TestHost : public FormHost {
public:
    explicit TestHost(testkit::FakePlatform& p) : platform_(p) {}
    FormRegistry& forms() override { return registry; }
    ui::Interaction& ui() override { return platform_.interaction(); }
    QString message(const QString& english, const QString& number) override {
        auto it = messages.find(number.trimmed());
        return it == messages.end() ? english : it->second;
    }
    QFont uiFont() const override { return font; }
    os::Platform& platform() override { return platform_; }

    std::map<QString, QString> messages;
    QFont font{QStringLiteral("DejaVu Sans"), 8};
    std::vector<QString> unloads;  // form names in unload order

private:
    testkit::FakePlatform& platform_;

public:
    FormRegistry registry;  // last: its forms go before the rest of the host
};

// The demo window.
class OXLDEMO : public DialogForm {
    Q_OBJECT
public:
    explicit OXLDEMO(TestHost& host) : DialogForm(host, QStringLiteral("OXLDEMO")), host_(host) {}

    Ctl<QGroupBox> Frame3D1;
    Ctl<QLabel> lblName;
    Ctl<QLineEdit> txtName;
    Ctl<QCheckBox> chkUpper;
    Ctl<QPushButton> F_Accept, F_Cancel;
    ControlArray<QPushButton> cmdCmd;
    ControlArray<QLabel> lblMore;
    Timer* tmrBlink = nullptr;

    // what the handlers saw
    QString accepted;
    int changes = 0, ctrlF1 = 0, ticks = 0, resizes = 0;
    std::vector<int> arrayClicks;
    std::vector<int> keyDowns;
    bool dirty = false;

    void Form_Load() override {
        setCaption(QStringLiteral("Demo"));
        setTag(QStringLiteral("99100"));
        KeyPreview = true;
        setDefaultButton(F_Accept);
        setCancelButton(F_Cancel);
        localiseWindow(*this, host_);
    }
    void Form_Resize() override {
        ++resizes;
        moveCtl(Frame3D1, 120, 120, scaleWidth() - 240, Frame3D1->height() * TwipsPerPixel);
    }
    void Form_QueryUnload(int& Cancel, UnloadMode) override {
        if (dirty && host_.ui().msgBox(QStringLiteral("Discard the changes?"),
                                       ui::mb::YesNo + ui::mb::Question, caption()) == Answer::No)
            Cancel = 1;
    }
    void Form_Unload(int&) override { host_.unloads.push_back(formName()); }
    void Form_KeyDown(int& KeyCode, int&) override { keyDowns.push_back(KeyCode); }
    void Form_KeyUp(int& KeyCode, int& Shift) override {
        if (os::isCtrlF1(KeyCode, Shift)) ++ctrlF1;
    }
    void Form_KeyPress(int& KeyAscii) override {
        if (KeyAscii == '#') KeyAscii = 0;  // never typed into any field
    }
    void F_Accept_Click() {
        accepted = txtName->text();
        dirty = false;  // accepted: nothing to discard
        host_.forms().unload(*this);
    }
    void F_Cancel_Click() { host_.forms().unload(*this); }
    void txtName_Change() {
        ++changes;
        dirty = true;
    }
    void txtName_KeyPress(int& KeyAscii) {
        if (chkUpper->isChecked() && KeyAscii >= 'a' && KeyAscii <= 'z') KeyAscii -= 32;
    }
    void cmdCmd_Click(int Index) { arrayClicks.push_back(Index); }
    void tmrBlink_Timer() { ++ticks; }

private:
    void createControls() override {
        resize(twipsToPixels(6000), twipsToPixels(3600));
        Frame3D1 = makeControl<QGroupBox>(*this, nullptr, "Frame3D1", {120, 120, 5700, 1800},
                                          QStringLiteral("Name"), "99101");
        lblName = makeControl<QLabel>(*this, Frame3D1, "lblName", {120, 300, 1200, 285},
                                      QStringLiteral("Circuit:"));
        txtName = makeControl<QLineEdit>(*this, Frame3D1, "txtName", {1440, 300, 3000, 285});
        chkUpper = makeControl<QCheckBox>(*this, Frame3D1, "chkUpper", {1440, 720, 3000, 285},
                                          QStringLiteral("Upper case"), "99102 ");
        F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {120, 2400, 1215, 375},
                                            QStringLiteral("Accept"), "99177");
        F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {1455, 2400, 1215, 375},
                                            QStringLiteral("Cancel"), "99178");
        cmdCmd.add(0, makeControl<QPushButton>(*this, nullptr, "cmdCmd", {2790, 2400, 1215, 375},
                                               QStringLiteral("More"), "99179"));
        lblMore.add(0, makeControl<QLabel>(*this, Frame3D1, "lblMore", {120, 720, 1200, 285}));
        QFont bold = F_Accept->font();
        bold.setBold(true);
        F_Accept->setFont(bold);
        tmrBlink = new Timer(this);
        tmrBlink->setInterval(0);
    }
    void connectHandlers() override {
        connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
        connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
        connect(txtName, &QLineEdit::textChanged, this, [this] { txtName_Change(); });
        ControlKeys::of(txtName).KeyPress = [this](int& KeyAscii) { txtName_KeyPress(KeyAscii); };
        cmdCmd.onMemberCreated([this](int index, QPushButton* b) {
            connect(b, &QPushButton::clicked, this, [this, index] { cmdCmd_Click(index); });
        });
        connect(tmrBlink, &Timer::Tick, this, [this] { tmrBlink_Timer(); });
    }
    TestHost& host_;
};

class FormsTest : public testkit::PlatformTest {
protected:
    FormsTest() {
        host.messages = {{QStringLiteral("99100"), QStringLiteral("Vorführung")},
                         {QStringLiteral("99101"), QStringLiteral("Bezeichnung")},
                         {QStringLiteral("99102"), QStringLiteral("Großbuchstaben")},
                         {QStringLiteral("99177"), QStringLiteral("Übernehmen")}};
    }
    TestHost host{platform};
};

TEST_F(FormsTest, DemoFormLoadsWithItsDesignValuesAndLocalisedCaptions) {
    OXLDEMO& f = host.forms().load<OXLDEMO>(host);
    EXPECT_EQ(&host.forms().load<OXLDEMO>(host), &f);  // the default instance loads once
    ASSERT_EQ(host.forms().count(), 1);
    EXPECT_EQ(&host.forms().at(0), &f);
    EXPECT_EQ(f.objectName(), QStringLiteral("OXLDEMO"));
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("txtName")), f.txtName.data());

    // Twips geometry: 15 twips per pixel, inside the container.
    EXPECT_EQ(f.txtName->geometry(), QRect(96, 20, 200, 19));
    EXPECT_EQ(f.txtName->parentWidget(), f.Frame3D1.data());
    EXPECT_EQ(controlRect(f.F_Cancel).left, 1455);

    // Captions come from the message numbers in the tags; the English caption is the default.
    EXPECT_EQ(f.caption(), QStringLiteral("Vorführung"));
    EXPECT_EQ(f.F_Accept->text(), QStringLiteral("Übernehmen"));
    EXPECT_EQ(f.Frame3D1->title(), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(f.chkUpper->text(), QStringLiteral("Großbuchstaben"));  // tag "99102 " with its blank
    EXPECT_EQ(tagOf(f.chkUpper), QStringLiteral("99102 "));
    EXPECT_EQ(f.F_Cancel->text(), QStringLiteral("Cancel"));   // no text for 99178
    EXPECT_EQ(f.lblName->text(), QStringLiteral("Circuit:"));  // no tag: unchanged
    // The deliverable's font, never bold.
    EXPECT_EQ(f.F_Accept->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.F_Accept->font().pointSize(), 8);
    EXPECT_FALSE(f.F_Accept->font().bold());

    // Form_Resize runs when the form is shown and lays out with moveCtl in twips.
    f.show();
    EXPECT_GE(f.resizes, 1);
    EXPECT_EQ(f.Frame3D1->width(), twipsToPixels(f.scaleWidth() - 240));
    f.resize(600, 300);
    EXPECT_EQ(f.Frame3D1->width(), 600 - 16);
}

// Keeps out a label dropping a name it shows when the name looks like a tag: "<B>" would show nothing.
TEST_F(FormsTest, ALabelShowsANameThatLooksLikeMarkupAsItIs) {
    OXLDEMO& f = host.forms().load<OXLDEMO>(host);
    for (const char* t : {"<B>", "Project: <BIG> has changed.", "<h1>x</h1>"}) {
        f.lblName->setText(QString::fromLatin1(t));
        const bool rich = f.lblName->textFormat() == Qt::RichText ||
                          (f.lblName->textFormat() == Qt::AutoText && Qt::mightBeRichText(f.lblName->text()));
        EXPECT_FALSE(rich) << t;
    }
    // A member loaded at run time reads its text alike.
    QLabel* more = f.lblMore.load(1);
    ASSERT_NE(more, nullptr);
    more->setText(QStringLiteral("<B>"));
    EXPECT_EQ(more->textFormat(), Qt::PlainText);
    host.forms().unload(f);
}

// A path longer than its label keeps its start and its file name in view, whole in the tool tip; a short
// one shows as it is.
TEST_F(FormsTest, ALongPathIsShortenedInItsMiddleAndWholeInTheToolTip) {
    OXLDEMO& f = host.forms().load<OXLDEMO>(host);
    QLabel* l = f.lblName;
    l->resize(300, l->height());  // room for the start and the file name, not for the path
    const QString longPath =
        QStringLiteral("/home/bärbel/") + QString(200, u'x') + QStringLiteral("/<B>Teiler.OPB");
    for (const QString& path : {QStringLiteral("/a/B.OPB"), longPath}) {
        setElidedText(l, path);
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
            << l->text().toStdString();
    }
    EXPECT_TRUE(l->text().startsWith(QStringLiteral("/home/b"))) << l->text().toStdString();
    EXPECT_TRUE(l->text().endsWith(QStringLiteral("Teiler.OPB"))) << l->text().toStdString();
    EXPECT_TRUE(l->text().contains(QChar(0x2026)));
    QTextDocument tip;
    tip.setHtml(l->toolTip());
    EXPECT_EQ(tip.toPlainText(), longPath);
    setElidedText(l, QStringLiteral("/a/B.OPB"));
    EXPECT_EQ(l->text(), QStringLiteral("/a/B.OPB"));
    host.forms().unload(f);
}

class Owned : public WindowForm {
public:
    using WindowForm::WindowForm;

private:
    void createControls() override {}
    void connectHandlers() override {}
};

class MENUMAIN : public MainForm {
public:
    explicit MENUMAIN(TestHost& host) : MainForm(host, QStringLiteral("MENUMAIN")), host_(host) {}
    QMenu* mnuFile = nullptr;
    QAction* M_Exit = nullptr;
    WindowForm* owned = nullptr;
    void Form_Load() override { localiseWindow(*this, host_); }

private:
    void createControls() override {
        mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
        setTag(mnuFile, QStringLiteral("99001"));
        M_Exit = mnuFile->addAction(QStringLiteral("E&xit"));
        M_Exit->setObjectName(QStringLiteral("M_Exit"));
        setTag(M_Exit, QStringLiteral("99002"));
        // A window of its own (a modeless child) keeps its captions until it localises itself.
        owned = new Owned(host_, QStringLiteral("OWNED"), this);
        auto* label = new QLabel(QStringLiteral("Exit"), owned);
        setTag(label, QStringLiteral("99002"));
    }
    void connectHandlers() override {}
    TestHost& host_;
};

TEST_F(FormsTest, MenusAndTheirItemsAreLocalisedOwnedWindowsAreNot) {
    host.messages[QStringLiteral("99001")] = QStringLiteral("&Datei");
    host.messages[QStringLiteral("99002")] = QStringLiteral("&Beenden");
    MENUMAIN& f = host.forms().load<MENUMAIN>(host);
    EXPECT_EQ(f.mnuFile->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(f.M_Exit->text(), QStringLiteral("&Beenden"));
    EXPECT_EQ(f.M_Exit->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.owned->findChild<QLabel*>()->text(), QStringLiteral("Exit"));
}

TEST_F(FormsTest, WithoutAChosenFaceControlsKeepTheirFontButNotBold) {
    host.font = QFont(QString());  // a locale whose face the table leaves empty
    OXLDEMO& f = host.forms().load<OXLDEMO>(host);
    EXPECT_FALSE(f.F_Accept->font().bold());
    EXPECT_NE(f.F_Accept->font().family(), QString());
    EXPECT_EQ(f.F_Accept->text(), QStringLiteral("Übernehmen"));  // captions are localised all the same
}

TEST_F(FormsTest, DrivenByInputTheHandlersRunAndAcceptUnloads) {
    OXLDEMO& f = host.forms().load<OXLDEMO>(host);
    QPointer<OXLDEMO> guard(&f);
    f.show();
    testkit::click(f.chkUpper);
    EXPECT_TRUE(f.chkUpper->isChecked());
    testkit::typeInto(f.txtName, QStringLiteral("cpu#1"));
    // The control's KeyPress replaced the letters; the form's key preview swallowed "#".
    EXPECT_EQ(f.txtName->text(), QStringLiteral("CPU1"));
    EXPECT_EQ(f.changes, 4);
    testkit::pressKey(f.txtName, os::vk::F1, os::shift::Ctrl);
    EXPECT_EQ(f.ctrlF1, 1);
    // Enter in a text field presses the default button, which unloads the form.
    testkit::pressKey(f.txtName, os::vk::Return);
    EXPECT_EQ(f.accepted, QStringLiteral("CPU1"));
    EXPECT_EQ(host.forms().count(), 0);
    EXPECT_EQ(host.unloads, std::vector<QString>{QStringLiteral("OXLDEMO")});
    EXPECT_FALSE(f.isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FormsTest, CloseBoxAsksThroughQueryUnload) {
    OXLDEMO& f = host.forms().load<OXLDEMO>(host);
    f.show();
    testkit::typeInto(f.txtName, QStringLiteral("x"));
    script.onMessageBox(ui::containing("Discard")).answer(Answer::No);
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(host.forms().count(), 1);
    // Escape presses the cancel button: the same question, now answered Yes.
    script.onMessageBox(ui::containing("Discard")).answer(Answer::Yes);
    testkit::pressKey(f.txtName, os::vk::Escape);
    EXPECT_EQ(host.forms().count(), 0);
    const auto& shown = platform.interaction().record();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Vorführung"));
    EXPECT_EQ(shown[0].style, ui::mb::YesNo + ui::mb::Question);
}

TEST_F(FormsTest, WithoutKeyPreviewTheFormSeesOnlyItsOwnKeys) {
    OXLDEMO& f = host.forms().load<OXLDEMO>(host);
    f.KeyPreview = false;
    f.show();
    QApplication::setActiveWindow(&f);
    f.txtName->setFocus();
    testkit::pressKey(f.txtName, os::vk::F1, os::shift::Ctrl);  // the text field lets it pass on
    EXPECT_EQ(f.ctrlF1, 0);
    EXPECT_TRUE(f.keyDowns.empty());
    f.txtName->clearFocus();
    f.setFocus();
    testkit::pressKey(&f, os::vk::F1, os::shift::Ctrl);
    EXPECT_EQ(f.ctrlF1, 1);
    EXPECT_EQ(f.keyDowns, (std::vector<int>{os::vk::Control, os::vk::F1}));
}

TEST_F(FormsTest, ControlArrayMembersCarryTheirIndex) {
    OXLDEMO& f = host.forms().load<OXLDEMO>(host);
    f.show();
    QPushButton* second = f.cmdCmd.load(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(f.cmdCmd.load(2), second);
    EXPECT_EQ(second->objectName(), QStringLiteral("cmdCmd"));
    EXPECT_EQ(second->text(), f.cmdCmd[0]->text());
    EXPECT_EQ(tagOf(second), QStringLiteral("99179"));
    EXPECT_EQ(second->geometry(), f.cmdCmd[0]->geometry());
    EXPECT_FALSE(second->isVisible());  // loaded members start hidden
    EXPECT_EQ(f.cmdCmd[1], nullptr);
    EXPECT_EQ(f.cmdCmd.lBound(), 0);
    EXPECT_EQ(f.cmdCmd.uBound(), 2);
    EXPECT_EQ(f.cmdCmd.count(), 2);
    second->move(second->x(), second->y() - 40);
    second->show();
    testkit::click(second);
    testkit::click(f.cmdCmd[0]);
    EXPECT_EQ(f.arrayClicks, (std::vector<int>{2, 0}));
    f.cmdCmd.unload(2);
    EXPECT_EQ(f.cmdCmd.count(), 1);
    EXPECT_EQ(f.cmdCmd[2], nullptr);
}

class Plain : public WindowForm {
public:
    Plain(TestHost& host, QString name, std::function<void(Plain&)> onLoad = {})
        : WindowForm(host, std::move(name)), host_(host), onLoad_(std::move(onLoad)) {}
    void Form_Load() override {
        ++loads;
        if (onLoad_) onLoad_(*this);
    }
    void Form_Unload(int& Cancel) override {
        host_.unloads.push_back(formName());
        Cancel = refuse;
    }
    void Form_Activate() override { ++activations; }
    int loads = 0;
    int refuse = 0;
    int activations = 0;

private:
    void createControls() override {}
    void connectHandlers() override {}
    TestHost& host_;
    std::function<void(Plain&)> onLoad_;
};
class PlainA : public Plain {
    using Plain::Plain;
};
class PlainB : public Plain {
    using Plain::Plain;
};

TEST_F(FormsTest, UnloadRequestedInFormLoadFinishesAfterIt) {
    bool stepsAfterUnload = false;
    PlainA& f = host.forms().load<PlainA>(host, QStringLiteral("PlainA"), [&](Plain& self) {
        host.forms().unload(self);
        if (self.unloadRequested()) return;
        stepsAfterUnload = true;
    });
    EXPECT_FALSE(stepsAfterUnload);
    EXPECT_TRUE(f.isUnloaded());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(host.forms().count(), 0);
    EXPECT_EQ(host.unloads, std::vector<QString>{QStringLiteral("PlainA")});
}

TEST_F(FormsTest, FailingFormLoadLeavesNothingLoaded) {
    EXPECT_THROW(host.forms().load<PlainA>(host, QStringLiteral("PlainA"),
                                           [](Plain&) { throw std::runtime_error("no design"); }),
                 std::runtime_error);
    EXPECT_EQ(host.forms().count(), 0);
    EXPECT_EQ(host.forms().find<PlainA>(), nullptr);
}

TEST_F(FormsTest, UnloadOrderMostRecentFirst) {
    Plain& a = host.forms().loadNew<Plain>(host, QStringLiteral("A"));
    host.forms().loadNew<Plain>(host, QStringLiteral("B"));
    Plain& c = host.forms().loadNew<Plain>(host, QStringLiteral("C"));
    host.forms().loadNew<Plain>(host, QStringLiteral("D"));
    c.refuse = 1;  // C refuses: the loop stops there
    host.forms().unloadAllBut(a);
    EXPECT_EQ(host.unloads, (std::vector<QString>{QStringLiteral("D"), QStringLiteral("C")}));
    EXPECT_EQ(host.forms().count(), 3);
    c.refuse = 0;
    host.forms().unloadAllBut(a);
    EXPECT_EQ(host.unloads, (std::vector<QString>{QStringLiteral("D"), QStringLiteral("C"),
                                                  QStringLiteral("C"), QStringLiteral("B")}));
    ASSERT_EQ(host.forms().count(), 1);
    EXPECT_EQ(&host.forms().at(0), &a);
    a.show();
    EXPECT_TRUE(host.forms().isLoadedAndVisible(a));
    a.hide();
    EXPECT_FALSE(host.forms().isLoadedAndVisible(a));
}

TEST_F(FormsTest, ActivationAndBorderStyle) {
    Plain& f = host.forms().loadNew<Plain>(host, QStringLiteral("F"));
    f.resize(300, 200);
    f.show();
    QApplication::setActiveWindow(&f);
    QCoreApplication::processEvents();
    EXPECT_GE(f.activations, 1);

    f.setBorderStyle(3);  // fixed dialog: no longer sizable, still shown where it was
    EXPECT_EQ(f.borderStyle(), 3);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.QWidget::size(), QSize(300, 200));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    f.setBorderStyle(2);  // sizable again, at run time
    EXPECT_NE(f.minimumSize(), f.maximumSize());
    EXPECT_TRUE(f.isVisible());
    f.setBorderStyle(0);
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// A shown form its code minimises stays minimised while the window system still reports the state from
// before (a window manager taking the window in answers with it): believed, the window would be raised and
// activated, which shows it again. Once the window system has minimised it, a restore is the user's and is
// taken, and so is the program's own restore while the minimise is still on its way.
TEST_F(FormsTest, AFormMinimisedByItsCodeIsNotRestoredByAStateReportedFromBefore) {
    Plain& f = host.forms().loadNew<Plain>(host, QStringLiteral("F"));
    f.resize(300, 200);
    f.show();
    f.setWindowState(WindowState::Minimised);
    testkit::reportWindowState(&f, Qt::WindowNoState);
    EXPECT_TRUE(f.isMinimized());
    EXPECT_EQ(f.windowState(), WindowState::Minimised);
    EXPECT_TRUE(f.windowHandle()->windowStates().testFlag(Qt::WindowMinimized))
        << "asked of the system again";
    testkit::reportWindowState(&f, Qt::WindowMinimized);
    EXPECT_TRUE(f.isMinimized());
    testkit::reportWindowState(&f, Qt::WindowNoState);  // the user restores it
    EXPECT_FALSE(f.isMinimized());

    f.setWindowState(WindowState::Minimised);
    f.setWindowState(WindowState::Normal);
    testkit::reportWindowState(&f, Qt::WindowNoState);
    EXPECT_FALSE(f.isMinimized());
    testkit::reportWindowState(&f, Qt::WindowMinimized);  // minimised by the user
    testkit::reportWindowState(&f, Qt::WindowNoState);    // and restored
    EXPECT_FALSE(f.isMinimized());
}

// A form given its fixed border before it sizes itself (as a designed form's properties come in) shows at
// the size it gave itself, and the user cannot resize it.
TEST_F(FormsTest, AFixedBorderSetBeforeTheFormSizesItselfKeepsTheSizeItGaveItself) {
    Plain& f = host.forms().loadNew<Plain>(host, QStringLiteral("F"), [](Plain& p) {
        p.setBorderStyle(3);
        p.resize(320, 180);
    });
    f.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.QWidget::size(), QSize(320, 180));
    EXPECT_EQ(f.minimumSize(), QSize(320, 180));
    EXPECT_EQ(f.maximumSize(), QSize(320, 180));
    // Shown again after it was hidden, it stays fixed at that size.
    f.hide();
    f.show();
    EXPECT_EQ(f.QWidget::size(), QSize(320, 180));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
}

TEST(Geometry, OneConversionForEveryScale) {
    struct Case {
        double twips;
        int pixels;
    } cases[] = {{0, 0}, {15, 1}, {22, 1}, {22.5, 2}, {-22.5, -2}, {7, 0}, {1440, 96}, {-15, -1}};
    for (const auto& c : cases) EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips;
    EXPECT_DOUBLE_EQ(pixelsToTwips(96), 1440);
    EXPECT_DOUBLE_EQ(convertScale(1, ScaleMode::Inches, ScaleMode::Twips), 1440);
    EXPECT_DOUBLE_EQ(convertScale(25.4, ScaleMode::Millimetres, ScaleMode::Inches), 1);
    EXPECT_DOUBLE_EQ(convertScale(96, ScaleMode::Pixels, ScaleMode::Inches), 1);
    EXPECT_DOUBLE_EQ(convertScale(10, ScaleMode::Millimetres, ScaleMode::Millimetres), 10);
    EXPECT_EQ(toPixels(1, ScaleMode::Inches), 96);
    EXPECT_EQ(toPixels(37, ScaleMode::Pixels), 37);
}

TEST_F(FormsTest, FormPropertiesInTwipsAndPixelScale) {
    Plain& f = host.forms().loadNew<Plain>(host, QStringLiteral("F"));
    f.moveForm(1500, 750, 6000, 3000);
    EXPECT_EQ(f.geometry(), QRect(100, 50, 400, 200));
    EXPECT_DOUBLE_EQ(f.left(), 1500);
    EXPECT_DOUBLE_EQ(f.width(), 6000);
    f.moveForm(3000);  // left only
    EXPECT_EQ(f.geometry(), QRect(200, 50, 400, 200));
    f.centreOnScreen();  // FakePlatform's screen is 1024 x 768
    EXPECT_DOUBLE_EQ(f.left(), (1024 * 15 - 6000) / 2);
    EXPECT_DOUBLE_EQ(f.top(), (768 * 15 - 3000) / 2);
    f.moveForm(0, 0, 20000, 15000);  // larger than the screen: still not negative
    f.centreOnScreen();
    EXPECT_GE(f.left(), 0);
    EXPECT_GE(f.top(), 0);

    auto* box = new QWidget(&f);
    f.setScaleMode(ScaleMode::Pixels);
    EXPECT_TRUE(f.moveCtl(box, 10, 20, 30, 40));
    EXPECT_EQ(box->geometry(), QRect(10, 20, 30, 40));
    EXPECT_FALSE(f.moveCtl(box, 0, 0, -1, 40));  // the runtime refuses: unchanged
    EXPECT_EQ(box->geometry(), QRect(10, 20, 30, 40));
    EXPECT_DOUBLE_EQ(f.scaleWidth(), f.QWidget::width());
    f.setScaleMode(ScaleMode::Twips);
    EXPECT_DOUBLE_EQ(f.scaleWidth(), f.QWidget::width() * 15.0);
    EXPECT_DOUBLE_EQ(controlRect(box).left, 150);

    f.setMinimumDesignSize();
    EXPECT_EQ(f.minimumSize(), f.size());
    f.setWindowState(WindowState::Maximised);
    EXPECT_EQ(f.windowState(), WindowState::Maximised);
    f.setWindowState(WindowState::Normal);
    EXPECT_EQ(f.windowState(), WindowState::Normal);
}

TEST_F(FormsTest, PointerTimerAndReentryGuard) {
    ScreenPointer::set(ScreenPointer::Hourglass);
    ScreenPointer::set(ScreenPointer::Hourglass);  // one value, not a stack
    EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Hourglass);
    ScreenPointer::set(ScreenPointer::Cross);
    EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Cross);
    ScreenPointer::set(ScreenPointer::Default);
    EXPECT_EQ(ScreenPointer::get(), ScreenPointer::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    Timer t;
    QSignalSpy ticks(&t, &Timer::Tick);
    t.setInterval(5);
    EXPECT_TRUE(ticks.wait(1000));
    t.setInterval(0);  // disables, Enabled stays
    EXPECT_TRUE(t.Enabled());
    ticks.clear();
    QTest::qWait(30);
    EXPECT_EQ(ticks.count(), 0);
    t.setEnabled(false);
    t.setInterval(5);
    QTest::qWait(30);
    EXPECT_EQ(ticks.count(), 0);

    bool busy = false;
    {
        ReentryGuard outer(busy);
        EXPECT_TRUE(outer.entered());
        ReentryGuard inner(busy);  // a handler reached through a yield
        EXPECT_FALSE(inner.entered());
    }
    EXPECT_FALSE(busy);
}

TEST_F(FormsTest, CommonDialogCancelRaisesNoError) {
    CommonDialog dlg(platform.interaction());
    dlg.FileName = QStringLiteral("/job/old.OPB");
    dlg.DefaultExt = QStringLiteral("OPB");
    script.onFileDialog().cancel();
    EXPECT_FALSE(dlg.ShowOpen());
    EXPECT_TRUE(dlg.cancelled());
    EXPECT_EQ(dlg.FileName, QStringLiteral("/job/old.OPB"));
    script.onFileDialog().answer(QStringLiteral("/job/new"));
    EXPECT_TRUE(dlg.ShowSave());
    EXPECT_FALSE(dlg.cancelled());
    EXPECT_EQ(dlg.FileName, QStringLiteral("/job/new.OPB"));
    EXPECT_EQ(dlg.FileTitle(), QStringLiteral("new.OPB"));
}

}  // namespace
}  // namespace oxl::forms

#include "forms_test.moc"
