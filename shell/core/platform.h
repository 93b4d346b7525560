#pragma once
// What the shell's core asks of the native front end. The GTK front end implements these; the
// core's tests implement them with fakes.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace shell {

struct Point {
    int x{0};
    int y{0};
};

struct Size {
    unsigned width{0};
    unsigned height{0};
};

struct Rect {
    int x{0};
    int y{0};
    unsigned width{0};
    unsigned height{0};
};

// One top-level window, as window-state persistence sees it. Called on the main thread.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual std::string label() const = 0;
    virtual Size inner_size() const = 0;
    virtual Point outer_position() const = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_minimized() const = 0;
    virtual bool is_fullscreen() const = 0;
    virtual bool is_decorated() const = 0;
    virtual bool is_visible() const = 0;
    virtual std::vector<Rect> monitors() const = 0;
    virtual Result<void> set_decorated(bool decorated) = 0;
    virtual Result<void> set_outer_position(Point position) = 0;
    virtual Result<void> set_inner_size(Size size) = 0;
    virtual Result<void> maximize() = 0;
    virtual Result<void> set_fullscreen(bool fullscreen) = 0;
    virtual Result<void> show_and_focus() = 0;
};

// Services only the native side can give. Each may be called from a worker thread; the front end
// runs the native work on the main thread and waits for it where an answer is needed.
class NativeServices {
public:
    virtual ~NativeServices() = default;
    // The folder or file chooser; nothing when the user cancelled.
    virtual Result<std::optional<std::string>> pick_path(bool directory, bool multiple) = 0;
    // Hands an address to the desktop's default handler.
    virtual Result<void> open_url(const std::string& url) = 0;
    // Emits an event to every web view.
    virtual Result<void> emit(const std::string& event, const nlohmann::json& payload) = 0;
    // The formats the desktop's clipboard offers now (MIME types and the like); empty when it
    // holds nothing.
    virtual Result<std::vector<std::string>> clipboard_formats() = 0;
    // The clipboard's data in one format; nothing when it does not offer that format.
    virtual Result<std::optional<std::string>> clipboard_data(const std::string& format) = 0;
};

}  // namespace shell
