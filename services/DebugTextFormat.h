#pragma once

#include <string>

namespace Norvik::HyperCasual {

/// `value` with `decimals` digits after the point ("F1" style: 59.94 → "59.9").
std::string FormatFixed(double value, int decimals);
/// `value` in the shortest text that reads back as the same float (326 → "326", 245.5 → "245.5").
std::string FormatShortest(float value);

}  // namespace Norvik::HyperCasual
