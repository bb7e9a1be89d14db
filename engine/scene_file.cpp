#include "engine/scene_file.hpp"

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "engine/component.hpp"
#include "engine/describe.hpp"

namespace engine {

using nlohmann::json;

struct SceneFiles::Context {
    std::string file;
    bool isTemplate = false;
    std::size_t objects = 0;  // made so far, template instances counted in full
    // One throwaway component per kind, that field values are tried on.
    std::map<const TypeInfo*, std::unique_ptr<Component>> scratch;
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

    void containerStart(bool array) {
        element();
        if (depth_ >= kMaxDepth)
            fail("nested deeper than " + std::to_string(kMaxDepth) + " levels at " + where(depth_));
        // Levels are kept when popped, so their strings keep their buffers.
        if (depth_ == levels_.size()) levels_.emplace_back();
        Level& l = levels_[depth_++];
        l.array = array;
        l.count = 0;
        l.keys.clear();
        l.many.clear();
    }
    void key(const std::string& key) {
        Level& l = levels_[depth_ - 1];
        l.key = key;
        if (!l.insertKey()) fail("key '" + l.key + "' appears twice in the object at " + where(depth_ - 1));
    }
    void containerEnd() { --depth_; }
    void element() {
        if (depth_ > 0 && levels_[depth_ - 1].array) ++levels_[depth_ - 1].count;
    }

private:
    struct Level {
        bool array = false;
        std::size_t count = 0;  // elements of an array seen so far
        std::string key;        // the key being read in an object
        // Keys seen: a short list searched in turn (the usual object has a handful), and
        // a set once there are many.
        std::vector<std::string> keys;
        std::set<std::string, std::less<>> many;

        bool insertKey() {
            static constexpr std::size_t kShort = 16;
            if (many.empty()) {
                for (const std::string& k : keys)
                    if (k == key) return false;
                if (keys.size() < kShort) {
                    keys.push_back(key);
                    return true;
                }
                many.insert(keys.begin(), keys.end());
                keys.clear();
            }
            return many.insert(key).second;
        }
    };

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
    std::size_t depth_ = 0;
};

// The parser's own document builder, with StrictParse told of every step.
class StrictSax {
public:
    StrictSax(json& root, const std::string& file) : dom_(root), strict_(file) {}

    bool null() { return value(dom_.null()); }
    bool boolean(bool v) { return value(dom_.boolean(v)); }
    bool number_integer(json::number_integer_t v) { return value(dom_.number_integer(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return value(dom_.number_unsigned(v)); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return value(dom_.number_float(v, s)); }
    bool string(json::string_t& v) { return value(dom_.string(v)); }
    bool binary(json::binary_t& v) { return value(dom_.binary(v)); }
    bool start_object(std::size_t n) {
        strict_.containerStart(false);
        return dom_.start_object(n);
    }
    bool key(json::string_t& k) {
        strict_.key(k);
        return dom_.key(k);
    }
    bool end_object() {
        strict_.containerEnd();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        strict_.containerStart(true);
        return dom_.start_array(n);
    }
    bool end_array() {
        strict_.containerEnd();
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        return dom_.parse_error(at, token, e);
    }

private:
    bool value(bool ok) {
        strict_.element();
        return ok;
    }
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    StrictParse strict_;
};

json readJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SceneError(file.string() + ": cannot be read");
    std::string name = file.string();
    // Parsed from memory: the parser reads a stream a character at a time through its buffer.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw SceneError(name + ": cannot be read");
    try {
        json doc;
        StrictSax sax(doc, name);
        json::sax_parse(text, &sax);
        return doc;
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
    if (objects.size() <= 16) {
        for (std::size_t i = 1; i < objects.size(); ++i)
            for (std::size_t k = 0; k < i; ++k)
                if (objects[k].name == objects[i].name)
                    fail(file, childPath(parentPath, objects[i].name), "an earlier sibling has this name");
        return;
    }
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
    Context ctx{file.string(), false, 0, {}};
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
    checkRequiredFields(spec.objects, ctx.file);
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
    Context ctx{file.string(), true, 0, {}};
    json doc = readJson(file);
    auto spec = std::make_unique<ObjectSpec>(parseObject(doc, ctx, "", 0));
    checkReferences(*spec, nullptr, ctx, spec->name);
    auto& ref = *spec;
    templates_[std::string(name)] = std::move(spec);
    return ref;
}

ObjectSpec SceneFiles::parseObject(const json& j, Context& ctx, const std::string& parentPath, int depth) {
    static constexpr std::string_view kKeys[] = {"name",  "tag",        "layer",    "active",   "position", "rotation",
                                                 "scale", "components", "children", "template", "overrides"};
    if (!j.is_object()) fail(ctx.file, parentPath, "expected an object, got " + detail::jsonTypeName(j));
    const auto jNameIt = j.find("name");
    const json* jName = jNameIt == j.end() ? nullptr : &*jNameIt;
    std::string provisional = jName && jName->is_string() ? jName->get<std::string>() : "?";
    std::string path = childPath(parentPath, provisional);
    // One walk over the keys, in the file's sorted order, finds every known one and stops
    // at the first unknown.
    const json* found[std::size(kKeys)] = {};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        std::size_t k = 0;
        while (k < std::size(kKeys) && key != kKeys[k]) ++k;
        if (k == std::size(kKeys)) fail(ctx.file, path, "unknown key '" + key + "'");
        found[k] = &*it;
    }
    auto at = [&found](std::string_view key) -> const json* {
        for (std::size_t k = 0; k < std::size(kKeys); ++k)
            if (kKeys[k] == key) return found[k];
        return nullptr;
    };
    const json* jTemplate = at("template");
    const json* jOverrides = at("overrides");

    ObjectSpec spec;
    bool isInstance = jTemplate != nullptr;
    if (isInstance) {
        if (!jTemplate->is_string()) fail(ctx.file, path, "field 'template': expected a string");
        std::string templ = jTemplate->get<std::string>();
        const ObjectSpec* t = nullptr;
        try {
            t = &loadTemplate(templ);
        } catch (const SceneError& e) {
            fail(ctx.file, path, std::string("template '") + templ + "': " + e.what());
        }
        ctx.objects += countObjects(*t);
        if (ctx.objects <= kMaxObjects) spec = *t;
    } else if (jOverrides) {
        fail(ctx.file, path, "'overrides' needs a 'template'");
    } else {
        ++ctx.objects;
    }
    if (ctx.objects > kMaxObjects)
        fail(ctx.file, path,
             "more than " + std::to_string(kMaxObjects) + " objects, template instances counted in full");

    if (jName) {
        // A '/' would make the object unreachable: paths split at it.
        if (!jName->is_string() || jName->get_ref<const std::string&>().empty() ||
            jName->get_ref<const std::string&>().find('/') != std::string::npos)
            fail(ctx.file, path, "field 'name': expected a non-empty string without '/'");
        spec.name = jName->get_ref<const std::string&>();
    } else if (!isInstance) {
        fail(ctx.file, path, "field 'name': missing");
    }
    path = childPath(parentPath, spec.name);

    auto vec3 = [&](const char* key, Vec3& out) {
        const json* v = at(key);
        if (!v) return;
        try {
            out = detail::readVec3(*v);
        } catch (const FieldError& e) {
            fail(ctx.file, path, std::string("field '") + key + "': " + e.what());
        }
    };
    if (const json* tag = at("tag")) {
        if (!tag->is_string()) fail(ctx.file, path, "field 'tag': expected a string");
        spec.tag = tag->get_ref<const std::string&>();
    }
    if (const json* jLayer = at("layer")) {
        // Read as an int straight away, 4294967296 would wrap around to layer 0.
        int layer = -1;
        try {
            layer = detail::readInt(*jLayer);
        } catch (const FieldError&) {
        }
        if (layer < 0 || layer > 31) fail(ctx.file, path, "field 'layer': expected an integer from 0 to 31");
        spec.layer = layer;
    }
    if (const json* active = at("active")) {
        if (!active->is_boolean()) fail(ctx.file, path, "field 'active': expected a boolean");
        spec.active = active->get<bool>();
    }
    vec3("position", spec.position);
    vec3("rotation", spec.rotation);
    vec3("scale", spec.scale);

    if (const json* jComps = at("components")) {
        const json& comps = *jComps;
        if (!comps.is_array()) fail(ctx.file, path, "field 'components': expected an array");
        spec.components.reserve(spec.components.size() + comps.size());
        for (auto& cj : comps) {
            ComponentSpec cs;
            parseComponent(cs, cj, ctx, path, false);
            for (auto& f : cs.fields) f.contextUp = ctx.isTemplate ? depth : -1;
            spec.components.push_back(std::move(cs));
        }
    }
    if (jOverrides) applyOverrides(spec, *jOverrides, ctx, path);
    // `depth` counts levels below the file's root; overrides and children use it too.
    if (isInstance && jOverrides && ctx.isTemplate) {
        // Override values written in a template resolve from that template's root.
        std::function<void(ObjectSpec&, int)> fix = [&](ObjectSpec& o, int d) {
            for (auto& c : o.components)
                for (auto& f : c.fields)
                    if (f.contextUp == -2) f.contextUp = depth + d;
            for (auto& ch : o.children) fix(ch, d + 1);
        };
        fix(spec, 0);
    } else if (isInstance && jOverrides) {
        std::function<void(ObjectSpec&)> fix = [&](ObjectSpec& o) {
            for (auto& c : o.components)
                for (auto& f : c.fields)
                    if (f.contextUp == -2) f.contextUp = -1;
            for (auto& ch : o.children) fix(ch);
        };
        fix(spec);
    }

    if (const json* jKids = at("children")) {
        const json& kids = *jKids;
        if (!kids.is_array()) fail(ctx.file, path, "field 'children': expected an array");
        spec.children.reserve(spec.children.size() + kids.size());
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
        auto jKind = cj.find("kind");
        if (jKind == cj.end() || !jKind->is_string()) fail(ctx.file, objPath, "component: 'kind' missing");
        const std::string& kind = jKind->get_ref<const std::string&>();
        cs.kind = types_.find(kind);
        if (!cs.kind) fail(ctx.file, objPath, "unknown component kind '" + kind + "'");
        if (auto jEnabled = cj.find("enabled"); jEnabled != cj.end()) {
            if (!jEnabled->is_boolean()) fail(ctx.file, objPath, "component " + kind + ": 'enabled' must be a boolean");
            cs.enabled = jEnabled->get<bool>();
        }
    }
    const json* fields = &cj;
    if (!allowMerge) {
        auto jFields = cj.find("fields");
        fields = jFields == cj.end() ? nullptr : &*jFields;
    }
    if (!fields) return;
    if (!fields->is_object()) fail(ctx.file, objPath, "component " + cs.kind->name() + ": 'fields' must be an object");
    std::unique_ptr<Component>& scratch = ctx.scratch[cs.kind];
    for (auto& item : fields->items()) {
        // Named, not bound: a lambda may not capture a structured binding in every compiler.
        const std::string& name = item.key();
        const json& value = item.value();
        auto where = [&] { return "field '" + cs.kind->name() + "." + name + "': "; };
        const FieldInfo* f = cs.kind->field(name);
        if (!f) fail(ctx.file, objPath, "unknown field '" + cs.kind->name() + "." + name + "'");
        if (f->isReference) {
            bool isArray = f->typeName.rfind("array of ", 0) == 0;
            auto okPath = [](const json& v) { return v.is_null() || v.is_string(); };
            bool ok = isArray ? value.is_array() && std::all_of(value.begin(), value.end(), okPath) : okPath(value);
            if (!ok)
                fail(ctx.file, objPath,
                     where() +
                         (isArray ? "expected an array of reference paths" : "expected a reference path or null") +
                         ", got " + detail::jsonTypeName(value));
        } else {
            if (!scratch) scratch = cs.kind->make();
            struct NoRefs : RefResolver {
                SceneObject* resolve(std::string_view) override { return nullptr; }
            } none;
            try {
                f->set(*scratch, value, none);
            } catch (const FieldError& e) {
                fail(ctx.file, objPath, where() + e.what());
            }
            if (f->asset)
                if (std::string why = f->asset(value, contentDir_); !why.empty())
                    fail(ctx.file, objPath, where() + why);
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
            auto it =
                std::find_if(o->components.begin(), o->components.end(), [&](auto& c) { return c.kind->isKind(kind); });
            if (it == o->components.end()) fail(ctx.file, target, "override: no component '" + kind + "' here");
            if (fields.is_object() && fields.contains("enabled")) {
                if (!fields["enabled"].is_boolean())
                    fail(ctx.file, target, "component " + kind + ": 'enabled' must be a boolean");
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
    // The path of the object being checked, made only for a message.
    auto pathOf = [&] {
        std::string p = rootPath;
        for (std::size_t i = 1; i < chain.size(); ++i) p += "/" + chain[i]->name;
        return p;
    };
    std::function<void(const ObjectSpec&)> walk = [&](const ObjectSpec& o) {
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
                    const ObjectSpec* t =
                        sceneContext ? resolvePath(*sceneRoots, refPath) : resolvePath(*base, refPath);
                    auto where = [&] {
                        return "field '" + c.kind->name() + "." + f.field->name + "': reference '" + refPath;
                    };
                    if (!t) fail(ctx.file, pathOf(), where() + "' resolves to nothing");
                    if (f.field->refKind != "SceneObject") {
                        bool has = std::any_of(t->components.begin(), t->components.end(),
                                               [&](auto& tc) { return tc.kind->isKind(f.field->refKind); });
                        if (!has) fail(ctx.file, pathOf(), where() + "' has no " + f.field->refKind);
                    }
                }
            }
        for (auto& ch : o.children) walk(ch);
        chain.pop_back();
    };
    walk(root);
}

}  // namespace engine
