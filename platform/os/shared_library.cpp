/*
 * Keeps at most one library loaded, taken from a folder fixed at construction, and hands out its
 * symbols. load() drops the earlier library first and fills library_ only once the new one has
 * loaded, so after a failure nothing is loaded and error_ holds the reason.
 */
#include "platform/os/shared_library.h"

#include <QFileInfo>

#include "platform/compat/paths.h"

namespace oxl::os {

SharedLibrary::SharedLibrary(QString pluginFolder) : folder_(std::move(pluginFolder)) {}

SharedLibrary::~SharedLibrary() {
    unload();
}

bool SharedLibrary::load(const QString& fileName) {
    unload();
    error_.clear();
    if (!compat::paths::isSafeComponent(fileName)) {
        error_ = QStringLiteral("Not a library name: %1").arg(fileName);
        return false;
    }
    const QString found = compat::paths::findNoCase(folder_, fileName);
    if (found.isEmpty() || !QFileInfo(found).isFile() || !compat::paths::isInside(folder_, found)) {
        error_ = QStringLiteral("File not found: %1").arg(fileName);
        return false;
    }
    auto library = std::make_unique<QLibrary>(QFileInfo(found).absoluteFilePath());
    if (!library->load()) {
        error_ = library->errorString();
        return false;
    }
    library_ = std::move(library);
    return true;
}

bool SharedLibrary::isLoaded() const {
    return library_ && library_->isLoaded();
}

QFunctionPointer SharedLibrary::resolve(const char* symbol) {
    return isLoaded() ? library_->resolve(symbol) : nullptr;
}

void SharedLibrary::unload() {
    // Destroying a QLibrary does not unload it, hence the explicit call before reset(). Function
    // pointers from resolve() must not be used after this.
    if (library_) library_->unload();
    library_.reset();
}

QString SharedLibrary::path() const {
    return library_ ? library_->fileName() : QString();
}

}  // namespace oxl::os
