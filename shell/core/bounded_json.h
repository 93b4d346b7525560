#pragma once
// JSON text from outside the program (request bodies, event payloads, stored values, the
// per-user files), parsed with a bound on nesting.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.h"

namespace shell {

// Deepest nesting of arrays and objects accepted. Copying, comparing and writing a JSON value all
// recurse once per level, so a value nested a few hundred thousand deep ends the process, and one
// nested ten thousand deep is written pretty-printed as hundreds of megabytes of indentation.
// Nothing the interface sends or stores comes near this.
inline constexpr std::size_t max_json_depth = 128;

// The value, or "not valid JSON" / "nested deeper than 128 levels".
Result<nlohmann::json> parse_bounded_json(std::string_view text);

}  // namespace shell
