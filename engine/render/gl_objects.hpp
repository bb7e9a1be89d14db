#pragma once
// Small owners of GL objects. Internal to the renderer; a GL context must be current
// whenever one is made or destroyed.

#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/bitmap.hpp"
#include "engine/math.hpp"
#include "engine/render/mesh_data.hpp"

namespace engine::render {

// One program from GLSL ES 3.0 bodies; the version line (and default precision for ES)
// is put in front to suit the context, so the same text runs on desktops and phones.
class Program {
public:
    Program(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, bool gles);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name);  // -1 when the program has no such uniform

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

// Interleaved position, normal, uv; 32-bit indices.
class GpuMesh {
public:
    explicit GpuMesh(const MeshData& mesh);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    void draw() const;
    // A sphere holding every vertex, in the mesh's own units: what view culling tests.
    Vec3 centre() const { return centre_; }
    float radius() const { return radius_; }

private:
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLsizei count_ = 0;
    Vec3 centre_;
    float radius_ = 0;
};

class Texture {
public:
    // Mipmapped and repeating for surfaces; without mipmaps (text, pictures) clamped at the edges.
    explicit Texture(const Bitmap& bitmap, bool mipmaps = true);
    // A picture to draw into (RGBA8, undefined until drawn): smooth, no mipmaps, clamped.
    Texture(int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    void bind(int unit) const;
    void setRepeat(bool repeat) const;
    int width() const { return width_; }
    int height() const { return height_; }
    GLuint id() const { return id_; }

private:
    GLuint id_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace engine::render
