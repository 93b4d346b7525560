#pragma once
// The window `main` as window-state persistence sees it: a GtkWindow measured in physical pixels.
#include <gtk/gtk.h>

#include <string>

#include "shell/core/platform.h"

namespace shell::gtk {

class GtkNativeWindow final : public NativeWindow {
public:
    GtkNativeWindow(GtkWindow* window, std::string label);
    GtkNativeWindow(const GtkNativeWindow&) = delete;
    GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

    // Fed from window-state-event: GTK learns minimized and full-screen only from the window
    // manager.
    void update_state(GdkWindowState state) { state_ = state; }

    std::string label() const override { return label_; }
    Size inner_size() const override;
    Point outer_position() const override;
    bool is_maximized() const override;
    bool is_minimized() const override;
    bool is_fullscreen() const override;
    bool is_decorated() const override;
    bool is_visible() const override;
    std::vector<Rect> monitors() const override;
    Result<void> set_decorated(bool decorated) override;
    Result<void> set_outer_position(Point position) override;
    Result<void> set_inner_size(Size size) override;
    Result<void> maximize() override;
    Result<void> set_fullscreen(bool fullscreen) override;
    Result<void> show_and_focus() override;

private:
    int scale() const;

    GtkWindow* window_;
    std::string label_;
    GdkWindowState state_{static_cast<GdkWindowState>(0)};
};

}  // namespace shell::gtk
