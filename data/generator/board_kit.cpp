/*
 * Puts library parts onto a board in the kernel's open design. The ids that SampleLibraries::load
 * returns go to placeOnBoard as part and package; 0 means failure in both, so a part that did not
 * load makes its placing fail too. Part names are put on kOutlineLayer, which putBoardLayers
 * enables.
 */
#include "data/generator/board_kit.h"

#include <QFile>
#include <QTemporaryDir>

#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "main/settings/settingsstore.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/shr/settings.h"

namespace oxl::data {

int32_t SampleLibraries::load(const char* file, const char* signature, const char* name, bool isPart) {
    const std::string key = std::string(file) + "/" + name;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    const QString path = folder_ + QLatin1Char('/') + QLatin1String(file);
    const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), signature, 0);
    if (lib <= 0) return 0;
    const int32_t entry = E_OpenLibToRead(lib, name);
    const int32_t id = entry > 0 ? (isPart ? D_LoadDevice(0, entry) : S_LoadSymbol(0, entry)) : 0;
    E_CloseLibrary(lib);
    // An entry that did not load is remembered as 0 and not tried again, while a library that did
    // not open returned earlier and is tried on the next call.
    cache_[key] = id;
    return id;
}

void putBoardLayers() {
    QTemporaryDir dir;
    shr::SettingsService svc;
    // The new temporary folder holds no such file, so the settings are read at their defaults.
    svc.SetFileName(dir.filePath(QStringLiteral("FACTORY.INI")));
    main::SettingsStore s;
    main::ReadLayerSettings(s, svc);
    s.Layers[kTopCopper].Colour = 12;
    s.Layers[kBottomCopper].Colour = 9;
    s.Layers[kOutlineLayer].Enabled = 1;
    s.Layers[kOutlineLayer].Colour = 14;
    main::PutLayerNames(s);
}

bool boardOutline(int32_t width, int32_t height) {
    if (T_CreateTrace(-1, 3, 0) != -1) return false;
    const int32_t corners[][2] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    // Five points for four corners: i = 4 wraps to corner 0 and closes the rectangle.
    for (int i = 0; i <= 4; ++i) {
        const auto& c = corners[i % 4];
        const int32_t bend = T_CreateBendPoint(0, 0, c[0], c[1]);
        if (bend == 0 || T_InsertRecord(-1, -1, 5, bend, 0, 0) == 0) return false;
    }
    return true;
}

int32_t placeOnBoard(int32_t schematic, const char* name, int32_t part, int32_t package,
                     const std::vector<int32_t>& pads, int32_t x, int32_t y, int32_t angle) {
    if (schematic == 0 || part == 0 || package == 0) return 0;
    const int32_t lay = L_CreateComponent(0, name, 1, part, package, 1, x, y, angle);
    if (lay == 0 || L_AddSchCompId(lay, schematic) == 0 || C_ChangeCompPackInfo(schematic, lay, 1) == 0)
        return 0;
    const int32_t text = I_MakeText(-60000, 130000, 0, 12000, 15000, name, 2, kOutlineLayer, 10000);
    if (text == 0 || OA_Add(L_CompTextArray(lay), text) == 0) return 0;
    // The loop switches the node view, so the caller's view is kept here and put back even when a
    // pin fails.
    const int32_t view = N_SetNodeView(0);
    bool ok = true;
    for (size_t k = 0; k < pads.size() && ok; ++k) {
        int32_t net = 0;
        N_SetNodeView(0);
        // Pins count from 1, so pads[0] belongs to pin 1.
        const int32_t node = N_FindCompEntry(schematic, static_cast<int32_t>(k) + 1, net);
        N_SetNodeView(1);
        ok = node != 0 && N_ChangeNode(net, node, lay, pads[k]) != 0;
    }
    N_SetNodeView(view);
    return ok ? lay : 0;
}

}  // namespace oxl::data
