// The SPICE editor view's input: the pointer (moves, presses, releases, the click on the drawing), the
// keys and shortcuts, box zoom and box copy, the reference point, and the snapping of points.
#include "spice/window/SPICMAIN.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <algorithm>
#include <cmath>

#include "oxlkrn/draw.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "shared/family/design_context.h"
#include "shared/modwin/ref_point.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/window_helpers.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/SPICSNET.h"
#include "spice/window/spicmain_internal.h"

namespace oxl::spice {

void SPICMAIN::ShowCursorPosition(double px, double py) {
    // A move replayed while the pointer is elsewhere (the view drawn at load, a zoom by key) is no place on
    // the view: the position tools keep their text, empty until the pointer has been over the view.
    if (!ViewPicture->underMouse()) return;
    int32_t x = 0, y = 0;
    view.PixelToDesign(px, py, x, y);
    KPoint o{};
    if (m_.MeasureOrigin == 1) {
        GetBranchFrame(m_);
        o = {m_.FormatFrame.x1, m_.FormatFrame.y1};
    } else if (m_.MeasureOrigin == 2) {
        o = m_.RefPoints[3];
    }
    forms::Tool* xt = atvOXLSpice->findTool(QStringLiteral("ATB_XPos"));
    forms::Tool* yt = atvOXLSpice->findTool(QStringLiteral("ATB_YPos"));
    if (!xt || !yt) return;
    const shared::CoordinateTexts t = shared::CoordinateReadout({x, y}, o, DistanceMode, view.DisplayUnit);
    xt->setCaption(t.x);
    yt->setCaption(t.y);
}

void SPICMAIN::ToggleReferencePoint(int mode) {
    // Not while the view draws or an item is dragged.
    if (view.DrawingBusy || m_.PickState != 0 || OperationState != 0) return;
    if (m_.RefPointShown[3]) {
        m_.RefPointShown[3] = false;
        m_.RefPoints[3] = KPoint{};
        RequestRedraw();
        return;
    }
    const std::optional<KPoint> at =
        PlaceReferencePoint(mode, {SnapPointToGrid(view.LastPointX), SnapPointToGrid(view.LastPointY)});
    if (!at) return;
    m_.RefPoints[3] = *at;
    m_.RefPointShown[3] = true;
}

void SPICMAIN::ExchangeKeptView() {
    view.ExchangeWith(keptView_);
    RequestRedraw();
}

void SPICMAIN::PointerToDesign(float X, float Y, int32_t& x, int32_t& y) {
    view.LastPixelX = X;
    view.LastPixelY = Y;
    // Whole pixels first (halves to the even neighbour), as the kernel converts them.
    view.PixelToDesign(std::nearbyint(double(X)), std::nearbyint(double(Y)), x, y);
    x = std::clamp(x, -shared::kDrawingArea, shared::kDrawingArea);
    y = std::clamp(y, -shared::kDrawingArea, shared::kDrawingArea);
}

void SPICMAIN::ViewMouseMove(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Button);
    ToolbarUpdating = false;
    // The picture is laid out anew: the pointer's place means nothing until it is drawn.
    if (ResizePending) return;
    shared::PublishModuleState(ctx_, -1, m_.PickState);
    // The pick box while an item or a box follows the pointer, the cross-hair otherwise.
    shared::SetViewCursor(ctx_, ViewPicture, PickDragActive ? 0 : 1);
    ShowCursorPosition(X, Y);
    int32_t x = 0, y = 0;
    PointerToDesign(X, Y, x, y);
    view.LastPointX = ClickPointX = x;
    view.LastPointY = ClickPointY = y;
    if (EndPickPending) {
        EndPickState(false);
    } else if (m_.PickState != 0) {
        DragPickState(Shift, ClickPointX, ClickPointY);
    }
}

void SPICMAIN::DragBox(int Shift, int32_t x, int32_t y) {
    // Shift takes the pointer as it is; otherwise a move inside one snap cell changes nothing.
    if ((Shift & os::shift::Shift) == 0) {
        int32_t unchanged = 0;
        SnapPointToGrid(unchanged, x, y);
        if (unchanged != 0) return;
    }
    view.BoxCornerX = x;
    view.BoxCornerY = y;
    view.BoxWidth = view.BoxAnchorX - x;
    view.BoxHeight = view.BoxAnchorY - y;
    int32_t dc = 0;
    OpenDC(dc, 0);
    G_SetDrawMode(dc, 24);
    G_SetColor(dc, m_.tables.HighlightColour);
    G_SetWidth(dc, 1);
    G_SetStyle(dc, 0);
    G_Rectangle(dc, x, y, view.BoxWidth, view.BoxHeight, G_AngleAdj(0));
    DrawDragCursor(dc);
    G_CloseDC(dc, 0);
    ShowStatusMessage(BoxDragText(view.BoxWidth, view.BoxHeight, infoOptions()));
}

void SPICMAIN::ViewMouseDown(int Button, int Shift, float X, float Y) {
    int32_t x = 0, y = 0;
    PointerToDesign(X, Y, x, y);
    view.LastPointX = ClickPointX = x;
    view.LastPointY = ClickPointY = y;
    if (Button == 1) {
        // A left click acts on the release; the press only anchors a box while Shift is held.
        if (m_.PickState != 0 || (Shift & os::shift::Shift) == 0) return;
        view.BoxAnchorX = x;
        view.BoxAnchorY = y;
        int32_t unchanged = 0;
        SnapPointToGrid(unchanged, view.BoxAnchorX, view.BoxAnchorY);
        SetPickState(1000);
        ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
        return;
    }
    if (Button == 2 && (Shift & os::shift::Shift) == 0) {
        shared::SetViewCursor(ctx_, ViewPicture, 8);
        PopUpToolMenu(QPoint(int(std::lround(X)), int(std::lround(Y))));
    }
}

// The right button's menu at the pointer: the option tools while an item follows the pointer (when any is
// shown), else the function tools, unless the analysis set-up is picking nets on the view.
void SPICMAIN::PopUpToolMenu(QPoint at) {
    const QPoint screen = ViewPicture->mapToGlobal(at);
    if (m_.PickState != 0) {
        forms::Band* options = menus.optionPopup;
        bool shown = false;
        for (int o = 0; options && o < options->toolCount(); ++o)
            shown = shown || options->toolAt(o)->visible();
        if (shown) atvOXLSpice->popupBand(*options, screen);
        return;
    }
    if (const SPICANAL* analysis = ctx_.forms().find<SPICANAL>())
        if (analysis->SchematicPickMode() != 0) return;
    // The subcircuit node list picks nets on the view as well.
    if (ctx_.forms().find<SPICSNET>()) return;
    if (menus.functionPopup) atvOXLSpice->popupBand(*menus.functionPopup, screen);
}

void SPICMAIN::ViewMouseUp(int Button, int Shift, float X, float Y) {
    ToolbarUpdating = false;
    if (ResizePending) return;
    shared::PublishModuleState(ctx_, -1, m_.PickState);
    int32_t x = 0, y = 0;
    PointerToDesign(X, Y, x, y);
    if (Button == 1) {
        view.LastPointX = ClickPointX = x;
        view.LastPointY = ClickPointY = y;
        {
            const BusySign busy(*this);
            if (m_.PickState > 0) {
                // No further pointer event while the state ends.
                ViewPicture->setEnabled(false);
                DragPickState(Shift, ClickPointX, ClickPointY);
                if (m_.PickState > 0) EndPickState(false);
                ViewPicture->setEnabled(true);
                if (FollowUp) ClickOnDrawing(ClickPointX, ClickPointY);
            } else {
                ClickOnDrawing(ClickPointX, ClickPointY);
            }
        }
        if (!PickDragActive) shared::SetViewCursor(ctx_, ViewPicture, -1);
        if (ViewPicture->isVisible()) ViewPicture->setFocus();
        return;
    }
    if (Button == 2 && (Shift & os::shift::Shift) == 0) return;
    // The middle button, or Shift with the right one, centres the view on the pointer.
    view.CentreOn(x, y);
    RequestRedraw();
}

void SPICMAIN::ClickOnDrawing(int32_t x, int32_t y) {
    // Another module busy has said so; the click does nothing more.
    if (!NoModuleBusy() || view.DrawingBusy || m_.Busy) return;
    SetClickMenusEnabled(false);
    FollowUp = false;
    // A box armed wins over the function tool.
    const bool copy = !blockZoomArmed_ && BoxCopyArmed;
    if (AnchorArmedBox(blockZoomArmed_, BoxCopyArmed, x, y)) {
        if (copy)
            BoxCopyFrom = QPoint(int(std::nearbyint(view.LastPixelX)), int(std::nearbyint(view.LastPixelY)));
        boxIsCopy_ = copy;
        SetPickState(99);
    } else if (CurrentFunctionSet == 1) {
        int32_t px = x, py = y;
        ExecuteFunctionTool(px, py);
    }
    // With a pick state running the menus stay off until it ends.
    if (m_.PickState == 0) SetClickMenusEnabled(true);
    // The new state shows at once.
    ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
}

void SPICMAIN::CopyBoxToClipboard() {
    // The kernel grabs the rectangle from the picture itself (never from the screen), so the corners stay in
    // the picture's own pixels.
    const QPoint a = BoxCopyFrom, b = BoxCopyTo;
    QGuiApplication::clipboard()->clear();
    G_CopyScreen(ViewPicture, std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                 std::max(a.y(), b.y()));
}

void SPICMAIN::ViewKeyPress(int& KeyAscii) {
    if (KeyAscii == 0) return;
    // "+" and "-" zoom about the view's centre, even while an operation is pending.
    if (KeyAscii == '+' || KeyAscii == '-') {
        view.LastPointX = view.ViewOriginX;
        view.LastPointY = -view.ViewOriginY;
        // The character goes on to a box that has the focus.
        ZoomInOut(KeyAscii == '+' ? 0 : 1);
        return;
    }
    // An operation on the view ends a shortcut being typed; the character is left alone.
    if (OperationState != 0 || FollowUp) {
        shortcutEntry_ = false;
        shortcutBuffer_.clear();
        return;
    }
    const QString head = shared::Msg(ctx_, "Shortcut: ", "991210");
    if (KeyAscii == '*') {
        KeyAscii = 0;
        shortcutBuffer_.clear();
        shortcutEntry_ = true;
        EditMessageline(head);
        return;
    }
    if (!shortcutEntry_) return;
    shortcutBuffer_ +=
        compat::fromAnsi(QByteArray(1, char(KeyAscii))).at(0).toUpper();  // a Windows-1252 key code
    KeyAscii = 0;
    EditMessageline(head + shortcutBuffer_);
    if (shortcutBuffer_.size() < 2) return;
    // Every group is searched: a match in the current group is selected or run; one in another group only
    // when its shortcut is global and the group can be chosen, which then becomes current with the match
    // selected.
    const QString typed = shortcutBuffer_;
    for (int g = 1; g <= 11; ++g) {
        shared::FunctionSetRec& set = menus.sets[size_t(g)];
        for (int e = 0; e <= 10; ++e) {
            const shared::FunctionToolRec& t = set.Tools[size_t(e)];
            if (t.Shown == 0 || t.KeyText.toUpper() != typed) continue;
            if (g == CurrentFunctionSet) {
                // A global command entry (kind 1) runs as its command; any other entry is selected.
                if (t.KeyCode != 0 && t.KeyMode == 1)
                    RunShortcutCommand(e);
                else
                    MenuClick(QString::number(3000 + e));
            } else if (t.KeyCode != 0) {
                const QString group = QStringLiteral("M_FSI%1").arg(g);
                forms::Tool* entry = atvOXLSpice->findTool(group);
                if (!entry || !entry->enabled()) break;
                for (shared::FunctionToolRec& other : set.Tools) other.Pressed = 0;
                set.Tools[size_t(e)].Pressed = -1;
                set.ActiveTool = e;
                MenuClick(group);
            }
            break;
        }
    }
    // Matched or not, the entry ends; the status line keeps what was typed.
    shortcutEntry_ = false;
    shortcutBuffer_.clear();
}

void SPICMAIN::ViewKeyDown(int& KeyCode, int& Shift) {
    // KeyCode is a virtual-key number (os::vk), not a Qt key.
    namespace vk = os::vk;
    if ((Shift & os::shift::Alt) != 0 || keyGuard_) return;
    ToolbarUpdating = true;
    if (KeyCode == vk::Escape && m_.PickState != 0) {
        EndPickState(true);
        KeyCode = 0;
        ToolbarUpdating = false;
        return;
    }
    // Esc also gives up a box zoom or box copy armed for the next click.
    if (KeyCode == vk::Escape && (blockZoomArmed_ || BoxCopyArmed)) {
        blockZoomArmed_ = BoxCopyArmed = false;
        setCheck("ATB_BlockZoom", false);
        shared::SetViewCursor(ctx_, ViewPicture, -1);
        EditMessageline(QString());
        KeyCode = 0;
        ToolbarUpdating = false;
        return;
    }
    // The arrows move the pointer one pixel over the view (kept inside it); the pointer handler follows, so
    // a drag goes on from the keyboard.
    if (KeyCode >= vk::Left && KeyCode <= vk::Down) {
        const QPointF p = ArrowStep(KeyCode, view.LastPixelX, view.LastPixelY);
        const double x = p.x(), y = p.y();
        KeyCode = 0;
        if (ViewPicture->isVisible()) QCursor::setPos(ViewPicture->mapToGlobal(QPoint(int(x), int(y))));
        ViewMouseMove(0, Shift, float(x), float(y));
        ToolbarUpdating = false;
        return;
    }
    // While a shortcut is typed only Esc and the arrows act.
    if (shortcutEntry_) return;
    // End finishes a drag where the item stands; no click follows it.
    if (KeyCode == vk::End && m_.PickState != 0) {
        KeyCode = 0;
        EndPickPending = true;
        EndPickState(false);
        ToolbarUpdating = false;
        return;
    }
    if (atvOXLSpice->handleKey(KeyCode, Shift)) return;
    switch (KeyCode) {
        case vk::Tab:
            ExchangeKeptView();
            break;
        case vk::Space:
            // Centres the view on the cursor.
            ZoomInOut(-1);
            break;
        case vk::Prior:
        case vk::Next: {
            // The page before or after the current one in the page list; nothing at either end.
            forms::Tool* pages = atvOXLSpice->findTool(QStringLiteral("ATB_PagesValue"));
            if (!pages || !pages->enabled()) break;
            int index = pages->listCount() - 1;
            while (index >= 0 && pages->listItem(index) != m_.CurPageName) --index;
            if (index < 0) break;
            const int next = index + (KeyCode == vk::Prior ? -1 : 1);
            if (next < 0 || next >= pages->listCount()) break;
            const QString name = pages->listItem(next);
            if (name != m_.CurPageName && !ChangePage(name)) ShowKernelError(ctx_, m_, 61, name);
            break;
        }
        case vk::Home: {
            if ((Shift & os::shift::Ctrl) != 0) {
                // The whole page.
                view.RedrawMode = 2;
                int32_t none = 0;
                ATB_RedrawButtonClick(2, none);
                break;
            }
            // Centred on the reference point when one is set, else on the page datum.
            KPoint at = m_.RefPoints[3];
            if (!m_.RefPointShown[3]) {
                GetBranchFrame(m_);
                at = {m_.FormatFrame.x1, m_.FormatFrame.y1};
            }
            view.LastPointX = at.x;
            view.LastPointY = at.y;
            view.ZoomInOut(-1);
            break;
        }
        default:
            if (CommandKey(KeyCode, Shift)) break;
            // Left to the window's other key handlers.
            ToolbarUpdating = false;
            return;
    }
    KeyCode = 0;
    ToolbarUpdating = false;
}

bool SPICMAIN::CommandKey(int KeyCode, int Shift) {
    namespace vk = os::vk;
    if ((Shift & os::shift::Shift) != 0) {
        if (KeyCode < 'A' || KeyCode > 'Z') return false;
        // A question asked by the command must not let further keys start another one.
        FlagGuard guard(keyGuard_);
        switch (KeyCode) {
            case 'U':
            case 'D':
            case 'V':
                ZoomInOut(KeyCode == 'U' ? 0 : KeyCode == 'D' ? 1 : -1);
                return true;
            case 'B':
            case 'S':
                // The next box spanned on the view is zoomed to, or copied to the clipboard.
                BoxCopyArmed = KeyCode == 'S';
                blockZoomArmed_ = KeyCode == 'B';
                setCheck("ATB_BlockZoom", blockZoomArmed_);
                shared::SetViewCursor(ctx_, ViewPicture, 1);
                EditMessageline(KeyCode == 'S' ? shared::Msg(ctx_, "Select box copy area", "991171")
                                               : shared::Msg(ctx_, "Select box zoom area", "991172"));
                return true;
            case 'Z':
                ToggleChecked(LongCursor, "M_LCursor");
                if (m_.PickState != 0) RequestRedraw();
                return true;
            case 'P':
                ToggleReferencePoint(0);
                return true;
            case 'G':
                ToggleReferencePoint(1);
                return true;
            case 'R':
                ToggleReferencePoint(2);
                return true;
            case 'O':
                ToggleSnap();
                return true;
            default:
                return false;
        }
    }
    // F1.. press the first, second, ... visible option tool; Backspace the first. Ctrl+F1 is help (key up).
    int n = -1;
    if (KeyCode == vk::Back) n = 0;
    if (KeyCode >= vk::F1 && KeyCode <= vk::F12) n = KeyCode - vk::F1;
    if (n < 0) return false;
    if ((Shift & os::shift::Ctrl) != 0) return true;
    if (const int i = menus.ShownOptionIndex(n); i >= 0) {
        forms::Tool* t = menus.optionTools[size_t(i)];
        if (t->enabled()) atvOXLSpice->clickTool(*t);
        // The view shows the new option at once.
        ViewMouseMove(1, 1, float(view.LastPixelX), float(view.LastPixelY));
    }
    return true;
}

void SPICMAIN::KeyboardClick(int Shift) {
    const auto x = float(view.LastPixelX), y = float(view.LastPixelY);
    // The modifier only makes Enter a click: there is no press, only the release that clicks.
    ViewMouseUp(1, Shift & ~os::shift::Shift, x, y);
    ViewMouseMove(1, 1, x, y);
}

// ---- snapping -------------------------------------------------------------------------------------------

void SPICMAIN::ToggleSnap() {
    // The button shows pressed exactly while snapping is on, whichever of button and key toggled it.
    setCheck("ATB_Snap", SnapOff);
    SnapOff = !SnapOff;
}

int32_t SPICMAIN::SnapPointToGrid(int32_t v) const {
    const int32_t s = m_.tables.SnapSpacing;
    // Snapping follows the Snap switch alone; a hidden grid still snaps.
    if (s <= 1 || SnapOff) return v;
    const double q = std::round(double(v) / s);
    return int32_t(q * s);
}

void SPICMAIN::SnapPointToGrid(int32_t& unchanged, int32_t& x, int32_t& y) {
    if (SnapOff) {
        SnapRestart = false;
        return;
    }
    // The first point of a pick state is taken as pointed, so the item does not jump on entry.
    if (m_.tables.SnapSpacing <= 1 || SnapRestart) {
        SnapRestart = false;
        lastSnap_ = {x, y};
        return;
    }
    x = SnapPointToGrid(x);
    y = SnapPointToGrid(y);
    if (x == lastSnap_.x && y == lastSnap_.y)
        unchanged = 1;
    else
        lastSnap_ = {x, y};
}

}  // namespace oxl::spice
