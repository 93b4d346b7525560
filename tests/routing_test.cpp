// How commands reach their handlers: the application's own commands, the permission check, the
// services that answer platform commands, and the argument errors they give.
#include <gtest/gtest.h>

#include "config/permission_table.h"
#include "shell/core/link_click_script.h"
#include "support/fakes.h"
#include "support/temporary_folder.h"

namespace {

using nlohmann::json;

// The host's window command as the host writes it: reads its argument, answers null.
bool menu_command(const shell::CommandRequest& request, const shell::Reply& reply, std::vector<bool>& changes) {
    // Returning false without a reply means this handler does not take the key. Declined keys end
    // as "command ... not found", as ADeclinedApplicationCommandIsUnknown expects.
    if (request.key != "set_menu_hidden") return false;
    auto hidden = shell::required_arg<bool>(request, "hidden");
    // An argument error still counts as handled: the error is sent as the reply and true is
    // returned.
    if (!hidden) {
        reply(hidden.error());
        return true;
    }
    // Only calls that passed the argument check are recorded here, in call order, which the tests
    // compare against menu_changes.
    changes.push_back(hidden.value());
    reply(shell::CommandAnswer::null());
    return true;
}

// The shell with no service registered but its own, over the product's permission table.
std::unique_ptr<shell::Application> bare_application(const test::TemporaryFolder& folder,
                                                     test::FakeNativeServices& native) {
    // Only the permission table is set: no identity, no window and no optional service. Platform
    // commands of the left-out services therefore answer "plugin ... not found".
    shell::AppContext context;
    context.permissions = config::permission_table();
    // All three folders the builder takes, given in SetUp as config, data and logs, are the
    // temporary folder here.
    auto application = shell::Builder().build(std::move(context), {folder.path(), folder.path(), folder.path()}, native);
    EXPECT_TRUE(application.ok());
    // On failure, a failed expectation is already recorded and null is returned, so callers
    // ASSERT_NE against nullptr before using the result.
    return application.ok() ? std::move(application).value() : nullptr;
}

// The fixture builds a full application with one "main" window, the product table, the menu
// handler and the opener, file system, dialog, store and window-state services. application is
// declared last, so it is destroyed first, while the folder and native fakes it was built over
// still exist.
class Routing : public testing::Test {
protected:
    void SetUp() override {
        shell::AppContext context;
        context.identity = {"Nimbrel", "1.0.10", "com.pellaborough.nimbrel", "journal"};
        context.windows.push_back({.label = "main", .url = "index.html", .title = "Nimbrel"});
        context.permissions = config::permission_table();
        auto built = shell::Builder()
                         .opener({.open_links_on_click = true})
                         .invoke_handler([this](const shell::CommandRequest& request, const shell::Reply& reply) {
                             return menu_command(request, reply, menu_changes);
                         })
                         .file_system()
                         .dialog()
                         .settings_store()
                         .window_state({})
                         .build(std::move(context), {folder / "config", folder / "data", folder / "data/logs"}, native);
        // The streamed message is evaluated only if the assertion fails, so error() is read only
        // for a failed build.
        ASSERT_TRUE(built.ok()) << built.error().message;
        application = std::move(built).value();
    }

    // Any success maps to "(answered)", so a test can compare error texts directly and still catch
    // a call that succeeded when it should not have.
    std::string error_of(const std::string& key, json args = json::object(), const std::string& window = "main") {
        auto answer = test::call(*application, key, std::move(args), {}, window);
        return answer.ok() ? "(answered)" : answer.error().message;
    }
    // After a failed call, the failure is recorded and a null json is returned, so the rest of the
    // test goes on running.
    json value_of(const std::string& key, json args = json::object()) {
        auto answer = test::call(*application, key, std::move(args));
        EXPECT_TRUE(answer.ok()) << key << ": " << answer.error().message;
        return answer.ok() ? answer.value().value : json();
    }

    test::TemporaryFolder folder;
    test::FakeNativeServices native;
    std::vector<bool> menu_changes;
    std::unique_ptr<shell::Application> application;
};

TEST_F(Routing, ApplicationCommandsBypassTheTableAndReadTheirArguments) {
    // The same value sent twice is recorded twice; the handler does not skip repeats.
    EXPECT_EQ(value_of("set_menu_hidden", {{"hidden", true}}), nullptr);
    EXPECT_EQ(value_of("set_menu_hidden", {{"hidden", true}}), nullptr);
    // Neither failed call leaves a record, which is why menu_changes ends as true, true, false.
    EXPECT_EQ(error_of("set_menu_hidden"), "command set_menu_hidden missing required key hidden");
    EXPECT_EQ(error_of("set_menu_hidden", {{"hidden", "yes"}}),
              "invalid args `hidden` for command `set_menu_hidden`: [json.exception.type_error.302] type must be "
              "boolean, but is string");
    EXPECT_EQ(value_of("set_menu_hidden", {{"hidden", false}}), nullptr);
    EXPECT_EQ(menu_changes, (std::vector<bool>{true, true, false}));
}

TEST_F(Routing, ADeclinedApplicationCommandIsUnknown) {
    // Without a "|" part, "plugin:fs" gets the same unknown-command text as a plain name, not the
    // "plugin fs not found" text that a left-out service gives.
    EXPECT_EQ(error_of("no_such_command"), "command no_such_command not found");
    EXPECT_EQ(error_of("plugin:fs"), "command plugin:fs not found");
}

TEST_F(Routing, PlatformCommandsOutsideTheTableAreRefused) {
    // Ungranted window commands, a key of a service with no grant at all (shell) and an ungranted
    // command of a registered service (fs copy_file) all get the ACL text. So the table check
    // comes before any service lookup.
    for (const auto* key : {"plugin:window|set_size", "plugin:window|set_position", "plugin:window|show",
                            "plugin:window|hide", "plugin:window|set_focus", "plugin:window|close",
                            "plugin:window|start_dragging", "plugin:shell|execute", "plugin:fs|copy_file"})
        EXPECT_EQ(error_of(key), "Command " + std::string(key) + " not allowed by ACL");
    // Every grant names the window "main".
    EXPECT_EQ(error_of("plugin:fs|exists", {{"path", "/"}}, "other"), "Command plugin:fs|exists not allowed by ACL");
}

TEST_F(Routing, GrantedCommandsWithoutAnImplementationSaySo) {
    // These keys pass the table, but no implementation exists for them. Their text differs from
    // the "plugin ... not found" text of a service that was left out of the builder.
    EXPECT_EQ(error_of("plugin:window|inner_size"), "Command plugin:window|inner_size is not supported by this shell");
    EXPECT_EQ(error_of("plugin:tray|new"), "Command plugin:tray|new is not supported by this shell");
}

TEST(Builder, ServicesLeftOutAreNotFound) {
    test::TemporaryFolder folder;
    test::FakeNativeServices native;
    const auto application = bare_application(folder, native);
    ASSERT_NE(application, nullptr);
    // The table grants every one of these keys, so each failure comes from the missing service
    // rather than the ACL. By contrast, path commands still answer in a bare application (see
    // PathCommands).
    const std::pair<const char*, const char*> cases[]{{"plugin:fs|exists", "plugin fs not found"},
                                                      {"plugin:dialog|open", "plugin dialog not found"},
                                                      {"plugin:store|load", "plugin store not found"},
                                                      {"plugin:opener|open_url", "plugin opener not found"},
                                                      {"plugin:window-state|filename", "plugin window-state not found"}};
    for (const auto& [key, error] : cases) {
        const auto answer = test::call(*application, key, {{"path", "/"}});
        ASSERT_FALSE(answer.ok()) << key;
        EXPECT_EQ(answer.error().message, error) << key;
    }
}

TEST_F(Routing, OpenerAdmitsOnlyMailTelephoneAndWebAddresses) {
    // Each admitted URL answers null and is passed to the native opener. Refused URLs never reach
    // it, so opened_urls ends with exactly the four admitted URLs, in call order.
    for (const auto* url : {"mailto:help@example.org", "tel:+15551234", "http://example.org/a?b", "https://example.org/"})
        EXPECT_EQ(value_of("plugin:opener|open_url", {{"url", url}}), nullptr) << url;
    // "HTTPS-ish:x" has a lookalike scheme and is still refused. The refusal text repeats the URL
    // exactly as it was given.
    for (const auto* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", "HTTPS-ish:x"})
        EXPECT_EQ(error_of("plugin:opener|open_url", {{"url", url}}),
                  "url not allowed by the opener scope: " + std::string(url));
    EXPECT_EQ(native.opened_urls, (std::vector<std::string>{"mailto:help@example.org", "tel:+15551234",
                                                            "http://example.org/a?b", "https://example.org/"}));
    // The missing-argument text names the command without its "plugin:opener|" prefix.
    EXPECT_EQ(error_of("plugin:opener|open_url"), "command open_url missing required key url");
}

TEST_F(Routing, LinkClicksAreHandedToTheOpenerByAnInjectedScript) {
    ASSERT_EQ(application->page_scripts().size(), 1u);
    EXPECT_EQ(application->page_scripts()[0], shell::link_click_script);
}

TEST_F(Routing, FolderDialogAnswersThePickedPathOrNothing) {
    // native.picked is what the fake folder dialog returns. Resetting it makes the dialog return
    // nothing, which answers null.
    native.picked = "/home/ada/Journal";
    EXPECT_EQ(value_of("plugin:dialog|open", {{"options", {{"directory", true}, {"multiple", false}}}}), "/home/ada/Journal");
    native.picked.reset();
    EXPECT_EQ(value_of("plugin:dialog|open", {{"options", {{"directory", true}}}}), nullptr);
    // Both requests are recorded as directory true, multiple false, even though the second call
    // left "multiple" out. A missing flag is therefore read as false.
    EXPECT_EQ(native.pick_requests, (std::vector<std::pair<bool, bool>>{{true, false}, {true, false}}));
}

TEST_F(Routing, ClipboardNamesItsFormatsAndHandsOverTheBytesOfOne) {
    // An empty clipboard answers an empty array, not an error.
    EXPECT_EQ(value_of("plugin:clipboard|available_formats"), json::array());
    // The explicit length of 10 keeps the bytes after the embedded zero byte, which the C-string
    // constructor would cut off.
    const std::string png("\x89PNG\r\n\x1a\n\0\xff", 10);
    native.clipboard = {{"image/png", png}, {"TARGETS", ""}, {"text/uri-list", "file:///tmp/a.jpg\r\n"}};
    // The formats come back in byte order of their names, so "TARGETS" comes before the lowercase
    // names. A format with empty content is still listed.
    EXPECT_EQ(value_of("plugin:clipboard|available_formats"), json({"TARGETS", "image/png", "text/uri-list"}));
    const auto image = test::call(*application, "plugin:clipboard|read_format", {{"format", "image/png"}});
    ASSERT_TRUE(image.ok()) << image.error().message;
    // is_bytes marks the answer as raw data, and data must equal all ten bytes unchanged.
    EXPECT_TRUE(image.value().is_bytes);
    EXPECT_EQ(image.value().data, png);
    // A format the clipboard does not offer is no error: the owner may have changed meanwhile.
    EXPECT_EQ(value_of("plugin:clipboard|read_format", {{"format", "image/jpeg"}}), nullptr);
    EXPECT_EQ(error_of("plugin:clipboard|read_format"), "command read_format missing required key format");
    // Empty names and 257-byte names get the same range text. A name containing a control
    // character gets a separate text that quotes it with the line feed escaped.
    EXPECT_EQ(error_of("plugin:clipboard|read_format", {{"format", ""}}),
              "format must be a clipboard format name of 1 to 256 bytes");
    EXPECT_EQ(error_of("plugin:clipboard|read_format", {{"format", std::string(257, 'a')}}),
              "format must be a clipboard format name of 1 to 256 bytes");
    EXPECT_EQ(error_of("plugin:clipboard|read_format", {{"format", "image/png\nx"}}),
              "format must be a clipboard format name, not \"image/png\\nx\"");
    // Only the window the table names may read the clipboard.
    EXPECT_NE(error_of("plugin:clipboard|read_format", {{"format", "image/png"}}, "other"), "(answered)");
}

TEST_F(Routing, EventsAreRecordedAndEmittedToTheWebViews) {
    // Two listens to one event with different handlers get distinct ids, and unlisten takes an id
    // back.
    const auto first = value_of("plugin:event|listen", {{"event", "nimbrel:menu"}, {"handler", 7}});
    const auto second = value_of("plugin:event|listen", {{"event", "nimbrel:menu"}, {"handler", 8}});
    EXPECT_NE(first, second);
    EXPECT_EQ(value_of("plugin:event|unlisten", {{"event", "nimbrel:menu"}, {"eventId", first}}), nullptr);
    EXPECT_EQ(value_of("plugin:event|emit", {{"event", "nimbrel:ping"}, {"payload", {{"n", 1}}}}), nullptr);
    EXPECT_EQ(value_of("plugin:event|emit_to", {{"target", "main"}, {"event", "nimbrel:ping"}}), nullptr);
    EXPECT_EQ(value_of("plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "nimbrel:ping"}}), nullptr);
    EXPECT_EQ(error_of("plugin:event|listen", {{"event", "bad name!"}}),
              "invalid args `event` for command `listen`: event names may hold only alphanumeric characters, `-`, "
              "`/`, `:` and `_`");
    std::lock_guard lock(native.mutex);
    // Three emits were made but only two were recorded: the emit_to "elsewhere", a label with no
    // window, sent nothing yet still answered null. The second record has a null payload because
    // that emit_to gave none.
    ASSERT_EQ(native.emitted.size(), 2u);
    EXPECT_EQ(native.emitted[0].event, "nimbrel:ping");
    EXPECT_EQ(native.emitted[0].payload, json({{"n", 1}}));
    EXPECT_EQ(native.emitted[1].payload, nullptr);
}

TEST_F(Routing, AppCommandsTellTheIdentity) {
    // In this setup, shell_version answers the same text as version.
    EXPECT_EQ(value_of("plugin:app|name"), "Nimbrel");
    EXPECT_EQ(value_of("plugin:app|version"), "1.0.10");
    EXPECT_EQ(value_of("plugin:app|shell_version"), "1.0.10");
    EXPECT_EQ(value_of("plugin:app|identifier"), "com.pellaborough.nimbrel");
}

TEST_F(Routing, StoresAreSharedByFileAndClosedByResourceId) {
    const json load = {{"path", "nimbrel.json"}, {"options", {{"autoSave", true}, {"defaults", json::object()}}}};
    // Loading the same path again hands back the same resource id instead of a new one.
    const auto rid = value_of("plugin:store|load", load);
    EXPECT_EQ(value_of("plugin:store|load", load), rid);
    EXPECT_EQ(value_of("plugin:store|set", {{"rid", rid}, {"key", "rootPath"}, {"value", "/j"}}), nullptr);
    EXPECT_EQ(value_of("plugin:store|save", {{"rid", rid}}), nullptr);
    // The file lands under the config folder given to the builder, as pretty JSON with no final
    // line feed.
    EXPECT_EQ(test::read_file(folder / "config/nimbrel.json"), "{\n  \"rootPath\": \"/j\"\n}");
    EXPECT_EQ(value_of("plugin:resources|close", {{"rid", rid}}), nullptr);
    // Once closed, the id is refused, and the error text shows the id as JSON.
    EXPECT_EQ(error_of("plugin:store|get", {{"rid", rid}, {"key", "rootPath"}}),
              "resource id " + rid.dump() + " is invalid");
    // Reopened after closing: the same store, not the file read again.
    const auto reopened = value_of("plugin:store|load", load);
    // get answers a two-element array: the value, then whether the key exists.
    EXPECT_EQ(value_of("plugin:store|get", {{"rid", reopened}, {"key", "rootPath"}}), json::parse(R"(["/j", true])"));
    std::lock_guard lock(native.mutex);
    // Of all the calls above, only the set produced an event; the loads, the save and the close
    // emitted nothing.
    ASSERT_EQ(native.emitted.size(), 1u);
    EXPECT_EQ(native.emitted[0].event, "store://change");
}

TEST(PathCommands, AnswerFromThePathTextAlone) {
    test::TemporaryFolder folder;
    test::FakeNativeServices native;
    const auto application = bare_application(folder, native);
    ASSERT_NE(application, nullptr);
    struct Case {
        const char* command;
        json args;
        json expected;  // a string starting with "!" is an error text
    };
    // Every answer here is worked out from the path text alone. For example, join applies ".." so
    // the pieces give "/j/meta/index.json", basename with ext strips ".md", and extname drops the
    // dot but keeps the case. "/" has no basename or dirname.
    const std::vector<Case> cases{
        {"basename", {{"path", "/j/entries/2024/a.md"}}, "a.md"},
        {"basename", {{"path", "/j/entries/"}}, "entries"},
        {"basename", {{"path", "/j/a.md"}, {"ext", ".md"}}, "a"},
        {"basename", {{"path", "/"}}, "!Could not get path basename"},
        {"dirname", {{"path", "/j/entries/a.md"}}, "/j/entries"},
        {"dirname", {{"path", "/"}}, "!Could not get path dirname"},
        {"extname", {{"path", "/j/photo.HEIC"}}, "HEIC"},
        {"extname", {{"path", "/j/README"}}, "!Could not get path extension"},
        {"is_absolute", {{"path", "j/a"}}, false},
        {"join", {{"paths", {"/j", "entries", "..", "meta", "index.json"}}}, "/j/meta/index.json"},
        {"normalize", {{"path", "/j/./a//b/../c"}}, "/j/a/c"},
        {"resolve", {{"paths", {"/j", "x/../y"}}}, "/j/y"},
    };
    for (const auto& [command, args, expected] : cases) {
        const auto answer = test::call(*application, std::string("plugin:path|") + command, args);
        // Error rows are compared by putting "!" in front of the actual message, so each expected
        // text after "!" is the exact message.
        if (expected.is_string() && expected.get<std::string>().starts_with("!")) {
            ASSERT_FALSE(answer.ok()) << command << " " << args;
            EXPECT_EQ("!" + answer.error().message, expected) << command << " " << args;
        } else {
            ASSERT_TRUE(answer.ok()) << command << " " << args << ": " << answer.error().message;
            EXPECT_EQ(answer.value().value, expected) << command << " " << args;
        }
    }
}

}  // namespace
