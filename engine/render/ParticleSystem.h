#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Enum.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

/// A burst of particles at a time within the cycle.
struct ParticleBurst {
    float time = 0.0f;  ///< seconds into the cycle
    int count = 10;
    void Describe(Fields& f);
};

/// A small CPU particle effect drawn as camera-facing quads (stretched along their motion with
/// `velocityStretch`); the material's texture and shader decide the sprite and its blending. It emits for `duration` seconds
/// (again and again when looping) at `rateOverTime` per second and `rateOverDistance` per unit
/// moved (a trail), plus bursts; each particle lives `startLifetime` seconds. Play, Stop and
/// Clear reach the systems on child objects too unless told otherwise, as effects are usually
/// a parent with a few child systems.
class ParticleSystem final : public RendererComponent {
public:
    // Settings
    float duration = 5.0f;            ///< seconds of one emission cycle
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0.0f;          ///< seconds before the first emission
    float startLifetime = 5.0f;       ///< seconds each particle lives
    float startSpeed = 5.0f;          ///< world units per second along the emission direction
    float startSize = 1.0f;           ///< world units
    Color startColor = Color::White();
    Color endColor = Color::White();  ///< multiplied in over each particle's life (alpha 0 fades out)
    float endSizeMultiplier = 1.0f;   ///< size at death as a multiple of the start size
    float gravityModifier = 0.0f;     ///< multiple of the world's gravity, 9.81 downwards
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    int maxParticles = 1000;
    float rateOverTime = 10.0f;       ///< particles per second
    float rateOverDistance = 0.0f;    ///< particles per world unit the emitter moves (world space)
    std::vector<ParticleBurst> bursts;
    float shapeAngle = 25.0f;         ///< degrees: half-angle of the emission cone around +Z
    float shapeRadius = 0.0f;         ///< world units: particles start this far around the centre
    std::uint32_t randomSeed = 0;     ///< 0 picks one per system
    float startSizeVariation = 0.0f;  ///< 0..1: each particle starts at startSize × (1 − random × this)
    float startSpeedVariation = 0.0f; ///< 0..1: each particle starts at startSpeed × (1 − random × this)
    float drag = 0.0f;                ///< per second: speed falls by e^(−drag·t), so bursts billow out and slow
    float fadeInFraction = 0.0f;      ///< 0..1 of the life over which alpha rises from 0 (smoke puffs in)
    float velocityStretch = 0.0f;     ///< seconds: a quad stretches along its motion by speed × this (sparks)

    ParticleSystem();

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    /// Emits `count` particles now, whether or not the system is playing.
    void Emit(int count);
    /// Advances by `seconds` (the engine calls this every frame with the scaled frame time).
    void Simulate(float seconds);

    /// Emitting or with particles still alive.
    bool isPlaying() const { return playing && (emitting || !particles.empty()); }
    bool isEmitting() const { return playing && emitting; }
    bool isStopped() const { return !isPlaying() && particles.empty(); }
    int particleCount() const { return static_cast<int>(particles.size()); }
    /// Seconds into the current cycle.
    float time() const { return cycleTime; }

    void Start() override;
    void Update() override;
    Bounds bounds() const override;
    const Mesh* DrawMesh(const Camera* camera, glm::mat4& localToWorld) override;
    void Describe(Fields& fields) override;

private:
    struct Particle {
        glm::vec3 position;  ///< in the simulation space
        glm::vec3 velocity;
        float age;
        float lifetime;
        float size;          ///< start size of this particle, world units
    };
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& action);
    void SpawnOne();
    glm::vec3 ToWorld(const glm::vec3& p) const;

    std::vector<Particle> particles;
    bool playing = false;
    bool emitting = false;
    float cycleTime = 0.0f;
    float delayLeft = 0.0f;
    float emitCredit = 0.0f;
    std::size_t nextBurst = 0;
    glm::vec3 lastEmitterPosition{0.0f};
    bool hasLastPosition = false;
    RandomGenerator random;
    std::shared_ptr<Mesh> quads = std::make_shared<Mesh>();
};

}  // namespace Engine

ENGINE_ENUM(Engine::ParticleSystemSimulationSpace, {Engine::ParticleSystemSimulationSpace::Local, "Local"},
            {Engine::ParticleSystemSimulationSpace::World, "World"});
