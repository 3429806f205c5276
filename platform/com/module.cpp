/*
 * Supplies the default behaviour of a module class and the table that creates modules by key. The
 * table stores keys upper-cased and upper-cases the key of each request, so callers may use either
 * case. Creation also needs a current platform, which is handed to the registered function.
 */
#include "platform/com/module.h"

#include "platform/os/platform.h"

namespace oxl::com {

NotSupported::NotSupported(const QString& what) : std::runtime_error(what.toStdString()) {}

ModuleMainWindow::~ModuleMainWindow() = default;

ModuleClass::ModuleClass(QObject* parent) : QObject(parent) {}
ModuleClass::~ModuleClass() = default;

void ModuleClass::setSeverPath(const QString& folder) {
    severPath_ = folder;
}
QString ModuleClass::severPath() const {
    return severPath_;
}
// The extra value is dropped; the one-argument Load of the derived class does the work.
bool ModuleClass::Load(int iMode, const QVariant&) {
    return Load(iMode);
}
void ModuleClass::SetDropData(const std::vector<BwrSearchResult>&) {
    throw NotSupported(
        QStringLiteral("Object doesn't support this property or method: %1.SetDropData").arg(className()));
}
void ModuleClass::ShutDown() {}

ModuleFactory& ModuleFactory::instance() {
    // The process's one class table, like the system's class registration.
    static ModuleFactory factory;
    return factory;
}

void ModuleFactory::registerClass(const QString& moduleKey, ModuleFactoryFn fn) {
    const QString key = moduleKey.toUpper();
    for (auto& [k, f] : classes_)
        if (k == key) {
            // Replacing in place keeps one entry per key.
            f = std::move(fn);
            return;
        }
    classes_.emplace_back(key, std::move(fn));
}

void ModuleFactory::unregisterClass(const QString& moduleKey) {
    const QString key = moduleKey.toUpper();
    std::erase_if(classes_, [&](const auto& e) { return e.first == key; });
}

bool ModuleFactory::isRegistered(const QString& moduleKey) const {
    const QString key = moduleKey.toUpper();
    for (const auto& e : classes_)
        if (e.first == key) return true;
    return false;
}

std::shared_ptr<ModuleClass> ModuleFactory::create(const QString& moduleKey) const {
    if (!os::Platform::hasCurrent()) return nullptr;
    const QString key = moduleKey.toUpper();
    // A key registered with an empty function gives nullptr, as an unknown key does.
    for (const auto& [k, fn] : classes_)
        if (k == key && fn) return fn(os::Platform::current());
    return nullptr;
}

bool isClassOfKey(const ModuleClass& module, const QString& moduleKey) {
    // For "O2KSPCED", mid(3) is "SPCED", so the class name must upper-case to "CLSOXLSPCED". The
    // first three characters of the key are not compared.
    return module.className().toUpper() == QStringLiteral("CLSOXL") + moduleKey.mid(3).toUpper();
}

}  // namespace oxl::com
