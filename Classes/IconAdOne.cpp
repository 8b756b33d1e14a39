#include "IconAdOne.h"

#include "NativeBridge.h"
#include "Util.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/Texture.h"

namespace {

constexpr float kIconY = 43;
constexpr float kBadgeOffsetX = 19, kBadgeY = 63;
constexpr uint8_t kPressedOpacity = 150;
constexpr size_t kMinFields = 5;

// The list names the high-resolution icon; a normal screen fetches the one
// without the first "-hd". An address without it is fetched as it is.
std::string iconAddress(std::string imageUrl, bool retina) {
    if (retina) return imageUrl;
    size_t at = imageUrl.find("-hd");
    if (at != std::string::npos) imageUrl.erase(at, 3);
    return imageUrl;
}

}  // namespace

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
    request.owner = this;
    request.onComplete = [this](const eng::HttpResponse& response) {
        onGetPng(&eng::HttpClient::getInstance(), response);
    };
    eng::HttpClient::getInstance().send(std::move(request));
}

void IconAdOne::onGetPng(eng::HttpClient* /*client*/, const eng::HttpResponse& response) {
    // A failed request leaves the body empty, which does not decode: one path
    // covers errors, error pages and garbage alike, and logs nothing.
    eng::Image* image = eng::Image::create();
    if (image == nullptr) return;
    const auto* data = reinterpret_cast<const uint8_t*>(response.body.data());
    if (!image->initWithImageData(data, response.body.size()) || image->getWidth() == 0) return;
    // Each icon is drawn by this tile alone, so it stays out of the shared cache.
    eng::Texture2D* texture = eng::Texture2D::createWithImage(image);
    if (texture == nullptr) return;
    eng::Sprite* normal = eng::Sprite::createWithTexture(texture);
    eng::Sprite* pressed = eng::Sprite::createWithTexture(texture);
    if (normal == nullptr || pressed == nullptr) return;
    pressed->setOpacity(kPressedOpacity);
    std::string link = link_;
    eng::MenuItemSprite* button = eng::MenuItemSprite::create(
        normal, pressed, nullptr, [link](eng::Ref*) { clickIcon(link); });
    if (button == nullptr) return;
    eng::Menu* menu = eng::Menu::createWithArray({button});
    if (menu == nullptr) return;
    menu->setPosition(slotX(), kIconY);
    addChild(menu);

    if (eng::Label* label = eng::Label::createWithSystemFont(name_, kLabelFont, kNameFontSize)) {
        label->setPosition(slotX(), kNameY);
        addChild(label);
    }
    if (newMark_ == "1") {
        eng::Sprite* badge = eng::Sprite::create("icon_new.png");
        if (badge == nullptr) return;
        badge->setPosition(slotX() + kBadgeOffsetX, kBadgeY);
        addChild(badge);
    }
}

void IconAdOne::clickIcon(std::string link) {
    Util::sound(kSoundClick);
    NativeBridge::showBrowser(link.c_str());
}
