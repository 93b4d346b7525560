#pragma once
// Values a page needs before its first frame, written into the page itself: a JSON data block the
// page's script reads synchronously, so its first screen can be drawn without waiting on a command.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

// The element id of the data block.
inline constexpr std::string_view start_data_element_id = "shell-start-data";

// The page with `data` as `<script type="application/json" id="shell-start-data">` at the end of
// its head (at its start when it has no head). The JSON cannot end the element early: every "<",
// ">" and "&" in it is written as a \u escape, which reads back as the same text.
std::string with_start_data(std::string_view html, const nlohmann::json& data);

}  // namespace shell
