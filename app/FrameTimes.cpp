#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ironroad {

std::size_t FrameTimes::bucketOf(double ms) {
    if (!(ms >= kLowestMs)) return 0; // also NaN
    const double i = std::floor(std::log10(ms / kLowestMs) * kPerDecade);
    if (!(i < static_cast<double>(kBuckets - 2))) return kBuckets - 1;
    return static_cast<std::size_t>(i) + 1;
}

double FrameTimes::lowerEdge(std::size_t bucket) {
    if (bucket == 0) return 0;
    return kLowestMs * std::pow(10.0, static_cast<double>(bucket - 1) / kPerDecade);
}

void FrameTimes::add(double ms) {
    if (std::isnan(ms)) return;
    if (ms < 0) ms = 0;
    if (count_ == 0) min_ = max_ = ms;
    min_ = std::min(min_, ms);
    max_ = std::max(max_, ms);
    sum_ += ms;
    ++count_;
    ++buckets_[bucketOf(ms)];
}

double FrameTimes::quantile(double q) const {
    if (count_ == 0) return 0;
    q = std::clamp(q, 0.0, 1.0);
    // The same rank as the sorted list's element [q * n], as the figures were read before.
    const std::uint64_t rank = std::min(count_ - 1, static_cast<std::uint64_t>(q * static_cast<double>(count_)));
    std::uint64_t seen = 0;
    std::size_t b = 0;
    for (; b < kBuckets; ++b) {
        seen += buckets_[b];
        if (seen > rank) break;
    }
    // The bucket's geometric middle; the outer buckets have no width to speak of.
    double value = b == 0 ? min_ : b == kBuckets - 1 ? max_ : std::sqrt(lowerEdge(b) * lowerEdge(b + 1));
    return std::clamp(value, min_, max_);
}

std::string FrameTimes::summary() const {
    char text[160];
    std::snprintf(text, sizeof text, "frame time mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms", mean(), quantile(0.5),
                  quantile(0.95), max());
    return text;
}

} // namespace ironroad
