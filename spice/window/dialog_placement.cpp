#include "spice/window/dialog_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace oxl::spice {

QRect DialogFrameAtMain(const QRect& editor, const QSize& dialog, const QRect& workArea) {
    int left = editor.left() + editor.width() - dialog.width() - 5;
    int top = editor.top() + editor.height() - dialog.height() - 25;
    // A dialog larger than the editor would go above or left of it, off the screen: it stays on it.
    left = std::max(workArea.left(), std::min(left, workArea.right() + 1 - dialog.width()));
    top = std::max(workArea.top(), std::min(top, workArea.bottom() + 1 - dialog.height()));
    return QRect(QPoint(left, top), dialog);
}

void PlaceDialogAtMain(QWidget& dialog, const QWidget& editor) {
    const QScreen* screen = editor.screen() ? editor.screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    dialog.move(DialogFrameAtMain(editor.frameGeometry(), dialog.frameGeometry().size(), work).topLeft());
}

}  // namespace oxl::spice
