// A message box shows its prompt as the text it is, whatever names it quotes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/ui/widget_interaction.h"

namespace oxl::ui {
namespace {

TEST(WidgetInteractionText, APromptThatLooksLikeMarkupIsShownAsItIs) {
    const char* prompts[] = {"Project: <BIG> has changed.\r\nSave ?", "Project: <B> has changed.",
                             "Current Project <P> will be cleared.", "<h1>x</h1>", "a < b > c"};
    for (const char* p : prompts) {
        WidgetInteraction ui;
        const QString prompt = QString::fromLatin1(p);
        Qt::TextFormat format = Qt::AutoText;
        bool rich = true;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            format = box->textFormat();
            rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(box->text()));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ui.msgBox(prompt, mb::OKOnly, QStringLiteral("Oxlen 2000"));
        EXPECT_FALSE(rich) << p;
    }
}

// Keeps out the input box's prompt losing a quoted name: "Password for project <B>" must name the project.
TEST(WidgetInteractionText, AnInputPromptThatLooksLikeMarkupIsShownAsItIs) {
    for (const char* p : {"Enter the password of project <B>:", "<BIG>"}) {
        WidgetInteraction ui;
        const QString prompt = QString::fromLatin1(p);
        QString shown;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == prompt && label->textFormat() == Qt::PlainText) shown = label->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_FALSE(ui.inputBox(prompt, QStringLiteral("Oxlen 2000"), QString()).has_value());
        EXPECT_EQ(shown, prompt) << p;
    }
}

// The dark pixels of the widget as it is painted.
int darkPixels(QWidget& w) {
    const QImage image = w.grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128;
    return n;
}

// The Exit question names a project "TESTÜ", and a password prompt one "ÄRGER-É": the marks of the capitals,
// which rise above the font's ascent (two pixels in DejaVu Sans at 9 points), are painted, so the box has
// more dark pixels than the same prompt with plain "U", "A" and "E". (The box cut them at its text's top
// edge: a faint line the user read as "TESTU".)
TEST(WidgetInteractionText, TheMarksOfCapitalLettersAreShownWhole) {
    const struct {
        bool input;
        const char *marked, *plain;
    } cases[] = {
        {false, "Project: <TEST\u00DC> has changed.\r\nSave before Exit?",
         "Project: <TESTU> has changed.\r\nSave before Exit?"},
        {false, "\u00C4\u00D6\u00DC", "AOU"},
        {true, "Password of project <\u00C4RGER-\u00C9>:", "Password of project <ARGER-E>:"},
    };
    for (const auto& c : cases) {
        int dark[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const QString prompt = QString::fromUtf8(k == 0 ? c.marked : c.plain);
            WidgetInteraction ui;
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box) return;
                for (QLabel* label : box->findChildren<QLabel*>())
                    if (label->text() == prompt) dark[k] = darkPixels(*label);
                QTest::keyClick(box, Qt::Key_Escape);
            });
            if (c.input)
                ui.inputBox(prompt, QStringLiteral("Oxlen 2000"), QString());
            else
                ui.msgBox(prompt, mb::YesNoCancel | mb::Question | mb::SystemModal,
                          QStringLiteral("Closing Oxlen 2000"));
        }
        EXPECT_GT(dark[1], 0) << c.plain;
        EXPECT_GT(dark[0], dark[1]) << c.marked;
    }
}

}  // namespace
}  // namespace oxl::ui
