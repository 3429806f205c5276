#pragma once
// The contract between the module host and the module libraries: the one public class of a module,
// the public methods of its main window, the drop record, and the factory the host creates classes with.
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "oxl_com_export.h"

class QWidget;

namespace oxl::os {
class Platform;
}

namespace oxl::com {

struct BwrSearchResult {  // drop record; field order as stored
    int32_t Status = 0;   // kind combined with 2 (also in project library) and 4 (used by the project)
    QString Name;
    QString Library;  // empty for the project library
    bool operator==(const BwrSearchResult&) const = default;
};

// A call the class does not support (SetDropData of a class without drop data).
class OXL_COM_EXPORT NotSupported : public std::runtime_error {
public:
    explicit NotSupported(const QString& what);
};

// Implemented by OXLPRJMAIN, SPICMAIN, SIMMAIN, THMMAIN, frmO32_LibBrowser, WIMPMAIN, LDCMAIN.
class OXL_COM_EXPORT ModuleMainWindow {
public:
    virtual ~ModuleMainWindow();
    virtual void AP_ExeCmd(const QString& sCommand) = 0;
    virtual void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd = {}) = 0;
    virtual void AP_SendCmd(const QString& Aname, const QString& sCommand) = 0;
    virtual void AP_SendCmdAll(const QString& sCommand) = 0;
    virtual void ShutDown() = 0;
    virtual QWidget& window() = 0;  // caption, window state, geometry, icon for the shared services
};

// The one public class of a module library.
class OXL_COM_EXPORT ModuleClass : public QObject {
    Q_OBJECT
public:
    explicit ModuleClass(QObject* parent = nullptr);
    ~ModuleClass() override;

    virtual QString className() const = 0;  // "clsOxlspced", "clsOxlbrwsr", ...
    virtual QString moduleKey() const = 0;  // "O2KSPCED", ...
    virtual void setSeverPath(const QString& folder);
    virtual QString severPath() const;
    virtual bool Load(int iMode) = 0;  // shows the module window; true when it is up
    // default: Load(iMode). The host calls through ModuleClass; a class that overrides one Load and is
    // called directly adds "using ModuleClass::Load;".
    virtual bool Load(int iMode, const QVariant& extra);
    virtual void NotifyMe(const QString& Aname, const QString& sCommand) = 0;
    virtual void SetDropData(const std::vector<BwrSearchResult>& m_DropData);  // default: throws NotSupported
    virtual void ShutDown();                                                   // default: nothing

signals:
    void NotifyServer(const QString& Aname, const QString& sCommand);
    void LoadDropData(const std::vector<BwrSearchResult>& m_DropResults);

private:
    QString severPath_;
};

// A module object held by shared_ptr whose last release never deletes it inside its own call or signal
// emission: the deleter hands it to deleteLater.
template <class T, class... Args>
std::shared_ptr<T> makeModule(Args&&... args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* p) { p->deleteLater(); });
}

using ModuleFactoryFn = std::function<std::shared_ptr<ModuleClass>(os::Platform&)>;

// The module key table's "create the class": one per process.
class OXL_COM_EXPORT ModuleFactory {
public:
    static ModuleFactory& instance();
    void registerClass(const QString& moduleKey, ModuleFactoryFn fn);  // replaces an earlier registration
    void unregisterClass(const QString& moduleKey);
    bool isRegistered(const QString& moduleKey) const;
    std::shared_ptr<ModuleClass> create(const QString& moduleKey) const;  // nullptr: cannot create

private:
    ModuleFactory() = default;
    std::vector<std::pair<QString, ModuleFactoryFn>> classes_;  // keyed by the upper-cased key
};

// The drop target's test: className() upper-cased equals "CLSOXL" + the key from its fourth character.
OXL_COM_EXPORT bool isClassOfKey(const ModuleClass& module, const QString& moduleKey);

}  // namespace oxl::com
