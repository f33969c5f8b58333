/*
 * Draws the enabled cameras into an offscreen target, which FinishFrame then copies to the window
 * and ReadScreen can read back. For each camera the shadow maps come first, then the visible draws
 * are collected, sorted and merged, and the opaque part is drawn before the rest so that its
 * colour and depth can be copied in between. Both passes fill the same item list in the shared
 * frame state and go through DrawItems, which turns runs of matching neighbours into instanced
 * draws. Without a GL context there is no backend, and the entry points return early.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"
#include "engine/platform/GlContext.h"
#include "engine/platform/Screen.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuBackend.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPipelineAsset.h"
#include "engine/render/RendererFrame.h"

namespace Engine {

namespace {
/// Adds the time from construction to destruction to a counter of milliseconds.
class ScopedTimer {
public:
    explicit ScopedTimer(double& total) : total(total), start(std::chrono::steady_clock::now()) {}
    ~ScopedTimer() { total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); }

private:
    // Held by reference, so the counter must outlive the timer.
    double& total;
    std::chrono::steady_clock::time_point start;
};

/// Depth-only program of the shadow pass; part of the engine, not content.
std::shared_ptr<const Shader> ShadowCasterShader() {
    // Built once and kept for the life of the program, because draw items hold its raw address.
    // The fragment stage is empty: the pass needs only the depth that rasterising writes.
    static const std::shared_ptr<const Shader> shader = std::make_shared<const Shader>(
        "Hidden/ShadowCaster", Shader::kPlaceOnlyVertexSource,
        "#version 300 es\n"
        "precision mediump float;\n"
        "void main() {}\n");
    return shader;
}

// Takes the place of a null material slot. It is static so that items can keep a pointer to it
// until the frame has been drawn.
const Material& ErrorMaterial() {
    static const Material material(nullptr);
    return material;
}

// A point p lies on the inner side when dot(normal, p) + distance is zero or more.
struct Plane {
    glm::vec3 normal;
    float distance;
};

// Reads the six planes straight from the matrix. A point is visible when -w <= x <= w, and
// likewise for y and z, so each plane is the w row plus or minus another row. With the identity
// matrix, the first is (1, 0, 0, 1), which means x >= -1. The planes come out in the space the
// matrix maps from, here world space.
std::array<Plane, 6> FrustumPlanes(const glm::mat4& m) {
    // glm indexes columns, so the transpose makes t[i] the matrix's row i.
    glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> raw = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    std::array<Plane, 6> planes{};
    for (std::size_t i = 0; i < 6; ++i) {
        float length = glm::length(glm::vec3(raw[i]));
        planes[i] = {glm::vec3(raw[i]) / length, raw[i].w / length};
    }
    return planes;
}

// Rejects a box only when it lies wholly behind one plane. A box near a frustum corner can pass
// while being out of view, which costs a draw but never loses a visible object.
bool Intersects(const std::array<Plane, 6>& planes, const Bounds& box) {
    for (const Plane& p : planes) {
        // Half the box's thickness along the plane normal. For extents (1, 2, 3) and normal (0, 1,
        // 0) it is 2, so the box is dropped once its centre is more than 2 behind the plane.
        float reach = glm::dot(glm::abs(p.normal), box.extents);
        if (glm::dot(p.normal, box.center) + p.distance < -reach) return false;
    }
    return true;
}

/// The clip-space x/y box that holds `box` on screen; everything when part of it is behind the eye.
glm::vec4 ScreenRect(const glm::mat4& viewProj, const Bounds& box) {
    // Starts inside out, with the minimum at the largest float and the maximum at the lowest, so
    // the first corner sets all four sides.
    glm::vec4 rect(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max());
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the counter pick the sides: corner 5 is binary 101 and gives (+1, -1,
        // +1).
        glm::vec3 sign(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f);
        glm::vec4 clip = viewProj * glm::vec4(box.center + sign * box.extents, 1.0f);
        // Dividing by a w near zero or below it would throw the point far off or mirror it. The
        // unbounded rectangle errs towards overlapping everything.
        if (clip.w <= 1e-4f) return {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        rect = {std::min(rect.x, ndc.x), std::min(rect.y, ndc.y), std::max(rect.z, ndc.x), std::max(rect.w, ndc.y)};
    }
    return rect;
}

// Sets culling, depth writes and blending for one batch. The shadow pass ignores what the shader
// asks for: it always writes depth, never blends, and culls back faces unless the caster is
// two-sided.
void ApplyState(const Shader& shader, bool shadowPass, bool twoSided) {
    CullMode cull = shadowPass ? (twoSided ? CullMode::Off : CullMode::Back) : shader.cull;
    if (cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    glDepthMask(shadowPass || shader.zWrite ? GL_TRUE : GL_FALSE);
    if (shadowPass || shader.blend == BlendMode::Off) {
        glDisable(GL_BLEND);
        // The blend function may keep its old value, since it has no effect while blending is
        // disabled.
        return;
    }
    glEnable(GL_BLEND);
    switch (shader.blend) {
        // Alpha has its own factors so that coverage builds up: 0.5 drawn over 0.5 gives 0.5 + 0.5
        // * 0.5 = 0.75. Using the source alpha as its own factor would give 0.5.
        case BlendMode::Alpha: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
        case BlendMode::Premultiplied: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
        case BlendMode::Additive: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
        case BlendMode::Off: break;
    }
}

}  // namespace

// Passes on as many components as the uniform's declared type takes, since GL rejects a glUniform
// call of the wrong type. Integers and booleans are cut towards zero, so 2.9 becomes 2, and types
// not listed are left untouched. The program must already be in use.
void SetUniform(const GpuProgram::Uniform& u, const glm::vec4& v) {
    switch (u.type) {
        case GL_FLOAT: glUniform1f(u.location, v.x); break;
        case GL_FLOAT_VEC2: glUniform2f(u.location, v.x, v.y); break;
        case GL_FLOAT_VEC3: glUniform3f(u.location, v.x, v.y, v.z); break;
        case GL_FLOAT_VEC4: glUniform4f(u.location, v.x, v.y, v.z, v.w); break;
        case GL_INT: case GL_BOOL: glUniform1i(u.location, static_cast<GLint>(v.x)); break;
        default: break;
    }
}

// Looks in the item's own overrides first and falls back to the material. A texture entry is
// passed over because its value is not a vector.
glm::vec4 Renderer::FrameState::InstanceValue(const Item& item, int propertyId) {
    const PropertySheet::Entry* e = item.overrides ? item.overrides->Find(propertyId) : nullptr;
    if (e && e->type != PropertySheet::Type::Texture) return e->value;
    return item.material->GetVector(propertyId);
}

// With no GL context the backend stays null, and Render, FinishFrame and ReadScreen check for that
// before touching GL.
Renderer::Renderer() : state(std::make_unique<FrameState>()) {
    if (!HasCurrentGlContext()) return;
    backend = std::make_unique<GpuBackend>();
}

// Defined here, where the types behind the owning pointers are complete, as deleting them
// requires.
Renderer::~Renderer() = default;

void Renderer::Render() {
    stats = {};
    // Stays false on each early return below, so FinishFrame does not present a target that this
    // frame never filled.
    frameDrawn = false;
    if (!backend) return;
    backend->counts = {};
    backend->BeginFrame();
    const RenderPipelineAsset& asset = *GraphicsSettings::renderPipelineAsset();
    const int screenWidth = Screen::width(), screenHeight = Screen::height();
    if (!backend->screen.Ensure(screenWidth, screenHeight, 1, true)) return;

    const float scale = std::clamp(asset.renderScale, 0.1f, 2.0f);
    const int msaa = asset.EffectiveMsaa();
    // A screen 1920 wide at scale 0.75 gives 1440. The lower bound of 1 matters for tiny windows:
    // 4 * 0.1 rounds to 0, and a target needs at least one pixel.
    const int sceneWidth = std::max(1, static_cast<int>(std::lround(screenWidth * scale)));
    const int sceneHeight = std::max(1, static_cast<int>(std::lround(screenHeight * scale)));
    // With one sample and equal sizes the cameras draw directly into the screen target, which
    // saves a copy.
    const bool separateScene = msaa > 1 || sceneWidth != screenWidth || sceneHeight != screenHeight;
    RenderTarget* target = &backend->screen;
    // If the scene target cannot be made, the frame is still drawn, into the screen target at full
    // size and with one sample.
    if (separateScene && backend->scene.Ensure(sceneWidth, sceneHeight, msaa, false)) target = &backend->scene;

    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    glViewport(0, 0, target->width, target->height);
    // Scissoring and the depth mask both limit glClear, so they are reset before the whole target
    // is cleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    state->merger.BeginFrame();
    std::vector<Camera*> cameras = Camera::allCameras();
    // Lower depth draws first, so later cameras land on top. The stable sort keeps cameras of
    // equal depth in the order they were listed.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // Looked up once per frame, so all cameras and their shadow passes use the same light.
    state->light = Light::MainLight();
    // The scale comes from the target really in use, not from the asset, so it is 1 when the scene
    // target could not be made.
    for (Camera* camera : cameras)
        if (camera->isActiveAndEnabled()) RenderCamera(*camera, *target, static_cast<float>(target->width) / screenWidth);

    if (target != &backend->screen) {
        GLuint source = target->framebuffer;
        // A multisampled image must be resolved at its own size before it can be scaled.
        // (Ensure binds the target it makes, so it runs before the blit bindings.)
        if (target->samples > 1 && (target->width != screenWidth || target->height != screenHeight) &&
            backend->opaqueCopy.Ensure(target->width, target->height, 1, true)) {
            // The cameras are done by now, so the opaque copy is free to serve as the scratch
            // image for the resolve.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backend->opaqueCopy.framebuffer);
            glBlitFramebuffer(0, 0, target->width, target->height, 0, 0, target->width, target->height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            source = backend->opaqueCopy.framebuffer;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backend->screen.framebuffer);
        glBlitFramebuffer(0, 0, target->width, target->height, 0, 0, screenWidth, screenHeight, GL_COLOR_BUFFER_BIT,
                          target->width == screenWidth && target->height == screenHeight ? GL_NEAREST : GL_LINEAR);
    }
    // Set last, once the screen target holds the finished picture.
    frameDrawn = true;
    TakeBackendCounts();
}

// Render zeroes the backend's counters at its start and calls this at its end, so the numbers
// cover a single frame.
void Renderer::TakeBackendCounts() {
    stats.meshUploads = backend->counts.meshUploads;
    stats.attributePointers = backend->counts.attributePointers;
}

void Renderer::RenderCamera(Camera& camera, RenderTarget& target, float renderScale) {
    FrameState& s = *state;
    glm::mat4 view = camera.worldToCameraMatrix();
    // These values must be set before RenderShadows, which places its cascades from cameraPosition
    // and puts viewProj back after borrowing it.
    s.viewProj = camera.projectionMatrix() * view;
    s.cameraPosition = camera.transform()->position();
    s.cameraForward = camera.transform()->forward();

    // Has to run before the camera's draws are collected, since it fills and clears the same item
    // list. It also leaves its own framebuffer and viewport bound, which are replaced below.
    RenderShadows(camera);
    std::size_t opaqueCount = 0;
    {
        ScopedTimer timer(stats.prepareMilliseconds);
        CollectCameraDraws(camera, s.viewProj);
        // The result splits the list: items before opaqueCount are drawn ahead of the colour and
        // depth copies, the rest after them.
        opaqueCount = MergeSmallMeshes(SortForDrawing());
    }

    glm::ivec4 rect = camera.pixelRect();
    // Takes the camera's rectangle from screen pixels to target pixels. At scale 0.75, (960, 0,
    // 960, 1080) becomes (720, 0, 720, 810).
    glm::ivec4 scaled(static_cast<int>(rect.x * renderScale), static_cast<int>(rect.y * renderScale),
                      std::max(1, static_cast<int>(rect.z * renderScale)), std::max(1, static_cast<int>(rect.w * renderScale)));
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(scaled.x, scaled.y, scaled.z, scaled.w);
    // The viewport does not limit glClear, so the scissor keeps one camera's clear from wiping
    // another's part of the target.
    glEnable(GL_SCISSOR_TEST);
    glScissor(scaled.x, scaled.y, scaled.z, scaled.w);
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor:
            glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, camera.backgroundColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
    }
    // Must be off before the copies below, because the scissor would clip the blits too.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so an extra pass can draw over the same surface that an earlier pass
    // left in the depth buffer.
    glDepthFunc(GL_LEQUAL);
    // Clockwise triangles are front faces. RenderShadows sets the same rule, so culling agrees in
    // both passes.
    glFrontFace(GL_CW);

    const RenderPipelineAsset& asset = *GraphicsSettings::renderPipelineAsset();
    DrawItems(0, opaqueCount, false);

    // Copied between the two DrawItems calls so that later items can sample what lies behind them
    // without reading the target they are being drawn to. Source and destination have equal sizes,
    // which also lets a multisampled target resolve here.
    if (asset.supportsCameraOpaqueTexture && backend->opaqueCopy.Ensure(target.width, target.height, 1, true)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backend->opaqueCopy.framebuffer);
        glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Depth and stencil can only be blitted with GL_NEAREST.
    if (asset.supportsCameraDepthTexture && backend->EnsureDepthCopy(target.width, target.height)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backend->depthCopyFramebuffer);
        glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height,
                          GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    }
    // The copies, and the Ensure calls that may create their targets, change the framebuffer
    // binding, so the target is bound again before drawing goes on.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(scaled.x, scaled.y, scaled.z, scaled.w);
    DrawItems(opaqueCount, s.items.size() - opaqueCount, false);
    // The last batch may have left depth writes off and blending on.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Rebuilds the item list for one camera, with one item per visible renderer, submesh and shader
// pass. Items hold raw pointers to meshes, materials, shaders and programs, so these must stay
// alive until the camera has been drawn.
void Renderer::CollectCameraDraws(Camera& camera, const glm::mat4& viewProj) {
    FrameState& s = *state;
    s.items.clear();
    // Materials may change between frames, so the groups are found anew.
    for (auto& [program, groups] : s.uniformGroups) groups.clear();
    const auto planes = FrustumPlanes(viewProj);
    World* world = &World::Current();
    for (RendererComponent* r : RendererComponent::Enabled()) {
        if (r->world() != world || !r->isActiveAndEnabled() || r->IsMarkedForDestroy()) continue;
        // Such renderers are left to RenderShadows, which asks castsShadows instead.
        if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        if (!LayerMask(static_cast<LayerMaskBits>(camera.cullingMask)).Contains(r->gameObject()->layer())) continue;
        glm::mat4 model(1.0f);
        const Mesh* mesh = r->DrawMesh(&camera, model);
        if (!mesh || mesh->vertexCount() == 0) continue;
        Bounds box = r->bounds();
        if (!Intersects(planes, box)) continue;
        // Measured to the centre of the box, so the submeshes of one renderer share a single
        // distance.
        float distance = glm::length(box.center - s.cameraPosition);
        int slots = static_cast<int>(r->sharedMaterials.size());
        for (int sub = 0; sub < mesh->subMeshCount(); ++sub) {
            if (mesh->GetTriangles(sub).empty()) continue;
            // Submeshes beyond the last material reuse it: three submeshes with two materials take
            // slots 0, 1 and 1. With no materials, slot 0 is still asked for.
            int slot = slots == 0 ? 0 : std::min(sub, slots - 1);
            const Material* material = r->DrawMaterial(slot);
            if (!material) material = &ErrorMaterial();
            const PropertySheet* overrides = r->DrawOverrides(slot);
            const Shader* shader = material->shader().get();
            for (int pass = 0; shader; ++pass) {
                FrameState::Item item;
                item.mesh = mesh;
                item.submesh = sub;
                item.material = material;
                item.shader = shader;
                // The address doubles as a batch key, since DrawItems compares programs by
                // pointer.
                item.program = &backend->Program(*shader, material->shaderKeywords());
                item.overrides = overrides;
                item.uniformGroup = UniformGroup(*material, *item.program);
                // Only overrides the program reads as uniforms split a batch; instance inputs ride
                // in the records and properties the program does not read change nothing.
                if (overrides)
                    for (const PropertySheet::Entry& e : overrides->Entries())
                        if (e.type == PropertySheet::Type::Texture ? item.program->HasMaterialUniform(e.id)
                                                                   : !item.program->HasInstanceInput(e.id) &&
                                                                         item.program->HasMaterialUniform(e.id))
                            item.overridesUniforms = true;
                item.receiveShadows = r->receiveShadows;
                item.queue = material->EffectiveRenderQueue();
                item.pass = pass;
                item.distance = distance;
                item.model = model;
                // Projecting eight corners costs time, so it is done only for items from queue
                // 2500 up.
                if (item.queue >= 2500) item.screenRect = ScreenRect(viewProj, box);
                s.items.push_back(item);
                const auto& extra = material->shader()->extraPasses;
                // Pass 0 is the material's own shader and pass n is extraPasses[n - 1]. With one
                // extra pass, pass 0 selects extra[0], then pass 1 finds nothing at index 1 and
                // the null ends the loop.
                shader = pass < static_cast<int>(extra.size()) ? extra[static_cast<std::size_t>(pass)].get() : nullptr;
            }
        }
    }
}

// Draws the main light's depth map for one camera and leaves the matrices, splits and parameters
// that DrawItems later hands to the lit programs.
void Renderer::RenderShadows(const Camera& camera) {
    FrameState& s = *state;
    // Cleared before any check, so that each early return leaves the camera with shadows off and
    // not with the previous camera's values.
    s.shadowsOn = false;
    s.shadowParams = glm::vec4(0.0f);
    const RenderPipelineAsset& asset = *GraphicsSettings::renderPipelineAsset();
    const Light* light = s.light;
    if (!light || light->shadows == LightShadows::None || !asset.supportsMainLightShadows || asset.shadowDistance <= 0.0f)
        return;
    const int resolution = std::clamp(asset.mainLightShadowmapResolution, 64, 8192);
    const int cascades = asset.EffectiveCascades();
    // Cascades sit side by side, each a square tile of half the resolution when there are two.
    const int tile = cascades == 2 ? resolution / 2 : resolution;
    // A resolution of 2048 gives a 2048 by 2048 map for one cascade, and two 1024 tiles in a 2048
    // by 1024 map for two.
    if (!backend->EnsureShadowMap(tile * cascades, tile)) return;

    const float farDistance = std::min(asset.shadowDistance, camera.farClipPlane);
    const float nearDistance = camera.nearClipPlane;
    // The near cascade takes the first quarter of the range. From 0.3 to 50 the split is 0.3 +
    // 49.7 * 0.25 = 12.725.
    const float split = cascades == 2 ? nearDistance + (farDistance - nearDistance) * 0.25f : farDistance;
    // Cascade c covers edges[c] to edges[c + 1]. With one cascade the split equals the far
    // distance, so the first pair already spans the whole range.
    const float edges[3] = {nearDistance, split, farDistance};
    const glm::quat lightRotation = light->transform()->rotation();
    // Multiplied by a distance this gives half the view's height there: with a 60 degree field of
    // view, about 5.77 at distance 10.
    const float tanHalf = std::tan(glm::radians(camera.EffectiveFieldOfView()) * 0.5f);
    const float aspect = camera.aspect();
    const glm::quat cameraRotation = camera.transform()->rotation();

    glBindFramebuffer(GL_FRAMEBUFFER, backend->shadowFramebuffer);
    glViewport(0, 0, tile * cascades, tile);
    glDepthMask(GL_TRUE);
    // One clear covers all tiles. Inside the loop it would erase the cascade drawn before, because
    // the viewport does not confine it.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, more on steep slopes, so lit surfaces
    // do not shadow themselves. It is switched off after the loop so that camera draws keep their
    // true depth.
    glPolygonOffset(1.5f, 2.0f);

    World* world = &World::Current();
    const GpuProgram& program = backend->Program(*ShadowCasterShader(), {});
    float texelWorld = 0.0f;
    for (int c = 0; c < cascades; ++c) {
        // A sphere around the slice of the view frustum keeps the tile's size fixed as the camera
        // turns; snapping its centre to whole texels keeps shadow edges from crawling.
        glm::vec3 corners[8];
        for (int k = 0; k < 2; ++k) {
            float d = edges[c + k];
            for (int i = 0; i < 4; ++i) {
                // The bits of i pick left or right and down or up. The camera looks along +z, so
                // the distance goes in with a positive sign.
                glm::vec3 local((i & 1 ? 1.0f : -1.0f) * tanHalf * aspect * d, (i & 2 ? 1.0f : -1.0f) * tanHalf * d, d);
                corners[k * 4 + i] = s.cameraPosition + cameraRotation * local;
            }
        }
        glm::vec3 centre(0.0f);
        for (const glm::vec3& p : corners) centre += p / 8.0f;
        float radius = 0.0f;
        for (const glm::vec3& p : corners) radius = std::max(radius, glm::length(p - centre));
        // Rounds up to a sixteenth of a unit, so that small float noise does not change the tile's
        // scale from frame to frame: 10.03 becomes 10.0625.
        radius = std::ceil(radius * 16.0f) / 16.0f;
        // World size of one shadow texel: a radius of 16 across a tile of 1024 gives 32 / 1024 =
        // 0.03125.
        float texel = 2.0f * radius / tile;
        glm::mat4 lightWorld = glm::mat4_cast(lightRotation);
        // Holds only the light's rotation. The slice's position goes into the projection bounds
        // instead, which keeps the snapping grid fixed in light space while the camera moves.
        glm::mat4 lightView = glm::inverse(lightWorld);
        glm::vec3 centreLight = glm::vec3(lightView * glm::vec4(centre, 1.0f));
        // With a texel of 0.03125, 5.05 snaps down to 161 * 0.03125 = 5.03125, so the map moves in
        // whole texels only.
        centreLight.x = std::floor(centreLight.x / texel) * texel;
        centreLight.y = std::floor(centreLight.y / texel) * texel;
        const float backReach = radius + 100.0f;  // casters up to 100 units behind the slice still cast
        glm::mat4 projection = glm::orthoLH_NO(centreLight.x - radius, centreLight.x + radius, centreLight.y - radius,
                                               centreLight.y + radius, centreLight.z - backReach, centreLight.z + radius);
        glm::mat4 lightViewProj = projection * lightView;
        // Clip space to this cascade's tile of the atlas, in texture coordinates.
        glm::mat4 toTexture(1.0f);
        // Moves clip space from -1..1 to 0..1 and squeezes x into the tile. With two cascades, the
        // first lands at x 0 to 0.5 and the second at 0.5 to 1.
        toTexture = glm::translate(toTexture, glm::vec3((0.5f + c) / cascades, 0.5f, 0.5f));
        toTexture = glm::scale(toTexture, glm::vec3(0.5f / cascades, 0.5f, 0.5f));
        s.shadowMatrices[static_cast<std::size_t>(c)] = toTexture * lightViewProj;
        // The normal bias for all cascades is derived from the first one's texel size.
        if (c == 0) texelWorld = texel;

        {
            ScopedTimer timer(stats.prepareMilliseconds);
            s.items.clear();
            // Culls against the light's box and not the camera's view, so an object off screen can
            // still throw its shadow into the picture. The camera's layer mask is not consulted
            // either.
            const auto planes = FrustumPlanes(lightViewProj);
            for (RendererComponent* r : RendererComponent::Enabled()) {
                if (r->world() != world || !r->isActiveAndEnabled() || !r->castsShadows() || r->IsMarkedForDestroy()) continue;
                glm::mat4 model(1.0f);
                const Mesh* mesh = r->DrawMesh(nullptr, model);
                if (!mesh || mesh->vertexCount() == 0 || !Intersects(planes, r->bounds())) continue;
                for (int sub = 0; sub < mesh->subMeshCount(); ++sub) {
                    if (mesh->GetTriangles(sub).empty()) continue;
                    FrameState::Item item;
                    item.mesh = mesh;
                    item.submesh = sub;
                    // No material is set, because DrawItems skips material uniforms in the shadow
                    // pass. A caster program with instance inputs would need one, as InstanceValue
                    // reads it.
                    item.shader = ShadowCasterShader().get();
                    item.program = &program;
                    item.twoSided = r->shadowCastingMode == ShadowCastingMode::TwoSided;
                    item.model = model;
                    s.items.push_back(item);
                }
            }
            // Uses the same keys as the shadow test in DrawItems, so equal items become neighbours
            // and share a draw. Ordering by address is good enough, since a depth-only result does
            // not depend on the drawing order.
            std::sort(s.items.begin(), s.items.end(), [](const FrameState::Item& a, const FrameState::Item& b) {
                if (a.mesh != b.mesh) return a.mesh < b.mesh;
                if (a.submesh != b.submesh) return a.submesh < b.submesh;
                return a.twoSided < b.twoSided;
            });
        }
        glViewport(c * tile, 0, tile, tile);
        // DrawItems uploads whatever viewProj holds, so the light's matrix is lent to it and the
        // camera's put back afterwards.
        glm::mat4 saved = s.viewProj;
        s.viewProj = lightViewProj;
        DrawItems(0, s.items.size(), true);
        s.viewProj = saved;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Set only after the map is finished. While it is being drawn, DrawItems sees false and does
    // not bind it as a texture, which would read and write the same image.
    s.shadowsOn = true;
    s.cascadeCount = cascades;
    s.cascadeSplits = {cascades == 2 ? split : farDistance, farDistance};
    s.shadowParams = {std::clamp(light->shadowStrength, 0.0f, 1.0f), 1.0f, light->shadowNormalBias * texelWorld,
                      light->shadowBias * 0.01f};
}

// Draws count items starting at first, with one instanced call for each run of neighbours that
// match. Only adjacent items are compared, so the number of draw calls depends on how the caller
// sorted the list.
void Renderer::DrawItems(std::size_t first, std::size_t count, bool shadowPass) {
    FrameState& s = *state;
    if (count == 0) return;
    auto sameBatch = [&](const FrameState::Item& a, const FrameState::Item& b) {
        // Sidedness counts because it changes the cull state, which is set once per batch.
        if (shadowPass) return a.mesh == b.mesh && a.submesh == b.submesh && a.twoSided == b.twoSided;
        return a.program == b.program && a.uniformGroup == b.uniformGroup && a.mesh == b.mesh && a.submesh == b.submesh &&
               a.pass == b.pass && a.receiveShadows == b.receiveShadows && a.overridesUniforms == b.overridesUniforms &&
               (!a.overridesUniforms || a.overrides == b.overrides);
    };

    // Pack every batch's instance records, upload once, then draw.
    std::optional<ScopedTimer> packing(std::in_place, stats.prepareMilliseconds);
    s.batchStarts.clear();
    s.batchOffsets.clear();
    s.instanceData.clear();
    for (std::size_t i = first; i < first + count; ++i) {
        const FrameState::Item& item = s.items[i];
        if (i == first || !sameBatch(s.items[i - 1], item)) {
            s.batchStarts.push_back(i);
            s.batchOffsets.push_back(s.instanceData.size());
        }
        const float* matrix = glm::value_ptr(item.model);
        // Each record is 16 floats of matrix plus 4 per instance input, so two inputs make 24
        // floats. Items in a batch share a program, and so a record length.
        s.instanceData.insert(s.instanceData.end(), matrix, matrix + 16);
        for (const GpuProgram::InstanceInput& input : item.program->instanceInputs) {
            const glm::vec4 value = FrameState::InstanceValue(item, input.propertyId);
            s.instanceData.insert(s.instanceData.end(), {value.x, value.y, value.z, value.w});
        }
    }
    // A closing entry gives the last batch an end. Five items with batches at 0 and 3 yield starts
    // {0, 3, 5}, which means 3 and 2 instances.
    s.batchStarts.push_back(first + count);
    s.batchOffsets.push_back(s.instanceData.size());
    // Stops the timer here, so that prepareMilliseconds covers the packing and not the GL calls
    // that follow.
    packing.reset();

    const GpuProgram* current = nullptr;
    for (std::size_t b = 0; b + 1 < s.batchStarts.size(); ++b) {
        const FrameState::Item& item = s.items[s.batchStarts[b]];
        const auto instances = static_cast<GLsizei>(s.batchStarts[b + 1] - s.batchStarts[b]);
        const GpuProgram& program = *item.program;
        // Values shared by the whole pass are uploaded once per program switch. The pointer starts
        // as null on each call, since viewProj or the shadow state may have changed since the last
        // one.
        if (&program != current) {
            current = &program;
            glUseProgram(program.id);
            if (program.viewProj >= 0) glUniformMatrix4fv(program.viewProj, 1, GL_FALSE, glm::value_ptr(s.viewProj));
            if (program.cameraPosition >= 0) glUniform3fv(program.cameraPosition, 1, glm::value_ptr(s.cameraPosition));
            if (program.cameraForward >= 0) glUniform3fv(program.cameraForward, 1, glm::value_ptr(s.cameraForward));
            // Without a light the colour stays black, and the direction points down so that it
            // remains a valid unit vector.
            glm::vec3 lightDirection(0.0f, -1.0f, 0.0f), lightColor(0.0f);
            if (s.light) {
                lightDirection = s.light->transform()->forward();
                lightColor = glm::vec3(s.light->color.r, s.light->color.g, s.light->color.b) * s.light->intensity;
            }
            if (program.lightDirection >= 0) glUniform3fv(program.lightDirection, 1, glm::value_ptr(lightDirection));
            if (program.lightColor >= 0) glUniform3fv(program.lightColor, 1, glm::value_ptr(lightColor));
            const Color& ambient = RenderSettings::ambientLight();
            if (program.ambient >= 0) glUniform3f(program.ambient, ambient.r, ambient.g, ambient.b);
            if (program.shadowMatrices >= 0) glUniformMatrix4fv(program.shadowMatrices, 2, GL_FALSE, glm::value_ptr(s.shadowMatrices[0]));
            if (program.cascadeSplits >= 0) glUniform2fv(program.cascadeSplits, 1, glm::value_ptr(s.cascadeSplits));
            if (program.cascadeCount >= 0) glUniform1i(program.cascadeCount, s.cascadeCount);
            if (program.shadowParams >= 0) glUniform4fv(program.shadowParams, 1, glm::value_ptr(s.shadowParams));
            if (program.time >= 0) glUniform1f(program.time, static_cast<float>(Time::time()));
            if (program.shadowMap >= 0) {
                // shadowMap, opaqueTexture and depthTexture hold texture unit numbers, not uniform
                // locations.
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(program.shadowMap));
                glBindTexture(GL_TEXTURE_2D, s.shadowsOn ? backend->shadowMap : 0);
            }
            if (program.opaqueTexture >= 0) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(program.opaqueTexture));
                glBindTexture(GL_TEXTURE_2D, backend->opaqueCopy.colorTexture);
            }
            if (program.depthTexture >= 0) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(program.depthTexture));
                glBindTexture(GL_TEXTURE_2D, backend->depthCopy);
            }
        }
        if (!shadowPass) {
            // Zero also when no map was drawn for this camera, whatever the renderer asks for.
            if (program.receiveShadows >= 0) glUniform1f(program.receiveShadows, item.receiveShadows && s.shadowsOn ? 1.0f : 0.0f);
            for (const GpuProgram::Uniform& u : program.materialUniforms) {
                // Looked up only when the overrides reach uniforms. Otherwise items with different
                // overrides may share this batch, and the first one's values must not apply to
                // all.
                const PropertySheet::Entry* e = item.overridesUniforms && item.overrides ? item.overrides->Find(u.propertyId) : nullptr;
                if (u.textureUnit >= 0) {
                    std::shared_ptr<const Texture2D> texture = e ? e->texture : nullptr;
                    // A texture comes from the override, then from the material, and then falls
                    // back to plain white, so each sampler gets a texture.
                    if (!texture) {
                        const PropertySheet::Entry* own = item.material->Properties().Find(u.propertyId);
                        if (own) texture = own->texture;
                    }
                    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.textureUnit));
                    glBindTexture(GL_TEXTURE_2D, backend->Texture(texture ? *texture : Texture2D::White()));
                } else {
                    SetUniform(u, e ? e->value : item.material->GetVector(u.propertyId));
                }
            }
        }
        // Set for each batch and not just on a program change, because sidedness can differ
        // between batches of one program.
        ApplyState(*item.shader, shadowPass, item.twoSided);
        GpuMesh& mesh = backend->Mesh(*item.mesh);
        // A submesh that the uploaded mesh does not have is skipped before anything is counted.
        if (static_cast<std::size_t>(item.submesh) >= mesh.submeshes.size()) continue;
        backend->BindInstanced(*item.mesh, mesh, program, s.instanceData.data() + s.batchOffsets[b],
                               s.batchOffsets[b + 1] - s.batchOffsets[b]);
        const GpuMesh::Range& range = mesh.submeshes[static_cast<std::size_t>(item.submesh)];
        // The last pointer argument is a byte offset into the bound index buffer: a range starting
        // at index 300 begins at byte 1200.
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(static_cast<std::size_t>(range.first) * sizeof(std::uint32_t)), instances);
        ++stats.drawCalls;
        if (shadowPass) ++stats.shadowDrawCalls;
        stats.instances += instances;
        stats.triangles += static_cast<int>(range.count / 3) * instances;
    }
    // Unbinding keeps later buffer calls from altering the last mesh's vertex layout.
    glBindVertexArray(0);
}

// Presents the frame and adds its counts to the run's totals. Call it after Render, whose stats it
// reads.
void Renderer::FinishFrame() {
    if (!backend) return;
    App* app = App::Current();
    glm::ivec2 drawable = app ? app->DrawableSize() : glm::ivec2(0);
    // With no app or an empty window the copy is skipped, but the frame still enters the run's
    // statistics.
    if (frameDrawn && drawable.x > 0 && drawable.y > 0 && backend->screen.framebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backend->screen.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, backend->screen.width, backend->screen.height, 0, 0, drawable.x, drawable.y,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    backend->EndFrame();
    // The first frame uploads and lays out everything it meets; only later frames show waste.
    const bool first = runStats.frames == 0;
    ++runStats.frames;
    runStats.maxDrawCalls = std::max(runStats.maxDrawCalls, stats.drawCalls);
    auto& byDrawCalls = runStats.framesByDrawCalls;
    // A histogram indexed by draw calls: a frame with 7 of them needs 8 slots, because 0 has its
    // own.
    if (byDrawCalls.size() <= static_cast<std::size_t>(stats.drawCalls))
        byDrawCalls.resize(static_cast<std::size_t>(stats.drawCalls) + 1, 0);
    ++byDrawCalls[static_cast<std::size_t>(stats.drawCalls)];
    if (first) return;
    runStats.maxMeshUploads = std::max(runStats.maxMeshUploads, stats.meshUploads);
    runStats.maxAttributePointers = std::max(runStats.maxAttributePointers, stats.attributePointers);
}

// Walks up the histogram until more than half the frames are behind it. For frames of 3, 3, 4, 9
// and 9 calls, the sum reaches 2 at 3 and 3 at 4, so the answer is 4. An even count yields the
// upper of the two middle values, and no frames yield 0.
int RenderRunStats::MedianDrawCalls() const {
    int seen = 0;
    for (std::size_t calls = 0; calls < framesByDrawCalls.size(); ++calls) {
        seen += framesByDrawCalls[calls];
        if (seen > frames / 2) return static_cast<int>(calls);
    }
    return 0;
}

// A frame exactly on budget is not counted: a budget of 100 starts the sum at 101. A negative
// budget starts at 0 and so counts all frames.
int RenderRunStats::FramesOverDrawCalls(int budget) const {
    int over = 0;
    for (std::size_t calls = static_cast<std::size_t>(std::max(budget + 1, 0)); calls < framesByDrawCalls.size(); ++calls)
        over += framesByDrawCalls[calls];
    return over;
}

// Copies the screen target back to memory, waiting for the GPU to finish it. It returns an empty
// texture when there is no backend or no target yet.
Texture2D Renderer::ReadScreen() {
    if (!backend || !backend->screen.framebuffer) return {};
    const int width = backend->screen.width, height = backend->screen.height;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backend->screen.framebuffer);
    // Rows follow each other without padding, as the rowBytes arithmetic below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL rows start at the bottom; images start at the top.
    Texture2D image(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Image row y comes from GL row height - 1 - y, so with three rows the order 0, 1, 2 reads 2,
    // 1, 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes, rowBytes,
                    image.pixels.data() + static_cast<std::size_t>(y) * rowBytes);
    image.name = "screen";
    return image;
}

}  // namespace Engine
