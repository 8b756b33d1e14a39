// The promotion strip on the title screen against the real local promotion
// server: real HTTPS, real decoding, the real title screen.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "BuildSettings.h"
#include "SelectLayer.h"
#include "Wait.h"
#include "engine/Files.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "engine/TextureCache.h"
#include "promo_test_util.h"

namespace {

using promo_test::HttpsServer;
using promo_test::TempDir;
using promo_test::TileView;

// One entry of the served list. Every field is a string, so a test can write values that are not
// well formed, such as the badge mark "1x" or no mark at all.
struct App {
    std::string key, image, link, name, mark, weight;
    // Joins the fields with single spaces in the order key, image, link, name, mark, weight. A
    // field must hold no space of its own or the later ones would shift. An empty mark leaves two
    // spaces in a row, so gamma's entry ends in its name, two spaces and "3".
    std::string line() const {
        return key + " " + image + " " + link + " " + name + " " + mark + " " + weight;
    }
};

// Shared ground for the strip tests. A test writes its pictures and its list first, then calls
// openTitle, then lets the requests finish before it looks at the tiles; files written after the
// boot could miss the requests.
class PromoStripTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a server
    // that has no port.
    void SetUp() override { ASSERT_GT(server_.port(), 0) << "the promotion server did not start"; }

    void serve(const std::string& path, const std::string& bytes) { www_.write(path, bytes); }
    void serveList(const std::vector<App>& apps) {
        std::string text;
        for (const App& app : apps) text += app.line() + "\n";
        serve(IconAd::kListPath, text);
    }
    std::string url(const std::string& path) const { return server_.url(path); }
    std::string certificate() const { return certs_.file("cert.pem"); }

    // Boots to the title screen (the second launch) with the strip's list at
    // `listBase`; the first launch shows the how-to-play screen.
    IconAd* openTitle(const std::string& listBase, bool trusted = true,
                      harness::Options options = {}) {
        // Both settings live outside the fixture and would carry over from one test to the next,
        // so each call sets the two of them, and does so before the game boots and the title
        // screen can ask for its list.
        IconAd::setListUrl(listBase);
        eng::HttpClient::getInstance().setExtraCaFile(trusted ? certificate() : "");
        game_ = std::make_unique<harness::Harness>(options);
        // This function returns a value, and gtest's ASSERT macros work only in void functions,
        // hence EXPECT here. A failed launch is recorded but does not stop the caller.
        EXPECT_TRUE(game_->launch());
        EXPECT_TRUE(game_->relaunch());
        std::vector<IconAd*> strips = harness::nodesOf<IconAd>(game_->scene());
        EXPECT_EQ(strips.size(), 1u);
        // Null when the scene holds no strip, so callers check the result before using it. The
        // strip belongs to the scene and must not be used once the title or the game is gone.
        return strips.empty() ? nullptr : strips[0];
    }

    // Leaves out tiles without an icon and keys the rest by the name they show. Two tiles with the
    // same name would count as one, so the tests give their entries different names when they
    // compare sizes.
    std::map<std::string, TileView> filledTilesByName(IconAd* strip) const {
        std::map<std::string, TileView> byName;
        for (IconAdOne* tile : promo_test::tilesOf(strip)) {
            TileView view = promo_test::viewOf(tile);
            if (view.filled) byName[view.name] = view;
        }
        return byName;
    }

    // The order of these members matters: the server's initializer uses both directories, so they
    // must be built before it. Destruction runs backwards, so the game ends first, then the
    // server, and the directories go last.
    TempDir www_, certs_;
    services_test::HttpsServer server_ = promo_test::startPromoServer(www_, certs_);
    std::unique_ptr<harness::Harness> game_;
};

TEST_F(PromoStripTest, FourDownloadedTilesWithNamesBadgesAndPlaces) {
    // The four marks cover the badge rule: "1" gives a badge, while "0", an empty mark and "1x"
    // give none. The empty mark must not upset the name that stands before it either.
    const std::vector<App> apps = {
        {"alpha", url("/img/alpha-hd.png"), "https://store.example/alpha", "アルファ", "1", "3"},
        {"beta", url("/img/beta-hd.png"), "https://store.example/beta", "ベータ", "0", "3"},
        {"gamma", url("/img/gamma-hd.png"), "https://store.example/gamma", "ガンマ", "", "3"},
        {"delta", url("/img/delta-hd.png"), "https://store.example/delta", "デルタ", "1x", "3"},
    };
    serveList(apps);
    // The pictures exist under their -hd names alone, so a tile fills only if the screen used here
    // asks for the listed address unchanged.
    for (const App& app : apps) serve("img/" + app.key + "-hd.png", promo_test::pngBytes(114, 114));
    IconAd* strip = openTitle(url(""));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getAnchorPoint(), eng::Vec2(0.5f, 0));
    EXPECT_EQ(strip->getPosition(), eng::Vec2(160, 0));
    promo_test::settle(*game_);

    EXPECT_TRUE(game_->logged("IconAd: 通信開始"));
    EXPECT_TRUE(game_->logged("IconAd: 通信終了"));
    EXPECT_FALSE(game_->logged("IconAd: 通信エラー"));
    std::map<std::string, TileView> tiles = filledTilesByName(strip);
    ASSERT_EQ(tiles.size(), 4u);
    std::set<int> slots;
    for (const App& app : apps) {
        SCOPED_TRACE(app.key);
        ASSERT_EQ(tiles.count(app.name), 1u);
        const TileView& tile = tiles[app.name];
        // Works the slot out from where the tile stands, since only alpha's place is fixed: x =
        // 199 gives (199 - 45) / 77 = 2. Rounding also gives a slightly misplaced tile a slot, and
        // the exact comparison below then reports it.
        const int slot = static_cast<int>(std::lround((tile.menuAt.x - 45) / 77));
        slots.insert(slot);
        const float x = 45 + 77.0f * slot;
        EXPECT_EQ(tile.menuAt, eng::Vec2(x, 43));
        EXPECT_EQ(tile.nameAt, eng::Vec2(x, 8));
        EXPECT_EQ(tile.badge, app.mark == "1");
        if (tile.badge) {
            EXPECT_EQ(tile.badgeAt, eng::Vec2(x + 19, 63));
        }
        if (app.key == "alpha") {
            EXPECT_EQ(slot, 0) << "the first entry always takes slot 0";
        }
        // Fatal checks, because the next line goes through both pointers.
        ASSERT_NE(tile.button, nullptr);
        ASSERT_NE(tile.button->getPressedImage(), nullptr);
        EXPECT_EQ(tile.button->getPressedImage()->getOpacity(), 150);
    }
    // Four entries giving four different slots shows that no two tiles share a place and none is
    // left free.
    EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3}));
}

struct ScreenClass {
    const char* name;
    int width, height;
    // Names of the tiles expected to have an icon on this screen; the other tiles exist but stay
    // empty.
    std::set<std::string> filled;
};

// Joins the strip fixture with a parameter, so the tests have both the server helpers and
// GetParam().
class PromoIconAddressTest : public PromoStripTest,
                             public ::testing::WithParamInterface<ScreenClass> {};

TEST_P(PromoIconAddressTest, FollowsTheScreenClass) {
    // Each app's icon is served under one name only, so a tile fills only
    // when it asked for the address the screen class calls for.
    serveList({
        {"a", url("/img/a-hd.png"), "https://s/a", "A", "0", "1"},
        {"b", url("/img/b-hd.png"), "https://s/b", "B", "0", "1"},
        {"c", url("/img/c-hd-hd.png"), "https://s/c", "C", "0", "1"},
        {"d", url("/img/d.png"), "https://s/d", "D", "0", "1"},
    });
    // On the normal screen one "-hd" is dropped from the end of the file name: a-hd becomes a
    // (served), b-hd becomes b (not served), c-hd-hd becomes c-hd (served), and d stays as it is.
    // That fills A, C and D. On the retina screen addresses are used as listed, so a-hd and
    // c-hd-hd find nothing and B and D fill.
    for (const char* name : {"img/a.png", "img/b-hd.png", "img/c-hd.png", "img/d.png"}) {
        serve(name, promo_test::pngBytes(57, 57));
    }
    IconAd* strip = openTitle(url(""), true, {GetParam().width, GetParam().height, ""});
    ASSERT_NE(strip, nullptr);
    promo_test::settle(*game_);
    // An entry gets its tile even when its icon cannot be had; only the content is missing.
    EXPECT_EQ(promo_test::tilesOf(strip).size(), 4u);
    std::set<std::string> filled;
    for (const auto& [name, view] : filledTilesByName(strip)) filled.insert(name);
    EXPECT_EQ(filled, GetParam().filled);
}

INSTANTIATE_TEST_SUITE_P(Screens, PromoIconAddressTest,
                         ::testing::Values(ScreenClass{"normal", 320, 568, {"A", "C", "D"}},
                                           ScreenClass{"retina", 640, 1136, {"B", "D"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromoStripTest, BadIconsLeaveOnlyTheirOwnSlotEmpty) {
    const std::string overCap = promo_test::pngBytes(600, 600, true);
    // Guards the premise of the "big" case: a picture that came out under the cap could fill its
    // tile, and the test would no longer be about the limit.
    ASSERT_GT(overCap.size(), IconAdOne::kMaxImageBytes);
    serve("img/good.png", promo_test::pngBytes(57, 57));
    // A picture whose stated size is 100000 by 100000, as opposed to the next one, whose file
    // itself is over the byte limit.
    serve("img/huge.png", promo_test::pngClaiming(100000, 100000));
    serve("img/big.png", overCap);
    // Every entry carries the mark "1", so the check for empty tiles below also proves that a
    // badge does not appear without its icon. The file missing.png is never written.
    serveList({
        {"good", url("/img/good.png"), "https://s/good", "Good", "1", "1"},
        {"missing", url("/img/missing.png"), "https://s/m", "Missing", "1", "1"},
        {"huge", url("/img/huge.png"), "https://s/h", "Huge", "1", "1"},
        {"big", url("/img/big.png"), "https://s/b", "Big", "1", "1"},
    });
    IconAd* strip = openTitle(url(""), true, {320, 568, ""});
    ASSERT_NE(strip, nullptr);
    promo_test::settle(*game_);

    std::vector<IconAdOne*> tiles = promo_test::tilesOf(strip);
    ASSERT_EQ(tiles.size(), 4u);
    std::map<std::string, TileView> filled = filledTilesByName(strip);
    // Fatal, because the next line reads the first element of the map.
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled.begin()->first, "Good");
    for (IconAdOne* tile : tiles) {
        TileView view = promo_test::viewOf(tile);
        if (!view.filled) {
            EXPECT_TRUE(tile->getChildren().empty()) << "no name or badge without an icon";
        }
    }
}

// What an attacker on the server, or on the network path, might send for one
// icon; the other three entries of the list are good.
struct HostileIcon {
    const char* name;
    const char* seed;  // a picture kept with the fuzz seeds, served as the icon
    // Served sends the seed's bytes as the icon. The other kinds use the same good.png that the
    // three good entries load, so an empty slot there comes from the way the picture is reached
    // and not from the picture. HugeName changes the text alone.
    enum { Served, ClearText, RedirectToClearText, HugeName } how;
};

class PromoHostileIconTest : public PromoStripTest,
                             public ::testing::WithParamInterface<HostileIcon> {
  protected:
    // Reads the whole file byte for byte: binary mode prevents newline translation, and a stream
    // buffer iterator does not skip whitespace as a formatted read would.
    static std::string seed(const std::string& name) {
        std::ifstream in(std::string(QUIB_TEST_SOURCE_DIR) + "/../fuzz/corpus/image/" + name,
                         std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_P(PromoHostileIconTest, LeavesItsSlotEmptyAndFillsTheOthers) {
    const HostileIcon& hostile = GetParam();
    // A second server over the same directory, speaking plain HTTP. Port 0 asks for any free port,
    // which is read back with port() to build the address.
    HttpsServer plain{std::string(QUIB_TEST_SOURCE_DIR) + "/../tools/promo-server/promo_server.py",
                      {"--port", "0", "--root", www_.path(), "--dir", certs_.path(), "--plain"}};
    ASSERT_GT(plain.port(), 0);
    const std::string clearText =
        "http://127.0.0.1:" + std::to_string(plain.port()) + "/img/good.png";
    serve("img/good.png", promo_test::pngBytes(57, 57));
    serve("img/hostile.png", hostile.seed[0] != '\0' ? seed(hostile.seed) : "");
    std::string image = url("/img/hostile.png"), name = "Hostile";
    switch (hostile.how) {
        case HostileIcon::Served:
            break;
        case HostileIcon::ClearText:
            image = clearText;
            break;
        case HostileIcon::RedirectToClearText:
            // The target is written whole into the path, so the first request goes over HTTPS and
            // only the redirect leads to plain HTTP.
            image = url("/redirect/" + clearText);
            break;
        case HostileIcon::HugeName:
            image = url("/img/good.png");
            // The long name holds no spaces, so it remains one field of its list line.
            name = std::string(200000, 'W');
            break;
    }
    // The first entry always takes slot 0.
    serveList({
        {"hostile", image, "https://s/h", name, "1", "1"},
        {"one", url("/img/good.png"), "https://s/1", "One", "1", "1"},
        {"two", url("/img/good.png"), "https://s/2", "Two", "1", "1"},
        {"three", url("/img/good.png"), "https://s/3", "Three", "1", "1"},
    });
    IconAd* strip = openTitle(url(""), true, {320, 568, ""});
    ASSERT_NE(strip, nullptr);

    // Until the list and every icon request have ended and ten frames more
    // have handed over whatever came last.
    int quietFrames = 0;
    // Keeps the game running frame by frame until the condition holds or the wait's bound passes;
    // a false result means the bound was reached.
    const bool settled = harness::waitUntil(
        [&] { return quietFrames >= 10; },
        [&] {
            game_->frames(1);
            const bool waiting = eng::HttpClient::getInstance().getPendingCount() > 0;
            // The ten frames must follow one another: a pending request sets the count back to 0.
            // The log check is needed as well, since a moment with nothing pending before the list
            // has ended would otherwise count as quiet.
            quietFrames = waiting || !game_->logged("IconAd: 通信終了") ? 0 : quietFrames + 1;
            // Gives the worker thread and the servers time between frames, which would otherwise
            // be spent in a busy loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    ASSERT_TRUE(settled) << "the requests never ended";

    std::vector<IconAdOne*> tiles = promo_test::tilesOf(strip);
    ASSERT_EQ(tiles.size(), 4u);
    std::map<std::string, TileView> filled = filledTilesByName(strip);
    for (const char* good : {"One", "Two", "Three"}) EXPECT_EQ(filled.count(good), 1u) << good;
    // An empty tile has no name to be found by, so this one is found by its place: the entry under
    // test is listed first and takes slot 0.
    const TileView slot0 = promo_test::viewOf(tiles[0]);
    if (hostile.how != HostileIcon::HugeName) {
        EXPECT_FALSE(slot0.filled);
        EXPECT_TRUE(tiles[0]->getChildren().empty());
        return;
    }
    // The name is cut to whole characters that fit the tile.
    ASSERT_TRUE(slot0.filled);
    EXPECT_FALSE(slot0.name.empty());
    // What is shown must be the beginning of the name that was sent, with nothing added or
    // changed.
    EXPECT_EQ(name.compare(0, slot0.name.size(), slot0.name), 0);
    std::vector<eng::TextLabel*> labels = harness::nodesOf<eng::TextLabel>(tiles[0]);
    ASSERT_EQ(labels.size(), 1u);
    // The label may be no wider than the step from one tile to the next.
    EXPECT_LE(labels[0]->getContentSize().width, IconAdOne::kSlotSpacing);
}

// The first string of each case becomes part of the test's name, so it may hold letters and digits
// only and must differ from the others.
INSTANTIATE_TEST_SUITE_P(
    Attacks, PromoHostileIconTest,
    ::testing::Values(HostileIcon{"Gif", "small.gif", HostileIcon::Served},
                      HostileIcon{"GifFrameLargerThanItsHeader", "gif_frame_larger_than_header.gif",
                                  HostileIcon::Served},
                      HostileIcon{"JpegWithAFakeFrame", "jpeg_fake_frame_after_rst.jpg",
                                  HostileIcon::Served},
                      HostileIcon{"PngWhoseIdatLiesAboutItsLength", "png_idat_claims_2gib.png",
                                  HostileIcon::Served},
                      HostileIcon{"PngClaimingAHugeSize", "claims_huge.png", HostileIcon::Served},
                      HostileIcon{"PlainHttpAddress", "", HostileIcon::ClearText},
                      HostileIcon{"RedirectToPlainHttp", "", HostileIcon::RedirectToClearText},
                      HostileIcon{"HugeName", "", HostileIcon::HugeName}),
    [](const auto& info) { return std::string(info.param.name); });

// One client that connects and never speaks must not keep the others waiting.
TEST_F(PromoStripTest, AnIdleConnectionHoldsUpNoOtherClient) {
    serve("img/a.png", promo_test::pngBytes(57, 57));
    serveList({{"a", url("/img/a.png"), "https://s/a", "A", "0", "1"}});
    // A bare TCP connection that never starts the TLS handshake. It is opened before the game
    // boots, so it is already there when the list is asked for, and it stays open until all tiles
    // have settled.
    const int idle = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(idle, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server_.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Success means that the system completed the connection; the server need not have read
    // anything from it.
    ASSERT_EQ(connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    IconAd* strip = openTitle(url(""));
    ASSERT_NE(strip, nullptr);
    promo_test::settle(*game_);
    close(idle);
    EXPECT_FALSE(game_->logged("IconAd: 通信エラー"));
    EXPECT_EQ(filledTilesByName(strip).size(), 1u);
}

TEST_F(PromoStripTest, TouchingAnIconPlaysTheClickAndOpensTheLinkAsGiven) {
    // The query, the ampersand and the fragment are there to show that the link reaches the
    // browser call without being escaped, cut or rebuilt.
    const std::string link = "https://store.example/details?id=com.x.y&hl=ja#top";
    serve("img/one.png", promo_test::pngBytes(57, 57));
    serveList({{"one", url("/img/one.png"), link, "One", "0", "1"}});
    IconAd* strip = openTitle(url(""));
    ASSERT_NE(strip, nullptr);
    promo_test::settle(*game_);
    std::map<std::string, TileView> tiles = filledTilesByName(strip);
    ASSERT_EQ(tiles.size(), 1u);

    // Drops what was recorded during the boot, so the sounds and bridge calls checked below come
    // from this tap alone.
    game_->clearObserved();
    game_->tap(tiles.begin()->second.button);
    EXPECT_EQ(game_->soundFiles(), std::vector<std::string>{"cursor27.wav"});
    ASSERT_EQ(game_->bridgeCalls().size(), 1u);
    EXPECT_EQ(game_->bridgeCalls()[0].method, "showBrowser");
    EXPECT_EQ(game_->bridgeCalls()[0].args, std::vector<std::string>{link});
}

// Icons are made for a 57-point tile; a server may send anything up to the
// decoder's cap. Whatever it sends stays inside its tile, seen or not, and
// the title's own buttons keep their taps.
TEST_F(PromoStripTest, AnIconOfAnySizeIsFittedToItsTile) {
    const struct {
        const char* name;
        int width, height;
        uint32_t colour;
    } cases[] = {
        {"big and opaque", 1024, 1024, 0xff3366ccu},
        {"big and fully transparent", 1024, 1024, 0x00000000u},
        {"wide", 1024, 300, 0xff3366ccu},
        {"small", 20, 20, 0xff3366ccu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous round's game first. openTitle builds the new harness before its
        // assignment would destroy the old one, so without this line two games would exist at
        // once.
        game_.reset();
        serve("img/big.png", promo_test::pngBytes(c.width, c.height, false, c.colour));
        serveList({{"big", url("/img/big.png"), "https://store.example/big", "Big", "0", "1"}});
        IconAd* strip = openTitle(url(""));
        ASSERT_NE(strip, nullptr);
        promo_test::settle(*game_);
        std::map<std::string, TileView> tiles = filledTilesByName(strip);
        ASSERT_EQ(tiles.size(), 1u);
        eng::ImageButton* icon = tiles.begin()->second.button;
        ASSERT_NE(icon, nullptr);
        const eng::Rect box = icon->getBoundingBox();
        // The longer side must match the tile in every case, which means the 20 by 20 picture is
        // enlarged and the 1024 by 300 one is shrunk by its width. The small tolerance allows for
        // float scaling.
        EXPECT_NEAR(std::max(box.size.width, box.size.height), IconAdOne::kIconSize, 1e-3);
        EXPECT_EQ(harness::screenCentre(icon), eng::Vec2(45, 43));
        // Fitted on the HTTP worker: the main thread gets the tile's own pixels.
        const eng::Texture* picture = icon->getNormalImage()->getTexture();
        const float scale = eng::SceneManager::getInstance().getView()->getScale();
        // The size in pixels is rounded up, less a little so that float noise does not add a
        // pixel. For a 57-point icon, scale 2 gives 114 even if the product comes out just above
        // it, and scale 1.5 gives 85.5, so 86.
        EXPECT_EQ(std::max(picture->getPixelsWide(), picture->getPixelsHigh()),
                  static_cast<int>(std::ceil(IconAdOne::kIconSize * scale - 1e-3f)));

        game_->clearObserved();
        // An icon left 1024 points wide and centred on (45, 43) would reach 512 points each way
        // and cover this spot, taking the tap. No browser call and a change to SelectLayer show
        // that the button got it.
        game_->tap(160, 232);  // the start button
        EXPECT_TRUE(game_->bridgeCalls().empty());
        game_->seconds(0.6f);
        EXPECT_NE(game_->screenAs<SelectLayer>(), nullptr);
    }
}

// Why the list could not be had; every one of them ends in the same fallback.
enum class ListFailure { NoServer, UntrustedCertificate, NotFound, OverTheCap };

std::string failureName(const ::testing::TestParamInfo<ListFailure>& info) {
    // Indexed by the enumerator's value, so the order must match ListFailure, and a new failure
    // needs its name at the same position.
    const char* names[] = {"NoServer", "UntrustedCertificate", "NotFound", "OverTheCap"};
    return names[static_cast<int>(info.param)];
}

class PromoFallbackTest : public PromoStripTest,
                          public ::testing::WithParamInterface<ListFailure> {};

TEST_P(PromoFallbackTest, ShowsTheFourLocalAppsWithNamesAndStorePages) {
    std::string base = url("");
    bool trusted = true;
    switch (GetParam()) {
        case ListFailure::NoServer:
            // Nothing is expected to listen on port 1, so the connection itself fails.
            base = "https://127.0.0.1:1";
            break;
        case ListFailure::UntrustedCertificate:
            // The list is a good one, so the certificate is the one reason left for the failure.
            serveList({{"a", url("/a.png"), "https://s/a", "A", "0", "1"}});
            trusted = false;
            break;
        case ListFailure::NotFound:
            // No list is written, so the running server has nothing at that path.
            break;
        case ListFailure::OverTheCap:
            // One byte over the limit, the smallest list that must be refused.
            serve(IconAd::kListPath, std::string(IconAd::kMaxListBytes + 1, 'x'));
            break;
    }
    IconAd* strip = openTitle(base, trusted);
    ASSERT_NE(strip, nullptr);
    promo_test::settle(*game_);

    const std::vector<std::string>& lines = game_->logLines();
    auto ended = std::find(lines.begin(), lines.end(), "IconAd: 通信終了");
    ASSERT_NE(ended, lines.end());
    // The next line reads the entry after the end message, so there must be one; the error has to
    // follow directly.
    ASSERT_NE(ended + 1, lines.end());
    EXPECT_EQ(*(ended + 1), "IconAd: 通信エラー");
    EXPECT_EQ(strip->getPlacedCount(), 0);
    // The fallback is not made of IconAdOne tiles: it is one menu with four buttons and four
    // labels placed on the strip.
    EXPECT_TRUE(promo_test::tilesOf(strip).empty());

    std::vector<eng::Menu*> menus = harness::nodesOf<eng::Menu>(strip);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0]->getPosition(), eng::Vec2(160, 43));
    std::vector<eng::TextLabel*> names = harness::nodesOf<eng::TextLabel>(strip);
    ASSERT_EQ(names.size(), 4u);
    std::vector<eng::ImageButton*> buttons = harness::nodesOf<eng::ImageButton>(menus[0]);
    ASSERT_EQ(buttons.size(), 4u);

    // A key is used twice: as the picture's file name and as the end of the package name in the
    // store address. The shown names below follow the same order, which is also the order of the
    // slots.
    const char* keys[] = {"plimber", "vortan", "quessa", "drobble"};
    const char* shownNames[] = {"ズボラン", "ミケット", "ガロピン", "ネブリス"};
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(keys[slot]);
        EXPECT_EQ(harness::imageOf(buttons[slot]), std::string(keys[slot]) + ".png");
        EXPECT_EQ(names[slot]->getString(), shownNames[slot]);
        EXPECT_EQ(names[slot]->getPosition(), eng::Vec2(45 + 77.0f * slot, 8));

        // Cleared in each round, otherwise the calls of earlier taps would add up and the count of
        // one would fail from the second button on.
        game_->clearObserved();
        game_->tap(buttons[slot]);
        EXPECT_EQ(game_->soundFiles(), std::vector<std::string>{"cursor27.wav"});
        ASSERT_EQ(game_->bridgeCalls().size(), 1u);
        EXPECT_EQ(game_->bridgeCalls()[0].method, "showBrowser");
        EXPECT_EQ(game_->bridgeCalls()[0].args[0], std::string(BuildSettings::kStoreDetailsUrl) +
                                                       BuildSettings::kPackagePrefix + keys[slot]);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, PromoFallbackTest,
                         ::testing::Values(ListFailure::NoServer, ListFailure::UntrustedCertificate,
                                           ListFailure::NotFound, ListFailure::OverTheCap),
                         failureName);

// A fallback picture that cannot be shown as it should (here a broken file,
// shown as the placeholder of another width) moves none of the other buttons
// away from their names.
TEST(PromoFallbackLayout, EachButtonStandsOverItsOwnName) {
    harness::Harness game;
    ASSERT_TRUE(game.launch());
    eng::Files& files = eng::Files::getInstance();
    // The roots belong to a shared object, so they are kept here and put back at the end for the
    // tests that follow.
    const std::vector<std::string> roots = files.getResourceRoots();
    TempDir broken;
    broken.write("vortan.png", "not a picture");
    for (bool breakOne : {false, true}) {
        SCOPED_TRACE(breakOne ? "vortan's picture broken" : "all four pictures");
        std::vector<std::string> searched = roots;
        // Put in front so that the broken vortan.png is found before the real one; the other three
        // pictures still come from the usual roots.
        if (breakOne) searched.insert(searched.begin(), broken.path());
        files.setResourceRoots(searched);
        // Without this the second round could take vortan's picture from the cache, and the broken
        // file would never be read.
        eng::TextureCache::getInstance().removeAllTextures();
        IconAd* strip = IconAd::create();
        ASSERT_NE(strip, nullptr);
        // Calls the fallback directly, so the layout is tested without a server or a failed
        // request.
        strip->localIcon();
        std::vector<eng::Menu*> menus = harness::nodesOf<eng::Menu>(strip);
        ASSERT_EQ(menus.size(), 1u);
        std::vector<eng::ImageButton*> buttons = harness::nodesOf<eng::ImageButton>(menus[0]);
        std::vector<eng::TextLabel*> names = harness::nodesOf<eng::TextLabel>(strip);
        ASSERT_EQ(buttons.size(), 4u);
        ASSERT_EQ(names.size(), 4u);
        for (int slot = 0; slot < 4; ++slot) {
            SCOPED_TRACE(slot);
            const float x = IconAdOne::kFirstSlotX + IconAdOne::kSlotSpacing * slot;
            // A button's position is relative to its menu, while a label's is relative to the
            // strip, so the menu's own x is added before the two are compared.
            EXPECT_FLOAT_EQ(menus[0]->getPositionX() + buttons[slot]->getPositionX(), x);
            EXPECT_FLOAT_EQ(names[slot]->getPositionX(), x);
        }
        // Confirms that each round tested what it claims: button 1, vortan's, shows the
        // placeholder in the broken round and a real picture in the other.
        EXPECT_EQ(eng::TextureCache::getInstance().isPlaceholder(
                      buttons[1]->getNormalImage()->getTexture()),
                  breakOne);
    }
    files.setResourceRoots(roots);
}

// The list would be answered long after the wait's bound: only the game's
// 15 s total timeout can end the request in time, and as a failure.
TEST_F(PromoStripTest, SlowListTimesOutWhileFramesGoOnThenFallsBack) {
    serveList({{"a", url("/a.png"), "https://s/a", "A", "0", "1"}});
    // The delay is part of the base address and the list's path follows it. At twice the wait's
    // bound, the answer cannot arrive before waitUntil gives up.
    IconAd* strip = openTitle(url("/delay/" + std::to_string(harness::kHangBound.count() * 2)));
    ASSERT_NE(strip, nullptr);
    int framesWhileWaiting = 0;
    const bool ended =
        harness::waitUntil([&] { return game_->logged("IconAd: 通信終了"); },
                           [&] {
                               game_->frames(1);
                               // Counts only frames drawn while the list request is the one thing
                               // pending.
                               if (eng::HttpClient::getInstance().getPendingCount() == 1)
                                   ++framesWhileWaiting;
                               // With at least 5 ms per round, 15 s gives at most 3000 frames, so
                               // the 100 asked for below leaves a wide margin for slow machines.
                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                           });
    ASSERT_TRUE(ended) << "the total timeout did not apply";
    // 15 s of waiting is hundreds of frames even on a loaded machine.
    EXPECT_GT(framesWhileWaiting, 100) << "frames must keep coming while the list is awaited";
    ASSERT_TRUE(game_->logged("IconAd: 通信エラー"));
    EXPECT_EQ(harness::nodesOf<eng::Menu>(strip).size(), 1u) << "the fallback shows";
}

TEST_F(PromoStripTest, AnswerAfterTheTitleWasReplacedIsHandledSafely) {
    serve("img/a.png", promo_test::pngBytes(57, 57));
    // The list itself is held back by the delay in the base address. Once it is there, a's icon
    // can be had at once, while b's is held back again, so answers would arrive at different times
    // after the title has gone.
    serveList({{"a", url("/img/a.png"), "https://s/a", "A", "1", "1"},
               {"b", url("/delay/1/img/a.png"), "https://s/b", "B", "0", "1"}});
    // The strip's pointer is only checked and not kept, because the strip leaves the scene
    // together with the title.
    ASSERT_NE(openTitle(url("/delay/1")), nullptr);
    eng::Node* start = harness::nodeWithImage(game_->screen(), "title_btn_start.png");
    ASSERT_NE(start, nullptr);
    game_->tap(start);
    game_->seconds(0.6f);
    ASSERT_NE(game_->screenAs<SelectLayer>(), nullptr);
    // Checks the premise: the list must still be on its way when SelectLayer is up, or nothing
    // would arrive after the change of screen.
    EXPECT_FALSE(game_->logged("IconAd: 通信終了")) << "the list came too early for this test";

    promo_test::settle(*game_);
    // A few frames more, so that an answer handed over late is still dealt with before the checks.
    game_->frames(5);
    EXPECT_TRUE(game_->logged("IconAd: 通信終了"));
    EXPECT_EQ(eng::HttpClient::getInstance().getPendingCount(), 0u);
    // The late answer must not bring a strip into the new screen.
    EXPECT_TRUE(harness::nodesOf<IconAd>(game_->scene()).empty());
}

}  // namespace
