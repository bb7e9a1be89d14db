#pragma once
// Scene and template files, parsed and checked in full before anything is built, so a
// bad file never leaves half a scene behind.
//
// content/scenes/<name>.json:   {"objects": [OBJECT, ...]}
// content/templates/<name>.json: OBJECT
// OBJECT: {"name": "Door", "tag": "Untagged", "layer": 0, "active": true,
//          "position": [x,y,z], "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z],
//          "components": [{"kind": "Spinner", "enabled": true, "fields": {"speed": 90, "target": "Door/Hinge"}}],
//          "children": [OBJECT, ...]}
//   or a template instance:
//         {"template": "Enemy", "name": ..., "active": ..., "position": ..., (any of the above)
//          "overrides": {"Body/Head": {"Health": {"points": 50}}, "": {"Enemy": {...}}},
//          "children": [...extra children...]}
// References are paths of names joined by '/': from the scene's roots in a scene file,
// relative to the template's root in a template file ("" names the root itself). A reference field
// to a component takes the first component of the field's kind on the object found.
// Refused as well: nesting deeper than 64 levels, a key given twice in one object, numbers
// beyond a float's range, and two siblings of one name.

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_json.hpp"

namespace engine {

// One clear message: file, object path, field.
struct SceneError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ObjectSpec;

struct FieldSpec {
    const FieldInfo* field = nullptr;
    nlohmann::json value;
    // Where reference paths in this value start: -1 for the scene's roots, otherwise
    // the template root that many levels above the object holding the field.
    int contextUp = -1;
};

struct ComponentSpec {
    const TypeInfo* kind = nullptr;
    bool enabled = true;
    std::vector<FieldSpec> fields;
};

struct ObjectSpec {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{};
    Vec3 rotation{};  // Euler degrees
    Vec3 scale{1, 1, 1};
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;
};

struct SceneSpec {
    std::string name;
    std::filesystem::path file;
    std::vector<ObjectSpec> objects;
};

// Refuses a scene that leaves a required field of one of its components empty: a missing
// panel is found when the scene loads, not when a player first needs it. Throws SceneError.
void checkRequiredFields(const std::vector<ObjectSpec>& roots, const std::string& file);

class SceneFiles {
public:
    SceneFiles(std::filesystem::path contentDir, const TypeRegistry& types)
        : contentDir_(std::move(contentDir)), types_(types) {}

    std::filesystem::path scenePath(std::string_view name) const;
    std::filesystem::path templatePath(std::string_view name) const;

    // Throw SceneError.
    SceneSpec loadScene(std::string_view name);
    const ObjectSpec& loadTemplate(std::string_view name);
    SceneSpec parseScene(const nlohmann::json& doc, std::string_view name, const std::filesystem::path& file);
    SceneSpec parseScene(scenejson::Value doc, std::string_view name, const std::filesystem::path& file);

    // Resolves a reference path within a parsed tree; null when nothing matches.
    static const ObjectSpec* resolvePath(const std::vector<ObjectSpec>& roots, std::string_view path);
    static const ObjectSpec* resolvePath(const ObjectSpec& root, std::string_view path);

private:
    struct Context;
    ObjectSpec parseObject(scenejson::Value j, Context& ctx, const std::string& parentPath, int depth);
    void applyOverrides(ObjectSpec& instance, scenejson::Value overrides, Context& ctx, const std::string& path);
    // allowMerge: `j` is an override's {field: value}, where a key "enabled" was read already.
    void parseComponent(ComponentSpec& spec, scenejson::Value j, Context& ctx, const std::string& objPath,
                        bool allowMerge);
    void checkReferences(const ObjectSpec& obj, const std::vector<ObjectSpec>* sceneRoots, Context& ctx,
                         const std::string& path);

    std::filesystem::path contentDir_;
    const TypeRegistry& types_;
    std::map<std::string, std::unique_ptr<ObjectSpec>, std::less<>> templates_;
    std::vector<std::string> loadingTemplates_;  // cycle guard
};

}  // namespace engine
