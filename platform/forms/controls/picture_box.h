#pragma once
// A view: an off-screen base image of the client size and a preview group shown XOR-ed over it. The Qt
// paint event only shows them; the window's drawing runs in the Paint signal, which the box raises
// itself (Refresh at once, invalidate from the event loop, showing and resizing queued).
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "oxl_forms_export.h"
#include "oxlkrn/draw.h"
#include "platform/forms/controls/data_object.h"
#include "platform/forms/geometry.h"

namespace oxl::forms {

// The replacing preview group of the kernel's overlay passes: all zero when empty.
class OXL_FORMS_EXPORT PreviewGroup {
public:
    QPainter& painter();  // draws into the group image (no anti-aliasing)
    void endPainting();
    void clear();
    bool isEmpty() const;
    void resize(QSize pixels, qreal dpr);
    const QImage& image() const { return image_; }

private:
    QImage image_;
    QPainter painter_;
};

class OXL_FORMS_EXPORT PictureBox : public QWidget, public KDrawSurface {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    KDrawSurface* hDC() { return this; }  // the surface the kernel's G_GetDC takes
    int ScaleWidth() const;
    int ScaleHeight() const;
    void setScaleMode(ScaleMode mode);
    ScaleMode scaleMode() const;
    QRgb BackColor() const { return back_; }
    void setBackColor(QRgb colour);
    void Refresh();                  // raises Paint now, then shows the result
    void invalidate();               // a Paint is queued (coalesced) and raised from the event loop
    void Cls();                      // clears the picture to BackColor
    QRgb Point(int x, int y) const;  // pixel of the composed picture
    QImage composed() const;         // base image XOR preview group
    // What the box puts on the screen: the composed picture, except while the Paint handler draws it anew,
    // when the last whole picture stays (a repaint the handler lets through, e.g. its break-key check,
    // shows no cleared or half-drawn view).
    const QImage& shownPicture();
    const QImage& baseImage() const { return base_; }
    PreviewGroup& previewGroup() { return group_; }

    // KDrawSurface
    QSize pixelSize() const override;
    double dotsPerInch() const override { return 96.0; }
    QPainter& basePainter() override;
    QPainter* groupPainter() override;
    void clearGroup() override;
    void clear(QRgb background) override;
    void present() override;

signals:
    void Paint();
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    void DblClick();
    void KeyDown(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void KeyUp(int& KeyCode, int& Shift);
    void GotFocus();
    void LostFocus();
    void OLEDragOver(oxl::forms::DataObject& Data, int& Effect, int Button, int Shift, float X, float Y,
                     int State);
    void OLEDragDrop(oxl::forms::DataObject& Data, int& Effect, int Button, int Shift, float X, float Y);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void ensureImages();
    void raisePaint();
    float toScaleX(double px) const;
    float toScaleY(double px) const;

    QImage base_;
    QImage shown_;
    QPainter basePainter_;
    PreviewGroup group_;
    QRgb back_ = 0xFFFFFF;
    bool paintQueued_ = false, painting_ = false, repaintAgain_ = false;
};

// Mouse button and shift values of the windows' mouse events.
OXL_FORMS_EXPORT int mouseButtonOf(Qt::MouseButtons buttons);
OXL_FORMS_EXPORT int mouseButtonOf(Qt::MouseButton button);

}  // namespace oxl::forms
