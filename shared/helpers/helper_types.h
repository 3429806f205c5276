#pragma once
// Module-wide values of the file, text and lookup helpers, kept in each deliverable's ModuleContext.
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "oxlshared_export.h"
#include "platform/compat/textfile.h"

namespace oxl::shared {

// The pair that the comma-field splitter fills: element 0 of FieldTexts is empty, element 0 of FieldValues
// holds the field count n; elements 1 to n hold the fields and their numbers.
struct FieldArrays {
    QStringList FieldTexts{QString()};
    std::vector<double> FieldValues{0.0};
    int count() const { return static_cast<int>(FieldValues.empty() ? 0 : FieldValues[0]); }
};

// The three library search lists of the settings file: element 0 of each list stays empty, elements 1 to
// the count hold the library file names in search order.
struct LibraryLists {
    QStringList DevLibList{QString()}, SchLibList{QString()}, LayLibList{QString()};
    int DevLibCount = 0, SchLibCount = 0, LayLibCount = 0;
};

// Display formats of lengths (index 0 inches, 1 millimetres) and of angles; set by InitNumberFormats.
struct NumberFormats {
    std::array<QString, 2> UnitFormat;
    QString AngleFormat;
};

// The runtime's file numbers 1 to 255 of one deliverable: each open number holds one text file.
class OXLSHARED_EXPORT FileNumbers {
public:
    static constexpr int MaxFileNumber = 255;

    FileNumbers();
    ~FileNumbers();
    FileNumbers(const FileNumbers&) = delete;
    FileNumbers& operator=(const FileNumbers&) = delete;

    int FreeFile() const;                      // the lowest number not in use; 0 when all are taken
    compat::TextFile* file(int number) const;  // nullptr when the number is not open
    // Opens the path on a free number: true with the number; false with the runtime's description of the
    // failure, nothing left open.
    bool open(int number, const QString& path, compat::TextFile::Mode mode, QString& error);
    // Closes the number; with deleteOutput a file that the number wrote is deleted. A number that is not
    // open is no failure.
    void close(int number, bool deleteOutput);
    int openCount() const;

    QString currentFileName;  // the file named in the read and write error messages

private:
    std::array<std::unique_ptr<compat::TextFile>, MaxFileNumber + 1> files_;
};

}  // namespace oxl::shared
