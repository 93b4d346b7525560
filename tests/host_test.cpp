// The host's own code: its two window commands, the setup hook with the application menu, and the
// forwarding of menu clicks. No window is involved: without a front end the menu command reads
// its argument and answers, and the hook works on a handle that records what it is given.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/lib.h"

namespace {

using nlohmann::json;

class RecordingHandle : public shell::AppHandle {
public:
    // The setup test expects the About item to carry "Nimbrel" and "1.0.10". The hook can only
    // take these from this identity.
    RecordingHandle() { context_.identity = {"Nimbrel", "1.0.10", "com.pellaborough.nimbrel", "journal"}; }

    struct Emitted {
        std::string event;
        json payload;
    };

    const shell::AppContext& context() const override { return context_; }
    // The error is returned before anything is recorded, so a failed registration leaves logger
    // empty.
    shell::Result<void> register_logger(const shell::LogConfig& config) override {
        if (logger_failure) return shell::make_error(*logger_failure);
        logger = config;
        return {};
    }
    // Whether menu and menu_listener are set is how the tests tell that the hook got past the
    // logging step.
    shell::Result<void> set_application_menu(shell::MenuBar bar) override {
        menu = std::move(bar);
        return {};
    }
    void on_menu_event(std::function<void(shell::AppHandle&, const shell::MenuEvent&)> listener) override {
        menu_listener = std::move(listener);
    }
    // Every call is appended in order and none fails, so the forwarding test can compare the exact
    // sequence of events.
    shell::Result<void> emit(const std::string& event, const json& payload) override {
        emitted.push_back({event, payload});
        return {};
    }

    // When set, this text becomes the error message of register_logger. The failing-logger test
    // expects the same text back from setup_application.
    std::optional<std::string> logger_failure;
    std::optional<shell::LogConfig> logger;
    std::optional<shell::MenuBar> menu;
    std::function<void(shell::AppHandle&, const shell::MenuEvent&)> menu_listener;
    std::vector<Emitted> emitted;

private:
    shell::AppContext context_;
};

// taken holds invoke_app_command's return value, which says whether the name was recognised.
// replies counts callback calls, so a missing or doubled answer shows up.
struct CommandOutcome {
    bool taken{false};
    int replies{0};
    std::string answer;  // the JSON text, or "!" and the error text
};

// A fresh HostWindows per call keeps state from carrying between cases. The window label defaults
// to "main".
CommandOutcome run_command(const std::string& name, json args, const std::string& window = "main") {
    nimbrel::HostWindows windows;
    CommandOutcome outcome;
    const shell::CommandRequest request{name, std::move(args), {}, window};
    // outcome is read as soon as the call returns, so only answers given before then are counted.
    outcome.taken = nimbrel::invoke_app_command(windows, request, [&](shell::Result<shell::CommandAnswer> answer) {
        ++outcome.replies;
        // dump() turns a null answer into the text "null". The "!" prefix keeps error texts apart
        // from any JSON text.
        outcome.answer = answer ? answer.value().value.dump() : "!" + answer.error().message;
    });
    return outcome;
}

// The cases cover both commands with a valid boolean, a missing key and a wrong type. The last
// case has an empty window label: the command is still taken and answered, but with an error
// rather than null.
TEST(AppCommands, AnswerOnceWithNullOrTheArgumentError) {
    const struct {
        const char* command;
        json args;
        const char* window;
        const char* answer;
    } cases[] = {
        {"set_menu_hidden", {{"hidden", true}}, "main", "null"},
        {"set_menu_hidden", {{"hidden", false}}, "main", "null"},
        {"set_menu_hidden", json::object(), "main", "!command set_menu_hidden missing required key hidden"},
        {"set_menu_hidden", {{"hidden", "yes"}}, "main",
         "!invalid args `hidden` for command `set_menu_hidden`: [json.exception.type_error.302] type must be boolean, "
         "but is string"},
        {"set_traffic_lights_hidden", {{"hidden", true}}, "main", "null"},
        {"set_traffic_lights_hidden", json::object(), "main",
         "!command set_traffic_lights_hidden missing required key hidden"},
        {"set_traffic_lights_hidden", {{"hidden", true}}, "", "!current webview is not a WebviewWindow"},
    };
    // Every case must be taken and answered exactly once, whether it succeeds or fails.
    for (const auto& c : cases) {
        const auto outcome = run_command(c.command, c.args, c.window);
        EXPECT_TRUE(outcome.taken) << c.command << " " << c.args;
        EXPECT_EQ(outcome.replies, 1) << c.command << " " << c.args;
        EXPECT_EQ(outcome.answer, c.answer) << c.command << " " << c.args;
    }
}

// The declined names are a case variant, a plugin-style name, an unknown name and an empty name.
// For each, taken is false and the callback never runs.
TEST(AppCommands, DeclineEveryOtherNameWithoutAnswering) {
    for (const auto* name : {"no_such_command", "Set_menu_hidden", "plugin:window|close", ""}) {
        const auto outcome = run_command(name, {{"hidden", true}});
        EXPECT_FALSE(outcome.taken) << name;
        EXPECT_EQ(outcome.replies, 0) << name;
    }
}

// One line per item: "text|id|accelerator", "---" for a separator, "<predefined n>" otherwise.
std::vector<std::string> describe(const shell::Submenu& submenu) {
    // The title line comes first, so comparing whole vectors also checks each submenu's title and
    // the submenus' order.
    std::vector<std::string> lines{submenu.title + ":"};
    for (const auto& item : submenu.items) {
        switch (item.kind) {
            case shell::MenuItem::Kind::separator: lines.push_back("---"); break;
            case shell::MenuItem::Kind::custom:
                // None of the expected lines carries " (disabled)", so the test also requires
                // every custom item to be enabled.
                lines.push_back(item.text + "|" + item.id + "|" + item.accelerator + (item.enabled ? "" : " (disabled)"));
                break;
            case shell::MenuItem::Kind::predefined:
                // The predefined item's text is appended after the tag. Every expected predefined
                // line except About therefore requires empty text.
                lines.push_back("<predefined " + std::to_string(static_cast<int>(item.predefined)) + ">" + item.text);
                break;
        }
    }
    return lines;
}

// This builds the same tag as describe but with no text, for predefined items expected to have
// none.
std::string predefined(shell::PredefinedItem item) {
    return "<predefined " + std::to_string(static_cast<int>(item)) + ">";
}

TEST(SetupHook, LogsAtInfoAndInstallsTheFiveSubmenusInOrder) {
    RecordingHandle handle;
    ASSERT_TRUE(nimbrel::setup_application(handle).ok());
    ASSERT_TRUE(handle.logger.has_value());
    EXPECT_EQ(handle.logger->level_filter, shell::LogLevel::info);
    EXPECT_EQ(handle.logger->file_name, "");  // the product name with ".log"
    ASSERT_TRUE(handle.menu.has_value());
    ASSERT_TRUE(handle.menu_listener);

    using P = shell::PredefinedItem;
    // Each inner vector is one submenu. The Help items have empty accelerators, hence their
    // trailing "|".
    const std::vector<std::vector<std::string>> expected{
        {"File:", "New Entry|new-entry|CmdOrCtrl+N", "---", "Settings\u2026|settings|CmdOrCtrl+,", "---",
         predefined(P::quit)},
        {"Edit:", predefined(P::undo), predefined(P::redo), "---", predefined(P::cut), predefined(P::copy),
         predefined(P::paste), predefined(P::select_all)},
        {"Go:", "Reflect|go-reflect|CmdOrCtrl+1", "Timeline|go-timeline|CmdOrCtrl+2", "Nimbrel|go-nimbrel|CmdOrCtrl+3"},
        {"Window:", predefined(P::minimize), "---", predefined(P::close_window)},
        {"Help:", "Nimbrel User Guide|help-guide|", "Email Support|help-support|", "---",
         "Check for Updates\u2026|check-updates|", "---", predefined(P::about) + "About Nimbrel"},
    };
    // The size is checked first so the indexed loop cannot read past the installed submenus.
    ASSERT_EQ(handle.menu->submenus.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(describe(handle.menu->submenus[i]), expected[i]);

    // The last item of the last submenu is About. Its about name and version must match the
    // handle's identity.
    const auto& about = handle.menu->submenus.back().items.back();
    EXPECT_EQ(about.about.name, "Nimbrel");
    EXPECT_EQ(about.about.version, "1.0.10");
}

// The logger's error message comes back unchanged, and neither the menu nor the listener is set.
// So the hook stops at the logging step.
TEST(SetupHook, ALoggerThatCannotStartEndsTheHookWithNoMenu) {
    RecordingHandle handle;
    handle.logger_failure = "failed to create the log folder";
    const auto outcome = nimbrel::setup_application(handle);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "failed to create the log folder");
    EXPECT_FALSE(handle.menu.has_value());
    EXPECT_FALSE(handle.menu_listener);
}

TEST(MenuForwarding, SendsTheApplicationsOwnIdsOnceAndNothingElse) {
    RecordingHandle handle;
    const std::vector<std::string> forwarded{"new-entry",  "settings",   "go-reflect",   "go-timeline",
                                             "go-nimbrel", "help-guide", "help-support", "check-updates"};
    // Each MenuEvent is built from the id alone and passed straight to forward_menu_event, with no
    // listener in between.
    for (const auto& id : forwarded) nimbrel::forward_menu_event(handle, {id});
    // Case differences, prefixes and the generated ids of predefined items are not forwarded.
    for (const auto* id : {"Settings", "NEW-ENTRY", "new-entr", "new-entry ", "", "predefined-about-1"})
        nimbrel::forward_menu_event(handle, {id});

    // Only the eight application ids reach emit, so the count must equal forwarded.size(), and the
    // events follow call order.
    ASSERT_EQ(handle.emitted.size(), forwarded.size());
    for (std::size_t i = 0; i < forwarded.size(); ++i) {
        EXPECT_EQ(handle.emitted[i].event, "nimbrel:menu");
        EXPECT_EQ(handle.emitted[i].payload, json(forwarded[i]));
        // The serialized payload must be just the quoted id, which rules out wrapping it in an
        // object or array.
        EXPECT_EQ(handle.emitted[i].payload.dump(), "\"" + forwarded[i] + "\"");
    }
}

}  // namespace
