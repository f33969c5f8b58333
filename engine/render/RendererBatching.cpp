/*
 * Orders the items collected for a camera so that they take few draw calls, then shortens the list
 * by merging small meshes. Uniform group numbers must be on the items before sorting, because both
 * the sort and the batch tests compare them. Sorting returns the opaque count; merging takes that
 * count and returns the one for the rewritten list. Both work on the item list in the shared frame
 * state, and merging has to follow sorting because it looks at neighbours only.
 */
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RendererFrame.h"
#include "engine/render/Shader.h"

namespace Engine {

namespace {
// Boxes hold the minimum in x/y and the maximum in z/w. Edges count as inside, so (0,0,1,1) and
// (1,0,2,1) overlap at x = 1.
bool Overlap(const glm::vec4& a, const glm::vec4& b) { return a.x <= b.z && b.x <= a.z && a.y <= b.w && b.y <= a.w; }
}  // namespace

std::size_t Renderer::SortForDrawing() {
    // Opaque: grouped so identical mesh + material runs become one instanced draw.
    // Transparent: back to front.
    auto& items = state->items;
    // The stable partition keeps the collected order among transparent items, which the stable
    // sort below falls back on for ties.
    auto firstTransparent = std::stable_partition(items.begin(), items.end(), [](const FrameState::Item& i) { return i.queue < 2500; });
    // Small meshes drawn only once gather by material, so MergeSmallMeshes finds them side by side.
    auto& uses = state->meshUses;
    uses.clear();
    for (auto i = items.begin(); i != firstTransparent; ++i) ++uses[i->mesh];
    // Uses are counted per item, so a mesh drawn for two submeshes counts 2 and is no one-off.
    for (auto i = items.begin(); i != firstTransparent; ++i) i->oneOff = uses[i->mesh] == 1 && MeshMerger::Mergeable(*i->mesh);
    // Program comes before uniform group because group numbers are only comparable within one
    // program. One-offs go after the other items of their group and compare material before mesh,
    // which puts different small meshes of one material side by side. For the rest the mesh comes
    // first, so its instances are adjacent.
    std::sort(items.begin(), firstTransparent, [](const FrameState::Item& a, const FrameState::Item& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.pass != b.pass) return a.pass < b.pass;
        if (a.program != b.program) return a.program < b.program;
        if (a.uniformGroup != b.uniformGroup) return a.uniformGroup < b.uniformGroup;
        if (a.oneOff != b.oneOff) return a.oneOff < b.oneOff;
        if (a.oneOff) {
            if (a.receiveShadows != b.receiveShadows) return a.receiveShadows < b.receiveShadows;
            if (a.material != b.material) return a.material < b.material;
            if (a.overrides != b.overrides) return a.overrides < b.overrides;
        }
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.submesh != b.submesh) return a.submesh < b.submesh;
        if (a.receiveShadows != b.receiveShadows) return a.receiveShadows < b.receiveShadows;
        // Override pointers count only when both items override uniforms. Items whose overrides
        // fit in instance records compare equal here and stay in one run.
        return a.overridesUniforms && b.overridesUniforms ? a.overrides < b.overrides : a.overridesUniforms < b.overridesUniforms;
    });
    // Within a queue the farthest item goes first: distances 3, 9, 5 become 9, 5, 3. At equal
    // distance the lower pass is drawn first.
    std::stable_sort(firstTransparent, items.end(), [](const FrameState::Item& a, const FrameState::Item& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.pass < b.pass;
    });
    GatherTransparentBatches(static_cast<std::size_t>(firstTransparent - items.begin()));
    return static_cast<std::size_t>(firstTransparent - items.begin());
}

void Renderer::GatherTransparentBatches(std::size_t first) {
    auto& items = state->items;
    // Back to front, an item may move back next to the last earlier one it can share a draw with
    // when no item in between covers any of its pixels: draws that touch no common pixel give the
    // same picture in either order. Additive draws without depth writes sum the same in any order,
    // so they pass each other even where they overlap.
    auto additive = [](const FrameState::Item& i) { return i.shader->blend == BlendMode::Additive && !i.shader->zWrite; };
    auto shareDraw = [](const FrameState::Item& a, const FrameState::Item& b) {
        if (a.program != b.program || a.uniformGroup != b.uniformGroup || a.pass != b.pass || a.queue != b.queue ||
            a.receiveShadows != b.receiveShadows || a.overridesUniforms != b.overridesUniforms ||
            (a.overridesUniforms && a.overrides != b.overrides))
            return false;
        // The same mesh can be instanced if the submesh matches too. Different meshes can share a
        // draw only through MergeSmallMeshes, so the checks below must agree with its `joins`,
        // including equal instance values for the whole merged mesh.
        if (a.mesh == b.mesh) return a.submesh == b.submesh;
        if (a.overridesUniforms || !MeshMerger::Mergeable(*a.mesh) || !MeshMerger::Mergeable(*b.mesh)) return false;
        for (const GpuProgram::InstanceInput& input : a.program->instanceInputs)
            if (FrameState::InstanceValue(a, input.propertyId) != FrameState::InstanceValue(b, input.propertyId)) return false;
        return true;
    };
    for (std::size_t i = first + 1; i < items.size(); ++i) {
        if (shareDraw(items[i - 1], items[i])) continue;
        // Item k + 1 is the one being passed and k the candidate to join. With A, B, A2 from index
        // 0 and i = 2, the loop starts at k = 0 and tests B; if B can be passed and A shares with
        // A2, the rotate gives A, A2, B.
        for (std::size_t k = i - 1; k-- > first;) {
            const FrameState::Item& passed = items[k + 1];
            // Queue order outranks batching, so the search ends at the first item of another
            // queue.
            if (passed.queue != items[i].queue) break;
            if (Overlap(passed.screenRect, items[i].screenRect) && !(additive(passed) && additive(items[i]))) break;
            if (!shareDraw(items[k], items[i])) continue;
            std::rotate(items.begin() + static_cast<std::ptrdiff_t>(k + 1), items.begin() + static_cast<std::ptrdiff_t>(i),
                        items.begin() + static_cast<std::ptrdiff_t>(i + 1));
            break;
        }
    }
}

std::size_t Renderer::MergeSmallMeshes(std::size_t opaqueCount) {
    FrameState& s = *state;
    auto& items = s.items;
    // A small mesh drawn once (not instanced with a neighbour of the same mesh) may join its
    // neighbours when everything but the mesh and its place would draw them in one batch.
    auto single = [&](std::size_t i) {
        // Equal meshes side by side are left for instancing; only direct neighbours are checked,
        // which relies on the sorted order.
        const Mesh* mesh = items[i].mesh;
        return MeshMerger::Mergeable(*mesh) && (i == 0 || items[i - 1].mesh != mesh) &&
               (i + 1 == items.size() || items[i + 1].mesh != mesh);
    };
    auto joins = [&](const FrameState::Item& a, const FrameState::Item& b) {
        if (a.program != b.program || a.uniformGroup != b.uniformGroup || a.pass != b.pass || a.queue != b.queue ||
            a.receiveShadows != b.receiveShadows || a.overridesUniforms || b.overridesUniforms)
            return false;
        for (const GpuProgram::InstanceInput& input : a.program->instanceInputs)
            if (FrameState::InstanceValue(a, input.propertyId) != FrameState::InstanceValue(b, input.propertyId)) return false;
        return true;
    };
    s.mergedItems.clear();
    std::size_t mergedOpaque = 0;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t end = i + 1;
        // Comparing each candidate with the first item of the run is enough, since the fields are
        // tested for equality.
        if (single(i))
            while (end < items.size() && single(end) && joins(items[i], items[end])) ++end;
        FrameState::Item item = items[i];
        if (end - i > 1) {
            s.mergeParts.clear();
            for (std::size_t k = i; k < end; ++k) s.mergeParts.push_back({items[k].mesh, items[k].model});
            // The parts carry their own transforms into the merge, so the merged item gets an
            // identity model. Its other fields come from the first part.
            item.mesh = s.merger.Merge(s.mergeParts);
            item.model = glm::mat4(1.0f);
        }
        // `joins` needs equal queues, so a run cannot span the opaque boundary and its first index
        // decides. Of five opaque items where 1 to 3 merge, runs start at 0, 1 and 4, and the
        // result is 3.
        if (i < opaqueCount) ++mergedOpaque;
        s.mergedItems.push_back(item);
        i = end;
    }
    std::swap(items, s.mergedItems);
    return mergedOpaque;
}

// Compares the material with one representative per group and opens a new group when none matches:
// the first material gets 0, the first that differs gets 1. The list holds plain pointers, so the
// materials must outlive their use in it.
int Renderer::UniformGroup(const Material& material, const GpuProgram& program) {
    auto sameUniforms = [&](const Material& a, const Material& b) {
        if (&a == &b) return true;
        for (const GpuProgram::Uniform& u : program.materialUniforms) {
            if (u.textureUnit < 0) {
                if (a.GetVector(u.propertyId) != b.GetVector(u.propertyId)) return false;
                continue;
            }
            // A property without an entry compares like one with a null texture.
            const PropertySheet::Entry* ea = a.Properties().Find(u.propertyId);
            const PropertySheet::Entry* eb = b.Properties().Find(u.propertyId);
            if ((ea ? ea->texture : nullptr) != (eb ? eb->texture : nullptr)) return false;
        }
        return true;
    };
    std::vector<const Material*>& groups = state->uniformGroups[&program];
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (sameUniforms(*groups[g], material)) return static_cast<int>(g);
    groups.push_back(&material);
    return static_cast<int>(groups.size() - 1);
}

}  // namespace Engine
