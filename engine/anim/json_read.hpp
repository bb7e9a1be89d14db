/*
 * Checks JSON values against the kind a parser expects and hands them back as plain C++ values.
 * The caller passes the key path as `where`; a mismatch goes through fail(), which throws
 * ClipError with that path in front, so a reader that returns has a fitting value. Nothing is
 * converted between kinds: the string "1" is no number.
 */
#pragma once
// Strict readers shared by the clip and controller parsers: every error names the key path.

#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/anim/clip.hpp"

namespace engine::anim::read {

inline std::string typeOf(const nlohmann::json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "boolean";
    if (j.is_number()) return "number";
    if (j.is_string()) return "string";
    if (j.is_array()) return "array";
    return "object";
}

[[noreturn]] inline void fail(const std::string& where, const std::string& what) {
    throw ClipError(where + ": " + what);
}

// Catches misspelled keys; an absent key is not reported here.
inline void onlyKeys(const nlohmann::json& j, const std::string& where, std::initializer_list<std::string_view> keys) {
    if (!j.is_object()) fail(where, "expected an object, got " + typeOf(j));
    for (auto& [key, v] : j.items()) {
        bool known = false;
        for (auto k : keys) known |= key == k;
        if (!known) fail(where, "unknown key '" + key + "'");
    }
}

inline double number(const nlohmann::json& j, const std::string& where) {
    if (!j.is_number()) fail(where, "expected a number, got " + typeOf(j));
    double d = j.get<double>();
    if (!std::isfinite(d)) fail(where, "expected a finite number");
    return d;
}

inline bool boolean(const nlohmann::json& j, const std::string& where) {
    if (!j.is_boolean()) fail(where, "expected a boolean, got " + typeOf(j));
    return j.get<bool>();
}

inline int integer(const nlohmann::json& j, const std::string& where) {
    // A value written 2.0 is held as a float, so it is refused and the message shows the number
    // itself.
    if (!j.is_number_integer()) fail(where, "expected an integer, got " + (j.is_number() ? j.dump() : typeOf(j)));
    auto v = j.get<std::int64_t>();
    // Read as 64 bits first, so 3000000000 is refused rather than wrapped by the cast.
    if (v < INT32_MIN || v > INT32_MAX) fail(where, "integer out of range");
    return static_cast<int>(v);
}

inline std::string string(const nlohmann::json& j, const std::string& where) {
    if (!j.is_string()) fail(where, "expected a string, got " + typeOf(j));
    return j.get<std::string>();
}

// Returns the caller's own value by reference, so it must outlive the result.
inline const nlohmann::json& array(const nlohmann::json& j, const std::string& where) {
    if (!j.is_array()) fail(where, "expected an array, got " + typeOf(j));
    return j;
}

}  // namespace engine::anim::read
