#pragma once
#include <string_view>

namespace config {

// Where the About panel's update check fetches its feed from; the page policy admits it.
inline constexpr std::string_view update_feed_origin = "https://updates.nimbrel.app";

}  // namespace config
