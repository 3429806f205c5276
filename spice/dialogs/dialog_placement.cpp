#include "spice/dialogs/dialog_placement.h"

#include <QWidget>
#include <algorithm>

#include "platform/os/platform.h"
#include "shared/modwin/modwin.h"

namespace oxl::spice {

QRect DialogFrameAtMain(const QRect& editor, const QSize& dialog, const QRect& workArea) {
    int left = editor.left() + editor.width() - dialog.width() - 5;
    int top = editor.top() + editor.height() - dialog.height() - 25;
    // A dialog larger than the editor would go above or left of it, off the screen: it stays on it.
    left = std::max(workArea.left(), std::min(left, workArea.right() + 1 - dialog.width()));
    top = std::max(workArea.top(), std::min(top, workArea.bottom() + 1 - dialog.height()));
    return QRect(QPoint(left, top), dialog);
}

void PlaceDialogAtMain(shared::ModuleContext& ctx, QWidget& dialog, const QWidget& editor) {
    // The dialog is placed before the window manager frames it, when Qt knows no frame for it: it will be
    // framed as the editor is, and a bare size would leave its title bar and borders below the screen.
    const QMargins frame = shared::ExpectedFrameMargins(ctx, dialog, editor);
    const QRect outer = DialogFrameAtMain(editor.frameGeometry(), dialog.size().grownBy(frame),
                                          ctx.platform().workAreaPixels());
    // The corner rule places the lower-right corner: a frame drawn otherwise keeps that corner.
    shared::PlaceWindowFrame(ctx, dialog, outer, frame, Qt::BottomRightCorner);
}

}  // namespace oxl::spice
