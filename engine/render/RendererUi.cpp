/*
 * Draws the UI triangles with alpha blending over the screen target, in as few draw calls as the
 * batches allow. Vertices and indices go up once for the whole list, along with a per-vertex mode
 * that tells colour-textured, glyph and plain vertices apart. Batches are then walked in list
 * order, because later ones paint over earlier ones, and consecutive ones are merged while one
 * material and texture binding can serve them. The modes come from the unmerged batches, which is
 * what lets one merged draw mix the kinds.
 */
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/Screen.h"
#include "engine/render/Material.h"
#include "engine/render/RendererFrame.h"
#include "engine/render/Shader.h"

namespace Engine {

namespace {
std::shared_ptr<const Material> DefaultUiMaterial() {
    // Built on first use and kept for the rest of the run. The flag and pointer are plain statics,
    // so calls are expected from one thread.
    static std::shared_ptr<const Material> material;
    static bool looked = false;
    if (!looked) {
        looked = true;
        auto m = std::make_shared<Material>(Shader::Find("UI/Default"));
        m->name = "Default UI Material";
        material = m;
    }
    return material;
}
}  // namespace

void Renderer::DrawUi(const UiDrawList& list) {
    if (!backend || list.batches.empty() || list.indices.empty()) return;
    // When no screen target exists yet, one is made here, so the UI does not depend on a 3D image
    // having been drawn.
    if (!backend->screen.framebuffer && !backend->screen.Ensure(Screen::width(), Screen::height(), 1, true)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, backend->screen.framebuffer);
    glViewport(0, 0, backend->screen.width, backend->screen.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha uses a source factor of one so that coverage accumulates: 0.5 over 0.5 gives 0.5 + 0.5
    // * 0.5 = 0.75, where the colour factors would give only 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // The vertex array must be bound before the index upload below, because the element buffer
    // binding belongs to it.
    glBindVertexArray(backend->uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, backend->uiVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)), list.indices.data(),
                 GL_STREAM_DRAW);
    const auto indexCount = static_cast<std::uint32_t>(list.indices.size());
    UploadUiModes(list);

    auto materialOf = [](const UiBatch& batch) {
        return batch.material ? batch.material : DefaultUiMaterial().get();
    };
    for (std::size_t b = 0; b < list.batches.size();) {
        // A copy, since merging widens the index range and may fill in the texture while the list
        // stays const.
        UiBatch batch = list.batches[b++];
        const Material* material = materialOf(batch);
        const GpuProgram& program = backend->Program(*material->shader(), material->shaderKeywords());
        // Neighbouring batches that continue each other's indices merge when they share the
        // material and texture; a program that reads the vertex modes also takes untextured
        // neighbours and either kind of texture in the same draw.
        auto joins = [&](const UiBatch& next) {
            // `batch` is captured by reference, so the test follows its growth: after 0 + 6 takes
            // in a batch starting at 6 with 6 indices, the next one must start at 12.
            if (materialOf(next) != material || next.firstIndex != batch.firstIndex + batch.indexCount) return false;
            if (program.uiMode < 0) return next.texture == batch.texture && next.alphaTexture == batch.alphaTexture;
            return next.texture == batch.texture || !next.texture || !batch.texture;
        };
        while (b < list.batches.size() && joins(list.batches[b])) {
            // An untextured start adopts the first texture it meets; from then on a batch with a
            // different texture no longer joins.
            if (!batch.texture) batch.texture = list.batches[b].texture;
            batch.indexCount += list.batches[b++].indexCount;
        }
        // The range check also keeps the unsigned subtraction below from wrapping. With 100
        // indices, a batch of 12 starting at 96 is cut to 4.
        if (batch.indexCount == 0 || batch.firstIndex >= indexCount) continue;
        batch.indexCount = std::min(batch.indexCount, indexCount - batch.firstIndex);
        glUseProgram(program.id);
        if (program.screenSize >= 0)
            glUniform2f(program.screenSize, static_cast<float>(backend->screen.width), static_cast<float>(backend->screen.height));
        if (program.alphaTexture >= 0) glUniform1f(program.alphaTexture, batch.alphaTexture ? 1.0f : 0.0f);
        if (program.viewProj >= 0) {
            // Maps pixels to clip space with y = 0 at the bottom: on an 800 wide target x = 400
            // lands at 0.
            glm::mat4 pixels = glm::ortho(0.0f, static_cast<float>(backend->screen.width), 0.0f, static_cast<float>(backend->screen.height));
            glUniformMatrix4fv(program.viewProj, 1, GL_FALSE, glm::value_ptr(pixels));
        }
        for (const GpuProgram::Uniform& u : program.materialUniforms) {
            if (u.textureUnit >= 0) {
                auto texture = material->GetTexture(Shader::PropertyName(u.propertyId));
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.textureUnit));
                glBindTexture(GL_TEXTURE_2D, backend->Texture(texture ? *texture : Texture2D::White()));
            } else {
                SetUniform(u, material->GetVector(u.propertyId));
            }
        }
        // Bound after the material's own textures, so the batch texture wins when both use this
        // unit.
        if (program.mainTex >= 0) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(program.mainTex));
            glBindTexture(GL_TEXTURE_2D, backend->Texture(batch.texture ? *batch.texture : Texture2D::White()));
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(batch.firstIndex) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        ++stats.uiDrawCalls;
    }
    // Unbinding keeps later element buffer bindings from changing the UI vertex array, and depth
    // writes have to be back on for a later depth clear to take effect.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    TakeBackendCounts();
}

void Renderer::UploadUiModes(const UiDrawList& list) {
    std::vector<float>& modes = state->uiModes;
    // Vertices that no batch refers to keep mode 0, the same as colour-textured ones.
    modes.assign(list.vertices.size(), 0.0f);
    for (const UiBatch& batch : list.batches) {
        const float mode = !batch.texture ? 2.0f : batch.alphaTexture ? 1.0f : 0.0f;
        // Widened to size_t before adding, then limited to the index list, so a batch reaching
        // past the end marks only the indices that exist.
        const std::size_t end = std::min<std::size_t>(list.indices.size(), std::size_t{batch.firstIndex} + batch.indexCount);
        // A vertex shared by two batches keeps the mode of the later one.
        for (std::size_t i = batch.firstIndex; i < end; ++i)
            if (list.indices[i] < modes.size()) modes[list.indices[i]] = mode;
    }
    glBindBuffer(GL_ARRAY_BUFFER, backend->uiModeBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(modes.size() * sizeof(float)), modes.data(), GL_STREAM_DRAW);
}

}  // namespace Engine
