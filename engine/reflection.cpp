/*
 * Looks up component kinds, fields and operations by name, and converts field values between JSON
 * and C++. The registry owns each TypeInfo under its name and keeps a second index by C++ type.
 * The readers throw FieldError with a short reason and no location, since they know neither the
 * object nor the field, while floatJson handles the way back to JSON.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "engine/describe.hpp"
#include "engine/world.hpp"

namespace engine {

Arg Arg::of(SceneObject* v) {
    Arg a;
    a.kind = Kind::Object;
    a.object = Ref<SceneObject>(v);
    return a;
}

Arg Arg::number(double v) {
    // 3.0 becomes an int, while 2.5 and 3e9 stay floats. The finite and range checks come before
    // the cast because converting a double that does not fit an int is undefined.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2147483648.0) return of(static_cast<int>(v));
    return of(static_cast<float>(v));
}

const char* argKindName(Arg::Kind k) {
    switch (k) {
        case Arg::Kind::None:
            return "no argument";
        case Arg::Kind::Int:
            return "an int";
        case Arg::Kind::Float:
            return "a float";
        case Arg::Kind::String:
            return "a string";
        case Arg::Kind::Object:
            return "an object";
    }
    return "?";
}

// The pointer leads into the fields_ vector, so adding another field can invalidate it. If a name
// was added twice, the first entry is found.
const FieldInfo* TypeInfo::field(std::string_view name) const {
    for (auto& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

void TypeInfo::setRequired(std::string_view name) {
    for (auto& f : fields_)
        if (f.name == name) {
            f.required = true;
            return;
        }
    // Reached when the field has not been added yet, so a kind has to describe a field before
    // requiring it.
    throw std::logic_error(name_ + " has no field '" + std::string(name) + "' to require");
}

const OperationInfo* TypeInfo::operation(std::string_view name) const {
    for (auto& o : ops_)
        if (o.name == name) return &o;
    return nullptr;
}

bool TypeInfo::isKind(std::string_view name) const {
    // Every kind counts as a Component without listing it. Other bases match only if they were
    // added to this very type, as the bases of a base are not followed.
    if (name_ == name || name == "Component") return true;
    for (auto& b : bases_)
        if (b == name) return true;
    return false;
}

void TypeInfo::call(Component& target, std::string_view operation, const Arg& arg) const {
    // The parameter hides the method of the same name, hence this->. Checking the argument is left
    // to invoke.
    const OperationInfo* op = this->operation(operation);
    if (!op) throw OperationError("unknown operation " + name_ + "." + std::string(operation));
    op->invoke(target, arg);
}

// The reference stays valid after the move, because only the pointer changes hands and the
// TypeInfo stays where it is on the heap.
TypeInfo& TypeRegistry::insert(std::unique_ptr<TypeInfo> info) {
    TypeInfo& ref = *info;
    byType_[ref.type()] = &ref;
    byName_[ref.name()] = std::move(info);
    return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    // Names come out sorted, as the map is ordered by name.
    for (auto& [name, info] : byName_) out.push_back(name);
    return out;
}

namespace detail {

std::string jsonTypeName(const nlohmann::json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "boolean";
    if (j.is_number()) return "number";
    if (j.is_string()) return "string";
    if (j.is_array()) return "array";
    return "object";
}

// Always throws, which is why readInt can end with this call and return nothing after it.
void fieldMismatch(const char* expected, const nlohmann::json& got) {
    throw FieldError(std::string("expected ") + expected + ", got " + jsonTypeName(got));
}

// A null entity fails both casts and gives an empty path.
std::string pathOf(const Entity* e) {
    if (auto* o = dynamic_cast<const SceneObject*>(e)) return o->path();
    if (auto* c = dynamic_cast<const Component*>(e)) return c->object().path();
    return {};
}

float readFloat(const nlohmann::json& j) {
    if (!j.is_number()) fieldMismatch("a number", j);
    // A double beyond a float's range would turn into infinity (and NaN in what follows).
    // NaN never comes from a file's text; set from code, it is the component's to clamp.
    double d = j.get<double>();
    if (std::fabs(d) > std::numeric_limits<float>::max()) throw FieldError("number out of range: " + j.dump());
    return static_cast<float>(d);
}

int readInt(const nlohmann::json& j) {
    // Has to come before the is_number_integer test, which is true for unsigned numbers as well.
    if (j.is_number_unsigned()) {
        // Read as signed, the largest would wrap around to negative numbers.
        if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) throw FieldError("integer out of range");
        return static_cast<int>(j.get<std::uint64_t>());
    }
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) throw FieldError("integer out of range");
        return static_cast<int>(v);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // A whole number written as a float is accepted, so 3.0 reads as 3 while 2.5 is refused.
        if (d == std::floor(d) && std::fabs(d) < 2147483648.0) return static_cast<int>(d);
        throw FieldError("expected an integer, got " + j.dump());
    }
    fieldMismatch("an integer", j);
}

Vec3 readVec3(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 3) throw FieldError("expected [x, y, z], got " + jsonTypeName(j));
    return {readFloat(j[0]), readFloat(j[1]), readFloat(j[2])};
}

Color readColor(const nlohmann::json& j) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw FieldError("expected [r, g, b] or [r, g, b, a], got " + jsonTypeName(j));
    // Three components mean an opaque colour, with alpha 1.
    return {readFloat(j[0]), readFloat(j[1]), readFloat(j[2]), j.size() == 4 ? readFloat(j[3]) : 1.0f};
}

// Floats print as their shortest text (0.1f reads 0.1, not 0.100000001), whole values as integers.
nlohmann::json floatJson(double v) {
    float f = static_cast<float>(v);
    // JSON has no NaN or infinity, so they are written as null.
    if (!std::isfinite(f)) return nullptr;
    // The limit is 2^53, up to which a double also holds every whole number exactly. Larger values
    // take the text route below.
    if (f == std::floor(f) && std::fabs(f) < 9007199254740992.0f) return static_cast<std::int64_t>(f);
    char buf[32];
    // Widening 0.1f directly would give 0.10000000149. Printing the float gives the text 0.1, and
    // parsing that gives the double nearest to 0.1. to_chars writes no terminator, so res.ptr
    // marks the end for the parser.
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return d;
}

}  // namespace detail
}  // namespace engine
