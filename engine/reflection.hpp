#pragma once
// Each component kind describes itself once: its fields (for scene files and the
// automation driver) and the operations that controls, animation events, delayed
// calls and scripts may call by name. Builders live in engine/describe.hpp.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/handle.hpp"

namespace engine {

class Component;
class Entity;
class SceneObject;
class TypeInfo;

// A bad value for a field; the scene loader adds file, object and field.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A call by name that names no operation of the type, or passes the wrong argument.
struct OperationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The one argument an operation called by name may take.
struct Arg {
    enum class Kind { None, Int, Float, String, Object };
    Kind kind = Kind::None;
    int i = 0;
    float f = 0;
    std::string s;
    Ref<SceneObject> object;

    static Arg none() { return {}; }
    static Arg of(int v) {
        Arg a;
        a.kind = Kind::Int;
        a.i = v;
        return a;
    }
    static Arg of(float v) {
        Arg a;
        a.kind = Kind::Float;
        a.f = v;
        return a;
    }
    static Arg of(std::string v) {
        Arg a;
        a.kind = Kind::String;
        a.s = std::move(v);
        return a;
    }
    static Arg of(SceneObject* v);
    // A number from a script or a scene file: int when whole, else float.
    static Arg number(double v);
};

const char* argKindName(Arg::Kind k);

// Turns reference paths into targets while a scene or template is being built.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // The object at a reference path, or null; the field picks the component it wants.
    virtual SceneObject* resolve(std::string_view path) = 0;
};

// The names an enum's values read and write as, in scene files and to the automation driver:
//   template <> struct engine::EnumNames<Mood> {
//       static constexpr std::pair<Mood, std::string_view> names[] = {{Mood::Calm, "Calm"}, ...};
//   };
template <class T>
struct EnumNames;

struct FieldInfo {
    std::string name;
    std::string typeName;  // "int", "float", "string", "ref Text", "array of float" ...
    std::string refKind;   // for reference fields: component kind, "SceneObject" for objects
    bool isReference = false;
    // The script uses it without checking: a scene file that leaves it empty is refused at
    // load (TypeBuilder::required).
    bool required = false;
    std::function<nlohmann::json(const Component&)> get;
    // Throws FieldError with a short reason ("expected a number, got string").
    std::function<void(Component&, const nlohmann::json&, RefResolver&)> set;
    // For reference fields: the target, or null.
    std::function<Entity*(const Component&)> target;
    // For fields naming a content file: why the value names nothing ("" when it is there),
    // asked when a scene file is checked, so a missing asset fails the load.
    std::function<std::string(const nlohmann::json&, const std::filesystem::path& contentDir)> asset;
};

// Frame passes a kind takes part in: a kind that keeps a step's empty default is left out
// of that pass, so idle components cost nothing per frame (Component::stepsOf).
enum StepMask : unsigned { kFrameStep = 1u, kLateFrameStep = 2u, kGuiStep = 4u, kAllSteps = 7u };

struct OperationInfo {
    std::string name;
    Arg::Kind argKind = Arg::Kind::None;
    std::function<void(Component&, const Arg&)> invoke;
};

class TypeInfo {
public:
    TypeInfo(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> make)
        : name_(std::move(name)), type_(type), make_(std::move(make)) {}

    const std::string& name() const { return name_; }
    std::type_index type() const { return type_; }
    std::unique_ptr<Component> make() const { return make_(); }

    const std::vector<FieldInfo>& fields() const { return fields_; }
    const std::vector<OperationInfo>& operations() const { return ops_; }
    const FieldInfo* field(std::string_view name) const;
    const OperationInfo* operation(std::string_view name) const;

    // Calls an operation by name; throws OperationError naming the type and operation.
    void call(Component& target, std::string_view operation, const Arg& arg = {}) const;

    // Kinds this one extends (TypeBuilder::inherit), so a reference to a base kind accepts it.
    const std::vector<std::string>& bases() const { return bases_; }
    bool isKind(std::string_view name) const;

    void addField(FieldInfo f) { fields_.push_back(std::move(f)); }
    // Marks fields added already as required; throws std::logic_error for a name not described.
    void setRequired(std::string_view name);
    void addBase(std::string name) { bases_.push_back(std::move(name)); }
    void addOperation(OperationInfo op) { ops_.push_back(std::move(op)); }

    unsigned steps() const { return steps_; }
    void setSteps(unsigned steps) { steps_ = steps; }

private:
    std::string name_;
    std::type_index type_;
    std::function<std::unique_ptr<Component>()> make_;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> ops_;
    std::vector<std::string> bases_;
    unsigned steps_ = kAllSteps;
};

template <class T>
class TypeBuilder;

// Component kinds by name and by C++ type. A kind declares itself in its class with
//   ENGINE_KIND(Foo)
// and defines, in its .cpp (with engine/describe.hpp),
//   ENGINE_DEFINE_KIND(Foo)
//   void Foo::describe(engine::TypeBuilder<Foo>& t) { t.field("speed", &Foo::speed); ... }
// Registration is explicit (types.of<Foo>()), so no kind depends on static initialisers.
class TypeRegistry {
public:
    // Only in a .cpp that includes engine/describe.hpp; use of<T>() elsewhere.
    template <class T>
    const TypeInfo& add();

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class T>
    const TypeInfo& of() {
        if (auto* t = find(std::type_index(typeid(T)))) return *t;
        return T::registerKind(*this);
    }
    std::vector<std::string> names() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
};

template <class T>
const TypeInfo& TypeRegistry::add() {
    if (auto* t = find(std::type_index(typeid(T)))) return *t;
    auto info = std::make_unique<TypeInfo>(T::kKind, std::type_index(typeid(T)),
                                           [] { return std::unique_ptr<Component>(new T()); });
    TypeInfo& ref = insert(std::move(info));
    ref.setSteps(T::template stepsOf<T>());
    TypeBuilder<T> b(ref);
    T::describe(b);
    return ref;
}

}  // namespace engine

#define ENGINE_KIND(T)                                                      \
public:                                                                     \
    static constexpr const char* kKind = #T;                                \
    static const ::engine::TypeInfo& registerKind(::engine::TypeRegistry&); \
    static void describe(::engine::TypeBuilder<T>&);                        \
                                                                            \
private:

#define ENGINE_DEFINE_KIND(T) \
    const ::engine::TypeInfo& T::registerKind(::engine::TypeRegistry& r) { return r.add<T>(); }
