// The drawing surfaces the kernel supplies: a caller's image (off-screen pictures, tests) and a printer.
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "oxlkrn/draw.h"

namespace {

// Paints straight into the caller's image. The painter opens on first use and stays open until the
// surface is destroyed. Only a reference is kept, so the image must outlive the surface.
class ImageSurface final : public KDrawSurface {
public:
    explicit ImageSurface(QImage& image) : image_(image) {}
    ~ImageSurface() override {
        if (painter_.isActive()) painter_.end();
    }
    QSize pixelSize() const override { return image_.size(); }
    double dotsPerInch() const override {
        const int dpm = image_.dotsPerMeterX();
        // A metre is 1 / 0.0254 inches: 3780 dots per metre give about 96 per inch, which is also
        // the answer when the image states no resolution.
        return dpm > 0 ? dpm * 0.0254 : 96.0;
    }
    QPainter& basePainter() override {
        // A painter cannot begin on a null image, so it is returned inactive and callers have to
        // test it, as clear does.
        if (!painter_.isActive() && !image_.isNull()) painter_.begin(&image_);
        return painter_;
    }
    QPainter* groupPainter() override { return nullptr; }
    void clearGroup() override {}
    void clear(QRgb background) override {
        QPainter& p = basePainter();
        if (!p.isActive()) return;
        p.save();
        // Source mode replaces the old pixels instead of blending with them; save and restore keep
        // the mode from reaching later drawing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(image_.rect(), QColor::fromRgb(background | 0xFF000000u));
        p.restore();
    }
    void present() override {}

private:
    QImage& image_;
    QPainter painter_;
};

// Keeps one painter open for the whole document. The printer is held by reference and must outlive
// the surface.
class PrinterSurface final : public KDrawSurface {
public:
    explicit PrinterSurface(QPrinter& printer) : printer_(printer) {}
    ~PrinterSurface() override {
        if (painter_.isActive()) painter_.end();  // ends the document
    }
    // The paintable area without the margins, in dots at the printer's current resolution.
    QSize pixelSize() const override {
        return printer_.pageLayout().paintRectPixels(printer_.resolution()).size();
    }
    double dotsPerInch() const override { return printer_.resolution(); }
    QPainter& basePainter() override {
        // begun_ also keeps a painter that was ended from starting a second document.
        if (!painter_.isActive() && !begun_) {
            begun_ = true;  // a printer that refuses the document is not asked again
            painter_.begin(&printer_);
        }
        return painter_;
    }
    QPainter* groupPainter() override { return nullptr; }
    void clearGroup() override {}
    void clear(QRgb) override {}  // printing never fills the background
    void present() override {}

private:
    QPrinter& printer_;
    QPainter painter_;
    bool begun_ = false;
};

}  // namespace

// The caller owns the surface but keeps the image, and must destroy the surface first.
std::unique_ptr<KDrawSurface> K_ImageSurface(QImage& image) {
    return std::make_unique<ImageSurface>(image);
}

std::unique_ptr<KDrawSurface> K_PrinterSurface(QPrinter& printer) {
    return std::make_unique<PrinterSurface>(printer);
}
