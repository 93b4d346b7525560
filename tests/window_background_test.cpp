// The colour a window starts in: the stored theme's background, read from the settings store as
// the interface left it, and the fallback for anything else.
#include <gtest/gtest.h>

#include "config/permission_table.h"
#include "support/fakes.h"
#include "support/temporary_folder.h"
#include "shell/core/shell.h"
#include "shell/core/window_background.h"

namespace {

using shell::Rgb;

// Two named themes with their colours and light as the fallback. The file name and key must match
// what the settings-store test below writes and sets.
const shell::WindowBackgroundOptions options{
    .store_file = "nimbrel.json",
    .key = "windowTheme",
    .backgrounds = {{"light", {0xF8, 0xF5, 0xF0}}, {"dark", {0x10, 0x11, 0x13}}},
    .fallback_theme = "light",
};
// The same values as in the options map, so expectations compare against the configured colours.
constexpr Rgb light{0xF8, 0xF5, 0xF0};
constexpr Rgb dark{0x10, 0x11, 0x13};

TEST(WindowBackground, IsTheStoredThemesAndTheFallbackForAnythingElse) {
    // Only an exact string match picks a theme. A different case, an unknown name, null, a number
    // and an array holding a valid name all give the fallback.
    const std::pair<nlohmann::json, Rgb> cases[]{
        {"dark", dark}, {"light", light}, {nullptr, light}, {"Dark", light}, {"sepia", light}, {42, light},
        {nlohmann::json::array({"dark"}), light},
    };
    for (const auto& [stored, expected] : cases) EXPECT_EQ(shell::window_background(options, stored), expected) << stored;
}

TEST(WindowBackground, ReadsHexColoursAndNothingElse) {
    EXPECT_EQ(shell::parse_hex_colour("#101113"), (Rgb{0x10, 0x11, 0x13}));
    // Hex digits are accepted in either case.
    EXPECT_EQ(shell::parse_hex_colour("#f8F5f0"), light);
    // Refused: the empty string, a missing #, five or seven digits, a non-hex digit, a sign, and
    // other colour syntax.
    for (const char* text : {"", "#", "101113", "#10111", "#1011133", "#10g113", "#+01113", "rgb(1,2,3)"})
        EXPECT_FALSE(shell::parse_hex_colour(text).has_value()) << text;
}

TEST(WindowBackground, FollowsTheStoredThemeAndSurvivesADamagedFile) {
    test::TemporaryFolder folder;
    test::FakeNativeServices native;
    shell::AppContext context;
    context.permissions = config::permission_table();
    // Each call builds a fresh application that reads the store file under folder/config.
    const auto build = [&] {
        return shell::Builder().settings_store().window_background(options).build(
            context, {folder / "config", folder / "data", folder / "data/logs"}, native);
    };
    // An unparseable store file must not stop the build; the result is the fallback colour.
    test::write_file(folder / "config/nimbrel.json", "{ not json");
    EXPECT_EQ(build().value()->window_background(), light);

    test::write_file(folder / "config/nimbrel.json", R"({"rootPath": "/j", "windowTheme": "dark"})");
    auto built = build();
    ASSERT_TRUE(built.ok()) << built.error().message;
    auto& application = *built.value();
    EXPECT_EQ(application.window_background(), dark);
    // Loading the store through a command yields a resource id. Setting the key through that id
    // changes window_background at once, so the colour follows later store changes and not just
    // the file read at start.
    const auto rid = test::call(application, "plugin:store|load", {{"path", "nimbrel.json"}}).value().value;
    ASSERT_TRUE(test::call(application, "plugin:store|set", {{"rid", rid}, {"key", "windowTheme"}, {"value", "light"}}).ok());
    EXPECT_EQ(application.window_background(), light);

    // Without window_background options the application reports no colour.
    EXPECT_FALSE(shell::Builder().build({}, {folder / "c", folder / "d", folder / "d/l"}, native).value()->window_background());
    // Asking for a background without registering the settings store fails the build with this
    // message.
    EXPECT_EQ(shell::Builder().window_background(options).build({}, {folder / "c", folder / "d", folder / "d/l"}, native).error().message,
              "the window background comes from the settings store, which is not registered");
}

}  // namespace
