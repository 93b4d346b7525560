#pragma once
// Serving the embedded interface.
#include <string>
#include <string_view>

#include "app_context.h"
#include "shell.h"

namespace shell {

// The media type for a file name, chosen by its extension.
std::string media_type_for(std::string_view path);

// Answers a request's decoded path ("/index.html", "/guide/") from the embedded assets: the path,
// then the path + ".html", then the path + "/index.html", then the page "/index.html".
AssetResponse serve_embedded_asset(const AppContext& context, std::string_view request_path);

}  // namespace shell
