#pragma once
// The library container format: header, data blocks and 72-byte directory entries, and the token blocks of
// parts and symbols. Internal to oxlkrn.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/kernel/src/state.h"

namespace oxlkrn {

constexpr size_t kSignatureSize = 10;
constexpr int32_t kLibraryHeader = 20;
constexpr int32_t kDirEntrySize = 72;
constexpr size_t kNameField = 64;
inline constexpr const char* kPartSignature = "OxlenDLL20";
inline constexpr const char* kSymbolSignature = "OxlenSLL20";

struct LibraryEntry {
    std::string name;
    std::string_view block;  // the data block's bytes, inside one of the content's buffers
};

struct LibraryContent {
    std::string signature;
    std::vector<LibraryEntry> entries;              // directory order
    std::unordered_map<std::string, size_t> index;  // name -> entry
    // The bytes the blocks point into: the file as read, and one buffer per object put since. A copy of the
    // content shares them, so a search over a library never copies its blocks.
    std::vector<std::shared_ptr<const char[]>> buffers;

    // Replaces or adds the object and keeps the entries sorted by name.
    void put(const std::string& name, std::string block);
    // As put, but leaves the order and the packing to one sortAndIndex() and compact() after many objects.
    void stage(const std::string& name, std::string block);
    void remove(const std::string& name);
    void sortAndIndex();
    void compact();
};
using LibraryContentPtr = std::shared_ptr<const LibraryContent>;

// One entry of a checked library file: both views point into the file's bytes.
struct DirectoryEntry {
    std::string_view name;
    std::string_view block;
};
// Checks a library file's first kLibraryHeader bytes against the file's size: its kind, and a directory that
// lies inside the file; false (and why: an empty file, one too large, another kind, a damaged header).
bool checkLibraryHeader(std::string_view header, int64_t size, const std::string& signature,
                        std::string& why);
// Checks a whole library file and lists its entries in directory order; false (and why) when it is damaged
// or of another kind.
bool readDirectory(std::string_view bytes, const std::string& signature, std::vector<DirectoryEntry>& out,
                   std::string& why);
// Checks a whole library file; nullptr (and why) when it is damaged or of another kind.
LibraryContentPtr parseLibraryFile(std::shared_ptr<const char[]> bytes, size_t size,
                                   const std::string& signature, std::string& why);
// The file's bytes; false when it would not fit the format's 32-bit offsets.
bool serializeLibrary(const LibraryContent& content, std::string& bytes);

std::string encodePart(const Part& p, const std::string& name);
std::string encodeSymbol(const Symbol& s, const std::string& name);
// nullptr when the block is damaged. The objects carry no name; the caller gives them the directory name.
std::unique_ptr<Part> decodePart(std::string_view block);
std::unique_ptr<Symbol> decodeSymbol(std::string_view block);
// Status and property text of a symbol block without decoding the rest.
bool peekSymbol(std::string_view block, int32_t& status, std::string& prop);
// Second name, third text and group count of a part block without decoding its pins, groups and files.
bool peekPart(std::string_view block, std::string& second, std::string& third, int32_t& groups);
// The same as views into the block (the second name cut to its limit): nothing copied.
bool peekPart(std::string_view block, std::string_view& second, std::string_view& third, int32_t& groups);

}  // namespace oxlkrn
