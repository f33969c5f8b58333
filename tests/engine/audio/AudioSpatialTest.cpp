/*
 * Tests the pure calculation that turns a listener pose, a source position and a blend into a
 * direction and an attenuation. No device or world is involved, so results are compared with exact
 * expected values within a small tolerance.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "../core/CoreTestSupport.h"
#include "engine/audio/AudioSpatial.h"

namespace {

using Engine::ListenerPose;
using Engine::Spatialise;

TEST(AudioSpatial, BlendsFromCentredAndFullVolumeToPositionedAndAttenuated) {
    struct Case {
        glm::vec3 source;
        float blend;
        glm::vec3 direction;  // OpenAL axes: -Z ahead
        float attenuation;
    };
    const float diagonal = 1.0f / std::sqrt(2.0f);
    // The half blend averages the loudness, (1 + 0.25) / 2 = 0.625, and mixes straight ahead with
    // right before normalising, hence the diagonal. At the listener there is no direction to
    // normalise, so straight ahead is expected.
    for (Case c : {Case{{4, 0, 0}, 0.0f, {0, 0, -1}, 1.0f},         // 2D ignores position
                   Case{{4, 0, 0}, 1.0f, {1, 0, 0}, 0.25f},         // right, 1/d beyond minDistance
                   Case{{0, 0, -2}, 1.0f, {0, 0, 1}, 0.5f},         // behind
                   Case{{0, 0.5f, 0}, 1.0f, {0, 1, 0}, 1.0f},       // inside minDistance: full volume
                   Case{{0, 0, 1000}, 1.0f, {0, 0, -1}, 1.0f / 500},  // beyond maxDistance: no quieter
                   Case{{4, 0, 0}, 0.5f, {diagonal, 0, -diagonal}, 0.625f},
                   Case{{0, 0, 0}, 1.0f, {0, 0, -1}, 1.0f}}) {       // at the listener
        Engine::SpatialMix mix = Spatialise(ListenerPose{}, c.source, c.blend, 1.0f, 500.0f);
        EXPECT_VEC3_NEAR(mix.direction, c.direction, 1e-4f) << "source " << CoreTest::ToString(c.source) << " blend " << c.blend;
        EXPECT_NEAR(mix.attenuation, c.attenuation, 1e-4f) << "source " << CoreTest::ToString(c.source) << " blend " << c.blend;
    }
}

TEST(AudioSpatial, DirectionIsRelativeToTheListenersPose) {
    ListenerPose listener;
    listener.position = {10, 0, 0};
    // Turning 90 degrees about Y carries the engine's forward axis, +Z, to +X.
    listener.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));  // facing +X
    // The offset from the listener is (3, 0, 0), along its facing: straight ahead, at 1/3 volume.
    Engine::SpatialMix ahead = Spatialise(listener, {13, 0, 0}, 1.0f, 1.0f, 500.0f);
    EXPECT_VEC3_NEAR(ahead.direction, glm::vec3(0, 0, -1), 1e-4f);
    EXPECT_NEAR(ahead.attenuation, 1.0f / 3.0f, 1e-4f);
    Engine::SpatialMix right = Spatialise(listener, {10, 0, -5}, 1.0f, 1.0f, 500.0f);
    EXPECT_VEC3_NEAR(right.direction, glm::vec3(1, 0, 0), 1e-4f) << "facing +X, -Z is on the right";
}

}  // namespace
