/*
 * Drives the services' dialogs and window helpers against a fake platform and checks what they
 * return, where they open and what they leave behind. A modal question blocks its caller, so a
 * test first hands the script a driver for the form's name and then asks. The driver works the
 * open dialog's controls, and the test checks the returned text, the written-back index and the
 * context afterwards. Geometry is in twips, 15 to a pixel, so a 1024 by 768 screen measures 15360
 * by 11520. Info boxes and splash windows do not block, so their tests hold a reference and act on
 * it directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "oxlkrn/draw.h"
#include "platform/compat/numbers.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "shared/modal.h"
#include "shared/services/info_box.h"
#include "shared/services/input_box.h"
#include "shared/services/query_dialog.h"
#include "shared/services/splash.h"
#include "shared/services/tests/services_testing.h"
#include "shared/services/window_helpers.h"

namespace oxl::shared {
namespace {

using testing::RecordingMainWindow;
using testing::ServicesTest;
namespace vk = os::vk;

// Windows are placed before they are shown; the window system adds its frame when it shows them, which
// moves the measured outer edges by a few pixels.
constexpr double Frame = 4 * 15;

class QueryTest : public ServicesTest {
protected:
    // Answers the next query dialog with what the driver does to it.
    void answer(std::function<void(Oxlquery&)> drive) {
        // Must be called before the question is asked, because the driver runs while the dialog is
        // open. The cast is to a reference, so a form of another class under this name throws
        // instead of passing unnoticed.
        script.onModalForm(QStringLiteral("Oxlquery"),
                           [drive](QWidget& w) { drive(dynamic_cast<Oxlquery&>(w)); });
    }
};

TEST_F(QueryTest, HeightFollowsThePrompt) {
    // The expected heights fit lines * 195 + 900, where lines is parts plus promptWidth /
    // labelWidth rounded half to even. Ten parts and a ratio of 2.5 give 12 lines and 3240, while
    // 3.5 gives 14 lines and 3630. The result is raised to at least 2000 and cut to the screen
    // height less 1200, so 40 lines on a 6000 twip screen give 4800 instead of 8700.
    struct Case {
        const char* name;
        int parts;
        double promptWidth, labelWidth, lineHeight, box, screen;
        int height;
    } cases[] = {
        {"one short line: 1095 raised to 2000", 1, 600, 4035, 195, 315, 11520, 2000},
        {"three lines", 3, 600, 4035, 195, 315, 11520, 2000},
        {"ten lines", 10, 600, 4035, 195, 315, 11520, 2850},
        {"one line three label widths long", 10, 3 * 4035, 4035, 195, 315, 11520, 3435},
        {"two and a half widths: halves to even", 10, 2.5 * 4035, 4035, 195, 315, 11520, 3240},
        {"three and a half widths", 10, 3.5 * 4035, 4035, 195, 315, 11520, 3630},
        {"taller than the screen", 40, 600, 4035, 195, 315, 6000, 4800},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryDialogHeight(c.parts, c.promptWidth, c.labelWidth, c.lineHeight, c.box, c.screen),
                  c.height)
            << c.name;
}

TEST_F(QueryTest, WindowSizesItselfToThePromptAndOpensCentred) {
    int heightShort = 0, heightLong = 0;
    // The driver copies the height out because the form is unloaded once the question is answered,
    // so it cannot be measured after AskQuery returns.
    answer([&](Oxlquery& q) {
        heightShort = compat::Nearest(q.height());
        EXPECT_TRUE(q.txtText->isVisible());
        EXPECT_FALSE(q.cboCombo->isVisible());
        const double inner = q.scaleHeight();
        // The text box sits at the bottom, 315 twips high with 60 below it. The tolerance of 15 is
        // one pixel, since twip positions land on whole pixels.
        EXPECT_NEAR(forms::controlRect(q.txtText).top, inner - 315 - 60, 15);
        EXPECT_NEAR(q.left(), (15360 - q.width()) / 2, Frame);
        EXPECT_NEAR(q.top(), (11520 - q.height()) / 2, Frame);
        q.cmdCancel_Click();
    });
    AskQuery(spiced, QStringLiteral("Zoom factor:"), QStringLiteral("Zoom"), QStringLiteral("2"));
    EXPECT_NEAR(heightShort, 2000, Frame);

    // A prompt of many lines on a small screen: the screen height less 1200, the label shrinks with it.
    platform.screen = QSize(1024, 400);  // 6000 twips
    // Sixty lines need more height than this screen allows, so the limit decides: 400 pixels are
    // 6000 twips, less 1200 leaves 4800.
    QStringList lines;
    for (int i = 1; i <= 60; ++i) lines << QStringLiteral("Line %1").arg(i);
    answer([&](Oxlquery& q) {
        heightLong = compat::Nearest(q.height());
        const double inner = q.scaleHeight();
        // The label gives way and the drop-down keeps its 315 twips and its distance from the
        // bottom edge, so the answer can still be reached when the prompt does not fit.
        EXPECT_NEAR(forms::controlRect(q.lblPrompt).height, inner - 315 - 120, 15);
        EXPECT_NEAR(forms::controlRect(q.cboDropdown).top, inner - 315 - 60, 15);
        EXPECT_GE(q.top(), 0);
        q.cmdCancel_Click();
    });
    // Slot 0 carries the default in and the answer out. The choices start at slot 1, so this list
    // offers only "A", and index -1 leaves it unselected.
    QStringList texts{QString(), QStringLiteral("A")};
    int index = -1;
    QUERY(spiced, QStringLiteral("Pick"), lines.join(QStringLiteral("\r\n")), texts, 3, index);
    EXPECT_NEAR(heightLong, 4800, Frame);
}

TEST_F(QueryTest, AnswersByMode) {
    // The "1" in slot 0 is the default text and not a choice. The five names after it fill the
    // list.
    const QStringList choices{QStringLiteral("1"),     QStringLiteral("Alpha"), QStringLiteral("Beta"),
                              QStringLiteral("Gamma"), QStringLiteral("Delta"), QStringLiteral("Eps")};
    // Modes 0 and 1 answer from the text box, 2 from the editable combo and 3 from the drop-down.
    // Only mode 3 reports a position: index goes in counted from 0 among the choices and comes
    // back as the slot in texts, so 2 selects Gamma and returns 3. An accepted answer without a
    // position gives 0, and a dismissed dialog gives an empty text with -1.
    struct Case {
        const char* name;
        int mode, indexIn;
        std::function<void(Oxlquery&)> drive;
        QString answer;
        int index;
    } cases[] = {
        {"text box: typed text and Enter", 1, 5,
         [](Oxlquery& q) {
             // The text box opens holding slot 0, and typeInto replaces that default with the
             // typed text.
             EXPECT_EQ(q.txtText->text(), QStringLiteral("1"));
             testkit::typeInto(q.txtText, QStringLiteral("12.5"));
             testkit::pressKey(q.txtText, vk::Return);
         },
         QStringLiteral("12.5"), 0},
        {"combo: a text not in the list", 2, 5,
         [](Oxlquery& q) {
             // Five entries from six strings, as slot 0 goes into the edit field instead of the
             // list.
             EXPECT_EQ(q.cboCombo->count(), 5);
             EXPECT_EQ(q.cboCombo->currentText(), QStringLiteral("1"));
             testkit::typeInto(q.cboCombo, QStringLiteral("Zeta"));
             testkit::pressKey(q.cboCombo, vk::Return);
         },
         QStringLiteral("Zeta"), 0},
        {"combo: a picked entry", 2, 5,
         [](Oxlquery& q) {
             // List positions count from 0 without the default, so 1 is Beta, which is slot 2 of
             // texts. The index still comes back as 0, because mode 2 reports only the text.
             testkit::simulateListPick(q.cboCombo, 1);
             q.cmdAccept_Click();
         },
         QStringLiteral("Beta"), 0},
        {"drop-down: index 2 selects the third choice", 3, 2,
         [](Oxlquery& q) {
             // The incoming index 2 counts Alpha as 0, which makes Gamma the selected entry before
             // the user does anything.
             EXPECT_EQ(q.cboDropdown->currentText(), QStringLiteral("Gamma"));
             testkit::click(q.cmdAccept);
         },
         QStringLiteral("Gamma"), 3},
        {"drop-down: nothing selected", 3, -1, [](Oxlquery& q) { q.cmdAccept_Click(); }, QString(), 0},
        {"the preview's mode 0 answers from the text box", 0, 5,
         [](Oxlquery& q) {
             // Mode 0 shows the same text box as mode 1, and the incoming index 5 has no effect on
             // the answer.
             EXPECT_TRUE(q.txtText->isVisible());
             testkit::typeInto(q.txtText, QStringLiteral("3"));
             q.cmdAccept_Click();
         },
         QStringLiteral("3"), 0},
        {"Escape in the text box", 1, 5, [](Oxlquery& q) { testkit::pressKey(q.txtText, vk::Escape); },
         QString(), -1},
        {"Escape in the combo", 2, 5, [](Oxlquery& q) { testkit::pressKey(q.cboCombo, vk::Escape); },
         QString(), -1},
        {"Escape in the drop-down", 3, 1, [](Oxlquery& q) { testkit::pressKey(q.cboDropdown, vk::Escape); },
         QString(), -1},
        {"the close box is a Cancel", 3, 1, [](Oxlquery& q) { q.close(); }, QString(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each question starts from the previous one's answer: a dismissed one must not hand it back.
        spiced.queryDialog.answer = QStringLiteral("stale");
        // No case expects 42, so an index left over from an earlier question would show up as a
        // failure.
        spiced.queryDialog.index = 42;
        answer(c.drive);
        // QUERY writes the answer into slot 0 and changes the index, so each case works on fresh
        // copies and leaves the shared choices intact for the next one.
        QStringList texts = choices;
        int index = c.indexIn;
        const QString result =
            QUERY(spiced, QStringLiteral("Question"), QStringLiteral("Value:"), texts, c.mode, index);
        EXPECT_EQ(result, c.answer);
        // The answer arrives twice, as the return value and in slot 0. After a dismissal slot 0 is
        // emptied too, so a caller cannot rely on finding its default there.
        EXPECT_EQ(texts[0], c.answer);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(texts.size(), choices.size());
        // The dialog must be gone from the registry and the count of open dialogs back at 0,
        // however the question ended. A leftover count would make later windows behave as if a
        // dialog were still open.
        EXPECT_EQ(spiced.forms().find<Oxlquery>(), nullptr) << "unloaded after the answer";
        EXPECT_EQ(spiced.dialogCount, 0);
    }
    // The window showed the caller's caption.
    EXPECT_EQ(platform.interaction().record().back().title, QStringLiteral("Question"));
}

TEST_F(QueryTest, ShortFormsAskThroughTheDialog) {
    answer([](Oxlquery& q) {
        // AskQuery takes the prompt before the caption while QUERY takes them the other way round,
        // so these two checks catch a swap. Accepting without typing then returns the default
        // unchanged.
        EXPECT_EQ(q.caption(), QStringLiteral("Reference point"));
        EXPECT_EQ(q.lblPrompt->text(), QStringLiteral("x, y:"));
        EXPECT_EQ(q.txtText->text(), QStringLiteral("0,0"));
        q.cmdAccept_Click();
    });
    EXPECT_EQ(
        AskQuery(spiced, QStringLiteral("x, y:"), QStringLiteral("Reference point"), QStringLiteral("0,0")),
        QStringLiteral("0,0"));

    answer([](Oxlquery& q) {
        // Mode 2 accepts a text outside the list: 7 is not among the offered 1 and 10.
        testkit::typeInto(q.cboCombo, QStringLiteral("7"));
        q.cmdAccept_Click();
    });
    QStringList choices{QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("10")};
    int index = 0;
    EXPECT_EQ(AskQueryBeep(spiced, QString(), QStringLiteral("Set ruler calibration : (Range = 1 to 10)"),
                           choices, 2, index),
              QStringLiteral("7"));
    const auto& record = platform.interaction().record();
    // Stops the test here if the record is too short, since size() - 2 is unsigned and would wrap
    // round to a huge index.
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record[record.size() - 2].kind, ui::Shown::Kind::Beep) << "the beep comes before the question";
    // The caller's own list is changed: slot 0 held the default 5 and now holds the answer 7.
    EXPECT_EQ(choices[0], QStringLiteral("7"));
}

TEST_F(QueryTest, CtrlF1ShowsTheRememberedHelpTopic) {
    // The handler captures this test and is not tied to a module context, so it has to be cleared
    // below before the test object goes away.
    K_SetHelpHandler([this](QWidget* owner, const char* file, int32_t context) -> int32_t {
        return platform.help().showTopic(owner, QString::fromLatin1(file), context) ? 1 : 0;
    });
    spiced.helpFile = QStringLiteral("O2KSPCED.HLP");
    spiced.helpContext = 40038;
    answer([](Oxlquery& q) {
        // The key goes to the text box, which has to pass it on to the help. The help call does
        // not close the dialog, so Cancel is still needed for AskQuery to return.
        testkit::pressKey(q.txtText, vk::F1, os::shift::Ctrl);
        q.cmdCancel_Click();
    });
    AskQuery(spiced, QStringLiteral("Value:"), QStringLiteral("Help"), QString());
    K_SetHelpHandler(nullptr);
    const auto& calls = platform.helpRecord().calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().what, QStringLiteral("topic"));
    EXPECT_EQ(calls.front().context, 40038);
}

class InputBoxTest : public ServicesTest {
protected:
    // Same arrangement as for the query dialog: register the driver first, then call ShowInputBox,
    // which blocks until the driver closes the form.
    void answer(std::function<void(OxlInpBG&)> drive) {
        script.onModalForm(QStringLiteral("OxlInpBG"),
                           [drive](QWidget& w) { drive(dynamic_cast<OxlInpBG&>(w)); });
    }
};

TEST_F(InputBoxTest, EntryIsTrimmedAndAnEmptyOneTellsFromCancel) {
    // An empty string means cancelled, so an accepted entry must not come back empty. Three blanks
    // would trim to nothing and are returned as a single blank, while "  R 12  " loses its outer
    // blanks and keeps the inner one.
    struct Case {
        const char* name;
        std::function<void(OxlInpBG&)> drive;
        QString result;
    } cases[] = {
        {"three blanks",
         [](OxlInpBG& b) {
             testkit::typeInto(b.InpText, QStringLiteral("   "));
             testkit::pressKey(b.InpText, vk::Return);
         },
         QStringLiteral(" ")},
        {"blanks around a word",
         [](OxlInpBG& b) {
             testkit::typeInto(b.InpText, QStringLiteral("  R 12  "));
             testkit::click(b.InpOK);
         },
         QStringLiteral("R 12")},
        {"Escape", [](OxlInpBG& b) { testkit::pressKey(b.InpText, vk::Escape); }, QString()},
        {"Cancel", [](OxlInpBG& b) { testkit::click(b.InpCancel); }, QString()},
        {"the close box", [](OxlInpBG& b) { b.close(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A cancelled box has to overwrite the earlier result as well. The returned text and the
        // one kept in the context must agree.
        spiced.InputBoxResult = QStringLiteral("stale");
        answer(c.drive);
        EXPECT_EQ(ShowInputBox(spiced), c.result);
        EXPECT_EQ(spiced.InputBoxResult, c.result);
    }
}

TEST_F(InputBoxTest, OpensAtTheMainWindowKeptOnTheScreenOrCentredOverADialog) {
    RecordingMainWindow main(QStringLiteral("SPICE"));
    spiced.mainWindow = &main;
    // At x = 900 only 124 pixels remain to the right, too few for the box. It keeps the main
    // window's top and moves left until its right edge meets 15360 twips.
    main.window().move(900, 100);  // near the right edge of a 1024 pixel screen
    main.window().show();
    QRectF placed;
    answer([&](OxlInpBG& b) {
        placed = QRectF(b.left(), b.top(), b.width(), b.height());
        b.InpCancel_Click();
    });
    ShowInputBox(spiced);
    // frameGeometry is in pixels and the form's place in twips, hence the factor 15.
    EXPECT_NEAR(placed.top(), main.window().frameGeometry().y() * 15, 15);
    EXPECT_NEAR(placed.left() + placed.width(), 15360, Frame) << "pulled left onto the screen";

    // The same rule for the other axis: 68 pixels remain below, so the box keeps the main window's
    // left edge and moves up until its bottom meets 11520.
    main.window().move(40, 700);  // near the bottom of a 768 pixel screen
    answer([&](OxlInpBG& b) {
        placed = QRectF(b.left(), b.top(), b.width(), b.height());
        b.InpCancel_Click();
    });
    ShowInputBox(spiced);
    EXPECT_NEAR(placed.left(), main.window().frameGeometry().x() * 15, 15);
    EXPECT_NEAR(placed.top() + placed.height(), 11520, Frame);

    // With a dialog already open the main window's place no longer counts and the box is centred
    // on the screen. The count must return to 1 and not to 0, because the outer dialog is still
    // there.
    spiced.dialogCount = 1;  // another dialog of the module is open
    answer([&](OxlInpBG& b) {
        placed = QRectF(b.left(), b.top(), b.width(), b.height());
        b.InpCancel_Click();
    });
    ShowInputBox(spiced);
    EXPECT_NEAR(placed.left(), (15360 - placed.width()) / 2, Frame);
    EXPECT_NEAR(placed.top(), (11520 - placed.height()) / 2, Frame);
    EXPECT_EQ(spiced.dialogCount, 1);
}

using InfoBoxTest = ServicesTest;

TEST_F(InfoBoxTest, ShowsTheLatestReportWithoutWaitingAndHidesOnEnterOrEscape) {
    // The returned reference stays usable through the whole test, as later calls refill this same
    // form instead of loading another. That is why the registry still counts one form after the
    // second report.
    InfoBox& box = ShowInfoText(spiced, QStringLiteral("first report"));
    EXPECT_EQ(box.objectName(), QStringLiteral("SCHINFOB"));
    EXPECT_EQ(box.caption(), QStringLiteral("Oxlen 2000 Info"));
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ShowInfoText(spiced, QStringLiteral("second report\nline 2"));
    EXPECT_EQ(box.F_TxtBuffer->toPlainText(), QStringLiteral("second report\nline 2"));
    EXPECT_EQ(spiced.forms().count(), 1);
    EXPECT_TRUE(platform.interaction().record().empty()) << "not a modal window";

    // Showing sets the stay-on-top flag and hiding takes it away again, so each round starts with
    // a new show. The position set here is the one the last check expects after the box is
    // reopened.
    for (int key : {vk::Return, vk::Escape}) {
        SCOPED_TRACE(key);
        ShowInfoText(spiced, QStringLiteral("report"));
        box.move(210, 160);
        testkit::pressKey(box.F_TxtBuffer, key);
        EXPECT_FALSE(box.isVisible());
        EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(box.F_TxtBuffer->toPlainText(), QStringLiteral("report")) << "the text box keeps its text";
        EXPECT_EQ(spiced.forms().find<InfoBox>(), &box) << "hidden, not unloaded";
    }
    ShowInfoText(spiced, QStringLiteral("next report"));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.pos(), QPoint(210, 160)) << "where the user left it";
}

TEST_F(InfoBoxTest, OpensAtTheCallersWindowAndAnOpenBoxKeepsItsPlace) {
    QWidget editor;
    editor.setGeometry(340, 220, 600, 400);
    editor.show();
    InfoBox& box = ShowInfoText(spiced, QStringLiteral("net report"), &editor);
    // The box takes the corner of the editor's outer frame, title bar included, not the corner of
    // its client area.
    EXPECT_EQ(box.widget().pos(), editor.frameGeometry().topLeft());
    box.move(500, 300);
    ShowInfoText(spiced, QStringLiteral("component report"), &editor);
    EXPECT_EQ(box.pos(), QPoint(500, 300)) << "an open box is not moved";
    EXPECT_EQ(box.F_TxtBuffer->toPlainText(), QStringLiteral("component report"));
    // Closed, the box comes back where the user left it, though the caller names its corner again.
    box.F_Return_Click();
    // An assertion that ends the test, because the next show would prove nothing about reopening
    // if the box were still visible.
    ASSERT_FALSE(box.isVisible());
    ShowInfoText(spiced, QStringLiteral("preprocessing report"), &editor);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.pos(), QPoint(500, 300)) << "only the first show takes the caller's corner";
}

TEST_F(InfoBoxTest, LayoutFillsTheWindowAndStopsQuietlyWhenTooSmall) {
    InfoBox& box = ShowInfoText(spiced, QStringLiteral("text"));
    box.resize(500, 300);
    // Delivers the pending resize event, which triggers the new layout. Without it the controls
    // could still have their old places.
    QApplication::processEvents();
    const forms::TwipRect strip = forms::controlRect(box.F_FClose);
    const forms::TwipRect text = forms::controlRect(box.F_TxtBuffer);
    // The text box takes the height left over by the closing strip, and the strip starts one twip
    // below it. The odd twip disappears in the one pixel tolerance.
    EXPECT_NEAR(text.height, box.scaleHeight() - strip.height, 15);
    EXPECT_NEAR(text.width, box.scaleWidth() - 1, 15);
    EXPECT_NEAR(strip.top, text.height + 1, 15);

    // Smaller than the strip: the text box's height would be negative, so nothing moves.
    box.resize(60, 20);
    QApplication::processEvents();
    EXPECT_NEAR(forms::controlRect(box.F_TxtBuffer).height, text.height, 1);
    // An empty record shows that the skipped layout raised no message box either.
    EXPECT_TRUE(platform.interaction().record().empty());

    // The window name depends on the module's key. O2KSIM gets the same name the first info box
    // test finds for O2KSPCED.
    EXPECT_EQ(InfoBoxName(QStringLiteral("O2KSIM")), QStringLiteral("SCHINFOB"));
    EXPECT_EQ(InfoBoxName(QStringLiteral("O2KTHERM")), QStringLiteral("THMINFOB"));
    EXPECT_EQ(InfoBoxName(QStringLiteral("O2KWRIMP")), QStringLiteral("WIMPINFO"));
    EXPECT_EQ(InfoBoxName(QStringLiteral("Oxlen2000")), QStringLiteral("OXLINFOB"));
}

class SplashTest : public ServicesTest {
protected:
    // At 40 by 30 pixels the picture is far smaller than the window, so the size checks pass only
    // if the picture control is stretched to the inner area.
    QImage picture() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(0, 90, 160));
        return image;
    }
};

TEST_F(SplashTest, SplashHasNoButtonAndEscapeDoesNotCloseIt) {
    frmSplash& splash = spiced.forms().load<frmSplash>(spiced, picture());
    // Returns at once, unlike ShowAsAbout, so the test can go on to inspect the window and press
    // keys without a scripted driver.
    splash.ShowAsSplash();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_FALSE(splash.lblMsg->isVisible()) << "label hidden when omitted";
    EXPECT_FALSE(splash.cmdOk->isVisible());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(spiced.selectedFont.face.isEmpty()) << "the splash chooses the interface font";
    testkit::pressKey(&splash, vk::Escape);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_NEAR(forms::controlRect(splash.imgPicture).width, splash.scaleWidth(), 1);
    EXPECT_NEAR(forms::controlRect(splash.imgPicture).height, splash.scaleHeight(), 1);

    splash.ShowAsSplash(true);
    EXPECT_TRUE(splash.lblMsg->isVisible());
    EXPECT_EQ(splash.lblMsg->text(), QStringLiteral("Loading application..."));
    // Nothing the user does closes the splash here, so the code that loaded it also has to unload
    // it.
    spiced.forms().unload(splash);
    EXPECT_EQ(spiced.forms().find<frmSplash>(), nullptr);
}

TEST_F(SplashTest, AboutBoxWaitsForOkOrEscape) {
    for (bool escape : {false, true}) {
        // The about box is modal and needs a driver for each showing. OK and Escape must both end
        // the wait, and the form is unloaded without a call from here.
        script.onModalForm(QStringLiteral("frmSplash"), [escape](QWidget& w) {
            auto& about = dynamic_cast<frmSplash&>(w);
            EXPECT_TRUE(about.cmdOk->isVisible());
            if (escape)
                testkit::pressKey(&about, vk::Escape);
            else
                testkit::click(about.cmdOk);
        });
        spiced.forms().load<frmSplash>(spiced, picture()).ShowAsAbout();
        EXPECT_EQ(spiced.forms().find<frmSplash>(), nullptr);
        EXPECT_EQ(spiced.dialogCount, 0);
    }
}

TEST_F(SplashTest, OnAScreenSmallerThanTheWindowItStaysAtANonNegativePlace) {
    platform.screen = QSize(300, 200);
    frmSplash& splash = spiced.forms().load<frmSplash>(spiced, picture());
    // The offset is half the absolute difference of screen and window. With a window of 5000 twips
    // on this 4500 twip screen, plain centring would give -250, and the absolute value turns that
    // into 250.
    EXPECT_NEAR(splash.left(), std::abs(300 * 15 - splash.width()) / 2, 15);
    EXPECT_NEAR(splash.top(), std::abs(200 * 15 - splash.height()) / 2, 15);
    EXPECT_GE(splash.left(), 0);
    spiced.forms().unload(splash);
}

using WindowHelperTest = ServicesTest;

TEST_F(WindowHelperTest, ControlCursorsComeFromTheKernelTable) {
    LoadCursors(spiced);
    // Table slot i holds kernel cursor i + 1, so slots 0 to 8 hold cursors 1 to 9.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(spiced.cursorTable[static_cast<size_t>(i)], G_SelectCur(i + 1));
    QWidget view;
    // The sign is dropped first, and then 0 and 1 trade places. So -3 uses slot 3 and cursor 4, 0
    // uses slot 1 and cursor 2, and -1 uses slot 0 and cursor 1.
    struct Case {
        int number, written, kernelCursor;
    } cases[] = {{-3, 3, 4}, {0, 0, 2}, {1, 1, 1}, {-1, 1, 1}, {8, 8, 9}};
    for (const Case& c : cases) {
        // SetControlCursor writes the absolute value back through its reference, so it needs a
        // variable of its own.
        int n = c.number;
        SetControlCursor(spiced, view, n);
        EXPECT_EQ(n, c.written);
        EXPECT_EQ(view.cursor().shape(), G_Cursor(G_SelectCur(c.kernelCursor)).shape()) << c.number;
    }
    const Qt::CursorShape before = view.cursor().shape();
    // Past the table's end the number still loses its sign, but the control keeps the cursor it
    // had.
    int beyond = -12;
    SetControlCursor(spiced, view, beyond);
    EXPECT_EQ(beyond, 12);
    EXPECT_EQ(view.cursor().shape(), before) << "no entry beyond 8";
}

TEST_F(WindowHelperTest, PrintersAndVisibleWindows) {
    EXPECT_FALSE(HasPrinters(spiced));
    platform.addPrinter(QStringLiteral("Laser"), 600, 4800, 6600);
    EXPECT_TRUE(HasPrinters(spiced));

    InfoBox& box = ShowInfoText(spiced, QStringLiteral("x"));
    // The casts choose between the two overloads, one taking a form and the other any widget.
    EXPECT_TRUE(IsFormVisible(spiced, static_cast<forms::FormBase&>(box)));
    box.F_Return_Click();
    EXPECT_FALSE(IsFormVisible(spiced, static_cast<forms::FormBase&>(box))) << "loaded but hidden";
    QWidget stranger;
    stranger.show();
    // Being visible is not enough: a widget that is not among the context's forms counts as not
    // visible.
    EXPECT_FALSE(IsFormVisible(spiced, stranger)) << "not a window of the deliverable";
    EXPECT_FALSE(IsFormVisible(sim, static_cast<QWidget&>(box)));

    forms::PictureBox picture;
    picture.resize(20, 20);
    picture.setBackColor(qRgb(255, 255, 255));
    // Black paint makes the effect visible, since SetDrawingMapping clears the picture back to its
    // white background. The mask leaves the top byte out of the comparison.
    picture.basePainter().fillRect(0, 0, 20, 20, Qt::black);
    SetDrawingMapping(picture);
    EXPECT_EQ(picture.Point(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace oxl::shared
