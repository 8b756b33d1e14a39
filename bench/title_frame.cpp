// The title screen's longest frame while its strip takes the promotion list:
// the real quib binary, headless, on its second launch (the first opens
// how-to-play), its strip fed by the local promotion server. LongestTitleFrame/0
// serves the server's short sample list; /1 the same list padded to just
// under the size the game accepts, the heaviest list a server can make the
// title read; /2 the short list with every icon 1024 x 1024 pixels, the
// largest the game takes, so that the strip's four arrive together at their
// heaviest. The frames are the gaps between the presents the
// preloaded probe notes, the first (start-up) left out; each iteration is one
// run, and a run whose list did not arrive within its frames is an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/engine/services_test_util.h"
#include "IconAd.h"
#include "child_run.h"

namespace {

namespace fs = std::filesystem;

// Frames a run lasts: far more than a local server needs to answer.
constexpr int kFrames = 3000;
constexpr const char* kListTaken = "IconAd: 通信終了";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample list followed by as many of the shortest lines that still join
// the draw as the game's cap leaves room for: the most entries a list can
// make the game read and draw from.
void padList(const std::string& path) {
    std::string list = readFile(path);
    for (size_t n = 0;; ++n) {
        const std::string padded = "a" + std::to_string(n) + " x x x 0 1\n";
        if (list.size() + padded.size() > IconAd::kMaxListBytes) break;
        list += padded;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << list;
}

// Every icon the server holds replaced by a 1024 x 1024 one.
bool enlargeIcons(const std::string& serverDir) {
    const std::string icons = serverDir + "/www/icon/img";
    const std::string big = serverDir + "/big.png";
    const std::string script =
        "import sys; sys.path.insert(0, sys.argv[1]); import promo_server; "
        "open(sys.argv[2], 'wb').write(promo_server.icon(1024, (232, 93, 74)))";
    const std::string command = "python3 -c \"" + script + "\" '" + bench::sourceDir() +
                                "/tools/promo-server' '" + big + "'";
    if (std::system(command.c_str()) != 0) return false;
    for (const fs::directory_entry& icon : fs::directory_iterator(icons)) {
        fs::copy_file(big, icon.path(), fs::copy_options::overwrite_existing);
    }
    return true;
}

void BM_LongestTitleFrame(benchmark::State& state) {
    bench::prepareEnvironment();
    const std::string serverDir = bench::freshDir(), data = bench::freshDir();
    services_test::HttpsServer server(bench::sourceDir() + "/tools/promo-server/promo_server.py",
                                      {"--port", "0", "--dir", serverDir});
    if (server.port() == 0) {
        state.SkipWithError("the promotion server did not start");
        return;
    }
    const std::string listPath = serverDir + "/www" + IconAd::kListPath;
    if (state.range(0) == 1) padList(listPath);
    if (state.range(0) == 2 && !enlargeIcons(serverDir)) {
        state.SkipWithError("the big icons could not be made");
        return;
    }
    const std::string log = data + "/run.log";
    const std::vector<std::string> args{"--headless",
                                        "--frames",
                                        std::to_string(kFrames),
                                        "--data-dir",
                                        data,
                                        "--promo-url",
                                        "https://127.0.0.1:" + std::to_string(server.port()),
                                        "--ca-file",
                                        serverDir + "/cert.pem"};
    bench::runQuiet(args);  // the first launch, which opens how-to-play
    std::vector<double> longest;
    for (auto _ : state) {
        const bench::ChildRun run = bench::runQuiet(args, log);
        if (run.exitCode != 0 || run.presents.size() < 3 ||
            readFile(log).find(kListTaken) == std::string::npos) {
            state.SkipWithError("quib failed, or its list did not arrive");
            break;
        }
        double worst = 0;
        for (size_t i = 2; i < run.presents.size(); ++i) {
            worst = std::max(worst, run.presents[i] - run.presents[i - 1]);
        }
        state.SetIterationTime(worst);
        longest.push_back(worst);
    }
    if (!longest.empty()) {
        std::sort(longest.begin(), longest.end());
        state.counters["median_ms"] = longest[longest.size() / 2] * 1000;
        state.counters["worst_ms"] = longest.back() * 1000;
    }
    state.counters["list_kB"] = static_cast<double>(fs::file_size(listPath)) / 1024;
    fs::remove_all(data);
    fs::remove_all(serverDir);
}
BENCHMARK(BM_LongestTitleFrame)
    ->ArgName("case")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
