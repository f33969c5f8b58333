/*
 * Turns hits and elapsed time into pupil directions, pupil radii and eyelid openings. The triggers
 * only set up state (clocks, flags and a peak per eyelid); Update then advances it, first the
 * spin, then the look-at or rest pose if no spin runs, then the eyelids. Two flags remember that a
 * motion left the pupils or lids away from rest, so the rest values are written once and not on
 * every frame. Pupil output from all these paths ends in WriteRenderer.
 */
#include "game/ragdoll/EyePupilOrbit.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/resources/Fields.h"
#include "game/ragdoll/EyelidMeshGenerator.h"

namespace Game {

ENGINE_COMPONENT(EyePupilOrbit);

namespace {

float ClampOpening(float degrees) { return std::clamp(degrees, 0.0f, 360.0f); }

/// The index rule shared by attack sets and explicit peaks: entry i, else entry 0, else closed.
float PeakAt(const std::vector<float>& angles, std::size_t i) {
    if (angles.empty()) return 0.0f;
    // With angles {120, 90}, entry 1 gives 90 and entry 2 falls back to 120.
    return ClampOpening(i < angles.size() ? angles[i] : angles[0]);
}

}  // namespace

void EyePupilOrbit::AttackOpeningSet::Describe(Engine::Fields& f) { f("angles", angles); }

// The property names are turned into ids once here, so the writes of each frame need no lookup by
// name.
EyePupilOrbit::EyePupilOrbit()
    : pupilDirectionId(Engine::Shader::PropertyToID("_PupilDirection")),
      pupilRadiusId(Engine::Shader::PropertyToID("_PupilRadius")) {}

void EyePupilOrbit::Describe(Engine::Fields& f) {
    f("targetRenderers", targetRenderers)("speedMultipliers", speedMultipliers)("baseDirection", baseDirection)
     ("orbitRadius", orbitRadius)("rotationCount", rotationCount)("spinDuration", spinDuration)
     ("basePupilRadius", basePupilRadius)("peakPupilRadius", peakPupilRadius)("eyelids", eyelids)
     ("baseOpeningAngle", baseOpeningAngle)("attackOpeningSets", attackOpeningSets)("eyelidDuration", eyelidDuration)
     ("eyelidHoldDuration", eyelidHoldDuration)("enableIdleEyelidAnim", enableIdleEyelidAnim)
     ("idleEyelidAmplitude", idleEyelidAmplitude)("idleEyelidPeriod", idleEyelidPeriod)("enableLookAt", enableLookAt)
     ("lookAtTarget", lookAtTarget)("enableDirectionControl", enableDirectionControl);
}

// --- hit reaction ----------------------------------------------------------------------------

void EyePupilOrbit::TriggerSpin() {
    // A spin in progress runs to its end, so rapid hits do not freeze the pupils at phase 0.
    if (!isSpinning && spinDuration > 0.0f) {
        isSpinning = true;
        spinElapsed = 0.0f;
    }
    // The spin is already under way at this point, so a zero eyelid duration switches off only the
    // lids' share of the reaction.
    if (eyelidDuration <= 0.0f) return;
    const AttackOpeningSet* set = nullptr;
    if (!attackOpeningSets.empty())
        set = &attackOpeningSets[static_cast<std::size_t>(
            Engine::Random::Range(0, static_cast<int>(attackOpeningSets.size())))];
    // With no sets to pick from, the peaks become 0 and the pulse closes the lids from their base
    // opening instead of widening them.
    SetEyelidPeaks(set ? &set->angles : nullptr);
    BeginEyelidPulse(eyelidDuration, eyelidHoldDuration);
}

void EyePupilOrbit::TriggerEyelidPulse(float peakAngle, float duration, float holdDuration) {
    if (duration <= 0.0f) return;
    // Called for its sizing: the peak list gets one entry per eyelid, and at least one, before the
    // fill replaces the zeros.
    SetEyelidPeaks(nullptr);
    std::fill(eyelidPeakAngles.begin(), eyelidPeakAngles.end(), ClampOpening(peakAngle));
    BeginEyelidPulse(duration, holdDuration);
}

void EyePupilOrbit::TriggerEyelidPulse(const std::vector<float>& peakAngles, float duration, float holdDuration) {
    if (duration <= 0.0f) return;
    // The angles are clamped and copied, so the caller's vector need not outlive the call.
    SetEyelidPeaks(&peakAngles);
    BeginEyelidPulse(duration, holdDuration);
}

void EyePupilOrbit::SetEyelidPeaks(const std::vector<float>* angles) {
    const std::size_t count = std::max<std::size_t>(eyelids.size(), 1);
    if (eyelidPeakAngles.size() != count) eyelidPeakAngles.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) eyelidPeakAngles[i] = angles ? PeakAt(*angles, i) : 0.0f;
}

// Restarts the clock even in the middle of a pulse, so the lids begin again from the base opening
// and not from where they stand. The duration must be positive, because StepEyelids divides by
// half of it; the triggers return early otherwise.
void EyePupilOrbit::BeginEyelidPulse(float duration, float holdDuration) {
    eyelidElapsed = 0.0f;
    isEyelidAnimating = true;
    eyelidPeakDuration = duration;
    eyelidHold = std::max(holdDuration, 0.0f);
}

// --- frame -----------------------------------------------------------------------------------

void EyePupilOrbit::Update() {
    const float dt = Engine::Time::deltaTime();
    // The spin steps first so that one ending in this frame clears isSpinning in time for the
    // block below to restore the look-at or rest direction. In the other order the pupils would
    // keep their last orbit pose for one more frame.
    StepSpin(dt);
    if (!isSpinning) {
        if (enableLookAt && lookAtTarget) {
            ApplyLookAt(*lookAtTarget);
            // Whatever ends the look-at (target gone, switch off) must bring back the rest direction.
            needsApplyCenter = true;
        } else if (needsApplyCenter) {
            ApplyCenterDirection();
            needsApplyCenter = false;
        }
    }
    StepEyelids(dt);
}

void EyePupilOrbit::StepSpin(float dt) {
    if (!isSpinning) return;
    spinElapsed += dt;
    // This test also guards the division below: if spinDuration is set to 0 while a spin runs, the
    // spin ends here. Nothing is written in this branch; Update does it through needsApplyCenter.
    if (spinElapsed >= spinDuration) {
        isSpinning = false;
        needsApplyCenter = true;
        return;
    }
    const float k = spinElapsed / spinDuration;
    // Half a sine wave, so the radius starts and ends at its base value. With the default radii, k
    // = 1/6 gives a swell of 0.5 and a radius of 0.425, and k = 0.5 gives the full 0.6.
    const float swell = std::clamp(std::sin(k * glm::pi<float>()), 0.0f, 1.0f);
    const float radius = basePupilRadius + swell * (peakPupilRadius - basePupilRadius);
    if (rotationCount <= 0)
        ApplyDirection(RestDirection(), radius);
    else
        OrbitPupil(k * static_cast<float>(rotationCount) * 360.0f, radius);
}

void EyePupilOrbit::StepEyelids(float dt) {
    if (isEyelidAnimating) {
        eyelidElapsed += dt;
        // With a duration of 0.5 and a hold of 0.2, the lids rise until 0.25 s, stay until 0.45 s
        // and are back at 0.7 s. The end falls through to the code below, which sets the idle or
        // base opening in the same frame.
        if (eyelidElapsed >= eyelidPeakDuration + eyelidHold) {
            isEyelidAnimating = false;
            needsApplyBaseOpening = true;
        } else {
            // Rise on a quarter sine, hold at the peak, fall on a quarter cosine.
            const float half = eyelidPeakDuration * 0.5f;
            float pulse;
            if (eyelidElapsed < half)
                pulse = std::sin(eyelidElapsed / half * glm::half_pi<float>());
            else if (eyelidElapsed < half + eyelidHold)
                pulse = 1.0f;
            else
                pulse = std::cos((eyelidElapsed - half - eyelidHold) / half * glm::half_pi<float>());
            pulse = std::clamp(pulse, 0.0f, 1.0f);
            for (std::size_t i = 0; i < eyelids.size(); ++i) {
                EyelidMeshGenerator* eyelid = eyelids[i].get();
                if (!eyelid) continue;
                // An eyelid added after the trigger has no peak yet; using the base opening as its
                // peak keeps it still.
                const float peak = i < eyelidPeakAngles.size() ? eyelidPeakAngles[i] : baseOpeningAngle;
                // A blend, so peaks below the base work too: from 60 towards 180, a pulse of 0.5
                // gives 120, and towards 0 it gives 30.
                eyelid->SetOpeningAngle(ClampOpening(baseOpeningAngle + pulse * (peak - baseOpeningAngle)));
            }
            return;
        }
    }
    if (enableIdleEyelidAnim) {
        // A period too short to divide by gives omega 0, which holds the sine at 0 and the lids at
        // the base opening.
        const float omega = idleEyelidPeriod > 0.001f ? glm::two_pi<float>() / idleEyelidPeriod : 0.0f;
        const auto t = static_cast<float>(Engine::Time::time());
        SetAllEyelids(baseOpeningAngle + idleEyelidAmplitude * std::sin(omega * t));
        // Raised on every idle frame, so switching the idle motion off later brings the base
        // opening back once.
        needsApplyBaseOpening = true;
    } else if (needsApplyBaseOpening) {
        SetAllEyelids(baseOpeningAngle);
        needsApplyBaseOpening = false;
    }
}

void EyePupilOrbit::SetAllEyelids(float angle) {
    for (const auto& eyelid : eyelids)
        if (eyelid) eyelid->SetOpeningAngle(ClampOpening(angle));
}

// --- pupils ----------------------------------------------------------------------------------

glm::vec3 EyePupilOrbit::RestDirection() const {
    // The test is on the squared length: a direction shorter than about 0.001 counts as unset and
    // +z stands in, as a near-zero vector has no dependable direction to normalise.
    return glm::dot(baseDirection, baseDirection) > 1e-6f ? Engine::Math::Normalize(baseDirection)
                                                          : glm::vec3(0.0f, 0.0f, 1.0f);
}

void EyePupilOrbit::ApplyCenterDirection() { ApplyDirection(RestDirection(), basePupilRadius); }

void EyePupilOrbit::ApplyDirection(const glm::vec3& direction, float radius) {
    for (const auto& renderer : targetRenderers)
        if (renderer) WriteRenderer(*renderer, direction, radius);
}

// Halfway through a default spin of three circles the phase is 540 degrees; the default
// multipliers 1 and -1 turn it into 540 and -540, so the first two pupils circle in opposite
// senses.
void EyePupilOrbit::OrbitPupil(float phaseDeg, float radius) {
    const glm::vec3 d = RestDirection();
    // Any axis away from d spans the plane the pupil circles in; up unless d is nearly vertical.
    const glm::vec3 reference = std::abs(d.y) < 0.99f ? Engine::Math::kUp : Engine::Math::kRight;
    // The reference is seldom exactly perpendicular to d, so this product is shorter than 1 and
    // needs normalising. The next one does not, being made of two perpendicular unit vectors.
    const glm::vec3 u = Engine::Math::Normalize(glm::cross(reference, d));
    const glm::vec3 v = glm::cross(d, u);
    const float cone = orbitRadius * glm::half_pi<float>();
    const float cosCone = std::cos(cone), sinCone = std::sin(cone);
    for (std::size_t i = 0; i < targetRenderers.size(); ++i) {
        Engine::RendererComponent* renderer = targetRenderers[i].get();
        if (!renderer) continue;
        const float speed = i < speedMultipliers.size() ? speedMultipliers[i] : 1.0f;
        const float phi = glm::radians(speed * phaseDeg);
        // Stays a unit vector at every phase, since the three axes are perpendicular. At the
        // default orbit radius the tilt is 13.5 degrees, about 0.97 along d and 0.23 across it.
        const glm::vec3 direction = d * cosCone + sinCone * (u * std::cos(phi) + v * std::sin(phi));
        WriteRenderer(*renderer, direction, radius);
    }
}

void EyePupilOrbit::ApplyLookAt(const Engine::Transform& target) {
    const glm::vec3 worldTarget = target.position();
    for (const auto& renderer : targetRenderers) {
        if (!renderer) continue;
        // Converted for each renderer on its own, because the direction is expressed in that
        // renderer's frame and eyes at different places need different ones.
        const glm::vec3 local = renderer->transform()->InverseTransformPoint(worldTarget);
        // A target at the renderer's own origin gives no direction; the renderer keeps what was
        // last written.
        if (glm::dot(local, local) < 1e-6f) continue;
        WriteRenderer(*renderer, glm::normalize(local), basePupilRadius);
    }
}

void EyePupilOrbit::WriteRenderer(Engine::RendererComponent& renderer, const glm::vec3& direction, float radius) {
    // Read-modify-write keeps whatever else the renderer's block overrides (colours, outline).
    renderer.GetPropertyBlock(block);
    // With direction control off the property is left as the block holds it, not reset.
    if (enableDirectionControl) block.SetVector(pupilDirectionId, glm::vec4(direction, 0.0f));
    block.SetFloat(pupilRadiusId, radius);
    renderer.SetPropertyBlock(block);
}

}  // namespace Game
