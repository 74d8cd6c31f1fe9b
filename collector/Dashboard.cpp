/*
 * Builds the whole dashboard page as one HTML string from the summary's JSON. dashboardPage writes
 * the counters first, then turns the arrays of the summary into labels and values of equal length
 * and hands them to bars, which returns each chart as inline SVG; two tables then repeat the daily
 * and returning-device figures. Days become UTC dates on the way, and chart text is escaped.
 * Nothing is kept between calls, and the script at the page's end rewrites only the counters.
 */
#include "collector/Server.h"

#include <algorithm>
#include <ctime>
#include <sstream>

namespace collector {

namespace {

// Covers element text and attributes in double quotes, which is how the page uses it; a single
// quote passes unchanged, so the result does not belong in a single-quoted attribute.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Takes days since 1970, as dayOf counts them, and formats in UTC so that the date matches the
// day's bounds: day 14610 becomes second 1262304000 and reads 2010-01-01.
std::string dayText(std::int64_t day) {
    std::time_t t = static_cast<std::time_t>(day * 86400);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// Zero or less stands for no event yet. The page's script uses the same words and the same layout,
// so a refresh does not change how the time looks.
std::string timeText(std::int64_t seconds) {
    if (seconds <= 0) return "none yet";
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// The stream's default format keeps six significant digits and drops trailing zeros: 100.0 / 3 is
// written 33.3333, and 5.0 just 5.
std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// One colour of bar and one legend entry; values[g] belongs to the label at index g.
struct Series {
    std::string name;
    std::string colour;
    std::vector<double> values;
};

/// A bar chart, one group of bars per label, with each bar's value written above it.
std::string bars(const std::string& id, const std::string& title, const std::vector<std::string>& labels,
                 const std::vector<Series>& series) {
    // In viewBox units. The bars get 220 - 40 - 24 = 156 of the height: the bottom strip holds
    // labels and legend, the top one the value over the tallest bar.
    const int width = 640, height = 220, left = 40, bottom = 40, top = 24;
    double maxValue = 0;
    for (const auto& s : series)
        for (double v : s.values) maxValue = std::max(maxValue, v);
    // Keeps the division by maxValue below defined when there are no values or all are zero; the
    // bars then have no height.
    if (maxValue <= 0) maxValue = 1;
    std::ostringstream o;
    o << "<figure class=\"chart\" id=\"" << id << "\"><figcaption>" << escape(title) << "</figcaption>";
    o << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << width << ' ' << height << "\" width=\"" << width << "\" height=\""
      << height << "\" role=\"img\" aria-label=\"" << escape(title) << "\">";
    o << "<line x1=\"" << left << "\" y1=\"" << height - bottom << "\" x2=\"" << width - 4 << "\" y2=\"" << height - bottom
      << "\" stroke=\"#888\"/>";
    const std::size_t groups = std::max<std::size_t>(labels.size(), 1);
    const double groupWidth = static_cast<double>(width - left - 8) / static_cast<double>(groups);
    // The bars of a group share 80% of its width, and x0 leaves 10% free on each side. Ten labels
    // with two series give groups of 592 / 10 = 59.2 and bars of 23.68. The floor of one unit
    // keeps bars visible when there are very many, though they may then overlap.
    const double barWidth = std::max(1.0, groupWidth * 0.8 / static_cast<double>(std::max<std::size_t>(series.size(), 1)));
    for (std::size_t g = 0; g < labels.size(); ++g) {
        const double x0 = left + groupWidth * static_cast<double>(g) + groupWidth * 0.1;
        for (std::size_t k = 0; k < series.size(); ++k) {
            // A series shorter than the labels counts as zero from there on instead of being read
            // past its end.
            const double v = g < series[k].values.size() ? series[k].values[g] : 0;
            // SVG's y grows downwards, so a bar starts at the base line minus its height: half of
            // maxValue gives h = 78 and y = 180 - 78 = 102.
            const double h = (height - bottom - top) * v / maxValue;
            const double x = x0 + barWidth * static_cast<double>(k);
            o << "<rect class=\"bar\" x=\"" << number(x) << "\" y=\"" << number(height - bottom - h) << "\" width=\"" << number(barWidth)
              << "\" height=\"" << number(h) << "\" fill=\"" << series[k].colour << "\"><title>" << escape(series[k].name) << ' '
              << escape(labels[g]) << ": " << number(v) << "</title></rect>";
            // Past 40 bars the printed values would run into each other; the title inside each
            // rect still shows the value on hover.
            if (labels.size() * series.size() <= 40)
                o << "<text x=\"" << number(x + barWidth / 2) << "\" y=\"" << number(height - bottom - h - 3)
                  << "\" font-size=\"10\" text-anchor=\"middle\">" << number(v) << "</text>";
        }
        // At most 20 labels are drawn, by a step rounded up: 45 labels give (45 + 19) / 20 = 3, so
        // every third one is written, 15 in all.
        if (labels.size() <= 20 || g % ((labels.size() + 19) / 20) == 0)
            o << "<text x=\"" << number(x0 + groupWidth * 0.4) << "\" y=\"" << height - bottom + 14
              << "\" font-size=\"10\" text-anchor=\"middle\">" << escape(labels[g]) << "</text>";
    }
    double lx = left;
    for (const auto& s : series) {
        o << "<rect x=\"" << number(lx) << "\" y=\"" << height - 16 << "\" width=\"10\" height=\"10\" fill=\"" << s.colour
          << "\"/><text x=\"" << number(lx + 14) << "\" y=\"" << height - 7 << "\" font-size=\"11\">" << escape(s.name) << "</text>";
        // SVG text has no layout to ask for its width, so the next entry's place is estimated at 7
        // units per byte of the name, plus 30 for the colour square and gaps.
        lx += 30 + 7.0 * static_cast<double>(s.name.size());
    }
    o << "</svg></figure>\n";
    return o.str();
}

} // namespace

// The arrays read with s[...] must be present in the summary, even if empty, since the const
// operator[] does not check for a missing key. Counters use value() and fall back to 0.
std::string dashboardPage(const nlohmann::json& s) {
    std::ostringstream o;
    o << R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Ironroad sessions</title>
<style>
body { font: 14px sans-serif; margin: 1em 2em; color: #222; }
.counters { display: flex; flex-wrap: wrap; gap: 1em; }
.counters div { background: #f2f2f2; padding: .5em 1em; border-radius: 4px; }
.counters b { display: block; font-size: 20px; }
.chart { display: inline-block; margin: 1em 1em 0 0; }
figcaption { font-weight: bold; }
table { border-collapse: collapse; margin-top: .5em; } td, th { border: 1px solid #ccc; padding: 2px 8px; text-align: right; }
</style></head><body>
<h1>Ironroad sessions</h1>
<div class="counters">)";
    // The first of each pair is both the key in the summary and the data-key by which the page's
    // script finds the number again; the second is only the caption.
    const std::pair<const char*, const char*> counters[] = {
        {"sessions", "sessions"},       {"devices", "devices"},       {"accepted", "accepted"},
        {"refused", "refused"},         {"duplicates", "duplicates"}, {"overloaded", "refused, queue full"},
        {"queue_depth", "queue depth"}, {"spooled", "spooled"},       {"lost", "not stored (store failed)"},
        {"skewed", "clock skewed"}};
    for (const auto& [key, label] : counters) o << "<div><b data-key=\"" << key << "\">" << s.value(key, 0) << "</b>" << label << "</div>";
    // The type of the default decides the type returned, so the 64-bit zero keeps seconds past
    // 2038 whole. data-time tells the script to format the value as a time.
    o << "<div><b data-key=\"last_event\" data-time=\"1\">" << timeText(s.value("last_event", std::int64_t{0}))
      << "</b>last event</div></div>\n";

    std::vector<std::string> dayLabels;
    std::vector<double> perDay, active, fresh;
    for (const auto& d : s["days"]) {
        dayLabels.push_back(dayText(d["day"]));
        perDay.push_back(d["sessions"]);
        active.push_back(d["active_devices"]);
        fresh.push_back(d["new_devices"]);
    }
    o << bars("sessions-per-day", "Sessions per day", dayLabels, {{"sessions", "#3b6ea8", perDay}});
    o << bars("devices-per-day", "Daily active and new devices", dayLabels, {{"active", "#3b8a5a", active}, {"new", "#d08a2c", fresh}});

    std::vector<std::string> cohortLabels;
    std::vector<double> d1, d7;
    for (const auto& r : s["retention"]) {
        cohortLabels.push_back(dayText(r["day"]));
        // d1 and d7 are device counts, shown here as a share of the first day's devices: 10 of 40
        // gives 25. An empty group shows 0 instead of dividing by zero.
        const double n = r["devices"];
        d1.push_back(n > 0 ? 100.0 * r["d1"].get<double>() / n : 0);
        d7.push_back(n > 0 ? 100.0 * r["d7"].get<double>() / n : 0);
    }
    o << bars("retention", "Returning devices by first day (%)", cohortLabels, {{"D1", "#7a4ea8", d1}, {"D7", "#a84e7a", d7}});

    std::vector<std::string> spreadLabels;
    std::vector<double> spread;
    for (const auto& r : s["sessions_per_device"]) {
        // The explicit get is needed because std::to_string has an overload for each number type
        // and a JSON value could convert to several of them.
        spreadLabels.push_back(std::to_string(r["sessions"].get<std::int64_t>()));
        spread.push_back(r["devices"]);
    }
    o << bars("sessions-per-device", "Devices by sessions sent", spreadLabels, {{"devices", "#3b6ea8", spread}});

    std::vector<std::string> lenLabels;
    std::vector<double> lens;
    for (const auto& r : s["lengths"]) {
        lenLabels.push_back(std::to_string(r["length"].get<int>()));
        lens.push_back(r["sessions"]);
    }
    o << bars("lengths", "Sessions by length piece (seconds past the minute)", lenLabels, {{"sessions", "#3b8a5a", lens}});

    std::vector<std::string> appLabels;
    std::vector<double> apps;
    for (const auto& r : s["apps"]) {
        appLabels.push_back(r["app"]);
        apps.push_back(r["sessions"]);
    }
    o << bars("apps", "Sessions by AppId", appLabels, {{"sessions", "#d08a2c", apps}});

    std::vector<std::string> levelLabels;
    std::vector<double> reached, failRate;
    for (const auto& r : s["levels"]) {
        levelLabels.push_back(std::to_string(r["level"].get<std::int64_t>()));
        reached.push_back(r["devices"]);
        // fail_rate comes as a fraction, so 0.25 is drawn as 25.
        failRate.push_back(100.0 * r["fail_rate"].get<double>());
    }
    // Without progression figures both level charts are left out, while the charts above are drawn
    // even when empty.
    if (!levelLabels.empty()) {
        o << bars("funnel", "Devices that reached each level", levelLabels, {{"devices", "#3b6ea8", reached}});
        o << bars("fail-rate", "Fails per level start (%)", levelLabels, {{"fail rate", "#b03a3a", failRate}});
    }

    o << "<h2>By day</h2><table><tr><th>day</th><th>sessions</th><th>active devices</th><th>new devices</th></tr>";
    for (const auto& d : s["days"])
        o << "<tr><td>" << dayText(d["day"]) << "</td><td>" << d["sessions"] << "</td><td>" << d["active_devices"] << "</td><td>"
          << d["new_devices"] << "</td></tr>";
    // This table shows D1 and D7 as device counts, where the chart shows percentages.
    o << "</table><h2>Returning devices</h2><table><tr><th>first day</th><th>devices</th><th>D1</th><th>D7</th></tr>";
    for (const auto& r : s["retention"])
        o << "<tr><td>" << dayText(r["day"]) << "</td><td>" << r["devices"] << "</td><td>" << r["d1"] << "</td><td>" << r["d7"]
          << "</td></tr>";
    // The script below runs at load and then every five seconds; if a fetch fails it logs a
    // warning and leaves the last numbers standing.
    o << "</table>";
    // The counters follow the collector live; the charts are as of the page's load.
    o << R"(
<script>
async function refresh() {
  try {
    const r = await fetch('/api/summary', {cache: 'no-store'});
    const s = await r.json();
    for (const el of document.querySelectorAll('[data-key]')) {
      const v = s[el.dataset.key];
      el.textContent = el.dataset.time ? (v > 0 ? new Date(v * 1000).toISOString().replace('T', ' ').slice(0, 19) + ' UTC' : 'none yet') : String(v);
    }
    document.body.dataset.refreshed = '1';
  } catch (e) {
    console.warn('summary not reachable', e);
  }
}
refresh();
setInterval(refresh, 5000);
</script>
</body></html>
)";
    return o.str();
}

} // namespace collector
