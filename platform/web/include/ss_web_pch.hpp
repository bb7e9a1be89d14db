#pragma once
// Compiled once per web build (scripts/web.sh) and put before every file: most of a file's
// compile was parsing these, the standard library's most used headers and nlohmann-json.
// It brings in ss_web_compat.hpp first, as the force-include did.
#include "ss_web_compat.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
