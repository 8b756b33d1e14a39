#include "IconAdOne.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>

#include "NativeBridge.h"
#include "Util.h"
#include "engine/Menu.h"
#include "engine/PngDecoder.h"
#include "engine/SceneManager.h"
#include "engine/TextLabel.h"
#include "engine/Texture.h"

namespace {

constexpr float kIconY = 43;
constexpr float kBadgeOffsetX = 19, kBadgeY = 63;
constexpr uint8_t kPressedOpacity = 150;
constexpr size_t kMinFields = 5;
// No name needs more characters than this to fill its tile, even in the
// narrowest glyphs; cutting there first keeps a huge name from costing a
// huge label.
constexpr size_t kMaxNameCharacters = 24;

using Pixels = std::shared_ptr<const eng::PixelBuffer>;

bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) != 0x80; }

// The first `count` characters of UTF-8 `text` (whole sequences only).
std::string firstCharacters(const std::string& text, size_t count) {
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at) {
        if (startsCharacter(text[at]) && seen++ == count) break;
    }
    return text.substr(0, at);
}

size_t characterCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), startsCharacter));
}

// The tile's side in frame pixels, whole pixels as uploads are; 0 without a view.
int tilePixels() {
    const eng::View* view = eng::SceneManager::getInstance().getView();
    if (view == nullptr || view->getScale() <= 0) return 0;
    return static_cast<int>(std::ceil(IconAdOne::kIconSize * view->getScale() - 1e-3f));
}

// The step a name was last rendered on. One name a step: the first of a run
// opens the font (5 ms), and a strip's names all in the frame their icons
// arrived in would hold it up.
unsigned long& nameStep() {
    static unsigned long step = ~0ul;
    return step;
}

// The list names the high-resolution icon; a normal screen fetches the one
// without the first "-hd". An address without it is fetched as it is.
std::string iconAddress(std::string imageUrl, bool retina) {
    if (retina) return imageUrl;
    size_t at = imageUrl.find("-hd");
    if (at != std::string::npos) imageUrl.erase(at, 3);
    return imageUrl;
}

}  // namespace

std::shared_ptr<const eng::PixelBuffer> IconAdOne::fitIcon(const std::string& body, int side) {
    eng::PixelBuffer decoded;
    if (!eng::decodePng(reinterpret_cast<const uint8_t*>(body.data()), body.size(),
                        eng::Image::kMaxDecodedDimension, decoded)) {
        return nullptr;
    }
    if (side <= 0) return std::make_shared<eng::PixelBuffer>(std::move(decoded));
    const double fit = static_cast<double>(side) / std::max(decoded.width, decoded.height);
    const int wide = std::max(1, static_cast<int>(std::lround(decoded.width * fit)));
    const int high = std::max(1, static_cast<int>(std::lround(decoded.height * fit)));
    auto pixels = std::make_shared<eng::PixelBuffer>(eng::resizedPicture(decoded, wide, high));
    if (pixels->rgba.empty()) return nullptr;
    return pixels;
}

IconAdOne* IconAdOne::create(std::vector<std::string> fields, int slot) {
    if (fields.size() < kMinFields) return nullptr;
    IconAdOne* tile =
        eng::finishCreate(new IconAdOne(fields[1], fields[2], fields[3], fields[4], slot));
    if (!tile) return nullptr;
    // Only once the tile is whole: the request holds it until the answer is handled.
    tile->download(fields[1]);
    return tile;
}

IconAdOne::IconAdOne(std::string /*imageUrl*/, std::string link, std::string name,
                     std::string newMark, int slot)
    : link_(std::move(link)), name_(std::move(name)), newMark_(std::move(newMark)), slot_(slot) {}

void IconAdOne::download(const std::string& imageUrl) {
    eng::HttpRequest request;
    request.url = iconAddress(imageUrl, Util::isRetina());
    request.maxBodyBytes = kMaxImageBytes;
    // The main thread then only uploads a picture of the tile's size: a
    // 1024-pixel icon made small there held up a frame for tens of ms.
    iconPixels_ = tilePixels();
    const int side = iconPixels_;
    request.processOnWorker = [side](const std::string& body) -> std::any {
        Pixels pixels = fitIcon(body, side);
        if (!pixels) return {};
        return pixels;
    };
    request.owner = this;
    request.onComplete = [this](const eng::HttpResponse& response) {
        onGetPng(&eng::HttpClient::getInstance(), response);
    };
    eng::HttpClient::getInstance().send(std::move(request));
}

void IconAdOne::onGetPng(eng::HttpClient* /*client*/, const eng::HttpResponse& response) {
    // A failed request, an error page and garbage all arrive without
    // pixels: one path covers them, and logs nothing.
    const Pixels* pixels = std::any_cast<Pixels>(&response.processed);
    if (pixels == nullptr || *pixels == nullptr) return;
    // Each icon is drawn by this tile alone, so it stays out of the shared
    // cache. Fitted on the worker, its longer side spans the tile's points.
    const float pixelsPerPoint = iconPixels_ > 0 ? iconPixels_ / kIconSize : 0;
    eng::Texture* texture = eng::Texture::createWithPixels((*pixels)->width, (*pixels)->height,
                                                           (*pixels)->rgba.data(), pixelsPerPoint);
    if (texture == nullptr) return;
    eng::Sprite* normal = eng::Sprite::createWithTexture(texture);
    eng::Sprite* pressed = eng::Sprite::createWithTexture(texture);
    if (normal == nullptr || pressed == nullptr) return;
    pressed->setOpacity(kPressedOpacity);
    std::string link = link_;
    eng::ImageButton* button = eng::ImageButton::create(
        normal, pressed, nullptr, [link](eng::RefCounted*) { clickIcon(link); });
    if (button == nullptr) return;
    // A server may send a picture of any size up to the decoder's cap: fitted
    // to the tile, none can draw, or take taps, outside it.
    const eng::Size size = button->getContentSize();
    const float longer = std::max(size.width, size.height);
    if (longer <= 0) return;
    button->setScale(kIconSize / longer);
    eng::Menu* menu = eng::Menu::createWithItems({button});
    if (menu == nullptr) return;
    menu->setPosition(slotX(), kIconY);
    addChild(menu);

    addName();
    if (newMark_ == "1") {
        eng::Sprite* badge = eng::Sprite::create("icon_new.png");
        if (badge == nullptr) return;
        badge->setPosition(slotX() + kBadgeOffsetX, kBadgeY);
        addChild(badge);
    }
}

void IconAdOne::addName() {
    scheduleOnce(
        [this](float) {
            eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
            if (nameStep() == sceneManager.getTotalSteps()) {
                addName();
                return;
            }
            nameStep() = sceneManager.getTotalSteps();
            if (eng::TextLabel* label = nameLabel()) {
                label->setPosition(slotX(), kNameY);
                addChild(label);
            }
        },
        0, "name");
}

eng::TextLabel* IconAdOne::nameLabel() const {
    const std::string name = firstCharacters(name_, kMaxNameCharacters);
    eng::TextLabel* label = eng::TextLabel::createWithSystemFont(name, kLabelFont, kNameFontSize);
    auto fits = [label] { return label->getContentSize().width <= kSlotSpacing; };
    if (label == nullptr || fits()) return label;
    // Wider than its tile, it would run into the next one: keep the most
    // characters that fit, found by halving.
    size_t fitting = 0, tooMany = characterCount(name);
    while (tooMany - fitting > 1) {
        const size_t tried = (fitting + tooMany) / 2;
        label->setString(firstCharacters(name, tried));
        (fits() ? fitting : tooMany) = tried;
    }
    label->setString(firstCharacters(name, fitting));
    return label;
}

void IconAdOne::clickIcon(std::string link) {
    Util::sound(kSoundClick);
    NativeBridge::showBrowser(link.c_str());
}
