#include "engine/scene_file.hpp"

#include <fstream>
#include <functional>
#include <set>

#include "engine/component.hpp"
#include "engine/describe.hpp"

namespace engine {

using nlohmann::json;

struct SceneFiles::Context {
    std::string file;
    bool isTemplate = false;
    std::size_t objects = 0;  // made so far, template instances counted in full
};

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& objPath, const std::string& what) {
    if (objPath.empty()) throw SceneError(file + ": " + what);
    throw SceneError(file + ": object '" + objPath + "': " + what);
}

bool validName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// Deeper than any of the game's files by far, and shallow enough that the recursive steps
// after parsing (checks, copies of values, building) stay far from the end of the stack.
constexpr std::size_t kMaxDepth = 64;

// Refuses, while the text is parsed, what the parsed document could no longer show or what
// would overflow the stack later: nesting beyond kMaxDepth, and a key given twice in one
// object (the parser would keep the last one without a word).
class StrictParse {
public:
    explicit StrictParse(const std::string& file) : file_(file) {}

    bool operator()(json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                element();
                if (levels_.size() >= kMaxDepth)
                    fail("nested deeper than " + std::to_string(kMaxDepth) + " levels at " + where(levels_.size()));
                levels_.emplace_back().array = event == json::parse_event_t::array_start;
                break;
            case json::parse_event_t::key: {
                Level& l = levels_.back();
                l.key = parsed.get<std::string>();
                if (!l.keys.insert(l.key).second)
                    fail("key '" + l.key + "' appears twice in the object at " + where(levels_.size() - 1));
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                levels_.pop_back();
                break;
            case json::parse_event_t::value:
                element();
                break;
        }
        return true;
    }

private:
    struct Level {
        bool array = false;
        std::size_t count = 0;  // elements of an array seen so far
        std::string key;        // the key being read in an object
        std::set<std::string> keys;
    };

    void element() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().count;
    }
    // The place of the value the first n levels lead to, such as "objects[2].children[0]".
    std::string where(std::size_t n) const {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            const Level& l = levels_[i];
            if (l.array)
                out += "[" + std::to_string(l.count - 1) + "]";
            else
                out += (out.empty() ? "" : ".") + l.key;
        }
        return out.empty() ? "the top" : out;
    }
    [[noreturn]] void fail(const std::string& what) const { throw SceneError(file_ + ": " + what); }

    const std::string& file_;
    std::vector<Level> levels_;
};

json readJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(file.string() + ": cannot be read");
    std::string name = file.string();
    StrictParse strict(name);
    try {
        return json::parse(in, [&strict](int, json::parse_event_t event, json& parsed) { return strict(event, parsed); });
    } catch (const json::exception& e) {
        // Syntax errors, and numbers beyond a double's range, which the parser reports apart.
        throw SceneError(name + ": malformed JSON: " + e.what());
    }
}

// Far above the largest scene (under a thousand objects); templates instanced inside
// templates multiply, so a small file could otherwise ask for millions.
constexpr std::size_t kMaxObjects = 50000;

std::size_t countObjects(const ObjectSpec& o) {
    std::size_t n = 1;
    for (auto& c : o.children) n += countObjects(c);
    return n;
}

std::string childPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

const ObjectSpec* descend(const ObjectSpec* cur, std::string_view path) {
    while (cur && !path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const ObjectSpec* next = nullptr;
        for (auto& c : cur->children)
            if (c.name == part) {
                next = &c;
                break;
            }
        cur = next;
    }
    return cur;
}

// Paths name objects, so of two siblings with one name the second could never be reached.
void checkSiblings(const std::vector<ObjectSpec>& objects, const std::string& file, const std::string& parentPath) {
    std::set<std::string_view> seen;
    for (auto& o : objects)
        if (!seen.insert(o.name).second) fail(file, childPath(parentPath, o.name), "an earlier sibling has this name");
}

ObjectSpec* findSpec(ObjectSpec& root, std::string_view path) {
    return const_cast<ObjectSpec*>(SceneFiles::resolvePath(root, path));
}

}  // namespace

std::filesystem::path SceneFiles::scenePath(std::string_view name) const {
    return contentDir_ / "scenes" / (std::string(name) + ".json");
}

std::filesystem::path SceneFiles::templatePath(std::string_view name) const {
    return contentDir_ / "templates" / (std::string(name) + ".json");
}

const ObjectSpec* SceneFiles::resolvePath(const std::vector<ObjectSpec>& roots, std::string_view path) {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (auto& r : roots)
        if (r.name == first)
            if (auto* f = descend(&r, rest)) return f;
    return nullptr;
}

const ObjectSpec* SceneFiles::resolvePath(const ObjectSpec& root, std::string_view path) {
    if (path.empty() || path == ".") return &root;
    return descend(&root, path);
}

SceneSpec SceneFiles::loadScene(std::string_view name) {
    if (!validName(name)) throw SceneError("'" + std::string(name) + "' is not a scene name");
    auto file = scenePath(name);
    return parseScene(readJson(file), name, file);
}

SceneSpec SceneFiles::parseScene(const json& doc, std::string_view name, const std::filesystem::path& file) {
    Context ctx{file.string(), false};
    if (!doc.is_object()) fail(ctx.file, "", "expected an object with \"objects\"");
    for (auto& [key, v] : doc.items())
        if (key != "objects") fail(ctx.file, "", "unknown key '" + key + "'");
    SceneSpec spec;
    spec.name = std::string(name);
    spec.file = file;
    if (!doc.contains("objects")) return spec;
    const json& objects = doc["objects"];
    if (!objects.is_array()) fail(ctx.file, "", "\"objects\" must be an array");
    for (auto& o : objects) spec.objects.push_back(parseObject(o, ctx, "", 0));
    checkSiblings(spec.objects, ctx.file, "");
    for (auto& o : spec.objects) checkReferences(o, &spec.objects, ctx, o.name);
    return spec;
}

const ObjectSpec& SceneFiles::loadTemplate(std::string_view name) {
    if (auto it = templates_.find(name); it != templates_.end()) return *it->second;
    if (!validName(name)) throw SceneError("'" + std::string(name) + "' is not a template name");
    auto file = templatePath(name);
    for (auto& loading : loadingTemplates_)
        if (loading == name) throw SceneError(file.string() + ": template instances itself");
    loadingTemplates_.emplace_back(name);
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{loadingTemplates_};
    Context ctx{file.string(), true};
    json doc = readJson(file);
    auto spec = std::make_unique<ObjectSpec>(parseObject(doc, ctx, "", 0));
    checkReferences(*spec, nullptr, ctx, spec->name);
    auto& ref = *spec;
    templates_[std::string(name)] = std::move(spec);
    return ref;
}

ObjectSpec SceneFiles::parseObject(const json& j, Context& ctx, const std::string& parentPath, int depth) {
    static const std::set<std::string, std::less<>> kKeys = {"name",     "tag",        "layer",    "active",
                                                             "position", "rotation",   "scale",    "components",
                                                             "children", "template",   "overrides"};
    if (!j.is_object()) fail(ctx.file, parentPath, "expected an object, got " + detail::jsonTypeName(j));
    std::string provisional = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "?";
    std::string path = childPath(parentPath, provisional);
    for (auto& [key, v] : j.items())
        if (!kKeys.contains(key)) fail(ctx.file, path, "unknown key '" + key + "'");

    ObjectSpec spec;
    bool isInstance = j.contains("template");
    if (isInstance) {
        if (!j["template"].is_string()) fail(ctx.file, path, "field 'template': expected a string");
        std::string templ = j["template"].get<std::string>();
        const ObjectSpec* t = nullptr;
        try {
            t = &loadTemplate(templ);
        } catch (const SceneError& e) {
            fail(ctx.file, path, std::string("template '") + templ + "': " + e.what());
        }
        ctx.objects += countObjects(*t);
        if (ctx.objects <= kMaxObjects) spec = *t;
    } else if (j.contains("overrides")) {
        fail(ctx.file, path, "'overrides' needs a 'template'");
    } else {
        ++ctx.objects;
    }
    if (ctx.objects > kMaxObjects)
        fail(ctx.file, path, "more than " + std::to_string(kMaxObjects) + " objects, template instances counted in full");

    if (j.contains("name")) {
        // A '/' would make the object unreachable: paths split at it.
        if (!j["name"].is_string() || j["name"].get<std::string>().empty() ||
            j["name"].get<std::string>().find('/') != std::string::npos)
            fail(ctx.file, path, "field 'name': expected a non-empty string without '/'");
        spec.name = j["name"].get<std::string>();
    } else if (!isInstance) {
        fail(ctx.file, path, "field 'name': missing");
    }
    path = childPath(parentPath, spec.name);

    auto vec3 = [&](const char* key, Vec3& out) {
        if (!j.contains(key)) return;
        try {
            out = detail::readVec3(j[key]);
        } catch (const FieldError& e) {
            fail(ctx.file, path, std::string("field '") + key + "': " + e.what());
        }
    };
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) fail(ctx.file, path, "field 'tag': expected a string");
        spec.tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
        // Read as an int straight away, 4294967296 would wrap around to layer 0.
        int layer = -1;
        try {
            layer = detail::readInt(j["layer"]);
        } catch (const FieldError&) {
        }
        if (layer < 0 || layer > 31) fail(ctx.file, path, "field 'layer': expected an integer from 0 to 31");
        spec.layer = layer;
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) fail(ctx.file, path, "field 'active': expected a boolean");
        spec.active = j["active"].get<bool>();
    }
    vec3("position", spec.position);
    vec3("rotation", spec.rotation);
    vec3("scale", spec.scale);

    if (j.contains("components")) {
        const json& comps = j["components"];
        if (!comps.is_array()) fail(ctx.file, path, "field 'components': expected an array");
        for (auto& cj : comps) {
            ComponentSpec cs;
            parseComponent(cs, cj, ctx, path, false);
            for (auto& f : cs.fields) f.contextUp = ctx.isTemplate ? depth : -1;
            spec.components.push_back(std::move(cs));
        }
    }
    if (j.contains("overrides")) applyOverrides(spec, j["overrides"], ctx, path);
    // `depth` counts levels below the file's root; overrides and children use it too.
    if (isInstance && j.contains("overrides") && ctx.isTemplate) {
        // Override values written in a template resolve from that template's root.
        std::function<void(ObjectSpec&, int)> fix = [&](ObjectSpec& o, int d) {
            for (auto& c : o.components)
                for (auto& f : c.fields)
                    if (f.contextUp == -2) f.contextUp = depth + d;
            for (auto& ch : o.children) fix(ch, d + 1);
        };
        fix(spec, 0);
    } else if (isInstance && j.contains("overrides")) {
        std::function<void(ObjectSpec&)> fix = [&](ObjectSpec& o) {
            for (auto& c : o.components)
                for (auto& f : c.fields)
                    if (f.contextUp == -2) f.contextUp = -1;
            for (auto& ch : o.children) fix(ch);
        };
        fix(spec);
    }

    if (j.contains("children")) {
        const json& kids = j["children"];
        if (!kids.is_array()) fail(ctx.file, path, "field 'children': expected an array");
        for (auto& k : kids) spec.children.push_back(parseObject(k, ctx, path, depth + 1));
        checkSiblings(spec.children, ctx.file, path);
    }
    return spec;
}

void SceneFiles::parseComponent(ComponentSpec& cs, const json& cj, Context& ctx, const std::string& objPath,
                                bool allowMerge) {
    if (!cj.is_object()) fail(ctx.file, objPath, "component: expected an object");
    if (!allowMerge) {
        for (auto& [key, v] : cj.items())
            if (key != "kind" && key != "fields" && key != "enabled")
                fail(ctx.file, objPath, "component: unknown key '" + key + "'");
        if (!cj.contains("kind") || !cj["kind"].is_string()) fail(ctx.file, objPath, "component: 'kind' missing");
        std::string kind = cj["kind"].get<std::string>();
        cs.kind = types_.find(kind);
        if (!cs.kind) fail(ctx.file, objPath, "unknown component kind '" + kind + "'");
        if (cj.contains("enabled")) {
            if (!cj["enabled"].is_boolean()) fail(ctx.file, objPath, "component " + kind + ": 'enabled' must be a boolean");
            cs.enabled = cj["enabled"].get<bool>();
        }
    }
    const json* fields = allowMerge ? &cj : (cj.contains("fields") ? &cj["fields"] : nullptr);
    if (!fields) return;
    if (!fields->is_object()) fail(ctx.file, objPath, "component " + cs.kind->name() + ": 'fields' must be an object");
    std::unique_ptr<Component> scratch;
    for (auto& [name, value] : fields->items()) {
        std::string where = "field '" + cs.kind->name() + "." + name + "': ";
        const FieldInfo* f = cs.kind->field(name);
        if (!f) fail(ctx.file, objPath, "unknown field '" + cs.kind->name() + "." + name + "'");
        if (f->isReference) {
            bool isArray = f->typeName.rfind("array of ", 0) == 0;
            auto okPath = [](const json& v) { return v.is_null() || v.is_string(); };
            bool ok = isArray ? value.is_array() && std::all_of(value.begin(), value.end(), okPath) : okPath(value);
            if (!ok)
                fail(ctx.file, objPath,
                     where + (isArray ? "expected an array of reference paths" : "expected a reference path or null") +
                         ", got " + detail::jsonTypeName(value));
        } else {
            if (!scratch) scratch = cs.kind->make();
            struct NoRefs : RefResolver {
                SceneObject* resolve(std::string_view) override { return nullptr; }
            } none;
            try {
                f->set(*scratch, value, none);
            } catch (const FieldError& e) {
                fail(ctx.file, objPath, where + e.what());
            }
            if (f->asset)
                if (std::string why = f->asset(value, contentDir_); !why.empty()) fail(ctx.file, objPath, where + why);
        }
        auto existing = std::find_if(cs.fields.begin(), cs.fields.end(), [&](auto& fs) { return fs.field == f; });
        FieldSpec fs{f, value, allowMerge ? -2 : -1};
        if (existing != cs.fields.end())
            *existing = std::move(fs);
        else
            cs.fields.push_back(std::move(fs));
    }
}

void SceneFiles::applyOverrides(ObjectSpec& instance, const json& overrides, Context& ctx, const std::string& path) {
    if (!overrides.is_object()) fail(ctx.file, path, "field 'overrides': expected an object");
    for (auto& [rel, kinds] : overrides.items()) {
        std::string target = rel.empty() ? path : path + "/" + rel;
        ObjectSpec* o = findSpec(instance, rel);
        if (!o) fail(ctx.file, path, "override '" + rel + "': no such object in the template");
        if (!kinds.is_object()) fail(ctx.file, target, "override: expected {kind: {field: value}}");
        for (auto& entry : kinds.items()) {
            const std::string& kind = entry.key();  // named, not bound: lambdas capture it below
            const json& fields = entry.value();
            if (kind == "active") {
                if (!fields.is_boolean()) fail(ctx.file, target, "field 'active': expected a boolean");
                o->active = fields.get<bool>();
                continue;
            }
            auto it = std::find_if(o->components.begin(), o->components.end(),
                                   [&](auto& c) { return c.kind->isKind(kind); });
            if (it == o->components.end()) fail(ctx.file, target, "override: no component '" + kind + "' here");
            if (fields.is_object() && fields.contains("enabled")) {
                if (!fields["enabled"].is_boolean()) fail(ctx.file, target, "component " + kind + ": 'enabled' must be a boolean");
                it->enabled = fields["enabled"].get<bool>();
                json rest = fields;
                rest.erase("enabled");
                parseComponent(*it, rest, ctx, target, true);
                continue;
            }
            parseComponent(*it, fields, ctx, target, true);
        }
    }
}

void SceneFiles::checkReferences(const ObjectSpec& root, const std::vector<ObjectSpec>* sceneRoots, Context& ctx,
                                 const std::string& rootPath) {
    std::vector<const ObjectSpec*> chain;
    std::function<void(const ObjectSpec&, const std::string&)> walk = [&](const ObjectSpec& o, const std::string& p) {
        chain.push_back(&o);
        for (auto& c : o.components)
            for (auto& f : c.fields) {
                if (!f.field->isReference) continue;
                bool sceneContext = f.contextUp < 0;
                if (sceneContext != (sceneRoots != nullptr)) continue;  // checked where it was written
                const ObjectSpec* base = nullptr;
                if (!sceneContext) {
                    if (f.contextUp >= static_cast<int>(chain.size())) continue;
                    base = chain[chain.size() - 1 - static_cast<std::size_t>(f.contextUp)];
                }
                std::vector<const json*> paths;
                if (f.value.is_array())
                    for (auto& v : f.value) paths.push_back(&v);
                else
                    paths.push_back(&f.value);
                for (const json* pv : paths) {
                    if (pv->is_null()) continue;
                    std::string refPath = pv->get<std::string>();
                    const ObjectSpec* t = sceneContext ? resolvePath(*sceneRoots, refPath) : resolvePath(*base, refPath);
                    std::string where = "field '" + c.kind->name() + "." + f.field->name + "': reference '" + refPath;
                    if (!t) fail(ctx.file, p, where + "' resolves to nothing");
                    if (f.field->refKind != "SceneObject") {
                        bool has = std::any_of(t->components.begin(), t->components.end(),
                                               [&](auto& tc) { return tc.kind->isKind(f.field->refKind); });
                        if (!has) fail(ctx.file, p, where + "' has no " + f.field->refKind);
                    }
                }
            }
        for (auto& ch : o.children) walk(ch, p + "/" + ch.name);
        chain.pop_back();
    };
    walk(root, rootPath);
}

}  // namespace engine
