/*
 * Builds one window with two faces: an about box with system information and an OK button, and a
 * start-up picture that covers it. Both are created together with the picture hidden, and
 * showSplashFace switches to it once the form is loaded. Form_Load copies the texts out of the
 * settings store, so the store must hold the system information before that.
 */
#include "main/window/OXLLABEL.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include "main/settings/settingsstore.h"
#include "platform/compat/paths.h"
#include "platform/forms/localise.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"

namespace oxl::main {

namespace {

// The start-up picture: the shipped one when it is there, else a plain one drawn here.
QPixmap splashPicture(const QString& programFolder) {
    const QString file = compat::paths::findNoCase(
        compat::paths::join(programFolder, QStringLiteral("pictures")), QStringLiteral("OXLLABEL.png"));
    QPixmap p;
    // A file that is found but cannot be decoded also falls through to the drawn picture.
    if (!file.isEmpty() && p.load(file)) return p;
    QImage img(444, 235, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 128));
    QPainter g(&img);
    g.setPen(QPen(QColor(0, 255, 255), 2));
    // Five dashes of 40 pixels, 70 apart: the first runs from x = 40 to 80, the last from 320 to
    // 360.
    for (int i = 0; i < 5; ++i) g.drawLine(40 + i * 70, 190, 80 + i * 70, 190);
    g.drawRect(300, 170, 40, 40);
    g.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"), 28);
    g.setFont(f);
    g.drawText(QRect(0, 40, 444, 100), Qt::AlignCenter, QStringLiteral("Oxlen 2000"));
    return QPixmap::fromImage(img);
}

// Gives the label its picture when it is first painted: the start-up hides the splash again before its
// window is exposed as a rule, and the about box keeps it hidden, so the picture is mostly never decoded.
class PictureAtFirstPaint : public QObject {
public:
    // The label is the parent, so a watcher whose label is never painted is deleted with it.
    PictureAtFirstPaint(QLabel& label, QString programFolder)
        : QObject(&label), programFolder_(std::move(programFolder)) {
        label.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Removed before the picture is set, so later paints do not load it again. The object
            // is still inside its own handler here, hence deleteLater instead of a direct delete.
            watched->removeEventFilter(this);
            static_cast<QLabel*>(watched)->setPixmap(splashPicture(programFolder_));
            deleteLater();
        }
        // The paint event goes on to the label, which already draws the new picture in it.
        return false;
    }

private:
    QString programFolder_;
};

}  // namespace

// The store is kept by reference and must outlive the form; the folder is the form's own copy.
OXLLABEL::OXLLABEL(forms::FormHost& host, const SettingsStore& store, QString programFolder)
    : forms::DialogForm(host, QStringLiteral("OXLLABEL")),
      store_(store),
      programFolder_(std::move(programFolder)) {}

void OXLLABEL::createControls() {
    setWindowTitle(QString());
    moveForm(0, 0, 6825, 5205);
    picAbout = forms::makeControl<QWidget>(*this, nullptr, "picAbout", {0, 0, 6825, 5205});
    picAbout->setAutoFillBackground(true);
    QPalette pal = picAbout->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    picAbout->setPalette(pal);
    F_SysName = forms::makeControl<QLabel>(*this, picAbout, "F_SysName", {1290, 120, 2535, 195});
    F_Range = forms::makeControl<QLabel>(*this, picAbout, "F_Range", {1290, 360, 4095, 195});
    lblVersion =
        forms::makeControl<QLabel>(*this, picAbout, "Label1", {1290, 960, 1335, 195}, "Version: ", "991388");
    F_Ver = forms::makeControl<QLabel>(*this, picAbout, "F_Ver", {2790, 960, 3255, 195});
    lblRevision =
        forms::makeControl<QLabel>(*this, picAbout, "Label2", {1290, 1260, 1335, 195}, "Revision:", "10235");
    F_Rev = forms::makeControl<QLabel>(*this, picAbout, "F_Rev", {2790, 1260, 3255, 195});
    rule = forms::makeControl<QFrame>(*this, picAbout, "Frame1", {1260, 2790, 5355, 135});
    rule->setFrameShape(QFrame::HLine);
    F_OKButton =
        forms::makeControl<QPushButton>(*this, picAbout, "F_OK", {2925, 4620, 1515, 345}, "OK", "14268");
    // A sibling of picAbout with the same rectangle, so once raised it hides the whole about face.
    F_Splash = forms::makeControl<QLabel>(*this, nullptr, "F_Splash", {0, 0, 6825, 5205});
    F_Splash->setScaledContents(true);
    new PictureAtFirstPaint(*F_Splash, programFolder_);
    F_Splash->hide();
    setDefaultButton(F_OKButton);
    // Escape closes the about box as OK does.
    setCancelButton(F_OKButton);
    // Lets Form_KeyUp hear F1 while a control such as the OK button has the focus.
    KeyPreview = true;
}

void OXLLABEL::Form_KeyUp(int& KeyCode, int& Shift) {
    // F1 opens the program's help from the about box too.
    if (KeyCode == 112 && (Shift == 0 || Shift == 2))
        host().platform().help().showContents(
            this, compat::paths::join(programFolder_, QStringLiteral("Oxlen2000.hlp")));
}

void OXLLABEL::connectHandlers() {
    connect(F_OKButton, &QPushButton::clicked, this, [this] { F_OK_Click(); });
}

// Localising comes first, so the store's texts are set last and stay as they are.
void OXLLABEL::Form_Load() {
    forms::localiseWindow(*this, host());
    F_SysName->setText(store_.SysName);
    F_Ver->setText(store_.Ver);
    F_Rev->setText(store_.Rev);
    F_Range->setText(store_.Range);
}

void OXLLABEL::showSplashFace() {
    F_OKButton->hide();
    F_Splash->show();
    // Showing alone does not change the stacking order; raising puts the picture above picAbout.
    F_Splash->raise();
}

void OXLLABEL::F_OK_Click() {
    hide();
    host().forms().unload(*this);
}

}  // namespace oxl::main
