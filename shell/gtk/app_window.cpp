/*
 * Builds one GtkWindow with a vertical box holding the web view, with room for a menu bar packed
 * above it later, and connects the window's GTK signals to static handlers that cast the user data
 * back to the AppWindow. Key presses go either to the web view or to the menu's accelerators.
 * Configure and window-state events feed a delayed report of moves and resizes to the Application.
 * Until the window has settled after its first map, those events only restart a quiet timer and
 * reset the baseline. A close request flushes any pending report and tells the application, but
 * leaves the window in place. Both timers go through schedule, which clears the stored source id
 * once the timer fires.
 */
#include "shell/gtk/app_window.h"

#include <webkit2/webkit2.h>

#include <cstdio>

namespace shell::gtk {
namespace {

// A window settles once no geometry event has come for this long after it was mapped.
constexpr guint kSettleQuietMs = 300;
// Past this age, measured from the map, geometry events stop restarting the quiet timer. A window
// that keeps changing therefore still settles about 300 ms after its last restart, at most a
// little over three seconds after mapping.
constexpr gint64 kSettleLimitUs = gint64{3} * G_USEC_PER_SEC;
// Moves and resizes come in bursts (and maximizing sends the new size before the new state), so
// they are reported once the burst is over.
constexpr guint kReportDelayMs = 40;

// Returns an empty reference unless both sides are positive and the buffer holds exactly four
// bytes per pixel; for example, 16 by 16 needs 1024. The product is computed in size_t. The pixels
// are read as 8-bit RGBA with alpha and a row stride of width times 4.
GObjectRef<GdkPixbuf> pixbuf_of(const WindowIcon& icon) {
    const auto expected = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4;
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != expected) return {};
    const GOwned<GBytes, g_bytes_unref> bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    return GObjectRef<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
}

bool same(Point a, Point b) { return a.x == b.x && a.y == b.y; }
bool same(Size a, Size b) { return a.width == b.width && a.height == b.height; }

}  // namespace

AppWindow::AppWindow(Application& app, std::string label, WindowHooks hooks)
    : app_(app), label_(std::move(label)), hooks_(std::move(hooks)) {}

// The web view is created first because build packs its widget. If it fails, its error is returned
// and the partly built AppWindow is freed before any GtkWindow exists.
Result<std::unique_ptr<AppWindow>> AppWindow::create(Application& app, MainThreadCalls& calls,
                                                     const WindowConfig& config,
                                                     const AutomationOptions& automation, WindowHooks hooks) {
    std::unique_ptr<AppWindow> window(new AppWindow(app, config.label, std::move(hooks)));
    auto web_view = WebViewHost::create(app, calls, config.label, automation);
    if (!web_view) return web_view.error();
    window->web_view_ = std::move(web_view.value());
    window->build(config, app.context().default_window_icon);
    return window;
}

// Pending timers are removed first so that none can fire into a destroyed object; the menu is
// released before the window that contains its widget.
AppWindow::~AppWindow() {
    for (guint source : {settle_source_, report_source_})
        if (source) g_source_remove(source);
    menu_.reset();
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void AppWindow::build(const WindowConfig& config, const WindowIcon& icon) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The native wrapper needs the GtkWindow, so it is made right after it.
    native_ = std::make_unique<GtkNativeWindow>(window_, label_);
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, config.width, config.height);
    if (config.min_width > 0 || config.min_height > 0) {
        GdkGeometry geometry{};
        geometry.min_width = config.min_width;
        geometry.min_height = config.min_height;
        gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(window_, config.resizable);
    gtk_window_set_decorated(window_, config.decorations);
    if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    if (const auto pixbuf = pixbuf_of(icon)) gtk_window_set_icon(window_, pixbuf.get());

    // Connected before any menu bar is packed: a menu bar hooks the window's key presses too (for
    // F10), and this handler has to see them first.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&AppWindow::key_pressed), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(&AppWindow::configured), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&AppWindow::state_changed), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(&AppWindow::mapped), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&AppWindow::delete_requested), this);

    // The web view is packed at the end of the box so that a menu bar packed at the start later
    // sits above it.
    layout_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(layout_), web_view_->widget(), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), layout_);
    gtk_widget_show(web_view_->widget());
    gtk_widget_show(layout_);
    gtk_widget_grab_focus(web_view_->widget());

    // gtk_window_close sends a delete-event, so a page's own close request also passes through
    // delete_requested.
    web_view_->on_close_requested([this] { gtk_window_close(window_); });
    // A page that starts again (a reload, a restart after its process ended) has not hidden the
    // menu bar, whatever the page before it had asked.
    web_view_->on_page_started([this] {
        set_menu_hidden(false);
        paint_background();
    });
    paint_background();
}

void AppWindow::load(const std::string& page) { web_view_->load(page); }

void AppWindow::paint_background() {
    // Re-run on each page start, so a theme chosen since the last paint is applied.
    const auto background = app_.window_background();
    // A new style sheet makes GTK lay the window out again, which the window manager sees as a
    // change of the window: only a new colour is worth that.
    if (!background || background == painted_background_) return;
    painted_background_ = background;
    // The finished rule is well under 64 bytes, since each channel prints as exactly two hex
    // digits.
    char css[64];
    std::snprintf(css, sizeof css, "window { background-color: #%02x%02x%02x; }", background->red, background->green,
                  background->blue);
    // The provider is created and attached once; later colours only reload its data.
    if (!background_css_) {
        background_css_ = GObjectRef<GtkCssProvider>::adopt(gtk_css_provider_new());
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                       GTK_STYLE_PROVIDER(background_css_.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(background_css_.get(), css, -1, nullptr);
}

void AppWindow::show() {
    // The application restores the saved state and shows the window here. The baseline is read
    // afterwards so that the restore's own changes are not reported as moves.
    app_.window_created(*native_);
    reported_position_ = native_->outer_position();
    reported_size_ = native_->inner_size();
}

void AppWindow::install_menu(const MenuBar& menu) {
    // Any previous menu bar is dropped first so that the box never holds two.
    menu_.reset();
    menu_ = NativeMenuBar::build(menu, MenuActions{
                                           [this](const std::string& id) {
                                               if (hooks_.menu_clicked) hooks_.menu_clicked(id);
                                           },
                                           [this](const MenuItem& item) { run_predefined(item); },
                                       });
    gtk_box_pack_start(GTK_BOX(layout_), menu_->widget(), FALSE, FALSE, 0);
    // Packing at the start would still place the bar after children already packed there;
    // reordering to 0 keeps it at the top.
    gtk_box_reorder_child(GTK_BOX(layout_), menu_->widget(), 0);
}

void AppWindow::set_menu_hidden(bool hidden) {
    if (menu_) gtk_widget_set_visible(menu_->widget(), !hidden);
}

void AppWindow::run_predefined(const MenuItem& item) {
    switch (item.predefined) {
        case PredefinedItem::undo: return web_view_->run_editing_command(WEBKIT_EDITING_COMMAND_UNDO);
        case PredefinedItem::redo: return web_view_->run_editing_command(WEBKIT_EDITING_COMMAND_REDO);
        case PredefinedItem::cut: return web_view_->run_editing_command(WEBKIT_EDITING_COMMAND_CUT);
        case PredefinedItem::copy: return web_view_->run_editing_command(WEBKIT_EDITING_COMMAND_COPY);
        case PredefinedItem::paste: return web_view_->run_editing_command(WEBKIT_EDITING_COMMAND_PASTE);
        case PredefinedItem::select_all: return web_view_->run_editing_command(WEBKIT_EDITING_COMMAND_SELECT_ALL);
        case PredefinedItem::minimize: return gtk_window_iconify(window_);
        case PredefinedItem::close_window: return gtk_window_close(window_);
        case PredefinedItem::quit:
            if (hooks_.quit) hooks_.quit();
            return;
        case PredefinedItem::about: {
            const auto& identity = app_.context().identity;
            // The item's own name and version win; empty fields fall back to the application's
            // identity.
            const std::string& name = item.about.name.empty() ? identity.product_name : item.about.name;
            const std::string& version = item.about.version.empty() ? identity.version : item.about.version;
            gtk_show_about_dialog(window_, "program-name", name.c_str(), "version", version.c_str(), "logo",
                                  gtk_window_get_icon(window_), nullptr);
            return;
        }
    }
}

gboolean AppWindow::key_pressed(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<AppWindow*>(self);
    GtkWidget* view = window->web_view_->widget();
    GtkWidget* focus = gtk_window_get_focus(window->window_);
    // Focus on the web view or on anything inside it counts as typing into the page.
    if (focus && (focus == view || gtk_widget_is_ancestor(focus, view))) {
        // The web view gets the key and nothing else does. The engine hands back keys the page
        // did not use; they end here too, so no menu accelerator ever fires from the page's keys.
        gtk_window_propagate_key_event(window->window_, event);
        return TRUE;
    }
    // With no menu this returns FALSE, so GTK goes on with its default handling of the key.
    return window->menu_ && window->menu_->activate_accelerator(*event);
}

gboolean AppWindow::configured(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<AppWindow*>(self)->geometry_changed();
    return FALSE;
}

gboolean AppWindow::state_changed(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* window = static_cast<AppWindow*>(self);
    // The native window's state is updated before the report is scheduled, so the report reads the
    // new maximized or fullscreen state.
    window->native_->update_state(event->new_window_state);
    window->geometry_changed();
    return FALSE;
}

gboolean AppWindow::mapped(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<AppWindow*>(self);
    // Only the first map while settling starts the clock; geometry events before it do not
    // schedule the settle timer.
    if (window->settling_ && window->mapped_at_ == 0) {
        window->mapped_at_ = g_get_monotonic_time();
        window->schedule(window->settle_source_, kSettleQuietMs, &AppWindow::settled);
    }
    return FALSE;
}

gboolean AppWindow::delete_requested(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<AppWindow*>(self);
    // Pending geometry is reported before the close request so that the state saved on close is
    // the final one; returning TRUE stops GTK from destroying the window.
    window->flush_geometry();
    window->app_.window_close_requested(*window->native_);
    if (window->hooks_.close_requested) window->hooks_.close_requested();
    // The window stays until the exit handlers have read it.
    return TRUE;
}

void AppWindow::geometry_changed() {
    // While settling, each event pushes the quiet timer back, but only once the window is mapped
    // and still inside the limit.
    if (settling_) {
        const bool quiet_period_may_restart =
            mapped_at_ != 0 && g_get_monotonic_time() - mapped_at_ < kSettleLimitUs;
        if (quiet_period_may_restart) schedule(settle_source_, kSettleQuietMs, &AppWindow::settled);
        return;
    }
    // A pending report is not restarted, so events at 0, 10 and 20 ms produce one report, 40 ms
    // after the first.
    if (!report_source_) schedule(report_source_, kReportDelayMs, &AppWindow::report_geometry);
}

void AppWindow::schedule(guint& source, guint delay_ms, void (AppWindow::*action)()) {
    // Any timer already in this slot is replaced, so each slot holds at most one pending call.
    if (source) g_source_remove(source);
    struct Call {
        AppWindow* window;
        guint* source;
        void (AppWindow::*action)();
    };
    source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, delay_ms,
        [](gpointer data) -> gboolean {
            // The slot is cleared before the action runs, so the action and later events see
            // nothing pending and may schedule again. The Call is freed by the destroy notify,
            // whether the timer fires or is removed.
            auto* call = static_cast<Call*>(data);
            *call->source = 0;
            (call->window->*call->action)();
            return G_SOURCE_REMOVE;
        },
        new Call{this, &source, action}, [](gpointer data) { delete static_cast<Call*>(data); });
}

void AppWindow::settled() {
    // Nothing is reported here: the current geometry simply becomes the baseline that later
    // reports compare against.
    settling_ = false;
    reported_position_ = native_->outer_position();
    reported_size_ = native_->inner_size();
}

void AppWindow::flush_geometry() {
    // Does nothing when no report is waiting, so a close right after a reported move sends no
    // duplicate.
    if (report_source_) {
        g_source_remove(report_source_);
        report_source_ = 0;
        report_geometry();
    }
}

void AppWindow::report_geometry() {
    const Point position = native_->outer_position();
    const Size size = native_->inner_size();
    // The baseline is updated before each call to the application, and only a changed position or
    // size is sent, each as its own event.
    if (!same(position, reported_position_)) {
        reported_position_ = position;
        app_.window_moved(*native_);
    }
    if (!same(size, reported_size_)) {
        reported_size_ = size;
        app_.window_resized(*native_);
    }
}

}  // namespace shell::gtk
