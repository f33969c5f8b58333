#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiDrawList.h"

namespace Engine {

class Camera;
class GpuBackend;
class Material;
struct GpuProgram;
struct RenderTarget;

/// What the last frame cost the GPU side, counted by the renderer as it submits.
struct RenderStats {
    int drawCalls = 0;        ///< every glDraw* call, shadow and UI passes included
    int shadowDrawCalls = 0;  ///< the part of drawCalls spent in the shadow pass
    int uiDrawCalls = 0;      ///< the part of drawCalls spent on UI batches
    int instances = 0;        ///< mesh instances drawn (an instanced call counts all of its instances)
    int triangles = 0;
    int meshUploads = 0;        ///< meshes whose vertices and indices went to the GPU (new or changed)
    int attributePointers = 0;  ///< glVertexAttribPointer calls (vertex layouts specified)
    double prepareMilliseconds = 0.0;  ///< CPU time collecting, culling, sorting and packing draws (no GL calls)
};

/// Worst frames since the renderer was made, gathered in `FinishFrame`.
struct RenderRunStats {
    int frames = 0;             ///< frames finished
    int maxDrawCalls = 0;       ///< most draw calls in one frame
    int maxMeshUploads = 0;     ///< most mesh uploads in one frame after the first
    int maxAttributePointers = 0;  ///< most attribute pointer calls in one frame after the first
    std::vector<int> framesByDrawCalls;  ///< [n]: frames that took n draw calls (memory stays flat over long runs)

    /// The draw calls of the middle frame when frames are ordered by draw calls; 0 before any frame.
    int MedianDrawCalls() const;
    /// Frames that took more than `budget` draw calls.
    int FramesOverDrawCalls(int budget) const;
};

/// Draws the world with OpenGL ES 3: every enabled camera (by depth) renders its shadow map,
/// opaque geometry (instanced by mesh and material), transparent geometry back to front, lines
/// and particles; then the UI system hands over its draw list through `DrawUi`. The App calls
/// `FinishFrame` after `World::Frame` to put the frame on the window (or keep it for a
/// screenshot) before swapping buffers.
///
/// Without a GL context (the App's "none" mode) the renderer does nothing and reports no draws.
class Renderer : public WorldSystem {
public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void Render() override;

    /// Draws UI triangles in screen pixels over the 3D image of this frame. Called from the UI
    /// system's own Render stage, after this renderer's.
    void DrawUi(const UiDrawList& list);

    /// Resolves the frame into the window's (or offscreen surface's) framebuffer. Call once per
    /// frame after World::Frame and before swapping buffers.
    void FinishFrame();

    /// The finished frame as RGBA8, rows from the top; empty without a GL context.
    Texture2D ReadScreen();

    /// Counters of the last rendered frame (reset at the start of each Render).
    const RenderStats& Stats() const { return stats; }
    int DrawCalls() const { return stats.drawCalls; }
    /// Maxima over every frame finished so far.
    const RenderRunStats& RunStats() const { return runStats; }

    /// True when a GL context was current at construction; otherwise every stage is a no-op.
    bool HasGpu() const { return backend != nullptr; }

private:
    struct FrameState;
    void RenderCamera(Camera& camera, RenderTarget& target, float renderScale);
    void RenderShadows(const Camera& camera);
    void CollectCameraDraws(Camera& camera, const glm::mat4& viewProj);
    /// Orders the collected draws; returns how many are opaque (they come first).
    std::size_t SortForDrawing();
    /// Moves transparent draws next to earlier ones they can share a draw with, where that cannot
    /// change the picture.
    void GatherTransparentBatches(std::size_t first);
    /// Joins runs of small one-off meshes of one batch state into merged meshes; returns the new
    /// opaque count.
    std::size_t MergeSmallMeshes(std::size_t opaqueCount);
    void DrawItems(std::size_t first, std::size_t count, bool shadowPass);
    void TakeBackendCounts();
    /// Fills the UI vertex mode stream from the batches (texture, glyph coverage or colour alone).
    void UploadUiModes(const UiDrawList& list);
    /// Which group of this frame's materials with equal uniforms the material falls in for the program.
    int UniformGroup(const Material& material, const GpuProgram& program);

    std::unique_ptr<GpuBackend> backend;
    std::unique_ptr<FrameState> state;
    RenderStats stats;
    RenderRunStats runStats;
    bool frameDrawn = false;
};

}  // namespace Engine
