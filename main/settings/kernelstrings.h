#pragma once
// Shared kernel strings as texts (internal to the settings store).
#include <QFile>
#include <QString>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::main::detail {

inline void SetKernelString(const char* name, const QString& value) {
    E_SetString(name, compat::toAnsi(value).constData());
}

// A path as the file system's own bytes.
inline void SetKernelPath(const char* name, const QString& path) {
    E_SetString(name, QFile::encodeName(path).constData());
}

inline QString GetKernelString(const char* name) {
    const char* p = E_GetString(name);
    return p ? compat::fromAnsi(QByteArrayView(p)) : QString();
}

}  // namespace oxl::main::detail
