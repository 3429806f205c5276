#pragma once
// Text files written elsewhere (an editor, another tool) may be UTF-8: their bytes are UTF-8 when they are
// valid UTF-8 and hold a byte beyond ASCII, otherwise they are Windows-1252 as the suite's own files are.
#include <QByteArrayView>
#include <QString>

#include "oxl_compat_export.h"

namespace oxl::compat {

OXL_COMPAT_EXPORT bool isUtf8BeyondAscii(QByteArrayView bytes);

// The same test over a file read in pieces: a letter may be cut between two pieces.
class OXL_COMPAT_EXPORT Utf8Scan {
public:
    void feed(QByteArrayView bytes);
    bool utf8BeyondAscii() const { return beyondAscii_ && !invalid_ && pending_ == 0; }

private:
    int pending_ = 0;                         // continuation bytes still due
    unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next one (narrower after some lead bytes)
    bool beyondAscii_ = false, invalid_ = false;
};

// The text of such a file: UTF-8 or Windows-1252 by isUtf8BeyondAscii of the same bytes.
OXL_COMPAT_EXPORT QString decodeText(QByteArrayView bytes);

}  // namespace oxl::compat
