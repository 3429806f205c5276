// The simulator window's view input: the pointer over the view and its buttons, the clicks that start the
// function tools and the zoom or copy box, the keys, snapping and the reference point.
#include <QCursor>
#include <algorithm>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/os/keys.h"
#include "platform/ui/interaction.h"
#include "shared/family/design_context.h"
#include "shared/family/text_drag.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/ref_point.h"
#include "shared/modwin/scope_guards.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/window_helpers.h"

namespace oxl::mixsim {

using shared::GetBranchFrame;

namespace {

using shared::FlagGuard;

}  // namespace

void SIMMAIN::ShowCursorPosition(double px, double py) {
    int32_t x = 0, y = 0;
    view.PixelToDesign(px, py, x, y);
    // The page datum as last computed: a mouse move does not compute the frame again.
    KPoint origin{0, 0};
    if (MeasureOrigin == 1) origin = {m_.FormatFrame.x1, m_.FormatFrame.y1};
    if (MeasureOrigin == 2) origin = ReferenceDatum();
    const shared::CoordinateTexts t =
        shared::CoordinateReadout({x, y}, origin, DistanceMode, view.DisplayUnit, QStringLiteral("#0.000"));
    if (forms::Tool* xt = tool("ATB_XPos")) xt->setCaption(t.x);
    if (forms::Tool* yt = tool("ATB_YPos")) yt->setCaption(t.y);
}

void SIMMAIN::ViewMouseMove(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Button);
    view.LastPixelX = X;
    view.LastPixelY = Y;
    if (ViewNotReady || Painting) return;
    // The pick box while an operation follows the pointer, the cross-hair otherwise.
    shared::SetViewCursor(ctx_, ViewPicture, PointerOperation != 0 ? 0 : 1);
    view.PixelToDesign(X, Y, view.LastPointX, view.LastPointY);
    ShowCursorPosition(X, Y);
    // Shift held switches snapping off for this move.
    TrackPointerOperation(*this, view.LastPointX, view.LastPointY, (Shift & 1) != 0);
}

void SIMMAIN::ViewMouseDown(int Button, int Shift, float X, float Y) {
    // While the analysis set-up is open a press reads nothing, not even the multimeter; its release still
    // picks the sweep components, whatever an earlier press left behind.
    if (m_.AnalysisWindowOpen) {
        ClickConsumed = false;
        return;
    }
    // The multimeter takes its reading at every left press, even while the view repaints.
    if (Button == 1) {
        int32_t px = 0, py = 0;
        view.PixelToDesign(X, Y, px, py);
        ProbeMultimeter(*this, px, py);
    }
    if (Painting) return;
    view.LastPixelX = X;
    view.LastPixelY = Y;
    view.PixelToDesign(X, Y, view.LastPointX, view.LastPointY);
    ClickConsumed = false;
    if (Button == 1) {
        // A plain press waits for its release, which does the click; Shift or Ctrl keeps it from clicking.
        if (PointerOperation != 0) return;
        if ((Shift & 3) != 0) ClickConsumed = true;
        return;
    }
    if (Button != 2 || (Shift & 1) != 0) return;
    shared::SetViewCursor(ctx_, ViewPicture, 8);
    // The tools as a context menu: the options while an operation runs (when any is shown), else the
    // function tools.
    forms::Band* band = nullptr;
    if (PointerOperation != 0) {
        if (menus.optionPopup)
            for (int i = 0; i < menus.optionPopup->toolCount(); ++i)
                if (menus.optionPopup->toolAt(i)->visible()) band = menus.optionPopup;
    } else {
        band = menus.functionPopup;
    }
    ClickConsumed = true;
    if (band) atvSchema->popupBand(*band, ViewPicture->mapToGlobal(QPoint(int(X), int(Y))));
}

void SIMMAIN::ViewMouseUp(int Button, int Shift, float X, float Y) {
    if (ClickConsumed || ViewNotReady) return;
    ComboGuard = false;
    shared::PublishModuleState(ctx_, -1, PublishedBusy());
    view.LastPixelX = X;
    view.LastPixelY = Y;
    int32_t x = 0, y = 0;
    view.PixelToDesign(X, Y, x, y);
    if (Button == 1) {
        view.LastPointX = x;
        view.LastPointY = y;
        const BusySign busySign(*this);
        if (PointerOperation > 0) {
            // The operations end where their preview last followed the snapped pointer.
            if (tps.tracked) {
                x = tps.trackedPointer.x;
                y = tps.trackedPointer.y;
            }
            ViewPicture->setEnabled(false);
            if (PointerOperation == 99)
                FinishBoxOperation(x, y);
            else
                FinishPointerOperation(*this, x, y);
            ViewPicture->setEnabled(true);
            // A net or pin display ends at this release, which then counts as a click of its own.
            if (RepeatClick) DispatchViewClick(x, y);
        } else {
            DispatchViewClick(x, y);
        }
        if (PointerOperation == 0) shared::SetViewCursor(ctx_, ViewPicture, -1);
        ViewPicture->setFocus();
        return;
    }
    if (Button == 2 && (Shift & 1) == 0) return;
    // A middle click, or Shift with the right button, centres the view at the point.
    view.CentreOn(x, y);
    view.UpdateZoomValueText();
    RedrawView();
}

void SIMMAIN::DispatchViewClick(int32_t x, int32_t y) {
    if (!NoModuleBusy()) return;
    setMenusForOperation(false);
    RepeatClick = false;
    // A box armed wins over the function tool.
    if (AnchorArmedBox(BoxZoomPending, BoxCopyPending, x, y)) {
        StartPointerOperation(*this, 99);
    } else if (CurrentMenuGroup == 1) {
        ExecFunctionTool(x, y);
    }
    if (PointerOperation == 0) setMenusForOperation(true);
    ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
}

void SIMMAIN::FinishBoxOperation(int32_t x, int32_t y) {
    ErasePointerPreview(*this);
    const bool cancelled = tps.cancel;
    const bool copy = BoxCopyPending;
    BoxCopyPending = false;
    FinishPointerOperation(*this, x, y);
    if (cancelled) return;
    view.BoxCornerX = x;
    view.BoxCornerY = y;
    if (copy) {
        CopyScreen(true);
        return;
    }
    // The box's width and height are signed (anchor less corner): it may be drawn either way.
    ZoomToBox();
}

void SIMMAIN::ViewKeyDown(int& KeyCode, int& Shift) {
    if (Painting || KeyGuard || (Shift & 4) != 0) return;
    ComboGuard = true;
    if (KeyCode == os::vk::Escape) {
        CancelPointerOperation(*this);
        if (forms::Tool* t = menus.optionTools[10]) t->setChecked(false);
        KeyCode = 0;
        return;
    }
    switch (KeyCode) {
        case os::vk::Left:
        case os::vk::Right:
        case os::vk::Up:
        case os::vk::Down:
            MovePointerByKey(KeyCode);
            KeyCode = 0;
            return;
        default:
            break;
    }
    if (!shortcut_.isEmpty()) return;
    forms::Tool* pages = tool("ATB_PagesValue");
    switch (KeyCode) {
        case os::vk::Back:
            // Backspace chooses as F1 does.
            KeyCode = os::vk::F1;
            break;
        case os::vk::Space:
            // No zoom: the view re-centres at the pointer.
            view.ZoomInOut(-1);
            KeyCode = 0;
            return;
        case os::vk::End:
            // The running operation follows the pointer where it stands, as at a mouse move.
            if (PointerOperation == 0) return;
            ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
            KeyCode = 0;
            return;
        case os::vk::Tab: {
            std::swap(view.ViewZoom, PreviousZoom);
            std::swap(view.ViewOriginX, PreviousOriginX);
            std::swap(view.ViewOriginY, PreviousOriginY);
            view.UpdateZoomValueText();
            RedrawView();
            KeyCode = 0;
            return;
        }
        case os::vk::Prior:
        case os::vk::Next: {
            if (!pages || !pages->enabled()) return;
            const int index = pages->listIndex();
            const int next = KeyCode == os::vk::Prior ? index - 1 : index + 1;
            if (next < 0 || next >= pages->listCount()) return;
            pages->setText(pages->listItem(next));
            ComboGuard = false;
            RunPreprocess();
            KeyCode = 0;
            return;
        }
        case os::vk::Home: {
            int32_t none = 0;
            if (Shift == 2) {
                const int mode = view.RedrawMode;
                ATB_RedrawButtonClick(2, none);
                view.RedrawMode = mode;
            } else {
                GetBranchFrame(m_);
                KPoint centre = ReferenceDatum();
                if (centre.x == 0 && centre.y == 0) centre = {m_.FormatFrame.x1, m_.FormatFrame.y1};
                view.CentreOn(centre.x, centre.y);
                view.UpdateZoomValueText();
                RedrawView();
            }
            KeyCode = 0;
            return;
        }
        default:
            break;
    }
    const int key = KeyCode;
    if ((Shift & 1) != 0) {
        KeyCode = 0;
        FlagGuard guard(KeyGuard);
        switch (key) {
            case Qt::Key_U:
                view.ZoomInOut(0);
                break;
            case Qt::Key_D:
                view.ZoomInOut(1);
                break;
            case Qt::Key_V:
                view.ZoomInOut(-1);
                break;
            case Qt::Key_B:
                BoxZoomPending = true;
                setCheck("ATB_BlockZoom", true);
                EditMsgLine(shared::Msg(ctx_, "Select Box Zoom Area", "991172"));
                break;
            case Qt::Key_S:
                BoxCopyPending = true;
                EditMsgLine(shared::Msg(ctx_, "Select Box Copy Area", "991171"));
                break;
            case Qt::Key_Z:
                ToggleChecked(LongCursor, "M_LCursor");
                break;
            case Qt::Key_P:
                ToggleReferencePoint(0);
                break;
            case Qt::Key_G:
                ToggleReferencePoint(1);
                break;
            case Qt::Key_R:
                ToggleReferencePoint(2);
                break;
            case Qt::Key_O:
                // The tool shows pressed while snapping is on.
                setCheck("ATB_Snap", SnapOff);
                SnapOff = !SnapOff;
                break;
            default:
                break;
        }
        shortcut_.clear();
        return;
    }
    // F1 to F11 press the first, second, ... visible option tool.
    if (key >= os::vk::F1 && key <= os::vk::F11 && (Shift & 2) == 0) {
        KeyCode = 0;
        const int i = menus.ShownOptionIndex(key - os::vk::F1);
        if (forms::Tool* t = i >= 0 ? menus.optionTools[size_t(i)] : nullptr; t && t->enabled()) {
            t->setChecked(!t->checked());
            OptionToolChosen(*this, i);
        }
        shortcut_.clear();
    }
}

void SIMMAIN::ViewKeyUp(int& KeyCode, int& Shift) {
    if (!Painting) FamilyWindow::ViewKeyUp(KeyCode, Shift);
}

void SIMMAIN::KeyboardClick(int Shift) {
    const auto x = float(view.LastPixelX), y = float(view.LastPixelY);
    ClickConsumed = false;
    ViewMouseUp(1, Shift, x, y);
    ViewMouseMove(1, 1, x, y);
}

void SIMMAIN::MovePointerByKey(int keyCode) {
    QPoint p = QCursor::pos();
    if (keyCode == os::vk::Left) p.rx() -= 1;
    if (keyCode == os::vk::Right) p.rx() += 1;
    if (keyCode == os::vk::Up) p.ry() -= 1;
    if (keyCode == os::vk::Down) p.ry() += 1;
    // The pointer stays on the view, its right and bottom edges included.
    const QPoint topLeft = ViewPicture->mapToGlobal(QPoint(0, 0));
    const QRect r(topLeft, QSize(ViewPicture->width() + 1, ViewPicture->height() + 1));
    p.setX(std::clamp(p.x(), r.left(), r.right()));
    p.setY(std::clamp(p.y(), r.top(), r.bottom()));
    QCursor::setPos(p);
}

KPoint SIMMAIN::SnapPoint(int32_t x, int32_t y) const {
    const int32_t step = m_.tables.SnapSpacing;
    if (SnapOff || step <= 1) return {x, y};
    auto snap = [step](int32_t v) {
        const int64_t half = v >= 0 ? step / 2 : -(step / 2);
        return int32_t((int64_t(v) + half) / step * step);
    };
    return {snap(x), snap(y)};
}

void SIMMAIN::SnapToGrid(bool& unchanged, int32_t& x, int32_t& y) {
    if (SnapOff) {
        FirstMove = false;
        return;
    }
    if (m_.tables.SnapSpacing > 1 && !FirstMove) {
        const KPoint p = SnapPoint(x, y);
        x = p.x;
        y = p.y;
        if (p.x == LastSnapped.x && p.y == LastSnapped.y)
            unchanged = true;
        else
            LastSnapped = p;
        return;
    }
    FirstMove = false;
    LastSnapped = {x, y};
}

void SIMMAIN::SnapAngle(bool& unchanged, double& angle) {
    if (FirstMove) {
        FirstMove = false;
        LastSnappedAngle = angle;
        return;
    }
    angle = shared::SnapAngle(angle, m_.tables.AngleSnap);
    if (angle == LastSnappedAngle)
        unchanged = true;
    else
        LastSnappedAngle = angle;
}

KPoint SIMMAIN::ReferenceDatum() const {
    if (RefMarkShown) return {RefMarkX, RefMarkY};
    return ReferencePoint(tps, m_.CurPageId);
}

void SIMMAIN::ToggleReferencePoint(int mode) {
    if (view.DrawingBusy || PointerOperation != 0) return;
    if (RefMarkShown) {
        RefMarkShown = false;
        RefMarkX = RefMarkY = 0;
        RedrawView();
        return;
    }
    const std::optional<KPoint> at = PlaceReferencePoint(mode, SnapPoint(view.LastPointX, view.LastPointY));
    if (!at) return;
    RefMarkX = at->x;
    RefMarkY = at->y;
    RefMarkShown = true;
    // The mark is drawn at once, not at the next repaint.
    int32_t dc = 0;
    OpenDC(dc, 1);
    shared::DrawReferenceMark(dc, {RefMarkX, RefMarkY}, view.ViewZoom, m_.tables.DragColour, 0);
    G_CloseDC(dc, 1);
}

void SIMMAIN::ViewKeyPress(int& KeyAscii) {
    if (Painting || KeyAscii <= 0) return;
    const QChar c = compat::fromAnsi(QByteArray(1, char(KeyAscii))).at(0);  // a Windows-1252 key code
    if (c == u'+' || c == u'-') {
        view.LastPointX = view.ViewOriginX;
        view.LastPointY = -view.ViewOriginY;
        view.ZoomInOut(c == u'+' ? 0 : 1);
        return;
    }
    if (TypeShortcut(c)) KeyAscii = 0;
}

bool SIMMAIN::TypeShortcut(QChar c) {
    if (PointerOperation != 0 || RepeatClick) {
        shortcut_.clear();
        return false;
    }
    const QString prompt = shared::Msg(ctx_, "Shortcut: ", "991210");
    if (c == u'*') {
        shortcut_ = QStringLiteral("*");
        EditMsgLine(prompt);
        return true;
    }
    if (shortcut_.isEmpty()) return false;
    shortcut_ += c.toUpper();
    EditMsgLine(prompt + shortcut_.mid(1));
    if (shortcut_.size() < 3) return true;
    const QString typed = shortcut_.mid(1);
    shortcut_.clear();
    for (int t = 0; t <= 10; ++t) {
        const shared::FunctionToolRec& r = menus.sets[size_t(CurrentMenuGroup)].Tools[size_t(t)];
        if (r.Shown != 0 && r.KeyText.toUpper() == typed) {
            SelectFunctionTool(t);
            break;
        }
    }
    return true;
}

}  // namespace oxl::mixsim
