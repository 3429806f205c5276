#include "platform/ui/widget_interaction.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCursor>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace oxl::ui {

namespace {

QMessageBox::StandardButton standardButton(Answer a) {
    switch (a) {
        case Answer::OK:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Abort:
            return QMessageBox::Abort;
        case Answer::Retry:
            return QMessageBox::Retry;
        case Answer::Ignore:
            return QMessageBox::Ignore;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(int style) {
    switch (style & 0x70) {
        case mb::Critical:
            return QMessageBox::Critical;
        case mb::Question:
            return QMessageBox::Question;
        case mb::Exclamation:
            return QMessageBox::Warning;
        case mb::Information:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// A modal show ends when the form is hidden for good or destroyed. A hide is checked once the events of
// the moment are done: a window whose flags change (kept on top when it is activated) is hidden and shown
// again at once, and stays the modal window. The window system's own hides (minimised) end nothing.
// A modal form is never left minimised: every other window of the program waits for it, and a window
// manager that offers a minimise button despite the dialog's hints would leave nothing to click. It comes
// back at once.
class ModalEnd : public QObject {
public:
    ModalEnd(QWidget& w, QEventLoop& loop) : form_(&w), loop_(loop) { w.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && form_ && form_->isMinimized())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!form_ || !form_->isMinimized()) return;
                    form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
                    form_->show();
                    form_->raise();
                    form_->activateWindow();
                },
                Qt::QueuedConnection);
        if (e->type() == QEvent::Hide && !e->spontaneous())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!form_ || !form_->isVisible()) loop_.quit();
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> form_;
    QEventLoop& loop_;
};

QPageLayout::Orientation orientationOf(int o) {
    return o == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QPageSize::PageSizeId pageSizeOf(int code) {
    switch (code) {
        case 1:
            return QPageSize::Letter;
        case 5:
            return QPageSize::Legal;
        case 8:
            return QPageSize::A3;
        case 11:
            return QPageSize::A5;
        default:
            return QPageSize::A4;
    }
}

int paperCodeOf(QPageSize::PageSizeId id) {
    switch (id) {
        case QPageSize::Letter:
            return 1;
        case QPageSize::Legal:
            return 5;
        case QPageSize::A3:
            return 8;
        case QPageSize::A5:
            return 11;
        default:
            return 9;
    }
}

int messageBoxTitleRoom(const QString& title, const QFont& font) {
    // The title bar draws its text in a bold face beside the window menu, minimise, maximise and close
    // buttons; a box sized to its text alone leaves the window manager to cut the title short.
    constexpr int kTitleBarButtons = 160;
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarButtons;
}

// A capital's mark rises above the font's ascent ("Ü", "Ä", "É" by two pixels in DejaVu Sans at 9 points),
// and some marks fall below its descent: a label as high as its lines cuts them off, and a label whose text
// the mouse can select cuts them at its lines whatever room it has, so "TESTÜ" read as "TESTU". Such a label
// gets the room they need above and below and draws its text plainly.
void giveMarksRoom(QLabel& label, const QString& text) {
    QString letters = text;
    for (QChar& c : letters)
        if (c.category() == QChar::Other_Control) c = u' ';
    const QFontMetrics metrics(label.font());
    const QRect ink = metrics.tightBoundingRect(letters);
    const int above = std::max(0, -ink.top() - metrics.ascent());
    const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
    if (above == 0 && below == 0) return;
    label.setTextInteractionFlags(Qt::NoTextInteraction);
    const QMargins m = label.contentsMargins();
    label.setContentsMargins(m.left(), m.top() + above, m.right(), m.bottom() + below);
}

}  // namespace

Answer WidgetInteraction::msgBox(const QString& prompt, int style, const QString& title) {
    note({Shown::Kind::MessageBox, title, prompt, {}, style, {}});
    QMessageBox box(iconOf(style), title, prompt, QMessageBox::NoButton, QApplication::activeWindow());
    // A prompt quotes names as "<name>": never read as markup, which would drop a name like <B> or <BIG>.
    box.setTextFormat(Qt::PlainText);
    if (auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) giveMarksRoom(*text, prompt);
    for (Answer a : buttonsOf(style)) box.addButton(standardButton(a));
    box.setDefaultButton(standardButton(defaultAnswerOf(style)));
    if ((style & 7) != mb::AbortRetryIgnore)
        box.setEscapeButton(box.button(standardButton(escapeAnswerOf(style))));
    if (style & mb::SystemModal) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // "Oxlen 2000 - ..." reads whole: the box is at least as wide as its title needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(messageBoxTitleRoom(title, box.font()), 0, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (Answer a : buttonsOf(style))
        if (standardButton(a) == pressed) return a;
    return escapeAnswerOf(style);
}

std::optional<QString> WidgetInteraction::inputBox(const QString& prompt, const QString& title,
                                                   const QString& defaultText) {
    note({Shown::Kind::InputBox, title, prompt, {}, 0, {}});
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // The prompt is shown as the text it is (see msgBox).
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        giveMarksRoom(*label, label->text());
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

WidgetInteraction::WidgetInteraction() = default;

WidgetInteraction::~WidgetInteraction() {
    // Past the application's end its widgets are gone with it.
    if (QApplication::instance()) {
        delete openDialog_.data();
        delete saveDialog_.data();
        delete folderDialog_.data();
    }
}

namespace {

// The file list's header asks its model for the name column's decoration at every paint; the file system
// model answers with a new image each time, and the icon made of it enters the pixmap cache under a new key
// every time. This model answers with one kept picture of the same size, so the header looks the same and
// the cache keeps one entry.
class KeptHeaderPicture : public QIdentityProxyModel {
public:
    explicit KeptHeaderPicture(QObject* parent) : QIdentityProxyModel(parent) {
        QImage image(16, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        picture_ = QPixmap::fromImage(image);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::DecorationRole && section == 0 && orientation == Qt::Horizontal) return picture_;
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    QPixmap picture_;
};

// Size, type and date are short and shown whole at their text's width, and the name takes the rest of the
// list's width; the dialog grows for a long name while the screen has room. Qt's fixed widths cut them
// ("112...KiB", "18 Dec...:47:51") in a dialog of its usual size, or pushed the date out of sight.
void FitFileColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model() || !dialog.isVisible()) return;
    const int columns = view->model()->columnCount(view->rootIndex());
    int others = 0;
    for (int column = 1; column < columns; ++column) {
        view->resizeColumnToContents(column);
        if (!view->isColumnHidden(column)) others += view->columnWidth(column);
    }
    int room = view->viewport()->width();
    // The widest name shown, as the view would size its column (resized, then its width read).
    const int nameWas = view->columnWidth(0);
    view->resizeColumnToContents(0);
    const int nameNeeds = view->columnWidth(0);
    view->setColumnWidth(0, nameWas);
    if (room < nameNeeds + others && dialog.screen()) {
        const QRect screen = dialog.screen()->availableGeometry();
        const int border = dialog.frameGeometry().width() - dialog.width();
        const int width = std::min(dialog.width() + nameNeeds + others - room, screen.width() - border);
        if (width > dialog.width()) {
            room += width - dialog.width();
            dialog.resize(width, dialog.height());
            // Grown to the right: moved back left as far as its right edge would leave the screen.
            const int over = dialog.frameGeometry().left() + width + border - 1 - screen.right();
            if (over > 0) dialog.move(dialog.pos().x() - over, dialog.pos().y());
        }
    }
    view->setColumnWidth(0, std::max(room - others, view->header()->minimumSectionSize()));
}

}  // namespace

QFileDialog& WidgetInteraction::reusedDialog(QPointer<QFileDialog>& slot) {
    if (!slot) {
        slot = new QFileDialog;
        slot->setOption(QFileDialog::DontUseNativeDialog, true);
        slot->setProxyModel(new KeptHeaderPicture(slot));
        auto* files = slot->findChild<QFileSystemModel*>();
        if (files) {
            QFileDialog* dialog = slot;
            const auto fit = [dialog] { FitFileColumns(*dialog); };
            QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog, fit);
            QObject::connect(files, &QFileSystemModel::layoutChanged, dialog, fit, Qt::QueuedConnection);
        }
    }
    return *slot;
}

namespace {

// Shows a reused dialog as a fresh one would be: over the active window, with nothing of its last use
// (typed name, history) left, and unparented again once it is closed, so no window's end takes it.
int execOwned(QFileDialog& dialog, const QString& title, const QString& fileName = {}) {
    QWidget* owner = QApplication::activeWindow();
    if (owner == &dialog) owner = nullptr;
    dialog.setParent(owner, dialog.windowFlags() | Qt::Dialog);
    dialog.setWindowTitle(title);
    dialog.setHistory({});
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The name's completion works while the dialog is shown only: the folder's names arrive after a
    // Return, and its list would open over the program once the hidden dialog has no say over it.
    auto* completer = dialog.findChild<QCompleter*>();
    if (name) {
        // Set, not cleared: a clear is one more step to undo, and the steps of every name typed before
        // would stay in the box's undo list all day (and come back with Ctrl+Z).
        name->setText(QString());
        if (completer) name->setCompleter(completer);
    }
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    // A folder the dialog has read before sends no new word when it is shown again.
    QTimer::singleShot(0, &dialog, [&dialog] { FitFileColumns(dialog); });
    const int result = dialog.exec();
    if (name && completer) {
        name->setCompleter(nullptr);
        if (completer->popup()) completer->popup()->hide();
    }
    dialog.setParent(nullptr, dialog.windowFlags() | Qt::Dialog);
    return result;
}

}  // namespace

std::optional<QString> WidgetInteraction::fileDialog(const FileDialogRequest& r) {
    note({Shown::Kind::FileDialog, r.title, r.fileName, {}, r.flags, {}});
    const bool save = r.kind == FileDialogRequest::Kind::Save;
    // One dialog for opening and one for saving: a change of the accept mode makes the dialog's buttons
    // and their icons anew, and each new icon takes room in the pixmap cache again.
    QFileDialog& dialog = reusedDialog(save ? saveDialog_ : openDialog_);
    if (dialog.acceptMode() != (save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen))
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!r.initialFolder.isEmpty()) dialog.setDirectory(r.initialFolder);
    dialog.setFileMode(save || !(r.flags & cdl::FileMustExist) ? QFileDialog::AnyFile
                                                               : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(r.flags & cdl::OverwritePrompt));
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    // Only the description shows; the any-case patterns it matches with stay out of sight.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = qtNameFilters(r.filter);
    dialog.setNameFilters(filters.isEmpty() ? QStringList{QFileDialog::tr("All Files (*)")} : filters);
    if (!filters.isEmpty()) {
        const int index = std::clamp(r.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    dialog.setDefaultSuffix(r.defaultExt);
    if (execOwned(dialog, r.title, r.fileName) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    return save ? withDefaultExtension(chosen, r.defaultExt) : chosen;
}

std::optional<QString> WidgetInteraction::browseForFolder(const QString& title, const QString& start) {
    note({Shown::Kind::FolderDialog, title, start, {}, 0, {}});
    QFileDialog& dialog = reusedDialog(folderDialog_);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!start.isEmpty()) dialog.setDirectory(start);
    if (execOwned(dialog, title) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString folder = dialog.selectedFiles().front();
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

bool WidgetInteraction::printDialog(PrintDialogRequest& r) {
    note({Shown::Kind::PrintDialog, r.title, r.printerName, {}, r.flags, {}});
    QPrinter printer;
    if (!r.printerName.isEmpty()) printer.setPrinterName(r.printerName);
    printer.setPageOrientation(orientationOf(r.orientation));
    printer.setPageSize(QPageSize(pageSizeOf(r.paperSize)));
    printer.setFromTo(r.fromPage, r.toPage);
    // The file printed to last is offered again.
    if (r.printToFile && !r.fileName.isEmpty()) printer.setOutputFileName(r.fileName);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    // The printer set-up (64) chooses the printer and its paper and prints nothing; the print dialog offers
    // a range of pages and, unless told not to (4), the selection, which is the current page.
    constexpr int kPrintSetup = 64, kNoSelection = 4;
    const bool pages = !(r.flags & kPrintSetup);
    if (!r.title.isEmpty())
        dialog.setWindowTitle(r.title);
    else if (!pages)
        dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    if (!pages)
        for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
    dialog.setMinMax(r.minPage, r.maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pages && r.maxPage > r.minPage);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, pages && !(r.flags & kNoSelection));
    if (dialog.exec() != QDialog::Accepted) return false;
    r.printerName = printer.printerName();
    r.fromPage = printer.fromPage() > 0 ? printer.fromPage() : r.minPage;
    r.toPage = printer.toPage() > 0 ? printer.toPage() : r.maxPage;
    const QPrinter::PrintRange range = printer.printRange();
    r.flags = (r.flags & ~3) | (range == QPrinter::PageRange                                     ? 2
                                : range == QPrinter::Selection || range == QPrinter::CurrentPage ? 1
                                                                                                 : 0);
    r.printToFile = !printer.outputFileName().isEmpty();
    r.fileName = printer.outputFileName();
    r.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    r.paperSize = paperCodeOf(printer.pageLayout().pageSize().id());
    return true;
}

bool WidgetInteraction::pageSetupDialog(PageSetupRequest& r) {
    note({Shown::Kind::PageSetup, {}, {}, {}, 0, {}});
    QPrinter printer;
    const auto unit = r.unit == 0 ? QPageLayout::Inch : QPageLayout::Millimeter;
    printer.setPageLayout(QPageLayout(QPageSize(pageSizeOf(r.paperSize)), orientationOf(r.orientation),
                                      QMarginsF(r.marginLeft, r.marginTop, r.marginRight, r.marginBottom),
                                      unit));
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF m = layout.margins(unit);
    r.marginLeft = m.left();
    r.marginTop = m.top();
    r.marginRight = m.right();
    r.marginBottom = m.bottom();
    r.orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    r.paperSize = paperCodeOf(layout.pageSize().id());
    return true;
}

QAction* WidgetInteraction::popupMenu(QMenu& menu, QPoint screenPos) {
    note({Shown::Kind::PopupMenu, menu.title(), {}, menu.objectName(), 0, {}});
    if (screenPos == QPoint(-1, -1)) screenPos = QCursor::pos();
    return menu.exec(screenPos);
}

void WidgetInteraction::runModal(QWidget& form) {
    note({Shown::Kind::ModalForm, form.windowTitle(), {}, form.objectName(), 0, {}});
    runModalLoop(form);
}

void runModalLoop(QWidget& form, const std::function<void()>& whileShown) {
    QPointer<QWidget> guard(&form);
    QEventLoop loop;
    ModalEnd watcher(form, loop);
    QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    if (whileShown) QMetaObject::invokeMethod(&watcher, whileShown, Qt::QueuedConnection);
    if (form.isVisible()) loop.exec(QEventLoop::DialogExec);
    if (guard) {
        guard->removeEventFilter(&watcher);
        // Qt lets go of a modal window only when it is hidden while still modal: a window made modeless
        // while shown would block every other window of the program for good.
        if (guard->isVisible()) guard->hide();
        guard->setWindowModality(Qt::NonModal);
    }
}

void WidgetInteraction::beep() {
    note({Shown::Kind::Beep, {}, {}, {}, 0, {}});
    QApplication::beep();
}

}  // namespace oxl::ui
