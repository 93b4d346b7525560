// Where the per-user files go: the desktop's configuration and data folders, then the identifier.
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "shell/core/shell.h"

namespace {

// Sets or clears one environment variable for the test's duration.
class ScopedVariable {
public:
    // Saves the old value first. A null value unsets the variable rather than setting it.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable if it had none before.
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserFolders, FollowTheDesktopFolderVariablesElseTheHomeFolder) {
    struct Case {
        const char* config_home;
        const char* data_home;
        const char* config_dir;
        const char* data_dir;
    };
    // The cases cover unset variables, which fall back to .config and .local/share under HOME;
    // absolute values, which are used directly; and relative or empty values, which are treated
    // like unset ones.
    const Case cases[]{
        {nullptr, nullptr, "/home/ada/.config/com.pellaborough.nimbrel", "/home/ada/.local/share/com.pellaborough.nimbrel"},
        {"/cfg", "/data", "/cfg/com.pellaborough.nimbrel", "/data/com.pellaborough.nimbrel"},
        // Relative values are not to be used.
        {"cfg", "", "/home/ada/.config/com.pellaborough.nimbrel", "/home/ada/.local/share/com.pellaborough.nimbrel"},
    };
    // HOME is set once for every case. The two per-case variables are restored at the end of each
    // loop pass.
    ScopedVariable home("HOME", "/home/ada");
    for (const auto& [config_home, data_home, config_dir, data_dir] : cases) {
        ScopedVariable config("XDG_CONFIG_HOME", config_home);
        ScopedVariable data("XDG_DATA_HOME", data_home);
        const auto folders = shell::resolve_user_folders("com.pellaborough.nimbrel");
        ASSERT_TRUE(folders.ok()) << folders.error().message;
        EXPECT_EQ(folders.value().config_dir, config_dir);
        EXPECT_EQ(folders.value().data_dir, data_dir);
        // The log folder is always logs under the data folder.
        EXPECT_EQ(folders.value().log_dir, std::string(data_dir) + "/logs");
    }
}

TEST(UserFolders, RefuseAnIdentifierThatIsNoFolderName) {
    // The empty name, the parent-folder reference and a name containing a slash must all be
    // refused.
    for (const auto* identifier : {"", "..", "com/pellaborough"})
        EXPECT_FALSE(shell::resolve_user_folders(identifier).ok()) << identifier;
}

}  // namespace
