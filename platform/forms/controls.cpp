/*
 * Gives widgets, menus and actions one way to hold a tag and a caption, whichever Qt property
 * carries the text. The caption functions all ask captionProperty for the property name and then
 * go through QObject's property system. placeControl builds on them to set up a new control, and
 * the label helpers keep text from being read as markup.
 */
#include "platform/forms/controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QTextDocument>
#include <QVariant>

namespace oxl::forms {

namespace {
constexpr const char* kTagProperty = "Tag";

// The property that holds a control's caption.
const char* captionProperty(const QObject* o) {
    // Must precede the window test: a QMenu is normally a window itself and would otherwise get
    // windowTitle.
    if (qobject_cast<const QGroupBox*>(o) || qobject_cast<const QMenu*>(o)) return "title";
    // Tested before "text", so a label or button without a parent uses its window title as
    // caption.
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) return "windowTitle";
    const QMetaObject* mo = o->metaObject();
    const int text = mo->indexOfProperty("text");
    if (text >= 0 && mo->property(text).isWritable()) return "text";
    const int title = mo->indexOfProperty("title");
    if (title >= 0 && mo->property(title).isWritable()) return "title";
    return nullptr;
}
}  // namespace

void setTag(QObject* control, const QString& tag) {
    if (control) control->setProperty(kTagProperty, tag);
}

QString tagOf(const QObject* control) {
    return control ? control->property(kTagProperty).toString() : QString();
}

bool hasCaption(const QObject* control) {
    return control && captionProperty(control) != nullptr;
}

QString captionOf(const QObject* control) {
    const char* p = control ? captionProperty(control) : nullptr;
    return p ? control->property(p).toString() : QString();
}

bool setCaptionOf(QObject* control, const QString& caption) {
    const char* p = control ? captionProperty(control) : nullptr;
    // False both when there is no caption property and when setProperty refuses the value.
    return p && control->setProperty(p, caption);
}

void setPlainToolTip(QWidget* control, const QString& text) {
    if (!control) return;
    // Escaping needs the paragraph around it so that the tip is still read as rich text and the
    // entities are decoded; pre-wrap keeps line breaks and runs of blanks.
    control->setToolTip(Qt::mightBeRichText(text) ? QStringLiteral("<p style='white-space:pre-wrap'>") +
                                                        text.toHtmlEscaped() + QStringLiteral("</p>")
                                                  : text);
}

void setElidedText(QLabel* label, const QString& text) {
    if (!label) return;
    label->setTextFormat(Qt::PlainText);
    setPlainToolTip(label, text);
    // A frameless label 200 pixels wide with margin 4 leaves 192. The cut is made for the width at
    // this moment, so call again after a resize.
    const int room = label->contentsRect().width() - 2 * label->margin();
    label->setText(room > 0 ? label->fontMetrics().elidedText(text, Qt::ElideMiddle, room) : text);
}

void copyTextFormat(const QWidget* from, QWidget* to) {
    const auto* a = qobject_cast<const QLabel*>(from);
    auto* b = qobject_cast<QLabel*>(to);
    // Does nothing unless both are labels, which lets ControlArray::load call it for any control
    // class.
    if (a && b) b->setTextFormat(a->textFormat());
}

void placeControl(FormBase&, QWidget* control, const char* name, const TwipRect& r, const QString& caption,
                  const char* tag) {
    control->setObjectName(QString::fromLatin1(name));
    // A label shows its text as it is: a path, a name or a prompt quoting "<name>" is never markup.
    if (auto* label = qobject_cast<QLabel*>(control)) label->setTextFormat(Qt::PlainText);
    setControlRect(control, r);
    // A null caption leaves the control's text alone, while an empty but non-null one clears it.
    if (!caption.isNull()) setCaptionOf(control, caption);
    if (tag) setTag(control, QString::fromLatin1(tag));
    control->show();
}

}  // namespace oxl::forms
