#pragma once
// The list file: every row goes through WriteLines, which joins its cells with TAB, ends the row with
// CR LF and writes the bytes unchanged (Windows-1252 text).
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "o2klibdc_export.h"
#include "platform/compat/safefile.h"

namespace oxl::liblist {

inline const QByteArray kCrLf = QByteArrayLiteral("\r\n");

class O2KLIBDC_EXPORT ListFile {
public:
    ListFile() = default;
    ~ListFile() { close(); }  // what was written stays, as with any file closed
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;

    // A new file, or an existing one emptied; false (nothing open) when it cannot be created.
    bool open(const QString& path);
    bool isOpen() const { return file_ && file_->isOpen(); }
    QString path() const { return path_; }
    QString errorString() const { return error_; }
    // Closes the file; with deleteFile the file is removed. Closing a closed file does nothing.
    void close(bool deleteFile = false);

    // The text unchanged, no line end added: 0, or 1 when the write fails.
    int PrintLine(const QByteArray& text);
    // cells[0] .. cells[n-1] as one row. 2 when the run was cancelled (nothing written); 1 when the write
    // failed (the file is then closed and deleted); 0 otherwise.
    int WriteLines(const std::vector<QByteArray>& cells);
    // Writes what is buffered: 0, or 1 when the disk refuses it (the file is then closed and deleted).
    int flush();
    // The run's cancel flag, read before every row.
    const bool* cancelRequested = nullptr;

private:
    // Written beside the target and put in place at close: never through a planted link.
    std::unique_ptr<compat::SafeFileWriter> file_;
    QString path_, error_;
    qint64 rows_ = 0;
};

}  // namespace oxl::liblist
