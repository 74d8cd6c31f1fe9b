#pragma once
// One request of the game, checked field by field. Every value kept here has passed its
// alphabet and range, so nothing later needs to trust the raw path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace collector {

/// A session event: GET {Url}event/{app}/{device}/{t}/{len}/{level}.
struct Event {
    std::string app;
    std::string device;
    std::int64_t t = 0; ///< the game's clock, seconds since 1970
    int len = 0;        ///< seconds component of the session's length, -59..59
    std::int64_t level = 0;
    std::int64_t received = 0; ///< the collector's clock when it was taken
    /// t minus the collector's clock when the two are further apart than kSkewSeconds; else 0.
    std::int64_t skew = 0;
    /// Time used for days: the game's clock unless it is skewed, then the collector's.
    std::int64_t when() const { return skew != 0 ? received : t; }
};

/// A level progression event: GET {Url}progression/{app}/{device}/{t}/{status}/{level}.
struct Progression {
    std::string app;
    std::string device;
    std::int64_t t = 0;
    std::string status; ///< "start", "complete" or "fail"
    std::int64_t level = 0;
    std::int64_t received = 0;
    std::int64_t skew = 0;
};

inline constexpr std::size_t kMaxAppId = 64;
inline constexpr std::size_t kMaxDevice = 128;
inline constexpr std::size_t kMaxPath = 512;
inline constexpr std::int64_t kMaxLevel = 1'000'000;
inline constexpr std::int64_t kSkewSeconds = 300;
/// Times before this (2010-01-01) come from no real clock.
inline constexpr std::int64_t kEarliestTime = 1'262'304'000;
/// Times further ahead of the collector than this are refused rather than marked.
inline constexpr std::int64_t kLatestAhead = 366LL * 86400;

/// Days since 1970 (UTC) of a time in seconds.
inline std::int64_t dayOf(std::int64_t seconds) { return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400; }

/// What a path under the prefix holds, or why it was refused.
struct Parsed {
    std::optional<Event> event;
    std::optional<Progression> progression;
    std::string error; ///< empty when one of the two is set
};

/// Parses the path after the collector's prefix ("event/..." or "progression/..."), with the
/// collector's clock `now` for the time checks.
Parsed parsePath(std::string_view rest, std::int64_t now);

/// Identifier alphabet for AppId and device: letters, digits, '-', '_', '.'.
bool safeIdentifier(std::string_view s, std::size_t maxLength);

} // namespace collector
