// The settings store's file: its format, its quiet-period save and what happens at exit.
#include <gtest/gtest.h>

#include "shell/core/store_service.h"
#include "support/fakes.h"
#include "support/temporary_folder.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class SettingsStore : public testing::Test {
protected:
    // The constructor registers the service's commands into the fixture's own registry. Tests then
    // call handlers through registry.find, with no application and so no permission check.
    SettingsStore() { service.register_commands(registry); }

    shell::Result<shell::CommandAnswer> run(const std::string& command, json args) {
        const auto* handler = registry.find("plugin:store|" + command);
        EXPECT_NE(handler, nullptr) << command;
        return (*handler)({"plugin:store|" + command, std::move(args), {}, "main"});
    }
    json value_of(const std::string& command, json args) {
        auto answer = run(command, std::move(args));
        EXPECT_TRUE(answer.ok()) << command << ": " << answer.error().message;
        return answer.ok() ? answer.value().value : json();
    }
    // Loads "nimbrel.json" with autoSave on and no defaults, and returns the resource id.
    json load() { return value_of("load", {{"path", "nimbrel.json"}, {"options", {{"autoSave", true}}}}); }

    std::string file() const { return folder / "config/nimbrel.json"; }
    std::string contents() const { return test::read_file(file()); }
    bool file_exists() const { return std::filesystem::exists(file()); }

    test::TemporaryFolder folder;
    test::ManualScheduler scheduler;
    test::FakeNativeServices native;
    shell::Logger logger;
    // service is declared after the folder, scheduler, native fakes and logger it is given. So
    // they are built before it and destroyed after it.
    shell::SettingsStoreService service{folder / "config", scheduler, native, logger};
    shell::CommandRegistry registry;
};

TEST_F(SettingsStore, MissingFileGivesAnEmptyStore) {
    const auto rid = load();
    // An absent key answers [null, false]. Loading a missing file does not create it.
    EXPECT_EQ(value_of("get", {{"rid", rid}, {"key", "rootPath"}}), json::parse("[null, false]"));
    EXPECT_EQ(value_of("length", {{"rid", rid}}), 0);
    EXPECT_FALSE(file_exists());
}

TEST_F(SettingsStore, SavesPrettyJsonWithoutAFinalLineFeed) {
    const auto rid = load();
    EXPECT_EQ(value_of("save", {{"rid", rid}}), nullptr);
    // An empty store saves as "{}".
    EXPECT_EQ(contents(), "{}");
    value_of("set", {{"rid", rid}, {"key", "rootPath"}, {"value", "C:\\Journal"}});
    value_of("set", {{"rid", rid}, {"key", "capturePath"}, {"value", "/home/ada/Capture"}});
    value_of("save", {{"rid", rid}});
    // Keys are written sorted, so capturePath comes before rootPath even though it was set later.
    // Indentation is two spaces, and the backslash is escaped as JSON requires.
    EXPECT_EQ(contents(), "{\n  \"capturePath\": \"/home/ada/Capture\",\n  \"rootPath\": \"C:\\\\Journal\"\n}");
    // delete answers whether the key was present: true the first time, false the second.
    EXPECT_EQ(value_of("delete", {{"rid", rid}, {"key", "capturePath"}}), true);
    EXPECT_EQ(value_of("delete", {{"rid", rid}, {"key", "capturePath"}}), false);
    value_of("save", {{"rid", rid}});
    EXPECT_EQ(contents(), "{\n  \"rootPath\": \"C:\\\\Journal\"\n}");
}

TEST_F(SettingsStore, KeepsMembersItDoesNotKnow) {
    // Nested members the store never touched must survive the save. Comparing parsed values
    // ignores member order and spacing.
    test::write_file(file(), R"({"rootPath": "/j", "window": {"zoom": 1.5, "tabs": [1, 2]}})");
    const auto rid = load();
    value_of("set", {{"rid", rid}, {"key", "capturePath"}, {"value", "/c"}});
    value_of("save", {{"rid", rid}});
    EXPECT_EQ(json::parse(contents()),
              json::parse(R"({"rootPath": "/j", "capturePath": "/c", "window": {"zoom": 1.5, "tabs": [1, 2]}})"));
}

TEST_F(SettingsStore, AFileThatIsNotAJsonObjectIsReplacedAtTheNextSave) {
    // Broken JSON, an array and an empty file all load as empty stores. The next save replaces
    // each file with only the newly set content.
    const std::pair<const char*, const char*> files[]{{"a.json", "not json {"}, {"b.json", "[1, 2]"}, {"c.json", ""}};
    for (const auto& [name, content] : files) {
        test::write_file(folder / "config/" + name, content);
        const auto rid = value_of("load", {{"path", name}});
        EXPECT_EQ(value_of("keys", {{"rid", rid}}), json::array()) << content;
        value_of("set", {{"rid", rid}, {"key", "rootPath"}, {"value", "/j"}});
        value_of("save", {{"rid", rid}});
        EXPECT_EQ(test::read_file(folder / "config/" + name), "{\n  \"rootPath\": \"/j\"\n}") << content;
    }
}

// Each set restarts a 100 ms quiet period. With sets at 0 ms and 50 ms the save falls due at 150
// ms, so nothing has run at 149 ms, and exactly one run at 150 ms writes "/b". A further second
// passes with no second save and nothing left pending.
TEST_F(SettingsStore, TwoSetsFiftyMillisecondsApartSaveOnceAHundredAfterTheSecond) {
    const auto rid = load();
    value_of("set", {{"rid", rid}, {"key", "rootPath"}, {"value", "/a"}});
    scheduler.advance(50ms);
    value_of("set", {{"rid", rid}, {"key", "rootPath"}, {"value", "/b"}});
    scheduler.advance(99ms);
    EXPECT_FALSE(file_exists());
    EXPECT_EQ(scheduler.ran(), 0u);
    scheduler.advance(1ms);
    EXPECT_EQ(scheduler.ran(), 1u);
    EXPECT_EQ(contents(), "{\n  \"rootPath\": \"/b\"\n}");
    scheduler.advance(1000ms);
    EXPECT_EQ(scheduler.ran(), 1u);
    EXPECT_EQ(scheduler.pending(), 0u);
}

// An explicit save clears the pending timed save. A store loaded with autoSave false schedules
// nothing when it is set.
TEST_F(SettingsStore, AnExplicitSaveCancelsThePendingTimedOne) {
    const auto rid = load();
    value_of("set", {{"rid", rid}, {"key", "rootPath"}, {"value", "/a"}});
    value_of("save", {{"rid", rid}});
    EXPECT_EQ(scheduler.pending(), 0u);
    const auto disabled = value_of("load", {{"path", "other.json"}, {"options", {{"autoSave", false}}}});
    value_of("set", {{"rid", disabled}, {"key", "k"}, {"value", 1}});
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(SettingsStore, ALoadedStoreIsHandedBackWithoutReadingTheFileAgain) {
    test::write_file(file(), R"({"rootPath": "/first"})");
    const auto rid = load();
    // The file changes on disk after the first load. The second load still hands back the same id
    // and the old value, and only reload reads the file again.
    test::write_file(file(), R"({"rootPath": "/changed on disk"})");
    EXPECT_EQ(load(), rid);
    EXPECT_EQ(value_of("get", {{"rid", rid}, {"key", "rootPath"}}), json::parse(R"(["/first", true])"));
    EXPECT_EQ(value_of("reload", {{"rid", rid}}), nullptr);
    EXPECT_EQ(value_of("get", {{"rid", rid}, {"key", "rootPath"}}), json::parse(R"(["/changed on disk", true])"));
}

TEST_F(SettingsStore, ExitLeavesUnchangedStoresAloneAndSavesChangedOnes) {
    // A store whose file could not be understood holds nothing of it; writing that back at exit
    // would destroy the file for no change of the user's.
    test::write_file(file(), "{ \"rootPath\": \"/j\", broken");
    load();
    service.save_at_exit();
    EXPECT_EQ(contents(), "{ \"rootPath\": \"/j\", broken");

    // A changed store is saved at exit even with autoSave off. The broken file, still unchanged,
    // stays as it was across both exit saves.
    const auto other = value_of("load", {{"path", "other.json"}, {"options", {{"autoSave", false}}}});
    value_of("set", {{"rid", other}, {"key", "k"}, {"value", 1}});
    service.save_at_exit();
    EXPECT_EQ(test::read_file(folder / "config/other.json"), "{\n  \"k\": 1\n}");
    EXPECT_EQ(contents(), "{ \"rootPath\": \"/j\", broken");
}

TEST_F(SettingsStore, AnExitSaveFailureIsLogged) {
    // The log must be open before the failure for the error line to be written to the file.
    ASSERT_TRUE(logger.open(folder / "logs", "Nimbrel.log", shell::LogLevel::info).ok());
    // A plain file where the configuration folder belongs.
    test::write_file(folder / "config", "");
    const auto rid = load();
    value_of("set", {{"rid", rid}, {"key", "rootPath"}, {"value", "/j"}});
    service.save_at_exit();
    const auto log = test::read_file(folder / "logs/Nimbrel.log");
    // The expected line carries the store tag, the ERROR level and the full path of the file that
    // could not be written.
    EXPECT_NE(log.find("[shell::store][ERROR] failed to save store " + file() + " with error "), std::string::npos) << log;
}

TEST_F(SettingsStore, ListsItsContentAndResetsToItsDefaults) {
    // Defaults count as content: "theme" shows in keys, values and entries, all ordered by key,
    // without ever being set. reset goes back to the defaults only, while clear removes those too.
    // get_store finds a loaded store by path and answers null for one not loaded.
    const auto rid = value_of("load", {{"path", "nimbrel.json"}, {"options", {{"defaults", {{"theme", "light"}}}}}});
    value_of("set", {{"rid", rid}, {"key", "rootPath"}, {"value", "/j"}});
    EXPECT_EQ(value_of("keys", {{"rid", rid}}), json::parse(R"(["rootPath", "theme"])"));
    EXPECT_EQ(value_of("values", {{"rid", rid}}), json::parse(R"(["/j", "light"])"));
    EXPECT_EQ(value_of("entries", {{"rid", rid}}), json::parse(R"([["rootPath", "/j"], ["theme", "light"]])"));
    EXPECT_EQ(value_of("length", {{"rid", rid}}), 2);
    EXPECT_EQ(value_of("has", {{"rid", rid}, {"key", "theme"}}), true);
    value_of("reset", {{"rid", rid}});
    EXPECT_EQ(value_of("entries", {{"rid", rid}}), json::parse(R"([["theme", "light"]])"));
    value_of("clear", {{"rid", rid}});
    EXPECT_EQ(value_of("length", {{"rid", rid}}), 0);
    EXPECT_EQ(value_of("get_store", {{"path", "nimbrel.json"}}), rid);
    EXPECT_EQ(value_of("get_store", {{"path", "elsewhere.json"}}), nullptr);
}

TEST_F(SettingsStore, ArgumentsAreChecked) {
    const auto rid = load();
    // A missing key, an unknown id and an id of the wrong type each get a different text. The type
    // error quotes the JSON library's own message.
    EXPECT_EQ(run("get", {{"rid", rid}}).error().message, "command get missing required key key");
    EXPECT_EQ(run("set", {{"rid", rid}, {"key", "k"}}).error().message, "command set missing required key value");
    EXPECT_EQ(run("get", {{"rid", 999}, {"key", "k"}}).error().message, "resource id 999 is invalid");
    EXPECT_EQ(run("get", {{"rid", "one"}, {"key", "k"}}).error().message,
              "invalid args `rid` for command `get`: [json.exception.type_error.302] type must be number, but is string");
    // null is a value to store, not a missing one.
    EXPECT_EQ(value_of("set", {{"rid", rid}, {"key", "k"}, {"value", nullptr}}), nullptr);
    EXPECT_EQ(value_of("get", {{"rid", rid}, {"key", "k"}}), json::parse("[null, true]"));
}

}  // namespace
