/*
 * Collects the visible graphics of the root canvases, then turns them into one draw list and
 * passes it to the renderer. Build works in three passes over a flat item list: gather, reserve
 * glyphs, write quads. The passes cannot be merged, since quads hold atlas coordinates that a
 * later reservation could make stale.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HierarchyOrder.h"
#include "engine/ui/Text.h"

namespace Engine {

namespace {

// What the later passes need of one graphic. The pointer is not owning, so items live only within
// one Build.
struct DrawItem {
    Graphic* graphic;
    glm::mat4 localToScreen;
    Rect rect;
    Color color;
    float pixelsPerUnit;
};

float PixelsPerUnit(const glm::mat4& m) {
    // Rotation keeps lengths, so the length of the local X axis on screen is the scale.
    return glm::length(glm::vec2(m[0][0], m[0][1]));
}

}  // namespace

UiSystem& UiSystem::Of(World& world) {
    if (auto* system = world.GetSystem<UiSystem>()) return *system;
    return world.AddSystem<UiSystem>(world);
}

void UiSystem::AddCanvas(Canvas* canvas) {
    for (const auto& c : canvases)
        if (c == canvas) return;
    canvases.emplace_back(canvas);
}

std::vector<Canvas*> UiSystem::RootCanvasesInDrawOrder() {
    // Dropped first, because the loop below dereferences the entries unchecked.
    std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c || c->IsMarkedForDestroy(); });
    struct Entry {
        Canvas* canvas;
        std::vector<int> path;
    };
    std::vector<Entry> entries;
    for (const auto& c : canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) entries.push_back({c.get(), HierarchyPath(c->transform())});
    // Equal sorting orders fall back to comparing paths number by number: {0, 2} comes before {0,
    // 2, 1}, and that before {0, 10}.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.path < b.path;
    });
    std::vector<Canvas*> out;
    for (const Entry& e : entries) out.push_back(e.canvas);
    return out;
}

void UiSystem::Build(UiDrawList& list) {
    list.Clear();
    std::vector<DrawItem> items;
    for (Canvas* canvas : RootCanvasesInDrawOrder()) {
        canvas->VisitTree([&](GameObject* object, const RectTransform::Layout& layout, const CanvasGroupState& groups) {
            for (const auto& c : object->Components()) {
                auto* graphic = AsGraphic(c.get());
                if (!graphic || graphic->IsMarkedForDestroy() || !graphic->isActiveAndEnabled()) continue;
                Color color = graphic->color * graphic->tintColor;
                color.a *= groups.alpha;
                // Skipping invisible graphics here also keeps their glyphs out of the atlas.
                if (color.a <= 0.0f) continue;
                items.push_back({graphic, layout.localToScreen, layout.rect, color, PixelsPerUnit(layout.localToScreen)});
            }
        });
    }

    // Every glyph goes into its atlas before any quad is written, so no atlas grows or is
    // cleared under texture coordinates already emitted this frame.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A set, because several texts may share a font and its atlas should be cleared once.
        std::unordered_set<Font*> full;
        for (const DrawItem& item : items)
            if (auto* text = dynamic_cast<Text*>(item.graphic); text && !text->PrepareGlyphs(item.rect, item.pixelsPerUnit))
                full.insert(&text->EffectiveFont());
        if (full.empty()) break;
        // Clearing also drops glyphs that other texts reserved in the first round, which is why
        // the second round goes over all items again.
        if (attempt == 0) {
            // Make room by forgetting glyphs of earlier frames; this frame's go back in.
            for (Font* font : full) font->ClearAtlas();
        } else if (!atlasFullReported) {
            // Never reset, so the warning appears once per UI system and not every frame.
            atlasFullReported = true;
            Log::Warning("[UiSystem] the glyph atlas cannot hold every character on screen; some are not drawn");
        }
    }

    UiMeshBuilder builder(list);
    for (const DrawItem& item : items) {
        // The builder keeps one transform, so it has to be set before each graphic writes its
        // quads.
        builder.SetTransform(item.localToScreen);
        item.graphic->PopulateMesh(builder, item.rect, item.color, item.pixelsPerUnit);
    }
}

void UiSystem::Render() {
    Build(drawList);
    if (auto* renderer = world.GetSystem<Renderer>()) renderer->DrawUi(drawList);
}

void BuildUiDrawList(World& world, UiDrawList& list) { UiSystem::Of(world).Build(list); }

}  // namespace Engine
