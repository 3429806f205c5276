#pragma once
// Windows-1252 texts: every 8-bit text of the suite's files, settings, kernel records and engine calls.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "oxl_compat_export.h"

namespace oxl::compat {

// Every byte has one character; the five bytes Windows-1252 leaves undefined map to U+0081 ... U+009D,
// so any byte sequence survives fromAnsi/toAnsi unchanged.
OXL_COMPAT_EXPORT QString fromAnsi(QByteArrayView bytes);
// A character without a byte becomes '?' and sets *lossy.
OXL_COMPAT_EXPORT QByteArray toAnsi(QStringView text, bool* lossy = nullptr);
// The characters of text that have no byte, each once in the order met: what toAnsi would lose.
OXL_COMPAT_EXPORT QString charactersWithoutByte(QStringView text);

// The field separator of part, symbol and library texts: the character of byte 0x80.
constexpr char16_t AnsiChar128 = u'\u20AC';

}  // namespace oxl::compat
