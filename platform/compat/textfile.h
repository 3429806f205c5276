#pragma once
// The runtime's file numbers: one object per open text file, Windows-1252, CR LF written unless asked
// otherwise.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "oxl_compat_export.h"

namespace oxl::compat {

class OXL_COMPAT_EXPORT TextFile {
public:
    enum class Mode { Input, Output, Append };
    enum class LineEnd { CrLf, Lf };

    TextFile();
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    bool open(const QString& path, Mode mode, LineEnd lineEnd = LineEnd::CrLf);  // false: nothing left open
    bool isOpen() const;
    bool atEnd() const;
    // Line Input #: accepts CR LF, LF and CR. A line longer than kMaxLineBytes ends the input ("Line too
    // long"), and the file is read no further than its start; a file is read only when it is a regular file
    // of at most 256 MiB.
    bool readLine(QString& line);
    bool printLine(const QString& line);           // Print #
    bool writeFields(const QVariantList& fields);  // Write #: texts quoted, numbers as Str without the blank
    bool readFields(QStringList& fields);  // Input #: "," and line ends separate items, quoted items allowed
    void close(bool deleteFile = false);   // deletes only a file this object opened for output
    // The last failure as the runtime described it: "File not found", "Path not found", "Permission denied",
    // "Path/File access error" (a folder), "Input past end of file", "Disk full", "Bad file mode".
    QString errorDescription() const;
    int lineNumber() const;  // of the last line read (or refused as too long), from 1
    QString path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace oxl::compat
