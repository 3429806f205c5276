/*
 * Runs a small window that plays the part of an absent module. Loading builds the window on first
 * use, shows it and publishes its state. Incoming commands are journalled first, then checked for
 * their target, and the verbs that the core doesn't know go to the behaviour hooks. Closing by the
 * user or by command meets in finishClose, which empties the state slot before it raises
 * "SHUTDOWN". Open dialogs are counted, and an exit command waits until the count is back at zero.
 */
#include "platform/outside/outside_module.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/os/memory.h"
#include "platform/os/platform.h"
#include "platform/shr/tokenizer.h"
#include "platform/ui/interaction.h"

namespace oxl::outside {

// Walks from comma to comma and returns the rest uncut: for "K,V,a,b" and n = 2 the commas at 1
// and 3 are passed and "a,b" comes back. With n = 0 the position stays -1, so the whole text is
// returned.
QString CommandFields::afterComma(int n) const {
    qsizetype pos = -1;
    for (int i = 0; i < n; ++i) {
        pos = text.indexOf(QLatin1Char(','), pos + 1);
        if (pos < 0) return {};
    }
    return text.mid(pos + 1);
}

CommandFields splitCommand(const QString& command) {
    shr::CommandTokenizer t;
    t.Parse(command, u",");
    CommandFields f;
    // The unsplit text is kept beside the fields because afterComma searches it.
    f.text = command;
    for (int i = 1; i <= t.Count(); ++i) f.fields << t.Token(i);
    return f;
}

// A current circuit of 0 means there is none; that case and a null name both give an empty string.
QString currentCircuitName() {
    const int32_t circuit = DB_CurHier();
    if (circuit == 0) return {};
    const char* name = O_GetName(OM_Object(DB_HierarchyMap(), circuit));
    return name ? compat::fromAnsi(name) : QString();
}

QString currentPageName() {
    const int32_t page = DB_CurPage();
    if (page == 0) return {};
    const char* name = O_GetName(DB_Page(page));
    return name ? compat::fromAnsi(name) : QString();
}

// ---------------------------------------------------------------------------------------------------------

StandInWindow::StandInWindow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setWordWrap(true);
    layout->addWidget(heading_);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("info"));
    info_->setWordWrap(true);
    layout->addWidget(info_);
    // Both inner layouts start empty, for buildWindow to fill; the stretch of 1 gives content_ the
    // spare height.
    content_ = new QVBoxLayout;
    layout->addLayout(content_, 1);
    buttons_ = new QHBoxLayout;
    layout->addLayout(buttons_);
    layout->addWidget(new QLabel(QStringLiteral("Drop records received:"), this));
    records_ = new QListWidget(this);
    records_->setObjectName(QStringLiteral("records"));
    records_->setMaximumHeight(90);
    layout->addWidget(records_);
    layout->addWidget(new QLabel(QStringLiteral("Commands received:"), this));
    journal_ = new QListWidget(this);
    journal_->setObjectName(QStringLiteral("journal"));
    journal_->setMaximumHeight(120);
    layout->addWidget(journal_);
    resize(480, 360);
}

StandInWindow::~StandInWindow() = default;

// A refusal from closeRequested stops here, so closed runs only for a close that goes through.
// Without a closeRequested callback the window simply closes.
void StandInWindow::closeEvent(QCloseEvent* event) {
    if (closeRequested && !closeRequested()) {
        event->ignore();
        return;
    }
    event->accept();
    if (closed) closed();
}

void StandInWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && stateChanged) stateChanged();
}

// ---------------------------------------------------------------------------------------------------------

StandInBehaviour::~StandInBehaviour() = default;
void StandInBehaviour::buildWindow(StandInWindow&) {}
void StandInBehaviour::loaded(int, const QVariant&) {}
bool StandInBehaviour::handleVerb(const QString&, const CommandFields&) {
    return false;
}
void StandInBehaviour::dropDataReceived() {}
bool StandInBehaviour::allowUserClose() {
    return true;
}
void StandInBehaviour::relabel() {}
void StandInBehaviour::closed() {}

// ---------------------------------------------------------------------------------------------------------

StandInCore::StandInCore(com::ModuleClass& owner, StandInBehaviour& behaviour, QString key,
                         QString moduleName)
    : owner_(owner), behaviour_(behaviour), key_(std::move(key)), name_(std::move(moduleName)) {}

StandInCore::~StandInCore() {
    // The window goes with the object; its slot must not claim a running module afterwards. No event is
    // raised from here: the object is already being taken apart.
    if (open_) E_SetString(compat::toAnsi(key_).constData(), "");
    // The callbacks capture this core, and members declared after window_ are already destroyed
    // when the window goes. Clearing them keeps a late window event from calling back into the
    // core.
    if (window_) {
        window_->closeRequested = nullptr;
        window_->closed = nullptr;
        window_->stateChanged = nullptr;
    }
}

// The first three characters are dropped: "OXLABC" gives "clsOxlabc".
QString StandInCore::className() const {
    return QStringLiteral("clsOxl") + key_.mid(3).toLower();
}

QString StandInCore::caption() const {
    return name_ + QStringLiteral(" - ") + key_ + QStringLiteral(" (stand-in)");
}

// The window is built once and kept after a close, so a later load shows the same one with its
// lists intact. Calls such as setInfo may create it before any load; it then stays hidden.
void StandInCore::ensureWindow() {
    if (window_) return;
    window_ = std::make_unique<StandInWindow>();
    window_->setObjectName(key_);
    window_->setWindowTitle(caption());
    // The user learns what this window is: the real module lies outside the suite.
    window_->heading().setText(
        QStringLiteral("<b>%1</b> (%2) is an outside module that is not installed here; "
                       "this stand-in shows what the suite sends it.")
            .arg(name_.toHtmlEscaped(), key_));
    // A forced close is tested first, so allowUserClose, which may ask a question, isn't called
    // for it.
    window_->closeRequested = [this] { return forcing_ || behaviour_.allowUserClose(); };
    window_->closed = [this] { finishClose(); };
    window_->stateChanged = [this] {
        if (open_) publishState();
    };
    // Comes last, so the hook finds the title, heading and callbacks in place and can change them.
    behaviour_.buildWindow(*window_);
}

// Reopening after a close resets the flags, which lets the next close raise "SHUTDOWN" again. On a
// window that is already open only the display mode changes. The state is published before the
// loaded hook runs.
bool StandInCore::load(int iMode, const QVariant& extra) {
    ensureWindow();
    if (!open_) {
        open_ = true;
        shutdownRaised_ = false;
        exitPending_ = false;
    }
    switch (iMode) {
        case 1:
            window_->showMinimized();
            break;
        case 2:
            window_->showMaximized();
            break;
        default:
            window_->showNormal();
            break;
    }
    publishState();
    behaviour_.loaded(iMode, extra);
    return window_->isVisible();
}

// Minimised is tested first because a maximised window that is minimised can carry both states; it
// counts as 1.
int StandInCore::windowStateNumber() const {
    if (!window_) return 0;
    if (window_->isMinimized()) return 1;
    if (window_->isMaximized()) return 2;
    return 0;
}

QString StandInCore::stateText() const {
    const QString caption = window_ ? window_->windowTitle() : this->caption();
    return caption + QLatin1Char(',') + compat::Str(double(windowStateNumber())) + QLatin1Char(',') +
           compat::Str(0.0) + QLatin1Char(',') + compat::Str(double(dialogCount_ > 0 ? -1 : 0)) +
           QLatin1Char(',') + compat::Str(double(dialogCount_));
}

// A closed module publishes an empty string, which is how the slot tells closed from open.
void StandInCore::publishState() {
    const QByteArray name = compat::toAnsi(key_);
    E_SetString(name.constData(), open_ ? compat::toAnsi(stateText()).constData() : "");
}

void StandInCore::setInfo(const QString& text) {
    ensureWindow();
    window_->info().setText(text);
}

void StandInCore::send(const QString& command) {
    emit owner_.NotifyServer(key_, command);
}

// Commands meant for other modules are journalled too, since the target is checked only
// afterwards. The target is compared without regard to case, the verbs exactly.
void StandInCore::notifyMe(const QString& aname, const QString& command) {
    if (command.isEmpty()) return;
    const QDateTime now =
        os::Platform::hasCurrent() ? os::Platform::current().now() : QDateTime::currentDateTime();
    // The journal keeps the latest commands only: a session of thousands of runs would otherwise grow it
    // for as long as the program lives.
    constexpr size_t kKept = 500;
    // At 500 entries the oldest one goes, leaving 499, and the new entry makes it 500 again.
    if (journal_.size() >= kKept) journal_.erase(journal_.begin(), journal_.end() - (kKept - 1));
    journal_.push_back({now, aname, command});
    if (window_) {
        QListWidget& list = window_->journalList();
        while (list.count() >= int(kKept)) delete list.takeItem(0);
        list.addItem(now.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ") + aname +
                     QStringLiteral("  ") + command);
    }

    const CommandFields f = splitCommand(command);
    const QString target = f.field(1);
    if (target.compare(key_, Qt::CaseInsensitive) != 0 && target.compare(u"All", Qt::CaseInsensitive) != 0)
        return;
    const QString verb = f.field(2);
    // Handled ahead of the open check because shutDown itself ignores a closed module. While a
    // dialog is open the exit is only noted, and message() carries it out.
    if (verb == u"EX") {
        if (dialogCount_ > 0)
            exitPending_ = true;  // closes when the dialog is answered
        else
            shutDown();
        return;
    }
    // A closed module still passes its verbs to the behaviour, but here even "MN" or "LZ" goes
    // there, as the core has no open window to act on.
    if (!open_ || !window_) {
        behaviour_.handleVerb(verb, f);
        return;
    }
    if (verb == u"MN") {
        window_->showMinimized();
        publishState();
    } else if (verb == u"DF") {
        window_->showNormal();
        publishState();
    } else if (verb == u"LZ") {
        window_->setWindowTitle(caption());
        // The user learns what this window is: the real module lies outside the suite.
        window_->heading().setText(
            QStringLiteral("<b>%1</b> (%2) is an outside module that is not installed here; "
                           "this stand-in shows what the suite sends it.")
                .arg(name_.toHtmlEscaped(), key_));
        // Runs after the standard title is restored and before the state is published, so a title
        // set by the hook reaches the slot.
        behaviour_.relabel();
        publishState();
    } else if (verb == u"AH") {
        helpFlag_ = compat::Nearest(compat::Val(f.field(3)));
    } else {
        behaviour_.handleVerb(verb, f);
    }
}

// Each call replaces the earlier records. They are stored before the hook runs, so it can read
// them through dropRecords(). Name and library are filled in by one arg call, so a "%3" inside a
// name isn't taken for a placeholder. An empty library is listed as "(project)".
void StandInCore::setDropData(const std::vector<com::BwrSearchResult>& records) {
    drops_ = records;
    ensureWindow();
    window_->records().clear();
    for (const auto& r : drops_)
        window_->records().addItem(
            QStringLiteral("%1  %2  %3")
                .arg(r.Status)
                .arg(r.Name, r.Library.isEmpty() ? QStringLiteral("(project)") : r.Library));
    behaviour_.dropDataReceived();
}

// forcing_ is set only around close(), so later closes by the user are asked about again. The
// close event normally runs finishClose before close() returns.
void StandInCore::shutDown() {
    if (!open_ || !window_) return;
    forcing_ = true;
    window_->close();
    forcing_ = false;
    if (open_) finishClose();  // a window that was never shown gets no close event
}

// Both the close event and shutDown can lead here; the open_ test lets only the first one through.
// open_ is cleared before publishing so that the slot is emptied, and "SHUTDOWN" goes out last,
// when receivers already see a closed module.
void StandInCore::finishClose() {
    if (!open_) return;
    open_ = false;
    exitPending_ = false;
    publishState();
    behaviour_.closed();
    // A viewer closed after a large result (a stopped long transient's millions of points, read and drawn in
    // many small blocks) leaves hundreds of MB free inside the heap, which the allocator would keep: give
    // them back to the system now.
    os::ReturnFreedMemory();
    if (shutdownRaised_) return;
    shutdownRaised_ = true;
    ++shutdownCount_;
    send(QStringLiteral("SHUTDOWN"));
}

// Returns the answer as a number. Without a current platform no box is shown and the result is OK.
int StandInCore::message(const QString& text, int style) {
    struct Counted {  // the dialog count comes down on every exit path
        StandInCore& core;
        explicit Counted(StandInCore& c) : core(c) {
            ++core.dialogCount_;
            core.publishState();
        }
        ~Counted() {
            --core.dialogCount_;
            core.publishState();
        }
    };
    ui::Answer answer = ui::Answer::OK;
    {
        // The inner block ends the count before the pending exit is checked. With two dialogs
        // nested, the first answer brings the count from 2 to 1 and the exit waits; the second
        // brings it to 0 and the window closes.
        Counted counted(*this);
        if (os::Platform::hasCurrent())
            answer = os::Platform::current().interaction().msgBox(text, style, caption());
    }
    if (exitPending_ && dialogCount_ == 0) {
        exitPending_ = false;
        shutDown();
    }
    return static_cast<int>(answer);
}

// ---------------------------------------------------------------------------------------------------------

OutsideModule::OutsideModule(const QString& key, const QString& moduleName, QObject* parent)
    : com::ModuleClass(parent), core_(*this, *this, key, moduleName) {}

// Members are destroyed before base classes, so core_ goes while the ModuleClass and
// StandInBehaviour it refers to still exist.
OutsideModule::~OutsideModule() = default;

}  // namespace oxl::outside
