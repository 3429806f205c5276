/*
 * Turns the text of simulation-function libraries into SimFunction records. Text is first cut into
 * sections of key/value pairs; parseSfl then takes the names listed under [ExportStatus], derives
 * a number from each name and has readFunction check and fill one record from the section of that
 * name. A section that fails a check costs that one function and leaves the rest of the library
 * usable. The folder reader runs this over the library files in name order and merges the results
 * by number, and the window's list is a reduced copy of that merge.
 */
#include "platform/engines/mixsim/sfl.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <QFile>

#include "platform/compat/safefile.h"
#include "platform/engines/mixsim/text.h"

namespace oxl::mm {

namespace {

// Strips blanks, tabs and carriage returns from both ends; text of blanks alone becomes empty. The
// result is a copy, so it stays valid after the viewed buffer is gone.
std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

using text::equalNoCase;
using text::upper;

// Yields one more field than there are separators, each trimmed and empty ones kept: "A, ,B" gives
// "A", "" and "B". Empty text gives one empty field, so callers may read element 0 without a
// check.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(
            trim(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start)));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return out;
}

// The leading number of a text, blanks ignored anywhere, as the original's Val read it.
double leadingValue(std::string_view s) {
    // Blanks go first, also those between digits, so "1 000" reads as 1000.
    std::string t;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') t += c;
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    // The digits are copied into a clean number text up to the first character that does not fit:
    // "12.5V" leaves "12.5". ".5" counts as a number, while a lone "." has no digit and gives 0.
    std::string number;
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        number += t[i++];
        digits = true;
    }
    if (i < t.size() && t[i] == '.') {
        number += t[i++];
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            number += t[i++];
            digits = true;
        }
    }
    if (!digits) return 0;
    // E and D both mark an exponent, and D is rewritten as "e" for the stream: "1D3" becomes
    // "1e3", that is 1000. A mark without digits behind it is dropped, so "2E" is 2.
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exponent += t[j++];
        bool expDigits = false;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') {
            exponent += t[j++];
            expDigits = true;
        }
        if (expDigits) number += exponent;
    }
    // The classic locale fixes the point as decimal sign; under a global locale with a decimal
    // comma "2.5" would otherwise stop at 2.
    std::istringstream in(number);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    return negative ? -v : v;
}

// One [name] block. Blocks repeated in the text stay separate entries here; parseSfl decides which
// one counts.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // in file order; keys may repeat (Template)
    // Finds the first key of that name, ignoring case; later repeats are reachable through `keys`
    // alone. The pointer leads into this section and lasts as long as its keys are unchanged.
    const std::string* value(std::string_view key) const {
        for (const auto& [k, v] : keys)
            if (equalNoCase(k, key)) return &v;
        return nullptr;
    }
};

// Splits the text into sections without judging their content. Lines ahead of the first header,
// and lines that are neither header, comment nor assignment, are dropped silently.
std::vector<Section> readSections(std::string_view text) {
    std::vector<Section> sections;
    size_t start = 0;
    // "<=" admits a last line without a line break. Once no break is found, start moves past the
    // end and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        std::string_view raw =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos)
            start = text.size() + 1;
        else
            start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        std::string line = trim(raw);
        if (line.empty() || line[0] == ';') continue;
        // Both brackets must be there, so the line has at least two characters and size() - 2
        // cannot wrap around.
        if (line.front() == '[' && line.back() == ']') {
            sections.push_back({trim(std::string_view(line).substr(1, line.size() - 2)), {}});
            continue;
        }
        // The first "=" separates key and value, so a value may hold more of them:
        // "Preset.MODE.FAST=R=1k" gives the key "Preset.MODE.FAST" and the value "R=1k".
        size_t eq = line.find('=');
        if (eq == std::string::npos || sections.empty()) continue;
        sections.back().keys.emplace_back(trim(std::string_view(line).substr(0, eq)),
                                          trim(std::string_view(line).substr(eq + 1)));
    }
    return sections;
}

// Fills a function from its section; false with `error` when the section cannot be used.
bool readFunction(const Section& section, SimFunction& f, std::string& error) {
    // The steps build on each other: pins refer to items and presets to parameters, so items and
    // parameters are read first. The first fault ends the reading with `f` partly filled; the
    // caller must then discard it.
    const std::string* description = section.value("Description");
    if (!description || description->empty()) {
        error = "no Description";
        return false;
    }
    f.description = *description;
    if (const std::string* items = section.value("Items"); items && !items->empty())
        f.items = split(*items, ',');
    // Checked ahead of the pairwise comparison below, which therefore makes at most 255 * 254 / 2
    // = 32385 comparisons.
    if (f.items.size() > 255) {
        error = "more than 255 items";
        return false;
    }
    // Each item gets a pin at the same index, analog until the Pins line says otherwise. Names
    // must differ by more than case, because pins are looked up without regard to it.
    for (size_t i = 0; i < f.items.size(); ++i) {
        if (f.items[i].empty()) {
            error = "empty item name";
            return false;
        }
        for (size_t j = 0; j < i; ++j)
            if (equalNoCase(f.items[i], f.items[j])) {
                error = "item " + f.items[i] + " doubled";
                return false;
            }
        f.pins.push_back({f.items[i], SfPinKind::Analog});
    }
    if (const std::string* pins = section.value("Pins"); pins && !pins->empty()) {
        for (const std::string& field : split(*pins, ',')) {
            // A field is name[:kind[:opt]]. "A:in:opt" makes A an optional input, and a bare "A"
            // stays analog. An empty field, as left by a trailing comma, fails below because no
            // item has an empty name.
            std::vector<std::string> parts = split(field, ':');
            std::string name = parts[0];
            std::string kind = parts.size() > 1 ? upper(parts[1]) : std::string("ANALOG");
            bool optional = parts.size() > 2 && upper(parts[2]) == "OPT";
            if (parts.size() > 3 || (parts.size() > 2 && !optional)) {
                error = "pin " + field + " malformed";
                return false;
            }
            auto it = std::find_if(f.pins.begin(), f.pins.end(),
                                   [&](const SfPin& p) { return equalNoCase(p.name, name); });
            if (it == f.pins.end()) {
                error = "pin " + name + " is no item";
                return false;
            }
            it->optional = optional;
            if (kind == "ANALOG")
                it->kind = SfPinKind::Analog;
            else if (kind == "IN")
                it->kind = SfPinKind::Input;
            else if (kind == "OUT")
                it->kind = SfPinKind::Output;
            else {
                error = "pin kind " + kind + " unknown";
                return false;
            }
        }
    }
    // The map orders the lines by number rather than by place in the file, so Param2 comes before
    // Param10 and gaps do no harm. This order becomes the index order of f.params.
    std::map<int, const std::string*> paramLines;
    for (const auto& [key, value] : section.keys) {
        std::string k = upper(key);
        if (k == "TEMPLATE") {
            f.templateLines.push_back(value);
        } else if (k.rfind("PARAM", 0) == 0 && k.size() > 5 &&
                   std::all_of(k.begin() + 5, k.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // Compared as numbers: Param1 and Param01 are the same index and count as doubled.
            int index = std::atoi(k.c_str() + 5);
            if (paramLines.count(index)) {
                error = key + " doubled";
                return false;
            }
            paramLines[index] = &value;
        }
    }
    // Parameters and their choices by upper-case name: a section of many parameters or presets is read in
    // linear time.
    std::unordered_map<std::string, size_t> paramByName;
    // Keyed by position in f.params, with the choices in upper case for the preset check.
    std::unordered_map<size_t, std::unordered_set<std::string>> choicesOf;
    const auto paramAt = [&](const std::string& name) -> SfParam* {
        const auto it = paramByName.find(upper(name));
        return it == paramByName.end() ? nullptr : &f.params[it->second];
    };
    // For "R|1k|Ohm|Resistance|Number|sens" the fields are name R, default 1k, unit Ohm, the
    // description, the kind and the sensitivity mark. The sixth may be left out; further ones are
    // ignored.
    for (const auto& [index, line] : paramLines) {
        std::vector<std::string> fields = split(*line, '|');
        if (fields.size() < 5 || fields[0].empty()) {
            error = "Param" + std::to_string(index) + " needs name|default|unit|description|kind";
            return false;
        }
        SfParam p;
        p.name = fields[0];
        p.defaultValue = fields[1];
        p.unit = fields[2];
        p.description = fields[3];
        std::string kind = fields[4];
        std::string kindUpper = upper(kind);
        if (kindUpper == "NUMBER") {
            p.kind = SfParamKind::Number;
        } else if (kindUpper == "TEXT") {
            p.kind = SfParamKind::Text;
        } else if (kindUpper.rfind("CHOICE:", 0) == 0) {
            p.kind = SfParamKind::Choice;
            // Cut from `kind`, not from `kindUpper`, so the choices keep their spelling; 7 is the
            // length of "CHOICE:". Nothing after the colon gives one empty choice and is refused.
            p.choices = split(std::string_view(kind).substr(7), ',');
            if (p.choices.empty() ||
                std::any_of(p.choices.begin(), p.choices.end(), [](auto& c) { return c.empty(); })) {
                error = "parameter " + p.name + " has an empty choice";
                return false;
            }
        } else {
            error = "parameter " + p.name + " kind " + kind + " unknown";
            return false;
        }
        p.sensitivity = fields.size() > 5 && upper(fields[5]).find("SENS") != std::string::npos;
        // The index is registered ahead of the push_back, while size() is still the position the
        // parameter is about to take.
        if (!paramByName.emplace(upper(p.name), f.params.size()).second) {
            error = "parameter " + p.name + " doubled";
            return false;
        }
        if (p.kind == SfParamKind::Choice) {
            auto& choices = choicesOf[f.params.size()];
            for (const std::string& c : p.choices) choices.insert(upper(c));
        }
        f.params.push_back(std::move(p));
    }
    // Presets: "Preset.<parameter>.<choice>=<param>=<value>,..."
    for (const auto& [key, value] : section.keys) {
        // A second pass over the keys, so a preset may stand above the parameters it names.
        // f.params no longer grows here, which keeps the pointers from paramAt valid.
        if (upper(key).rfind("PRESET.", 0) != 0) continue;
        std::string rest = key.substr(7);
        size_t dot = rest.find('.');
        if (dot == std::string::npos) {
            error = key + ": preset needs a parameter and a choice";
            return false;
        }
        // Split at the first dot: a choice may contain dots, a parameter name in a preset key may
        // not. "Preset.MODE.V1.5" is choice "V1.5" of MODE.
        std::string pname = rest.substr(0, dot), choice = rest.substr(dot + 1);
        SfParam* found = paramAt(pname);
        if (!found || found->kind != SfParamKind::Choice) {
            error = key + ": no choice parameter " + pname;
            return false;
        }
        SfParam& p = *found;
        // The pointer's distance from the start of f.params gives back the index under which the
        // choices were stored.
        if (!choicesOf[size_t(found - f.params.data())].count(upper(choice))) {
            error = key + ": " + choice + " is no choice of " + p.name;
            return false;
        }
        SfPreset preset{choice, {}};
        for (const std::string& assignment : split(value, ',')) {
            if (assignment.empty()) continue;
            size_t eq = assignment.find('=');
            // Without "=" the whole text becomes the target, so the error can quote it.
            std::string target = trim(assignment.substr(0, eq));
            const SfParam* assigned = eq == std::string::npos ? nullptr : paramAt(target);
            if (!assigned) {
                error = key + ": " + target + " is no parameter";
                return false;
            }
            // Stores the name as the parameter declares it, whatever case the preset used. The
            // value is not checked against the parameter's kind.
            preset.values.emplace_back(assigned->name, trim(assignment.substr(eq + 1)));
        }
        p.presets.push_back(std::move(preset));
    }
    return true;
}

}  // namespace

// Null when no pin has the name. The pointer leads into `pins` and is void once that vector
// changes or the function is moved from.
const SfPin* SimFunction::pin(std::string_view name) const {
    for (const SfPin& p : pins)
        if (equalNoCase(p.name, name)) return &p;
    return nullptr;
}

const SfParam* SimFunction::param(std::string_view name) const {
    int i = paramIndex(name);
    return i < 0 ? nullptr : &params[size_t(i)];
}

// A linear search ignoring case; readFunction refuses doubled names, so for its functions the
// first match is the sole one.
int SimFunction::paramIndex(std::string_view name) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (equalNoCase(params[i].name, name)) return int(i);
    return -1;
}

int32_t functionNumberFromName(std::string_view name) {
    if (name.size() < 8) return 0;
    double v;
    // "SIMFUNCM1" has "M" at index 7, so "1" is read and negated to -1; "SIMFUNC12" gives 12. The
    // first seven characters are not compared with anything.
    if (name[7] == 'M')
        v = -leadingValue(name.substr(8));
    else
        v = leadingValue(name.substr(7));
    if (!std::isfinite(v)) return 0;
    double r = std::nearbyint(v);  // default rounding mode: halves to even
    // Tested while still a double, so the conversion to int32_t below stays in range.
    if (std::fabs(r) > kMaxFunctionNumber) return 0;
    return int32_t(r);
}

SflFile parseSfl(std::string_view text, const std::string& fileName) {
    SflFile out;
    std::vector<Section> sections = readSections(text);
    // Sections by name (the first of a name wins): a library of many functions is read in linear time.
    std::unordered_map<std::string, const Section*> byName;
    byName.reserve(sections.size());
    // The map points into `sections`, which must not change from here on.
    for (const Section& s : sections) byName.emplace(upper(s.name), &s);
    auto find = [&](std::string_view name) -> const Section* {
        const auto it = byName.find(upper(std::string(name)));
        return it == byName.end() ? nullptr : it->second;
    };
    if (const Section* lib = find("Library"))
        if (const std::string* d = lib->value("Description")) out.description = *d;
    const Section* exports = find("ExportStatus");
    if (!exports) {
        out.errors.push_back(fileName + ": no [ExportStatus] section");
        return out;
    }
    // Keys in numeric order; equal keys in file order.
    std::vector<std::pair<long, std::string>> names;
    // Keys are read as decimal numbers, so 2 sorts before 10; a key that starts with no number
    // counts as 0.
    for (const auto& [k, v] : exports->keys) names.emplace_back(std::strtol(k.c_str(), nullptr, 10), v);
    std::stable_sort(names.begin(), names.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // A section listed again (under the same name or another case of it) is read once: a list naming one
    // large section many times would otherwise copy it for every listing.
    std::unordered_set<const Section*> listed;
    for (const auto& [key, name] : names) {
        (void)key;
        // An entry with no usable number, or whose section is missing, is passed over without an
        // error line.
        int32_t number = functionNumberFromName(name);
        if (name.empty() || number == 0) continue;
        const Section* section = find(name);
        if (!section || !listed.insert(section).second) continue;
        SimFunction f;
        f.number = number;
        f.exportName = name;
        f.libraryFile = fileName;
        std::string error;
        if (!readFunction(*section, f, error)) {
            // A Description key that is present but empty does get its error line.
            if (section->value("Description"))  // a section without a description is skipped silently
                out.errors.push_back(fileName + " [" + name + "]: " + error);
            continue;
        }
        out.functions.push_back(std::move(f));
    }
    return out;
}

SflFile readSflFile(const std::filesystem::path& file) {
    // Only a regular file within the bound: a FIFO would block, a device never end.
    QByteArray bytes;
    QString error;
    int longLine = 0;
    if (!compat::ReadTextFileBounded(QFile::decodeName(file.c_str()), kMaxSflBytes, bytes, longLine,
                                     &error)) {
        SflFile out;
        out.errors.push_back(file.filename().string() + ": cannot be read (" +
                             compat::TextReadError(error, longLine).toStdString() + ")");
        return out;
    }
    // The view borrows `bytes`; parsing copies what it keeps into strings, so the result outlives
    // the buffer.
    return parseSfl(std::string_view(bytes.constData(), size_t(bytes.size())), file.filename().string());
}

std::vector<SimFunction> readSimFunctionFolder(const std::filesystem::path& folder,
                                               std::vector<std::string>* errors) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop ends and
    // the files found so far are used, with no line added to `errors`.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = upper(it->path().extension().string());
        if (ext == ".SFL" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting by name fixes which library comes first when two
    // define the same number.
    std::sort(files.begin(), files.end(),
              [](auto& a, auto& b) { return upper(a.filename().string()) < upper(b.filename().string()); });
    std::vector<SimFunction> all;
    for (const auto& file : files) {
        SflFile lib = readSflFile(file);
        for (SimFunction& f : lib.functions) all.push_back(std::move(f));
        if (errors) errors->insert(errors->end(), lib.errors.begin(), lib.errors.end());
    }
    // Negative numbers come first. Functions sharing a number are all kept, in file order and then
    // export order.
    std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.number < b.number; });
    return all;
}

SimFunctionInfo toInfo(const SimFunction& f) {
    SimFunctionInfo info;
    info.Number = f.number;
    info.Text = f.description;
    info.ItemCount = int32_t(f.items.size());
    // Item names come from a split at commas and hold none themselves, so the joined text can be
    // split back into ItemCount names.
    for (size_t i = 0; i < f.items.size(); ++i) info.Items += (i ? "," : "") + f.items[i];
    info.LibraryFile = f.libraryFile;
    return info;
}

std::vector<SimFunctionInfo> scanSimFunctionLibraries(const std::filesystem::path& folder) {
    // The function at position k of the sorted folder list lands at k + 1. No error list is
    // passed, so messages about skipped sections are dropped here.
    std::vector<SimFunctionInfo> list(1);
    for (const SimFunction& f : readSimFunctionFolder(folder)) list.push_back(toInfo(f));
    return list;
}

}  // namespace oxl::mm
