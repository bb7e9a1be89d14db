#include "engine/ui/number_text.hpp"

#include <cmath>
#include <cstdio>

namespace engine::ui {

namespace {

// "1.500000" -> "1.5", "2.000000" -> "2"; text without a point is left alone.
void trimFraction(std::string& digits) {
    if (digits.find('.') == std::string::npos) return;
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
}

}  // namespace

std::string numberText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0";  // also -0

    // %G picks the exponent form exactly when seven digits cannot show the value plainly
    // (exponent below -4 or at least 7); '#' keeps the point so trailing zeros trim evenly.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%#.7G", v);
    std::string text(buf);
    auto e = text.find('E');
    std::string mantissa = text.substr(0, e);
    trimFraction(mantissa);
    if (e == std::string::npos) return mantissa;
    return mantissa + text.substr(e);
}

}  // namespace engine::ui
