#pragma once
// The library subcircuit index "SUBCIR.IDX" of the subcircuit folder: one record per ".SBC" file of the
// folder and of its first-level family folders, loaded from the index or rebuilt from the files' headers.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "o2kspcdata_export.h"

namespace oxl::spicedata {

struct SubcircuitIndexRec {
    QString Kind = QStringLiteral("X"), Code, Source = QStringLiteral("library"), Description, Variant;
    int32_t NodeCount = 0;
};

// Fields at "|"; a field in double quotes may hold "|" (an unclosed quote takes the rest of the text).
O2KSPCDATA_EXPORT QStringList SplitBarFields(const QString& text);
// One index line: fields joined by "|", a field holding "|" quoted, the node count after one blank.
O2KSPCDATA_EXPORT QString IndexLine(const SubcircuitIndexRec& rec);

// The header of a ".SBC" file: ".SUBCKT name nodes...", "*description, n", n "*Node k,name,..." lines.
// False when the file cannot be read or its header does not hold together; damaged (may be null) names the
// file and line when a count in the header is beyond any number of nodes.
O2KSPCDATA_EXPORT bool ReadSbcHeader(const QString& path, SubcircuitIndexRec& rec,
                                     QStringList* nodeNames = nullptr, QString* damaged = nullptr);

// Loads "SUBCIR.IDX" of `folder` (any letter case) or, when `rebuild` is set or the index is missing or
// unreadable, rebuilds it from the files and writes it. status 0 done; 1 the folder is not usable (the index
// is left as it was). `wrote` tells whether the file was (re)written. `damaged` (may be null) collects, per
// file and line, the entries skipped as damaged and an index that could not be read or written.
O2KSPCDATA_EXPORT void BuildSubcircuitIndex(int32_t& status, const QString& folder, bool rebuild,
                                            std::vector<SubcircuitIndexRec>& index, bool* wrote = nullptr,
                                            QStringList* damaged = nullptr);

}  // namespace oxl::spicedata
