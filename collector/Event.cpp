/*
 * Turns the path of one request into a checked Event or Progression, or into the reason it was
 * refused. parsePath bounds the length, splits at the slashes and picks the kind by the first
 * piece; common checks what both kinds share, and the last two pieces are checked per kind. The
 * first failed check ends the parse, with neither value set.
 */
#include "collector/Event.h"

#include <charconv>
#include <vector>

namespace collector {

// Compares plain ASCII ranges, so the locale has no say and every byte of a multi-byte character
// is refused. A length of exactly maxLength passes.
bool safeIdentifier(std::string_view s, std::size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    // "." and ".." are never identifiers, and keep the value harmless wherever it is shown.
    return s != "." && s != "..";
}

namespace {

/// Plain decimal as the game writes it: optional '-', no '+', no leading zeros, at most 18 digits.
std::optional<std::int64_t> decimal(std::string_view s, bool allowMinus) {
    std::string_view digits = s;
    bool negative = false;
    if (allowMinus && !digits.empty() && digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    // Eighteen digits always fit in 64 bits, so the conversion below cannot overflow. A lone "-"
    // has no digits left and ends here.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    // from_chars stops at the first character it cannot use, so without this check "12x" would be
    // read as 12.
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return negative ? -v : v;
}

// Empty pieces are kept, so a doubled or trailing slash changes the count and the path is refused.
// The pieces are views into `s`, which must outlive them.
std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = s.find('/', start);
        out.push_back(s.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
        if (out.size() > 8) break; // more pieces than any request has; refused below
    }
    return out;
}

/// Checks the pieces both kinds share: app, device and time.
std::string common(std::string_view app, std::string_view device, std::string_view time, std::int64_t now, std::int64_t& t,
                   std::int64_t& skew) {
    if (!safeIdentifier(app, kMaxAppId)) return "bad AppId";
    if (!safeIdentifier(device, kMaxDevice)) return "bad device";
    auto v = decimal(time, false);
    if (!v || *v < kEarliestTime || *v > now + kLatestAhead) return "implausible time";
    t = *v;
    // Exactly 300 seconds apart is still no skew; a game clock 301 seconds ahead gives 301, one
    // 301 behind gives -301.
    skew = (t - now > kSkewSeconds || now - t > kSkewSeconds) ? t - now : 0;
    return {};
}

} // namespace

Parsed parsePath(std::string_view rest, std::int64_t now) {
    Parsed p;
    if (rest.size() > kMaxPath) {
        p.error = "path too long";
        return p;
    }
    const auto parts = split(rest);
    // Everything below indexes parts[0] to parts[5] on the strength of this check.
    if (parts.size() != 6) {
        p.error = "wrong number of pieces";
        return p;
    }
    if (parts[0] == "event") {
        Event e;
        p.error = common(parts[1], parts[2], parts[3], now, e.t, e.skew);
        if (!p.error.empty()) return p;
        // The protocol sends the seconds component of the span, with a minus sign when the
        // game's clock went back during the session.
        auto len = decimal(parts[4], true);
        if (!len || *len < -59 || *len > 59) {
            p.error = "length out of range";
            return p;
        }
        auto level = decimal(parts[5], false);
        // No lower bound is needed, as decimal refuses a minus sign here.
        if (!level || *level > kMaxLevel) {
            p.error = "level out of range";
            return p;
        }
        // Copies the views into strings of the event's own, so it can outlive the request in the
        // queue.
        e.app = parts[1];
        e.device = parts[2];
        e.len = static_cast<int>(*len);
        e.level = *level;
        e.received = now;
        p.event = std::move(e);
        return p;
    }
    if (parts[0] == "progression") {
        Progression g;
        p.error = common(parts[1], parts[2], parts[3], now, g.t, g.skew);
        if (!p.error.empty()) return p;
        // The match is exact, so "Start" is refused.
        if (parts[4] != "start" && parts[4] != "complete" && parts[4] != "fail") {
            p.error = "unknown status";
            return p;
        }
        auto level = decimal(parts[5], false);
        if (!level || *level > kMaxLevel) {
            p.error = "level out of range";
            return p;
        }
        g.app = parts[1];
        g.device = parts[2];
        g.status = parts[4];
        g.level = *level;
        g.received = now;
        p.progression = std::move(g);
        return p;
    }
    p.error = "unknown kind";
    return p;
}

} // namespace collector
