/*
 * Simulates particles on the CPU and turns them into a mesh of quads for each camera. Play resets
 * the emission state, Simulate then ages and moves the particles, removes the dead and emits new
 * ones, and DrawMesh builds the quads from what is left. Two flags drive this: emitting means new
 * particles are still due, while playing also covers the time in which the last ones die out.
 * Positions and velocities are kept in the simulation space and go to world space for drawing and
 * bounds.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderAssets.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(ParticleSystem);

namespace {
constexpr float kGravity = 9.81f;
}

void ParticleBurst::Describe(Fields& f) { f("time", time)("count", count); }

ParticleSystem::ParticleSystem() {
    // Overrides the renderer default of On; DrawMesh also returns nothing for the shadow pass.
    shadowCastingMode = ShadowCastingMode::Off;
    quads->name = "Particles";
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    for (ParticleSystem* system : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) action(*system);
}

void ParticleSystem::Start() {
    // Multiplying by an odd number modulo 2^32 maps different ids to different seeds, so systems
    // without a set seed do not emit in step. Id 1 gives 2654435762.
    random.Seed(randomSeed != 0 ? randomSeed : static_cast<std::uint32_t>(GetInstanceID()) * 2654435761u + 1u);
    // Children are left out because each has its own Start and its own playOnAwake.
    if (playOnAwake && !playing) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        // A system that is already emitting is not restarted. One that has stopped but still has
        // live particles starts a new cycle and keeps them.
        if (s.isEmitting()) return;
        s.playing = s.emitting = true;
        s.cycleTime = 0.0f;
        s.delayLeft = std::max(s.startDelay, 0.0f);
        s.emitCredit = 0.0f;
        s.nextBurst = 0;
        s.hasLastPosition = false;
        // Simulate walks the bursts with a single index and stops at the first one not yet due, so
        // they must be in time order. Bursts edited during play have to keep that order.
        std::sort(s.bursts.begin(), s.bursts.end(), [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& s) {
        s.emitting = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) s.particles.clear();
        // With StopEmitting, playing stays set while particles live, so that Simulate goes on
        // moving them; it clears the flag after the last one dies.
        if (s.particles.empty()) s.playing = false;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        s.particles.clear();
        if (!s.emitting) s.playing = false;
    });
}

void ParticleSystem::Emit(int count) {
    // The cap is tested before each spawn, so a request for 50 with room for 20 spawns 20 and
    // drops the rest.
    for (int i = 0; i < count && particleCount() < maxParticles; ++i) SpawnOne();
    // Lets Simulate age these particles even if Play was never called; emitting is unchanged, so
    // no further ones follow.
    if (!particles.empty()) playing = true;
}

void ParticleSystem::SpawnOne() {
    // Uniform over the cone's cap: cos(theta) uniform in [cos(angle), 1].
    float cosAngle = std::cos(glm::radians(std::clamp(shapeAngle, 0.0f, 180.0f)));
    // At 0 degrees cosAngle is 1 and every particle goes straight along +Z; at 90 it is 0 and they
    // fill a half sphere, at 180 a whole one.
    float cosTheta = cosAngle + (1.0f - cosAngle) * random.Value();
    // Rounding can push the difference slightly below zero, which would make the root NaN.
    float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    float phi = random.Value() * glm::two_pi<float>();
    glm::vec3 direction(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    glm::vec2 offset = random.InsideUnitCircle() * shapeRadius;
    glm::vec3 position(offset.x, offset.y, 0.0f);
    glm::vec3 velocity = direction * startSpeed * (1.0f - random.Value() * std::clamp(startSpeedVariation, 0.0f, 1.0f));
    const float size = startSize * (1.0f - random.Value() * std::clamp(startSizeVariation, 0.0f, 1.0f));
    // World-space particles are converted once, at birth, so they stay behind when the emitter
    // moves. Local ones are converted whenever they are drawn and so follow it.
    if (simulationSpace == ParticleSystemSimulationSpace::World) {
        position = transform()->TransformPoint(position);
        velocity = transform()->TransformDirection(velocity);
    }
    // The lower limit on the lifetime keeps DrawMesh from dividing by zero.
    particles.push_back({position, velocity, 0.0f, std::max(startLifetime, 1e-3f), size});
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Simulate(float seconds) {
    if (!playing || seconds <= 0.0f) return;
    // Gravity pulls along world -Y; a local-space system feels it in its own axes.
    glm::vec3 gravity(0.0f, -kGravity * gravityModifier, 0.0f);
    if (simulationSpace == ParticleSystemSimulationSpace::Local) gravity = transform()->InverseTransformDirection(gravity);
    // Exponential decay gives the same slowdown however the time is split into frames. With a drag
    // of 2, half a second leaves about 37% of the speed.
    const float damping = drag > 0.0f ? std::exp(-drag * seconds) : 1.0f;
    for (Particle& p : particles) {
        p.age += seconds;
        p.velocity = p.velocity * damping + gravity * seconds;
        p.position += p.velocity * seconds;
    }
    // The dead go before emission, so their places count as free under maxParticles. Particles
    // emitted below are not aged until the next step.
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (emitting) {
        float step = seconds;
        if (delayLeft > 0.0f) {
            // Only the rest of the step emits: with 0.3 s of delay left and a step of 0.5 s, 0.2 s
            // go to emission.
            float used = std::min(delayLeft, step);
            delayLeft -= used;
            step -= used;
        }
        if (step > 0.0f) {
            cycleTime += step;
            // Fractions carry over between steps. At 10 per second and steps of 0.016 s the credit
            // grows by 0.16, so the seventh step emits one particle and keeps 0.12.
            emitCredit += rateOverTime * step;
            glm::vec3 here = transform()->position();
            // Play clears hasLastPosition, so distance covered while stopped or delayed leaves no
            // trail.
            if (hasLastPosition) emitCredit += rateOverDistance * glm::length(here - lastEmitterPosition);
            lastEmitterPosition = here;
            hasLastPosition = true;
            while (nextBurst < bursts.size() && bursts[nextBurst].time <= cycleTime) Emit(bursts[nextBurst++].count);
            int whole = static_cast<int>(emitCredit);
            emitCredit -= static_cast<float>(whole);
            Emit(whole);
            if (cycleTime >= duration) {
                if (loop && duration > 0.0f) {
                    // Keeps the overshoot so that cycles do not drift: 5.02 s into a 5 s cycle
                    // continues at 0.02. The test above keeps a zero duration out of fmod, which
                    // would return NaN.
                    cycleTime = std::fmod(cycleTime, duration);
                    nextBurst = 0;
                } else {
                    cycleTime = duration;
                    emitting = false;
                }
            }
        }
    }
    if (!emitting && particles.empty()) playing = false;
}

glm::vec3 ParticleSystem::ToWorld(const glm::vec3& p) const {
    return simulationSpace == ParticleSystemSimulationSpace::World ? p : transform()->TransformPoint(p);
}

Bounds ParticleSystem::bounds() const {
    if (particles.empty()) return {transform()->position(), glm::vec3(0.0f)};
    // Starts at a particle rather than the emitter, which may be far from its world-space
    // particles.
    Bounds box{ToWorld(particles.front().position), glm::vec3(0.0f)};
    float fastest = 0.0f;
    for (const Particle& p : particles) {
        box.Encapsulate(ToWorld(p.position));
        fastest = std::max(fastest, glm::length(p.velocity));
    }
    // The box so far holds only centres. A square quad's corner lies about 0.71 of its size from
    // the centre, so a whole size of padding covers it at any camera angle.
    box.extents += glm::vec3(startSize * std::max(1.0f, endSizeMultiplier) + 0.5f * velocityStretch * fastest);
    return box;
}

const Mesh* ParticleSystem::DrawMesh(const Camera* camera, glm::mat4& localToWorld) {
    // The vertices below are already in world space, so the matrix must be the identity.
    localToWorld = glm::mat4(1.0f);
    if (!camera || particles.empty()) return nullptr;
    const glm::vec3 right = camera->transform()->right();
    const glm::vec3 up = camera->transform()->up();
    const glm::vec3 towardsCamera = -camera->transform()->forward();
    std::vector<glm::vec3> vertices, normals;
    std::vector<glm::vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> triangles;
    vertices.reserve(particles.size() * 4);
    for (const Particle& p : particles) {
        float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        float half = p.size * (1.0f + (endSizeMultiplier - 1.0f) * t) * 0.5f;
        Color color = startColor * Color::Lerp(Color::White(), endColor, t);
        // With a fade-in fraction of 0.2, a particle at 0.1 of its life has half its alpha.
        if (fadeInFraction > 0.0f && t < fadeInFraction) color.a *= t / fadeInFraction;
        glm::vec3 centre = ToWorld(p.position);
        // Along the motion as seen on screen when stretched, else the camera's own axes.
        glm::vec3 along = up * half, across = right * half;
        if (velocityStretch > 0.0f) {
            glm::vec3 motion = simulationSpace == ParticleSystemSimulationSpace::World ? p.velocity
                                                                                     : transform()->TransformDirection(p.velocity);
            // Removes the part of the motion along the view direction, leaving what is seen on
            // screen. A particle flying straight at the camera has almost none left and keeps the
            // camera's axes.
            motion -= towardsCamera * glm::dot(motion, towardsCamera);
            const float speed = glm::length(motion);
            if (speed > 1e-4f) {
                const glm::vec3 axis = motion / speed;
                // With half 0.5, speed 4 and a stretch of 0.1 the half length is 0.7: the quad is
                // 1.4 long and still 1 wide.
                along = axis * (half + 0.5f * speed * velocityStretch);
                across = glm::normalize(glm::cross(axis, towardsCamera)) * half;
            }
        }
        auto base = static_cast<std::uint32_t>(vertices.size());
        const glm::vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const glm::vec2& c : corners) {
            vertices.push_back(centre + across * c.x + along * c.y);
            normals.push_back(towardsCamera);
            uvs.push_back(c * 0.5f + 0.5f);
            colors.push_back(color);
        }
        triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // One mesh is reused for all cameras, so the returned geometry fits the latest camera only and
    // must be used before the next call.
    quads->SetVertices(vertices);
    quads->SetNormals(normals);
    quads->SetUVs(uvs);
    quads->SetColors(colors);
    quads->SetTriangles(triangles);
    return quads.get();
}

void ParticleSystem::Describe(Fields& f) {
    DescribeRenderer(f);
    f("duration", duration)("loop", loop)("playOnAwake", playOnAwake)("startDelay", startDelay)("startLifetime", startLifetime)(
        "startSpeed", startSpeed)("startSize", startSize)("startColor", startColor)("endColor", endColor)(
        "endSizeMultiplier", endSizeMultiplier)("gravityModifier", gravityModifier)("simulationSpace", simulationSpace)(
        "maxParticles", maxParticles)("rateOverTime", rateOverTime)("rateOverDistance", rateOverDistance)("bursts", bursts)(
        "shapeAngle", shapeAngle)("shapeRadius", shapeRadius)("randomSeed", randomSeed)("startSizeVariation", startSizeVariation)(
        "startSpeedVariation", startSpeedVariation)("drag", drag)("fadeInFraction", fadeInFraction)(
        "velocityStretch", velocityStretch);
}

}  // namespace Engine
