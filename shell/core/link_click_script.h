#pragma once
#include <string_view>

namespace shell {

// Injected at document start when links open on click: a link click with Ctrl or Shift, or on a
// link with target "_blank", goes to the desktop's handler for http, https, mailto and tel
// addresses instead of the web view.
extern const std::string_view link_click_script;

}  // namespace shell
