/*
 * Turns a list of points into a flat ribbon of triangles that faces the camera, rebuilt on the CPU
 * whenever a camera draws it. DrawMesh empties the working arrays, fills them itself for a solid
 * line or through BuildDashes and AddQuad for a dashed one, and UploadStrip then copies them into
 * the mesh if anything changed. The arrays and the mesh are reused by each call, so a returned
 * mesh holds the ribbon only until DrawMesh builds one for another eye position.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <utility>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderAssets.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(LineRenderer);

LineRenderer::LineRenderer() {
    shadowCastingMode = ShadowCastingMode::Off;
    strip->name = "Line";
}

// A negative count empties the line; shrinking drops points from the end.
void LineRenderer::SetPositionCount(int count) { positions.resize(static_cast<std::size_t>(std::max(count, 0))); }

// An index outside the current count is ignored, so the count has to be set before the points.
void LineRenderer::SetPosition(int index, const glm::vec3& position) {
    if (index >= 0 && index < positionCount()) positions[static_cast<std::size_t>(index)] = position;
}

glm::vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[static_cast<std::size_t>(index)] : glm::vec3(0.0f);
}

// Does no range check: callers must pass an index from 0 to positionCount() - 1.
glm::vec3 LineRenderer::WorldPoint(int index) const {
    const glm::vec3& p = positions[static_cast<std::size_t>(index)];
    return useWorldSpace ? p : transform()->TransformPoint(p);
}

Bounds LineRenderer::bounds() const {
    if (positions.empty()) return {transform()->position(), glm::vec3(0.0f)};
    Bounds box{WorldPoint(0), glm::vec3(0.0f)};
    for (int i = 1; i < positionCount(); ++i) box.Encapsulate(WorldPoint(i));
    // The ribbon turns with the camera, so half the larger width is added on every axis to cover
    // whichever way it faces.
    box.extents += glm::vec3(std::max(startWidth, endWidth) * 0.5f);
    return box;
}

const Mesh* LineRenderer::DrawMesh(const Camera* camera, glm::mat4& localToWorld) {
    // WorldPoint already yields world space, so the transform must not be applied a second time.
    localToWorld = glm::mat4(1.0f);
    if (!camera) return nullptr;  // lines cast no shadows
    const int count = positionCount();
    if (count < 2) return nullptr;
    // A loop repeats its first point to close: 4 points give 5 vertex pairs and 4 quads, the last
    // pair at index 4 % 4 = 0.
    const int points = loop ? count + 1 : count;
    const glm::vec3 eye = camera->transform()->position();
    vertices.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
    if (dashLength > 0.0f && !loop) {
        BuildDashes(eye);
        // UploadStrip reads the first vertex, so an empty result has to stop here.
        if (vertices.empty()) return nullptr;
        return UploadStrip(eye);
    }
    for (int i = 0; i < points; ++i) {
        glm::vec3 p = WorldPoint(i % count);
        // In a loop the first and the repeated last point see the same neighbours, so their edges
        // point the same way at the seam. An open end stands in for its own lacking neighbour,
        // giving a one-sided tangent.
        glm::vec3 previous = i > 0 ? WorldPoint((i - 1) % count) : (loop ? WorldPoint(count - 1) : p);
        glm::vec3 next = i + 1 < points ? WorldPoint((i + 1) % count) : (loop ? WorldPoint(1 % count) : p);
        glm::vec3 tangent = next - previous;
        // Neighbours that coincide give no direction, and normalizing a zero vector would spread
        // NaN into the vertices.
        if (glm::dot(tangent, tangent) < 1e-12f) tangent = glm::vec3(1.0f, 0.0f, 0.0f);
        // Perpendicular to both the line and the view direction, which turns the ribbon's flat
        // side to the eye. A line aimed straight at the eye makes the product vanish, hence the
        // fixed up vector.
        glm::vec3 side = glm::cross(glm::normalize(tangent), eye - p);
        side = glm::dot(side, side) > 1e-12f ? glm::normalize(side) : glm::vec3(0.0f, 1.0f, 0.0f);
        // Runs by point index, not distance: the middle of 3 points gets 0.5 wherever it lies.
        // Dashes use arc length instead.
        float t = static_cast<float>(i) / static_cast<float>(points - 1);
        float halfWidth = (startWidth + (endWidth - startWidth) * t) * 0.5f;
        Color color = Color::Lerp(startColor, endColor, t);
        vertices.push_back(p - side * halfWidth);
        vertices.push_back(p + side * halfWidth);
        uvs.push_back({t, 0.0f});
        uvs.push_back({t, 1.0f});
        colors.push_back(color);
        colors.push_back(color);
        if (i > 0) {
            // Joins the previous pair to this one; at i = 1 that is triangles 0, 1, 3 and 0, 3, 2.
            auto a = static_cast<std::uint32_t>(2 * (i - 1));
            triangles.insert(triangles.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
        }
    }
    return UploadStrip(eye);
}

const Mesh* LineRenderer::UploadStrip(const glm::vec3& eye) {
    // One normal serves the whole ribbon, so comparing the first stored normal below is enough.
    const glm::vec3 normal = glm::normalize(eye - vertices.front());
    // A line and eye that stayed put build the same strip; keeping the mesh untouched keeps the
    // renderer from uploading it again.
    const bool same = strip->vertices() == vertices && strip->uv() == uvs && strip->colors() == colors &&
                      strip->GetTriangles() == triangles && !strip->normals().empty() && strip->normals().front() == normal;
    if (same) return strip.get();
    strip->SetVertices(vertices);
    strip->SetUVs(uvs);
    strip->SetColors(colors);
    strip->SetNormals(std::vector<glm::vec3>(vertices.size(), normal));
    strip->SetTriangles(triangles);
    return strip.get();
}

void LineRenderer::BuildDashes(const glm::vec3& eye) {
    std::vector<float> along(positions.size(), 0.0f);  // arc length at each point
    for (int i = 1; i < positionCount(); ++i)
        along[static_cast<std::size_t>(i)] = along[static_cast<std::size_t>(i - 1)] + glm::distance(WorldPoint(i - 1), WorldPoint(i));
    const float total = along.back();
    // Leaves the arrays empty, which DrawMesh turns into no mesh, and keeps the divisions by total
    // valid.
    if (total <= 1e-6f) return;
    // The point at arc length s; `segment` only moves forward, as s does.
    int segment = 1;
    auto at = [&](float s) {
        while (segment + 1 < positionCount() && along[static_cast<std::size_t>(segment)] < s) ++segment;
        // With points at lengths 0, 2 and 5, s = 3 stops at segment 2, and f = (3 - 2) / (5 - 2),
        // a third of the way along it. Coincident points make b equal a, where f stays 0 rather
        // than dividing by zero.
        const float a = along[static_cast<std::size_t>(segment - 1)], b = along[static_cast<std::size_t>(segment)];
        const float f = b > a ? std::clamp((s - a) / (b - a), 0.0f, 1.0f) : 0.0f;
        return glm::mix(WorldPoint(segment - 1), WorldPoint(segment), f);
    };
    // A negative gap counts as none, so the period stays positive. Dash 2 and gap 1 over a length
    // of 7 give 0 to 2, 3 to 5, and 6 to 7, the last one cut short.
    const float period = dashLength + std::max(gapLength, 0.0f);
    for (float start = 0.0f; start < total; start += period) {
        const float end = std::min(start + dashLength, total);
        AddQuad(at(start), at(end), eye, start / total, end / total);
    }
}

void LineRenderer::AddQuad(const glm::vec3& from, const glm::vec3& to, const glm::vec3& eye, float t0, float t1) {
    glm::vec3 tangent = to - from;
    if (glm::dot(tangent, tangent) < 1e-12f) return;
    // Taken once at the start of the dash and used for both ends, so the quad stays flat.
    glm::vec3 side = glm::cross(glm::normalize(tangent), eye - from);
    side = glm::dot(side, side) > 1e-12f ? glm::normalize(side) : glm::vec3(0.0f, 1.0f, 0.0f);
    // Read before the vertices are added: each dash owns four, so the second one starts at 4 when
    // none was skipped.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const std::pair<glm::vec3, float> ends[] = {{from, t0}, {to, t1}};
    for (const auto& [p, t] : ends) {
        const float halfWidth = (startWidth + (endWidth - startWidth) * t) * 0.5f;
        const Color color = Color::Lerp(startColor, endColor, t);
        vertices.push_back(p - side * halfWidth);
        vertices.push_back(p + side * halfWidth);
        uvs.push_back({t, 0.0f});
        uvs.push_back({t, 1.0f});
        colors.push_back(color);
        colors.push_back(color);
    }
    triangles.insert(triangles.end(), {base, base + 1, base + 3, base, base + 3, base + 2});
}

// Only the settings are listed; the working arrays and the mesh are rebuilt from them when
// drawing.
void LineRenderer::Describe(Fields& f) {
    DescribeRenderer(f);
    f("positions", positions)("useWorldSpace", useWorldSpace)("loop", loop)("startWidth", startWidth)("endWidth", endWidth)(
        "startColor", startColor)("endColor", endColor)("dashLength", dashLength)("gapLength", gapLength);
}

}  // namespace Engine
