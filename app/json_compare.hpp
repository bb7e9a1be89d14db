#pragma once
// How scripts compare and spell values.

#include <nlohmann/json.hpp>
#include <string_view>

#include "app/script.hpp"

namespace app {

// Structural equality where numbers compare by value: 12 equals 12.0, 0.1 equals the
// float field that reads 0.1.
bool jsonEquals(const nlohmann::json& a, const nlohmann::json& b);

// A script argument as a JSON value: quoted is always a string; otherwise JSON text
// (12, 1.5, true, null, [0,90,0]) or, when it is not JSON, the bare word as a string.
// Throws CommandError for JSON nested deeper than 64 levels.
nlohmann::json valueOf(const Token& token);

// A whole number or decimal in plain notation; false for anything else ("1x", "", "nan").
bool parseNumber(std::string_view text, double& out);

}  // namespace app
