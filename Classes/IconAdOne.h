// One promoted app in the strip: its downloaded icon as a button that opens
// the app's store page, its name underneath and a "new" badge when the list
// marks it. It stays empty until its icon has arrived and decoded (as a PNG,
// on the HTTP worker, within the decoder's size cap, and fitted there to the
// tile's size in frame pixels).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Http.h"
#include "engine/PngDecoder.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

class IconAdOne final : public eng::Sprite {
  public:
    // Slot k is centred on x = kFirstSlotX + kSlotSpacing * k of the strip.
    static constexpr float kFirstSlotX = 45;
    static constexpr float kSlotSpacing = 77;
    // App names under the icons, downloaded or local: height and font size in points.
    static constexpr float kNameY = 8;
    static constexpr float kNameFontSize = 10;
    // The square, in points, that the list's icons are drawn for (their "-hd"
    // pictures at twice as many pixels); every icon is fitted to it.
    static constexpr float kIconSize = 57;
    // A larger icon is refused and the slot stays empty.
    static constexpr size_t kMaxImageBytes = 1024 * 1024;

    // `fields` is a list entry split at spaces (indexes 1 to 4 are read);
    // null when it has fewer than five fields. Starts the icon download.
    static IconAdOne* create(std::vector<std::string> fields, int slot);
    // The icon download's completion handler: fills the tile.
    void onGetPng(eng::HttpClient* client, const eng::HttpResponse& response);
    // The icon button's action.
    static void clickIcon(std::string link);
    // A downloaded icon: decoded as a PNG within the decoder's size cap and
    // fitted to `side` pixels square (0 leaves its size), on the HTTP worker;
    // null for anything else, and the slot stays empty.
    static std::shared_ptr<const eng::PixelBuffer> fitIcon(const std::string& body, int side);

  private:
    IconAdOne(std::string imageUrl, std::string link, std::string name, std::string newMark,
              int slot);
    void download(const std::string& imageUrl);
    // Adds the name under the icon in the first later step in which no
    // other tile adds its own.
    void addName();
    // The name, cut to what fits the tile's width.
    eng::TextLabel* nameLabel() const;
    float slotX() const { return kFirstSlotX + kSlotSpacing * slot_; }

    std::string link_, name_, newMark_;
    int slot_;
    // The tile's side in frame pixels the icon is fitted to; 0 for none.
    int iconPixels_ = 0;
};
