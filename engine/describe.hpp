/*
 * Turns member pointers into accessors that work on a plain Component. For each field, TypeBuilder
 * stores lambdas that cast the component to T and hand the member to the Codec chosen at compile
 * time for its type; the vector codec in turn calls its element's codec. Operations become lambdas
 * that check or convert an Arg before they call the method. All of it lands in the TypeInfo the
 * builder refers to, where it can be used later without knowing T. Reading a reference also needs
 * a RefResolver, so the object it names must be resolvable at that moment.
 */
#pragma once
// Builders for kind descriptions; include in the .cpp that defines describe().
//
//   void Spinner::describe(engine::TypeBuilder<Spinner>& t) {
//       t.field("speed", &Spinner::speed)
//        .field("target", &Spinner::target)
//        .operation("Stop", &Spinner::Stop)
//        .operation("SetSpeed", &Spinner::SetSpeed);
//   }
//
// Field types: bool, int, float, double, std::string, Vec3, Quat (Euler degrees in files),
// Color, enums (by name where EnumNames gives them, else as int), Ref<SceneObject>,
// Ref<any component>, std::vector of these.

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

namespace detail {

std::string jsonTypeName(const nlohmann::json& j);
// The codecs rely on this not returning: they convert the value right after the check.
[[noreturn]] void fieldMismatch(const char* expected, const nlohmann::json& got);
std::string pathOf(const Entity* e);  // object path, or the path of a component's object
float readFloat(const nlohmann::json& j);
int readInt(const nlohmann::json& j);
Vec3 readVec3(const nlohmann::json& j);
Color readColor(const nlohmann::json& j);
nlohmann::json floatJson(double v);

// False for every type but a std::vector, where the specialization also exposes the element type
// for the recursive helpers below.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

// Declared but not defined, so a field of an unsupported type fails to compile. A new field type
// needs a specialization with name, get and set.
template <class T>
struct Codec;

template <>
struct Codec<bool> {
    static std::string name() { return "bool"; }
    static nlohmann::json get(const bool& v) { return v; }
    // Strict: a number or a string such as "true" is refused, not converted.
    static void set(bool& v, const nlohmann::json& j, RefResolver&) {
        if (!j.is_boolean()) fieldMismatch("a boolean", j);
        v = j.get<bool>();
    }
};
template <>
struct Codec<int> {
    static std::string name() { return "int"; }
    static nlohmann::json get(const int& v) { return v; }
    static void set(int& v, const nlohmann::json& j, RefResolver&) { v = readInt(j); }
};
template <>
struct Codec<float> {
    static std::string name() { return "float"; }
    static nlohmann::json get(const float& v) { return floatJson(v); }
    static void set(float& v, const nlohmann::json& j, RefResolver&) { v = readFloat(j); }
};
// Shares the type name "float" and the reader with Codec<float>, so a value read into a double has
// float precision.
template <>
struct Codec<double> {
    static std::string name() { return "float"; }
    static nlohmann::json get(const double& v) { return floatJson(v); }
    static void set(double& v, const nlohmann::json& j, RefResolver&) { v = readFloat(j); }
};
template <>
struct Codec<std::string> {
    static std::string name() { return "string"; }
    static nlohmann::json get(const std::string& v) { return v; }
    static void set(std::string& v, const nlohmann::json& j, RefResolver&) {
        if (!j.is_string()) fieldMismatch("a string", j);
        v = j.get<std::string>();
    }
};
template <>
struct Codec<Vec3> {
    static std::string name() { return "vec3"; }
    static nlohmann::json get(const Vec3& v) { return {floatJson(v.x), floatJson(v.y), floatJson(v.z)}; }
    static void set(Vec3& v, const nlohmann::json& j, RefResolver&) { v = readVec3(j); }
};
template <>
struct Codec<Quat> {
    static std::string name() { return "rotation"; }
    static nlohmann::json get(const Quat& q) { return Codec<Vec3>::get(q.toEuler()); }
    static void set(Quat& q, const nlohmann::json& j, RefResolver&) { q = Quat::euler(readVec3(j)); }
};
template <>
struct Codec<Color> {
    static std::string name() { return "color"; }
    static nlohmann::json get(const Color& c) {
        return {floatJson(c.r), floatJson(c.g), floatJson(c.b), floatJson(c.a)};
    }
    static void set(Color& c, const nlohmann::json& j, RefResolver&) { c = readColor(j); }
};

// A component kind names itself through kKind; SceneObject and Component get their names from the
// specializations below.
template <class T>
struct RefKind {
    static std::string name() { return T::kKind; }
};
template <>
struct RefKind<SceneObject> {
    static std::string name() { return "SceneObject"; }
};
template <>
struct RefKind<Component> {
    static std::string name() { return "Component"; }
};

// A reference is written as an object path, also when it points to a component. Reading resolves
// the path to an object first and then asks that object for a T, so the path alone does not say
// which component is meant; the field's type does.
template <class T>
struct Codec<Ref<T>> {
    static std::string name() { return "ref " + RefKind<T>::name(); }
    static nlohmann::json get(const Ref<T>& r) {
        T* t = r.get();
        return t ? nlohmann::json(pathOf(t)) : nlohmann::json(nullptr);
    }
    static void set(Ref<T>& r, const nlohmann::json& j, RefResolver& resolver) {
        // Null is a valid value and clears the reference; a path that resolves to nothing is an
        // error.
        if (j.is_null()) {
            r.reset();
            return;
        }
        if (!j.is_string()) fieldMismatch("a reference path or null", j);
        SceneObject* o = resolver.resolve(j.get<std::string>());
        if (!o) throw FieldError("reference '" + j.get<std::string>() + "' resolves to nothing");
        if constexpr (std::is_same_v<T, SceneObject>) {
            r = Ref<T>(o);
        } else {
            T* t = o->get<T>();
            if (!t) throw FieldError("reference '" + j.get<std::string>() + "' has no " + RefKind<T>::name());
            r = Ref<T>(t);
        }
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::string name() { return "array of " + Codec<T>::name(); }
    static nlohmann::json get(const std::vector<T>& v) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& e : v) out.push_back(Codec<T>::get(e));
        return out;
    }
    static void set(std::vector<T>& v, const nlohmann::json& j, RefResolver& resolver) {
        if (!j.is_array()) fieldMismatch("an array", j);
        // Filled aside and moved in at the end, so an element that throws leaves the field's old
        // contents untouched.
        std::vector<T> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                Codec<T>::set(out[i], j[i], resolver);
            } catch (const FieldError& e) {
                // Adds the index while the error passes through: a bad third reference reads
                // "element 2: reference 'Gate' resolves to nothing". Nested arrays add one prefix
                // per level.
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
        }
        v = std::move(out);
    }
};

// Holds when EnumNames<T> has a member called names. It decides which of the two enum codecs below
// applies.
template <class T>
concept NamedEnum = std::is_enum_v<T> && requires {
    EnumNames<T>::names;
};

// The !NamedEnum condition keeps this codec and the named one from both matching the same enum.
template <class T>
requires(std::is_enum_v<T> && !NamedEnum<T>) struct Codec<T> {
    static std::string name() { return "int"; }
    static nlohmann::json get(const T& v) { return static_cast<int>(v); }
    static void set(T& v, const nlohmann::json& j, RefResolver&) { v = static_cast<T>(readInt(j)); }
};

// An enum with names (EnumNames) reads and writes them: scene files and the automation driver
// see "Hunt", not 2.
template <NamedEnum T>
struct Codec<T> {
    // Builds the list of choices, such as: one of "Idle", "Hunt". The error in set uses the same
    // text.
    static std::string name() {
        std::string list;
        for (const auto& [value, text] : EnumNames<T>::names)
            list += (list.empty() ? "\"" : ", \"") + std::string(text) + "\"";
        return "one of " + list;
    }
    static nlohmann::json get(const T& v) {
        for (const auto& [value, text] : EnumNames<T>::names)
            if (value == v) return std::string(text);
        // A value missing from the table is still written, as its number.
        return static_cast<int>(v);
    }
    // Accepts only a listed name, spelled exactly. Numbers and unknown names fall through to the
    // error, which lists the choices.
    static void set(T& v, const nlohmann::json& j, RefResolver&) {
        if (j.is_string())
            for (const auto& [value, text] : EnumNames<T>::names)
                if (text == j.get_ref<const std::string&>()) {
                    v = value;
                    return;
                }
        throw FieldError("expected " + name() + ", got " + j.dump());
    }
};

// Looks through vectors at any depth, so both Ref<T> and std::vector<Ref<T>> count as references.
template <class T>
constexpr bool isReference() {
    if constexpr (IsRef<T>::value)
        return true;
    else if constexpr (IsVector<T>::value)
        return isReference<typename IsVector<T>::Element>();
    else
        return false;
}

// Follows the same path as isReference and gives the kind the reference points to; empty for a
// field that holds no reference.
template <class T>
std::string refKindOf() {
    if constexpr (IsRef<T>::value)
        return RefKind<typename IsRef<T>::Target>::name();
    else if constexpr (IsVector<T>::value)
        return refKindOf<typename IsVector<T>::Element>();
    else
        return {};
}

// The type is decayed first, so an operation may take const std::string& as well as std::string.
// The assertion depends on A, so it fires only when an operation with an unsupported parameter is
// registered.
template <class A>
Arg::Kind argKindOf() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return Arg::Kind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return Arg::Kind::Float;
    else if constexpr (std::is_same_v<D, std::string>)
        return Arg::Kind::String;
    else if constexpr (std::is_same_v<D, SceneObject*>)
        return Arg::Kind::Object;
    else
        static_assert(sizeof(A) == 0, "operations take no argument or one int, float, string or SceneObject*");
}

// Converts an argument to the operation's parameter; numbers convert between int and float.
template <class A>
std::decay_t<A> argValue(const Arg& a, const std::string& where) {
    using D = std::decay_t<A>;
    // Always throws; the return type D only lets each branch end in a return statement.
    auto bad = [&]() -> D {
        throw OperationError(where + " takes " + argKindName(argKindOf<A>()) + ", got " + argKindName(a.kind));
    };
    if constexpr (std::is_same_v<D, int>) {
        if (a.kind == Arg::Kind::Int) return a.i;
        // A float is taken only when it is whole: 3.0 becomes 3, while 3.5 truncates to 3, no
        // longer compares equal and is refused.
        if (a.kind == Arg::Kind::Float && static_cast<float>(static_cast<int>(a.f)) == a.f)
            return static_cast<int>(a.f);
        return bad();
    } else if constexpr (std::is_same_v<D, float>) {
        if (a.kind == Arg::Kind::Float) return a.f;
        // Large integers round here, as a float holds whole numbers exactly only up to 16777216:
        // 16777217 becomes 16777216.
        if (a.kind == Arg::Kind::Int) return static_cast<float>(a.i);
        return bad();
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (a.kind == Arg::Kind::String) return a.s;
        return bad();
    } else {
        if (a.kind == Arg::Kind::Object) return a.object.get();
        // A missing argument is accepted for an object parameter alone and arrives as a null
        // pointer, so such an operation must be ready for null.
        if (a.kind == Arg::Kind::None) return nullptr;
        return bad();
    }
}

}  // namespace detail

// Writes straight into the TypeInfo it was given and keeps only a reference, so that object must
// outlive the builder. Each registering call returns the builder for chaining.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Owner is deduced apart from T because a pointer to an inherited member has the base class as
    // its owner; the assertion refuses members of unrelated classes.
    template <class V, class Owner>
    TypeBuilder& field(const char* name, V Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        using C = detail::Codec<V>;
        FieldInfo f;
        f.name = name;
        f.typeName = C::name();
        f.isReference = detail::isReference<V>();
        f.refKind = detail::refKindOf<V>();
        // The cast is unchecked: the accessors must be given a component that really is a T, or
        // the behaviour is undefined. The same holds for set, target and the operations.
        f.get = [member](const Component& c) { return C::get(static_cast<const T&>(c).*member); };
        f.set = [member](Component& c, const nlohmann::json& j, RefResolver& r) {
            C::set(static_cast<T&>(c).*member, j, r);
        };
        // Set for a single reference only. A vector of references has isReference true but leaves
        // target unset, so test target before calling it.
        if constexpr (detail::IsRef<V>::value) {
            f.target = [member](const Component& c) -> Entity* { return (static_cast<const T&>(c).*member).get(); };
        }
        info_.addField(std::move(f));
        return *this;
    }

    // Fields the script uses without checking: a scene file that leaves one of them empty
    // (no value, null, "", [] or a null entry) is refused at load, naming file, object and field.
    TypeBuilder& required(std::initializer_list<const char*> names) {
        for (const char* n : names) info_.setRequired(n);
        return *this;
    }

    template <class Owner>
    TypeBuilder& operation(const char* name, void (Owner::*fn)()) {
        static_assert(std::is_base_of_v<Owner, T>);
        // Built now and copied into the lambda, which outlives this call; it gives errors a prefix
        // such as "Spinner.Stop".
        std::string where = info_.name() + "." + name;
        info_.addOperation({name, Arg::Kind::None, [fn, where](Component& c, const Arg& a) {
                                if (a.kind != Arg::Kind::None)
                                    throw OperationError(where + " takes no argument, got " + argKindName(a.kind));
                                (static_cast<T&>(c).*fn)();
                            }});
        return *this;
    }

    // Chosen for methods with one parameter. The argument is converted before the call, so a
    // mismatch throws OperationError and the method does not run.
    template <class Owner, class A>
    TypeBuilder& operation(const char* name, void (Owner::*fn)(A)) {
        static_assert(std::is_base_of_v<Owner, T>);
        std::string where = info_.name() + "." + name;
        info_.addOperation({name, detail::argKindOf<A>(), [fn, where](Component& c, const Arg& a) {
                                (static_cast<T&>(c).*fn)(detail::argValue<A>(a, where));
                            }});
        return *this;
    }

    // Adds a base kind's fields and operations.
    template <class B>
    TypeBuilder& inherit() {
        static_assert(std::is_base_of_v<B, T>);
        // The base describes itself through a builder of its own type but into the same TypeInfo.
        // Its lambdas cast to B, which holds for a T as well, and errors from its operations carry
        // the derived kind's name, because that is what info_.name() returns.
        TypeBuilder<B> b(info_);
        B::describe(b);
        info_.addBase(B::kKind);
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

}  // namespace engine
