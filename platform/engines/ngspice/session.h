#pragma once
// The one ngspice instance of the process, shared by the SPICE and the mixed-mode layers. The library is
// opened at run time, so a machine without it still runs the program; every call then fails cleanly.
#include <complex>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "oxl_ngspice_export.h"

namespace oxl::ngs {

struct PlotInfo {
    std::string id, name, title, date, scale;
};

// ngspice's vector types (the index is the engine's type number).
OXL_NGSPICE_EXPORT std::string_view vectorTypeName(int type);

struct VectorData {
    std::string name;  // as the engine names it inside its plot
    int type = 0;
    bool isComplex = false;
    std::vector<double> real;
    std::vector<std::complex<double>> complex;
    std::size_t size() const { return isComplex ? complex.size() : real.size(); }
};

struct EventSample {
    bool dcop = false;
    double time = 0;
    std::string value;  // "0s", "1s", "Uu", ...
};

class Listener {
public:
    virtual void engineText(std::string_view line, bool isError) = 0;
    virtual void engineStatus(std::string_view line) = 0;

protected:
    ~Listener() = default;
};

// How a background run ended.
enum class RunEnd { Done, Failed, Stopped, Busy, Unavailable };

class OXL_NGSPICE_EXPORT Session {
public:
    static Session& instance();

    // Loads and initialises on first use; after a failure the next call tries again.
    bool available();
    // The folder the engine starts in (it runs the ".spiceinit" it finds there); until one is named, an
    // empty private folder. Taken at the next start of the engine.
    void setStartFolder(const std::filesystem::path& folder);
    // Why the engine is not available (empty when it is).
    std::string unavailableReason() const;

    // ngSpice_Command in the caller's thread: 0 when the engine took the command and wrote no error line.
    int command(std::string_view line);
    // Runs an analysis command in the engine's background thread while this thread waits in a local event
    // loop behind a "Simulation running" window (shown after half a second; Stop and F12 halt the run). While
    // it is up the other windows take no input but still get the window system's close requests.
    RunEnd runInBackground(std::string_view line);
    // Halts a background run; its plot keeps the points computed so far.
    void stop();
    bool running() const;

    // ngSpice_Circ; the lines must end with ".end". 0 when the engine loaded the circuit without error. With
    // `meanwhile`, the engine loads in a thread of its own while this thread runs `meanwhile` (which must not
    // wait for the load; a call into the engine from it waits for the load's end).
    int loadCircuit(const std::vector<std::string>& lines, const std::function<void()>& meanwhile = {});
    // True while a circuit loads in its own thread.
    bool loading() const;
    // The engine keeps part of the last circuit removed (the deck's lines, some 11 MB at 100,000 elements)
    // until it removes the next one: an empty circuit loaded and removed at once takes it along. For a layer
    // right after it removed its own circuit and loads none after it: the circuit its removal made current
    // (the newest left) is current again afterwards. Nothing when the engine was never started, runs, loads,
    // or collects the lines of a typed block (the removal would wait for the block's end).
    void letGoOfRemovedCircuits();
    void setCodeModelInputPath(const std::filesystem::path& folder);
    // A block typed line by line (if, while, repeat, foreach ... end) is open: the engine must keep the
    // commands it has been given until the block ends.
    void setBlockOpen(bool open);
    // Counts every command, run and load handed to the engine: equal counts mean the loaded circuit and the
    // plots are as they were.
    std::uint64_t changeCount() const;
    // Loads a code-model library once per session; false (with a message to the listener) when it fails.
    bool loadCodeModel(const std::filesystem::path& file);
    // True when a library of that base name ("digital", "analog") is loaded.
    bool codeModelLoaded(std::string_view baseName) const;

    std::vector<std::string> plots();
    std::vector<std::string> vectors(const std::string& plot);
    std::optional<VectorData> vector(const std::string& qualifiedName);
    // The last value of a real vector, read in place; none for a missing, empty or complex one.
    std::optional<double> lastValue(const std::string& qualifiedName);
    std::vector<std::string> eventNodes();
    std::vector<EventSample> eventData(const std::string& node);
    std::optional<PlotInfo> plotInfo(const std::string& plotId) const;

    // Output of the engine goes to the listener of the innermost scope; outside any scope it is discarded.
    class OXL_NGSPICE_EXPORT ListenerScope {
    public:
        explicit ListenerScope(Listener& listener);
        ~ListenerScope();
        ListenerScope(const ListenerScope&) = delete;
        ListenerScope& operator=(const ListenerScope&) = delete;

    private:
        Listener* previous_;
    };

    struct Impl;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    Session();
    ~Session();
    std::unique_ptr<Impl> d;
};

// Seconds before the running window appears.
inline constexpr int kRunWindowDelayMs = 500;

}  // namespace oxl::ngs
