/*
 * Keeps the GPU side of the engine's shaders, meshes and textures, making each on first request
 * and refreshing meshes and textures when their version changes. A draw asks for its Program and
 * Mesh, then BindInstanced uploads the per-instance records in the layout Build worked out from
 * the shader's inputs. Lookups stamp entries with the current frame, and EndFrame frees those left
 * unused for long. Render targets, the shadow map and the depth copy are remade only when their
 * size or kind changes. All of it, the destructor included, needs the GL context to be current.
 */
#include "engine/render/GpuBackend.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiDrawList.h"

namespace Engine {

namespace {
// EndFrame looks only on every 60th frame, so an entry lives 120 to 179 frames after its last use:
// one last used on frame 130 survives frame 240 (age 110) and goes on frame 300.
constexpr std::uint64_t kReleaseAfterFrames = 120;
// Mesh fills vertices in this order and LayOutInstanced describes the same order to GL; a change
// here must be made in both.
constexpr int kVertexFloats = 12;  // position 3, normal 3, uv 2, colour 4
// Locations 0 to 3 are the mesh inputs, 4 to 7 the columns of the model matrix, and 8 onwards the
// shader's own instance inputs.
constexpr GLuint kFirstInstanceLocation = 4;

// Turns keywords into macros set to 1. "#version 300 es" with the keyword FOG becomes the version
// line, then "#define FOG 1", then the rest; a source without a version line gets the defines at
// its top.
std::string InsertDefines(const std::string& source, const std::vector<std::string>& keywords) {
    std::string defines;
    for (const std::string& k : keywords) defines += "#define " + k + " 1\n";
    if (defines.empty()) return source;
    // "#version" must stay the first line.
    std::size_t lineEnd = source.rfind("#version", 0) == 0 ? source.find('\n') : std::string::npos;
    if (lineEnd == std::string::npos) return defines + source;
    return source.substr(0, lineEnd + 1) + defines + source.substr(lineEnd + 1);
}

// Returns a shader the caller must delete, or 0 with the stage and the driver's message in `log`.
// Messages longer than the buffer are cut.
GLuint Compile(GLenum stage, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        log = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

int ComponentsOf(GLenum type) {
    switch (type) {
        case GL_FLOAT: return 1;
        case GL_FLOAT_VEC2: return 2;
        case GL_FLOAT_VEC3: return 3;
        // Every other type counts as four components, the full width of an instance slot.
        default: return 4;
    }
}

// Only these two types get a texture unit in Build; other material uniforms keep -1.
bool IsSampler(GLenum type) { return type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW; }
}  // namespace

// Sees only the inputs Build accepted. An input the linker dropped as unused is not among them.
bool GpuProgram::HasInstanceInput(int propertyId) const {
    for (const InstanceInput& input : instanceInputs)
        if (input.propertyId == propertyId) return true;
    return false;
}

bool GpuProgram::HasMaterialUniform(int propertyId) const {
    for (const Uniform& u : materialUniforms)
        if (u.propertyId == propertyId) return true;
    return false;
}

// Resets every field as well as deleting the objects, so the next Ensure starts afresh. On an
// empty target it does nothing.
void RenderTarget::Release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (colorTexture) glDeleteTextures(1, &colorTexture);
    if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
    if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
    *this = {};
}

// Makes the target match the request and returns false, with the target empty, if GL rejects it.
// Only a rebuild binds the framebuffer, so a caller must not count on it being bound afterwards.
bool RenderTarget::Ensure(int w, int h, int s, bool colorAsTexture) {
    // GL cannot attach an image of zero size, so a minimised surface still gets one pixel.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (framebuffer && width == w && height == h && samples == s && (colorTexture != 0) == colorAsTexture) return true;
    Release();
    width = w;
    height = h;
    samples = s;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (colorAsTexture) {
        glGenTextures(1, &colorTexture);
        glBindTexture(GL_TEXTURE_2D, colorTexture);
        // This storage is immutable, which is why another size needs a new texture rather than a
        // refill.
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The colour texture has a single sample, so it suits only s of 0 or 1: with more, the
        // depth buffer below would differ in sample count and the completeness check would fail.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    } else {
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        // A sample count of 0 asks for plain storage, so s = 1 means no multisampling.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s > 1 ? s : 0, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    }
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s > 1 ? s : 0, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Render target " + std::to_string(w) + "x" + std::to_string(h) + " with " + std::to_string(s) +
                   " samples is incomplete (status " + std::to_string(status) + ")");
        // Clears the recorded size too, so a later call tries again instead of taking the broken
        // target for a match.
        Release();
        return false;
    }
    return true;
}

GpuBackend::GpuBackend() {
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVertexBuffer);
    glGenBuffers(1, &uiIndexBuffer);
    glGenBuffers(1, &uiModeBuffer);
    // Refilling the UI buffers each frame keeps their names, so this layout holds for good.
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
    // The vertex array stores the element buffer binding, so this must come after it is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    AttributePointer(0, 2, stride, offsetof(UiVertex, position));
    glEnableVertexAttribArray(2);
    AttributePointer(2, 2, stride, offsetof(UiVertex, uv));
    glEnableVertexAttribArray(3);
    AttributePointer(3, 4, stride, offsetof(UiVertex, color));
    // Each attribute pointer captures the array buffer bound at that moment, so the mode buffer
    // has to be bound before location 1 is described. Modes come from their own buffer, one float
    // per vertex.
    glBindBuffer(GL_ARRAY_BUFFER, uiModeBuffer);
    glEnableVertexAttribArray(1);
    AttributePointer(1, 1, sizeof(float), 0);
    glBindVertexArray(0);
}

GpuBackend::~GpuBackend() {
    for (auto& [key, program] : programs)
        if (program.id) glDeleteProgram(program.id);
    for (auto& [key, array] : instancedArrays) {
        glDeleteVertexArrays(1, &array.vao);
        glDeleteBuffers(1, &array.instanceBuffer);
    }
    for (auto& [key, mesh] : meshes) {
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
    }
    for (auto& [key, texture] : textures) glDeleteTextures(1, &texture.id);
    screen.Release();
    scene.Release();
    opaqueCopy.Release();
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    if (shadowFramebuffer) glDeleteFramebuffers(1, &shadowFramebuffer);
    if (depthCopy) glDeleteTextures(1, &depthCopy);
    if (depthCopyFramebuffer) glDeleteFramebuffers(1, &depthCopyFramebuffer);
    glDeleteVertexArrays(1, &uiVao);
    glDeleteBuffers(1, &uiVertexBuffer);
    glDeleteBuffers(1, &uiIndexBuffer);
    glDeleteBuffers(1, &uiModeBuffer);
}

// Returns the program for this shader and keyword list, building it once. The order of keywords is
// part of the key, so the same set in another order builds a second program.
const GpuProgram& GpuBackend::Program(const Shader& shader, const std::vector<std::string>& keywords) {
    std::string key = std::to_string(shader.uid());
    for (const std::string& k : keywords) key += ' ' + k;
    auto it = programs.find(key);
    // A failed build is stored too, so a broken shader is compiled and logged once rather than on
    // every draw.
    if (it == programs.end()) it = programs.emplace(key, Build(shader, keywords)).first;
    if (it->second.ok || &shader == Shader::ErrorShader().get()) return it->second;
    // Goes at most one level deep: the error shader is returned even if it failed itself, in which
    // case the caller gets a program with ok false.
    return Program(*Shader::ErrorShader(), {});
}

GpuProgram GpuBackend::Build(const Shader& shader, const std::vector<std::string>& keywords) {
    GpuProgram program;
    std::string log;
    GLuint vertex = Compile(GL_VERTEX_SHADER, InsertDefines(shader.vertexSource(), keywords), log);
    // Skipped when the vertex stage failed, which leaves that stage's message in `log`.
    GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, InsertDefines(shader.fragmentSource(), keywords), log) : 0;
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        Log::Error("Shader '" + shader.name() + "' does not compile; drawing magenta. " + log);
        return program;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vertex);
    glAttachShader(id, fragment);
    glLinkProgram(id);
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked) {
        // Instance inputs carry no layout qualifier; the linker would put them in whatever mesh
        // slots the shader leaves unused. Pin them after the mesh and matrix inputs and link again.
        GLint attributes = 0;
        glGetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &attributes);
        // The first location after the four matrix columns: 8.
        GLuint next = kFirstInstanceLocation + 4;
        for (GLint i = 0; i < attributes; ++i) {
            char name[128] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            std::string attribute(name);
            // A binding takes effect only at the next link. Inputs named i_Color and i_Glow get 8
            // and 9, in the order GL lists them; i_Model is left where it is.
            if (attribute.rfind("i_", 0) == 0 && attribute.rfind("i_Model", 0) != 0) glBindAttribLocation(id, next++, name);
        }
        glLinkProgram(id);
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
    }
    // GL keeps attached shaders until the program goes, so they can be given up now whether or not
    // linking worked.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!linked) {
        char buffer[2048] = {};
        glGetProgramInfoLog(id, sizeof buffer, nullptr, buffer);
        Log::Error("Shader '" + shader.name() + "' does not link; drawing magenta. " + buffer);
        glDeleteProgram(id);
        return program;
    }
    program.id = id;
    program.ok = true;
    // glUniform1i writes to the program in use, so this must come before any sampler is given its
    // unit.
    glUseProgram(id);

    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        std::string uniform(name);
        // GL lists an array as "_Name[0]"; without the bracket it gets the same property id as the
        // plain name, and the location is that of its first element.
        if (auto bracket = uniform.find('['); bracket != std::string::npos) uniform.resize(bracket);
        GLint location = glGetUniformLocation(id, uniform.c_str());
        // A leading underscore marks a uniform set from material properties; the u_ names are
        // looked up separately below.
        if (uniform.empty() || uniform[0] != '_') continue;
        GpuProgram::Uniform u{Shader::PropertyToID(uniform), location, type, -1};
        if (IsSampler(type)) {
            // Units are handed out in listing order and stored in the program, so drawing only has
            // to bind textures to them.
            u.textureUnit = program.textureUnitCount++;
            glUniform1i(location, u.textureUnit);
        }
        program.materialUniforms.push_back(u);
    }
    // A uniform the shader lacks gives -1, a location glUniform calls silently ignore.
    auto builtIn = [&](const char* name) { return glGetUniformLocation(id, name); };
    program.viewProj = builtIn("u_ViewProj");
    program.cameraPosition = builtIn("u_CameraPosition");
    program.cameraForward = builtIn("u_CameraForward");
    program.lightDirection = builtIn("u_LightDirection");
    program.lightColor = builtIn("u_LightColor");
    program.ambient = builtIn("u_Ambient");
    program.shadowMatrices = builtIn("u_ShadowMatrices");
    program.cascadeSplits = builtIn("u_CascadeSplits");
    program.cascadeCount = builtIn("u_CascadeCount");
    program.shadowParams = builtIn("u_ShadowParams");
    program.receiveShadows = builtIn("u_ReceiveShadows");
    program.time = builtIn("u_Time");
    program.screenSize = builtIn("u_ScreenSize");
    program.alphaTexture = builtIn("u_AlphaTexture");
    program.uiMode = glGetAttribLocation(id, "a_Mode");
    // Engine textures take the units after the material's.
    auto samplerUnit = [&](const char* name) {
        GLint location = builtIn(name);
        // An unused engine texture takes no unit. With two material samplers on 0 and 1 and no
        // shadow map, u_MainTex gets unit 2.
        if (location < 0) return -1;
        int unit = program.textureUnitCount++;
        glUniform1i(location, unit);
        return unit;
    };
    program.shadowMap = samplerUnit("u_ShadowMap");
    program.mainTex = samplerUnit("u_MainTex");
    program.opaqueTexture = samplerUnit("u_CameraOpaqueTexture");
    program.depthTexture = samplerUnit("u_CameraDepthTexture");

    glGetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        std::string attribute(name);
        if (attribute.rfind("i_", 0) != 0 || attribute.rfind("i_Model", 0) == 0) continue;
        GLint location = glGetAttribLocation(id, name);
        // An input below location 8 would read mesh or matrix data, so it is logged and left out
        // of the instance record.
        if (location < static_cast<GLint>(kFirstInstanceLocation) + 4) {
            Log::Error("Shader '" + shader.name() + "': instance input " + attribute + " sits at location " +
                       std::to_string(location) + ", which the mesh and matrix inputs use");
            continue;
        }
        // Dropping the "i" turns i_Color into _Color, so an instance input shares its property id
        // with the material uniform of that name.
        program.instanceInputs.push_back({Shader::PropertyToID(attribute.substr(1)), location, ComponentsOf(type), 0});
    }
    // The model matrix fills the first 16 floats of a record. Two further inputs start at 16 and
    // 20, for a stride of 24 floats or 96 bytes.
    int offset = 16;
    for (GpuProgram::InstanceInput& input : program.instanceInputs) {
        input.offsetFloats = offset;
        offset += 4;  // every input gets a vec4 slot, which keeps records aligned and simple
    }
    program.instanceStrideFloats = offset;
    return program;
}

// Returns the GPU copy, uploading when the mesh is new or its version has moved on. Editing a mesh
// without a new version therefore leaves the old data in use.
GpuMesh& GpuBackend::Mesh(const Engine::Mesh& mesh) {
    GpuMesh& gpu = meshes[mesh.uid()];
    gpu.lastUsedFrame = frame;
    if (gpu.vertexBuffer && gpu.version == mesh.version()) return gpu;
    // A changed mesh refills its buffers under the same names, which keeps the vertex arrays
    // already laid out for it valid.
    if (!gpu.vertexBuffer) {
        glGenBuffers(1, &gpu.vertexBuffer);
        glGenBuffers(1, &gpu.indexBuffer);
    }
    gpu.version = mesh.version();
    ++counts.meshUploads;

    const auto& positions = mesh.vertices();
    const auto& normals = mesh.normals();
    const auto& uvs = mesh.uv();
    const auto& colors = mesh.colors();
    std::vector<float> vertices(positions.size() * kVertexFloats);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        float* v = &vertices[i * kVertexFloats];
        glm::vec3 n = i < normals.size() ? normals[i] : glm::vec3(0.0f, 1.0f, 0.0f);
        glm::vec2 uv = i < uvs.size() ? uvs[i] : glm::vec2(0.0f);
        Color c = i < colors.size() ? colors[i] : Color::White();
        const float values[kVertexFloats] = {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z,
                                             uv.x, uv.y, c.r, c.g, c.b, c.a};
        std::copy(values, values + kVertexFloats, v);
    }
    std::vector<std::uint32_t> indices;
    gpu.submeshes.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& triangles = mesh.GetTriangles(s);
        // All submeshes share one index buffer, each noted by its start and count in indices, not
        // bytes: 6 and then 3 indices give {0, 6} and {6, 3}.
        gpu.submeshes.push_back({static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(triangles.size())});
        indices.insert(indices.end(), triangles.begin(), triangles.end());
    }

    // The element binding belongs to the bound vertex array; none of the drawing ones may change here.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    return gpu;
}

std::size_t GpuBackend::ArrayKeyHash::operator()(const ArrayKey& k) const {
    // Packs the program into the upper half and the use number into the lower, then mixes in the
    // mesh id.
    return std::hash<std::uint64_t>()(k.mesh * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(k.program) << 32 | k.use));
}

// Leaves a vertex array bound that is ready for an instanced draw. The records must follow the
// layout of `program`: the matrix first, then each input at its offset. `floatCount` covers all
// instances together.
void GpuBackend::BindInstanced(const Engine::Mesh& mesh, const GpuMesh& gpu, const GpuProgram& program, const float* records,
                               std::size_t floatCount) {
    // The entry with use 0 serves as a counter. Successive draws of one mesh and program take
    // arrays 0, 1, 2 and so on, so a later upload does not replace the records of an earlier draw.
    std::uint32_t& uses = usesThisFrame[{mesh.uid(), program.id, 0}];
    GpuInstancedArray& array = instancedArrays[{mesh.uid(), program.id, uses++}];
    array.lastUsedFrame = frame;
    if (!array.vao) {
        glGenVertexArrays(1, &array.vao);
        glGenBuffers(1, &array.instanceBuffer);
    }
    glBindVertexArray(array.vao);
    // The layout is set again only if the mesh now has another vertex buffer, for example after
    // EndFrame freed the old one.
    if (array.meshBuffer != gpu.vertexBuffer) LayOutInstanced(array, gpu, program);
    glBindBuffer(GL_ARRAY_BUFFER, array.instanceBuffer);
    // Replaces the contents but keeps the buffer's name, so the attribute pointers stored in the
    // vertex array still apply.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floatCount * sizeof(float)), records, GL_STREAM_DRAW);
}

// Needs array.vao to be bound, since the element buffer and every attribute set here are recorded
// in it.
void GpuBackend::LayOutInstanced(GpuInstancedArray& array, const GpuMesh& gpu, const GpuProgram& program) {
    array.meshBuffer = gpu.vertexBuffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    const GLsizei vertexStride = kVertexFloats * sizeof(float);
    // Components of position, normal, uv and colour, giving byte offsets 0, 12, 24 and 32 in a
    // stride of 48.
    const GLint sizes[4] = {3, 3, 2, 4};
    std::size_t offset = 0;
    for (GLuint location = 0; location < 4; ++location) {
        glEnableVertexAttribArray(location);
        AttributePointer(location, sizes[location], vertexStride, offset);
        offset += static_cast<std::size_t>(sizes[location]) * sizeof(float);
    }
    // The pointers set from here on must read instance data, so the array buffer changes after the
    // mesh attributes.
    glBindBuffer(GL_ARRAY_BUFFER, array.instanceBuffer);
    const GLsizei stride = program.instanceStrideFloats * static_cast<GLsizei>(sizeof(float));
    auto instanced = [&](GLuint location, GLint components, std::size_t offsetFloats) {
        glEnableVertexAttribArray(location);
        AttributePointer(location, components, stride, offsetFloats * sizeof(float));
        // Advances once per instance instead of once per vertex.
        glVertexAttribDivisor(location, 1);
    };
    // A matrix input takes four locations in a row, one vec4 column each, here at float offsets 0,
    // 4, 8 and 12.
    for (GLuint column = 0; column < 4; ++column) instanced(kFirstInstanceLocation + column, 4, column * 4u);
    for (const GpuProgram::InstanceInput& input : program.instanceInputs)
        instanced(static_cast<GLuint>(input.location), input.components, static_cast<std::size_t>(input.offsetFloats));
}

void GpuBackend::AttributePointer(GLuint location, GLint components, GLsizei stride, std::size_t offsetBytes) {
    // With a buffer bound, GL reads the pointer argument as a byte offset into it.
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetBytes));
    ++counts.attributePointers;
}

// Returns the GL texture, uploading on first use or when the version changed. An upload binds it
// to whichever unit is active, replacing what was there, so textures should be fetched before the
// units are set up for a draw.
GLuint GpuBackend::Texture(const Texture2D& texture) {
    GpuTexture& gpu = textures[texture.uid()];
    gpu.lastUsedFrame = frame;
    if (gpu.id && gpu.version == texture.version) return gpu.id;
    if (!gpu.id) glGenTextures(1, &gpu.id);
    gpu.version = texture.version;
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    // Four bytes per pixel, so 256x256 needs at least 262144. The sizes are widened before
    // multiplying so that large ones do not overflow an int.
    bool valid = texture.width > 0 && texture.height > 0 &&
                 texture.pixels.size() >= static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4;
    // Unusable pixels show up as one magenta texel, which stays until the texture's version
    // changes.
    const std::uint8_t magenta[4] = {255, 0, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (valid) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.pixels.data());
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magenta);
    // No mipmaps are uploaded, so the filter must be one that needs none; GL's default would leave
    // the texture incomplete. Filter and wrap are applied only with an upload, so changing them
    // takes a new version.
    GLint filter = texture.linearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    GLint wrap = texture.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return gpu.id;
}

// Returns false when shadows cannot be drawn at this size. A rebuild leaves the shadow framebuffer
// bound.
bool GpuBackend::EnsureShadowMap(int width, int height) {
    if (shadowMap && shadowWidth == width && shadowHeight == height) return true;
    // Its storage cannot be resized, so the texture is replaced, while the framebuffer is kept and
    // gets the new one attached.
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    if (!shadowFramebuffer) glGenFramebuffers(1, &shadowFramebuffer);
    shadowWidth = width;
    shadowHeight = height;
    glGenTextures(1, &shadowMap);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a depth comparison instead of the depth. OpenGL ES 3.0 allows
    // linear filtering of a depth texture only in this mode.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    GLenum none = GL_NONE;
    // There is no colour attachment, so colour output and reading are switched off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Shadow map " + std::to_string(width) + "x" + std::to_string(height) + " cannot be made; shadows are off");
        glDeleteTextures(1, &shadowMap);
        // Zero makes the next call try again rather than report a match.
        shadowMap = 0;
        return false;
    }
    return true;
}

bool GpuBackend::EnsureDepthCopy(int width, int height) {
    if (depthCopy && depthCopyWidth == width && depthCopyHeight == height) return true;
    if (depthCopy) glDeleteTextures(1, &depthCopy);
    if (!depthCopyFramebuffer) glGenFramebuffers(1, &depthCopyFramebuffer);
    depthCopyWidth = width;
    depthCopyHeight = height;
    glGenTextures(1, &depthCopy);
    glBindTexture(GL_TEXTURE_2D, depthCopy);
    // The same format as RenderTarget's depth buffer; a depth blit between two framebuffers
    // requires identical formats.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH24_STENCIL8, width, height);
    // Nearest, because this texture is read without comparison and linear filtering would make it
    // incomplete in OpenGL ES 3.0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, depthCopyFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthCopy, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Call once at the end of each frame, as the age of every cached entry is measured by this
// counter. Programs are not swept and stay until the destructor.
void GpuBackend::EndFrame() {
    // Drop GPU copies of meshes and textures nobody drew for a while (rebuilt or destroyed).
    if (frame % 60 == 0) {
        // Removing the entry together with its GL objects means a later draw simply makes them
        // anew.
        std::erase_if(instancedArrays, [&](auto& entry) {
            if (frame - entry.second.lastUsedFrame < kReleaseAfterFrames) return false;
            glDeleteVertexArrays(1, &entry.second.vao);
            glDeleteBuffers(1, &entry.second.instanceBuffer);
            return true;
        });
        std::erase_if(meshes, [&](auto& entry) {
            if (frame - entry.second.lastUsedFrame < kReleaseAfterFrames) return false;
            glDeleteBuffers(1, &entry.second.vertexBuffer);
            glDeleteBuffers(1, &entry.second.indexBuffer);
            return true;
        });
        std::erase_if(textures, [&](auto& entry) {
            if (frame - entry.second.lastUsedFrame < kReleaseAfterFrames) return false;
            glDeleteTextures(1, &entry.second.id);
            return true;
        });
    }
    // Advances after the sweep, so entries used in this frame have age 0 there.
    ++frame;
}

}  // namespace Engine
