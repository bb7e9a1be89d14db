/*
 * Turns scene and template JSON files into trees of ObjectSpec, throwing a SceneError that names
 * the file and, where there is one, the object at fault. loadScene and loadTemplate read a file
 * into a scenejson::Document; parseObject walks it recursively, copies in templates, applies
 * overrides and leaves components to parseComponent. References are checked afterwards, because a
 * path may name an object that comes later. Where such a path starts travels with the value as
 * contextUp: -1 means the scene's roots, 0 or more the number of parents to climb to the root of
 * the template it was written in.
 */
#include "engine/scene_file.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <functional>
#include <iterator>
#include <set>

#include "engine/component.hpp"
#include "engine/describe.hpp"
#include "engine/scene_json.hpp"

namespace engine {

using nlohmann::json;
using scenejson::Value;

// State for parsing one file. A template read along the way gets a Context of its own, so its
// count starts at 0 and the file that instances it adds the size of the finished tree.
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

// The name becomes a file name under the content directory, so separators and ".." are refused to
// keep it from walking into another folder. The test is plain text, so "a..b" is refused as well.
bool validName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// Deeper than any of the game's files by far, and shallow enough that the recursive steps
// after parsing (checks, copies of values, building) stay far from the end of the stack.
constexpr std::size_t kMaxDepth = scenejson::kMaxDepth;

// Refuses, while the text is parsed, what the parsed document could no longer show or what
// would overflow the stack later: nesting beyond kMaxDepth, and a key given twice in one
// object (the parser would keep the last one without a word).
class StrictParse {
public:
    explicit StrictParse(const std::string& file) : file_(file) {}

    // The new container is first counted as an element of the array around it, while that array is
    // still the innermost level; where() relies on this count for its index. The depth test comes
    // before the level is opened, so at most kMaxDepth levels are ever open.
    void containerStart(bool array) {
        element();
        if (depth_ >= kMaxDepth)
            fail("nested deeper than " + std::to_string(kMaxDepth) + " levels at " + where(depth_));
        // Levels are kept when popped, so their strings keep their buffers.
        if (depth_ == levels_.size()) levels_.emplace_back();
        // Taken after emplace_back, which may move the levels. The slot may have served an earlier
        // container, so its count and key lists are reset before use.
        Level& l = levels_[depth_++];
        l.array = array;
        l.count = 0;
        l.keys.clear();
        l.many.clear();
    }
    // The key is stored in the level first, because insertKey() tests the stored key and where()
    // later prints it for anything nested below. The message stops one level short, at the object
    // that holds the key twice.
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

        // Returns false for a key already seen in this object. The first 16 keys stay in the list;
        // the 17th new one moves them all to the set and joins them there. From then on the set is
        // not empty, which is what sends later keys straight to it, so clearing both is needed to
        // start a new object.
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
            // The count already includes the element being read, so inside the third element it is
            // 3 and the text is "[2]".
            if (l.array)
                out += "[" + std::to_string(l.count - 1) + "]";
            else
                out += (out.empty() ? "" : ".") + l.key;
        }
        return out.empty() ? "the top" : out;
    }
    [[noreturn]] void fail(const std::string& what) const { throw SceneError(file_ + ": " + what); }

    // Held by reference: the string given to the constructor must outlive this object, as the name
    // in strictParse does.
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
    // The check runs before the builder gets the key, since the builder would simply overwrite the
    // earlier value.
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
    // The builder throws the parser's exception from here, both for bad syntax and for numbers out
    // of range; strictParse catches it and adds the file's name.
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        return dom_.parse_error(at, token, e);
    }

private:
    // Scalars pass through here so that they count as array elements too; otherwise the index in a
    // message would skip them. Containers are counted in containerStart instead.
    bool value(bool ok) {
        strict_.element();
        return ok;
    }
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    StrictParse strict_;
};

// The whole document through the parser's own builder, with every strict check. Only asked
// for the message once the fast reader has refused a text.
json strictParse(const std::string& text, const std::string& name) {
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

// Returns only when the fast reader took the text. By the time it refuses, the text has been moved
// into the document, so the second pass reads it back from there. That pass is run for the
// exception it throws; its result is dropped.
void parseDocument(scenejson::Document& doc, std::string text, const std::string& name) {
    if (doc.parse(std::move(text))) return;
    strictParse(doc.text(), name);
    // Both readers take the same texts; should they ever differ, the file is still refused.
    throw SceneError(name + ": malformed JSON: refused by the scene reader");
}

void readDocument(scenejson::Document& doc, const std::filesystem::path& file) {
    std::string name = file.string();
    // Opened at the end so that tellg() gives the size, which is -1 on failure. The seek back to 0
    // must come before the read, and a file that yields fewer bytes than its size sets the
    // stream's fail state and is refused.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) throw SceneError(name + ": cannot be read");
    const auto size = in.tellg();
    if (size < 0) throw SceneError(name + ": cannot be read");
    std::string text(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!in) throw SceneError(name + ": cannot be read");
    parseDocument(doc, std::move(text), name);
}

// Far above the largest scene (under a thousand objects); templates instanced inside
// templates multiply, so a small file could otherwise ask for millions.
constexpr std::size_t kMaxObjects = 50000;

// Counts the object itself and everything below it, so a tree without children is 1. Templates are
// already expanded in a spec, so nested instances are included.
std::size_t countObjects(const ObjectSpec& o) {
    std::size_t n = 1;
    for (auto& c : o.children) n += countObjects(c);
    return n;
}

std::string childPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Follows the path one name at a time and gives null as soon as a name has no match. For
// "arm/hand" the first round looks for "arm" and leaves "hand", the second leaves nothing and ends
// the loop. An empty path returns the starting object, and so "arm/" finds the same object as
// "arm".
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
    // Up to 16 siblings are compared pair by pair, at most 120 comparisons and no allocation;
    // longer lists use the set below.
    if (objects.size() <= 16) {
        for (std::size_t i = 1; i < objects.size(); ++i)
            for (std::size_t k = 0; k < i; ++k)
                if (objects[k].name == objects[i].name)
                    fail(file, childPath(parentPath, objects[i].name), "an earlier sibling has this name");
        return;
    }
    // Views into the names held by the objects, which must not change while the set is in use.
    std::set<std::string_view> seen;
    for (auto& o : objects)
        if (!seen.insert(o.name).second) fail(file, childPath(parentPath, o.name), "an earlier sibling has this name");
}

// The cast is sound because root came in as non-const and the result points into its own tree.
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

// The first name picks a root object and the rest is followed below it. An empty path matches
// nothing here, as there is no single object it could stand for.
const ObjectSpec* SceneFiles::resolvePath(const std::vector<ObjectSpec>& roots, std::string_view path) {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (auto& r : roots)
        if (r.name == first)
            if (auto* f = descend(&r, rest)) return f;
    return nullptr;
}

// Starts at the given object, which both an empty path and "." name. The dot is special only as
// the whole path: "./arm" would look for a child called ".".
const ObjectSpec* SceneFiles::resolvePath(const ObjectSpec& root, std::string_view path) {
    if (path.empty() || path == ".") return &root;
    return descend(&root, path);
}

SceneSpec SceneFiles::loadScene(std::string_view name) {
    if (!validName(name)) throw SceneError("'" + std::string(name) + "' is not a scene name");
    auto file = scenePath(name);
    scenejson::Document doc;
    readDocument(doc, file);
    return parseScene(doc.root(), name, file);
}

SceneSpec SceneFiles::parseScene(const json& doc, std::string_view name, const std::filesystem::path& file) {
    // A document made in code goes through the one reader, so it meets the same checks.
    scenejson::Document d;
    parseDocument(d, doc.dump(), file.string());
    return parseScene(d.root(), name, file);
}

SceneSpec SceneFiles::parseScene(Value doc, std::string_view name, const std::filesystem::path& file) {
    Context ctx{file.string(), false, 0, {}};
    if (!doc.isObject()) fail(ctx.file, "", "expected an object with \"objects\"");
    for (std::size_t k = 0; k < doc.size(); ++k)
        if (doc.key(k) != "objects") fail(ctx.file, "", "unknown key '" + std::string(doc.key(k)) + "'");
    SceneSpec spec;
    spec.name = std::string(name);
    spec.file = file;
    Value objects = doc.find("objects");
    // A document without "objects" is a valid, empty scene.
    if (!objects.valid()) return spec;
    if (!objects.isArray()) fail(ctx.file, "", "\"objects\" must be an array");
    spec.objects.reserve(objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k) spec.objects.push_back(parseObject(objects[k], ctx, "", 0));
    // The order matters: all roots are parsed before any reference is followed, and sibling names
    // are known to differ before paths are resolved, so a path leads to one object. Required
    // fields come last, when overrides have been merged in.
    checkSiblings(spec.objects, ctx.file, "");
    for (auto& o : spec.objects) checkReferences(o, &spec.objects, ctx, o.name);
    checkRequiredFields(spec.objects, ctx.file);
    return spec;
}

// Gives the cached tree, or reads, checks and caches it. The cache entry is made after both
// parsing and the reference check have passed, so a template that failed is read afresh on the
// next call.
const ObjectSpec& SceneFiles::loadTemplate(std::string_view name) {
    if (auto it = templates_.find(name); it != templates_.end()) return *it->second;
    if (!validName(name)) throw SceneError("'" + std::string(name) + "' is not a template name");
    auto file = templatePath(name);
    // The names being loaded form a stack. If A instances B and B instances A, the stack is A, B
    // when A is asked for again, and the load stops here; the cache could not stop it, since A is
    // entered there only when finished. Pop removes the name on exceptions too.
    for (auto& loading : loadingTemplates_)
        if (loading == name) throw SceneError(file.string() + ": template instances itself");
    loadingTemplates_.emplace_back(name);
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{loadingTemplates_};
    Context ctx{file.string(), true, 0, {}};
    scenejson::Document doc;
    readDocument(doc, file);
    auto spec = std::make_unique<ObjectSpec>(parseObject(doc.root(), ctx, "", 0));
    checkReferences(*spec, nullptr, ctx, spec->name);
    // Moving the unique_ptr into the cache leaves the spec at its address, so this reference stays
    // good for the return.
    auto& ref = *spec;
    templates_[std::string(name)] = std::move(spec);
    return ref;
}

// Builds one object and everything below it. An instance starts as a full copy of its template;
// then name, tag, layer, active and the vectors replace the copied values when given, while
// components and children are added after the template's own. The steps are ordered so that
// overrides see the copied tree before new children join it.
ObjectSpec SceneFiles::parseObject(Value j, Context& ctx, const std::string& parentPath, int depth) {
    static constexpr std::string_view kKeys[] = {"name",  "tag",        "layer",    "active",   "position", "rotation",
                                                 "scale", "components", "children", "template", "overrides"};
    // These values index both kKeys and found, so the two lists must keep the same order and
    // length.
    enum Key {
        kName,
        kTag,
        kLayer,
        kActive,
        kPosition,
        kRotation,
        kScale,
        kComponents,
        kChildren,
        kTemplate,
        kOverrides
    };
    if (!j.isObject()) fail(ctx.file, parentPath, std::string("expected an object, got ") + j.typeName());
    // One walk over the keys, in sorted order, finds every known one and stops at the first unknown.
    Value found[std::size(kKeys)] = {};
    for (std::size_t m = 0; m < j.size(); ++m) {
        std::string_view key = j.key(m);
        std::size_t k = 0;
        while (k < std::size(kKeys) && key != kKeys[k]) ++k;
        if (k == std::size(kKeys)) {
            Value n = j.find("name");
            std::string provisional = n.valid() && n.isString() ? std::string(n.string()) : "?";
            fail(ctx.file, childPath(parentPath, provisional), "unknown key '" + std::string(key) + "'");
        }
        found[k] = j.member(m);
    }
    const Value jName = found[kName];
    const Value jTemplate = found[kTemplate];
    const Value jOverrides = found[kOverrides];
    // Used for messages until the real name is known. An instance may leave its name out and take
    // the template root's, which is why the path is made again further down.
    std::string path = childPath(parentPath, jName.valid() && jName.isString() ? std::string(jName.string()) : "?");

    ObjectSpec spec;
    bool isInstance = jTemplate.valid();
    if (isInstance) {
        if (!jTemplate.isString()) fail(ctx.file, path, "field 'template': expected a string");
        std::string templ(jTemplate.string());
        const ObjectSpec* t = nullptr;
        try {
            t = &loadTemplate(templ);
        } catch (const SceneError& e) {
            fail(ctx.file, path, std::string("template '") + templ + "': " + e.what());
        }
        // The size is added before the copy, so a tree that breaks the limit is refused without
        // being copied. With a template of 100 objects, 500 instances reach exactly 50000 and
        // pass; one more gives 50100 and fails.
        ctx.objects += countObjects(*t);
        if (ctx.objects <= kMaxObjects) spec = *t;
    } else if (jOverrides.valid()) {
        fail(ctx.file, path, "'overrides' needs a 'template'");
    } else {
        ++ctx.objects;
    }
    if (ctx.objects > kMaxObjects)
        fail(ctx.file, path,
             "more than " + std::to_string(kMaxObjects) + " objects, template instances counted in full");

    if (jName.valid()) {
        // A '/' would make the object unreachable: paths split at it.
        if (!jName.isString() || jName.string().empty() || jName.string().find('/') != std::string_view::npos)
            fail(ctx.file, path, "field 'name': expected a non-empty string without '/'");
        spec.name = jName.string();
    } else if (!isInstance) {
        fail(ctx.file, path, "field 'name': missing");
    }
    if (isInstance) path = childPath(parentPath, spec.name);

    auto vec3 = [&](Key key, Vec3& out) {
        Value v = found[key];
        // A missing key leaves the vector as it is: the template's value in an instance, the
        // spec's default otherwise.
        if (!v.valid()) return;
        // Three numbers in a float's range are read in place; anything else takes the
        // field reader's way, for its message.
        auto inRange = [](Value n) {
            // Tested on the double, because converting one beyond float's range to float is
            // undefined behaviour.
            return n.isNumber() && std::fabs(n.number()) <= std::numeric_limits<float>::max();
        };
        if (v.isArray() && v.size() == 3 && inRange(v[0]) && inRange(v[1]) && inRange(v[2])) {
            out = {static_cast<float>(v[0].number()), static_cast<float>(v[1].number()),
                   static_cast<float>(v[2].number())};
            return;
        }
        try {
            out = detail::readVec3(v.toJson());
        } catch (const FieldError& e) {
            fail(ctx.file, path, std::string("field '") + std::string(kKeys[key]) + "': " + e.what());
        }
    };
    if (Value tag = found[kTag]; tag.valid()) {
        if (!tag.isString()) fail(ctx.file, path, "field 'tag': expected a string");
        spec.tag = tag.string();
    }
    if (Value jLayer = found[kLayer]; jLayer.valid()) {
        // Read as an int straight away, 4294967296 would wrap around to layer 0.
        int layer = -1;
        // The layer keeps its -1 when readInt refuses the value, so text or a fraction ends in the
        // same message as 32 does.
        try {
            layer = detail::readInt(jLayer.toJson());
        } catch (const FieldError&) {
        }
        if (layer < 0 || layer > 31) fail(ctx.file, path, "field 'layer': expected an integer from 0 to 31");
        spec.layer = layer;
    }
    if (Value active = found[kActive]; active.valid()) {
        if (!active.isBoolean()) fail(ctx.file, path, "field 'active': expected a boolean");
        spec.active = active.boolean();
    }
    vec3(kPosition, spec.position);
    vec3(kRotation, spec.rotation);
    vec3(kScale, spec.scale);

    if (Value comps = found[kComponents]; comps.valid()) {
        if (!comps.isArray()) fail(ctx.file, path, "field 'components': expected an array");
        spec.components.reserve(spec.components.size() + comps.size());
        for (std::size_t k = 0; k < comps.size(); ++k) {
            ComponentSpec cs;
            parseComponent(cs, comps[k], ctx, path, false);
            // These values were written in this file, so their paths start here: at the template's
            // root, which is `depth` parents up, or at the scene's roots. A count of parents,
            // unlike a pointer, still holds after the tree is copied into an instance at another
            // place.
            for (auto& f : cs.fields) f.contextUp = ctx.isTemplate ? depth : -1;
            spec.components.push_back(std::move(cs));
        }
    }
    // Runs after this object's own components are in, so an override can reach those too, and
    // before its children are parsed, so an override path can lead only to objects from the
    // template.
    if (jOverrides.valid()) applyOverrides(spec, jOverrides, ctx, path);
    // `depth` counts levels below the file's root; overrides and children use it too.
    if (isInstance && jOverrides.valid() && ctx.isTemplate) {
        // Override values written in a template resolve from that template's root.
        std::function<void(ObjectSpec&, int)> fix = [&](ObjectSpec& o, int d) {
            for (auto& c : o.components)
                for (auto& f : c.fields)
                    if (f.contextUp == -2) f.contextUp = depth + d;
            for (auto& ch : o.children) fix(ch, d + 1);
        };
        // An instance at depth 1 whose override sets a reference on "arm/hand" (d is 2) gets 1 + 2
        // = 3 there: three parents up from the hand is the root of the file being read. Once this
        // has run, no -2 is left in the tree.
        fix(spec, 0);
    } else if (isInstance && jOverrides.valid()) {
        std::function<void(ObjectSpec&)> fix = [&](ObjectSpec& o) {
            for (auto& c : o.components)
                for (auto& f : c.fields)
                    if (f.contextUp == -2) f.contextUp = -1;
            for (auto& ch : o.children) fix(ch);
        };
        fix(spec);
    }

    if (Value kids = found[kChildren]; kids.valid()) {
        if (!kids.isArray()) fail(ctx.file, path, "field 'children': expected an array");
        spec.children.reserve(spec.children.size() + kids.size());
        for (std::size_t k = 0; k < kids.size(); ++k)
            spec.children.push_back(parseObject(kids[k], ctx, path, depth + 1));
        // The list now holds the template's children and the added ones, so an added child that
        // repeats the name of a template's child is refused here.
        checkSiblings(spec.children, ctx.file, path);
    }
    return spec;
}

// Reads a component in one of two forms. Without allowMerge, cj is the whole entry with "kind",
// "enabled" and "fields", and cs is filled from scratch. With it, cj is the map of fields itself,
// and cs must already have its kind; the values are merged into those it holds.
void SceneFiles::parseComponent(ComponentSpec& cs, Value cj, Context& ctx, const std::string& objPath,
                                bool allowMerge) {
    if (!cj.isObject()) fail(ctx.file, objPath, "component: expected an object");
    Value fields = cj;
    if (!allowMerge) {
        for (std::size_t k = 0; k < cj.size(); ++k)
            if (std::string_view key = cj.key(k); key != "kind" && key != "fields" && key != "enabled")
                fail(ctx.file, objPath, "component: unknown key '" + std::string(key) + "'");
        Value jKind = cj.find("kind");
        if (!jKind.valid() || !jKind.isString()) fail(ctx.file, objPath, "component: 'kind' missing");
        std::string_view kind = jKind.string();
        cs.kind = types_.find(kind);
        if (!cs.kind) fail(ctx.file, objPath, "unknown component kind '" + std::string(kind) + "'");
        if (Value jEnabled = cj.find("enabled"); jEnabled.valid()) {
            if (!jEnabled.isBoolean())
                fail(ctx.file, objPath, "component " + std::string(kind) + ": 'enabled' must be a boolean");
            cs.enabled = jEnabled.boolean();
        }
        fields = cj.find("fields");
    }
    if (!fields.valid()) return;
    if (!fields.isObject()) fail(ctx.file, objPath, "component " + cs.kind->name() + ": 'fields' must be an object");
    std::unique_ptr<Component>* scratch = nullptr;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        std::string_view name = fields.key(k);
        // An override's "enabled" is the component's switch, read by applyOverrides.
        if (allowMerge && name == "enabled") continue;
        const Value value = fields.member(k);
        auto where = [&] { return "field '" + cs.kind->name() + "." + std::string(name) + "': "; };
        const FieldInfo* f = cs.kind->field(name);
        if (!f) fail(ctx.file, objPath, "unknown field '" + cs.kind->name() + "." + std::string(name) + "'");
        json v;
        // Only the shape of a reference is tested here, since its target may not be parsed yet;
        // checkReferences follows the path later and relies on finding nothing but strings and
        // nulls.
        if (f->isReference) {
            bool isArray = f->typeName.rfind("array of ", 0) == 0;
            auto okPath = [](Value p) { return p.isNull() || p.isString(); };
            bool ok = !isArray ? okPath(value) : value.isArray();
            for (std::size_t e = 0; ok && isArray && e < value.size(); ++e) ok = okPath(value[e]);
            if (!ok)
                fail(ctx.file, objPath,
                     where() +
                         (isArray ? "expected an array of reference paths" : "expected a reference path or null") +
                         ", got " + value.typeName());
            v = value.toJson();
        } else {
            v = value.toJson();
            // The value is set on a spare component to learn whether the field accepts it. One
            // component per kind is made on first need and shared by the whole file. It is never
            // part of the result, so what earlier values left in it does no harm.
            if (!scratch) scratch = &ctx.scratch[cs.kind];
            if (!*scratch) *scratch = cs.kind->make();
            struct NoRefs : RefResolver {
                SceneObject* resolve(std::string_view) override { return nullptr; }
            } none;
            try {
                f->set(**scratch, v, none);
            } catch (const FieldError& e) {
                fail(ctx.file, objPath, where() + e.what());
            }
            // The asset check returns the reason for refusing the value, or an empty string when
            // it has none.
            if (f->asset)
                if (std::string why = f->asset(v, contentDir_); !why.empty()) fail(ctx.file, objPath, where() + why);
        }
        // A field given again replaces the old value whole, so an overriding array is not joined
        // to the template's. Its contextUp is replaced with it, because the new path starts from
        // the file that wrote it.
        auto existing = std::find_if(cs.fields.begin(), cs.fields.end(), [&](auto& fs) { return fs.field == f; });
        // The -2 marks an override value whose starting point parseObject fills in afterwards:
        // only there are the instance's depth and the target's depth below it known.
        FieldSpec fs{f, std::move(v), allowMerge ? -2 : -1};
        if (existing != cs.fields.end())
            *existing = std::move(fs);
        else
            cs.fields.push_back(std::move(fs));
    }
}

// Overrides map a path below the instance to kinds, and kinds to fields: {"arm": {"Light":
// {"range": 5}}}. An empty path or "." means the instance itself. The instance is a copy, so the
// cached template stays unchanged.
void SceneFiles::applyOverrides(ObjectSpec& instance, Value overrides, Context& ctx, const std::string& path) {
    if (!overrides.isObject()) fail(ctx.file, path, "field 'overrides': expected an object");
    for (std::size_t r = 0; r < overrides.size(); ++r) {
        std::string rel(overrides.key(r));
        const Value kinds = overrides.member(r);
        std::string target = rel.empty() ? path : path + "/" + rel;
        ObjectSpec* o = findSpec(instance, rel);
        if (!o) fail(ctx.file, path, "override '" + rel + "': no such object in the template");
        if (!kinds.isObject()) fail(ctx.file, target, "override: expected {kind: {field: value}}");
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            std::string kind(kinds.key(k));
            const Value fields = kinds.member(k);
            // This key is the object's own switch and not a component kind, so it must be handled
            // before the search for a component.
            if (kind == "active") {
                if (!fields.isBoolean()) fail(ctx.file, target, "field 'active': expected a boolean");
                o->active = fields.boolean();
                continue;
            }
            // The first match is taken, so of two components of the same kind on one object only
            // the first can be overridden.
            auto it =
                std::find_if(o->components.begin(), o->components.end(), [&](auto& c) { return c.kind->isKind(kind); });
            if (it == o->components.end()) fail(ctx.file, target, "override: no component '" + kind + "' here");
            // Anything but an object falls through to parseComponent, which refuses it with its
            // own message.
            if (fields.isObject())
                if (Value enabled = fields.find("enabled"); enabled.valid()) {
                    if (!enabled.isBoolean())
                        fail(ctx.file, target, "component " + kind + ": 'enabled' must be a boolean");
                    it->enabled = enabled.boolean();
                }
            parseComponent(*it, fields, ctx, target, true);
        }
    }
}

void SceneFiles::checkReferences(const ObjectSpec& root, const std::vector<ObjectSpec>* sceneRoots, Context& ctx,
                                 const std::string& rootPath) {
    // The objects from the root down to the one being checked, root first. Climbing contextUp
    // steps from the end of this list finds where a path starts.
    std::vector<const ObjectSpec*> chain;
    // The path of the object being checked, made only for a message.
    auto pathOf = [&] {
        std::string p = rootPath;
        // Starts at 1 because rootPath already names the root.
        for (std::size_t i = 1; i < chain.size(); ++i) p += "/" + chain[i]->name;
        return p;
    };
    std::function<void(const ObjectSpec&)> walk = [&](const ObjectSpec& o) {
        chain.push_back(&o);
        for (auto& c : o.components)
            for (auto& f : c.fields) {
                if (!f.field->isReference) continue;
                bool sceneContext = f.contextUp < 0;
                // A scene pass takes the values written in scenes, a template pass those written
                // in templates. Instances in a scene therefore do not have their template's
                // references followed again.
                if (sceneContext != (sceneRoots != nullptr)) continue;  // checked where it was written
                const ObjectSpec* base = nullptr;
                if (!sceneContext) {
                    // Without this test the subtraction below would wrap around and index far
                    // outside the chain. In range, a chain of 4 objects and a contextUp of 3 give
                    // index 0, the root.
                    if (f.contextUp >= static_cast<int>(chain.size())) continue;
                    base = chain[chain.size() - 1 - static_cast<std::size_t>(f.contextUp)];
                }
                std::vector<const json*> paths;
                if (f.value.is_array())
                    for (auto& v : f.value) paths.push_back(&v);
                else
                    paths.push_back(&f.value);
                for (const json* pv : paths) {
                    // Null is a valid reference to nothing.
                    if (pv->is_null()) continue;
                    std::string refPath = pv->get<std::string>();
                    const ObjectSpec* t =
                        sceneContext ? resolvePath(*sceneRoots, refPath) : resolvePath(*base, refPath);
                    auto where = [&] {
                        return "field '" + c.kind->name() + "." + f.field->name + "': reference '" + refPath;
                    };
                    if (!t) fail(ctx.file, pathOf(), where() + "' resolves to nothing");
                    // A reference to a SceneObject is content with any object that exists; other
                    // kinds need a fitting component on the target itself, and its children do not
                    // count.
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
