#pragma once
// What the two sample projects share to lay their parts out on a board: the sample library entries loaded
// into the open design, the layer table the layout draws with, the board outline and the placing of a
// schematic component's part on the board.
#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxl::data {

// The layers the sample packages draw on: pads on the two copper sides, outlines on a layer of their own.
constexpr int32_t kTopCopper = 0, kBottomCopper = 31, kOutlineLayer = 24;

// Entries of the sample libraries, each loaded into the open design once.
class SampleLibraries {
public:
    explicit SampleLibraries(const QString& folder) : folder_(folder) {}
    int32_t part(const char* name) { return load("SAMPLE.PART", "OxlenDLL20", name, true); }
    int32_t symbol(const char* name) { return load("SAMPLE.SYMBOL", "OxlenSLL20", name, false); }
    int32_t package(const char* name) { return load("SAMPLE.PACKAGE", "OxlenSLL20", name, false); }

private:
    int32_t load(const char* file, const char* signature, const char* name, bool isPart);
    QString folder_;
    std::map<std::string, int32_t> cache_;
};

// The design's layer table: the factory layers, with the package outline layer shown and the two copper
// sides in colours of their own (a project without one draws its layout in colour 0, the background's).
void putBoardLayers();

// The current circuit's board outline (trace -1): the closed rectangle from the origin.
bool boardOutline(int32_t width, int32_t height);

// The layout component of a placed schematic component: its part and package at (x, y) turned by `angle`,
// linked to the schematic one, its name on the outline layer and each symbol pin's node on the package pad
// `pads[pin - 1]`. 0 on failure.
int32_t placeOnBoard(int32_t schematic, const char* name, int32_t part, int32_t package,
                     const std::vector<int32_t>& pads, int32_t x, int32_t y, int32_t angle);

}  // namespace oxl::data
