#include "engine/core/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <random>

namespace Engine {

namespace {
std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// splitmix32 spreads a small seed over the whole state.
std::uint32_t SplitMix(std::uint32_t& x) {
    std::uint32_t z = (x += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}
}  // namespace

void RandomGenerator::Seed(std::uint32_t seed) {
    for (auto& word : state) word = SplitMix(seed);
}

std::uint32_t RandomGenerator::NextUInt() {
    std::uint32_t result = Rotl(state[1] * 5u, 7) * 9u;
    std::uint32_t t = state[1] << 9;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = Rotl(state[3], 11);
    return result;
}

float RandomGenerator::Value() {
    // 24 random bits over 2^24 - 1 steps reach both 0 and 1 exactly.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float RandomGenerator::Range(float min, float max) {
    // Rounding of min + (max - min) can step past max; the clamp keeps both ends exact.
    float v = min + (max - min) * Value();
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

int RandomGenerator::Range(int min, int max) {
    if (max <= min) return min;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>((static_cast<std::uint64_t>(NextUInt()) * span) >> 32));
}

glm::vec3 RandomGenerator::InsideUnitSphere() {
    // Rejection sampling keeps the distribution uniform over the volume.
    for (;;) {
        glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 RandomGenerator::OnUnitSphere() {
    for (;;) {
        glm::vec3 p = InsideUnitSphere();
        float length = glm::length(p);
        if (length > 1e-4f) return p / length;
    }
}

glm::vec2 RandomGenerator::InsideUnitCircle() {
    for (;;) {
        glm::vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::quat RandomGenerator::Rotation() {
    // Shoemake's uniform rotation from three uniform numbers.
    float u1 = Value(), u2 = Value() * 6.2831853f, u3 = Value() * 6.2831853f;
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return glm::normalize(glm::quat(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

RandomGenerator& Random::Shared() {
    static RandomGenerator shared;
    return shared;
}

std::uint32_t Random::EntropySeed() {
    try {
        std::random_device device;
        return device();
    } catch (const std::exception&) {
        // No entropy device: the clock still differs from run to run.
        auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        return static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
    }
}

std::uint32_t Random::InitStateForRun(std::optional<std::uint32_t> seed) {
    std::uint32_t used = seed ? *seed : EntropySeed();
    InitState(used);
    return used;
}

}  // namespace Engine
