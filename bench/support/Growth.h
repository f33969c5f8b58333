#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace Bench {

/// The growth exponent of `cost` over `size`: the least-squares slope of log(cost) against
/// log(size). 1 is linear growth; 0 is a cost that does not depend on the size.
inline double GrowthExponent(const std::vector<double>& size, const std::vector<double>& cost) {
    const double n = static_cast<double>(size.size());
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (std::size_t i = 0; i < size.size(); ++i) {
        const double x = std::log(size[i]), y = std::log(cost[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double spread = n * sxx - sx * sx;
    return spread > 0.0 ? (n * sxy - sx * sy) / spread : 0.0;
}

}  // namespace Bench
