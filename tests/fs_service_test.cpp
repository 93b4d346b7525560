// Runs the shared table of file-service cases against the real service, through the whole
// command path (permission check, worker pool), on a fresh folder per case.
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/permission_table.h"
#include "support/base64.h"
#include "support/fakes.h"
#include "support/temporary_folder.h"

namespace {

using nlohmann::json;

json load_cases() {
    std::ifstream in(NIMBREL_FS_CASES);
    return json::parse(in)["cases"];
}

json with_root(const json& value, const std::string& root) {
    if (value.is_string()) {
        auto text = value.get<std::string>();
        for (auto at = text.find("$ROOT"); at != std::string::npos; at = text.find("$ROOT", at + root.size()))
            text.replace(at, 5, root);
        return text;
    }
    if (value.is_array() || value.is_object()) {
        auto copy = value;
        for (auto& item : copy) item = with_root(item, root);
        return copy;
    }
    return value;
}

void run_setup_step(const json& step) {
    const auto op = step["op"].get<std::string>();
    const auto path = step["path"].get<std::string>();
    if (op == "mkdir") {
        std::filesystem::create_directories(path);
    } else if (op == "file") {
        std::ofstream out(path, std::ios::binary);
        ASSERT_TRUE(out) << path;
        out << (step.contains("text") ? step["text"].get<std::string>() : test::base64_decode(step["base64"].get<std::string>()));
    } else if (op == "mtime") {
        const auto ms = step["ms"].get<std::int64_t>();
        const timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000}, {ms / 1000, (ms % 1000) * 1'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    } else if (op == "symlink") {
        ASSERT_EQ(::symlink(step["target"].get<std::string>().c_str(), path.c_str()), 0) << path;
    } else {
        FAIL() << "unknown setup step " << op;
    }
}

void check_after(const json& check) {
    const auto path = check["path"].get<std::string>();
    const auto is = check["is"].get<std::string>();
    struct stat status {};
    const bool exists = ::lstat(path.c_str(), &status) == 0;
    if (is == "missing") {
        EXPECT_FALSE(exists) << path;
        return;
    }
    ASSERT_TRUE(exists) << path;
    EXPECT_EQ(is == "dir", S_ISDIR(status.st_mode)) << path;
    EXPECT_EQ(is == "file", S_ISREG(status.st_mode)) << path;
    if (check.contains("text")) {
        EXPECT_EQ(test::read_file(path), check["text"].get<std::string>()) << path;
    }
    if (check.contains("base64")) {
        EXPECT_EQ(test::base64_encode(test::read_file(path)), check["base64"].get<std::string>()) << path;
    }
}

class FileServiceCase : public testing::TestWithParam<json> {};

TEST_P(FileServiceCase, AnswersAsTheTableSays) {
    test::TemporaryFolder folder;
    const auto root = folder / "root";
    std::filesystem::create_directory(root);
    const auto entry = with_root(GetParam(), root);
    for (const auto& step : entry["setup"]) ASSERT_NO_FATAL_FAILURE(run_setup_step(step));

    shell::AppContext context;
    context.permissions = config::permission_table();
    test::FakeNativeServices native;
    const shell::UserFolders folders{folder / "config", folder / "data", folder / "data/logs"};
    auto application = shell::Builder().file_system().build(std::move(context), folders, native);
    ASSERT_TRUE(application.ok());

    const auto bytes = entry.contains("bytes") ? test::base64_decode(entry["bytes"].get<std::string>()) : std::string();
    const auto answer = test::call(*application.value(), entry["command"], entry["args"], bytes);
    const auto& expect = entry["expect"];
    if (expect.contains("error")) {
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().message, expect["error"].get<std::string>());
    } else {
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        if (expect.contains("bytes")) {
            ASSERT_TRUE(answer.value().is_bytes);
            EXPECT_EQ(test::base64_encode(answer.value().data), expect["bytes"].get<std::string>());
        } else if (expect.contains("json")) {
            ASSERT_FALSE(answer.value().is_bytes);
            EXPECT_EQ(answer.value().value, expect["json"]);
        } else {
            ASSERT_FALSE(answer.value().is_bytes);
            for (const auto& [key, value] : expect["jsonMatch"].items()) EXPECT_EQ(answer.value().value[key], value) << key;
        }
    }
    if (entry.contains("after"))
        for (const auto& check : entry["after"]) check_after(check);
}

// A scope narrower than the program's own, so that a path leaving it shows. Through a symbolic
// link, "link/.." is the link target's parent, not the folder holding the link: a path checked in
// its lexically normal form and then opened as written would read outside the scope.
TEST(FileServiceScope, RefusesParentSegmentsAndUsesThePathItChecked) {
    test::TemporaryFolder folder;
    const auto root = folder / "root";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(folder / "outside/inner");
    test::write_file(folder / "outside/secret.txt", "secret");
    test::write_file(root + "/secret.txt", "inside");
    std::filesystem::create_directory_symlink(folder / "outside/inner", root + "/link");

    shell::AppContext context;
    context.permissions = config::permission_table();
    context.permissions.scopes["fs"] = shell::Scope{.allow = {{.path = root + "/**", .url = {}}}, .deny = {}};
    test::FakeNativeServices native;
    const shell::UserFolders folders{folder / "config", folder / "data", folder / "data/logs"};
    auto application = shell::Builder().file_system().build(std::move(context), folders, native);
    ASSERT_TRUE(application.ok());

    const auto escape = root + "/link/../secret.txt";
    for (const auto* command : {"plugin:fs|read_text_file", "plugin:fs|read_file", "plugin:fs|exists", "plugin:fs|stat"}) {
        const auto answer = test::call(*application.value(), command, {{"path", escape}});
        ASSERT_FALSE(answer.ok()) << command;
        EXPECT_EQ(answer.error().message, "path must not contain \"..\": " + escape) << command;
    }
    const auto write = test::call(*application.value(), "plugin:fs|write_file", {{"path", escape}}, "overwritten");
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(test::read_file(folder / "outside/secret.txt"), "secret");

    // A path outside the scope is refused; "." segments and doubled separators only spell the
    // path they name.
    EXPECT_FALSE(test::call(*application.value(), "plugin:fs|exists", {{"path", folder / "outside/secret.txt"}}).ok());
    const auto plain = test::call(*application.value(), "plugin:fs|read_text_file", {{"path", root + "//./secret.txt"}});
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    EXPECT_EQ(plain.value().data, "inside");
}

std::string case_name(const testing::TestParamInfo<json>& info) {
    auto name = info.param["name"].get<std::string>();
    for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(SharedTable, FileServiceCase, testing::ValuesIn(load_cases().get<std::vector<json>>()), case_name);

}  // namespace
