// A message box shows its prompt as the text it is, whatever names it quotes.
#include <gtest/gtest.h>

#include <QApplication>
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

}  // namespace
}  // namespace oxl::ui
