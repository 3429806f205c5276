#pragma once
// The list generation of the library list generator: part lists with their package and symbol check,
// symbol and package lists with the parts that use each object, in the list file layout of the module.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "liblist/engine/library_file.h"
#include "liblist/engine/list_file.h"
#include "o2klibdc_export.h"

namespace oxl::liblist {

// What the generation needs of its window: localised texts, the yields, the caption and the progress bar.
class O2KLIBDC_EXPORT ListHost {
public:
    virtual ~ListHost();
    virtual QString message(const QString& english, const QString& number) = 0;
    virtual void yieldRun() {}                     // lets the message loop run once
    virtual void setRunCaption(const QString&) {}  // progress texts in the window caption
    virtual void showProgress(int /*value*/) {}    // shows the progress bar at the value
    virtual void setProgress(int /*value*/) {}
    virtual int progress() const { return 0; }
};

// One entry of the window's file list.
struct ListFileEntry {
    QString name;
    bool selected = false;
};

// The kind, the options and the files of one run.
struct ListRequest {
    int ListKind = 0;  // 0 part, 1 symbol, 2 package
    std::array<int32_t, 4> OptionFlags{};
    bool ShowSimCode = false;
    bool UsedInPartList = false;
    bool SymbolRecords = false;
    bool AllFiles = true;
    std::array<QString, 3> LibraryFolders;    // folders on disk: parts, symbols, packages
    std::vector<ListFileEntry> files;         // the file list of the current kind, in list order
    std::array<QStringList, 3> libraryFiles;  // every library file of each kind's folder
    bool covers(const ListFileEntry& e) const { return AllFiles || e.selected; }
};

struct ObjectRecord {
    QByteArray Name;  // trimmed; "-" when empty
    int32_t SimFunction = 0;
    QString Library;         // the library file's path
    QByteArray LibraryFile;  // its file name, as stored
    QByteArray Description, Type, SpiceElement, SpiceModel, SpiceVariant;
};

struct ReferenceRecord {
    QByteArray Reference, Part, Library;  // 64 bytes each
    QByteArray key;                       // the trimmed reference: sort, merge and join key
};

// Records lo..hi in the order of the exchange sort by their trimmed reference, character codes compared:
// each record from lo on exchanged with every later one that sorts before it, so equal references end in
// the order those exchanges leave (the parts of one symbol in a library need not keep their directory
// order). The order is reached without the exchange sort's square number of steps.
O2KLIBDC_EXPORT void SortReferenceRecords(std::vector<ReferenceRecord>& records, size_t lo, size_t hi);

struct MissingReference {
    QByteArray Part, Reference, Library;  // 64 bytes each
};

class O2KLIBDC_EXPORT ListGenerator {
public:
    // cancel: the run's flag, set by the window's Cancel while the generation yields.
    ListGenerator(ListHost& host, ListFile& file, ListRequest request, const bool& cancel);

    // The run's heading row and closing rule.
    int WriteRunTitle();
    int WriteClosingRule();
    // The list body of the request's kind: 0 complete, 2 cancelled, 1 write failure (the list file is
    // closed and deleted), 3 a library that cannot be read (failure() names it).
    int GenerateSymbolPackageList();

    int GeneratePartList();
    int WritePartEntry(QByteArrayView block, const QByteArray& entryName, const QByteArray& libraryFile);
    int WriteListHeading(int kind);  // 0 part, 1 symbol, 2 package, 3 missing references
    int CountLibraryParts() const;
    int CollectReferences(int listKind);
    void MergeReferences();
    int ListUsedInParts(bool libraryColumn);
    int WriteObjectEntry(bool withUsedRows, size_t index, bool libraryColumn);

    const QString& failure() const { return failure_; }
    const QString& failureReason() const { return failureReason_; }  // why failure() could not be read
    const std::vector<ObjectRecord>& objects() const { return objects_; }
    const std::vector<ReferenceRecord>& references() const { return merged_; }
    // The libraries of a kind (1 symbol, 2 package) that hold the name, in the order of the kind's files.
    QList<QByteArray> FindInLibraries(int kind, const QByteArray& name);

    static QByteArray Rule();  // 75 "-"

private:
    QByteArray msg(const char* english, const char* number);
    QString text(const char* english, const char* number);
    int write(std::vector<QByteArray> cells) { return file_.WriteLines(cells); }
    int writeDamaged(const QString& path, const QString& reason);
    int unreadable(const QString& path, const LibraryDirectory& dir);  // 3, with the failure kept
    void advanceProgress();
    int searchReference(int kind, const QByteArray& reference, const QByteArray& partName,
                        const QByteArray& libraryFile);
    QByteArray objectCell(const ObjectRecord& o) const;
    QByteArray simCell(const ObjectRecord& o) const;

    struct NameIndex {
        QByteArray fileName;
        QSet<QByteArray> names;
    };
    const std::vector<NameIndex>& libraryIndex(int kind);

    ListHost& host_;
    ListFile& file_;
    ListRequest req_;
    const bool& cancel_;
    QString failure_, failureReason_;
    float progressValue_ = 0, progressStep_ = 0;
    std::vector<ObjectRecord> objects_;
    std::vector<ReferenceRecord> merged_, perLibrary_, used_;
    std::vector<MissingReference> missingPackages_, missingSymbols_;
    std::array<std::optional<std::vector<NameIndex>>, 3> indexes_;
    QStringList damaged_;
};

}  // namespace oxl::liblist
