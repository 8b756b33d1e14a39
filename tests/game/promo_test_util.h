// Shared by the promotion strip's tests: the local promotion server, PNG
// files made on the spot, and a reading of what a tile shows.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../engine/services_test_util.h"
#include "Harness.h"
#include "IconAd.h"
#include "IconAdOne.h"
#include "engine/Http.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

namespace promo_test {

using services_test::HttpsServer;
using services_test::TempDir;

// tools/promo-server serving the files of `root`, certificate in `certDir`.
inline HttpsServer startPromoServer(const TempDir& root, const TempDir& certDir) {
    std::string script =
        std::string(QUIB_TEST_SOURCE_DIR) + "/../tools/promo-server/promo_server.py";
    return HttpsServer(script, {"--port", "0", "--root", root.path(), "--dir", certDir.path()});
}

// A PNG of `width` x `height` in one colour (RGBA32, as stored), or noise
// when `noisy` (so it does not compress).
inline std::string pngBytes(int width, int height, bool noisy = false,
                            uint32_t colour = 0xff3366ccu) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return "";
    std::mt19937 random(7);
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    for (int i = 0; i < width * height; ++i) pixels[i] = noisy ? random() : colour;
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(width) * height * 5 + 1024);
    SDL_RWops* memory = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (IMG_SavePNG_RW(surface, memory, 0) == 0) {
        out.assign(buffer.data(), static_cast<size_t>(SDL_RWtell(memory)));
    }
    SDL_RWclose(memory);
    SDL_FreeSurface(surface);
    return out;
}

inline uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string bigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A well-formed PNG whose header claims width x height pixels, with almost
// no pixel data behind it: decoding it whole would need gigabytes.
inline std::string pngClaiming(uint32_t width, uint32_t height) {
    auto chunk = [](const std::string& kind, const std::string& data) {
        return bigEndian(static_cast<uint32_t>(data.size())) + kind + data +
               bigEndian(crc32(kind + data));
    };
    std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5);
    const std::string idat("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);  // an empty zlib stream
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) +
           chunk("IEND", "");
}

// What one tile shows, read from its children.
struct TileView {
    bool filled = false;
    eng::Vec2 menuAt, nameAt, badgeAt;
    std::string name;
    bool badge = false;
    eng::ImageButton* button = nullptr;
};

inline TileView viewOf(IconAdOne* tile) {
    TileView view;
    for (eng::Node* child : tile->getChildren()) {
        if (auto* menu = dynamic_cast<eng::Menu*>(child)) {
            view.filled = true;
            view.menuAt = menu->getPosition();
            if (!menu->getChildren().empty()) {
                view.button = dynamic_cast<eng::ImageButton*>(menu->getChildren()[0]);
            }
        } else if (auto* label = dynamic_cast<eng::TextLabel*>(child)) {
            view.name = label->getString();
            view.nameAt = label->getPosition();
        } else if (auto* sprite = dynamic_cast<eng::Sprite*>(child)) {
            view.badge = sprite->getImageName() == "icon_new.png";
            view.badgeAt = sprite->getPosition();
        }
    }
    return view;
}

inline std::vector<IconAdOne*> tilesOf(IconAd* strip) {
    std::vector<IconAdOne*> tiles;
    for (eng::Node* child : strip->getChildren()) {
        if (auto* tile = dynamic_cast<IconAdOne*>(child)) tiles.push_back(tile);
    }
    return tiles;
}

// Lets the list answer and then the icon answers arrive and be handled, and
// the names follow, one a step from the step after their icons.
inline void settle(harness::Harness& game) {
    for (int round = 0; round < 4; ++round) {
        eng::HttpClient::getInstance().waitIdle();
        game.frames(1);
    }
    game.frames(5);
}

}  // namespace promo_test
