#pragma once
// From a flat circuit to an ngspice netlist: analog elements from the function templates, XSPICE code models
// for the digital functions, and automatic AD/DA bridges where digital pins meet analog nets. Pure text work:
// the result is handed to the session by the engine.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "oxlsim_export.h"
#include "platform/engines/mixsim/sfl.h"

namespace oxl::mm {

struct PreprocessResult {
    int32_t analogNets = 0, digitalNets = 0, mixedNets = 0, bridgeNodes = 0, inputAD = 0, outputDA = 0,
            digitalInputs = 0, digitalOutputs = 0, components = 0, primitives = 0;
};

// One component of the flat circuit: its function, the parameter values stored with it and its entries.
struct FlatComponent {
    int32_t id = 0;                                           // flat component id ({N} of the templates)
    std::string name;                                         // shown in messages ("R5")
    int32_t function = 0;                                     // 0: none assigned
    std::vector<std::pair<std::string, std::string>> values;  // stored parameter values
    std::vector<std::pair<std::string, int32_t>> entries;     // entry simulation name, flat net (0 open)
};

struct FlatNet {
    int32_t id = 0;
    std::string name;
    bool forceDigital = false;  // KIND=digital
};

struct FlatCircuit {
    std::string title;
    std::vector<FlatComponent> components;
    std::vector<FlatNet> nets;
};

struct TranslateOptions {
    double ambientTemp = 27;
    double maxIterError = 1e-6;
    int32_t iterLimit = 100;
    // Component parameters replaced for one run (component id, parameter, value text): sweeps and loops.
    std::vector<std::tuple<int32_t, std::string, std::string>> overrides;
    // Extra vectors to keep besides the default ones ("@r12[i]"): current probes.
    std::vector<std::string> saves;
};

// Where a flat net went in the netlist.
struct NetNodes {
    std::string analog;   // "n12", "0", or empty for a purely digital net
    std::string digital;  // "d12" for a purely digital net; the first reader node of a mixed net
};

// What a translation keeps per component or net id, in rising id order: one list rather than a node per id
// (a large design has some hundred thousand of each). Read like a map.
template <typename V>
class IdTable {
public:
    using value_type = std::pair<int32_t, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return rows_.begin(); }
    iterator end() { return rows_.end(); }
    const_iterator begin() const { return rows_.begin(); }
    const_iterator end() const { return rows_.end(); }
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const_iterator find(int32_t id) const { return found(rows_, id); }
    iterator find(int32_t id) { return found(rows_, id); }
    size_t count(int32_t id) const { return find(id) == end() ? 0 : 1; }
    const V& at(int32_t id) const {
        const auto it = find(id);
        if (it == end()) throw std::out_of_range("IdTable::at");
        return it->second;
    }
    V& at(int32_t id) { return const_cast<V&>(std::as_const(*this).at(id)); }

    // For the translation: rows are added in any order, then put in order once, an id met again either
    // keeping its first value, taking the last one, or (for lists) adding to the first one's.
    enum class Again { KeepFirst, TakeLast, Append };
    void reserve(size_t n) { rows_.reserve(n); }
    V& add(int32_t id) {
        noteAdded(id);
        return rows_.emplace_back(id, V()).second;
    }
    void add(int32_t id, V value) {
        noteAdded(id);
        rows_.emplace_back(id, std::move(value));
    }
    void order(Again again) {
        // Mostly the rows came in rising order with no id twice, as each add saw: then they are not read
        // again.
        if (rising_) return;
        rising_ = true;
        auto byId = [](const value_type& a, const value_type& b) { return a.first < b.first; };
        if (!std::is_sorted(rows_.begin(), rows_.end(), byId))
            std::stable_sort(rows_.begin(), rows_.end(), byId);
        size_t kept = 0;
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (kept && rows_[kept - 1].first == rows_[i].first) {
                if (again == Again::TakeLast) {
                    rows_[kept - 1].second = std::move(rows_[i].second);
                } else if (again == Again::Append) {
                    if constexpr (requires(V v) { v.insert(v.end(), v.begin(), v.end()); })
                        rows_[kept - 1].second.insert(rows_[kept - 1].second.end(),
                                                      std::make_move_iterator(rows_[i].second.begin()),
                                                      std::make_move_iterator(rows_[i].second.end()));
                }
                continue;
            }
            if (kept != i) rows_[kept] = std::move(rows_[i]);
            ++kept;
        }
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
    }

private:
    void noteAdded(int32_t id) {
        if (!rows_.empty() && rows_.back().first >= id) rising_ = false;
    }
    template <typename Rows>
    static auto found(Rows& rows, int32_t id) {
        auto it = std::lower_bound(rows.begin(), rows.end(), id,
                                   [](const value_type& row, int32_t key) { return row.first < key; });
        return it != rows.end() && it->first == id ? it : rows.end();
    }
    std::vector<value_type> rows_;
    bool rising_ = true;  // every row's id above the one before
};

// A list many components hold alike (the resolved values of a function's components storing the same
// values, a function's pin names): they share one, read like a list of their own. Adding to one list makes
// that list its own again.
template <typename T>
class SharedList {
public:
    using List = std::vector<T>;
    using value_type = T;
    using const_iterator = typename List::const_iterator;
    using iterator = const_iterator;

    SharedList() = default;
    explicit SharedList(List list) : list_(std::make_shared<const List>(std::move(list))) {}

    const List& list() const { return list_ ? *list_ : none(); }
    operator const List&() const { return list(); }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const T& operator[](size_t i) const { return list()[i]; }
    template <typename It>
    void insert(const_iterator at, It first, It last) {
        List own = list();
        own.insert(own.begin() + (at - begin()), first, last);
        list_ = std::make_shared<const List>(std::move(own));
    }
    friend bool operator==(const SharedList& a, const SharedList& b) { return a.list() == b.list(); }
    friend bool operator==(const SharedList& a, const List& b) { return a.list() == b; }

private:
    static const List& none() {
        static const List nothing;
        return nothing;
    }
    std::shared_ptr<const List> list_;
};
// A component's resolved parameter values, in its function's parameter order (name, value).
using ValueList = SharedList<std::pair<std::string, std::string>>;

struct OXLSIM_EXPORT Translation {
    bool ok = false;
    std::vector<std::string> lines;       // the deck, ending with ".end"
    std::vector<std::string> errors;      // refusal fields
    std::vector<std::string> primitives;  // "<component name> <element>"
    PreprocessResult counts;
    IdTable<NetNodes> nets;
    // Resolved parameter values per component id, in the function's parameter order.
    IdTable<ValueList> values;
    IdTable<std::string> elements;              // component id → its first element ("R12")
    IdTable<SharedList<std::string>> pinNames;  // component id → its function's pins in order
    IdTable<int32_t> functions;                 // component id → its function number
    IdTable<std::string> componentNames;        // component id → "R5"
    // Message field list as the module shows it ("Primitives: n,..." or "Errors: n,...").
    std::string message() const;
};

// The values of a function after the stored ones are applied: defaults, then the presets of the choices in
// force, then the stored values themselves.
OXLSIM_EXPORT std::vector<std::pair<std::string, std::string>> resolveValues(
    const SimFunction& function, const std::vector<std::pair<std::string, std::string>>& stored);

// Empty when `value` may be written into the netlist for the parameter, else why not.
OXLSIM_EXPORT std::string checkValue(const SfParam& param, const std::string& value);

// A number in SPICE's engineering notation ("4.7k", "10n", "2MEG", "1e-3"); false for anything else.
OXLSIM_EXPORT bool parseEngineering(const std::string& text, double& value);

OXLSIM_EXPORT Translation translate(const FlatCircuit& circuit, const std::vector<SimFunction>& catalogue,
                                    const TranslateOptions& options);
// The same for a circuit made for this translation alone: its components' stored values may move into the
// translation instead of being copied.
OXLSIM_EXPORT Translation translate(FlatCircuit&& circuit, const std::vector<SimFunction>& catalogue,
                                    const TranslateOptions& options);

}  // namespace oxl::mm
