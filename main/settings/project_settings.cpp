/*
 * Moves project-wide settings between the open project's kernel and two kinds of copy.
 * ProjectSettings holds raw bytes, taken by OfOpenProject and put back later by
 * PutIntoOpenProject, while the two free functions fill a SettingsStore from the kernel and write
 * it back group by group.
 */
#include "main/settings/project_settings.h"

#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "oxlkrn/kernel.h"

namespace oxl::main {

namespace {

// The saved tables and their sizes in bytes; 12, 16, 17 and 18 are the session's.
struct KeptTable {
    int n;
    int bytes;
};
// Each number also indexes tables_, so it must stay below 22. The size serves both directions.
constexpr KeptTable kKept[] = {{0, 128}, {1, 64}, {2, 32},  {3, 56},  {4, 56},   {5, 56},
                               {6, 56},  {7, 28}, {8, 20},  {9, 192}, {10, 12},  {11, 4},
                               {13, 4},  {14, 4}, {15, 64}, {19, 4},  {20, 128}, {21, 128}};

}  // namespace

ProjectSettings ProjectSettings::OfOpenProject() {
    ProjectSettings p;
    // A table without an address stays an empty array, which PutIntoOpenProject skips by its size
    // check.
    for (const auto& t : kKept)
        if (const uint8_t* at = E_SysTable(t.n))
            p.tables_[size_t(t.n)] = QByteArray(reinterpret_cast<const char*>(at), t.bytes);
    if (const uint8_t* texts = DB_TextSizeTable())
        p.textSizes_ = QByteArray(reinterpret_cast<const char*>(texts), 384);
    const int32_t layers = DB_LayerArray();
    // Layers count from 1 in the kernel and from 0 here: layer 1 goes to slot 0.
    for (int i = 1; i <= 32; ++i)
        if (const char* name = O_GetName(OA_Object(layers, i)))
            p.layerNames_[size_t(i - 1)] = QByteArray(name);
    return p;
}

void ProjectSettings::PutIntoOpenProject() const {
    for (const auto& t : kKept) {
        const QByteArray& bytes = tables_[size_t(t.n)];
        // The size test keeps the copy from reading past the saved bytes.
        if (bytes.size() == t.bytes)
            if (uint8_t* at = E_SysTable(t.n)) E_MemCopy(at, bytes.constData(), t.bytes);
    }
    if (textSizes_.size() == 384)
        if (uint8_t* texts = DB_TextSizeTable()) E_MemCopy(texts, textSizes_.constData(), 384);
    const int32_t layers = DB_LayerArray();
    for (int i = 1; i <= 32; ++i) {
        const int32_t layer = OA_Object(layers, i);
        const char* now = O_GetName(layer);
        // Renamed only where the name differs: a kernel name is written as bytes, never through a text.
        if (layer && QByteArray(now ? now : "") != layerNames_[size_t(i - 1)])
            O_Rename(layer, layerNames_[size_t(i - 1)].constData());
    }
}

void TakeProjectSettings(SettingsStore& s) {
    GetColourTable(s);
    CopyCategoryColours(s, 0);
    CopyCategoryColours(s, 1);
    GetLayerNames(s);
    GetTextSizeTable(s);
    GetGridTables(s);
    // This has to follow GetGridTables, which brings in the indexes it corrects.
    CheckGridIndexes(s);
    GetSizeTables(s);
}

void PutProjectSettings(const SettingsStore& s) {
    PutCategoryColours(s, 0);
    PutCategoryColours(s, 1);
    PutLayerNames(s);
    PutTextSizeTable(s);
    PutGridTables(s);
    PutSizeTables(s);
}

}  // namespace oxl::main
