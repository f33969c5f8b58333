/*
 * Turns the draw charge into material overrides and particle playback. Each charge update reads
 * the renderer's property block into one reused member, changes the enabled properties there and
 * writes the block back to the same slot. The full-charge effect follows the same update, whereas
 * the charged-shot effects are switched on their own at launch. Sticking ends the emission of all
 * three effects.
 */
#include "game/arrows/ArrowChargeEmission.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(ArrowChargeEmission);

int ArrowChargeEmission::EmissionColorId() {
    // Looked up on the first call and kept, so later charge updates skip the lookup by name.
    static const int id = Engine::Shader::PropertyToID("_EmissionColor");
    return id;
}

int ArrowChargeEmission::OutlineColorId() {
    static const int id = Engine::Shader::PropertyToID("_OutlineColor");
    return id;
}

int ArrowChargeEmission::OutlineWidthId() {
    static const int id = Engine::Shader::PropertyToID("_OutlineWidth");
    return id;
}

void ArrowChargeEmission::Describe(Engine::Fields& f) {
    f("targetRenderer", targetRenderer)("materialIndex", materialIndex)("driveEmission", driveEmission);
    f("lowChargeColor", lowChargeColor)("fullChargeColor", fullChargeColor)("emissionCurve", emissionCurve);
    f("emissionResponseScale", emissionResponseScale)("driveOutline", driveOutline);
    f("lowOutlineColor", lowOutlineColor)("fullOutlineColor", fullOutlineColor)("outlineCurve", outlineCurve);
    f("outlineSingleStage", outlineSingleStage)("outlineCurveSingleStage", outlineCurveSingleStage);
    f("outlineResponseScale", outlineResponseScale)("driveOutlineWidth", driveOutlineWidth);
    f("lowOutlineWidth", lowOutlineWidth)("fullOutlineWidth", fullOutlineWidth);
    f("chargeFx", chargeFx)("chargedShotFx", chargedShotFx)("chargedShotFx2", chargedShotFx2);
}

void ArrowChargeEmission::SetCharge(float chargeT, float fullChargeThreshold) {
    if (!targetRenderer) return;
    float t = std::clamp(chargeT, 0.0f, 1.0f);

    if (chargeFx) {
        // This runs on every charge update, so the emitting checks make Play and Stop fire only on
        // a change. The charge is already clamped: 1.2 counts as 1, and a threshold above 1 is
        // never reached.
        if (t >= fullChargeThreshold) {
            if (!chargeFx->isEmitting()) chargeFx->Play();
        } else if (chargeFx->isEmitting()) {
            chargeFx->Stop(true, Engine::ParticleSystemStopBehavior::StopEmitting);
        }
    }

    // Reading the block first means that properties ApplyColors leaves alone are written back as
    // they were read.
    if (materialIndex >= 0) targetRenderer->GetPropertyBlock(mpb, materialIndex);
    else targetRenderer->GetPropertyBlock(mpb);
    ApplyColors(t);
    if (materialIndex >= 0) targetRenderer->SetPropertyBlock(mpb, materialIndex);
    else targetRenderer->SetPropertyBlock(mpb);
}

void ArrowChargeEmission::ApplyColors(float t) {
    // The blends are not clamped: a response scale above 1 is meant to overshoot the full colour.
    if (driveEmission) {
        // With a linear curve, a charge of 1 and a scale of 1.5, e is 1.5, and the default red
        // goes from 0.03 past 0.12 to 0.165.
        float e = emissionCurve.Evaluate(t) * emissionResponseScale;
        mpb.SetColor(EmissionColorId(), Engine::Color::LerpUnclamped(lowChargeColor, fullChargeColor, e));
    }
    if (!driveOutline && !driveOutlineWidth) return;
    const Engine::AnimationCurve& curve = outlineSingleStage ? outlineCurveSingleStage : outlineCurve;
    float o = curve.Evaluate(t) * outlineResponseScale;
    if (driveOutline) mpb.SetColor(OutlineColorId(), Engine::Color::LerpUnclamped(lowOutlineColor, fullOutlineColor, o));
    // With the default widths, o = 0.5 gives 0.75 + 0.5 * 1.25 = 1.375.
    if (driveOutlineWidth) mpb.SetFloat(OutlineWidthId(), lowOutlineWidth + o * (fullOutlineWidth - lowOutlineWidth));
}

void ArrowChargeEmission::SetChargedShotFxActive(bool on) {
    for (Engine::ParticleSystem* fx : {chargedShotFx.get(), chargedShotFx2.get()}) {
        if (!fx) continue;
        if (on) fx->Play();
        else fx->Stop(true, Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    }
}

void ArrowChargeEmission::StopChargeFx() {
    for (Engine::ParticleSystem* fx : {chargeFx.get(), chargedShotFx.get(), chargedShotFx2.get()}) {
        if (fx && fx->isEmitting()) fx->Stop(true, Engine::ParticleSystemStopBehavior::StopEmitting);
    }
}

}  // namespace Game
