#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Gl.h"

namespace Engine {

class Mesh;
class Shader;
class Texture2D;

/// A linked program with what the renderer needs to feed it.
struct GpuProgram {
    struct Uniform {
        int propertyId = 0;  ///< for material inputs ("_BaseColor"); 0 for built-ins
        GLint location = -1;
        GLenum type = 0;
        int textureUnit = -1;
    };
    /// A per-instance input: attribute "i" + property name ("i_BaseColor" feeds "_BaseColor").
    struct InstanceInput {
        int propertyId = 0;
        GLint location = -1;
        int components = 4;
        int offsetFloats = 0;  ///< within one instance record, after the 16 floats of the matrix
    };

    GLuint id = 0;
    bool ok = false;
    std::vector<Uniform> materialUniforms;
    std::vector<InstanceInput> instanceInputs;
    int instanceStrideFloats = 16;
    int textureUnitCount = 0;

    // Built-in uniforms (-1 when the program does not use them).
    GLint viewProj = -1, cameraPosition = -1, cameraForward = -1, lightDirection = -1, lightColor = -1, ambient = -1,
          shadowMap = -1, shadowMatrices = -1, cascadeSplits = -1, cascadeCount = -1, shadowParams = -1,
          receiveShadows = -1, time = -1, screenSize = -1, mainTex = -1, alphaTexture = -1, opaqueTexture = -1,
          depthTexture = -1;
    GLint uiMode = -1;  ///< location of the UI vertex mode input, when the program reads it

    bool HasInstanceInput(int propertyId) const;
    /// True when a material uniform or sampler of the program reads the property.
    bool HasMaterialUniform(int propertyId) const;
};

struct GpuMesh {
    GLuint vertexBuffer = 0, indexBuffer = 0;
    unsigned version = 0;
    struct Range {
        std::uint32_t first = 0, count = 0;
    };
    std::vector<Range> submeshes;
    std::uint64_t lastUsedFrame = 0;
};

/// A vertex array that draws one mesh with one program's instance records from an instance
/// buffer of its own. GLES 3.0 has no base instance to start a draw part-way into a shared
/// buffer, so giving every batch its own buffer is what lets the attribute pointers be set once,
/// when the array is made.
struct GpuInstancedArray {
    GLuint vao = 0, instanceBuffer = 0;
    GLuint meshBuffer = 0;  ///< the mesh vertex buffer the pointers were set for
    std::uint64_t lastUsedFrame = 0;
};

struct GpuTexture {
    GLuint id = 0;
    unsigned version = 0;
    std::uint64_t lastUsedFrame = 0;
};

/// A framebuffer with a colour and a depth attachment, multisampled or texture-backed.
struct RenderTarget {
    GLuint framebuffer = 0, colorTexture = 0, colorBuffer = 0, depthBuffer = 0;
    int width = 0, height = 0, samples = 1;
    void Release();
    /// Remakes the attachments when the size or sample count changed.
    bool Ensure(int width, int height, int samples, bool colorAsTexture);
};

/// GL objects behind the renderer's CPU-side meshes, textures and shaders, keyed by their
/// never-reused ids. Entries not used for a while are released, so meshes rebuilt or dropped by
/// game code do not pile up on the GPU.
class GpuBackend {
public:
    GpuBackend();
    ~GpuBackend();

    /// Program for a shader with a keyword set; the error shader's program when it does not build.
    const GpuProgram& Program(const Shader& shader, const std::vector<std::string>& keywords);
    /// Uploaded mesh (re-uploaded after changes).
    GpuMesh& Mesh(const Engine::Mesh& mesh);
    GLuint Texture(const Texture2D& texture);

    /// Binds a vertex array for `mesh` (uploaded as `gpu`) laid out for `program`, and fills its
    /// instance buffer with `floatCount` floats of instance records. Each call of a frame for the
    /// same mesh and program takes the next array, so no two batches share an instance buffer.
    void BindInstanced(const Engine::Mesh& mesh, const GpuMesh& gpu, const GpuProgram& program, const float* records,
                       std::size_t floatCount);

    /// Starts handing out each mesh and program's vertex arrays from the first again.
    void BeginFrame() { usesThisFrame.clear(); }
    void EndFrame();
    std::uint64_t frame = 0;

    /// GL work of the current frame that should vanish once nothing changes; the renderer resets it.
    struct Counts {
        int meshUploads = 0;
        int attributePointers = 0;
    } counts;
    /// glVertexAttribPointer on the bound vertex array and array buffer, counted.
    void AttributePointer(GLuint location, GLint components, GLsizei stride, std::size_t offsetBytes);

    RenderTarget screen;     ///< the finished image at screen size (colour texture)
    RenderTarget scene;      ///< 3D drawing when MSAA or render scale differ from the screen
    RenderTarget opaqueCopy; ///< "_CameraOpaqueTexture"
    GLuint shadowMap = 0, shadowFramebuffer = 0;
    int shadowWidth = 0, shadowHeight = 0;
    GLuint depthCopy = 0, depthCopyFramebuffer = 0;
    int depthCopyWidth = 0, depthCopyHeight = 0;
    bool EnsureShadowMap(int width, int height);
    bool EnsureDepthCopy(int width, int height);

    GLuint uiVao = 0, uiVertexBuffer = 0, uiIndexBuffer = 0;
    GLuint uiModeBuffer = 0;  ///< one float per UI vertex at location 1: how its fragment takes the texture

private:
    GpuProgram Build(const Shader& shader, const std::vector<std::string>& keywords);
    std::unordered_map<std::string, GpuProgram> programs;
    struct ArrayKey {
        std::uint64_t mesh = 0;
        GLuint program = 0;
        std::uint32_t use = 0;  ///< which use of this mesh and program in the frame
        bool operator==(const ArrayKey&) const = default;
    };
    struct ArrayKeyHash {
        std::size_t operator()(const ArrayKey& k) const;
    };
    void LayOutInstanced(GpuInstancedArray& array, const GpuMesh& gpu, const GpuProgram& program);

    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<ArrayKey, GpuInstancedArray, ArrayKeyHash> instancedArrays;
    std::unordered_map<ArrayKey, std::uint32_t, ArrayKeyHash> usesThisFrame;  ///< keyed with use 0
    std::unordered_map<std::uint64_t, GpuTexture> textures;
};

}  // namespace Engine
