#include "menu.h"

namespace shell {

// The texts and accelerators of the items whose action the desktop toolkit supplies. The texts
// carry no mnemonic marks, since the application's own items use none either, and the item that
// ends the program is called Quit, as this desktop names it.
std::string predefined_text(PredefinedItem which) {
    switch (which) {
        case PredefinedItem::undo: return "Undo";
        case PredefinedItem::redo: return "Redo";
        case PredefinedItem::cut: return "Cut";
        case PredefinedItem::copy: return "Copy";
        case PredefinedItem::paste: return "Paste";
        case PredefinedItem::select_all: return "Select All";
        case PredefinedItem::minimize: return "Minimize";
        case PredefinedItem::close_window: return "Close";
        case PredefinedItem::quit: return "Quit";
        case PredefinedItem::about: return "About";
    }
    return {};
}

std::string predefined_accelerator(PredefinedItem which) {
    switch (which) {
        case PredefinedItem::undo: return "Ctrl+Z";
        case PredefinedItem::redo: return "Ctrl+Y";
        case PredefinedItem::cut: return "Ctrl+X";
        case PredefinedItem::copy: return "Ctrl+C";
        case PredefinedItem::paste: return "Ctrl+V";
        case PredefinedItem::select_all: return "Ctrl+A";
        case PredefinedItem::minimize: return "Ctrl+M";
        case PredefinedItem::close_window: return "Alt+F4";
        case PredefinedItem::quit:
        case PredefinedItem::about: return {};
    }
    return {};
}

}  // namespace shell
