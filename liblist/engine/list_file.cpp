#include "liblist/engine/list_file.h"

namespace oxl::liblist {

bool ListFile::open(const QString& path) {
    close();
    path_ = path;
    error_.clear();
    rows_ = 0;
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

void ListFile::close(bool deleteFile) {
    if (!file_.isOpen()) return;
    file_.close();
    if (deleteFile) file_.remove();
}

int ListFile::PrintLine(const QByteArray& text) {
    if (!file_.isOpen()) return 1;
    if (file_.write(text) != text.size()) {
        error_ = file_.errorString();
        return 1;
    }
    return 0;
}

int ListFile::flush() {
    if (!file_.isOpen()) return 1;
    if (!file_.flush()) {
        error_ = file_.errorString();
        close(true);  // as a row that could not be written
        return 1;
    }
    return 0;
}

int ListFile::WriteLines(const std::vector<QByteArray>& cells) {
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
