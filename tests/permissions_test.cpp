// The compiled-in permission table and page policy, and the scope patterns they rest on.
#include <gtest/gtest.h>

#include "config/content_security_policy.h"
#include "config/permission_table.h"
#include "shell/core/glob.h"
#include "shell/core/permissions.h"
#include "shell/core/policy.h"

namespace {

// Checks every allowed key: each must hold exactly one grant, for the local context, naming only
// the window "main" and no webview pattern. The text between "plugin:" and "|" is counted per
// service, and the expected counts below add up to the 128 keys asserted first.
TEST(PermissionTable, GrantsEachOfItsCommandsOnceToTheMainWindow) {
    const auto table = config::permission_table();
    EXPECT_EQ(table.allowed.size(), 128u);
    EXPECT_TRUE(table.denied.empty());
    std::map<std::string, int> per_service;
    for (const auto& [key, grants] : table.allowed) {
        ASSERT_EQ(grants.size(), 1u) << key;
        EXPECT_EQ(grants[0].context, shell::ExecutionContext::local) << key;
        EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"}) << key;
        EXPECT_TRUE(grants[0].webview_patterns.empty()) << key;
        ASSERT_TRUE(key.starts_with("plugin:") && key.find('|') != std::string::npos) << key;
        // The offset 7 skips "plugin:". For "plugin:window-state|filename" the bar is at index 19,
        // so the service is the 12 characters "window-state". The assertion above guarantees the
        // bar exists before find is used here.
        ++per_service[key.substr(7, key.find('|') - 7)];
    }
    const std::map<std::string, int> expected{{"app", 8},   {"clipboard", 2}, {"dialog", 3},     {"event", 4},   {"fs", 12},
                                              {"image", 5}, {"menu", 22},      {"opener", 2},  {"path", 8},
                                              {"resources", 1}, {"store", 14}, {"tray", 12},   {"webview", 4},
                                              {"window", 28}, {"window-state", 3}};
    EXPECT_EQ(per_service, expected);
}

// Window queries are granted, while every command that would change the window's place, size,
// visibility or focus is refused with the fixed ACL text. The last check shows that a granted fs
// command is still refused when the call comes from the remote context.
TEST(PermissionTable, LetsTheWindowQueryButNotMoveResizeShowHideFocusOrCloseItself) {
    const auto table = config::permission_table();
    for (const auto* key : {"plugin:window|inner_size", "plugin:window|is_maximized", "plugin:window|internal_toggle_maximize"})
        EXPECT_TRUE(shell::check_command(table, key, "main").ok()) << key;
    for (const auto* key : {"plugin:window|set_size", "plugin:window|set_position", "plugin:window|show",
                            "plugin:window|hide", "plugin:window|set_focus", "plugin:window|close",
                            "plugin:window|start_dragging", "plugin:window|minimize", "plugin:window|maximize"}) {
        const auto refused = shell::check_command(table, key, "main");
        ASSERT_FALSE(refused.ok()) << key;
        EXPECT_EQ(refused.error().message, "Command " + std::string(key) + " not allowed by ACL");
    }
    EXPECT_FALSE(shell::check_command(table, "plugin:fs|read_file", "main", shell::ExecutionContext::remote).ok());
}

TEST(PermissionTable, FileScopeAdmitsEveryAbsolutePathAndOpenerScopeOnlyFourSchemes) {
    const auto table = config::permission_table();
    const auto& files = table.scopes.at("fs");
    // The accepted paths include a space, a hidden folder and a backslash after a drive-like
    // prefix. All of them must pass, so the file scope sets no limit below the root.
    for (const auto* path : {"/", "/home/ada/Journal/entries/2024/2024-01-02_030405_abcd.md", "/mnt/c/Users/Ada/Journal",
                             "/media/usb drive/.hidden/x", "/j/C:\\Journal/entries"})
        EXPECT_TRUE(shell::scope_admits_path(files, path)) << path;
    const auto& opener = table.scopes.at("opener");
    for (const auto* url : {"mailto:a@b.c", "tel:123", "http://a.b/c/d?e#f", "https://a.b/"})
        EXPECT_TRUE(shell::scope_admits_url(opener, url)) << url;
    // The app's own scheme and the empty string are refused just like the other schemes, so the
    // opener scope admits nothing outside the four schemes above.
    for (const auto* url : {"file:///etc/passwd", "javascript:void(0)", "data:text/html,x", "nimbrel://localhost/x", ""})
        EXPECT_FALSE(shell::scope_admits_url(opener, url)) << url;
}

TEST(Glob, StarStopsAtFoldersInPathsOnly) {
    struct Case {
        const char* pattern;
        const char* text;
        shell::SeparatorRule rule;
        bool matches;
    };
    using enum shell::SeparatorRule;
    // Each row gives a pattern, a text, the separator rule and the expected result. "main" against
    // "main2" shows that the pattern must cover the whole text, not just a prefix of it. "/j/?.md"
    // fails on "/j//.md" because the one character there is "/".
    const Case cases[]{
        {"**", "/any/where/at/all", literal, true},     {"**", "", literal, true},
        {"/j/*", "/j/a.md", literal, true},             {"/j/*", "/j/2024/a.md", literal, false},
        {"/j/**", "/j/2024/a.md", literal, true},       {"/j/**/*.md", "/j/2024/a.md", literal, true},
        {"/j/?.md", "/j/a.md", literal, true},          {"/j/?.md", "/j//.md", literal, false},
        {"https://*", "https://a.b/c/d", ordinary, true}, {"https://*", "http://a.b", ordinary, false},
        {"mailto:*", "mailto:", ordinary, true},        {"main", "main2", ordinary, false},
    };
    for (const auto& [pattern, text, rule, matches] : cases)
        EXPECT_EQ(shell::glob_match(pattern, text, rule), matches) << pattern << " ~ " << text;
}

// Texts far longer than any stack is deep: the matcher must not take one frame per character.
TEST(ScopePatterns, MatchTextsOfAnyLength) {
    const auto literal = shell::SeparatorRule::literal;
    const auto ordinary = shell::SeparatorRule::ordinary;
    const std::string long_path = "/" + std::string(2'000'000, 'a') + "/b.md";
    EXPECT_TRUE(shell::glob_match("**", long_path, literal));
    EXPECT_TRUE(shell::glob_match("/**/*.md", long_path, literal));
    EXPECT_FALSE(shell::glob_match("/*.md", long_path, literal));
    const std::string long_address = "https://example.org/" + std::string(2'000'000, 'x');
    EXPECT_TRUE(shell::glob_match("https://*", long_address, ordinary));
    EXPECT_FALSE(shell::glob_match("mailto:*", long_address, ordinary));
}

// The comparison is character for character, so any edit to the compiled-in policy, even to
// spacing or the order of directives, must be made to this text as well.
TEST(Policy, IsExactlyTheCompiledInString) {
    EXPECT_EQ(config::content_security_policy(),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:; "
              "media-src 'self' blob:; font-src 'self' data:; connect-src ipc: http://ipc.localhost 'self' "
              "https://updates.nimbrel.app; object-src 'none'; base-uri 'self'; form-action 'self'");
}

// An empty hash list leaves the policy unchanged. The three hashes include one duplicate, and they
// add exactly " 'sha256-AAA=' 'sha256-BBB='" (28 characters) right after script-src's 'self'. This
// shows each hash is added once, in first-seen order, and nothing else changes.
TEST(Policy, PagesGetTheScriptHashesInScriptSrcOnly) {
    const auto policy = config::content_security_policy();
    EXPECT_EQ(shell::page_policy(policy, {}), policy);
    const auto with_hashes = shell::page_policy(policy, {"'sha256-AAA='", "'sha256-BBB='", "'sha256-AAA='"});
    EXPECT_NE(with_hashes.find("; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src"), std::string::npos)
        << with_hashes;
    EXPECT_EQ(with_hashes.size(), policy.size() + std::string(" 'sha256-AAA=' 'sha256-BBB='").size());
}

// Only the worker bundle under /assets/ gets a policy of its own. The main heic2any bundle, a
// worker file outside /assets/ and an unrelated asset all get nullopt, so the answer depends on
// both the folder and the name.
TEST(Policy, OnlyTheHeicWorkerCarriesAPolicyOfItsOwn) {
    const auto policies = config::asset_policies();
    EXPECT_EQ(shell::own_asset_policy(policies, "/assets/heic2any-worker-Ab12.js"),
              "default-src 'none'; script-src 'unsafe-eval'");
    EXPECT_EQ(shell::own_asset_policy(policies, "/assets/heic2any-Ab12.js"), std::nullopt);
    EXPECT_EQ(shell::own_asset_policy(policies, "/heic2any-worker.js"), std::nullopt);
    EXPECT_EQ(shell::own_asset_policy(policies, "/assets/index-Ab12.js"), std::nullopt);
}

}  // namespace
