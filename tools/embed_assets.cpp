// Turns a built interface folder into a C++ source file: every file Brotli-compressed under its
// absolute path, the SHA-256 hashes of the script files in the policy's source form, the inline
// script hashes of each page, and the raw window icon.
//
//   embed_assets <built interface folder> <output .cpp>
//
// The output is rewritten only when its content changes, so an unchanged interface does not
// recompile anything.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>

namespace fs = std::filesystem;

namespace {

// Raw RGBA of the one icon design at 32 px, written by the interface build; the window gets it,
// the web view never asks for it.
constexpr std::string_view window_icon_path = "/icons/icon-32.rgba";
constexpr std::size_t window_icon_size = 32 * 32 * 4;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "embed_assets: %s\n", message.c_str());
    std::exit(1);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has_extension(const std::string& key, std::initializer_list<std::string_view> extensions) {
    return std::any_of(extensions.begin(), extensions.end(), [&](std::string_view e) { return key.ends_with(e); });
}

std::string compress(const std::string& data, const std::string& key) {
    const auto mode = has_extension(key, {".woff2", ".woff", ".ttf"})                                  ? BROTLI_MODE_FONT
                      : has_extension(key, {".html", ".js", ".mjs", ".css", ".svg", ".json", ".md", ".txt"}) ? BROTLI_MODE_TEXT
                                                                                                      : BROTLI_MODE_GENERIC;
    std::string output(BrotliEncoderMaxCompressedSize(data.size()), '\0');
    std::size_t size = output.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(output.data())))
        fail("Brotli compression failed for " + key);
    output.resize(size);
    return output;
}

// 'sha256-<base64>', the form a policy's script-src takes.
std::string script_hash(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &digest_size, EVP_sha256(), nullptr)) fail("SHA-256 failed");
    unsigned char encoded[2 * EVP_MAX_MD_SIZE];
    const int encoded_size = EVP_EncodeBlock(encoded, digest, static_cast<int>(digest_size));
    return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(encoded_size)) + "'";
}

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

// Hashes of the page's inline <script> elements (those without a src attribute).
std::vector<std::string> inline_script_hashes(const std::string& page) {
    const auto folded = lower(page);
    std::vector<std::string> hashes;
    std::size_t at = 0;
    while ((at = folded.find("<script", at)) != std::string::npos) {
        const auto tag_end = folded.find('>', at);
        if (tag_end == std::string::npos) break;
        const auto attributes = folded.substr(at + 7, tag_end - at - 7);
        const auto close = folded.find("</script", tag_end);
        if (close == std::string::npos) break;
        const bool external = attributes.find(" src=") != std::string::npos || attributes.find("\nsrc=") != std::string::npos ||
                              attributes.find("\tsrc=") != std::string::npos;
        if (!external) hashes.push_back(script_hash(std::string_view(page).substr(tag_end + 1, close - tag_end - 1)));
        at = close;
    }
    return hashes;
}

std::string cpp_string_literal(std::string_view text) {
    std::string result = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') result += '\\', result += static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            result += escape;
        } else result += static_cast<char>(c);
    }
    return result + "\"";
}

void write_bytes(std::ostringstream& out, const std::string& name, std::string_view bytes) {
    out << "const unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
    }
    // An empty file still needs one element; its size is recorded separately.
    if (bytes.empty()) out << "0";
    out << "\n};\n";
}

void write_if_changed(const fs::path& path, const std::string& content) {
    std::error_code error;
    if (fs::exists(path, error) && read_file(path) == content) return;
    const auto temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!(out << content)) fail("cannot write " + temporary);
    }
    fs::rename(temporary, path, error);
    if (error) fail("cannot write " + path.string() + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: embed_assets <built interface folder> <output .cpp>");
    const fs::path root = argv[1];
    const fs::path output = argv[2];
    std::error_code error;
    if (!fs::is_directory(root, error))
        fail(root.string() + " is not a folder: build the interface first (npm run build in ui/)");

    std::map<std::string, fs::path> files;  // sorted by key, so the output is reproducible
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        files.emplace("/" + fs::relative(entry.path(), root).generic_string(), entry.path());
    }
    if (!files.contains("/index.html")) fail(root.string() + " holds no index.html");

    const auto icon = files.find(std::string(window_icon_path));
    if (icon == files.end())
        fail((root / window_icon_path.substr(1)).string() +
             " is missing: the interface build must write the raw 32 x 32 RGBA window icon there");
    const auto icon_bytes = read_file(icon->second);
    if (icon_bytes.size() != window_icon_size)
        fail(icon->second.string() + " holds " + std::to_string(icon_bytes.size()) + " bytes, not the " +
             std::to_string(window_icon_size) + " of a 32 x 32 RGBA image");
    files.erase(icon);

    std::ostringstream out;
    out << "// Generated by embed_assets from the built interface; do not edit.\n"
        << "#include \"config/embedded_assets.h\"\n\nnamespace {\n\n";
    std::vector<std::string> script_hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
    std::size_t index = 0;
    std::vector<std::pair<std::string, std::size_t>> entries;
    for (const auto& [key, path] : files) {
        const auto data = read_file(path);
        if (has_extension(key, {".js", ".mjs"})) script_hashes.push_back(script_hash(data));
        if (has_extension(key, {".html"})) page_hashes[key] = inline_script_hashes(data);
        const auto compressed = compress(data, key);
        write_bytes(out, "asset_" + std::to_string(index), compressed);
        entries.emplace_back(key, compressed.size());
        ++index;
    }
    write_bytes(out, "window_icon", icon_bytes);

    out << "\n}  // namespace\n\nnamespace config {\n\nshell::EmbeddedAssets embedded_assets() {\n"
        << "    shell::EmbeddedAssets assets;\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out << "    assets.files[" << cpp_string_literal(entries[i].first) << "] = {asset_" << i << ", " << entries[i].second
            << "};\n";
    for (const auto& hash : script_hashes) out << "    assets.script_hashes.push_back(" << cpp_string_literal(hash) << ");\n";
    for (const auto& [page, hashes] : page_hashes) {
        out << "    assets.inline_script_hashes[" << cpp_string_literal(page) << "] = {";
        for (std::size_t i = 0; i < hashes.size(); ++i) out << (i ? ", " : "") << cpp_string_literal(hashes[i]);
        out << "};\n";
    }
    out << "    return assets;\n}\n\nshell::WindowIcon embedded_window_icon() {\n"
        << "    return {32, 32, std::vector<std::uint8_t>(window_icon, window_icon + sizeof window_icon)};\n}\n\n"
        << "}  // namespace config\n";
    write_if_changed(output, out.str());
    return 0;
}
