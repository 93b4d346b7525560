#pragma once
// Whole-file reads and atomic replacement, for the small JSON files the services keep.
#include <string>

#include <nlohmann/json.hpp>

#include "result.h"

namespace shell {

// The file's content parsed as JSON, or what kept it from being read.
Result<nlohmann::json> read_json_file(const std::string& path);

// Pretty-printed with a two-space indent and no final line feed; the folder is created when
// missing, and the file is replaced only once the new content is complete on disk.
Result<void> write_json_file(const std::string& path, const std::string& text);

// The layout both services' files use.
template <typename Json>
std::string pretty_json(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace shell
