#include <gtest/gtest.h>

#include <string>

#include "engine/platform/OffscreenContext.h"

namespace {

// The program's default mode without a display asks Available() first; it must agree with what
// Create() can actually do, or a machine that can render offscreen runs without any GL at all.
TEST(OffscreenContext, AvailableAgreesWithCreate) {
    std::string error;
    auto context = Engine::OffscreenContext::Create(error);
    EXPECT_EQ(Engine::OffscreenContext::Available(), context != nullptr) << error;
}

}  // namespace
