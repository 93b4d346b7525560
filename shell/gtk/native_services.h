#pragma once
// What the core asks of the desktop: the folder chooser, the default handler for links and events
// into the page. Workers call these; the GTK work runs on the main thread while they wait.
#include <gtk/gtk.h>

#include <functional>

#include "shell/core/platform.h"
#include "shell/gtk/main_thread.h"

namespace shell::gtk {

class GtkNativeServices final : public NativeServices {
public:
    explicit GtkNativeServices(MainThreadCalls& calls) : calls_(calls) {}

    // Main thread; until a window is attached, events have nowhere to go.
    void attach(GtkWindow* parent, std::function<void(const std::string& script)> run_in_pages);

    Result<std::optional<std::string>> pick_path(bool directory, bool multiple) override;
    Result<void> open_url(const std::string& url) override;
    Result<void> emit(const std::string& event, const nlohmann::json& payload) override;
    Result<std::vector<std::string>> clipboard_formats() override;
    Result<std::optional<std::string>> clipboard_data(const std::string& format) override;

private:
    MainThreadCalls& calls_;
    GtkWindow* parent_{nullptr};
    std::function<void(const std::string&)> run_in_pages_;
};

}  // namespace shell::gtk
