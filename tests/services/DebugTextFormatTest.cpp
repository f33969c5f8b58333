/*
 * Checks the shortest float text in two ways: fixed examples that show the expected style, and a
 * sweep of bit patterns compared with std::to_chars. The sweep needs a standard library that has
 * the float overload.
 */
#include "services/DebugTextFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

using Norvik::HyperCasual::FormatShortest;

namespace {

// The library's shortest round-trip text, which FormatShortest must match character for character
// (it exists because not every target's standard library has the float overload).
std::string Reference(float value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating null, so the string is built from the range it returns.
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

TEST(FormatShortest, ReadsLikeTheOverlayExpects) {
    struct Case {
        float value;
        const char* text;
    };
    // The shorter notation wins and a tie goes to fixed: 0.001 and 1e-03 both take five
    // characters, so it stays "0.001", while 100000 is longer than "1e+05". Large whole numbers
    // print the float's exact value, hence 123456792.
    for (Case c : {Case{326.0f, "326"}, {245.5f, "245.5"}, {0.1f, "0.1"}, {1500.0f, "1500"}, {100000.0f, "1e+05"},
                   {0.001f, "0.001"}, {0.0001f, "1e-04"}, {-2.5f, "-2.5"}, {0.0f, "0"}, {-0.0f, "-0"},
                   {123456789.0f, "123456792"}, {1.26217745e-29f, "1.2621775e-29"}, {3.4028235e38f, "3.4028235e+38"}})
        EXPECT_EQ(FormatShortest(c.value), c.text) << c.text;
}

TEST(FormatShortest, MatchesTheStandardLibraryAcrossTheFloatRange) {
    std::vector<float> values = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(), std::numeric_limits<float>::max()};
    // Powers of two sit where the rounding interval is lopsided; the stride samples the rest.
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent)
        for (std::uint32_t mantissa : {0u, 1u, 0x7FFFFFu}) values.push_back(std::bit_cast<float>(exponent << 23 | mantissa));
    // The limit is the bit pattern of infinity, so the stride visits only finite values, about
    // 53,000 of them.
    for (std::uint64_t bits = 0; bits < 0x7F800000u; bits += 40009) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    // The size is taken once before the loop, because the vector grows while the negatives are
    // appended.
    for (std::size_t i = 0, n = values.size(); i < n; ++i) values.push_back(-values[i]);

    int mismatches = 0;
    for (float value : values) {
        std::string ours = FormatShortest(value), reference = Reference(value);
        // Texts are compared, not floats, so NaN can match too. All mismatches are counted but
        // only the first ten are printed.
        if (ours != reference && ++mismatches <= 10)
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value) << ": " << ours << " vs " << reference;
    }
    EXPECT_EQ(mismatches, 0) << "of " << values.size();
}
