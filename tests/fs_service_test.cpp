// Runs the shared table of file-service cases against the real service, through the whole
// command path (permission check, worker pool), on a fresh folder per case.
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/permission_table.h"
#include "shell/core/fs_service.h"
#include "support/base64.h"
#include "support/fakes.h"
#include "support/temporary_folder.h"

namespace {

using nlohmann::json;

// One case of the table. Its name is the test's name, so a failure shows the case by its command.
struct TableCase {
    json value;
    friend void PrintTo(const TableCase& table_case, std::ostream* out) {
        *out << table_case.value["command"].get<std::string>();
    }
};

std::vector<TableCase> load_cases() {
    std::ifstream in(NIMBREL_FS_CASES);
    std::vector<TableCase> cases;
    auto table = json::parse(in);
    for (auto& value : table["cases"]) cases.push_back({std::move(value)});
    return cases;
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
        out << (step.contains("text") ? step["text"].get<std::string>()
                                      : test::base64_decode(step["base64"].get<std::string>()));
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

class FileService : public testing::TestWithParam<TableCase> {};

// Answers as the table says.
TEST_P(FileService, Case) {
    test::TemporaryFolder folder;
    const auto root = folder / "root";
    std::filesystem::create_directory(root);
    const auto entry = with_root(GetParam().value, root);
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
        EXPECT_EQ(shell::error_kind_name(answer.error().kind), expect["kind"].get<std::string>());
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
            for (const auto& [key, value] : expect["jsonMatch"].items())
                EXPECT_EQ(answer.value().value[key], value) << key;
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
    for (const auto* command :
         {"plugin:fs|read_text_file", "plugin:fs|read_file", "plugin:fs|exists", "plugin:fs|stat"}) {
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
    const auto plain =
        test::call(*application.value(), "plugin:fs|read_text_file", {{"path", root + "//./secret.txt"}});
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    EXPECT_EQ(plain.value().data, "inside");
}

// A renamed file reaches the disk before the rename, and its folder after it, so a temporary file
// renamed over its target can never name content the disk does not hold. The flushes are recorded
// with what stood on the disk at that moment.
TEST(FileServiceFlush, FlushesTheWriteBeforeTheRenameAndTheFolderAfterIt) {
    test::TemporaryFolder folder;
    const auto root = folder / "root";
    std::filesystem::create_directories(root + "/2024");
    struct Flush {
        std::string path;
        std::string content;  // of the file flushed, or of the renamed target when a folder is
        bool target_exists;
    };
    std::vector<Flush> flushes;
    int failure = 0;
    const auto target = root + "/2024/entry.md";
    const auto temporary = target + ".nimbrel-tmp";
    const shell::FileSystemService service(
        shell::Scope{.allow = {{.path = root + "/**", .url = {}}}, .deny = {}}, [&](int, const std::string& path) {
            const bool exists = std::filesystem::exists(target);
            flushes.push_back({path, test::read_file(path == temporary ? temporary : target), exists});
            return failure;
        });
    shell::CommandRegistry registry;
    service.register_commands(registry);
    const auto run = [&](const std::string& key, nlohmann::json args, std::string bytes = {}) {
        return (*registry.find(key))({key, std::move(args), std::move(bytes), "main"});
    };

    ASSERT_TRUE(run("plugin:fs|write_text_file", {{"path", temporary}}, "new text").ok());
    ASSERT_TRUE(run("plugin:fs|rename", {{"oldPath", temporary}, {"newPath", target}}).ok());
    ASSERT_EQ(flushes.size(), 2U);
    EXPECT_EQ(flushes[0].path, temporary);
    EXPECT_EQ(flushes[0].content, "new text");
    EXPECT_FALSE(flushes[0].target_exists);
    EXPECT_EQ(flushes[1].path, root + "/2024");
    EXPECT_EQ(flushes[1].content, "new text");
    EXPECT_TRUE(flushes[1].target_exists);

    // A flush the disk refuses fails the rename with the system's reason and kind, and the target
    // keeps the content that is sure to be on the disk.
    ASSERT_TRUE(run("plugin:fs|write_file", {{"path", temporary}}, "unsure").ok());
    failure = EIO;
    const auto refused = run("plugin:fs|rename", {{"oldPath", temporary}, {"newPath", target}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "failed to rename " + temporary + " to " + target + ": Input/output error");
    EXPECT_EQ(refused.error().kind, shell::ErrorKind::io);
    EXPECT_EQ(test::read_file(target), "new text");
}

std::string case_name(const testing::TestParamInfo<TableCase>& info) {
    auto name = info.param.value["name"].get<std::string>();
    for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, FileService, testing::ValuesIn(load_cases()), case_name);

}  // namespace
