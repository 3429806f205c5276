#include "platform/engines/ngspice/session.h"

#include <ngspice/sharedspice.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLibrary>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/engines/ngspice/running_window.h"
#include "platform/engines/ngspice/text.h"

namespace oxl::ngs {

std::string_view vectorTypeName(int type) {
    static constexpr std::string_view kNames[] = {"notype",
                                                  "time",
                                                  "frequency",
                                                  "voltage",
                                                  "current",
                                                  "voltage-density",
                                                  "current-density",
                                                  "sqr-voltage-density",
                                                  "sqr-current-density",
                                                  "sqr-voltage",
                                                  "sqr-current",
                                                  "pole",
                                                  "zero",
                                                  "s-param",
                                                  "temp-sweep",
                                                  "res-sweep",
                                                  "impedance",
                                                  "admittance",
                                                  "power",
                                                  "phase",
                                                  "decibel",
                                                  "capacitance",
                                                  "charge"};
    if (type < 0 || type >= static_cast<int>(std::size(kNames))) return "notype";
    return kNames[type];
}

namespace {

constexpr const char* kStandardCodeModels[] = {"spice2poly", "analog",  "digital",
                                               "xtradev",    "xtraevt", "table"};

// The engine reports failures only as text; these are the lines that mean a command did not do its work.
// Convergence aids that fail on the way ("Warning: ... gmin stepping failed") are not failures of the
// command.
bool isErrorText(std::string_view text, bool isError) {
    if (containsNoCase(text, "error")) return true;
    if (!isError) return false;
    for (std::string_view key : {"aborted", "no such command", "no such file"})
        if (containsNoCase(text, key)) return true;
    return false;
}

enum class EventKind { Text, Status };
struct Event {
    EventKind kind;
    std::string text;
    bool isError = false;
};

}  // namespace

struct Session::Impl {
    QLibrary library;
    bool initialised = false;
    std::string reason;
    std::atomic<bool> broken{false};

    decltype(&::ngSpice_Init) fnInit = nullptr;
    decltype(&::ngSpice_Init_Evt) fnInitEvt = nullptr;
    decltype(&::ngSpice_Command) fnCommand = nullptr;
    decltype(&::ngSpice_Circ) fnCirc = nullptr;
    decltype(&::ngSpice_CurPlot) fnCurPlot = nullptr;
    decltype(&::ngSpice_AllPlots) fnAllPlots = nullptr;
    decltype(&::ngSpice_AllVecs) fnAllVecs = nullptr;
    decltype(&::ngGet_Vec_Info) fnVecInfo = nullptr;
    decltype(&::ngSpice_AllEvtNodes) fnAllEvtNodes = nullptr;
    decltype(&::ngGet_Evt_NodeInfo) fnEvtNodeInfo = nullptr;
    decltype(&::ngCM_Input_Path) fnCmInputPath = nullptr;
    decltype(&::ngSpice_running) fnRunning = nullptr;

    Listener* listener = nullptr;
    bool quiet = false;  // the start-up banner is nobody's business
    bool errorSeen = false;
    bool spinitMissing = false;
    std::filesystem::path startFolder;  // where the engine starts; empty: a private empty folder

    std::mutex mutex;  // guards queue and plotInfos: the engine's thread writes them
    std::deque<Event> queue;
    // A circuit loading in a thread of its own (loadCircuit with work to do meanwhile): its lines wait apart
    // from the queue, for the load's caller alone, and every other call into the engine waits for its end.
    bool loadRunning = false;  // guarded by mutex
    std::thread::id loadThread;
    std::deque<Event> loadQueue;
    std::condition_variable loadEnded;
    std::map<std::string, PlotInfo> plotInfos;
    std::atomic<bool> wakePending{false};
    std::atomic<int> runsEnded{0};
    // The loop a background run waits in, and the count of ended runs that lets it go: the end of the
    // engine's thread quits it through the queued drain, without waiting for a poll.
    QEventLoop* waiting = nullptr;
    int waitingBefore = 0;
    std::thread::id owner = std::this_thread::get_id();
    QPointer<QObject> pump;

    bool inBackground = false;
    bool stopRequested = false;
    bool blockOpen = false;  // a typed block (repeat ... end) spans the commands until its end
    std::uint64_t changes = 0;
    // Whether the engine may hold a circuit: a code-model library loaded then breaks it (the engine's
    // device table grows under the circuit's instances, and the next analysis or removal crashes the
    // process). Counted high rather than low: every load counts, and a removal that finds no circuit
    // means there is none.
    int circuits = 0;
    std::function<void(std::string_view)> statusHook;  // the running window's status line
    std::string lastStatus;

    std::set<std::string> codeModelPaths;
    std::set<std::string> codeModelNames;

    // The engine's threads (its background run) are detached and still run the library's code for a moment
    // after their last call back: each thread that calls back is counted until it has really ended, and the
    // library is not unloaded before.
    std::mutex threadsMutex;
    std::condition_variable threadsGone;
    int liveThreads = 0;
    struct ThreadMark {
        Impl* d = nullptr;
        ~ThreadMark() {
            if (!d) return;
            std::lock_guard lock(d->threadsMutex);
            --d->liveThreads;
            d->threadsGone.notify_all();
        }
    };
    void markEngineThread() {
        if (std::this_thread::get_id() == owner) return;
        thread_local ThreadMark mark;
        if (mark.d) return;
        std::lock_guard lock(threadsMutex);
        mark.d = this;
        ++liveThreads;
    }
    void waitForEngineThreads() {
        std::unique_lock lock(threadsMutex);
        threadsGone.wait_for(lock, std::chrono::seconds(10), [this] { return liveThreads == 0; });
    }

    // The engine's lines and status reports wait in the queue: in the caller's thread for the end of the
    // call, from the engine's background thread for the running loop's poll or the end of the run. Waking
    // the user-interface thread for each of them (some twenty a transient, most of them at its end) took
    // the engine's thread off its core as often on a busy machine, for nothing the user would see.
    void push(Event event) {
        std::lock_guard lock(mutex);
        if (loadRunning && std::this_thread::get_id() == loadThread)
            loadQueue.push_back(std::move(event));
        else
            queue.push_back(std::move(event));
    }
    void awaitLoad() {
        std::unique_lock lock(mutex);
        if (std::this_thread::get_id() == loadThread) return;
        loadEnded.wait(lock, [this] { return !loadRunning; });
    }
    // From the engine's thread only a queued call reaches the user-interface thread.
    void wake() {
        if (std::this_thread::get_id() == owner || !pump) return;
        if (wakePending.exchange(true)) return;
        QMetaObject::invokeMethod(
            pump, [this] { drain(); }, Qt::QueuedConnection);
    }
    void drain() {
        wakePending = false;
        std::deque<Event> events;
        {
            std::lock_guard lock(mutex);
            events.swap(queue);
        }
        for (const Event& e : events) {
            if (e.kind == EventKind::Text) {
                // The engine's note on its background thread is about this session's mechanics, not the run.
                if (e.text.rfind("Background thread stopped", 0) == 0) continue;
                if (containsNoCase(e.text, "can't find the initialization file spinit")) spinitMissing = true;
                if (isErrorText(e.text, e.isError)) errorSeen = true;
                if (listener && !quiet) listener->engineText(e.text, e.isError);
            } else {
                lastStatus = e.text;
                if (statusHook) statusHook(e.text);
                if (listener && !quiet) listener->engineStatus(e.text);
            }
        }
        if (waiting && runsEnded != waitingBefore) waiting->quit();
    }

    static int sendChar(char* text, int, void* user) {
        auto* d = static_cast<Impl*>(user);
        d->markEngineThread();
        std::string_view s(text ? text : "");
        bool isError = false;
        if (s.rfind("stdout ", 0) == 0) {
            s.remove_prefix(7);
        } else if (s.rfind("stderr ", 0) == 0) {
            s.remove_prefix(7);
            isError = true;
        } else if (s == "stdout" || s == "stderr") {
            isError = s == "stderr";
            s = {};
        }
        d->push({EventKind::Text, std::string(s), isError});
        return 0;
    }
    static int sendStat(char* text, int, void* user) {
        static_cast<Impl*>(user)->markEngineThread();
        static_cast<Impl*>(user)->push({EventKind::Status, std::string(text ? text : ""), false});
        return 0;
    }
    static int controlledExit(int, NG_BOOL, NG_BOOL, int, void* user) {
        static_cast<Impl*>(user)->markEngineThread();
        static_cast<Impl*>(user)->broken = true;
        return 0;
    }
    static int sendInitData(pvecinfoall info, int, void* user) {
        auto* d = static_cast<Impl*>(user);
        d->markEngineThread();
        if (!info || !info->type) return 0;
        PlotInfo p;
        p.id = info->type;
        p.name = info->name ? info->name : "";
        p.title = info->title ? info->title : "";
        p.date = info->date ? info->date : "";
        for (int i = 0; i < info->veccount; ++i) {
            pvecinfo v = info->vecs[i];
            if (v && v->pdvec && v->pdvec == v->pdvecscale && v->vecname) p.scale = v->vecname;
        }
        std::lock_guard lock(d->mutex);
        d->plotInfos[p.id] = std::move(p);
        return 0;
    }
    // The engine passes true when its background thread is not (or no longer) running.
    static int bgThreadRunning(NG_BOOL notRunning, int, void* user) {
        auto* d = static_cast<Impl*>(user);
        d->markEngineThread();
        if (notRunning) {
            ++d->runsEnded;
            d->wake();
        }
        return 0;
    }
    static int sendInitEvtData(int, int, char*, char*, int, void*) { return 0; }

    void unload() {
        if (library.isLoaded()) {
            waitForEngineThreads();
            library.unload();
        }
        initialised = false;
        fnInit = nullptr;
        fnCommand = nullptr;
        codeModelPaths.clear();
        codeModelNames.clear();
        std::lock_guard lock(mutex);
        plotInfos.clear();
        queue.clear();
    }

    template <typename F>
    bool resolve(F& fn, const char* name) {
        fn = reinterpret_cast<F>(library.resolve(name));
        if (!fn) reason = std::string("symbol ") + name + " missing in " + library.fileName().toStdString();
        return fn != nullptr;
    }

    bool load() {
        const QByteArray override = qgetenv("OXLEN_NGSPICE_LIBRARY");
        if (!override.isEmpty())
            library.setFileName(QString::fromLocal8Bit(override));
        else
            library.setFileNameAndVersion(QStringLiteral("ngspice"), 0);
        if (!library.load()) {
            reason = library.errorString().toStdString();
            return false;
        }
        bool ok = resolve(fnInit, "ngSpice_Init") && resolve(fnInitEvt, "ngSpice_Init_Evt") &&
                  resolve(fnCommand, "ngSpice_Command") && resolve(fnCirc, "ngSpice_Circ") &&
                  resolve(fnCurPlot, "ngSpice_CurPlot") && resolve(fnAllPlots, "ngSpice_AllPlots") &&
                  resolve(fnAllVecs, "ngSpice_AllVecs") && resolve(fnVecInfo, "ngGet_Vec_Info") &&
                  resolve(fnAllEvtNodes, "ngSpice_AllEvtNodes") &&
                  resolve(fnEvtNodeInfo, "ngGet_Evt_NodeInfo") && resolve(fnCmInputPath, "ngCM_Input_Path") &&
                  resolve(fnRunning, "ngSpice_running");
        if (!ok) {
            std::string why = reason;
            unload();
            reason = why;
            return false;
        }
        if (!pump) {
            pump = new QObject;
            if (QCoreApplication::instance()) pump->moveToThread(QCoreApplication::instance()->thread());
        }
        owner = std::this_thread::get_id();
        spinitMissing = false;
        quiet = true;
        {
            // The engine runs the ".spiceinit" of the folder it starts in: that is the run's work folder
            // (or an empty private one), never whatever folder the program was started from.
            QTemporaryDir empty;
            std::error_code ec;
            const std::filesystem::path kept = std::filesystem::current_path(ec);
            std::filesystem::current_path(
                startFolder.empty() ? std::filesystem::path(empty.path().toStdString()) : startFolder, ec);
            fnInit(&sendChar, &sendStat, &controlledExit, nullptr, &sendInitData, &bgThreadRunning, this);
            fnInitEvt(nullptr, &sendInitEvtData, this);
            if (!kept.empty()) std::filesystem::current_path(kept, ec);
        }
        drain();
        quiet = false;
        initialised = true;
        broken = false;
        reason.clear();
        loadStandardCodeModels();
        return true;
    }

    void loadStandardCodeModels() {
        const QByteArray env = qgetenv("OXLEN_CODEMODEL_DIR");
        const std::filesystem::path dir = env.isEmpty()
                                              ? std::filesystem::path("/usr/lib/x86_64-linux-gnu/ngspice")
                                              : std::filesystem::path(env.constData());
        if (!spinitMissing) {
            // spinit loaded them from the package's folder.
            for (const char* name : kStandardCodeModels) {
                codeModelNames.insert(name);
                std::error_code ec;
                auto p = std::filesystem::weakly_canonical(dir / (std::string(name) + ".cm"), ec);
                if (!ec) codeModelPaths.insert(p.string());
            }
            return;
        }
        int loaded = 0;
        for (const char* name : kStandardCodeModels) {
            const auto file = dir / (std::string(name) + ".cm");
            std::error_code ec;
            if (!std::filesystem::exists(file, ec)) continue;
            if (loadCodeModel(file)) ++loaded;
        }
        if (loaded == 0 && listener)
            listener->engineText("Code models are not installed (package ngspice)", true);
    }

    int rawCommand(const std::string& line) {
        std::string text = line;
        errorSeen = false;
        const int rc = fnCommand(text.data());
        drain();
        forgetCommands();
        const int result = (rc != 0 || errorSeen) ? 1 : 0;
        countCircuits(line, result);
        return result;
    }

    // What a command does to the circuits the engine holds, by its first word.
    void countCircuits(std::string_view line, int result) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) return;
        line.remove_prefix(start);
        const std::string_view word = line.substr(0, line.find_first_of(" \t"));
        if (word == "remcirc")
            circuits = result == 0 ? std::max(0, circuits - 1) : 0;
        else if (word == "source" || word == "circbyline")
            ++circuits;
    }

    // The engine keeps the parsed form of every command it was given for as long as it lives (some 200
    // bytes each); a null command frees them. Only between blocks and never while its thread runs one.
    void forgetCommands() {
        if (blockOpen || inBackground || (fnRunning && fnRunning())) return;
        fnCommand(nullptr);
    }

    bool loadCodeModel(const std::filesystem::path& file) {
        std::error_code ec;
        const std::string canonical = std::filesystem::weakly_canonical(file, ec).string();
        const std::string name = file.stem().string();
        if (codeModelPaths.count(canonical) || codeModelNames.count(name)) return true;
        std::string path = file.string();
        if (circuits > 0) {
            if (listener)
                listener->engineText(
                    "Code-model library not loaded while a circuit is loaded (remcirc removes it): " + path,
                    true);
            return false;
        }
        // The engine splits the command's argument at blanks and takes no quotes: a library in a folder with
        // blanks is loaded through a link of a plain name.
        if (path.find_first_of(" \t\"'") != std::string::npos) {
            const auto folder = std::filesystem::temp_directory_path(ec) /
                                ("oxlen-codemodels-" + std::to_string(QCoreApplication::applicationPid()));
            std::filesystem::create_directories(folder, ec);
            const auto link = folder / ("cm" + std::to_string(codeModelPaths.size() + 1) + ".cm");
            std::filesystem::remove(link, ec);
            std::filesystem::create_symlink(std::filesystem::absolute(file, ec), link, ec);
            if (ec) {
                ec.clear();
                std::filesystem::copy_file(file, link, std::filesystem::copy_options::overwrite_existing, ec);
            }
            if (ec || link.string().find(' ') != std::string::npos) {
                if (listener) listener->engineText("Code-model library could not be loaded: " + path, true);
                return false;
            }
            path = link.string();
        }
        if (rawCommand("codemodel " + path) != 0) return false;
        codeModelPaths.insert(canonical);
        codeModelNames.insert(name);
        return true;
    }

    // Queries that print notes ("no event nodes found") are not commands of the caller: their text is
    // dropped and their "errors" do not count against the next command.
    void dropOutput() {
        const bool wasQuiet = quiet, hadError = errorSeen;
        quiet = true;
        drain();
        quiet = wasQuiet;
        errorSeen = hadError;
    }

    static std::vector<std::string> list(char** items) {
        std::vector<std::string> out;
        for (int i = 0; items && items[i]; ++i) out.emplace_back(items[i]);
        return out;
    }
};

Session::Session() : d(std::make_unique<Impl>()) {}
Session::~Session() = default;

Session& Session::instance() {
    // Never destroyed: the engine's thread and its exit handlers may outlive static destruction.
    static Session* session = new Session;
    return *session;
}

void Session::setStartFolder(const std::filesystem::path& folder) {
    d->startFolder = folder;
}

bool Session::available() {
    d->awaitLoad();
    if (d->broken && !d->inBackground) d->unload();
    if (d->initialised) return true;
    return d->load();
}

std::string Session::unavailableReason() const {
    return d->initialised ? std::string() : d->reason;
}

int Session::command(std::string_view line) {
    if (!available()) return 1;
    ++d->changes;
    if (d->inBackground) {
        if (d->listener) d->listener->engineText("SPICE engine busy: a simulation is running", true);
        return 1;
    }
    return d->rawCommand(std::string(line));
}

RunEnd Session::runInBackground(std::string_view line) {
    if (!available()) return RunEnd::Unavailable;
    ++d->changes;
    if (d->inBackground) {
        if (d->listener) d->listener->engineText("SPICE engine busy: a simulation is running", true);
        return RunEnd::Busy;
    }
    d->stopRequested = false;
    d->errorSeen = false;
    d->lastStatus.clear();
    const int before = d->runsEnded;
    std::string text = "bg_" + std::string(line);
    d->inBackground = true;
    const int rc = d->fnCommand(text.data());
    if (rc != 0) {
        d->inBackground = false;
        d->drain();
        return RunEnd::Failed;
    }
    auto ended = [&] { return d->runsEnded != before; };
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        d->waiting = &loop;
        d->waitingBefore = before;
        // The end of the run wakes the loop itself; the poll hands the engine's status reports and lines
        // on while it runs.
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] { d->drain(); });
        poll.start();
        QPointer<RunningWindow> window;
        QTimer showLater;
        showLater.setSingleShot(true);
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QObject::connect(&showLater, &QTimer::timeout, &loop, [&] {
                // It stands in front of every window, the ones kept on top (the simulator's preprocess
                // result) included; an owner going meanwhile would take it along, so it has none.
                window = new RunningWindow([this] { stop(); });
                // Until the engine reports progress, the window names what runs.
                window->setStatus(d->lastStatus.empty() ? text.substr(3) : d->lastStatus);
                d->statusHook = [window](std::string_view s) {
                    if (window) window->setStatus(s);
                };
                window->show();
                window->raise();
                window->activateWindow();
            });
            showLater.start(kRunWindowDelayMs);
        }
        if (!ended()) loop.exec();
        d->waiting = nullptr;
        d->statusHook = nullptr;
        delete window.data();
    } else {
        while (!ended()) {
            d->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The callback comes at the very end of the thread, a few instructions before the engine clears its
    // running flag: wait for that in short steps (at most a second).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (d->fnRunning() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    d->inBackground = false;
    d->drain();
    d->forgetCommands();
    if (d->stopRequested) return RunEnd::Stopped;
    return d->errorSeen ? RunEnd::Failed : RunEnd::Done;
}

void Session::stop() {
    if (!d->initialised || !d->inBackground || d->stopRequested) return;
    d->stopRequested = true;
    std::string halt = "bg_halt";
    d->fnCommand(halt.data());
}

bool Session::running() const {
    return d->inBackground;
}

bool Session::loading() const {
    std::lock_guard lock(d->mutex);
    return d->loadRunning;
}

int Session::loadCircuit(const std::vector<std::string>& lines, const std::function<void()>& meanwhile) {
    if (!available()) return 1;
    if (d->inBackground) return 1;
    ++d->changes;
    ++d->circuits;  // a deck the engine refuses may still leave a circuit behind
    // ngSpice_Circ copies every line before it parses and writes to none of the caller's: the lines are
    // handed over as they are, without a copy of the deck.
    std::vector<char*> array;
    array.reserve(lines.size() + 1);
    for (const std::string& line : lines) array.push_back(const_cast<char*>(line.c_str()));
    array.push_back(nullptr);
    int rc = 0;
    std::thread loader;
    if (meanwhile) {
        // The engine parses a large deck for a good part of a second; the caller's other work (a page's
        // draw) goes on in this thread meanwhile. Nothing else reaches the engine until the load ends.
        {
            std::lock_guard lock(d->mutex);
            d->loadRunning = true;
        }
        try {
            loader = std::thread([&] {
                {
                    std::lock_guard lock(d->mutex);
                    d->loadThread = std::this_thread::get_id();
                }
                const int result = d->fnCirc(array.data());
                std::lock_guard lock(d->mutex);
                rc = result;
                d->loadRunning = false;
                d->loadThread = {};
                d->loadEnded.notify_all();
            });
        } catch (const std::system_error&) {
            std::lock_guard lock(d->mutex);
            d->loadRunning = false;
        }
    }
    if (!loader.joinable()) {
        // Without a thread to be had, the work first and the parse after.
        if (meanwhile) meanwhile();
        d->errorSeen = false;
        rc = d->fnCirc(array.data());
    } else {
        const auto finish = [&] {
            loader.join();
            std::lock_guard lock(d->mutex);
            d->queue.insert(d->queue.begin(), d->loadQueue.begin(), d->loadQueue.end());
            d->loadQueue.clear();
        };
        try {
            meanwhile();
        } catch (...) {
            finish();
            d->drain();
            throw;
        }
        finish();
        d->errorSeen = false;
    }
    d->drain();
    d->forgetCommands();
    return (rc != 0 || d->errorSeen) ? 1 : 0;
}

void Session::letGoOfRemovedCircuits() {
    if (!d->initialised || d->inBackground || d->blockOpen || loading()) return;
    // What the engine says of the empty circuit is nobody's.
    struct Quiet : Listener {
        void engineText(std::string_view, bool) override {}
        void engineStatus(std::string_view) override {}
    } quiet;
    ListenerScope scope(quiet);
    loadCircuit({"* release", ".end"});
    command("remcirc");
}

void Session::setCodeModelInputPath(const std::filesystem::path& folder) {
    if (!available()) return;
    d->fnCmInputPath(folder.string().c_str());
    d->dropOutput();
}

bool Session::loadCodeModel(const std::filesystem::path& file) {
    if (!available() || d->inBackground) return false;
    return d->loadCodeModel(file);
}

void Session::setBlockOpen(bool open) {
    d->blockOpen = open;
}

std::uint64_t Session::changeCount() const {
    return d->changes;
}

bool Session::codeModelLoaded(std::string_view baseName) const {
    return d->codeModelNames.count(std::string(baseName)) > 0;
}

std::vector<std::string> Session::plots() {
    if (!available() || d->inBackground) return {};
    return Impl::list(d->fnAllPlots());
}

std::vector<std::string> Session::vectors(const std::string& plot) {
    if (!available() || d->inBackground) return {};
    std::string name = plot;
    return Impl::list(d->fnAllVecs(name.data()));
}

std::optional<VectorData> Session::vector(const std::string& qualifiedName) {
    if (!available() || d->inBackground) return std::nullopt;
    std::string name = qualifiedName;
    pvector_info info = d->fnVecInfo(name.data());
    d->dropOutput();
    if (!info) return std::nullopt;
    VectorData v;
    v.name = info->v_name ? info->v_name : "";
    v.type = info->v_type;
    const int n = std::max(info->v_length, 0);
    if (info->v_realdata) {
        v.real.assign(info->v_realdata, info->v_realdata + n);
    } else if (info->v_compdata) {
        v.isComplex = true;
        v.complex.reserve(n);
        for (int i = 0; i < n; ++i)
            v.complex.emplace_back(info->v_compdata[i].cx_real, info->v_compdata[i].cx_imag);
    }
    return v;
}

std::optional<double> Session::lastValue(const std::string& qualifiedName) {
    if (!available() || d->inBackground) return std::nullopt;
    std::string name = qualifiedName;
    pvector_info info = d->fnVecInfo(name.data());
    d->dropOutput();
    if (!info || !info->v_realdata || info->v_length <= 0) return std::nullopt;
    return info->v_realdata[info->v_length - 1];
}

std::vector<std::string> Session::eventNodes() {
    if (!available() || d->inBackground) return {};
    auto nodes = Impl::list(d->fnAllEvtNodes());
    d->dropOutput();
    return nodes;
}

std::vector<EventSample> Session::eventData(const std::string& node) {
    if (!available() || d->inBackground) return {};
    std::string name = node;
    pevt_shared_data data = d->fnEvtNodeInfo(name.data());
    d->dropOutput();
    std::vector<EventSample> out;
    if (!data) return out;
    for (int i = 0; i < data->num_steps; ++i) {
        pevt_data e = data->evt_dect[i];
        if (!e) continue;
        out.push_back({e->dcop != 0, e->step, e->node_value ? e->node_value : ""});
    }
    return out;
}

std::optional<PlotInfo> Session::plotInfo(const std::string& plotId) const {
    std::lock_guard lock(d->mutex);
    auto it = d->plotInfos.find(plotId);
    if (it == d->plotInfos.end()) return std::nullopt;
    return it->second;
}

Session::ListenerScope::ListenerScope(Listener& listener) : previous_(Session::instance().d->listener) {
    Session::instance().d->listener = &listener;
}

Session::ListenerScope::~ListenerScope() {
    Session::instance().d->listener = previous_;
}

}  // namespace oxl::ngs
