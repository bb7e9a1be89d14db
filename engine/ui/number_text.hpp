#pragma once
// The one text form for numbers shown to players (coins, prices, stats): up to seven
// significant digits, no thousands separator, no decimal point for whole values, and an
// exponent once seven digits no longer reach the value.
//
//   1000 -> "1000"   2.5 -> "2.5"   1234567.8 -> "1234568"   0.1f -> "0.1"
//   1e7 -> "1E+07"   0.00001 -> "1E-05"   -0 -> "0"   NaN -> "NaN"   inf -> "Infinity"

#include <string>

namespace engine::ui {

std::string numberText(double v);

}  // namespace engine::ui
