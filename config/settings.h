#pragma once
#include <string_view>

namespace config {

// Where the About panel's update check fetches its feed from; the page policy admits it. The
// build sets it (CMake's NIMBREL_UPDATE_FEED_ORIGIN), together with the interface's copy.
#ifndef NIMBREL_UPDATE_FEED_ORIGIN
#error "NIMBREL_UPDATE_FEED_ORIGIN must name the update feed's origin"
#endif
inline constexpr std::string_view update_feed_origin = NIMBREL_UPDATE_FEED_ORIGIN;

}  // namespace config
