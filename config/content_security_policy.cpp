#include "config/content_security_policy.h"

#include <array>
#include <string_view>

#include "config/settings.h"

namespace config {

std::string content_security_policy() {
    // connect-src: the command scheme, the plain-http origin under which some web engines reach
    // it, the page's own origin and the update feed.
    const std::string connect_sources = "ipc: http://ipc.localhost 'self' " + std::string(update_feed_origin);
    const std::array<std::pair<std::string_view, std::string>, 10> directives{{
        {"default-src", "'self'"},
        {"script-src", "'self'"},
        {"style-src", "'self' 'unsafe-inline'"},
        {"img-src", "'self' blob: data:"},
        {"media-src", "'self' blob:"},
        {"font-src", "'self' data:"},
        {"connect-src", connect_sources},
        {"object-src", "'none'"},
        {"base-uri", "'self'"},
        {"form-action", "'self'"},
    }};
    std::string policy;
    for (const auto& [name, sources] : directives) {
        if (!policy.empty()) policy += "; ";
        policy.append(name).append(" ").append(sources);
    }
    return policy;
}

std::vector<shell::AssetPolicy> asset_policies() {
    // The HEIC converter's worker compiles code at run time, which the page policy forbids. A
    // worker loaded from its own address runs under its own response's policy, so the worker
    // alone gets 'unsafe-eval' and the pages keep theirs as it stands.
    return {{.path_prefix = "/assets/heic2any-worker", .policy = "default-src 'none'; script-src 'unsafe-eval'"}};
}

}  // namespace config
