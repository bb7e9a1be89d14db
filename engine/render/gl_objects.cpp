/*
 * Turns shader text, mesh arrays and pictures into GL objects and deletes them with their owners.
 * Program compiles two shaders and links them, GpuMesh packs its arrays into one vertex buffer and
 * works out a bounding sphere, and Texture uploads or reserves an image. They all work through
 * GL's current bindings, so making or using one changes what is bound. To draw, a caller selects a
 * program, binds textures to units and then calls GpuMesh::draw().
 */
#include "engine/render/gl_objects.hpp"

#include <algorithm>

#include <vector>

namespace engine::render {

namespace {

// Returns a shader the caller must delete, or throws RenderError with the driver's log. The
// version line has to come first in GLSL, so a body must not bring its own.
GLuint compile(GLenum type, std::string_view name, std::string_view body, bool gles) {
    std::string source =
        gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    source += body;
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        // At least one character, so the buffer is valid even when the driver reports no log. The
        // length counts the closing null, which c_str() below cuts off.
        std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(s, length, nullptr, log.data());
        glDeleteShader(s);
        throw RenderError(std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                          " shader does not compile: " + log.c_str());
    }
    return s;
}

}  // namespace

Program::Program(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, bool gles) {
    GLuint vs = compile(GL_VERTEX_SHADER, name, vertexBody, gles);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, name, fragmentBody, gles);
    } catch (...) {
        // The vertex shader has no owner yet, so it is deleted by hand before the error goes on.
        glDeleteShader(vs);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // The linked program no longer needs the shaders; GL frees them once the program that holds
    // them goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(id_, length, nullptr, log.data());
        // A constructor that throws never runs its destructor, so the program is deleted here.
        glDeleteProgram(id_);
        throw RenderError(std::string(name) + " shaders do not link: " + log.c_str());
    }
}

Program::~Program() { glDeleteProgram(id_); }

// Asks GL once per name and remembers the answer, -1 included. The stored locations stay valid
// because the program is linked only in the constructor.
GLint Program::uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    GLint loc = glGetUniformLocation(id_, name);
    uniforms_.emplace(name, loc);
    return loc;
}

// Needs three position floats, three normal floats and two uv floats for each vertex.
GpuMesh::GpuMesh(const MeshData& m) {
    std::vector<float> interleaved;
    interleaved.reserve(m.vertexCount() * 8);
    for (std::size_t v = 0; v < m.vertexCount(); ++v) {
        interleaved.insert(interleaved.end(), m.positions.begin() + static_cast<std::ptrdiff_t>(v * 3),
                           m.positions.begin() + static_cast<std::ptrdiff_t>(v * 3 + 3));
        interleaved.insert(interleaved.end(), m.normals.begin() + static_cast<std::ptrdiff_t>(v * 3),
                           m.normals.begin() + static_cast<std::ptrdiff_t>(v * 3 + 3));
        interleaved.insert(interleaved.end(), m.uvs.begin() + static_cast<std::ptrdiff_t>(v * 2),
                           m.uvs.begin() + static_cast<std::ptrdiff_t>(v * 2 + 2));
    }
    glGenVertexArrays(1, &vao_);
    // The vertex array must be bound first: it records the index buffer and the attribute layout
    // set below, which is why draw() binds nothing else.
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    // 32 bytes a vertex: position at byte 0, normal at 12, uv at 24. The vertex shaders must read
    // them at locations 0, 1 and 2.
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    // Unbinding keeps a later index buffer binding from changing this mesh.
    glBindVertexArray(0);
    count_ = static_cast<GLsizei>(m.indices.size());
    // An empty mesh has no first position to start the bounds from; it keeps radius 0 and draws
    // nothing.
    if (m.vertexCount() == 0) return;
    Vec3 lo{m.positions[0], m.positions[1], m.positions[2]}, hi = lo;
    for (std::size_t v = 0; v < m.vertexCount(); ++v) {
        Vec3 p{m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2]};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The middle of the bounding box, with the farthest vertex giving the radius. A unit cube
    // about the origin gets radius sqrt(0.75), about 0.87.
    centre_ = (lo + hi) * 0.5f;
    for (std::size_t v = 0; v < m.vertexCount(); ++v)
        radius_ = std::max(
            radius_, (Vec3{m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2]} - centre_).length());
}

GpuMesh::~GpuMesh() {
    glDeleteBuffers(1, &ibo_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

// Uses whatever program, textures and state are current, and leaves the vertex array bound.
void GpuMesh::draw() const {
    glBindVertexArray(vao_);
    glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

Texture::Texture(const Bitmap& b, bool mipmaps) : width_(b.width), height_(b.height) {
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, b.width, b.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, b.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default filter expects mipmaps, and without them the texture would be incomplete
        // and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    setRepeat(mipmaps);
}

Texture::Texture(int width, int height) : width_(width), height_(height) {
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    // A null pointer reserves the storage without uploading pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    setRepeat(false);
}

Texture::~Texture() { glDeleteTextures(1, &id_); }

// The unit stays active afterwards, so a later setRepeat() binds its texture there.
void Texture::bind(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, id_);
}

// Wrapping belongs to the GL texture, not this object, hence const. Replaces whatever the active
// unit had bound.
void Texture::setRepeat(bool repeat) const {
    glBindTexture(GL_TEXTURE_2D, id_);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace engine::render
