#include "start_data.h"

namespace shell {

namespace {

// JSON text only has these characters inside strings, where the escape means the same character.
std::string escaped_for_html(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (const char c : json) {
        switch (c) {
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string with_start_data(std::string_view html, const nlohmann::json& data) {
    std::string block = "<script type=\"application/json\" id=\"";
    block += start_data_element_id;
    block += "\">";
    // Replacement on bad UTF-8 rather than an exception: a damaged settings value still opens the page.
    block += escaped_for_html(data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    block += "</script>";

    const auto head_end = html.find("</head>");
    const auto at = head_end == std::string_view::npos ? 0 : head_end;
    std::string page;
    page.reserve(html.size() + block.size());
    page.append(html.substr(0, at));
    page += block;
    page.append(html.substr(at));
    return page;
}

}  // namespace shell
