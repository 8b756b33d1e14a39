// The strip of four promoted apps along the bottom of the title screen. It
// downloads the list of the maker's apps, shows the first entry, the second
// one time in four and weighted draws for the rest, never this app and never
// one app twice; without the list it shows four apps from our own resources.
//
// The list: UTF-8, one entry per line feed, six or more fields split at every
// single space: key, image address, link, name, new mark, weight.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Http.h"
#include "engine/Sprite.h"

class IconAd final : public eng::Sprite {
  public:
    // One line of the list, split into its fields (the key first), and how
    // many times it stands in the draw.
    struct PoolEntry {
        std::vector<std::string> fields;
        int64_t weight;
    };
    using Pool = std::vector<PoolEntry>;
    // The list as read on the HTTP worker, so that a long one costs the frame
    // that takes it nothing but the placing.
    struct List {
        // The fields of the first two entries, as many as the list has.
        std::vector<std::vector<std::string>> leading;
        // Every entry of positive weight, in list order.
        Pool pool;
    };
    using ListPtr = std::shared_ptr<const List>;
    // Reads `body` up to its first line of fewer than six fields. Touches
    // nothing but `body`, so it may run on any thread.
    static ListPtr readList(const std::string& body);

    // Where the list path lives: the list comes from this address followed by
    // kListPath. The build setting unless the desktop host was given another.
    static void setListUrl(std::string baseUrl);
    static const std::string& getListUrl();
    static constexpr const char* kListPath = "/icon/txt/list_android.txt";
    // A longer list is refused and the fallback shows.
    static constexpr size_t kMaxListBytes = 256 * 1024;

    // The strip, centred on the bottom edge; null when its picture fails.
    static IconAd* create();
    // Starts the list download and returns at once.
    void showIcon();
    // The list download's completion handler: takes the list readList made
    // of the body on the worker.
    void onHttpRequest(eng::HttpClient* client, const eng::HttpResponse& response);
    // Places one tile drawn from the pool, weighted, never a key already
    // placed; places nothing when no such key is left.
    void randomIcon(const Pool& pool);
    // The four apps from our own resources, with their names.
    void localIcon();
    // One name label centred on (x, y) in the strip's coordinates.
    void localName(std::string name, float x, float y);

    int getPlacedCount() const { return placedCount_; }
    const std::vector<std::string>& getPlacedKeys() const { return placedKeys_; }

  private:
    IconAd() = default;
    bool initStrip();
    void placeList(const List& list);
    void placeTile(const std::vector<std::string>& fields);
    bool isPlaced(const std::string& key) const;
    // The entry that the pool, built weight-many times in list order, holds
    // at `index`; `index` must be below the pool's total weight.
    static const PoolEntry& entryAt(const Pool& pool, int64_t index);

    int placedCount_ = 0;
    std::vector<std::string> placedKeys_;
};
