// The thermal window's view input: the pointer over the view and its buttons, the clicks of the function
// tools, the temperature label that follows the pointer, snapping, a dropped project and the keys.
#include <QCursor>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/os/keys.h"
#include "platform/ui/interaction.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/view.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/window_helpers.h"
#include "thermal/dialogs/frmCmpThmParams.h"
#include "thermal/engine/messages.h"
#include "thermal/window/THMMAIN.h"
#include "thermal/window/thmmain_internal.h"

namespace oxl::thermal {

int32_t THMMAIN::SnapValue(int32_t value, int32_t step) {
    if (step <= 0) return value;
    // The nearest whole step, a half step away from zero. Adding half a step and dropping the fraction
    // would move a point one step too far (4 on a step of 3 to 6).
    const int64_t v = value, s = step;
    int64_t steps = v / s;
    const int64_t rest = v % s;
    if (2 * (rest < 0 ? -rest : rest) >= s) steps += v < 0 ? -1 : 1;
    return int32_t(std::clamp<int64_t>(steps * s, INT32_MIN, INT32_MAX));
}

bool THMMAIN::SnapPoint(int32_t& x, int32_t& y) {
    if (SnapSuspended) return false;
    x = SnapValue(x, SnapStep());
    y = SnapValue(y, SnapStep());
    if (x == lastSnapX_ && y == lastSnapY_) return true;
    lastSnapX_ = x;
    lastSnapY_ = y;
    return false;
}

void THMMAIN::PointerReplay() {
    ViewMouseMove(1, 1, float(lastX_), float(lastY_));
}

void THMMAIN::ViewMouseMove(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Button);
    if (IgnorePointer) return;
    // While the keyboard works in another control (a toolbar box), the pointer over the view is not read.
    if (!qobject_cast<forms::PictureBox*>(focusWidget())) return;
    suppressToolbarEvents_ = false;
    // The pick box while a box or a label follows the pointer, the cross-hair otherwise.
    shared::SetViewCursor(ctx_, ViewPicture, ActiveToolOperation != 0 ? 0 : 1);
    lastX_ = X;
    lastY_ = Y;
    int32_t x = 0, y = 0;
    PixelToDesign(X, Y, x, y);
    // A box keeps the read-out it began with; the label's cross cursor writes its own.
    if (ActiveToolOperation == 0) ShowCoordinates(x, y);
    x = std::clamp(x, -shared::kDrawingArea, shared::kDrawingArea);
    y = std::clamp(y, -shared::kDrawingArea, shared::kDrawingArea);
    view.LastPointX = x;
    view.LastPointY = y;
    view.LastPixelX = X;
    view.LastPixelY = Y;
    PointerMarkX = x;
    PointerMarkY = y;
    const bool unsnapped = (Shift & 1) != 0;
    if (ActiveToolOperation == 7) TrackLabelDrag(PointerMarkX, PointerMarkY, unsnapped);
    if (ActiveToolOperation == 99) TrackRubberBox(PointerMarkX, PointerMarkY, unsnapped);
    // The temperature where the label or the box corner stands: the mark, snapped as they are.
    if (hasResult_ && st_.DisplayMode != 0)
        ShowStatusMessage(TemperatureReadOutAt(PointerMarkX, PointerMarkY));
}

int32_t THMMAIN::ComponentAt(int32_t x, int32_t y) const {
    // Within the pick tolerance, by the outlines the view draws: scaled, with pad frames, or the pads.
    const int32_t viewFlag = (viewOptionBits_ & 32) != 0 ? 13 : (viewOptionBits_ & 128) != 0 ? 15 : 14;
    int32_t entry = 1;
    return L_CoverComponent(x, y, PickTolerance(), entry, viewFlag, 0, 0);
}

void THMMAIN::ViewMouseDown(int Button, int Shift, float X, float Y) {
    int32_t x = 0, y = 0;
    PixelToDesign(X, Y, x, y);
    view.LastPointX = std::clamp(x, -shared::kDrawingArea, shared::kDrawingArea);
    view.LastPointY = std::clamp(y, -shared::kDrawingArea, shared::kDrawingArea);
    PointerMarkX = view.LastPointX;
    PointerMarkY = view.LastPointY;
    if (Button == 1 && ActiveToolOperation == 0 && (Shift & 1) != 0) {
        // Shift with the left button sets the box anchor on the snap grid; the click itself comes with the
        // release.
        int32_t ax = view.LastPointX, ay = view.LastPointY;
        SnapPoint(ax, ay);
        view.BoxAnchorX = ax;
        view.BoxAnchorY = ay;
        PointerReplay();
        return;
    }
    if (Button == 2 && (Shift & 1) == 0) {
        // The function tools, or during an operation its options (when there are any to offer).
        forms::Band* b = atvTherm->band(ActiveToolOperation == 0 ? QStringLiteral("SB_FunctionToolsProp")
                                                                 : QStringLiteral("SB_OptionToolsProp"));
        bool offered = b && ActiveToolOperation == 0;
        for (int i = 0; b && !offered && i < b->toolCount(); ++i) offered = b->toolAt(i)->visible();
        shared::SetViewCursor(ctx_, ViewPicture, 8);
        if (offered) atvTherm->popupBand(*b);
        shared::SetViewCursor(ctx_, ViewPicture, 1);
    }
}

void THMMAIN::ViewMouseUp(int Button, int Shift, float X, float Y) {
    if (IgnorePointer) return;
    suppressToolbarEvents_ = false;
    int32_t x = 0, y = 0;
    PixelToDesign(X, Y, x, y);
    x = std::clamp(x, -shared::kDrawingArea, shared::kDrawingArea);
    y = std::clamp(y, -shared::kDrawingArea, shared::kDrawingArea);
    if (Button == 1) {
        const BusySign busy(*this);
        lastX_ = X;
        lastY_ = Y;
        view.LastPointX = x;
        view.LastPointY = y;
        view.LastPixelX = X;
        view.LastPixelY = Y;
        PointerMarkX = x;
        PointerMarkY = y;
        if (ActiveToolOperation != 0) {
            ViewPicture->setEnabled(false);
            EndPointerOperation(false);
            ViewPicture->setEnabled(true);
        } else {
            ViewClick(x, y);
        }
        ViewPicture->setFocus();
    } else if (Button == 4 || (Button == 2 && (Shift & 1) != 0)) {
        // The middle button (or Shift with the right one) centres the view on the pointer.
        fitPending_ = false;
        view.CentreOn(x, y);
        RequestRedraw();
    }
}

// One project file (a name ending in ".OPB", any case) while no pointer operation runs.
static bool droppableProject(forms::DataObject& data) {
    if (!data.GetFormat(forms::FormatFiles)) return false;
    const QStringList files = data.Files();
    return files.size() == 1 && files.front().trimmed().endsWith(QStringLiteral(".OPB"), Qt::CaseInsensitive);
}

void THMMAIN::ViewDragOver(forms::DataObject& Data, int& Effect) {
    Effect = ActiveToolOperation == 0 && droppableProject(Data) ? 1 : 0;
}

void THMMAIN::ViewDragDrop(forms::DataObject& Data, int& Effect, float X, float Y) {
    Effect = 0;
    if (ActiveToolOperation != 0) return;
    // The drop is a pointer event too: the read-out and the kept position follow it.
    lastX_ = X;
    lastY_ = Y;
    int32_t x = 0, y = 0;
    PixelToDesign(X, Y, x, y);
    ShowCoordinates(x, y);
    x = std::clamp(x, -shared::kDrawingArea, shared::kDrawingArea);
    y = std::clamp(y, -shared::kDrawingArea, shared::kDrawingArea);
    view.LastPointX = PointerMarkX = x;
    view.LastPointY = PointerMarkY = y;
    view.LastPixelX = X;
    view.LastPixelY = Y;
    if (!droppableProject(Data)) return;
    int quiet = 0;
    QString busyApp;
    shared::CheckAppsBusy(ctx_, quiet, busyApp);
    if (quiet != 0) return;
    Effect = 1;
    emit NotifyClass(QStringLiteral("Oxlen2000"),
                     QStringLiteral("Oxlen2000,DROPFILE,") + Data.Files().front());
}

void THMMAIN::ViewClick(int32_t x, int32_t y) {
    int quiet = 0;
    QString busyApp;
    shared::CheckAppsBusy(ctx_, quiet, busyApp);
    if (quiet != 0) return;
    // An armed box zoom or box copy takes the click as the box's first corner.
    if (BoxZoomPending || BoxCopyPending) {
        if (BoxZoomPending) {
            BoxZoomPending = false;
            atvTherm->findTool(QStringLiteral("ATB_BlockZoom"))->setChecked(false);
        }
        if (!SnapSuspended) {
            x = SnapValue(x, snapStep_);
            y = SnapValue(y, snapStep_);
        }
        StartBox(x, y, lastX_, lastY_);
    } else {
        HandleViewClick(x, y);
    }
    // The read-out, the marks and a just started operation follow the pointer.
    PointerReplay();
}

bool THMMAIN::AskAtPointer(const QString& question, double x, double y) {
    // A pop-up at the point of the view: the question, then Yes and No.
    QMenu M_Conf(this);
    M_Conf.setObjectName(QStringLiteral("M_Conf"));
    M_Conf.setTitle(question);
    M_Conf.addAction(question)->setObjectName(QStringLiteral("M_Query"));
    QAction* yes = M_Conf.addAction(shared::Msg(ctx_, "Yes", "991426"));
    yes->setObjectName(QStringLiteral("M_Yes"));
    M_Conf.addAction(shared::Msg(ctx_, "No", "99938"))->setObjectName(QStringLiteral("M_no"));
    return ctx_.ui().popupMenu(M_Conf, ViewPicture->mapToGlobal(QPoint(int(x), int(y)))) == yes;
}

void THMMAIN::HandleViewClick(int32_t x, int32_t y) {
    const int tool = CurrentTool();
    if (tool == 1) {
        const int32_t id = ComponentAt(x, y);
        KLayoutCompRecord rec{};
        if (id <= 0 || !L_ReadComponent(id, rec)) return;
        st_.SelectedComponent = id;
        st_.SelectedComponentName = rec.name ? compat::fromAnsi(rec.name) : QString();
        st_.SelectedPartId = rec.partId;
        EditComponentParameters(ctx_, st_);
    } else if (tool == 6 && hasResult_ && st_.DisplayMode == 4) {
        const int32_t item = FindTextAtPoint(x, y, PickTolerance());
        if (item > 0) {
            KItemRecord rec{};
            I_ReadItem(T_LayoutText(item), rec);
            // Any text under the pointer asks; only label items of its link are deleted, so a design text
            // stays.
            if (!AskAtPointer(shared::Msg(ctx_, "Delete temp label text?", "3942"), lastX_, lastY_)) return;
            if (DeleteLabelGroup(rec.link) > 0) markProjectChanged();
            RequestRedraw();
            return;
        }
        StartLabelPlacement(x, y);
    }
}

void THMMAIN::StartLabelPlacement(int32_t x, int32_t y) {
    int32_t comp = 0;
    double t = 0, tj = 0;
    if (thm::THM_A_TemperatureGet(x, y, comp, t, tj) != 2) return;
    // A new label writes the degree sign as the read-out shows it; only a unit change rewrites it with
    // the vector font's own character.
    const QByteArray text =
        compat::toAnsi(FormatTemperature(t, st_.TemperatureUnit, shared::Msg(ctx_, "\u00B0", "991511")));
    if (!MakeTempLabelPart(0, x, y, Label, text)) {
        ShowThermalError(ctx_, st_, 10, QString());
        return;
    }
    ReadItemText(Label.item, Label);
    lastSnapX_ = lastSnapY_ = INT32_MIN;
    ActiveToolOperation = 7;
    EnableFunctionTools(false);
    shared::PublishModuleState(ctx_, -1, ActiveToolOperation);
    // The text now hangs on the pointer: it leaves the picture and is drawn in the preview group.
    RequestRedraw();
    TrackLabelDrag(x, y);
}

void THMMAIN::TrackLabelDrag(int32_t& x, int32_t& y, bool unsnapped) {
    if (ActiveToolOperation != 7 || ViewDC == 0) return;
    if (CancelOptionPressed()) return;
    forms::Tool* turn = Menus.optionTools[0];
    if (turn && turn->checked()) {
        // Option 0 turns the text by 45 degrees where it stands; the cross cursor stays at the pointer.
        Label.current.angle = G_AngleAdj(int32_t(std::lround((Label.current.angle / 1000.0 + 45) * 1000)));
        Menus.SetOSTValue(0, false);
    } else {
        // The text is put on the snap grid unless snapping is suspended or Shift is held; the same snapped
        // point as before leaves the drawing as it is.
        if (!unsnapped && SnapPoint(x, y)) return;
        Label.current.x = x;
        Label.current.y = y;
    }
    WriteItemRecord(Label.item, Label.current);
    int32_t e[2] = {0, 0};
    G_GetTextSize(Label.current.k1, Label.current.k2, int32_t(Label.text.size()), e);
    const int32_t w = e[0];
    G_GetTextSize(Label.current.k1, Label.current.k2, 1, e);
    const int32_t cw = e[0], ch = e[1];
    const int32_t sx = Label.saved.x, sy = Label.saved.y;
    // An overlay pass: each call shows only its newest figure.
    G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 0);
    G_SetDrawMode(ViewDC, viewOptionBits_ | 12);
    G_SetColor(ViewDC, Monochrome() ? 0 : 223);
    G_SetStyle(ViewDC, 0);
    G_SetWidth(ViewDC, 1);
    {
        const LabelLayerShown labelLayer;
        T_DrawLayoutText(ViewDC, Label.item);
    }
    const int32_t x1 = x < sx ? x + w + cw : x - cw;
    G_Line(ViewDC, x1, y + int32_t(std::lround(ch / 2.0)), sx, sy);
    G_Rectangle(ViewDC, x1, y - int32_t(std::lround(ch / 2.0)), x < sx ? -(2 * cw + w) : 2 * cw + w, 2 * ch,
                0);
    // The cross cursor at the pointer: across the whole drawing area with the long cursor.
    const int32_t h = LongCursor ? shared::kDrawingArea : 16 * view.ViewZoom;
    G_Line(ViewDC, LongCursor ? -h : x - h, y, LongCursor ? h : x + h, y);
    G_Line(ViewDC, x, LongCursor ? -h : y - h, x, LongCursor ? h : y + h);
    G_CloseDC(ViewDC, 0);
    ShowCoordinates(x, y);
    ShowStatusMessage(Label.text);
}

void THMMAIN::EndPointerOperation(bool cancelled) {
    const int operation = ActiveToolOperation;
    if (operation == 7) {
        if (cancelled) {
            Label.current = Label.saved;
            if (Label.item > 0) OA_Delete(DB_LayoutTextArray(), Label.item);
        } else {
            const int32_t x = Label.current.x, y = Label.current.y;
            const int32_t textItem = Label.item;
            MakeTempLabelPart(1, x, y, Label, QByteArray(1, kLabelMarker));
            MakeTempLabelPart(2, x, y, Label, QByteArray());
            MakeTempLabelPart(4, x, y, Label, QByteArray());
            Label.item = textItem;
            markProjectChanged();
        }
    }
    ActiveToolOperation = 0;
    ShowStatusMessage(QString());
    EnableFunctionTools(true);
    shared::PublishModuleState(ctx_, -1, 0);
    shared::SetViewCursor(ctx_, ViewPicture, -1);
    if (ViewDC) G_CloseDC(ViewDC, 1);
    if (operation == 99 && !cancelled) {
        // A cancelled box copy stays armed for the next box.
        if (BoxCopyPending) {
            BoxCopyPending = false;
            BoxPixelX2 = compat::Nearest(lastX_);
            BoxPixelY2 = compat::Nearest(lastY_);
            CopyBlockToClipboard();
        } else {
            ZoomToBlock();
        }
        return;
    }
    RequestRedraw();
}

void THMMAIN::ViewKeyPress(int& KeyAscii) {
    if (KeyAscii == '+' || KeyAscii == '-') {
        // About the view's centre.
        view.LastPointX = view.ViewOriginX;
        view.LastPointY = -view.ViewOriginY;
        ZoomByFactor(KeyAscii == '+' ? 0 : 1);
        return;
    }
    const QChar c =
        compat::fromAnsi(QByteArray(1, char(KeyAscii))).at(0).toUpper();  // a Windows-1252 key code
    if (ActiveToolOperation != 0) {
        ShortcutText.clear();
        ShortcutTyping = false;
        return;
    }
    if (c == u'*') {
        KeyAscii = 0;
        ShortcutText.clear();
        ShortcutTyping = true;
        ShowStatusMessage(shared::Msg(ctx_, "Shortcut: ", "991210"));
        return;
    }
    if (!ShortcutTyping) return;
    KeyAscii = 0;
    ShortcutText += c;
    ShowStatusMessage(shared::Msg(ctx_, "Shortcut: ", "991210") + ShortcutText);
    if (ShortcutText.size() < 2) return;
    // The profile keeps a letter and a blank: a blank typed as the second character, or any second
    // character after a one-letter key, selects it.
    const shared::FunctionSetRec& row = Menus.sets[size_t(CurrentMenuRow)];
    for (int i = 0; i < 11; ++i) {
        const shared::FunctionToolRec& e = row.Tools[size_t(i)];
        const QString key = e.KeyText.toUpper();
        if (e.Shown == 0 || key.trimmed().isEmpty()) continue;
        if (key == ShortcutText || (key.at(1) == u' ' && key.at(0) == ShortcutText.at(0))) {
            SelectFunctionTool(i);
            break;
        }
    }
    ShortcutText.clear();
    ShortcutTyping = false;
}

bool THMMAIN::ShiftKeyCommand(int keyCode) {
    switch (keyCode) {
        case 'U':
            ZoomByFactor(0);
            return true;
        case 'D':
            ZoomByFactor(1);
            return true;
        case 'V':
            ZoomByFactor(-1);
            return true;
        case 'B':
            atvTherm->findTool(QStringLiteral("ATB_BlockZoom"))->setChecked(true);
            BoxZoomPending = true;
            ShowStatusMessage(shared::Msg(ctx_, "Select Box Zoom Area", "991172"));
            return true;
        case 'S':
            BoxCopyPending = true;
            ShowStatusMessage(shared::Msg(ctx_, "Select Box Copy Area", "991171"));
            return true;
        case 'Z':
            LongCursor = !LongCursor;
            UpdateChecks();
            return true;
        case 'P':
            SetReferencePoint(0);
            return true;
        case 'G':
            SetReferencePoint(1);
            return true;
        case 'R':
            SetReferencePoint(2);
            return true;
        case 'C':
            ClearMarks(true);
            return true;
        case 'O':
            SnapSuspended = !SnapSuspended;
            UpdateChecks();
            return true;
        default:
            return false;
    }
}

void THMMAIN::ViewKeyDown(int& KeyCode, int& Shift) {
    // Key codes are virtual-key codes. Esc comes here from any control of the window, the other keys only
    // from the view; a tool bar box keeps its own events.
    const bool onView = ViewHasFocus();
    if (onView) suppressToolbarEvents_ = true;
    if (keyCommandRunning_ || (Shift & 4) != 0) return;
    if (KeyCode == 27) {
        if (ActiveToolOperation != 0) {
            ctx_.ui().beep();
            KeyCode = 0;
            EndPointerOperation(true);
            return;
        }
        if (BoxZoomPending) {
            BoxZoomPending = false;
            atvTherm->findTool(QStringLiteral("ATB_BlockZoom"))->setChecked(false);
            ShowStatusMessage(QString());
        }
    }
    if (!onView) return;
    if (KeyCode >= 37 && KeyCode <= 40) {
        // The arrows move the pointer one pixel over the view (kept inside it); the pointer handler follows.
        const QPointF p = ArrowStep(KeyCode, lastX_, lastY_);
        KeyCode = 0;
        if (ViewPicture->isVisible()) QCursor::setPos(ViewPicture->mapToGlobal(p.toPoint()));
        ViewMouseMove(0, Shift, float(p.x()), float(p.y()));
        return;
    }
    if (ShortcutTyping) return;
    switch (KeyCode) {
        case 9: {
            // Tab: the other view.
            KeyCode = 0;
            fitPending_ = false;
            view.ExchangeWith(AlternateView);
            RequestRedraw();
            return;
        }
        case 32:
            KeyCode = 0;
            ZoomByFactor(-1);
            return;
        case 36: {
            KeyCode = 0;
            if ((Shift & 2) != 0) {
                // Ctrl+Home: the whole board, in the zoom mode kept.
                const int mode = view.RedrawMode;
                view.RedrawMode = 2;
                ApplyZoomMode();
                view.RedrawMode = mode;
                return;
            }
            // Home: centred on the reference point, or else the board's datum.
            if (MarkRecords[3].Shown) {
                view.LastPointX = MarkRecords[3].X;
                view.LastPointY = MarkRecords[3].Y;
            } else {
                KRect board{};
                T_FrameTraceLines(-1, 63, board);
                view.LastPointX = board.x1;
                view.LastPointY = board.y1;
            }
            ZoomByFactor(-1);
            return;
        }
        case 8:
            // Backspace is taken for F1.
            KeyCode = os::vk::F1;
            break;
        case 35:
            // End: a running pointer operation follows the pointer where it is.
            if (ActiveToolOperation == 0) return;
            PointerReplay();
            break;
        default:
            break;
    }
    // Every key from here on is the window's.
    const int key = KeyCode;
    KeyCode = 0;
    if ((Shift & 1) != 0) {
        keyCommandRunning_ = true;
        if (key >= 'A' && key <= 'Z') ShiftKeyCommand(key);
        ShortcutText.clear();
        ShortcutTyping = false;
        keyCommandRunning_ = false;
        return;
    }
    // F1 to F11 switch the first, second, ... option tool shown.
    const int n = key - os::vk::F1;
    if (n < 0 || n > 10 || (Shift & 2) != 0) return;
    const int i = Menus.ShownOptionIndex(n);
    forms::Tool* option = i >= 0 ? Menus.optionTools[size_t(i)] : nullptr;
    if (!option) return;
    if (option->enabled()) {
        const shared::FunctionSetRec& set = Menus.sets[size_t(Menus.currentSet)];
        const int tool = std::clamp(set.ActiveTool, 0, 10);
        if (set.Tools[size_t(tool)].Options[size_t(i)].NoKeyToggle == 0)
            Menus.SetOSTValue(i, !option->checked());
        ShortcutText.clear();
        ShortcutTyping = false;
    }
    PointerReplay();
}

void THMMAIN::KeyboardClick(int Shift) {
    ViewMouseUp(1, Shift, float(lastX_), float(lastY_));
    PointerReplay();
}

}  // namespace oxl::thermal
