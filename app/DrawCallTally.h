#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Brakefin {

/// The draw calls of every rendered frame of a run, for the run's closing line: the worst frame,
/// the median and the share of frames over the phone budget.
class DrawCallTally {
public:
    static constexpr int kBudget = 20;

    void Add(int drawCalls) { frames.push_back(drawCalls); }

    /// "draw calls per frame: max M, median D, over 20 in P % of N frames", or "" before any frame.
    std::string Line() const {
        if (frames.empty()) return {};
        std::vector<int> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        const auto over = std::count_if(sorted.begin(), sorted.end(), [](int calls) { return calls > kBudget; });
        char line[160];
        std::snprintf(line, sizeof line, "draw calls per frame: max %d, median %d, over %d in %.1f %% of %zu frames",
                      sorted.back(), sorted[sorted.size() / 2], kBudget,
                      100.0 * static_cast<double>(over) / static_cast<double>(sorted.size()), sorted.size());
        return line;
    }

private:
    std::vector<int> frames;
};

}  // namespace Brakefin
