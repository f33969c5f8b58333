#include "services/DebugTextFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Norvik::HyperCasual {

namespace {

bool ReadsBackAs(const std::string& digits, int exponent, float value) {
    std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    return std::strtof(text.c_str(), nullptr) == value;
}

/// One more in the last digit, carrying into the exponent when the digits were all nines.
void StepUp(std::string& digits, int& exponent) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i > 0) {
        ++digits[i - 1];
        return;
    }
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exponent;
}

/// The fewest significant digits of a positive finite `value` that read back as the same float
/// (the nearest such digits where there is a choice), and the decimal exponent of the first one.
/// printf rounds correctly, so the rounded digits are the nearest; where they miss, the float
/// sits on a power of two, whose lower neighbour is closer, and one step up may still read back.
void ShortestDigits(float value, std::string& digits, int& exponent) {
    char text[32];
    for (int precision = 0;; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(value));
        // text is "d[.ddd]e±XX"
        digits.clear();
        const char* c = text;
        for (; *c != 'e'; ++c)
            if (*c != '.') digits += *c;
        exponent = std::atoi(c + 1);
        if (precision >= 8 || ReadsBackAs(digits, exponent, value)) return;
        std::string up = digits;
        int upExponent = exponent;
        StepUp(up, upExponent);
        if (ReadsBackAs(up, upExponent, value)) {
            digits = up;
            exponent = upExponent;
            return;
        }
    }
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    // Keep "-0.0" from a tiny negative out of the overlay.
    double scale = std::pow(10.0, decimals);
    if (std::fabs(value) * scale < 0.5) value = 0.0;
    char text[64];
    int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

std::string FormatShortest(float value) {
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return sign + "nan";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0.0f) return sign + "0";

    std::string digits;
    int exponent = 0;
    ShortestDigits(std::fabs(value), digits, exponent);
    int count = static_cast<int>(digits.size());

    // Plain notation or scientific, whichever is shorter; plain on a tie. A whole number in plain
    // notation is written exactly: as many characters as the zero-padded digits, and no error.
    std::string plain;
    if (exponent >= count - 1) {
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
        plain = whole;
    }
    else if (exponent >= 0) plain = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." + digits.substr(static_cast<std::size_t>(exponent + 1));
    else plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;

    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string scientific = digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + power;

    return sign + (plain.size() <= scientific.size() ? plain : scientific);
}

}  // namespace Norvik::HyperCasual
