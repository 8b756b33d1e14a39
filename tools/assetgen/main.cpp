// assetgen: draws every picture of the manifest at both scales, the post
// pictures and the sound effects into a resource directory, or writes a
// contact sheet of what it drew.
//
//   assetgen --out <Resources>
//   assetgen --contact-sheet <sheet.png> --from <Resources> [--folder normal|Retina]
//   assetgen --web <dir> --from <Resources>   (the web build's smaller copies in
//     <dir>/Resources and its home-screen icons in <dir>/icons)
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Art.h"
#include "AssetManifest.h"
#include "ContactSheet.h"
#include "HomeScreenIcons.h"
#include "Sounds.h"
#include "WebResources.h"

namespace {

using quib::art::Canvas;
namespace assets = quib::assets;

struct Options {
    std::string out, sheet, from, web, folder = assets::kNormalFolder;
};

bool makeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "assetgen: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

bool makeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (!makeDirectory(path.substr(0, slash))) return false;
    }
    return makeDirectory(path);
}

// Written beside the target and renamed over it, so an interrupted run never
// leaves a half-written picture that a later run would take as done.
bool draw(const std::string& name, int widthPoints, int heightPoints, double scale,
          const std::string& path) {
    const auto& drawers = quib::art::pictureDrawers();
    const auto found = drawers.find(name);
    if (found == drawers.end()) {
        std::fprintf(stderr, "assetgen: nothing draws %s\n", name.c_str());
        return false;
    }
    Canvas canvas(widthPoints, heightPoints, scale);
    found->second(canvas);
    for (const std::string& problem : canvas.problems()) {
        std::fprintf(stderr, "assetgen: %s at %gx: %s\n", name.c_str(), scale, problem.c_str());
    }
    const std::string temporary = path + ".part";
    if (!canvas.problems().empty() || !canvas.writePng(temporary)) return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool writeSound(const std::string& name, const std::string& path) {
    const quib::sound::Samples samples = quib::sound::synthesize(name);
    if (samples.empty()) {
        std::fprintf(stderr, "assetgen: nothing synthesises %s\n", name.c_str());
        return false;
    }
    const bool mp3 = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp3") == 0;
    return mp3 ? quib::sound::writeMp3(path, samples) : quib::sound::writeWav(path, samples);
}

// Every job the generator has, in a fixed order so that work can be split.
std::vector<std::function<bool()>> jobs(const std::string& out) {
    std::vector<std::function<bool()>> list;
    for (const auto& p : assets::kPictures) {
        const std::string name = p.name;
        list.push_back([=] {
            return draw(name, p.width, p.height, assets::kRetinaScale,
                        out + "/" + assets::kRetinaFolder + "/" + name);
        });
        list.push_back([=] {
            return draw(name, p.width, p.height, assets::kNormalScale,
                        out + "/" + assets::kNormalFolder + "/" + name);
        });
    }
    for (const auto& post : assets::kPostPictures) {
        const std::string path = post.path;
        list.push_back([=] {
            return draw(path, post.pixelsWide / assets::kRetinaScale,
                        post.pixelsHigh / assets::kRetinaScale, assets::kRetinaScale,
                        out + "/" + path);
        });
    }
    for (const char* sound : assets::kSounds) {
        const std::string name = sound;
        list.push_back([=] { return writeSound(name, out + "/" + name); });
    }
    return list;
}

// Drops the font and drawing caches so that leak checkers see a clean exit;
// the worker process of runAll drops its own.
void releaseLibraryCaches() {
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
    FcFini();
}

// Runs the jobs in two processes, one per core of the build machines. Each
// job writes its own file, so the halves share nothing.
bool runAll(const std::vector<std::function<bool()>>& list) {
    const pid_t child = fork();
    const int worker = child == 0 ? 1 : 0;
    bool ok = true;
    for (size_t i = worker; i < list.size(); i += 2) ok = list[i]() && ok;
    if (child == 0) {
        releaseLibraryCaches();
        _exit(ok ? 0 : 1);
    }
    if (child < 0) {
        for (size_t i = 1; i < list.size(); i += 2) ok = list[i]() && ok;
        return ok;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool generate(const Options& options) {
    const std::string& out = options.out;
    if (!makeDirectories(out + "/" + assets::kRetinaFolder) ||
        !makeDirectories(out + "/" + assets::kNormalFolder)) {
        return false;
    }
    return runAll(jobs(out));
}

bool generateWeb(const Options& options) {
    const std::string resources = options.web + "/Resources", icons = options.web + "/icons";
    return makeDirectories(resources + "/" + assets::kRetinaFolder) &&
           makeDirectories(resources + "/" + assets::kNormalFolder) && makeDirectories(icons) &&
           quib::art::writeWebResources(options.from, resources) &&
           quib::art::writeHomeScreenIcons(icons);
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--out") {
            options.out = value;
        } else if (flag == "--contact-sheet") {
            options.sheet = value;
        } else if (flag == "--from") {
            options.from = value;
        } else if (flag == "--folder") {
            options.folder = value;
        } else if (flag == "--web") {
            options.web = value;
        } else {
            return false;
        }
    }
    if (argc % 2 == 0) return false;
    return !options.out.empty() || (!options.web.empty() && !options.from.empty()) ||
           (!options.sheet.empty() && !options.from.empty());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: assetgen --out <Resources>\n"
                     "       assetgen --contact-sheet <sheet.png> --from <Resources> "
                     "[--folder normal|Retina]\n"
                     "       assetgen --web <dir> --from <Resources>\n");
        return 2;
    }
    bool ok = options.out.empty() || generate(options);
    if (ok && !options.web.empty()) ok = generateWeb(options);
    if (ok && !options.sheet.empty()) {
        const std::string from = options.from.empty() ? options.out : options.from;
        ok = quib::art::writeContactSheet(from, options.folder, options.sheet);
    }
    releaseLibraryCaches();
    return ok ? 0 : 1;
}
