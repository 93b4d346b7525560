#pragma once
// The compiled-in description of the program, built once by build_app_context (config/) and
// read-only afterwards.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace shell {

struct Identity {
    std::string product_name;  // "Nimbrel"
    std::string version;       // the CMake project's VERSION
    std::string identifier;    // "com.pellaborough.nimbrel"
    std::string description;
};

struct WindowConfig {
    std::string label;  // "main"
    std::string url;    // "index.html"
    std::string title;
    int width{800};
    int height{600};
    int min_width{0};
    int min_height{0};
    bool center{false};
    bool resizable{true};
    bool decorations{true};
    bool visible{true};
    bool focus{true};
    bool maximized{false};
    bool fullscreen{false};
};

struct WindowIcon {
    int width{32};
    int height{32};
    std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

enum class ExecutionContext { local, remote };

struct CommandGrant {
    ExecutionContext context{ExecutionContext::local};
    std::vector<std::string> window_patterns;   // exactly {"main"}
    std::vector<std::string> webview_patterns;  // none
};

// One object of a service's global scope: `path` for fs, `url` for opener.
struct ScopeEntry {
    std::string path;
    std::string url;
};

struct Scope {
    std::vector<ScopeEntry> allow;
    std::vector<ScopeEntry> deny;
};

struct PermissionTable {
    // "plugin:<service>|<command>" -> its grants.
    std::map<std::string, std::vector<CommandGrant>> allowed;
    std::map<std::string, std::vector<CommandGrant>> denied;
    // service name ("fs", "opener") -> its global scope.
    std::map<std::string, Scope> scopes;
};

struct EmbeddedAsset {
    const unsigned char* brotli_data{nullptr};
    std::size_t brotli_size{0};
};

struct EmbeddedAssets {
    // absolute path ("/index.html", "/assets/index-abc.js") -> Brotli-compressed bytes.
    std::map<std::string, EmbeddedAsset> files;
    // script hashes in source form ('sha256-...'), added to script-src of every page.
    std::vector<std::string> script_hashes;
    // page path -> hashes of its inline scripts.
    std::map<std::string, std::vector<std::string>> inline_script_hashes;
};

// An asset sent with a policy of its own: a worker script gets its own response's policy, not
// the page's.
struct AssetPolicy {
    std::string path_prefix;  // "/assets/heic2any-worker"
    std::string policy;
};

struct AppContext {
    Identity identity;
    std::vector<WindowConfig> windows;
    WindowIcon default_window_icon;
    std::string content_security_policy;
    // Assets other than pages are sent without a policy unless one of these names them.
    std::vector<AssetPolicy> asset_policies;
    PermissionTable permissions;
    EmbeddedAssets assets;
};

}  // namespace shell
