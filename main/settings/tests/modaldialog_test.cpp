// The main program's modal show of its dialogs.
#include <gtest/gtest.h>

#include <QPushButton>

#include "main/settings/modaldialog.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"

namespace oxl::main {
namespace {

// Shows a stub dialog through ShowModalDialog and positions it with PlaceFormOnScreen, both on a
// fake platform. The fixture's module context holds the loaded forms, the dialog count and the
// begin and end callbacks, so a show can be checked while it runs and after it returns. The script
// handler has to be registered before the show, because it is what hides the dialog.
class SETTINGSDLG : public forms::DialogForm {
    Q_OBJECT
public:
    SETTINGSDLG(shared::ModuleContext& ctx, QString caption, int widthTwips)
        : DialogForm(ctx, QStringLiteral("SETTINGSDLG")), caption_(std::move(caption)), width_(widthTwips) {}
    void Form_Load() override { setCaption(caption_); }

private:
    void createControls() override { resize(forms::twipsToPixels(width_), forms::twipsToPixels(2400)); }
    void connectHandlers() override {}
    QString caption_;
    int width_;
};

class ModalDialog : public testkit::PlatformTest {
protected:
    shared::ModuleContext main{QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen2000"), platform};
};

TEST_F(ModalDialog, CaptionTellsTheScopeAndTheMainProgramCountsTheDialog) {
    struct Case {
        const char* caption;
        bool addSuffix;
        KernelMode mode;
        const char* shown;
    };
    // With addSuffix the text from the first " (" on is replaced, so "Circuit (a) (b)" becomes
    // "Circuit (Default)". The mode picks the suffix, and without addSuffix the caption stays
    // whole.
    const Case cases[] = {
        {"Options (Default)", true, KernelMode::Kernel, "Options (Current)"},
        {"Options", true, KernelMode::SettingsFile, "Options (Default)"},
        {"Circuit (a) (b)", true, KernelMode::SettingsFile, "Circuit (Default)"},
        {"Export (Default)", false, KernelMode::Kernel, "Export (Default)"},
    };
    int begins = 0, ends = 0;
    main.onModalBegin = [&] { ++begins; };  // the main window stops its backup timer here
    main.onModalEnd = [&] { ++ends; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Loaded anew for each case: the show unloads the form, so this reference must not be used
        // after it.
        auto& form = main.forms().load<SETTINGSDLG>(main, QString::fromLatin1(c.caption), 4500);
        script.onModalForm(QStringLiteral("SETTINGSDLG"), [&](QWidget& w) {
            EXPECT_EQ(main.dialogCount, 1);
            EXPECT_EQ(main.publishedBusy(), 0);
            w.hide();
        });
        ShowModalDialog(main, form, c.addSuffix, c.mode);
        EXPECT_EQ(platform.interaction().record().back().title, c.shown);
        EXPECT_EQ(main.dialogCount, 0);
        EXPECT_EQ(main.forms().count(), 0);  // unloaded after the show
    }
    // The counters run on across the cases: four shows, one begin and one end each.
    EXPECT_EQ(begins, 4);
    EXPECT_EQ(ends, 4);
}

TEST_F(ModalDialog, PlacedInTheMiddleOfTheScreenEvenWhenLarger) {
    // FakePlatform's screen: 1024 x 768 pixels, 15 twips to the pixel.
    auto& small = main.forms().load<SETTINGSDLG>(main, QStringLiteral("Small"), 4500);
    PlaceFormOnScreen(small);
    // (15360 - 4500) / 2 = 5430 twips.
    EXPECT_DOUBLE_EQ(small.left(), (1024 * 15 - 4500) / 2);
    main.forms().unload(small);
    auto& large = main.forms().load<SETTINGSDLG>(main, QStringLiteral("Large"), 1100 * 15);
    PlaceFormOnScreen(large);
    // (16500 - 15360) / 2 = 570 twips, half the excess width as a positive number.
    EXPECT_DOUBLE_EQ(large.left(), (1100 * 15 - 1024 * 15) / 2);
    EXPECT_GE(large.top(), 0);
}

}  // namespace
}  // namespace oxl::main

#include "modaldialog_test.moc"
