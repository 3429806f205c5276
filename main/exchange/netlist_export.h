#pragma once
// The netlist exports of the current circuit: the suite's wire list (".WRL"), the Scicards netlist and the
// OrCad PCB II netlist (".NET"). Each writer walks the kernel's maps once, in map order, and writes lines
// ended by CR LF. A failed, cancelled or refused export leaves no file; a name the format cannot carry is
// listed and refuses the export, one that only other readers lose is listed as a warning.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "main/exchange/ascii_project.h"
#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"
#include "oxlkrn/records.h"
#include "platform/compat/safefile.h"

namespace oxl::main {

class OXLEN_MAIN_EXPORT NetlistExporter {
public:
    explicit NetlistExporter(AsciiRun& run);
    ~NetlistExporter();

    // Localised texts (English when not set).
    std::function<QString(const char* english, const char* number)> Message;
    NameDictionary PartNameDictionary{1}, PackageNameDictionary{1};
    bool TabularView = false;
    QString ProjectName, CircuitName;
    // Numbers of the unconnected OrCad pins; starts at 0 with each opening of the export window.
    int32_t UnconnectedCount = 0;
    // Names the format cannot carry (the export wrote no file), and what only other readers lose.
    QStringList Refused, Warnings;

    std::array<QByteArray, 101> Fields;  // 1..100 used

    void WriteWireList(int32_t& status, const QString& path);
    void WriteScicardsNetlist(int32_t& status, const QString& path);
    void WriteOrcadNetlist(int32_t& status, const QString& path);

    // The value text of a layout component: the first text with mask value 8 of its schematic gates.
    static QString LayoutComponentValue(int32_t id, const KLayoutCompRecord& rec);

private:
    bool open(int32_t& status, const QString& path);
    // Closes the file: kept when the export succeeded and refused nothing, deleted otherwise.
    void finish(int32_t& status);
    void WriteExportLine(int32_t& status, int fieldCount, const QByteArray& separator);
    void WriteAsciiRecord(int32_t& status, int fieldCount) { WriteExportLine(status, fieldCount, ","); }
    void line(int32_t& status, const QByteArray& text);
    void showStatus(const char* english, const char* number);
    QString msg(const char* english, const char* number) const;
    void WriteWrlComponents(int32_t& status);
    void WriteWrlValues(int32_t& status);
    void WriteWrlNodes(int32_t& status);
    void WriteScicardsPartsList(int32_t& status);
    void WriteScicardsNetsList(int32_t& status);
    // The pin name of a package entry, read once per package and entry for the run.
    const QString& pinName(int32_t package, int32_t entry);
    QString mapped(const NameDictionary& dictionary, const QString& name);
    QString componentLabel() const;
    void checkWrl(const QString& what, const QString& name);
    void checkOrcad(const QString& what, const QString& name);

    AsciiRun& run_;
    // Written beside the target and put in place when complete: never through a planted link.
    std::unique_ptr<compat::SafeFileWriter> file_;
    QString path_;
    int32_t previousView_ = 0;
    std::unordered_map<int64_t, QString> pinNames_;
    std::unordered_map<const NameDictionary*, std::unordered_map<QString, QString>> lookups_;
};

}  // namespace oxl::main
