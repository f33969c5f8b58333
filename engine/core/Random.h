#pragma once

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

/// A seedable generator with its own state (xoshiro128**), so the same seed gives the same
/// sequence on every platform. `Random` below is the game-wide instance.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed = 0x2545F491u) { Seed(seed); }
    void Seed(std::uint32_t seed);

    std::uint32_t NextUInt();
    /// Uniform in [0, 1], both ends included.
    float Value();
    /// Uniform in [min, max], both ends included.
    float Range(float min, float max);
    /// Uniform integer in [min, max); `min` when the range is empty.
    int Range(int min, int max);
    glm::vec3 InsideUnitSphere();
    glm::vec3 OnUnitSphere();
    glm::vec2 InsideUnitCircle();
    glm::quat Rotation();

private:
    std::uint32_t state[4];
};

/// The shared generator. It starts from a fixed seed, so a program that never seeds it (a test)
/// repeats itself; the game seeds it once at start-up with `InitStateForRun`.
struct Random {
    static RandomGenerator& Shared();
    static void InitState(std::uint32_t seed) { Shared().Seed(seed); }
    /// Seeds the shared generator for one run: with `seed` when given (a reproducible run), else
    /// from the operating system's entropy, so that each run and each install draws its own
    /// numbers (A/B groups among them). Returns the seed used; passing it back repeats the run.
    static std::uint32_t InitStateForRun(std::optional<std::uint32_t> seed);
    /// A seed from the operating system's entropy source.
    static std::uint32_t EntropySeed();
    static float value() { return Shared().Value(); }
    static float Range(float min, float max) { return Shared().Range(min, max); }
    static int Range(int min, int max) { return Shared().Range(min, max); }
    static glm::vec3 insideUnitSphere() { return Shared().InsideUnitSphere(); }
    static glm::vec3 onUnitSphere() { return Shared().OnUnitSphere(); }
    static glm::vec2 insideUnitCircle() { return Shared().InsideUnitCircle(); }
    static glm::quat rotationUniform() { return Shared().Rotation(); }
};

}  // namespace Engine
