// glTF through tinygltf (Debian's libtinygltf-dev): a single header that reads .glb and
// decodes embedded pictures with stb_image, which the engine links already.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include "engine/anim/model_asset.hpp"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace engine::anim {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& what) { throw ModelError(file + ": " + what); }

// Bytes in one component; 0 marks a type that floats() must refuse.
int componentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// Reads an accessor as floats (normalized integers scaled to 0..1 or -1..1 when
// `normalize`; plain integers as their value), checking that every byte lies in its buffer.
struct Reader {
    const tinygltf::Model& m;
    const std::string& file;

    // `components` is the count the caller will step by, so an accessor of another shape fails
    // here instead of being misread later. The result holds count * components values with no
    // gaps, whatever the layout in the file; `what` names the data in errors.
    std::vector<float> floats(int index, int components, const char* what, bool normalize = true) const {
        if (index < 0 || index >= static_cast<int>(m.accessors.size()))
            fail(file, std::string(what) + ": no accessor " + std::to_string(index));
        const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
        int have = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
        if (have != components)
            fail(file, std::string(what) + ": expected " + std::to_string(components) + " components, the file has " +
                           std::to_string(have));
        int size = componentSize(a.componentType);
        if (size == 0) fail(file, std::string(what) + ": unknown component type " + std::to_string(a.componentType));
        std::vector<float> out(a.count * static_cast<std::size_t>(components), 0.0f);
        if (a.bufferView < 0) return out;  // all zero, as glTF says
        if (a.bufferView >= static_cast<int>(m.bufferViews.size())) fail(file, std::string(what) + ": no buffer view");
        const tinygltf::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size()))
            fail(file, std::string(what) + ": no buffer");
        const std::vector<unsigned char>& data = m.buffers[static_cast<std::size_t>(v.buffer)].data;
        std::size_t element = static_cast<std::size_t>(size * components);
        // A stride of 0 means tightly packed. Positions interleaved with normals have a stride of
        // 24 while one position element is 12 bytes.
        std::size_t stride = v.byteStride ? v.byteStride : element;
        std::size_t start = v.byteOffset + a.byteOffset;
        if (a.count > 0) {
            // The last element needs only its own bytes, not a whole stride: 3 elements of 12
            // bytes at stride 24 end 60 bytes after the start, not 72. The end is held against
            // both the view and the real buffer, and must be checked before the loop reads through
            // raw pointers.
            std::size_t end = start + stride * (a.count - 1) + element;
            if (end > v.byteOffset + v.byteLength || end > data.size())
                fail(file, std::string(what) + ": data runs past its buffer (truncated file?)");
        }
        for (std::size_t i = 0; i < a.count; ++i)
            for (int c = 0; c < components; ++c) {
                const unsigned char* p = data.data() + start + stride * i + static_cast<std::size_t>(size * c);
                float f = 0;
                switch (a.componentType) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT:
                        // Copied rather than cast, since the address need not be aligned for a
                        // float; the wider integers below are read the same way.
                        std::memcpy(&f, p, 4);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                        // A normalized 255 becomes 1.0. With `normalize` false it stays 255 even
                        // if the accessor is flagged, which joint numbers and indices need.
                        f = *p / (normalize && a.normalized ? 255.0f : 1.0f);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_BYTE:
                        // A normalized -128 gives about -1.008, so it is held at -1.
                        f = std::max(static_cast<signed char>(*p) / (normalize && a.normalized ? 127.0f : 1.0f), -1.0f);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        std::uint16_t u;
                        std::memcpy(&u, p, 2);
                        f = u / (normalize && a.normalized ? 65535.0f : 1.0f);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_SHORT: {
                        std::int16_t s;
                        std::memcpy(&s, p, 2);
                        f = std::max(s / (normalize && a.normalized ? 32767.0f : 1.0f), -1.0f);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                        std::uint32_t u;
                        std::memcpy(&u, p, 4);
                        f = static_cast<float>(u);
                        break;
                    }
                    default:
                        fail(file, std::string(what) + ": component type not allowed here");
                }
                // A NaN or infinity let through would spread into bounds, blends and every pose
                // computed from it.
                if (!std::isfinite(f)) fail(file, std::string(what) + ": a value is not a finite number");
                out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = f;
            }
        return out;
    }
};

// glTF's right-handed frame to the engine's left-handed one: mirror x.
Vec3 mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
// Mirroring x keeps the turn about x and reverses those about y and z. A quarter turn about y, (0,
// 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
Quat mirror(Quat q) { return {q.x, -q.y, -q.z, q.w}; }

// Gives a node's rest transform from either form glTF allows, a matrix or separate translation,
// rotation and scale. Parts the file leaves out keep the defaults of Transform. The work is done
// in glTF's frame and mirrored once at the end.
Transform restOf(const tinygltf::Node& n, const std::string& file) {
    Transform t;
    if (n.matrix.size() == 16) {
        // Blender writes TRS; a matrix is taken apart (no shear), enough for our own files.
        const auto& m = n.matrix;
        // glTF stores matrices column by column: elements 0 to 2 are the first axis, and 12 to 14
        // the translation.
        Vec3 c0{float(m[0]), float(m[1]), float(m[2])}, c1{float(m[4]), float(m[5]), float(m[6])},
            c2{float(m[8]), float(m[9]), float(m[10])};
        t.position = {float(m[12]), float(m[13]), float(m[14])};
        // Each axis carries its scale as its length. A zero length is refused because the axes are
        // divided by it next, leaving a pure rotation.
        t.scale = {c0.length(), c1.length(), c2.length()};
        if (t.scale.x <= 0 || t.scale.y <= 0 || t.scale.z <= 0)
            fail(file, "node '" + n.name + "': a matrix of scale 0");
        c0 = c0 / t.scale.x;
        c1 = c1 / t.scale.y;
        c2 = c2 / t.scale.z;
        float tr = c0.x + c1.y + c2.z;
        Quat q;
        // Each branch takes the root for a component that is well away from zero, since the others
        // are divided by it. The identity has a trace of 3, so s is 4 and w is 1.
        if (tr > 0) {
            float s = std::sqrt(tr + 1) * 2;
            q = {(c1.z - c2.y) / s, (c2.x - c0.z) / s, (c0.y - c1.x) / s, s / 4};
        } else if (c0.x > c1.y && c0.x > c2.z) {
            // A half turn about x has the diagonal 1, -1, -1 and a trace of -1: s is 4 here, so x
            // is 1 and the rest 0, where the first branch would have divided by 0.
            float s = std::sqrt(1 + c0.x - c1.y - c2.z) * 2;
            q = {s / 4, (c1.x + c0.y) / s, (c2.x + c0.z) / s, (c1.z - c2.y) / s};
        } else if (c1.y > c2.z) {
            float s = std::sqrt(1 + c1.y - c0.x - c2.z) * 2;
            q = {(c1.x + c0.y) / s, s / 4, (c2.y + c1.z) / s, (c2.x - c0.z) / s};
        } else {
            float s = std::sqrt(1 + c2.z - c0.x - c1.y) * 2;
            q = {(c2.x + c0.z) / s, (c2.y + c1.z) / s, s / 4, (c0.y - c1.x) / s};
        }
        t.rotation = q.normalized();
    } else {
        if (n.translation.size() == 3)
            t.position = {float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
        if (n.rotation.size() == 4)
            t.rotation = Quat{float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]), float(n.rotation[3])}
                             .normalized();
        if (n.scale.size() == 3) t.scale = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
    }
    // Scale is left alone: mirroring an axis does not change the size along it.
    t.position = mirror(t.position);
    t.rotation = mirror(t.rotation);
    return t;
}

}  // namespace

// Reads the whole file into memory and leaves the checks to parse(). The path goes along as the
// name that starts each error message.
ModelAsset ModelAsset::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ModelError(file.string() + ": no such file");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(bytes, file.string());
}

// Turns the bytes of a .glb into engine data, or throws ModelError at the first fault, so no
// half-read asset is returned. The order of the sections matters: nodes come first because skins
// and clips need their new numbers, pictures before the materials that name them, materials before
// meshes, and skins and meshes before the check of joints against skins.
ModelAsset ModelAsset::parse(const std::vector<std::uint8_t>& bytes, const std::string& file) {
    // The size is tested first, so the comparison never reads past a short input.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0)
        fail(file,
             bytes.size() < 20 ? "too short for a glTF binary (truncated?)" : "not a glTF binary (no 'glTF' header)");
    tinygltf::TinyGLTF loader;
    tinygltf::Model m;
    std::string err, warn;
    // The file's own pictures only: no reading of other files by name.
    loader.SetFsCallbacks({nullptr, nullptr, nullptr, nullptr, nullptr});
    if (!loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), "")) {
        // The loader's text can run over several lines; trailing breaks are cut and inner ones
        // become semicolons, so the error stays on one line.
        std::string why = err.empty() ? "malformed" : err;
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        std::replace(why.begin(), why.end(), '\n', ';');
        fail(file, "malformed glTF: " + why);
    }
    // The reader holds references to `m` and `file`, so both must stay alive and unmoved while it
    // is used.
    Reader read{m, file};
    ModelAsset out;
    out.name = file;

    // Nodes, parents first.
    const int count = static_cast<int>(m.nodes.size());
    // glTF lists children only, so parents are worked out here; -1 marks a root.
    std::vector<int> parent(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i)
        for (int c : m.nodes[static_cast<std::size_t>(i)].children) {
            if (c < 0 || c >= count || c == i)
                fail(file, "node " + std::to_string(i) + " has a bad child " + std::to_string(c));
            // A second parent would make the walk below visit the node twice and give it two
            // numbers.
            if (parent[static_cast<std::size_t>(c)] >= 0) fail(file, "node " + std::to_string(c) + " has two parents");
            parent[static_cast<std::size_t>(c)] = i;
        }
    // `order` lists file indices in their new order, and `remap` gives the new index of a file
    // index. If file node 1 is the parent of node 0, order is 1, 0 and remap sends 0 to 1 and 1 to
    // 0. Node numbers from the file must go through remap before they are stored.
    std::vector<int> order, remap(static_cast<std::size_t>(count), -1);
    // Numbers a node before its children, which gives the parents-first order that modelSpace()
    // and Model::shownNodes() rely on. The depth limit keeps the recursion from exhausting the
    // stack.
    std::function<void(int, int)> visit = [&](int i, int depth) {
        if (depth > 256) fail(file, "nodes nested too deep");
        remap[static_cast<std::size_t>(i)] = static_cast<int>(order.size());
        order.push_back(i);
        for (int c : m.nodes[static_cast<std::size_t>(i)].children) visit(c, depth + 1);
    };
    for (int i = 0; i < count; ++i)
        if (parent[static_cast<std::size_t>(i)] < 0) visit(i, 0);
    // Nodes in a cycle all have a parent, so no root leads to them and they are missing from the
    // order.
    if (static_cast<int>(order.size()) != count) fail(file, "the node hierarchy has a cycle");
    for (int i : order) {
        const tinygltf::Node& n = m.nodes[static_cast<std::size_t>(i)];
        ModelNode node;
        node.name = n.name;
        int p = parent[static_cast<std::size_t>(i)];
        node.parent = p < 0 ? -1 : remap[static_cast<std::size_t>(p)];
        node.rest = restOf(n, file);
        // Only the upper end is checked: a negative number means the node has no mesh or no skin,
        // and is kept as such.
        if (n.mesh >= static_cast<int>(m.meshes.size()))
            fail(file, "node '" + n.name + "': no mesh " + std::to_string(n.mesh));
        if (n.skin >= static_cast<int>(m.skins.size()))
            fail(file, "node '" + n.name + "': no skin " + std::to_string(n.skin));
        node.mesh = n.mesh;
        node.skin = n.skin;
        out.nodes.push_back(std::move(node));
    }

    // Pictures.
    for (const tinygltf::Image& img : m.images) {
        // Four channels of 8 bits and an exact byte count are required, so a user of the picture
        // can rely on width * height * 4 bytes.
        if (img.width <= 0 || img.height <= 0 || img.component != 4 || img.bits != 8 ||
            img.image.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4)
            fail(file, "picture '" + img.name + "' could not be decoded to 8-bit RGBA");
        out.images.push_back({img.width, img.height, img.image});
    }
    // Follows a texture to its picture. -1 means no texture and is passed on; a texture that leads
    // nowhere is an error. Pictures keep their file order, so the source number serves as the
    // index into out.images.
    auto imageOf = [&](int texture) {
        if (texture < 0) return -1;
        if (texture >= static_cast<int>(m.textures.size())) fail(file, "no texture " + std::to_string(texture));
        int source = m.textures[static_cast<std::size_t>(texture)].source;
        if (source < 0 || source >= static_cast<int>(out.images.size())) fail(file, "a texture has no picture");
        return source;
    };
    for (const tinygltf::Material& mat : m.materials) {
        ModelMaterial o;
        o.name = mat.name;
        const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4) o.baseColor = {float(f[0]), float(f[1]), float(f[2]), float(f[3])};
        o.image = imageOf(mat.pbrMetallicRoughness.baseColorTexture.index);
        // An image of 0 or more means imageOf() has already checked the texture number, so it can
        // index m.textures here. Without a valid sampler, `tiled` keeps its default.
        if (int t = mat.pbrMetallicRoughness.baseColorTexture.index; o.image >= 0) {
            int sampler = m.textures[static_cast<std::size_t>(t)].sampler;
            if (sampler >= 0 && sampler < static_cast<int>(m.samplers.size()))
                o.tiled = m.samplers[static_cast<std::size_t>(sampler)].magFilter == TINYGLTF_TEXTURE_FILTER_LINEAR;
        }
        if (mat.emissiveFactor.size() == 3) {
            // The extension multiplies the emissive colour, which may then pass 1: a factor of 0.5
            // with a strength of 4 gives 2.
            float k = 1;
            auto ext = mat.extensions.find("KHR_materials_emissive_strength");
            if (ext != mat.extensions.end() && ext->second.Has("emissiveStrength"))
                k = static_cast<float>(ext->second.Get("emissiveStrength").GetNumberAsDouble());
            o.emissive = {float(mat.emissiveFactor[0]) * k, float(mat.emissiveFactor[1]) * k,
                          float(mat.emissiveFactor[2]) * k, 1};
        }
        // Only "BLEND" turns blending on; "MASK" is drawn like "OPAQUE" as far as this flag goes.
        o.blend = mat.alphaMode == "BLEND";
        out.materials.push_back(std::move(o));
    }

    // Skins.
    for (const tinygltf::Skin& s : m.skins) {
        ModelSkin skin;
        if (s.joints.size() > static_cast<std::size_t>(kMaxJoints))
            fail(file, "skin '" + s.name + "' has " + std::to_string(s.joints.size()) + " joints, over the limit of " +
                           std::to_string(kMaxJoints));
        for (int j : s.joints) {
            if (j < 0 || j >= count) fail(file, "skin '" + s.name + "': no joint node " + std::to_string(j));
            // The order of the list is kept, because vertices name joints by their place in it;
            // only the node numbers change.
            skin.joints.push_back(remap[static_cast<std::size_t>(j)]);
        }
        std::vector<float> ibm;
        if (s.inverseBindMatrices >= 0) {
            ibm = read.floats(s.inverseBindMatrices, 16, "inverse bind matrices");
            // An accessor of another length would leave joints without a matrix or shift the copy
            // below.
            if (ibm.size() != skin.joints.size() * 16)
                fail(file, "skin '" + s.name + "': one bind matrix a joint expected");
        }
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            // Without matrices in the file a joint gets the identity, as glTF prescribes. Storage
            // is by column, so with the mirror below element 12 (column 3, row 0), the x
            // translation, changes sign, while element 0, on the diagonal, does not.
            std::array<float, 16> mtx{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            if (!ibm.empty()) std::copy_n(ibm.begin() + static_cast<std::ptrdiff_t>(j * 16), 16, mtx.begin());
            // Mirror x on both sides: element (row, column) times the signs of row and column.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    if ((r == 0) != (c == 0)) mtx[static_cast<std::size_t>(c * 4 + r)] *= -1;
            skin.inverseBind.push_back(mtx);
        }
        out.skins.push_back(std::move(skin));
    }

    // Meshes.
    for (const tinygltf::Mesh& mesh : m.meshes) {
        ModelMesh om;
        for (const tinygltf::Primitive& p : mesh.primitives) {
            const std::string what = "mesh '" + mesh.name + "'";
            // A mode of -1 is one left unset, which counts as triangles.
            if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) fail(file, what + ": only triangles are drawn");
            // Dropping the second set would deform the mesh wrongly without a word, so the file is
            // refused.
            if (p.attributes.count("JOINTS_1") || p.attributes.count("WEIGHTS_1"))
                fail(file, what + ": more than 4 weights a vertex (a second set of joints or weights)");
            auto attr = [&](const char* name) {
                auto it = p.attributes.find(name);
                return it == p.attributes.end() ? -1 : it->second;
            };
            if (attr("POSITION") < 0) fail(file, what + ": no POSITION");
            ModelPrimitive op;
            op.material = p.material;
            // A negative material passes and means none was given.
            if (op.material >= static_cast<int>(out.materials.size())) fail(file, what + ": no such material");
            op.positions = read.floats(attr("POSITION"), 3, "POSITION");
            // The vertex count of POSITION rules: the other attributes must match it, since later
            // loops index them all by the same vertex number.
            const std::size_t n = op.positions.size() / 3;
            auto sized = [&](std::vector<float> v, std::size_t k, const char* name) {
                if (v.size() != n * k) fail(file, what + ": " + name + " has a different vertex count from POSITION");
                return v;
            };
            if (attr("NORMAL") >= 0) op.normals = sized(read.floats(attr("NORMAL"), 3, "NORMAL"), 3, "NORMAL");
            if (attr("TEXCOORD_0") >= 0)
                op.uvs = sized(read.floats(attr("TEXCOORD_0"), 2, "TEXCOORD_0"), 2, "TEXCOORD_0");
            if (attr("COLOR_0") >= 0) {
                const auto& a = m.accessors[static_cast<std::size_t>(attr("COLOR_0"))];
                // Colours may have 3 or 4 components. Any other count is asked for as 4, which
                // floats() then refuses.
                int k = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
                std::vector<float> c =
                    sized(read.floats(attr("COLOR_0"), k == 3 ? 3 : 4, "COLOR_0"), k == 3 ? 3 : 4, "COLOR_0");
                // Filled with 1 first, so a colour of 3 components ends up with full alpha.
                op.colors.resize(n * 4, 1.0f);
                for (std::size_t i = 0; i < n; ++i)
                    for (int j = 0; j < (k == 3 ? 3 : 4); ++j)
                        op.colors[i * 4 + static_cast<std::size_t>(j)] =
                            c[i * static_cast<std::size_t>(k == 3 ? 3 : 4) + static_cast<std::size_t>(j)];
            }
            if ((attr("JOINTS_0") >= 0) != (attr("WEIGHTS_0") >= 0))
                fail(file, what + ": joints without weights or the other way");
            if (attr("JOINTS_0") >= 0) {
                // Joints are numbers, not fractions, so they are read without normalizing; weights
                // are normalized where the accessor says so.
                op.joints = sized(read.floats(attr("JOINTS_0"), 4, "JOINTS_0", false), 4, "JOINTS_0");
                op.weights = sized(read.floats(attr("WEIGHTS_0"), 4, "WEIGHTS_0"), 4, "WEIGHTS_0");
                for (std::size_t i = 0; i < n; ++i) {
                    // Weights are scaled to add up to 1: 0.5 and 0.25 become about 0.67 and 0.33.
                    float sum = 0;
                    for (int j = 0; j < 4; ++j) sum += op.weights[i * 4 + static_cast<std::size_t>(j)];
                    for (int j = 0; j < 4; ++j) {
                        float& w = op.weights[i * 4 + static_cast<std::size_t>(j)];
                        // An unweighted vertex follows the first joint rather than collapsing to the origin.
                        w = sum > 1e-6f ? w / sum : (j == 0 ? 1.0f : 0.0f);
                        // This is the overall limit only. A mesh does not know its skin, so the
                        // check against the skin's own joint count waits until nodes, skins and
                        // meshes are all read.
                        if (op.joints[i * 4 + static_cast<std::size_t>(j)] >= static_cast<float>(kMaxJoints))
                            fail(file, what + ": a vertex names joint " +
                                           std::to_string(int(op.joints[i * 4 + static_cast<std::size_t>(j)])) +
                                           ", over the limit of " + std::to_string(kMaxJoints));
                    }
                }
            }
            if (p.indices >= 0) {
                std::vector<float> idx = read.floats(p.indices, 1, "indices", false);
                op.indices.reserve(idx.size());
                for (float f : idx) op.indices.push_back(static_cast<std::uint32_t>(f));
            } else {
                // Without an index list the vertices form triangles in the order they are stored.
                for (std::uint32_t i = 0; i < n; ++i) op.indices.push_back(i);
            }
            if (op.indices.size() % 3) fail(file, what + ": index count is not a multiple of 3");
            // Must come before the indices are used to address positions and normals further down.
            for (std::uint32_t i : op.indices)
                if (i >= n)
                    fail(file, what + ": index " + std::to_string(i) + " past the " + std::to_string(n) + " vertices");
            // Mirror x; the winding turns round with it.
            for (std::size_t i = 0; i < n; ++i) op.positions[i * 3] = -op.positions[i * 3];
            // Normals are mirrored like positions, or lighting would come from the wrong side in
            // x.
            for (std::size_t i = 0; i < op.normals.size() / 3; ++i) op.normals[i * 3] = -op.normals[i * 3];
            // A mirror turns clockwise into anticlockwise, so corners 0, 1, 2 become 0, 2, 1 to
            // keep the front faces in front.
            for (std::size_t i = 0; i + 2 < op.indices.size(); i += 3) std::swap(op.indices[i + 1], op.indices[i + 2]);
            // glTF counts v from the top of the picture; 0.25 becomes 0.75, counted from the
            // bottom.
            for (std::size_t i = 1; i < op.uvs.size(); i += 2) op.uvs[i] = 1.0f - op.uvs[i];
            // Has to follow the mirroring and the swap above, since the faces are computed from
            // the final positions and winding.
            if (op.normals.empty()) {
                // Flat normals: each corner takes its face's.
                op.normals.assign(n * 3, 0.0f);
                for (std::size_t i = 0; i + 2 < op.indices.size(); i += 3) {
                    auto at = [&](std::uint32_t k) {
                        return Vec3{op.positions[k * 3], op.positions[k * 3 + 1], op.positions[k * 3 + 2]};
                    };
                    Vec3 a = at(op.indices[i]), b = at(op.indices[i + 1]), c = at(op.indices[i + 2]);
                    // The cross product is as long as twice the triangle's area. A vertex shared
                    // by several triangles gathers their sum, so larger faces count for more.
                    Vec3 f = cross(b - a, c - a);
                    for (int k = 0; k < 3; ++k) {
                        std::uint32_t v = op.indices[i + static_cast<std::size_t>(k)];
                        op.normals[v * 3] += f.x;
                        op.normals[v * 3 + 1] += f.y;
                        op.normals[v * 3 + 2] += f.z;
                    }
                }
            }
            // Starts from the first vertex rather than from zero, which would pull the origin into
            // the box; without vertices the box is a point at the origin. The bounds cover the
            // stored positions only, without node transforms or skinning.
            op.boundsMin = op.boundsMax = n ? Vec3{op.positions[0], op.positions[1], op.positions[2]} : Vec3{};
            for (std::size_t i = 0; i < n; ++i) {
                Vec3 v{op.positions[i * 3], op.positions[i * 3 + 1], op.positions[i * 3 + 2]};
                op.boundsMin = {std::min(op.boundsMin.x, v.x), std::min(op.boundsMin.y, v.y),
                                std::min(op.boundsMin.z, v.z)};
                op.boundsMax = {std::max(op.boundsMax.x, v.x), std::max(op.boundsMax.y, v.y),
                                std::max(op.boundsMax.z, v.z)};
            }
            out.triangles += static_cast<int>(op.indices.size() / 3);
            om.primitives.push_back(std::move(op));
        }
        out.meshes.push_back(std::move(om));
    }
    // The skin is named by the node, so only here can a mesh's joints be held against it: with a
    // skin of 20 joints, the highest number allowed is 19. The four slots of a vertex are checked
    // whatever their weight.
    for (const ModelNode& node : out.nodes)
        if (node.skin >= 0 && node.mesh >= 0)
            for (const ModelPrimitive& p : out.meshes[static_cast<std::size_t>(node.mesh)].primitives)
                for (float j : p.joints)
                    if (j >= static_cast<float>(out.skins[static_cast<std::size_t>(node.skin)].joints.size()))
                        fail(file, "node '" + node.name + "': a vertex names joint " + std::to_string(int(j)) +
                                       " of a skin of " +
                                       std::to_string(out.skins[static_cast<std::size_t>(node.skin)].joints.size()));

    // Clips.
    for (const tinygltf::Animation& a : m.animations) {
        ModelClip clip;
        clip.name = a.name;
        for (const tinygltf::AnimationChannel& ch : a.channels) {
            // A channel that targets no node of this file has nothing to move and is skipped
            // without an error.
            if (ch.target_node < 0 || ch.target_node >= count) continue;
            if (ch.sampler < 0 || ch.sampler >= static_cast<int>(a.samplers.size()))
                fail(file, "clip '" + a.name + "': a channel has no sampler");
            const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
            ModelChannel c;
            c.node = remap[static_cast<std::size_t>(ch.target_node)];
            // Floats in one key: 3 for translation and scale, 4 for a rotation.
            int k = 3;
            if (ch.target_path == "translation")
                c.path = ModelChannel::Path::Translation;
            else if (ch.target_path == "rotation")
                c.path = ModelChannel::Path::Rotation, k = 4;
            else if (ch.target_path == "scale")
                c.path = ModelChannel::Path::Scale;
            else
                continue;  // morph weights: not drawn
            // Any interpolation other than STEP is played as linear.
            c.step = s.interpolation == "STEP";
            bool cubic = s.interpolation == "CUBICSPLINE";
            c.times = read.floats(s.input, 1, "clip times");
            std::vector<float> v = read.floats(s.output, k, "clip values");
            if (cubic) {
                // In-tangent, value, out-tangent a key: the values alone, played linearly.
                std::vector<float> only;
                // A cubic rotation key has 12 floats, of which 4 to 7 are the value. After this
                // the list has one value a key, as the pairing check below expects.
                for (std::size_t i = 0; i + 3 * static_cast<std::size_t>(k) <= v.size();
                     i += 3 * static_cast<std::size_t>(k))
                    only.insert(only.end(), v.begin() + static_cast<std::ptrdiff_t>(i + static_cast<std::size_t>(k)),
                                v.begin() + static_cast<std::ptrdiff_t>(i + 2 * static_cast<std::size_t>(k)));
                v = std::move(only);
            }
            // Also guarantees at least one key, which the back() below and sampleClip() need.
            if (c.times.empty() || v.size() != c.times.size() * static_cast<std::size_t>(k))
                fail(file, "clip '" + a.name + "': key times and values do not pair up");
            // sampleClip() finds keys by binary search, which needs ascending times. Equal
            // neighbours are allowed and make a jump.
            for (std::size_t i = 1; i < c.times.size(); ++i)
                if (c.times[i] < c.times[i - 1]) fail(file, "clip '" + a.name + "': key times go backwards");
            // The same mirror as for the rest pose, so that clip values and rest values can stand
            // in for each other: y and z of a rotation, x of a translation, nothing for a scale.
            for (std::size_t i = 0; i < c.times.size(); ++i) {
                float* p = v.data() + i * static_cast<std::size_t>(k);
                if (k == 4) {
                    p[1] = -p[1];
                    p[2] = -p[2];
                } else if (c.path == ModelChannel::Path::Translation) {
                    p[0] = -p[0];
                }
            }
            c.values = std::move(v);
            // The clip lasts until the latest key of its channels; one that ends sooner holds its
            // last value. A clip without usable channels keeps its initial length.
            clip.length = std::max(clip.length, static_cast<double>(c.times.back()));
            clip.channels.push_back(std::move(c));
        }
        out.clips.push_back(std::move(clip));
    }
    return out;
}

// Returns the first clip of that name, or null. The pointer goes into this asset's own list, so it
// holds only while the asset lives and the list is unchanged.
const ModelClip* ModelAsset::clip(std::string_view name) const {
    for (const ModelClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

// Gives the index in the parents-first order, the same one poses use. The first match wins if
// names repeat; -1 means none.
int ModelAsset::node(std::string_view name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> ModelAsset::clipNames() const {
    std::vector<std::string> out;
    for (const ModelClip& c : clips) out.push_back(c.name);
    return out;
}

// Turns from a to b at an even rate: t = 0 gives a, and t = 1 gives b or its negative, which is
// the same rotation.
Quat slerp(Quat a, Quat b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {  // the short way round
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float ka = 1 - t, kb = t;
    // Close to 1 the angle is near 0 and dividing by its sine would lose precision or fail. Within
    // about 1.8 degrees between the quaternions the plain linear weights are used instead, and
    // normalizing at the end corrects the length.
    if (d < 0.9995f) {
        float theta = std::acos(std::min(d, 1.0f));
        float s = std::sin(theta);
        ka = std::sin((1 - t) * theta) / s;
        kb = std::sin(t * theta) / s;
    }
    return Quat{a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb}.normalized();
}

// Writes a clip's values at time t into `pose` and touches only the parts that have channels, so
// the caller fills in the rest pose first. Times outside the keys take the nearest end key;
// looping is the caller's concern.
void sampleClip(const ModelClip& clip, double t, Pose& pose) {
    for (const ModelChannel& c : clip.channels) {
        if (c.node < 0 || static_cast<std::size_t>(c.node) >= pose.size()) continue;
        const std::size_t k = c.path == ModelChannel::Path::Rotation ? 4 : 3;
        const float ft = static_cast<float>(t);
        // The first key later than t. With keys at 0, 0.5 and 1 and t = 0.6, hi is 2 and lo is 1,
        // and the weight below is 0.1 / 0.5 = 0.2.
        std::size_t hi =
            static_cast<std::size_t>(std::upper_bound(c.times.begin(), c.times.end(), ft) - c.times.begin());
        // Before the first key both ends are key 0; past the last key hi is pulled back onto lo.
        // Either way the weight stays 0 and no key outside the list is read.
        std::size_t lo = hi == 0 ? 0 : hi - 1;
        if (hi >= c.times.size()) hi = c.times.size() - 1;
        float w = 0;
        // A stepped channel keeps weight 0 and so holds the earlier key. The test on the times
        // avoids a division by zero between equal keys.
        if (!c.step && hi != lo && c.times[hi] > c.times[lo])
            w = std::clamp((ft - c.times[lo]) / (c.times[hi] - c.times[lo]), 0.0f, 1.0f);
        const float* a = c.values.data() + lo * k;
        const float* b = c.values.data() + hi * k;
        Transform& out = pose[static_cast<std::size_t>(c.node)];
        if (k == 4) {
            out.rotation = slerp(Quat{a[0], a[1], a[2], a[3]}, Quat{b[0], b[1], b[2], b[3]}, w);
        } else {
            Vec3 v{a[0] + (b[0] - a[0]) * w, a[1] + (b[1] - a[1]) * w, a[2] + (b[2] - a[2]) * w};
            (c.path == ModelChannel::Path::Translation ? out.position : out.scale) = v;
        }
    }
}

// Changes `a` in place: w = 0 leaves it as it was, w = 1 makes it b. Nodes are matched by index,
// so both poses should come from the same model; if the sizes differ, the extra nodes of a stay
// untouched.
void blendPoses(Pose& a, const Pose& b, float w) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        a[i].position = a[i].position + (b[i].position - a[i].position) * w;
        a[i].scale = a[i].scale + (b[i].scale - a[i].scale) * w;
        a[i].rotation = slerp(a[i].rotation, b[i].rotation, w);
    }
}

// One transform a node, in the asset's node order, so that a node index also indexes the pose.
Pose restPose(const ModelAsset& model) {
    Pose p;
    p.reserve(model.nodes.size());
    for (const ModelNode& n : model.nodes) p.push_back(n.rest);
    return p;
}

// Chains local transforms into model space in a single pass. That works only because a parent's
// index is lower than its children's, so its result is ready when they are reached.
std::vector<Transform> modelSpace(const ModelAsset& model, const Pose& pose) {
    std::vector<Transform> out(pose.size());
    for (std::size_t i = 0; i < pose.size() && i < model.nodes.size(); ++i) {
        int p = model.nodes[i].parent;
        if (p < 0) {
            out[i] = pose[i];
            continue;
        }
        const Transform& up = out[static_cast<std::size_t>(p)];
        const Transform& t = pose[i];
        // The child's offset is scaled, then turned, then moved by the parent: with a parent at x
        // = 1 of scale 2 and no rotation, a child at x = 3 lands at 1 + 2 * 3 = 7.
        out[i].position = up.position + up.rotation * Vec3{up.scale.x * t.position.x, up.scale.y * t.position.y,
                                                           up.scale.z * t.position.z};
        out[i].rotation = (up.rotation * t.rotation).normalized();
        // Scales multiply axis by axis, so the shear that an uneven scale above a rotated child
        // would cause is not represented.
        out[i].scale = {up.scale.x * t.scale.x, up.scale.y * t.scale.y, up.scale.z * t.scale.z};
    }
    return out;
}

}  // namespace engine::anim
