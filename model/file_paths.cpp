#include "file_paths.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace qevmodel {

namespace {

// Where the name and its extension's dot start in a path (npos: none).
struct PathSplit {
    size_t nameStart = 0;
    size_t extensionDot = std::string::npos;
};

// std::filesystem decides, given an ASCII stand-in of the same length: only
// ASCII characters separate folders, name and extension, so a non-ASCII byte
// stands as '_'. The split is then the same for any encoding (Windows would
// refuse to convert a Latin-1 name), and every part is a piece of the path
// exactly as the caller wrote it.
PathSplit Split(const std::string& path) {
    std::string ascii = path;
    for (char& c : ascii)
        if ((unsigned char)c >= 0x80) c = '_';
    const std::filesystem::path parsed(ascii);
    const size_t nameLength = parsed.filename().string().size();
    const size_t extensionLength = parsed.extension().string().size();
    PathSplit split;
    split.nameStart = path.size() - std::min(nameLength, path.size());
    if (extensionLength > 0 && extensionLength <= nameLength) split.extensionDot = path.size() - extensionLength;
    return split;
}

// '/', and the platform's own separator ('\\' on Windows).
bool IsSeparator(char c) { return c == '/' || c == char(std::filesystem::path::preferred_separator); }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string FolderPart(const std::string& path) { return path.substr(0, Split(path).nameStart); }

std::string NamePart(const std::string& path) { return path.substr(Split(path).nameStart); }

std::string ExtensionPart(const std::string& path) {
    const PathSplit split = Split(path);
    return split.extensionDot == std::string::npos ? "" : path.substr(split.extensionDot + 1);
}

std::string WithExtension(const std::string& path, const std::string& extension) {
    return path.substr(0, Split(path).extensionDot) + extension;
}

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || IsSeparator(folder.back())) return folder + name;
    return folder + "/" + name;
}

bool SameExtension(const std::string& extension, const std::string& other) {
    if (extension.size() != other.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (AsciiLower(extension[i]) != AsciiLower(other[i])) return false;
    return true;
}

std::string FileUrlOf(const std::string& prefix, const std::string& path, UrlPathStyle style) {
    const bool windows = style == UrlPathStyle::kWindows;
    std::string url = prefix;
    for (unsigned char c : path) {
        if (windows && c == '\\') {
            url += '/';
        } else if (IsAsciiLetterOrDigit(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~' ||
                   (windows && c == ':')) {
            url += char(c);
        } else {
            char escaped[4];
            snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

}  // namespace qevmodel
