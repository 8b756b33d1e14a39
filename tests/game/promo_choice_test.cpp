// Which apps the strip chooses from a list: read as the HTTP worker reads it
// and fed straight to the list handler, so many random seeds can be tried in
// one process. The icon
// addresses point at a closed port; the tiles stay empty, which is fine here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "promo_test_util.h"

namespace {

std::string entry(const std::string& key, const std::string& weight,
                  const std::string& mark = "0") {
    return key + " https://127.0.0.1:1/" + key + "-hd.png https://store.example/" + key + " name-" +
           key + " " + mark + " " + weight;
}

std::string joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

class PromoChoiceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(game_.launch()); }

    // The keys a fresh strip places for `list`, in slot order, with the
    // random stream seeded by `seed` just before the answer is handled.
    std::vector<std::string> choose(const std::string& list, long seed) {
        IconAd* strip = IconAd::create();
        EXPECT_NE(strip, nullptr);
        if (strip == nullptr) return {};
        strip->retain();
        eng::HttpResponse response;
        response.succeeded = true;
        response.statusCode = 200;
        response.body = list;
        response.processed = IconAd::readList(list);
        srand48(seed);
        strip->onHttpRequest(&eng::HttpClient::getInstance(), response);

        std::vector<std::string> keys = strip->getPlacedKeys();
        EXPECT_FALSE(keys.empty());
        if (!keys.empty()) {
            EXPECT_EQ(keys.front(), "quib") << "our own key goes first";
            keys.erase(keys.begin());
        }
        EXPECT_EQ(static_cast<int>(keys.size()), strip->getPlacedCount());
        EXPECT_EQ(promo_test::tilesOf(strip).size(), keys.size());
        lastStripChildren_ = strip->getChildren().size();
        strip->release();
        eng::HttpClient::getInstance().waitIdle();
        game_.frames(1);
        return keys;
    }

    static void expectDistinctAndNotOurs(const std::vector<std::string>& keys) {
        std::set<std::string> unique(keys.begin(), keys.end());
        EXPECT_EQ(unique.size(), keys.size()) << "an app shown twice";
        EXPECT_EQ(unique.count("quib"), 0u) << "our own app shown";
    }

    harness::Harness game_;
    size_t lastStripChildren_ = 0;
};

TEST_F(PromoChoiceTest, FirstEntryTakesSlotZeroAndNoAppShowsTwice) {
    // Several lines per key, and our own key with most of the weight.
    const std::string list =
        joined({entry("alpha", "1"), entry("beta", "5"), entry("quib", "50"), entry("gamma", "5"),
                entry("beta", "7"), entry("delta", "2"), entry("eps", "1")});
    for (long seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<std::string> keys = choose(list, seed);
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys[0], "alpha");
        expectDistinctAndNotOurs(keys);
    }
}

TEST_F(PromoChoiceTest, SecondEntryShowsExactlyWhenTheDrawHasItsLowBitsClear) {
    // Our app first; the second entry has no weight, so only the one-in-four
    // rule can show it.
    const std::string list = joined({entry("quib", "3"), entry("second", "0"), entry("c", "1"),
                                     entry("d", "1"), entry("e", "1"), entry("f", "1")});
    int shown = 0;
    for (long seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        srand48(seed);
        const bool expected = (lrand48() & 3) == 0;
        std::vector<std::string> keys = choose(list, seed);
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys[0] == "second", expected);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "second"), expected ? 1 : 0);
        expectDistinctAndNotOurs(keys);
        shown += expected;
    }
    EXPECT_GT(shown, 20);
    EXPECT_LT(shown, 80);
}

TEST_F(PromoChoiceTest, DrawPicksWhatTheWeightManyPoolWouldPick) {
    // Our own key twice at the top: nothing is placed before the first draw,
    // and it is never drawn, so the first draw stands alone.
    const std::string list = joined({entry("quib", "0"), entry("quib", "0"), entry("a", "2"),
                                     entry("b", "1"), entry("c", "3"), entry("d", "1")});
    const std::vector<std::string> builtPool = {"a", "a", "b", "c", "c", "c", "d"};
    std::set<std::string> seen;
    for (long seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        srand48(seed);
        lrand48();  // the second entry's one-in-four draw
        const std::string expected = builtPool[lrand48() % builtPool.size()];
        std::vector<std::string> keys = choose(list, seed);
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys[0], expected);
        seen.insert(keys[0]);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(PromoChoiceTest, DrawFollowsTheWeightsWhenTheirSumPassesThirtyOneBits) {
    struct Case {
        const char* name;
        std::vector<std::string> weights;  // of a, b, c, d
        std::vector<double> shares;
    };
    const Case cases[] = {
        {"four at the largest weight",
         {"2147483647", "99999999999", "2147483647", "2147483647"},
         {0.25, 0.25, 0.25, 0.25}},
        {"the last one at half of it",
         {"2147483647", "2147483647", "2147483647", "1073741823"},
         {2.0 / 7, 2.0 / 7, 2.0 / 7, 1.0 / 7}},
    };
    const std::vector<std::string> keys = {"a", "b", "c", "d"};
    constexpr int kSeeds = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = {entry("quib", "0"), entry("quib", "0")};
        for (size_t i = 0; i < keys.size(); ++i) lines.push_back(entry(keys[i], c.weights[i]));
        std::map<std::string, int> firstDrawn;
        for (long seed = 1; seed <= kSeeds; ++seed) ++firstDrawn[choose(joined(lines), seed)[0]];
        for (size_t i = 0; i < keys.size(); ++i) {
            // Four standard deviations either side at most.
            const double expected = c.shares[i] * kSeeds;
            EXPECT_NEAR(firstDrawn[keys[i]], expected, 4 * std::sqrt(expected)) << keys[i];
        }
    }
}

TEST_F(PromoChoiceTest, RepeatedDrawIsLoggedAgainstEachPlacedKey) {
    // Our own key second, so nothing but the first entry is placed before the draws.
    const std::string list = joined({entry("a", "1000"), entry("quib", "0"), entry("b", "1")});
    choose(list, 5);
    const std::vector<std::string>& lines = game_.logLines();
    const std::vector<std::string> repeat = {"disp:quib random:a", "disp:a random:a", "同じ"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), repeat.begin(), repeat.end()), lines.end());
}

// The handler places what the worker read; the body itself may be anything
// by then, and a list the worker could not read shows the four local apps.
TEST_F(PromoChoiceTest, HandlerTakesTheWorkersReadingOfTheList) {
    const std::string list = joined({entry("a", "1"), entry("b", "1"), entry("c", "1"),
                                     entry("d", "1"), entry("e", "1")});
    for (bool read : {true, false}) {
        SCOPED_TRACE(read ? "read" : "not read");
        IconAd* strip = IconAd::create();
        ASSERT_NE(strip, nullptr);
        eng::HttpResponse response;
        response.succeeded = true;
        response.statusCode = 200;
        response.body = joined({entry("zzz", "1")});
        if (read) response.processed = IconAd::readList(list);
        strip->onHttpRequest(&eng::HttpClient::getInstance(), response);
        const std::vector<std::string>& keys = strip->getPlacedKeys();
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "zzz"), 0);
        EXPECT_EQ(strip->getPlacedCount(), read ? 4 : 0);
        EXPECT_EQ(harness::nodesOf<eng::ImageButton>(strip).size(), read ? 0u : 4u);
        eng::HttpClient::getInstance().waitIdle();
        game_.frames(1);
    }
}

TEST_F(PromoChoiceTest, ListShapes) {
    struct Case {
        const char* name;
        std::string list;
        std::set<std::string> allowed;  // keys that may be shown
        size_t minShown, maxShown;
        std::string always;  // a key every strip shows, if any
    };
    const std::vector<std::string> five = {entry("a", "2"), entry("b", "2"), entry("c", "2"),
                                           entry("d", "2"), entry("e", "2")};
    const Case cases[] = {
        {"ends with a line feed", joined(five), {"a", "b", "c", "d", "e"}, 4, 4, "a"},
        {"CRLF line ends keep their weights",
         joined(five, "\r\n"),
         {"a", "b", "c", "d", "e"},
         4,
         4,
         "a"},
        {"an empty line ends the list",
         joined({entry("a", "1"), entry("b", "1"), "", entry("c", "9"), entry("d", "9")}),
         {"a", "b"},
         2,
         2,
         "a"},
        {"a five-field first line shows nothing",
         "a img link name 1\n" + joined(five),
         {},
         0,
         0,
         ""},
        {"an empty answer shows nothing", "", {}, 0, 0, ""},
        {"all weights zero divide nothing",
         joined({entry("a", "0"), entry("b", "0"), entry("c", "-4"), entry("d", "x")}),
         {"a", "b"},
         1,
         2,
         "a"},
        {"weight zero is never drawn but shows first",
         joined({entry("a", "0"), entry("b", "0"), entry("c", "0"), entry("d", "3"),
                 entry("e", "3"), entry("f", "0")}),
         {"a", "b", "d", "e"},
         3,
         4,
         "a"},
        {"huge weights end the redraws",
         joined({entry("a", "3"), entry("quib", "2147483647"), entry("c", "3"),
                 entry("d", "99999999999"), entry("e", "3")}),
         {"a", "c", "d", "e"},
         4,
         4,
         "a"},
        {"weights read as leading integers",
         joined({entry("a", "\t+2"), entry("b", "3apps"), entry("c", "0x9"), entry("d", "-1")}),
         {"a", "b"},
         2,
         2,
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (long seed = 1; seed <= 40; ++seed) {
            std::vector<std::string> keys = choose(c.list, seed);
            EXPECT_GE(keys.size(), c.minShown) << "seed " << seed;
            EXPECT_LE(keys.size(), c.maxShown) << "seed " << seed;
            for (const std::string& key : keys) EXPECT_EQ(c.allowed.count(key), 1u) << key;
            if (!c.always.empty() && !keys.empty()) {
                EXPECT_EQ(keys[0], c.always);
            }
            expectDistinctAndNotOurs(keys);
            if (c.maxShown == 0) {
                EXPECT_EQ(lastStripChildren_, 0u) << "no fallback either";
            }
        }
    }
}

}  // namespace
