/*
 * Keeps the table from file numbers to open text files, in which a number is taken exactly while
 * its slot holds a file. FreeFile reserves nothing, so the number must be opened before the next
 * one is asked for, or the same number comes back. Slot 0 is never filled, which lets 0 stand for
 * no number.
 */
#include "shared/helpers/helper_types.h"

namespace oxl::shared {

FileNumbers::FileNumbers() = default;
FileNumbers::~FileNumbers() = default;

int FileNumbers::FreeFile() const {
    for (int n = 1; n <= MaxFileNumber; ++n)
        if (!files_[n]) return n;
    return 0;
}

compat::TextFile* FileNumbers::file(int number) const {
    if (number < 1 || number > MaxFileNumber) return nullptr;
    return files_[number].get();
}

bool FileNumbers::open(int number, const QString& path, compat::TextFile::Mode mode, QString& error) {
    error.clear();
    if (number < 1 || number > MaxFileNumber) {
        error = QStringLiteral("Bad file name or number");
        return false;
    }
    if (files_[number]) {
        error = QStringLiteral("File already open");
        return false;
    }
    // Enters the table only once it is open, so a failure leaves the slot free.
    auto f = std::make_unique<compat::TextFile>();
    if (!f->open(path, mode)) {
        error = f->errorDescription();
        return false;
    }
    files_[number] = std::move(f);
    return true;
}

void FileNumbers::close(int number, bool deleteOutput) {
    if (number < 1 || number > MaxFileNumber || !files_[number]) return;
    // Must come before the reset, which destroys the object that carries out the deletion.
    files_[number]->close(deleteOutput);
    files_[number].reset();
}

int FileNumbers::openCount() const {
    int n = 0;
    for (const auto& f : files_)
        if (f) ++n;
    return n;
}

}  // namespace oxl::shared
