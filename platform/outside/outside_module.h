#pragma once
// The common stand-in of an outside module: a small window titled with the module's name, its key and
// "(stand-in)", which publishes its state slot, journals every command it receives, acts on its own key
// or "All", lists drop records and raises "SHUTDOWN" once when it closes. Every stand-in class (plain,
// page viewer, waveform viewer) carries one StandInCore and adds its own behaviour through the hooks.
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "oxl_outside_export.h"
#include "platform/com/module.h"

class QLabel;
class QListWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace oxl::outside {

struct JournalEntry {
    QDateTime time;
    QString aname;
    QString command;
};

// A command split at "," with the field rules of the modules (quotes are ordinary characters).
struct CommandFields {
    QStringList fields;  // 1-based through field()
    QString field(int i) const { return i >= 1 && i <= fields.size() ? fields[i - 1] : QString(); }
    int count() const { return static_cast<int>(fields.size()); }
    // Everything after the n-th comma ("" when there are fewer commas): a path may contain commas.
    QString text;
    QString afterComma(int n) const;
};
OXL_OUTSIDE_EXPORT CommandFields splitCommand(const QString& command);

class OXL_OUTSIDE_EXPORT StandInWindow : public QWidget {
    Q_OBJECT
public:
    explicit StandInWindow(QWidget* parent = nullptr);
    ~StandInWindow() override;

    QLabel& heading() { return *heading_; }  // what the window is
    QLabel& info() { return *info_; }
    QListWidget& records() { return *records_; }
    QListWidget& journalList() { return *journal_; }
    QVBoxLayout& content() { return *content_; }  // where a stand-in puts its own widgets
    QHBoxLayout& buttons() { return *buttons_; }

    std::function<bool()> closeRequested;  // false keeps the window open
    std::function<void()> closed;
    std::function<void()> stateChanged;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* heading_ = nullptr;
    QLabel* info_ = nullptr;
    QListWidget* records_ = nullptr;
    QListWidget* journal_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
};

// What a stand-in adds to the common behaviour.
class OXL_OUTSIDE_EXPORT StandInBehaviour {
public:
    virtual ~StandInBehaviour();
    virtual void buildWindow(StandInWindow& window);
    // Called by every Load after the window is shown, with the second argument when there is one.
    virtual void loaded(int iMode, const QVariant& extra);
    // A verb of a command addressed to this module, after the common verbs; true when handled.
    virtual bool handleVerb(const QString& verb, const CommandFields& command);
    virtual void dropDataReceived();
    // The user closes the window; false keeps it open (the waveform viewer asks the main program).
    virtual bool allowUserClose();
    // "LZ": caption texts read again.
    virtual void relabel();
    // The window has closed: the program a stand-in plays would end here, so what it holds goes.
    virtual void closed();
};

class OXL_OUTSIDE_EXPORT StandInCore {
public:
    StandInCore(com::ModuleClass& owner, StandInBehaviour& behaviour, QString key, QString moduleName);
    ~StandInCore();
    StandInCore(const StandInCore&) = delete;
    StandInCore& operator=(const StandInCore&) = delete;

    bool load(int iMode, const QVariant& extra = {});
    void notifyMe(const QString& aname, const QString& command);
    void setDropData(const std::vector<com::BwrSearchResult>& records);
    void shutDown();  // closes at once ("EX", ShutDown): no question asked

    const QString& key() const { return key_; }
    const QString& moduleName() const { return name_; }
    QString className() const;  // "clsOxl" + the key from its fourth character, lower case
    QString caption() const;    // "<name> - <key> (stand-in)"
    bool isOpen() const { return open_; }
    StandInWindow* window() const { return window_.get(); }
    const std::vector<JournalEntry>& journal() const { return journal_; }
    const std::vector<com::BwrSearchResult>& dropRecords() const { return drops_; }
    int helpFlag() const { return helpFlag_; }
    int shutdownCount() const { return shutdownCount_; }  // "SHUTDOWN" raised over the object's life
    int windowStateNumber() const;                        // 0 normal, 1 minimised, 2 maximised
    QString stateText() const;                            // what the slot holds while open

    void setInfo(const QString& text);
    void publishState();
    // Raises NotifyServer(<key>, command) on the owner.
    void send(const QString& command);
    // A message box through the interaction service, counted as an open dialog; an "EX" that arrives
    // meanwhile closes the window afterwards.
    int message(const QString& text, int style);

private:
    void finishClose();
    void ensureWindow();

    com::ModuleClass& owner_;
    StandInBehaviour& behaviour_;
    QString key_, name_;
    std::unique_ptr<StandInWindow> window_;
    std::vector<JournalEntry> journal_;
    std::vector<com::BwrSearchResult> drops_;
    bool open_ = false;
    bool forcing_ = false;
    bool shutdownRaised_ = false;
    bool exitPending_ = false;
    int dialogCount_ = 0;
    int helpFlag_ = 0;
    int shutdownCount_ = 0;
};

// The plain stand-in: the common behaviour and nothing else; the stand-ins with extra behaviour derive
// from it.
class OXL_OUTSIDE_EXPORT OutsideModule : public com::ModuleClass, protected StandInBehaviour {
    Q_OBJECT
public:
    OutsideModule(const QString& key, const QString& moduleName, QObject* parent = nullptr);
    ~OutsideModule() override;

    QString className() const override { return core_.className(); }
    QString moduleKey() const override { return core_.key(); }
    bool Load(int iMode) override { return core_.load(iMode); }
    bool Load(int iMode, const QVariant& extra) override { return core_.load(iMode, extra); }
    void NotifyMe(const QString& Aname, const QString& sCommand) override { core_.notifyMe(Aname, sCommand); }
    void SetDropData(const std::vector<com::BwrSearchResult>& m_DropData) override {
        core_.setDropData(m_DropData);
    }
    void ShutDown() override { core_.shutDown(); }

    StandInCore& core() { return core_; }
    const StandInCore& core() const { return core_; }

protected:
    StandInCore core_;
};

// The names of the current circuit and page of the open project ("" when none).
OXL_OUTSIDE_EXPORT QString currentCircuitName();
OXL_OUTSIDE_EXPORT QString currentPageName();

}  // namespace oxl::outside
