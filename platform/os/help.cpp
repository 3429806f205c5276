/*
 * Finds the HTML page that stands for a help file and a context number, and shows it in one
 * reusable QTextBrowser window. CallWinHelp turns a numeric command into a call on a HelpService;
 * in HtmlHelpService, topic and contents requests both go through show(), which looks up the
 * folder and then the page before it touches the window. A position macro stores a rectangle that
 * later calls of show() apply, so it may arrive before there is a window.
 */
#include "platform/os/help.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>

#include "platform/compat/paths.h"

namespace oxl::os {

// Only the last extension is replaced: "MANUAL.HLP" looks for "MANUAL.help" and "a.b.hlp" for
// "a.b.help", without regard to case. A name with no folder part is searched for in the current
// directory.
QString helpFolderOf(const QString& helpFile) {
    if (helpFile.trimmed().isEmpty()) return {};
    const QString path = compat::paths::fromStored(helpFile.trimmed());
    const QString folder = compat::paths::folderOf(path);
    const QString name = compat::paths::fileName(path);
    // A dot at position 0 starts the name rather than an extension, so such a name is kept whole.
    const int dot = name.lastIndexOf('.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString found = compat::paths::findNoCase(folder.isEmpty() ? QStringLiteral(".") : folder,
                                                    base + QStringLiteral(".help"));
    // A plain file with the matching name does not count, since the pages are looked up inside it.
    if (found.isEmpty() || !QFileInfo(found).isDir()) return {};
    return found;
}

// A context without a page of its own falls back to the contents page, so an empty result means
// that neither was found.
QString helpPageOf(const QString& helpFolder, int32_t context) {
    if (helpFolder.isEmpty()) return {};
    if (context != 0) {
        const QString topic = compat::paths::findNoCase(helpFolder, QString::number(context) + ".html");
        if (!topic.isEmpty()) return topic;
    }
    return compat::paths::findNoCase(helpFolder, QStringLiteral("index.html"));
}

// The fifth number and the quoted name must be present for a match, but their values are not used.
// On a 1920 x 1080 area at the origin, (512, 256, 512, 512) gives x 960, y 270, width 960 and
// height 540.
std::optional<QRect> parsePositionMacro(const QString& macro, const QRect& workArea) {
    static const QRegularExpression re(
        QString::fromLatin1(
            R"re(^\s*PositionWindow\s*\(\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*,)re"
            R"re(\s*(-?\d+)\s*,\s*"([^"]*)"\s*\)\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(macro);
    if (!m.hasMatch()) return std::nullopt;
    // Limits numbers to the grid; one too large for int makes toInt return 0 and so lands at 0,
    // not at 1023.
    auto grid = [&](int i) { return std::clamp(m.captured(i).toInt(), 0, 1023); };
    auto across = [&](int v) { return static_cast<int>(static_cast<qint64>(v) * workArea.width() / 1024); };
    auto down = [&](int v) { return static_cast<int>(static_cast<qint64>(v) * workArea.height() / 1024); };
    return QRect(workArea.left() + across(grid(1)), workArea.top() + down(grid(2)), across(grid(3)),
                 down(grid(4)));
}

namespace {

// Gives the window the outer frame `frame`: its own area starts below the title bar, so that a frame at the
// top of the screen keeps its bar on it. The bar's height is the frame's top edge once the window manager has
// reported it; before that Qt knows no frame, or a border alone, and the style's title height stands in.
void setFrame(QWidget& w, const QRect& frame) {
    const int drawn = w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w);
    const int reported = w.geometry().top() - w.frameGeometry().top();
    // With a style height of 30, a reported 28 is used, while a reported 0 or 4 gives 30. The cap
    // leaves a window at least one pixel high when the frame is lower than its title bar.
    const int title = std::min(reported >= drawn / 2 ? reported : drawn, std::max(0, frame.height() - 1));
    w.setGeometry(frame.adjusted(0, title, 0, 0));
}

}  // namespace

bool CallWinHelp(HelpService& help, QWidget* owner, const QString& helpFile, int command, int32_t data,
                 const QString& text) {
    switch (command) {
        case 1:
            return help.showTopic(owner, helpFile, data);
        // Quit and macro calls answer true whatever they did, because the service methods behind
        // them return nothing.
        case 2:
            help.quit(owner, helpFile);
            return true;
        case 3:
        case 0x101:
            return help.showContents(owner, helpFile);
        case 0x102:
            help.runMacro(owner, helpFile, text);
            return true;
        default:
            return false;
    }
}

HtmlHelpService::HtmlHelpService(std::function<QRect()> workArea) : workArea_(std::move(workArea)) {}

HtmlHelpService::~HtmlHelpService() {
    // A modal parent may already have destroyed the browser; the QPointer is then null and the
    // delete does nothing.
    delete browser_.data();
}

QTextBrowser* HtmlHelpService::window() const {
    return browser_.data();
}

QString HtmlHelpService::shownFile() const {
    return browser_ && browser_->isVisible() ? shownFile_ : QString();
}

bool HtmlHelpService::show(QWidget* owner, const QString& helpFile, int32_t context) {
    // Resolved first, so that a failed request leaves an open help window and its page as they
    // were.
    const QString page = helpPageOf(helpFolderOf(helpFile), context);
    if (page.isEmpty()) return false;
    if (!browser_) {
        browser_ = new QTextBrowser();
        browser_->setObjectName(QStringLiteral("HelpWindow"));
        browser_->setAttribute(Qt::WA_DeleteOnClose, false);
        browser_->setOpenExternalLinks(false);
        browser_->resize(480, 640);
    }
    // Asked from a modal window (a print preview), the help stands over it and takes the user's input:
    // a window of the modal one is not blocked by it. Otherwise it is a window of its own.
    QWidget* modal = QApplication::activeModalWidget();
    // Keeps the browser from being made its own parent.
    if (modal == browser_) modal = nullptr;
    if (browser_->parentWidget() != modal) {
        // setParent hides the widget and can move it, so the geometry is put back here and show()
        // below makes it visible again.
        const QRect kept = browser_->geometry();
        browser_->setParent(modal, Qt::Window);
        browser_->setGeometry(kept);
    }
    browser_->setSource(QUrl::fromLocalFile(page));
    // The title belongs to the loaded page, so it can only be read after setSource.
    browser_->setWindowTitle(browser_->documentTitle().isEmpty() ? QFileInfo(helpFile).completeBaseName()
                                                                 : browser_->documentTitle());
    // A stored placement wins over the owner and is applied again on each request; with neither,
    // the window stays where it is.
    if (placement_)
        setFrame(*browser_, *placement_);
    else if (owner)
        browser_->move(owner->frameGeometry().topLeft() + QPoint(40, 40));
    shownFile_ = helpFile;
    browser_->show();
    browser_->raise();
    return true;
}

bool HtmlHelpService::showTopic(QWidget* owner, const QString& helpFile, int32_t context) {
    return show(owner, helpFile, context);
}

bool HtmlHelpService::showContents(QWidget* owner, const QString& helpFile) {
    return show(owner, helpFile, 0);
}

void HtmlHelpService::runMacro(QWidget*, const QString&, const QString& macro) {
    const auto rect = parsePositionMacro(macro, workArea_ ? workArea_() : QRect());
    if (!rect) return;
    // Kept even when no window is open, and replaced only by another position macro.
    placement_ = rect;
    if (browser_ && browser_->isVisible()) setFrame(*browser_, *rect);
}

void HtmlHelpService::quit(QWidget*, const QString& helpFile) {
    if (!browser_ || !browser_->isVisible()) return;
    // Both names go through the same conversion before comparing, so a quit for a different help
    // file leaves the window open.
    if (!compat::paths::sameName(compat::paths::fromStored(helpFile.trimmed()),
                                 compat::paths::fromStored(shownFile_.trimmed())))
        return;
    browser_->hide();
    shownFile_.clear();
}

}  // namespace oxl::os
