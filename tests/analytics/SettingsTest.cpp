/*
 * Checks how the analytics settings are read and how the device identifier is made and kept. The
 * settings tests read one record written by the test and one from the game's own assets. The
 * identifier tests pass a settings store to Get, which makes an identifier when the store has none
 * and returns the stored one afterwards.
 */
#include "AnalyticsFixture.h"

#include "analytics/Settings.h"

namespace analytics_test {

TEST_F(AnalyticsTest, SettingsResourceReadsEveryFieldAndIsCopiedPerGet) {
    t->writeFile("resources/Settings.json", R"({
        "class": "Settings", "SocialAppId": "s1", "AppId": "a1", "ApiKey": "k1", "Url": "http://x/", "ConfigUrl": "http://x/c",
        "Versions": {"Engine": {"min": "1", "max": "2", "recommended": "1.5"},
                     "SocialSdk": {"min": "3", "max": "4", "recommended": "3.5"},
                     "TessavoSdk": {"min": "5", "max": "6", "recommended": "5.5"}}})");
    auto a = Tessavo::Settings::Get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->SocialAppId, "s1");
    EXPECT_EQ(a->AppId, "a1");
    EXPECT_EQ(a->ApiKey, "k1");
    EXPECT_EQ(a->Url, "http://x/");
    EXPECT_EQ(a->ConfigUrl, "http://x/c");
    EXPECT_EQ(a->Versions.Engine.recommended, "1.5");
    EXPECT_EQ(a->Versions.SocialSdk.max, "4");
    EXPECT_EQ(a->Versions.TessavoSdk.min, "5");
    // Changes only this copy; the next Get must still give the URL from the file.
    a->Url = "changed";
    EXPECT_EQ(Tessavo::Settings::Get()->Url, "http://x/") << "every Get gives the stored record afresh";
}

TEST_F(AnalyticsTest, ShippedSettingsPointAtALocalAddress) {
    engine::Assets shipped(IRONROAD_DEFAULT_ASSETS); // the game's own assets folder
    auto s = Tessavo::Settings::Get(shipped);
    ASSERT_NE(s, nullptr);
    // rfind with position 0 is a prefix test, so any port is accepted.
    EXPECT_EQ(s->Url.rfind("http://127.0.0.1:", 0), 0u) << s->Url;
    EXPECT_EQ(s->Url.back(), '/');
    EXPECT_FALSE(s->AppId.empty());
}

TEST_F(AnalyticsTest, DeviceIdentifierIsMadeOnceAndStored) {
    engine::SettingsStore& store = world->settings();
    // The store must start without the key, or the next call would not show that an identifier is
    // made.
    EXPECT_FALSE(store.has(Tessavo::Helpers::DeviceIdentifier::SettingsKey));
    const std::string id = Tessavo::Helpers::DeviceIdentifier::Get(store);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(store.get(Tessavo::Helpers::DeviceIdentifier::SettingsKey), id);
    // Without an argument, Get must find the same identifier as with the world's store.
    EXPECT_EQ(Tessavo::Helpers::DeviceIdentifier::Get(), id);
    EXPECT_NE(Tessavo::Helpers::DeviceIdentifier::Generate(), id);
}

// The identifier is the same on every later launch: it lives in the stored settings file.
TEST_F(AnalyticsTest, DeviceIdentifierIsKeptAcrossLaunches) {
    const std::filesystem::path file = dataDir() / "launches.sqlite3";
    std::string first;
    {
        // The inner scope destroys the first store before the file is opened again, as the end of
        // a launch would.
        engine::SettingsStore store;
        ASSERT_TRUE(store.open(file));
        first = Tessavo::Helpers::DeviceIdentifier::Get(store);
    }
    engine::SettingsStore again;
    ASSERT_TRUE(again.open(file));
    EXPECT_EQ(Tessavo::Helpers::DeviceIdentifier::Get(again), first);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
}

} // namespace analytics_test
