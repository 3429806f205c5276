#include "shared/services/placement.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "platform/compat/numbers.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/geometry.h"
#include "platform/os/platform.h"

namespace oxl::shared {

namespace {

// Every deliverable keeps its values under the suite's name, in its own section.
QString appName() {
    return QStringLiteral("Oxlen2000");
}

int readNumber(ModuleContext& ctx, const QString& key, const QString& deflt) {
    return compat::Nearest(compat::Val(ReadRegSetting(ctx, appName(), ctx.moduleKey(), key, deflt)));
}

QString generalNumber(double value) {
    return compat::CStr(value);
}

// Left on a window by SetWantedFrame.
constexpr char kWantedFrame[] = "oxlWantedFrame";

QRect twips(const QRect& f) {
    return {int(forms::pixelsToTwips(f.x())), int(forms::pixelsToTwips(f.y())),
            int(forms::pixelsToTwips(f.width())), int(forms::pixelsToTwips(f.height()))};
}

// The window's outer frame in twips.
QRect frameTwips(const QWidget& window) {
    return twips(window.frameGeometry());
}

void writeRect(ModuleContext& ctx, const QString& name, double top, double left, double height,
               double width) {
    WriteRegSetting(ctx, appName(), ctx.moduleKey(), name + QStringLiteral("_TOP"), generalNumber(top));
    WriteRegSetting(ctx, appName(), ctx.moduleKey(), name + QStringLiteral("_LEFT"), generalNumber(left));
    WriteRegSetting(ctx, appName(), ctx.moduleKey(), name + QStringLiteral("_HEIGHT"), generalNumber(height));
    WriteRegSetting(ctx, appName(), ctx.moduleKey(), name + QStringLiteral("_WIDTH"), generalNumber(width));
}

QString bandKey(const forms::CommandBar& bar, const QString& bandName) {
    return QStringLiteral("ATV-") + bar.controlName() + QLatin1Char('-') + bandName;
}

}  // namespace

QString ReadRegSetting(ModuleContext& ctx, const QString& app, const QString& section, const QString& key,
                       const QString& deflt) {
    return ctx.platform().userSettings().GetSetting(app, section, key, deflt);
}

void WriteRegSetting(ModuleContext& ctx, const QString& app, const QString& section, const QString& key,
                     const QString& value) {
    ctx.platform().userSettings().SaveSetting(app, section, key, value);
}

void NoteFrameMargins(ModuleContext& ctx, const QRect& outer, const QRect& inner) {
    const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
    // A border alone is no frame yet: the title bar is what a placement must leave room for.
    constexpr int kLeastTitleBar = 10;
    if (m.top() >= kLeastTitleBar && m.left() >= 0 && m.right() >= 0 && m.bottom() >= 0) ctx.frameMargins = m;
}

namespace {
// The frame the window manager drew around the window when it was saved, kept beside its placement: the next
// start places the window before it is framed, and must frame it as this one was to bring it back where it
// was.
QString marginsKey(const QWidget& window) {
    return window.objectName() + QStringLiteral("_FRAME");
}

void keepMargins(ModuleContext& ctx, const QWidget& window) {
    if (!ctx.frameMargins) return;
    const QMargins& m = *ctx.frameMargins;
    WriteRegSetting(ctx, appName(), ctx.moduleKey(), marginsKey(window),
                    QStringLiteral("%1,%2,%3,%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom()));
}

void recallMargins(ModuleContext& ctx, const QWidget& window) {
    if (ctx.frameMargins) return;
    const QStringList parts =
        ReadRegSetting(ctx, appName(), ctx.moduleKey(), marginsKey(window), QString()).split(u',');
    if (parts.size() != 4) return;
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        // A frame is a few pixels wide: anything else is no frame this program wrote.
        if (!ok || v[i] < 0 || v[i] > 200) return;
    }
    const QRect outer(0, 0, 1000, 1000);
    NoteFrameMargins(ctx, outer, outer.adjusted(v[0], v[1], -v[2], -v[3]));
}
}  // namespace

QMargins AssumedFrameMargins(const ModuleContext& ctx) {
    constexpr int kTitleBarRoom = 30;  // pixels, until the window manager says how tall its frame is
    return ctx.frameMargins.value_or(QMargins(0, kTitleBarRoom, 0, 0));
}

void SetWantedFrame(QWidget& window, const std::optional<QRect>& frame) {
    window.setProperty(kWantedFrame, frame ? QVariant(*frame) : QVariant());
}

namespace {
// The frame to keep. A window closed within moments of its showing is often not framed yet, or framed while
// the frame placed for it is still being put right (the window manager's frame extents may come after the
// close): what Qt knows then is the client area, or a frame of the wrong size.
QRect frameToKeep(const ModuleContext& ctx, const QWidget& window) {
    const QVariant wanted = window.property(kWantedFrame);
    if (wanted.isValid()) return wanted.toRect();
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    const bool shown = window.windowHandle() != nullptr;
    if (outer != inner || !shown || (window.windowFlags() & Qt::FramelessWindowHint)) return outer;
    const QMargins m = AssumedFrameMargins(ctx);
    // Moved there before it was framed: the frame's corner stands where the window was put.
    if (const std::optional<QRect> placed = forms::placedFrame(window)) {
        const QSize framed = inner.size().grownBy(m);
        return QRect(placed->topLeft(), QSize(placed->width() > 0 ? placed->width() : framed.width(),
                                              placed->height() > 0 ? placed->height() : framed.height()));
    }
    return inner.marginsAdded(m);
}
}  // namespace

void SaveFormPlacement(ModuleContext& ctx, QWidget& window) {
    // The saved frame comes back through a window not yet framed: it is framed as this one is.
    if (window.isVisible() && !window.property(kWantedFrame).isValid())
        NoteFrameMargins(ctx, window.frameGeometry(), window.geometry());
    const QRect t = twips(frameToKeep(ctx, window));
    writeRect(ctx, window.objectName(), t.y(), t.x(), t.height(), t.width());
    keepMargins(ctx, window);
}

bool RestoreFormPlacement(ModuleContext& ctx, QWidget& window, int& top, int& left, int& width, int& height) {
    recallMargins(ctx, window);
    bool result = true;
    const QRect area = ctx.platform().workAreaPixels();
    const double wt = compat::Nearest(forms::pixelsToTwips(area.width()));
    const double ht = compat::Nearest(forms::pixelsToTwips(area.height()));
    const QString name = window.objectName();
    const QString none = QStringLiteral("-1");
    top = readNumber(ctx, name + QStringLiteral("_TOP"), none);
    left = readNumber(ctx, name + QStringLiteral("_LEFT"), none);
    height = readNumber(ctx, name + QStringLiteral("_HEIGHT"), none);
    width = readNumber(ctx, name + QStringLiteral("_WIDTH"), none);
    if (top + ht / 40 > ht || top < 0) {
        top = 0;
        result = false;
    }
    if (left + wt / 40 > wt || left < 0) {
        left = 0;
        result = false;
    }
    const QRect current = frameTwips(window);
    if (height < 1) height = current.height();
    if (width < 1) width = current.width();
    return result;
}

void SaveControlPlacement(ModuleContext& ctx, QWidget& control) {
    const forms::TwipRect r = forms::controlRect(&control);
    writeRect(ctx, control.objectName(), r.top, r.left, r.height, r.width);
}

bool RestoreControlPlacement(ModuleContext& ctx, QWidget& control, int& top, int& left, int& width,
                             int& height) {
    bool result = true;
    const QRect parent = frameTwips(*control.window());
    const forms::TwipRect now = forms::controlRect(&control);
    const QString name = control.objectName();
    top = readNumber(ctx, name + QStringLiteral("_TOP"), generalNumber(now.top));
    left = readNumber(ctx, name + QStringLiteral("_LEFT"), generalNumber(now.left));
    height = readNumber(ctx, name + QStringLiteral("_HEIGHT"), generalNumber(now.height));
    width = readNumber(ctx, name + QStringLiteral("_WIDTH"), generalNumber(now.width));
    if (top < 0 || top > parent.height()) {
        top = 0;
        result = false;
    }
    if (left < 0 || left > parent.width()) {
        left = 0;
        result = false;
    }
    return result;
}

QString BandStateText(forms::CommandBar& bar, const QString& bandName) {
    return bar.bandStateText(bandName);
}

bool SaveBarLayout(ModuleContext& ctx, forms::CommandBar& bar) {
    for (int i = 0; i < bar.bandCount(); ++i) {
        const QString name = bar.bandAt(i).name();
        if (!ctx.platform().userSettings().SaveSetting(appName(), ctx.moduleKey(), bandKey(bar, name),
                                                       BandStateText(bar, name)))
            return false;
    }
    return true;
}

bool RestoreBarLayout(ModuleContext& ctx, forms::CommandBar& bar, const QString& bandName,
                      const std::optional<QString>& defaultText) {
    const QRect area = ctx.platform().workAreaPixels();
    const double w = area.width(), h = area.height();
    forms::Band* band = bar.band(bandName);
    if (!band) return false;
    const QString deflt = defaultText ? *defaultText : BandStateText(bar, bandName);
    QString text = ReadRegSetting(ctx, appName(), ctx.moduleKey(), bandKey(bar, bandName), QString());
    if (text.isEmpty()) text = deflt;
    if (!bar.applyBandStateText(bandName, text)) return false;
    if (band->dockState() == forms::Floating) {
        QRect g = band->geometry();
        int top = g.top(), left = g.left();
        if (top + h / 40 > h) top = int(h) - g.height();
        if (top - h / 40 < 0) top = 0;
        if (left + w / 40 > w) left = int(w) - g.width();
        if (left - w / 40 < 0) left = 0;
        g.moveTo(left, top);
        band->setGeometry(g);
    }
    return true;
}

void SetTopmost(ModuleContext& ctx, QWidget& window, bool on) {
    ctx.platform().setTopmost(window, on);
}

}  // namespace oxl::shared
