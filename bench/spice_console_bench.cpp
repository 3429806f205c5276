// The SPICE console's check of a typed line, on a pasted list variable of 16,000 words: the line that sets it
// and a line that names it. The check against the plainest look at the same line (its words split at blanks)
// in alternating rounds, its growth from 1,600 to 16,000 words, and the whole answer through SPcomm with the
// engine: seconds and the process's peak memory. The heap is set up as the program's start sets it up (both
// sides of each line in this one process).
#include <sys/resource.h>

#include <QCoreApplication>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "platform/engines/spice/commands.h"
#include "platform/engines/spice/spcomm.h"

namespace {

std::vector<std::string> listWords(int count) {
    std::vector<std::string> words;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int i = 0; i < count; ++i) words.push_back("w" + std::to_string(i));
#pragma GCC diagnostic pop
    return words;
}

std::string setLine(const std::vector<std::string>& words) {
    std::string line = "set words = (";
    for (const auto& w : words) line += " " + w;
    return line + " )";
}

// The plain way: the line's words, split at blanks.
std::size_t splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words.size();
}

// The check as the console makes it once the list was pasted: the variable holds every word.
std::size_t checkLines(const std::vector<std::string>& words) {
    const oxl::oxspice::VariableValues values = [&](const std::string& name) {
        return name == "words" ? std::vector<std::vector<std::string>>{words}
                               : std::vector<std::vector<std::string>>{};
    };
    const auto set = oxl::oxspice::classifyLine(setLine(words), values);
    const auto named = oxl::oxspice::classifyLine("echo $words", values);
    return set.spellings.size() + named.spellings.size();
}

double timed(const std::function<void()>& work) {
    return oxl::bench::bestOf(3, [&] { return oxl::bench::secondsOf(work); })();
}

struct NullSink : oxl::oxspice::LineSink {
    void appendLine(std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QCoreApplication app(argc, argv);
    const auto large = listWords(16000), small = listWords(1600);
    const std::string line = setLine(large);
    volatile std::size_t sink = 0;
    compareRounds(
        "console line check of a pasted 16,000-word list / its words split at blanks",
        [&] { return timed([&] { sink = sink + checkLines(large); }); },
        [&] { return timed([&] { sink = sink + splitWords(line) + splitWords("echo $words"); }); }, 25.0);
    growthRounds(
        "console line check: 16,000 words / 1,600 words",
        [&] { return timed([&] { sink = sink + checkLines(small); }); },
        [&] { return timed([&] { sink = sink + checkLines(large); }); }, 15.0);

    // The whole answer through the layer and the engine, as the console gives it.
    NullSink status, messages;
    auto throughConsole = [&] {
        oxl::oxspice::SPcomm(line, status, messages, oxl::oxspice::LineOrigin::Typed);
        oxl::oxspice::SPcomm("echo $words", status, messages, oxl::oxspice::LineOrigin::Typed);
    };
    printFigureLine("seconds to answer the pasted list and a line naming it", timed(throughConsole), 0.1);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    printFigureLine("peak memory of the bench, MB", double(usage.ru_maxrss) / 1024.0, 50.0);
    oxl::oxspice::ShutdownEngine();
    return 0;
}
