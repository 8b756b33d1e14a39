#include "IconAd.h"

#include <any>
#include <climits>
#include <cstdlib>

#include "BuildSettings.h"
#include "IconAdOne.h"
#include "NativeBridge.h"
#include "Util.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Quote.h"
#include "engine/SceneManager.h"
#include "engine/TextLabel.h"

namespace {

constexpr size_t kFieldCount = 6;
constexpr int kSlots = 4;
// One time in four the second entry of the list takes the next place.
constexpr long kSecondEntryMask = 0x3;
// Redraws after a repeated key before drawing among the keys not yet shown;
// each redraw is as likely to repeat as the one before, so this only bounds
// the rare list where repeats hold nearly all the weight.
constexpr int kMaxRedraws = 16;

constexpr float kMenuX = 160, kMenuY = 43;

struct FallbackApp {
    const char* key;
    const char* name;
};
constexpr FallbackApp kFallbackApps[kSlots] = {
    {"plimber", "ズボラン"},
    {"vortan", "ミケット"},
    {"quessa", "ガロピン"},
    {"drobble", "ネブリス"},
};

std::string& listUrl() {
    static std::string url = BuildSettings::kPromoListUrl;
    return url;
}

// A leading decimal integer: blanks and a sign allowed, no digits gives 0.
// Out-of-range values saturate, so a huge weight is simply the largest one.
int64_t readWeight(const std::string& field) {
    long long value = std::strtoll(field.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return value;
}

// A uniform draw from 0 to total - 1. lrand48 gives 31 bits, which a sum of
// capped weights soon passes; only such a total takes a second draw.
int64_t drawBelow(int64_t total) {
    constexpr int64_t kOneDrawRange = int64_t{1} << 31;
    if (total <= kOneDrawRange) return lrand48() % total;
    const int64_t wide = (static_cast<int64_t>(lrand48()) << 31) | lrand48();
    return wide % total;
}

float slotX(int slot) { return IconAdOne::kFirstSlotX + IconAdOne::kSlotSpacing * slot; }

}  // namespace

void IconAd::setListUrl(std::string baseUrl) { listUrl() = std::move(baseUrl); }

const std::string& IconAd::getListUrl() { return listUrl(); }

IconAd* IconAd::create() {
    return eng::finishCreate(new IconAd(), [](IconAd* made) { return made->initStrip(); });
}

// Not an override of init(): the sprite's own set-up calls init() itself.
bool IconAd::initStrip() {
    if (!initWithFile("icon_back.png")) return false;
    setAnchorPoint({0.5f, 0});
    setPosition(eng::SceneManager::getInstance().getDesignSize().width / 2, 0);
    return true;
}

void IconAd::showIcon() {
    eng::HttpRequest request;
    request.url = listUrl() + kListPath;
    request.maxBodyBytes = kMaxListBytes;
    request.owner = this;
    request.processOnWorker = [](const std::string& body) -> std::any { return readList(body); };
    request.onComplete = [this](const eng::HttpResponse& response) {
        onHttpRequest(&eng::HttpClient::getInstance(), response);
    };
    eng::HttpClient::getInstance().send(std::move(request));
    eng::log("IconAd: 通信開始");
}

void IconAd::onHttpRequest(eng::HttpClient* /*client*/, const eng::HttpResponse& response) {
    eng::log("IconAd: 通信終了");
    // A list the worker could not read (it ran out of memory) is as good as
    // no answer.
    const ListPtr* list = std::any_cast<ListPtr>(&response.processed);
    if (!response.succeeded || list == nullptr || *list == nullptr) {
        eng::log("IconAd: 通信エラー");
        localIcon();
        return;
    }
    placeList(**list);
}

IconAd::ListPtr IconAd::readList(const std::string& body) {
    auto list = std::make_shared<List>();
    for (const std::string& line : Util::split(body, '\n')) {
        std::vector<std::string> fields = Util::split(line, ' ');
        if (fields.size() < kFieldCount) break;
        // The weight says how often the line stands in the draw; keeping the
        // count instead of the copies lets any weight cost one entry.
        const int64_t weight = readWeight(fields[5]);
        if (list->leading.size() < 2) list->leading.push_back(fields);
        if (weight > 0) list->pool.push_back({std::move(fields), weight});
    }
    return list;
}

void IconAd::placeList(const List& list) {
    placedKeys_.push_back(kAppKey);
    if (list.leading.empty()) return;
    const std::vector<std::string>& first = list.leading[0];
    if (first[0] != kAppKey) placeTile(first);
    // The second entry also checks the placed keys: a list that names one
    // app twice at its top must not show it twice.
    if (list.leading.size() > 1) {
        const std::vector<std::string>& second = list.leading[1];
        if ((lrand48() & kSecondEntryMask) == 0 && !isPlaced(second[0])) placeTile(second);
    }
    const int draws = kSlots - placedCount_;
    for (int run = 0; run < draws; ++run) randomIcon(list.pool);
}

void IconAd::randomIcon(const Pool& pool) {
    int64_t total = 0, unshownTotal = 0;
    for (const PoolEntry& entry : pool) {
        total += entry.weight;
        if (!isPlaced(entry.fields[0])) unshownTotal += entry.weight;
    }
    // No weight at all, or nothing left that is not shown yet: the place stays empty.
    if (unshownTotal == 0) return;

    for (int attempt = 0; attempt < kMaxRedraws; ++attempt) {
        const std::vector<std::string>& fields = entryAt(pool, drawBelow(total)).fields;
        bool repeated = false;
        for (const std::string& placed : placedKeys_) {
            eng::log("disp:%s random:%s", eng::escapeForMessage(placed).c_str(),
                     eng::escapeForMessage(fields[0]).c_str());
            if (placed == fields[0]) {
                eng::log("同じ");
                repeated = true;
                break;
            }
        }
        if (!repeated) {
            placeTile(fields);
            return;
        }
    }
    // Redrawing until an unshown key comes up reaches exactly this draw: one
    // among the unshown entries, by their weights.
    int64_t index = drawBelow(unshownTotal);
    for (const PoolEntry& entry : pool) {
        if (isPlaced(entry.fields[0])) continue;
        if (index < entry.weight) {
            placeTile(entry.fields);
            return;
        }
        index -= entry.weight;
    }
}

const IconAd::PoolEntry& IconAd::entryAt(const Pool& pool, int64_t index) {
    for (const PoolEntry& entry : pool) {
        if (index < entry.weight) return entry;
        index -= entry.weight;
    }
    return pool.back();
}

bool IconAd::isPlaced(const std::string& key) const {
    for (const std::string& placed : placedKeys_) {
        if (placed == key) return true;
    }
    return false;
}

void IconAd::placeTile(const std::vector<std::string>& fields) {
    if (IconAdOne* tile = IconAdOne::create(fields, placedCount_)) addChild(tile);
    ++placedCount_;
    placedKeys_.push_back(fields[0]);
}

void IconAd::localIcon() {
    std::vector<eng::Button*> items;
    for (int slot = 0; slot < kSlots; ++slot) {
        const FallbackApp& app = kFallbackApps[slot];
        std::string image = std::string(app.key) + ".png";
        std::string storePage =
            std::string(BuildSettings::kStoreDetailsUrl) + BuildSettings::kPackagePrefix + app.key;
        eng::ImageButton* item = Util::createMenuItem(image.c_str(), [storePage](eng::RefCounted*) {
            Util::sound(kSoundClick);
            NativeBridge::showBrowser(storePage.c_str());
        });
        if (item == nullptr) continue;
        // Each button over its own name: one that could not be made, or a
        // picture of another width, moves none of the others.
        item->setPosition(slotX(slot) - kMenuX, 0);
        items.push_back(item);
    }
    eng::Menu* menu = eng::Menu::createWithItems(items);
    if (menu == nullptr) return;
    menu->setPosition(kMenuX, kMenuY);
    addChild(menu);
    for (int slot = 0; slot < kSlots; ++slot) {
        localName(kFallbackApps[slot].name, slotX(slot), IconAdOne::kNameY);
    }
}

void IconAd::localName(std::string name, float x, float y) {
    eng::TextLabel* label =
        eng::TextLabel::createWithSystemFont(name, kLabelFont, IconAdOne::kNameFontSize);
    if (label == nullptr) return;
    label->setPosition(x, y);
    addChild(label);
}
