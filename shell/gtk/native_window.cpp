/*
 * Adapts a GtkWindow to the NativeWindow interface in physical pixels. Sizes and positions read
 * from GTK in logical units are multiplied by the window's scale factor, and those being set are
 * divided by it. Minimized and full-screen come from the state last passed to update_state, while
 * the other flags are asked of GTK on each call. Every setter returns an empty result except
 * set_inner_size, which refuses a zero width or height.
 */
#include "shell/gtk/native_window.h"

#include <algorithm>

namespace shell::gtk {

GtkNativeWindow::GtkNativeWindow(GtkWindow* window, std::string label)
    : window_(window), label_(std::move(label)) {}

// Clamped to at least 1 so the divisions in the setters can never divide by zero.
int GtkNativeWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))); }

Size GtkNativeWindow::inner_size() const {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    // The logical size is multiplied by the scale, so 800x600 at scale 2 reports 1600x1200; a
    // negative product is clamped to 0 before the unsigned cast.
    return {static_cast<unsigned>(std::max(0, width * scale())), static_cast<unsigned>(std::max(0, height * scale()))};
}

Point GtkNativeWindow::outer_position() const {
    // With a window manager this is the frame's corner, the same point gtk_window_move places.
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    return {x * scale(), y * scale()};
}

bool GtkNativeWindow::is_maximized() const { return gtk_window_is_maximized(window_); }
bool GtkNativeWindow::is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool GtkNativeWindow::is_fullscreen() const { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
bool GtkNativeWindow::is_decorated() const { return gtk_window_get_decorated(window_); }
bool GtkNativeWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

std::vector<Rect> GtkNativeWindow::monitors() const {
    std::vector<Rect> result;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        // Each monitor uses its own scale factor rather than the window's, so every rectangle is
        // in that monitor's physical pixels.
        const int factor = std::max(1, gdk_monitor_get_scale_factor(monitor));
        result.push_back({area.x * factor, area.y * factor, static_cast<unsigned>(std::max(0, area.width * factor)),
                          static_cast<unsigned>(std::max(0, area.height * factor))});
    }
    return result;
}

Result<void> GtkNativeWindow::set_decorated(bool decorated) {
    gtk_window_set_decorated(window_, decorated);
    return {};
}

Result<void> GtkNativeWindow::set_outer_position(Point position) {
    // Integer division truncates: x 301 at scale 2 moves the window to logical 150, which
    // outer_position then reads back as 300.
    gtk_window_move(window_, position.x / scale(), position.y / scale());
    return {};
}

Result<void> GtkNativeWindow::set_inner_size(Size size) {
    // Refused before dividing, so an empty size is reported as an error instead of being passed on
    // to GTK.
    if (size.width == 0 || size.height == 0) return make_error("a window cannot be sized to nothing");
    gtk_window_resize(window_, static_cast<int>(size.width) / scale(), static_cast<int>(size.height) / scale());
    return {};
}

Result<void> GtkNativeWindow::maximize() {
    gtk_window_maximize(window_);
    return {};
}

Result<void> GtkNativeWindow::set_fullscreen(bool fullscreen) {
    if (fullscreen)
        gtk_window_fullscreen(window_);
    else
        gtk_window_unfullscreen(window_);
    return {};
}

Result<void> GtkNativeWindow::show_and_focus() {
    // The window is shown first, then presented so that it is raised and given focus.
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return {};
}

}  // namespace shell::gtk
