#pragma once
// The frame-time figures of --bench, kept in fixed memory however long the run: exact count,
// sum, minimum and maximum, and a histogram of logarithmic buckets for the quantiles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ironroad {

class FrameTimes {
public:
    void add(double ms);

    std::uint64_t count() const { return count_; }
    double mean() const { return count_ ? sum_ / static_cast<double>(count_) : 0; }
    double min() const { return count_ ? min_ : 0; }
    double max() const { return count_ ? max_ : 0; }
    /// The frame time below which the share q (0..1) of the frames lie, within the bucket width
    /// (about 1 % of the value) and never outside [min, max]. 0 when nothing was added.
    double quantile(double q) const;

    /// "frame time mean … ms, median … ms, p95 … ms, max … ms", the figures of the bench line.
    std::string summary() const;

    // Buckets: below kLowestMs, then kPerDecade per decade up to kLowestMs * 10^kDecades, then above.
    static constexpr double kLowestMs = 1e-3;
    static constexpr int kDecades = 8;
    static constexpr int kPerDecade = 230; // bucket width ~1 %
    static constexpr std::size_t kBuckets = static_cast<std::size_t>(kDecades * kPerDecade) + 2;

private:
    static std::size_t bucketOf(double ms);
    static double lowerEdge(std::size_t bucket);

    std::array<std::uint64_t, kBuckets> buckets_{};
    std::uint64_t count_ = 0;
    double sum_ = 0;
    double min_ = 0;
    double max_ = 0;
};

} // namespace ironroad
