/*
 * Compares JSON values for scripts, turns script tokens into JSON and reads plain numbers.
 * jsonEquals settles numbers first, then types, then walks arrays and objects by calling itself;
 * valueOf caps the nesting of what it parses. On unusable text valueOf falls back to a string,
 * while parseNumber returns false.
 */
#include "app/json_compare.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "app/command_error.hpp"

namespace app {

bool jsonEquals(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) {
        // Integers beyond double precision still compare exactly.
        if (a.is_number_integer() && b.is_number_integer()) {
            if (a.is_number_unsigned() || b.is_number_unsigned()) return a == b;
            return a.get<std::int64_t>() == b.get<std::int64_t>();
        }
        return a.get<double>() == b.get<double>();
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!jsonEquals(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        // Keys are unique, so equal sizes plus every key of a found in b leave no extra key in b.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !jsonEquals(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

nlohmann::json valueOf(const Token& token) {
    if (token.quoted) return token.text;
    // Comparing and printing a value recurse through it: a deep enough one ran out of stack.
    constexpr int kMaxDepth = 64;
    auto bound = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        bool opens =
            event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
        // The outermost container arrives with depth 0, so the 64th level has depth 63 and passes,
        // and the 65th throws.
        if (opens && depth >= kMaxDepth)
            throw CommandError("a value may nest at most " + std::to_string(kMaxDepth) + " levels deep");
        return true;
    };
    // With exceptions off, bad syntax gives a discarded value; the CommandError from bound still
    // gets out.
    auto parsed = nlohmann::json::parse(token.text, bound, false);
    if (parsed.is_discarded()) return token.text;
    return parsed;
}

bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;  // from_chars takes '-' but not '+'
    // Refuses a lone + and a doubled sign such as +-5.
    if (first == last || (first != text.data() && *first == '-')) return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    // from_chars stops at the x of 1x and accepts inf and nan, so these need their own tests; out
    // stays untouched on failure.
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace app
