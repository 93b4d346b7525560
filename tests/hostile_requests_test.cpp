// Requests no interface of ours sends, as a page could send them all the same: through the
// bridge's request parsing, the permission check and the real services over a real folder. Each
// is refused with a clear error, at once, and the program goes on.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/permission_table.h"
#include "shell/core/bounded_json.h"
#include "shell/core/fs_service.h"
#include "shell/core/opener_service.h"
#include "shell/gtk/bridge_request.h"
#include "support/fakes.h"
#include "support/temporary_folder.h"

namespace {

using nlohmann::json;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string escaped(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else
            out += "%" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    }
    return out;
}

class HostileRequests : public testing::Test {
protected:
    void SetUp() override {
        shell::AppContext context;
        context.windows.push_back({.label = "main", .url = "index.html", .title = "Nimbrel"});
        context.permissions = config::permission_table();
        auto built = shell::Builder().opener({}).file_system().settings_store().build(
            std::move(context), {folder / "config", folder / "data", folder / "data/logs"}, native);
        ASSERT_TRUE(built.ok()) << built.error().message;
        application = std::move(built).value();
        root = folder / "root";
        std::filesystem::create_directories(root);
    }

    // The answer to one request as the bridge receives it: a JSON body, or raw bytes with the
    // arguments in the address.
    shell::Result<shell::CommandAnswer> send(const std::string& key, const std::string& body,
                                             const std::string* bytes = nullptr) {
        std::string address = "ipc://localhost/" + escaped(key);
        if (bytes) address += "?args=" + escaped(body);
        auto request = shell::gtk::parse_command_request(
            address, bytes ? "application/octet-stream" : "application/json", bytes ? *bytes : body, "main");
        if (!request) return request.error();
        std::promise<shell::Result<shell::CommandAnswer>> answer;
        auto future = answer.get_future();
        application->dispatch(std::move(request).value(), [&answer](shell::Result<shell::CommandAnswer> result) {
            answer.set_value(std::move(result));
        });
        // Nothing here may wait on the file it names.
        if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            return shell::make_error("(no answer)");
        return future.get();
    }

    test::TemporaryFolder folder;
    test::FakeNativeServices native;
    std::unique_ptr<shell::Application> application;
    std::string root;
};

TEST_F(HostileRequests, AreRefusedWithAClearError) {
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
    const std::string too_large = root + "/too-large.bin";
    test::write_file(too_large, "");
    ASSERT_EQ(::truncate(too_large.c_str(), static_cast<off_t>(shell::max_read_bytes) + 1), 0);
    const std::string long_path = root + "/" + std::string(150'000, 'a');
    const std::string longest_path = root + std::string(4095 - root.size(), '/');
    const std::string long_name = root + "/" + std::string(256, 'n') + ".md";
    const std::string long_url = "https://example.org/" + std::string(300'000, 'x');
    const std::string longest_url = "https://example.org/" + std::string(shell::max_url_length - 20, 'x');

    struct Case {
        std::string key;
        json args;          // sent as the body, or in the address when `bytes` is given
        std::string error;  // the start of the error text; empty when the request is answered
        std::optional<std::string> bytes = std::nullopt;
    };
    const std::vector<Case> cases{
        // A NUL byte would end the name the system reads.
        {"plugin:fs|write_text_file",
         {{"path", root + "/x.md" + std::string(1, '\0') + ".png"}},
         "path must not contain a NUL byte: " + root + "/x.md\\0.png",
         "text"},
        {"plugin:fs|exists",
         {{"path", "/etc/hostname" + std::string(1, '\0') + ".md"}},
         "path must not contain a NUL byte: /etc/hostname\\0.md"},
        // Paths and names over the system's limits; the longest path it takes is still tried.
        {"plugin:fs|read_file", {{"path", long_path}}, "path is longer than the system allows (4095 bytes): " + root},
        {"plugin:fs|mkdir",
         {{"path", long_path}, {"options", {{"recursive", true}}}},
         "path is longer than the system"},
        {"plugin:fs|read_file",
         {{"path", long_name}},
         "a name in the path is longer than the system allows (255 bytes)"},
        {"plugin:fs|exists", {{"path", longest_path}}, ""},
        // Only regular files are read and written, and no more than one read's worth.
        {"plugin:fs|read_file",
         {{"path", root + "/fifo"}},
         "failed to read file " + root + "/fifo: a FIFO, not a regular file"},
        {"plugin:fs|write_file",
         {{"path", root + "/fifo"}},
         "failed to write file " + root + "/fifo: a FIFO, not a regular file",
         "x"},
        {"plugin:fs|read_file",
         {{"path", "/dev/zero"}},
         "failed to read file /dev/zero: a character device, not a regular file"},
        {"plugin:fs|write_file", {{"path", "/dev/null"}}, "failed to write file /dev/null: a character device", "x"},
        {"plugin:fs|read_file",
         {{"path", too_large}},
         "failed to read file " + too_large + ": larger than " + std::to_string(shell::max_read_bytes) + " bytes"},
        // Addresses beyond the opener's bound.
        {"plugin:opener|open_url", {{"url", long_url}}, "url is longer than 32768 bytes, the most the opener hands on"},
        {"plugin:opener|open_url", {{"url", longest_url}}, ""},
        // Numbers no resource or listener id can be.
        {"plugin:store|get",
         {{"rid", -1}, {"key", "k"}},
         "invalid args `rid` for command `get`: expected a whole number from 0 to 4294967295, got -1"},
        {"plugin:store|get",
         {{"rid", 1e300}, {"key", "k"}},
         "invalid args `rid` for command `get`: expected a whole number"},
        {"plugin:store|get", {{"rid", 4294967296}, {"key", "k"}}, "invalid args `rid` for command `get`: expected"},
        {"plugin:store|get", {{"rid", 1.5}, {"key", "k"}}, "invalid args `rid` for command `get`: expected"},
        {"plugin:event|unlisten", {{"event", "e"}, {"eventId", 1e20}}, "invalid args `eventId` for command `unlisten`"},
        {"plugin:resources|close", {{"rid", -5}}, "invalid args `rid` for command `close`"},
        {"plugin:store|load",
         {{"path", "s.json"}, {"options", {{"autoSave", 18446744073709551615u}}}},
         "invalid args `options` for command `load`: autoSave must be a boolean or a number of milliseconds up to"},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const auto answer = send(c.key, c.args.dump(), c.bytes ? &*c.bytes : nullptr);
        const auto label = c.key + " " + c.args.dump().substr(0, 120);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << label;
        if (c.error.empty()) {
            EXPECT_TRUE(answer.ok()) << label << ": " << answer.error().message;
        } else {
            ASSERT_FALSE(answer.ok()) << label;
            EXPECT_TRUE(answer.error().message.starts_with(c.error)) << label << ": " << answer.error().message;
            EXPECT_LT(answer.error().message.size(), 1000u) << label;
        }
    }
    // The NUL byte wrote nothing under a cut name.
    EXPECT_FALSE(std::filesystem::exists(root + "/x.md"));
}

TEST_F(HostileRequests, DeepJsonIsRefusedBeforeItIsParsed) {
    const std::string limit = std::to_string(shell::max_json_depth);
    const auto refused = "the command's arguments are nested deeper than " + limit + " levels";
    // The body's own object is the first level.
    struct Case {
        std::string key;
        std::string body;
        std::string error;
    };
    const std::vector<Case> cases{
        {"plugin:event|emit", R"({"event":"e","payload":)" + nested(200'000) + "}", refused},
        {"plugin:store|set", R"({"rid":1,"key":"k","value":)" + nested(10'000) + "}", refused},
        {"plugin:store|set", R"({"rid":1,"key":"k","value":)" + nested(shell::max_json_depth) + "}", refused},
        {"plugin:store|set", R"({"rid":1,"key":"k","value":)" + nested(shell::max_json_depth - 1) + "}", ""},
        // Brackets inside strings are text.
        {"plugin:store|set", R"({"rid":1,"key":"k","value":")" + std::string(1000, '[') + R"("})", ""},
        {"plugin:event|emit", std::string(300'000, '{'), refused},
    };
    ASSERT_EQ(send("plugin:store|load", R"({"path":"s.json","options":{"autoSave":false}})").value().value, 1);
    for (const auto& c : cases) {
        const auto answer = send(c.key, c.body);
        const auto label = c.key + " " + c.body.substr(0, 60);
        if (c.error.empty()) {
            EXPECT_TRUE(answer.ok()) << label << ": " << answer.error().message;
        } else {
            ASSERT_FALSE(answer.ok()) << label;
            EXPECT_EQ(answer.error().message, c.error) << label;
        }
    }
}

// A store file nested past the bound is damaged, like one that is no JSON at all: the store
// starts empty rather than reading it.
TEST_F(HostileRequests, AStoreFileNestedTooDeepLoadsEmpty) {
    test::write_file(folder / "config/s.json", R"({"rootPath":"/j","deep":)" + nested(50'000) + "}");
    const auto rid = send("plugin:store|load", R"({"path":"s.json"})");
    ASSERT_TRUE(rid.ok()) << rid.error().message;
    const auto got = send("plugin:store|get", R"({"rid":)" + rid.value().value.dump() + R"(,"key":"rootPath"})");
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(got.value().value, json::parse(R"([null,false])"));
}

}  // namespace
