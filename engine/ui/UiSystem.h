#pragma once

#include <vector>

#include "engine/core/World.h"
#include "engine/ui/UiDrawList.h"

namespace Engine {

class Canvas;

/// Draws the canvases: in the world's render stage it builds one draw list from every active
/// root canvas and hands it to the `Renderer`, if the world has one. Installed on a world by its
/// first canvas; the renderer must be registered before it (the app adds the renderer before
/// loading content) so that the UI lands on top of the 3D image.
class UiSystem final : public WorldSystem {
public:
    explicit UiSystem(World& world) : world(world) {}

    /// The UI system of `world`, installed on first use.
    static UiSystem& Of(World& world);

    void Render() override;

    /// Canvases make themselves known; the list keeps them until they are destroyed.
    void AddCanvas(Canvas* canvas);
    /// Active, enabled root canvases in drawing order: `sortingOrder`, then hierarchy order.
    std::vector<Canvas*> RootCanvasesInDrawOrder();
    /// Rebuilds `list` from the canvases (see `BuildUiDrawList`).
    void Build(UiDrawList& list);
    /// What the last render stage drew.
    const UiDrawList& LastDrawList() const { return drawList; }

private:
    World& world;
    std::vector<Ref<Canvas>> canvases;
    UiDrawList drawList;
    bool atlasFullReported = false;
};

/// The UI of `world` as triangles in screen pixels, back to front: root canvases in drawing
/// order, each canvas's graphics in hierarchy order; disabled graphics and those whose final
/// alpha is 0 are left out. Needs no GPU.
void BuildUiDrawList(World& world, UiDrawList& list);

}  // namespace Engine
