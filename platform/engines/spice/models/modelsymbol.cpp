/*
 * Turns a SPICE model held as parameter rows into text items of one symbol in a fixed slot, and
 * back, and moves that symbol to and from library files. Writing goes through CreateModelSymbol
 * and then SaveModelSymbol; reading goes through LoadModelSymbol and then LoadLibraryModel. The
 * slot is shared state: building or deleting a model discards what it held, so two model
 * operations must not overlap. Reading does not take the rows from the texts: it builds them from
 * the profile definitions and lays the stored values over them by name.
 */
#include "platform/engines/spice/models/modelsymbol.h"

#include <string>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"

namespace oxl::spicemodels {

namespace {

constexpr int32_t kTextMask = 32;

// Kernel texts and object names are 8-bit (Windows-1252); file paths are the system's (UTF-8).
std::string bytes(const QString& s) {
    return compat::toAnsi(s).toStdString();
}
std::string pathBytes(const QString& s) {
    return s.toStdString();
}

// Adds one text with `link` to symbol -98's items; false when the kernel refuses.
bool addText(const QString& text, int32_t link) {
    const std::string t = bytes(text);
    const int32_t item = I_MakeText(0, 0, 0, 100, 100, t.c_str(), kTextMask, 0, 0);
    if (item == 0) return false;
    // The link is what tells a description from a parameter or state file text when textsWithLink
    // reads the symbol back.
    I_ChangeItemLink(item, link);
    return OA_Add(S_SymbolItemArray(kModelSymbolId), item) != 0;
}

// The texts of symbol -98 with `link`, in item order.
QStringList textsWithLink(int32_t link) {
    QStringList texts;
    const int32_t items = S_SymbolItemArray(kModelSymbolId);
    if (items == 0) return texts;
    for (int32_t from = 1;;) {
        const int32_t i = IA_SearchMaskLink(items, from, kTextMask, link);
        if (i == 0) break;
        KItemRecord rec;
        // An item that matches mask and link but does not read as 6 with a text is passed over;
        // the search goes on behind it.
        if (I_ReadItem(OA_Object(items, i), rec) == 6 && rec.text) texts.append(compat::fromAnsi(rec.text));
        from = i + 1;
    }
    return texts;
}

QString libraryFile(const QString& folder, const QString& file) {
    // With no match in any letter case the plain joined path is used, so the caller still has a
    // path to try and the failure shows when the library is opened.
    const QString found = compat::paths::findNoCase(folder, file);
    return found.isEmpty() ? compat::paths::join(folder, file) : found;
}

}  // namespace

ModelRecord ModelRecordOf(const Profiles& tables, int32_t kindRow) {
    ModelRecord m;
    const ModelKindRec* k = row(tables.ModelKinds, kindRow);
    // A row outside the table, 0 included, gives the default record; its ParamCount of 0 then
    // makes BuildModelRows return no rows.
    if (!k) return m;
    m.TypeName = k->Name.trimmed();
    m.Family = k->Key3.trimmed();
    m.KindText = k->Text2.trimmed();
    m.Library = k->Text5.trimmed();
    m.ParamCount = k->ParamCount;
    m.FirstParam = k->FirstParam;
    m.FileName = k->Text6.trimmed();
    return m;
}

std::vector<ParamValueRow> BuildModelRows(const Profiles& tables, const ModelRecord& model) {
    std::vector<ParamValueRow> rows;
    for (int32_t i = 0; i < model.ParamCount; ++i) {
        // The definitions of a kind are contiguous: FirstParam 5 with ParamCount 3 reads rows 5, 6
        // and 7. The first row outside the table ends the list, and the rows built so far are
        // kept.
        const int32_t d = model.FirstParam + i;
        const ModelParamRec* def = row(tables.ModelParamDefs, d);
        if (!def) break;
        ParamValueRow r;
        r.DefIndex = d;
        // MatchModelValue compares against this cut name, so a definition with a longer name is
        // found by its first 20 characters only.
        r.Name = def->Name.left(20);
        r.Type = def->Type;
        r.Attr8 = def->Number;
        r.Attr36 = def->Int8;
        r.InVector = def->Int10;
        r.VectorIndex = def->Int9;
        if (def->Int10 == 0) {
            rows.push_back(r);
            continue;
        }
        // A vector definition with Int9 = 3 gives four rows with the same name and DefIndex: the
        // count row with Value 3, then elements 1, 2 and 3. With Int9 = 0 only the count row
        // appears, and MatchModelValue can grow the vector from there.
        ParamValueRow count = r;
        count.Type = kVectorCountRow;
        count.VectorIndex = 0;
        count.Value = def->Int9 > 0 ? def->Int9 : 0;
        rows.push_back(count);
        for (int32_t k = 1; k <= def->Int9; ++k) {
            r.VectorIndex = k;
            rows.push_back(r);
        }
    }
    return rows;
}

bool MatchModelValue(std::vector<ParamValueRow>& rows, const Profiles& tables, const QString& name,
                     int32_t vectorIndex, double value, int32_t mark) {
    const QString key = name.trimmed().toLower();
    size_t r = 0;
    while (r < rows.size() && rows[r].Name.trimmed().toLower() != key) ++r;
    if (r == rows.size()) return false;
    ParamValueRow& first = rows[r];
    // BuildModelRows puts the count row ahead of its elements, so the first row with a vector's
    // name is its count row and the Type alone tells the two cases apart. For a plain parameter
    // `vectorIndex` is ignored.
    if (first.Type != kVectorCountRow) {
        first.Value = value;
        first.Mark = mark;
        return true;
    }
    // Elements are numbered from 1, so a smaller index is refused and the rows stay unchanged,
    // even though the name matched.
    if (vectorIndex < 1) return false;
    const int32_t count = first.Value > 0 ? static_cast<int32_t>(first.Value) : 0;
    // Growing fills the gap: with 2 elements and index 5, rows 3, 4 and 5 are added, 3 and 4 with
    // value and mark 0, 5 with the given ones, and the count row becomes 5.
    if (vectorIndex > count) {
        ParamValueRow element = first;
        element.Value = 0;
        element.Mark = 0;
        // The copy comes from the count row and still has its Type. Without the definition's type
        // the new elements would pass for count rows and IsStoredModelRow would leave them out.
        if (const ModelParamRec* def = row(tables.ModelParamDefs, first.DefIndex)) element.Type = def->Type;
        // The elements sit right after the count row.
        size_t at = r + 1;
        // DefIndex keeps a neighbouring vector's rows out of the run. `at` ends one past the last
        // element, so the new rows continue the index order.
        while (at < rows.size() && rows[at].Type != kVectorCountRow && rows[at].DefIndex == first.DefIndex &&
               rows[at].InVector != 0)
            ++at;
        std::vector<ParamValueRow> added;
        for (int32_t k = count + 1; k <= vectorIndex; ++k) {
            element.VectorIndex = k;
            added.push_back(element);
        }
        added.back().Value = value;
        added.back().Mark = mark;
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        // The insertion may have moved the vector's storage, which makes `first` invalid; index r
        // still holds because the new rows went in behind it.
        rows[r].Value = vectorIndex;
        return true;
    }
    for (size_t e = r + 1;
         e < rows.size() && rows[e].DefIndex == first.DefIndex && rows[e].Type != kVectorCountRow; ++e) {
        if (rows[e].VectorIndex == vectorIndex) {
            rows[e].Value = value;
            rows[e].Mark = mark;
            return true;
        }
    }
    // Reached when the count row promises an element that is not among the rows.
    return false;
}

QString ParamRowText(const ParamValueRow& row) {
    // LoadLibraryModel picks the fields by position: name, value, vector index and, as the fifth,
    // mark. It ignores the fourth, because the definitions decide what is a vector. Changing the
    // order would make models already stored unreadable.
    return row.Name.trimmed() + u',' + compat::CStr(row.Value).trimmed() + u',' +
           QString::number(row.VectorIndex) + u',' + QString::number(row.InVector) + u',' +
           QString::number(row.Mark);
}

bool IsStoredModelRow(const ParamValueRow& row) {
    // A plain parameter at 0 can be left out because BuildModelRows starts it at 0 anyway. Vector
    // elements are written even at 0, so that a vector grown from 2 to 4 elements reaches index 4
    // again on reading; the count row follows from them.
    return row.Type != kVectorCountRow &&
           (row.Value != 0 || row.Mark == kMarkAlwaysWrite || row.InVector != 0);
}

void DeleteModelSymbol() {
    if (S_Symbol(kModelSymbolId) != 0) OM_Delete(DB_SymbMap(), kModelSymbolId);
}

void CreateModelSymbol(int32_t& status, const QString& description, const QString& modelName,
                       const ModelRecord& model, const std::vector<ParamValueRow>& rows,
                       const StateFileRecord& stateFile, const std::vector<MStringEntry>& strings) {
    status = 1;
    DeleteModelSymbol();
    const std::string name = bytes(modelName.trimmed());
    if (S_CreateSymbol(kModelSymbolId, name.c_str()) != kModelSymbolId) return;
    // From here on status is the running flag: the loops and conditions below test it, so the
    // first refused text stops all further adding.
    status = 0;
    QString kind = model.TypeName.trimmed();
    // A blank family leaves the comma out as well, and the reader then takes a text with one field
    // as a kind with an empty family.
    if (!model.Family.trimmed().isEmpty()) kind += u',' + model.Family.trimmed();
    if (!addText(kind, 0) || !addText(description.trimmed(), 1)) status = 1;
    for (size_t i = 0; status == 0 && i < rows.size(); ++i)
        if (IsStoredModelRow(rows[i]) && !addText(ParamRowText(rows[i]), 2)) status = 1;
    if (status == 0 && !stateFile.StateFile.trimmed().isEmpty() && !addText(stateFile.StateFile.trimmed(), 3))
        status = 1;
    for (size_t i = 0; status == 0 && i < strings.size(); ++i)
        if (!addText(strings[i].Name.trimmed() + u',' + strings[i].Text.trimmed(), 4)) status = 1;
    // A half-built symbol must not stay in the slot, where a later save would store it as if it
    // were complete.
    if (status != 0) DeleteModelSymbol();
}

void LoadLibraryModel(int32_t& status, int32_t loadAll, const Profiles& tables, QString& description,
                      ModelRecord& model, std::vector<ParamValueRow>& rows, StateFileRecord& stateFile,
                      std::vector<MStringEntry>& strings) {
    // These two are emptied before any check, so a failed call leaves nothing of a previous model
    // in them. `model` is replaced only once the kind is found, and `rows` only in a full load.
    strings.clear();
    stateFile.StateFile.clear();
    status = 1;
    if (S_Symbol(kModelSymbolId) == 0) return;
    const QStringList kinds = textsWithLink(0);
    if (kinds.isEmpty() || kinds.front().isEmpty()) return;
    const std::vector<QString> key = SplitProfileFields(kinds.front());
    // The splitter returns at least one field, so key[0] exists even without a comma.
    const QString typeName = key[0].trimmed();
    const QString family = key.size() > 1 ? key[1].trimmed() : QString();
    if (const QStringList d = textsWithLink(1); !d.isEmpty()) description = d.front();
    const int32_t kindRow = FindModelKindRow(tables, typeName, family, true);
    if (kindRow == 0) return;
    model = ModelRecordOf(tables, kindRow);
    status = 0;
    if (loadAll == 0) return;
    if (const QStringList s = textsWithLink(3); !s.isEmpty())
        stateFile.StateFile = s.front().trimmed().left(60);
    for (const QString& text : textsWithLink(4)) {
        const std::vector<QString> f = SplitProfileFields(text);
        if (f.size() >= 2 && !f[1].trimmed().isEmpty())
            strings.push_back(MStringEntry{f[0].left(20), f[1].left(100)});
    }
    // The rows must stand before the values are read, because MatchModelValue can fill or lengthen
    // them but does not add a parameter.
    rows = BuildModelRows(tables, model);
    for (const QString& text : textsWithLink(2)) {
        const std::vector<QString> f = SplitProfileFields(text);
        if (f.size() < 4) continue;
        // A four-field text carries no mark: the definition's (0).
        const int32_t mark = f.size() >= 5 ? ProfileWhole(f[4]) : 0;
        // The text "X,2.5,3,1,0" sets element 3 of vector X to 2.5 with mark 0. The result is
        // ignored on purpose of tolerance: a stored name that the definitions no longer have is
        // dropped and the load still succeeds.
        MatchModelValue(rows, tables, f[0], ProfileWhole(f[2]), compat::StrToNumber(f[1]), mark);
    }
}

void FindModelInLibraries(int32_t& status, const QString& folder, const QStringList& files,
                          const QString& modelName, int32_t& index) {
    status = 1;
    const std::string name = bytes(modelName.trimmed());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const std::string path = pathBytes(libraryFile(folder, files[i]));
        const int32_t lib = E_OpenLibrary(path.c_str(), kModelLibrarySignature, 0);
        if (lib <= 0) continue;
        const bool holds = E_OpenLibToRead(lib, name.c_str()) > 0;
        // The answer is kept in `holds` so that the library is closed on both paths. `index` is
        // written only on a hit and otherwise keeps the caller's value.
        E_CloseLibrary(lib);
        if (holds) {
            index = static_cast<int32_t>(i);
            status = 0;
            return;
        }
    }
}

bool SaveModelSymbol(const QString& libraryPath, const QString& modelName) {
    if (S_Symbol(kModelSymbolId) == 0) return false;
    const std::string path = pathBytes(libraryPath), name = bytes(modelName.trimmed());
    const int32_t lib = E_OpenLibrary(path.c_str(), kModelLibrarySignature, -1);
    if (lib <= 0) return false;
    bool stored = false;
    if (const int32_t w = E_OpenLibToWrite(lib, name.c_str()); w > 0) {
        const bool saved = S_SaveSymbol(kModelSymbolId, w) != 0;
        // The close stands first in the condition so that it runs even when saving failed; with
        // `saved` in front, a failed save would leave the entry open. Both must succeed for the
        // model to count as stored.
        stored = E_CloseLibWrite(lib) != 0 && saved;
    }
    E_CloseLibrary(lib);
    return stored;
}

bool LoadModelSymbol(const QString& libraryPath, const QString& modelName) {
    const std::string path = pathBytes(libraryPath), name = bytes(modelName.trimmed());
    const int32_t lib = E_OpenLibrary(path.c_str(), kModelLibrarySignature, 0);
    if (lib <= 0) return false;
    bool loaded = false;
    if (const int32_t entry = E_OpenLibToRead(lib, name.c_str()); entry > 0)
        loaded = S_LoadSymbol(kModelSymbolId, entry) != 0 && S_Symbol(kModelSymbolId) != 0;
    E_CloseLibrary(lib);
    return loaded;
}

void ReadLibraryModel(int32_t& status, const QString& libraryPath, const QString& modelName,
                      const Profiles& tables, LibraryModel& out) {
    status = 1;
    if (!LoadModelSymbol(libraryPath, modelName)) return;
    LoadLibraryModel(status, 1, tables, out.Description, out.Model, out.Rows, out.StateFile, out.Strings);
    // Runs whether or not the kind was found, so the slot is free again and status still tells the
    // outcome of the reading.
    DeleteModelSymbol();
}

void WriteLibraryModel(int32_t& status, const QString& libraryPath, const QString& modelName,
                       const LibraryModel& model) {
    CreateModelSymbol(status, model.Description, modelName, model.Model, model.Rows, model.StateFile,
                      model.Strings);
    // CreateModelSymbol removes its own symbol on failure, so nothing is left to delete here; a
    // failed save does go on to the deletion below.
    if (status != 0) return;
    if (!SaveModelSymbol(libraryPath, modelName)) status = 1;
    DeleteModelSymbol();
}

}  // namespace oxl::spicemodels
