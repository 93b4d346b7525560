// The compiled-in context of the product, with its embedded interface.
#include <regex>

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "shell/core/assets.h"

namespace {

// Pins the compiled-in identity and the single window's geometry and flags, so any change to the
// configuration shows up here.
TEST(AppContext, NamesTheProgramAndItsOneWindow) {
    const auto context = build_app_context();
    EXPECT_EQ(context.identity.product_name, "Nimbrel");
    EXPECT_EQ(context.identity.version, NIMBREL_PROJECT_VERSION);
    EXPECT_EQ(context.identity.identifier, "com.pellaborough.nimbrel");
    EXPECT_FALSE(context.identity.description.empty());
    ASSERT_EQ(context.windows.size(), 1u);
    const auto& window = context.windows[0];
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.title, "Nimbrel");
    EXPECT_EQ(std::tie(window.width, window.height, window.min_width, window.min_height), std::tuple(1024, 768, 640, 480));
    EXPECT_TRUE(window.center && window.resizable && window.decorations && window.visible);
    // 4096 bytes at four bytes per RGBA pixel is 1024 pixels of decoded icon data.
    EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
    // Only the table's size is pinned, so adding or dropping a permission fails this check.
    EXPECT_EQ(context.permissions.allowed.size(), 128u);
}

TEST(AppContext, EmbedsTheBuiltInterfaceButNotTheRawWindowIcon) {
    const auto context = build_app_context();
    const auto& files = context.assets.files;
    for (const auto* path : {"/index.html", "/icons/icon.svg", "/fonts/iAWriterDuoS-Regular.woff2",
                             "/fonts/iAWriterDuoS-Italic.woff2", "/fonts/iAWriterDuoS-Bold.woff2",
                             "/fonts/iAWriterDuoS-BoldItalic.woff2"})
        EXPECT_TRUE(files.contains(path)) << path;
    // The raw icon data and the end-to-end harness page are kept out of the embedded files.
    EXPECT_FALSE(files.contains("/icons/icon-32.rgba"));
    EXPECT_FALSE(files.contains("/e2e/harness.html"));
    EXPECT_FALSE(context.assets.script_hashes.empty());
    // Each hash is a quoted policy source. The 43 base64 characters plus one '=' make 44, which
    // decode to the 32 bytes of a SHA-256 digest.
    for (const auto& hash : context.assets.script_hashes)
        EXPECT_TRUE(std::regex_match(hash, std::regex("'sha256-[A-Za-z0-9+/]{43}='"))) << hash;
    // The page's one inline script: the one that puts the setup screen in its first frame.
    const auto& inline_hashes = context.assets.inline_script_hashes.at("/index.html");
    ASSERT_EQ(inline_hashes.size(), 1u);
    EXPECT_TRUE(std::regex_match(inline_hashes[0], std::regex("'sha256-[A-Za-z0-9+/]{43}='"))) << inline_hashes[0];
}

TEST(AppContext, ServesThePageWithThePolicyAndItsScriptHashes) {
    const auto context = build_app_context();
    // "/" falls back to the index page, which carries exactly one header.
    const auto page = shell::serve_embedded_asset(context, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html");
    EXPECT_NE(page.body.find("<div id=\"root\"></div>"), std::string::npos);
    ASSERT_EQ(page.headers.size(), 1u);
    EXPECT_EQ(page.headers[0].first, "Content-Security-Policy");
    const auto& policy = page.headers[0].second;
    // The external script hashes follow script-src directly, and the page's inline hash must
    // appear in the policy as well.
    EXPECT_TRUE(policy.starts_with("default-src 'self'; script-src 'self' 'sha256-")) << policy;
    EXPECT_NE(policy.find(context.assets.inline_script_hashes.at("/index.html").at(0)), std::string::npos) << policy;
    EXPECT_TRUE(policy.ends_with("; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:; media-src 'self' "
                                 "blob:; font-src 'self' data:; connect-src ipc: http://ipc.localhost 'self' "
                                 "https://updates.nimbrel.app; object-src 'none'; base-uri 'self'; form-action 'self'"))
        << policy;
    // Every embedded file decompresses.
    for (const auto& [path, asset] : context.assets.files)
        EXPECT_EQ(shell::serve_embedded_asset(context, path).status, 200) << path;
}

}  // namespace
