/*
 * Writes the rows of a list through a safe file writer and keeps the last error text. Nothing can
 * be written before open succeeds, and close decides whether the result is committed or dropped. A
 * row or flush that fails closes the file at once, so later calls return 1.
 */
#include "liblist/engine/list_file.h"

#include <QFile>
#include <QFileInfo>

namespace oxl::liblist {

bool ListFile::open(const QString& path) {
    close();
    path_ = path;
    error_.clear();
    rows_ = 0;
    file_ = std::make_unique<compat::SafeFileWriter>(path);
    if (!file_->open()) {
        error_ = file_->error();
        file_.reset();
        return false;
    }
    return true;
}

void ListFile::close(bool deleteFile) {
    if (!isOpen()) return;
    if (deleteFile) {
        file_->cancel();
        // Cancelling drops the new text; a plain file already at the path is removed as well, but
        // a link is left alone.
        if (QFileInfo(path_).isFile() && !QFileInfo(path_).isSymLink()) QFile::remove(path_);
    } else if (!file_->commit()) {
        error_ = file_->error();
    }
    file_.reset();
}

int ListFile::PrintLine(const QByteArray& text) {
    if (!isOpen()) return 1;
    if (!file_->write(text)) {
        error_ = file_->error();
        return 1;
    }
    return 0;
}

int ListFile::flush() {
    if (!isOpen()) return 1;
    if (!file_->flush()) {
        error_ = file_->error();
        close(true);  // as a row that could not be written
        return 1;
    }
    return 0;
}

int ListFile::WriteLines(const std::vector<QByteArray>& cells) {
    // Tested before the row is built, so a cancelled run never leaves half a row.
    if (cancelRequested && *cancelRequested) return 2;
    QByteArray text;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += '\t';
        text += cells[i];
    }
    text += kCrLf;
    const int status = PrintLine(text);
    if (status != 0) {
        // Also the buffered bytes count: a disk that is full shows at the flush.
        close(true);
        return status;
    }
    ++rows_;
    return 0;
}

}  // namespace oxl::liblist
