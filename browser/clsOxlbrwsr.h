#pragma once
// clsOxlbrwsr: the library browser module's one public class. It shows the browser window, passes it the
// main program's commands and drop records, and relays the window's requests and uploaded drop records.
#include <QPointer>
#include <memory>
#include <vector>

#include "o2kbrwsr_export.h"
#include "platform/com/module.h"

namespace oxl::os {
class Platform;
}

namespace oxl::browser {

struct BrowserState;
class frmO32_LibBrowser;

class O2KBRWSR_EXPORT clsOxlbrwsr : public com::ModuleClass {
    Q_OBJECT
public:
    explicit clsOxlbrwsr(os::Platform& platform);
    ~clsOxlbrwsr() override;

    QString className() const override { return QStringLiteral("clsOxlbrwsr"); }
    QString moduleKey() const override { return QStringLiteral("O2KBRWSR"); }
    void setSeverPath(const QString& folder) override;
    QString severPath() const override;
    using com::ModuleClass::Load;
    bool Load(int iMode) override;
    void NotifyMe(const QString& Aname, const QString& sCommand) override;
    void SetDropData(const std::vector<com::BwrSearchResult>& m_DropData) override;
    void ShutDown() override;

    BrowserState& state() { return *state_; }
    frmO32_LibBrowser* window() const;

private:
    std::unique_ptr<BrowserState> state_;
    QPointer<frmO32_LibBrowser> mw_LibBrowser;
};

// The factory the main program registers under "O2KBRWSR".
O2KBRWSR_EXPORT std::shared_ptr<com::ModuleClass> CreateBrowserModule(os::Platform& platform);

}  // namespace oxl::browser
