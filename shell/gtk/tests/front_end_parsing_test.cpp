/*
 * Tests the pure parsing and encoding the GTK shell relies on. These cover accelerator text turned
 * into a key and modifiers, menu labels stripped of mnemonic marks, and bridge requests read from
 * ipc addresses with JSON or byte bodies. They also cover command answers encoded as responses and
 * the script that emits an event into the page. The tests check outputs only, and use tables of
 * cases where the inputs share a shape.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/gtk/accelerator.h"
#include "shell/gtk/bridge_request.h"
#include "shell/gtk/bridge_script.h"
#include "shell/gtk/menu_bar.h"

namespace shell::gtk {
namespace {

constexpr auto kCtrl = GDK_CONTROL_MASK;

TEST(Accelerators, ReadTheMenuModelsNotation) {
    struct Case {
        const char* text;
        std::optional<Accelerator> expected;
    };
    // CmdOrCtrl maps to Control and a letter to its lowercase keyval; a '+' after the separator is
    // the key itself; empty text, a trailing '+', an unknown modifier or an unknown key name all
    // give nullopt.
    const Case cases[] = {
        {"CmdOrCtrl+N", Accelerator{GDK_KEY_n, kCtrl}},
        {"CmdOrCtrl+,", Accelerator{GDK_KEY_comma, kCtrl}},
        {"CmdOrCtrl+1", Accelerator{GDK_KEY_1, kCtrl}},
        {"CmdOrCtrl++", Accelerator{GDK_KEY_plus, kCtrl}},
        {"Ctrl+Shift+Z", Accelerator{GDK_KEY_z, static_cast<GdkModifierType>(kCtrl | GDK_SHIFT_MASK)}},
        {"Alt+F4", Accelerator{GDK_KEY_F4, GDK_MOD1_MASK}},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Hyper+N", std::nullopt},
        {"Ctrl+NoSuchKey", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_accelerator(c.text), c.expected) << c.text;
}

TEST(Accelerators, MatchAKeyPressWhateverTheLockKeys) {
    GdkEventKey press{};
    press.keyval = GDK_KEY_N;
    // An uppercase N with Num Lock and Caps Lock held must still equal the parsed lowercase n with
    // Control, so both the lock bits and the letter case are ignored.
    press.state = static_cast<GdkModifierType>(kCtrl | GDK_MOD2_MASK | GDK_LOCK_MASK);  // Num Lock, Caps Lock
    EXPECT_EQ(accelerator_of(press), parse_accelerator("CmdOrCtrl+N"));
}

TEST(MenuTexts, DropMnemonicMarks) {
    EXPECT_EQ(without_mnemonic_marks("Cu&t"), "Cut");
    EXPECT_EQ(without_mnemonic_marks("Select &All"), "Select All");
    // A doubled ampersand stands for one literal ampersand.
    EXPECT_EQ(without_mnemonic_marks("Salt && Pepper"), "Salt & Pepper");
}

TEST(BridgeRequests, CarryJsonArgumentsInTheBody) {
    // The path is percent-encoded: %3A is ':' and %7C is '|', which gives the command key
    // plugin:fs|read_file.
    auto request = parse_command_request("ipc://localhost/plugin%3Afs%7Cread_file", "application/json",
                                         R"({"path":"/home/a b/é.md"})", "main");
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(request.value().key, "plugin:fs|read_file");
    EXPECT_EQ(request.value().args, nlohmann::json({{"path", "/home/a b/é.md"}}));
    EXPECT_EQ(request.value().window_label, "main");
    EXPECT_TRUE(request.value().bytes.empty());

    // An empty JSON body yields an empty object, not null.
    auto bare = parse_command_request("ipc://localhost/set_menu_hidden", "application/json", "", "main");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare.value().args, nlohmann::json::object());
}

TEST(BridgeRequests, CarryBytesInTheBodyAndArgumentsInTheQuery) {
    const std::string bytes("\0\xff\x10", 3);
    // With an octet-stream body the arguments travel percent-encoded in the args query parameter,
    // and the body is kept byte for byte, including its NUL.
    auto request = parse_command_request(
        "ipc://localhost/plugin%3Afs%7Cwrite_file?args=%7B%22path%22%3A%22%2Fj%2Fa%26b.md%22%7D",
        "application/octet-stream", bytes, "main");
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(request.value().key, "plugin:fs|write_file");
    EXPECT_EQ(request.value().args, nlohmann::json({{"path", "/j/a&b.md"}}));
    EXPECT_EQ(request.value().bytes, bytes);
}

TEST(BridgeRequests, RefuseWhatTheyCannotRead) {
    const struct {
        const char* uri;
        const char* content_type;
        const char* body;
    } cases[] = {
        {"ipc://localhost/", "application/json", "{}"},
        {"ipc://elsewhere/plugin%3Afs%7Cexists", "application/json", "{}"},
        {"ipc://localhost/plugin%3Afs%7Cexists", "application/json", "{path:"},
        {"ipc://localhost/plugin%3Afs%7Cwrite_file?args=%7Bbroken", "application/octet-stream", "bytes"},
    };
    // Each case is rejected: a path with no command, a host other than localhost, a JSON body that
    // does not parse, and query args that do not parse.
    for (const auto& c : cases)
        EXPECT_FALSE(parse_command_request(c.uri, c.content_type, c.body, "main")) << c.uri << " " << c.body;
}

TEST(BridgeAnswers, TellJsonBytesAndErrorsApart) {
    const auto json = encode_answer(CommandAnswer::json({{"isFile", true}}));
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.content_type, "application/json");
    EXPECT_EQ(json.body, R"({"isFile":true})");

    EXPECT_EQ(encode_answer(CommandAnswer::null()).body, "null");

    const auto bytes = encode_answer(CommandAnswer::raw(std::string("\0a", 2)));
    EXPECT_EQ(bytes.content_type, "application/octet-stream");
    EXPECT_EQ(bytes.body, std::string("\0a", 2));

    // A failure becomes status 400 with its message unchanged as plain text.
    const auto error = encode_answer(make_error("Command plugin:window|close not allowed by ACL"));
    EXPECT_EQ(error.status, 400);
    EXPECT_EQ(error.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(error.body, "Command plugin:window|close not allowed by ACL");

    // The kind rides beside the unchanged text; success carries none.
    EXPECT_EQ(error.error_kind, "other");
    EXPECT_EQ(
        encode_answer(make_error("failed to remove /x: No such file or directory", ErrorKind::not_found)).error_kind,
        "not_found");
    EXPECT_EQ(json.error_kind, "");
}

TEST(BridgeAnswers, SurviveNamesThatAreNotUtf8) {
    // A folder may hold a file whose name is not valid UTF-8; listing it must still answer.
    const auto listing = encode_answer(CommandAnswer::json(nlohmann::json::array({{{"name", "bad\xff.md"}}})));
    EXPECT_EQ(listing.status, 200);
    // The test checks only that the readable part survives, not how the invalid byte is written.
    EXPECT_NE(listing.body.find("bad"), std::string::npos);
}

// The payload is JSON-encoded first and that text becomes a quoted argument, so "new-entry"
// arrives as the string \"new-entry\". The call is guarded by a typeof test in case the page has
// not yet defined the emitter.
TEST(Events, ReachThePageAsStringLiterals) {
    EXPECT_EQ(emit_call("nimbrel:menu", "new-entry"),
              R"(typeof window.__nimbrelEmit === "function" && window.__nimbrelEmit("nimbrel:menu", "\"new-entry\"");)");
    // Quotes, a closing script tag, a backslash and a newline must all be escaped, so no raw
    // newline may appear in the script.
    const auto tricky = emit_call("e", {{"text", "</script>\"'\n\\"}});
    EXPECT_EQ(tricky.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace shell::gtk
