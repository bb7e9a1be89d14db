#pragma once
// The three analytics event shapes, for writing expected events briefly in game tests.

#include <string>
#include <vector>

#include "platform/analytics.hpp"

namespace gametest::analytics {

using Events = std::vector<platform::AnalyticsEvent>;

inline platform::AnalyticsEvent group(std::string g) {
    return {platform::AnalyticsClient::kEventJoinGroup, {{platform::AnalyticsClient::kParameterGroupId, std::move(g)}}};
}
inline platform::AnalyticsEvent withParam(std::string name, std::string param, std::string value) {
    return {std::move(name), {{std::move(param), std::move(value)}}};
}
inline platform::AnalyticsEvent bare(std::string name) { return {std::move(name), {}}; }

}  // namespace gametest::analytics
