// The event URL format, session lengths, the clock and the settings answer record: no network.

#include "analytics/Events/TessavoSession.h"
#include "analytics/Events/ZeroTessavoSession.h"
#include "analytics/Helpers/DateTimeHelpers.h"
#include "analytics/Settings.h"
#include "analytics/SettingsData.h"
#include "analytics/TessavoSender.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using Tessavo::Events::TessavoSession;
using Tessavo::Events::ZeroTessavoSession;
using Tessavo::Helpers::DateTimeHelpers;

namespace {

// Replaces the process-wide clock for one scope; a test moves time by assigning now. The installed
// function holds this object's address, so the object must not be copied or moved while it is in
// use.
struct PinnedClock {
    explicit PinnedClock(DateTimeHelpers::TimePoint t) : now(t) {
        DateTimeHelpers::SetClock([this] { return now; });
    }
    // An empty function brings back the real clock, and must do so before now is gone.
    ~PinnedClock() { DateTimeHelpers::SetClock({}); }
    DateTimeHelpers::TimePoint now;
};

// Callers pass whole seconds too, which convert to milliseconds without loss.
DateTimeHelpers::TimePoint atUnix(std::chrono::milliseconds ms) { return DateTimeHelpers::TimePoint(ms); }

} // namespace

TEST(TessavoSession, SecondsComponentOfTheLength) {
    struct Case {
        std::chrono::milliseconds span;
        std::int64_t seconds;
    };
    // The expected value is what is left after whole minutes, with the sign kept and fractions cut
    // toward zero: 125 s is 2 min 5 s, so 5; -125 s gives -5; 3 h 7 s gives 7; -500 ms gives 0.
    const Case cases[] = {
        {0ms, 0}, {125s, 5}, {59s, 59}, {60s, 0}, {59999ms, 59}, {3h + 7s, 7}, {-125s, -5}, {-59s, -59}, {-60s, 0}, {-500ms, 0}, {999ms, 0},
    };
    // Far from the 43200 s start time, so a path built from the session's start would not match.
    PinnedClock clock(atUnix(5000s));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span.count());
        TessavoSession s;
        s.StartTime = atUnix(43200s); // 12:00:00
        // The fields are set directly rather than by Start and End, which allows spans that run
        // backwards. Level is left alone, hence the "/0" that ends each path.
        s.EndTime = s.StartTime + c.span;
        EXPECT_EQ(TessavoSession::SecondsComponent(s.SessionLength()), c.seconds);
        EXPECT_EQ(s.GenerateEventPath("R"), "R/5000/" + std::to_string(c.seconds) + "/0");
    }
}

TEST(TessavoSession, PathTakesTheTimeWhenBuiltAndTheLevelVerbatim) {
    PinnedClock clock(atUnix(1000s));
    TessavoSession s;
    s.Start();
    clock.now = atUnix(1125s);
    s.End();
    s.Level = "3";
    clock.now = atUnix(5000s); // the time piece is read when the URL is built, not at End
    // The length is 1125 - 1000 = 125 s, so the middle piece is 5.
    EXPECT_EQ(s.GenerateEventPath("A/event/B/C"), "A/event/B/C/5000/5/3");
    // Empty pieces keep their slashes: an empty root leaves a leading one, an empty level a
    // trailing one.
    s.Level = "";
    EXPECT_EQ(s.GenerateEventPath(""), "/5000/5/");
}

TEST(TessavoSession, ZeroSessionAlwaysSendsLengthZero) {
    PinnedClock clock(atUnix(1000s));
    ZeroTessavoSession zero;
    zero.StartTime = atUnix(0s);
    // An ordinary session over this span would send 17 (77 - 60), so a zero shows that the stored
    // times are ignored.
    zero.EndTime = atUnix(77s);
    EXPECT_EQ(zero.SessionLength(), DateTimeHelpers::Clock::duration::zero());
    auto settings = std::make_shared<Tessavo::Settings>();
    settings->Url = "A/";
    settings->AppId = "B";
    Tessavo::TessavoSender sender("C", settings);
    // The root is Url, "event/", AppId, a slash and the sender's first argument; the slash after
    // "A" comes from Url itself.
    EXPECT_EQ(sender.ApiRoot(), "A/event/B/C");
    EXPECT_EQ(zero.GenerateEventPath(sender.ApiRoot()), "A/event/B/C/1000/0/0");
}

TEST(TessavoSender, MissingTextsGiveEmptyPieces) {
    EXPECT_EQ(Tessavo::TessavoSender("", std::make_shared<Tessavo::Settings>()).ApiRoot(), "event//");
    // Null settings act like empty ones, and the separators stay in place.
    EXPECT_EQ(Tessavo::TessavoSender("u", nullptr).ApiRoot(), "event//u");
    // FailureTest steps its clock to 9.9 s and then 10.1 s around this limit, so a change here
    // must be matched there.
    EXPECT_EQ(Tessavo::TessavoSender::SendTimeout, 10s);
}

TEST(DateTimeHelpers, UnixTimestampTruncatesTowardZeroAndIgnoresItsArgument) {
    // Truncation differs from rounding down below zero: -1500 ms gives -1, not -2. The argument of
    // 12345 s must show up in no result.
    const std::pair<std::chrono::milliseconds, std::int64_t> cases[] = {
        {1000900ms, 1000}, {0ms, 0}, {-1500ms, -1}, {-500ms, 0}, {1700000000000ms, 1700000000}};
    for (auto [at, expected] : cases) {
        PinnedClock clock(atUnix(at));
        EXPECT_EQ(DateTimeHelpers::UnixTimestamp(atUnix(12345s)), expected) << at.count();
    }
    DateTimeHelpers::SetClock({});
    auto real = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The two clocks are read one after the other, so a second may turn between them; the
    // tolerance covers that.
    EXPECT_NEAR(static_cast<double>(DateTimeHelpers::UnixTimestamp()), static_cast<double>(real), 2.0);
}

TEST(SettingsData, RequestSucceededOnlyForExactTrue) {
    // The answer is text and must match in full: other letter case, a trailing space or "1" all
    // count as failure.
    const std::pair<const char*, bool> cases[] = {{"true", true},   {"True", false}, {"TRUE", false}, {"", false},
                                                  {"true ", false}, {"1", false},    {"false", false}};
    for (auto [text, expected] : cases) {
        Tessavo::SettingsData d;
        d.success = text;
        EXPECT_EQ(d.RequestSucceeded(), expected) << '"' << text << '"';
    }
}
