/*
 * Checks the exact text produced for fixed-decimal numbers and for vectors, including rounding,
 * negative zero and a negative decimal count.
 */
#include <gtest/gtest.h>

#include "engine/core/NumberFormat.h"

namespace Engine {
namespace {

TEST(NumberFormat, FixedRoundsToTheGivenDecimalsWithoutANegativeZero) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Here -0.004 rounds to zero at two decimals and must lose its sign, and a count of -1 still
    // prints 7.
    for (Case c : {Case{3.14159, 2, "3.14"}, Case{2.6, 0, "3"}, Case{0.126, 2, "0.13"}, Case{1.0 / 3.0, 4, "0.3333"},
                   Case{-1.26, 1, "-1.3"}, Case{-0.004, 2, "0.00"}, Case{-0.0, 3, "0.000"}, Case{12345.6789, 3, "12345.679"},
                   Case{7.0, -1, "7"}}) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected) << c.value << " F" << c.decimals;
    }
}

TEST(NumberFormat, VectorListsItsComponentsInParentheses) {
    EXPECT_EQ(FormatVector({1.0f, -0.5f, 0.0f}), "(1.00, -0.50, 0.00)");
    // Without the second argument, components get two decimals.
    EXPECT_EQ(FormatVector({0.26f, 0.0f, -0.001f}, 1), "(0.3, 0.0, 0.0)");
}

}  // namespace
}  // namespace Engine
