/*
 * Serves the embedded, Brotli-compressed interface files. A request path becomes an asset key,
 * which is looked up with fallbacks in the context's asset map, decompressed, and given a media
 * type from its extension. HTML pages get a Content-Security-Policy built from the shared script
 * hashes plus that page's inline script hashes; other assets get one only when own_asset_policy
 * returns a policy. Failures come back as plain-text 404 or 500 responses.
 */
#include "assets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "brotli.h"
#include "policy.h"

namespace shell {

namespace {

// Matched by linear scan against the lower-cased extension; any extension not listed is served as
// application/octet-stream.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> media_types{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain"},
    {"md", "text/markdown"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"xml", "application/xml"},
}};

// The asset key a request path names: absolute, no trailing "/".
std::string asset_key(std::string_view request_path) {
    std::string key(request_path);
    // Example: "guide/" becomes "/guide/", then "/guide"; "/" alone becomes the empty string,
    // which the lookup skips so it falls through to "/index.html".
    if (!key.starts_with('/')) key.insert(key.begin(), '/');
    while (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

AssetResponse plain_text(int status, std::string text) {
    AssetResponse response;
    response.status = status;
    response.content_type = "text/plain; charset=utf-8";
    response.body = std::move(text);
    return response;
}

}  // namespace

std::string media_type_for(std::string_view path) {
    // Only the name after the last "/" is searched for a dot, so "/v1.2/readme" has no extension;
    // "/app.JS" gives "JS", lower-cased to "js".
    const auto name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : media_types)
        if (known == extension) return std::string(type);
    return "application/octet-stream";
}

AssetResponse serve_embedded_asset(const AppContext& context, std::string_view request_path) {
    const auto key = asset_key(request_path);
    const auto& files = context.assets.files;
    auto found = files.end();
    // Because "/index.html" is the last candidate, an unknown path yields the index page, and the
    // 404 below happens only when "/index.html" itself is not embedded.
    for (const auto& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
        if (candidate.empty()) continue;
        found = files.find(candidate);
        if (found != files.end()) break;
    }
    if (found == files.end()) return plain_text(404, "asset not found: " + key);

    const auto& [path, asset] = *found;
    auto body = brotli_decompress(asset.brotli_data, asset.brotli_size);
    if (!body) return plain_text(500, "asset " + path + " cannot be read: " + body.error().message);

    AssetResponse response;
    response.content_type = media_type_for(path);
    response.body = std::move(body).value();
    // The exact comparison holds because media_type_for returns no parameters; hashes is a copy,
    // so each page's inline hashes never reach the shared list.
    if (response.content_type == "text/html") {
        auto hashes = context.assets.script_hashes;
        if (const auto inline_hashes = context.assets.inline_script_hashes.find(path);
            inline_hashes != context.assets.inline_script_hashes.end())
            hashes.insert(hashes.end(), inline_hashes->second.begin(), inline_hashes->second.end());
        response.headers.emplace_back("Content-Security-Policy", page_policy(context.content_security_policy, hashes));
    } else if (auto own = own_asset_policy(context.asset_policies, path)) {
        response.headers.emplace_back("Content-Security-Policy", std::move(*own));
    }
    return response;
}

}  // namespace shell
