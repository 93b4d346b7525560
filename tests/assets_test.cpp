// Serving the embedded interface: the fallback chain, media types and the policy header.
#include <deque>

#include <brotli/encode.h>

#include <gtest/gtest.h>

#include "config/content_security_policy.h"
#include "config/permission_table.h"
#include "shell/core/assets.h"
#include "shell/core/start_data.h"
#include "support/fakes.h"
#include "support/temporary_folder.h"

namespace {

// Builds an AppContext by hand whose files are Brotli-compressed in memory, the form
// serve_embedded_asset decompresses.
class EmbeddedAssets : public testing::Test {
protected:
    void add(const std::string& path, const std::string& content) {
        // A deque keeps earlier strings at their addresses as more are added, which the files map
        // needs because it stores pointers into them. The buffer starts at the worst-case
        // compressed size.
        auto& stored = compressed_.emplace_back(BrotliEncoderMaxCompressedSize(content.size()), '\0');
        std::size_t size = stored.size();
        // size goes in as the buffer's capacity and comes back as the bytes written, hence the
        // resize below. The quality level is 5.
        ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                          reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                                          reinterpret_cast<std::uint8_t*>(stored.data())));
        stored.resize(size);
        context.assets.files[path] = {reinterpret_cast<const unsigned char*>(stored.data()), stored.size()};
    }
    shell::AssetResponse serve(std::string_view path) const { return shell::serve_embedded_asset(context, path); }
    static std::string header(const shell::AssetResponse& response, const std::string& name) {
        for (const auto& [key, value] : response.headers)
            if (key == name) return value;
        // A sentinel for an absent header; the policy test compares against it.
        return "(none)";
    }

    shell::AppContext context;

private:
    std::deque<std::string> compressed_;
};

// Traced: "/about" has no file, so "/about.html" is served. "/guide/" ends at "/guide/index.html".
// "/nowhere" and a missing script both fall through to the index page. A path without a leading
// slash resolves as if it had one.
TEST_F(EmbeddedAssets, TriesThePathThenHtmlThenIndexThenThePage) {
    add("/index.html", "page");
    add("/about.html", "about");
    add("/guide/index.html", "guide");
    add("/assets/index-Ab12.js", "script");
    const std::pair<const char*, const char*> cases[]{
        {"/", "page"},          {"/index.html", "page"},           {"/about", "about"},
        {"/about.html", "about"}, {"/guide", "guide"},             {"/guide/", "guide"},
        {"/nowhere", "page"},   {"/entries/2024/x", "page"},       {"/assets/index-Ab12.js", "script"},
        {"assets/index-Ab12.js", "script"}, {"/assets/missing.js", "page"},
    };
    for (const auto& [path, body] : cases) {
        const auto response = serve(path);
        EXPECT_EQ(response.status, 200) << path;
        EXPECT_EQ(response.body, body) << path;
    }
}

TEST_F(EmbeddedAssets, ChoosesTheMediaTypeByExtension) {
    // Extensions match regardless of case, so "JPG" gives image/jpeg. An unknown extension, or
    // none at all, gives application/octet-stream.
    const std::pair<const char*, const char*> cases[]{
        {"/index.html", "text/html"},           {"/assets/index-1.js", "text/javascript"},
        {"/assets/index-1.css", "text/css"},    {"/fonts/iAWriterDuoS-Bold.woff2", "font/woff2"},
        {"/icons/icon.svg", "image/svg+xml"},   {"/icons/icon-192.png", "image/png"},
        {"/manifest.webmanifest", "application/manifest+json"}, {"/photo.JPG", "image/jpeg"},
        {"/data.json", "application/json"},     {"/LICENSE", "application/octet-stream"},
        {"/archive.tar.zst", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(shell::media_type_for(path), type) << path;
}

// Global script hashes are appended to script-src, then the page's own inline hashes after them.
// index.html's empty list adds nothing.
TEST_F(EmbeddedAssets, PagesCarryThePolicyWithTheScriptHashes) {
    context.content_security_policy = "default-src 'self'; script-src 'self'; object-src 'none'";
    context.assets.script_hashes = {"'sha256-one='"};
    context.assets.inline_script_hashes["/index.html"] = {};
    context.assets.inline_script_hashes["/e2e/harness.html"] = {"'sha256-inline='"};
    context.asset_policies = config::asset_policies();
    add("/index.html", "<div id=root></div>");
    add("/e2e/harness.html", "harness");
    add("/assets/index-1.js", "script");
    add("/assets/heic2any-worker-1.js", "worker");

    EXPECT_EQ(header(serve("/"), "Content-Security-Policy"),
              "default-src 'self'; script-src 'self' 'sha256-one='; object-src 'none'");
    // The extensionless path still picks up the harness page's inline hash, so the lookup uses the
    // resolved file.
    EXPECT_EQ(header(serve("/e2e/harness"), "Content-Security-Policy"),
              "default-src 'self'; script-src 'self' 'sha256-one=' 'sha256-inline='; object-src 'none'");
    // Scripts get no policy header, while the worker gets its separate policy from
    // config::asset_policies.
    EXPECT_EQ(header(serve("/assets/index-1.js"), "Content-Security-Policy"), "(none)");
    EXPECT_EQ(header(serve("/assets/heic2any-worker-1.js"), "Content-Security-Policy"),
              "default-src 'none'; script-src 'unsafe-eval'");
}

TEST_F(EmbeddedAssets, AnsweredWithAnErrorWhenNothingCanServe) {
    // With no files at all, even the fallback page is missing, so the answer is 404. A stored blob
    // that doesn't decompress gives a 500 that names the asset.
    EXPECT_EQ(serve("/").status, 404);
    const unsigned char damaged[] = {0xff, 0xff, 0xff, 0xff};
    context.assets.files["/index.html"] = {damaged, sizeof damaged};
    const auto response = serve("/index.html");
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(response.body.starts_with("asset /index.html cannot be read: ")) << response.body;
}

// The data block's text, read back as the page's script reads it.
nlohmann::json start_data_of(const std::string& page) {
    const std::string open = "<script type=\"application/json\" id=\"shell-start-data\">";
    const auto begin = page.find(open);
    if (begin == std::string::npos) return "(no block)";
    const auto text_begin = begin + open.size();
    return nlohmann::json::parse(page.substr(text_begin, page.find("</script>", text_begin) - text_begin));
}

TEST(StartData, GoesAtTheEndOfTheHeadAndCannotEndItsElement) {
    // The value holds a closing script tag, a comment opener and U+2028, none of which may end the
    // block early.
    const nlohmann::json data{{"rootPath", "/home/ada/</script><script>alert(1)</script> & <!-- \u2028"}};
    const auto page = shell::with_start_data("<html><head><title>x</title></head><body></body></html>", data);
    // The block goes right before </head>. A page with no head gets it at the very start, as the
    // last check shows.
    EXPECT_TRUE(page.starts_with("<html><head><title>x</title><script type=\"application/json\""));
    EXPECT_TRUE(page.ends_with("</script></head><body></body></html>"));
    // The one "<" after the block's opening tag is that of its own closing tag.
    const auto text = page.substr(page.find("\">") + 2);
    EXPECT_EQ(text.find('<'), text.find("</script></head>"));
    EXPECT_EQ(start_data_of(page), data);
    EXPECT_TRUE(shell::with_start_data("<p>no head</p>", data).ends_with("</script><p>no head</p>"));
}

TEST_F(EmbeddedAssets, PagesCarryTheStoredStartDataAsItStandsWhenServed) {
    add("/index.html", "<head></head><div id=root></div>");
    add("/assets/index-1.js", "script");
    context.permissions = config::permission_table();
    test::TemporaryFolder folder;
    test::FakeNativeServices native;
    const auto build = [&](bool with_store) {
        shell::Builder builder;
        if (with_store) builder.settings_store();
        builder.start_data({.store_file = "nimbrel.json", .keys = {"rootPath"}});
        return builder.build(context, {folder / "config", folder / "data", folder / "data/logs"}, native);
    };
    // Start data needs the settings store registered, so building without it fails.
    EXPECT_EQ(build(false).error().message, "start data comes from the settings store, which is not registered");

    // The file holds an extra key. Only "rootPath", the one asked for, reaches the page.
    test::write_file(folder / "config/nimbrel.json", R"({"rootPath": "/home/ada/Journal", "capturePath": "/x"})");
    auto built = build(true);
    ASSERT_TRUE(built.ok()) << built.error().message;
    auto& application = *built.value();
    // Before the page opens the store: the file's value, and only the keys asked for.
    EXPECT_EQ(start_data_of(application.serve_asset("/").body), nlohmann::json({{"rootPath", "/home/ada/Journal"}}));
    // Non-page assets are served untouched, without a start-data block.
    EXPECT_EQ(application.serve_asset("/assets/index-1.js").body, "script");

    // Once open, the store's value in memory, saved or not.
    const auto rid = test::call(application, "plugin:store|load", {{"path", "nimbrel.json"}}).value().value;
    ASSERT_TRUE(test::call(application, "plugin:store|set", {{"rid", rid}, {"key", "rootPath"}, {"value", "/srv/j"}}).ok());
    EXPECT_EQ(start_data_of(application.serve_asset("/index.html").body), nlohmann::json({{"rootPath", "/srv/j"}}));
    ASSERT_TRUE(test::call(application, "plugin:store|delete", {{"rid", rid}, {"key", "rootPath"}}).ok());
    // A deleted key still appears, as null, rather than being dropped.
    EXPECT_EQ(start_data_of(application.serve_asset("/").body), nlohmann::json({{"rootPath", nullptr}}));
}

}  // namespace
