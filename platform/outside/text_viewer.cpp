/*
 * Shows text files in read-only tabs, one for each distinct path. A file name arrives either with
 * the load or in an NF command, and both routes end in openFile, which finds or adds the tab and
 * has it filled from disk. Entries in paths_ and tabs in the widget are added together, so one
 * index serves both. Read failures are written into the tab itself, which keeps the tab available
 * for a later reload.
 */
#include "platform/outside/text_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"

namespace oxl::outside {

TextViewerStandIn::TextViewerStandIn(QObject* parent)
    : OutsideModule(QStringLiteral("O2KSPCVR"), QStringLiteral("Text viewer"), parent) {}

TextViewerStandIn::~TextViewerStandIn() = default;

QString TextViewerStandIn::decodeText(const QByteArray& bytes) {
    return compat::decodeText(bytes);
}

// Until this has run tabs_ is null, which the accessors below allow for. The window is the parent
// of the widgets and deletes them.
void TextViewerStandIn::buildWindow(StandInWindow& window) {
    tabs_ = new QTabWidget(&window);
    tabs_->setObjectName(QStringLiteral("tabs"));
    // The file is what this window is for: room for a page of text, not two lines beside the journals.
    const QFontMetrics fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    tabs_->setMinimumSize(fixed.horizontalAdvance(QLatin1Char('x')) * 60, fixed.lineSpacing() * 20);
    window.content().addWidget(tabs_);
    // Only the width is raised, to at least 90 characters; the height of 0 leaves the hint's
    // height as it is.
    window.resize(window.sizeHint().expandedTo(QSize(fixed.horizontalAdvance(QLatin1Char('x')) * 90, 0)));
    auto* reloadButton = new QPushButton(QStringLiteral("Reload"), &window);
    reloadButton->setObjectName(QStringLiteral("reload"));
    window.buttons().addWidget(reloadButton);
    connect(reloadButton, &QPushButton::clicked, this, [this] { reload(); });
}

void TextViewerStandIn::loaded(int, const QVariant& extra) {
    const QString file = extra.toString();
    if (!file.isEmpty()) openFile(file);
}

// Returning true marks the verb as handled, even when NF carries no path.
bool TextViewerStandIn::handleVerb(const QString& verb, const CommandFields& command) {
    if (verb != u"NF") return false;
    // Takes everything after the second comma, so O2KSPCVR,NF,/a,b.out gives /a,b.out.
    const QString path = command.afterComma(2);
    if (!path.isEmpty()) openFile(path);
    return true;
}

void TextViewerStandIn::openFile(const QString& path) {
    // A command can come before any load; the window has to be built before a tab can be added.
    if (!tabs_) core_.load(0);
    // Paths are compared exactly as given, so another spelling of the same file gets its own tab.
    int tab = static_cast<int>(paths_.indexOf(path));
    if (tab < 0) {
        // Created without a parent because addTab hands it over to the tab widget.
        auto* view = new QPlainTextEdit;
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        paths_ << path;
        tab = tabs_->addTab(view, path);
    }
    // Filled for an existing tab too, so naming a file again also rereads it.
    fill(tab);
    tabs_->setCurrentIndex(tab);
}

void TextViewerStandIn::fill(int tab) {
    auto* view = qobject_cast<QPlainTextEdit*>(tabs_->widget(tab));
    if (!view) return;
    QString path = compat::paths::fromStored(paths_[tab]);
    // The exact path wins; the search that ignores letter case runs only when nothing exists
    // there.
    if (!QFileInfo::exists(path)) {
        const QString found = compat::paths::resolvePathNoCase(path);
        if (!found.isEmpty()) path = found;
    }
    QFile file(path);
    // A directory fails this test as well and gets the same message, which quotes the path as it
    // was given.
    if (!QFileInfo(path).isFile()) {
        view->setPlainText(QStringLiteral("Cannot read %1: File not found").arg(paths_[tab]));
        return;
    }
    QByteArray bytes;
    QString error;
    // The bound is 64 << 20, or 67108864 bytes; if the read fails, the error text takes the place
    // of the contents.
    if (!compat::ReadFileBounded(file.fileName(), qint64(64) << 20, bytes, &error)) {
        view->setPlainText(QStringLiteral("Cannot read %1: %2").arg(paths_[tab], error));
        return;
    }
    view->setPlainText(decodeText(bytes));
}

// Rereads the current tab only, and does nothing before the window is built or while it has no
// tab.
void TextViewerStandIn::reload() {
    if (tabs_ && tabs_->currentIndex() >= 0) fill(tabs_->currentIndex());
}

int TextViewerStandIn::tabCount() const {
    return tabs_ ? tabs_->count() : 0;
}

QString TextViewerStandIn::tabPath(int i) const {
    return i >= 0 && i < paths_.size() ? paths_[i] : QString();
}

QString TextViewerStandIn::tabText(int i) const {
    // QTabWidget gives null for an index out of range and the cast passes null on, so a bad index
    // yields an empty string.
    auto* view = tabs_ ? qobject_cast<QPlainTextEdit*>(tabs_->widget(i)) : nullptr;
    return view ? view->toPlainText() : QString();
}

int TextViewerStandIn::currentTab() const {
    return tabs_ ? tabs_->currentIndex() : -1;
}

}  // namespace oxl::outside
