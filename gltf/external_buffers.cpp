/*
 * Reads a glTF buffer from a file named by a relative URI and refuses any file outside the .gltf's
 * folder. ReadExternalBuffer refuses URIs with a scheme (data: among them), percent-decodes the
 * rest, and refuses empty or absolute paths. It then resolves the folder and the joined path with
 * RealPath and requires the target to sit under the folder. Only then does it open the file, check
 * its size against byteLength and read exactly that many bytes.
 */
#include "external_buffers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "file_paths.h"
#include "input_file.h"

namespace qevgltf {
namespace {

// Any non-hex character gives -1, which PercentDecode treats as a broken escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RFC 3986 percent-decoding; false on a broken escape or a decoded NUL.
bool PercentDecode(const std::string& uri, std::string& path) {
    path.clear();
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // A '%' needs two characters after it: in "ab%4" (size 4), i is 2 and i + 2 is 4, so
        // decoding fails.
        if (i + 2 >= uri.size()) return false;
        const int high = HexValue(uri[i + 1]), low = HexValue(uri[i + 2]);
        if (high < 0 || low < 0) return false;
        // For example, "%2e" gives 2 * 16 + 14 = 46, which is '.'; so ".." hidden this way is
        // still caught by the folder test.
        path += (char)(high * 16 + low);
        i += 2;
    }
    // A decoded NUL would cut the path short once it is passed on as a C string.
    return path.find('\0') == std::string::npos;
}

// "scheme:" at the start, as RFC 3986 spells a scheme.
bool HasScheme(const std::string& uri) {
    // The first character must be a letter, and any '/' or '\' ends the scan, so "dir/a:b" counts
    // as a plain relative path.
    if (uri.empty() || !isalpha((unsigned char)uri[0])) return false;
    for (size_t i = 1; i < uri.size(); ++i) {
        const char c = uri[i];
        if (c == ':') return true;
        if (!isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Returns the resolved absolute path of an existing file or folder, or "" with error set from
// errno.
std::string RealPath(const std::string& path, std::string& error) {
#ifdef _WIN32
    // Links are rare there and _fullpath does not follow them; ".." is resolved.
    std::unique_ptr<char, decltype(&free)> real(_fullpath(nullptr, path.c_str(), 0), &free);
#else
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
#endif
    if (!real) {
        error = strerror(errno);
        return "";
    }
#ifdef _WIN32
    // _fullpath writes '\' between folders; the folder test below joins and
    // compares with '/', which Windows takes as well.
    std::string whole = real.get();
    for (char& c : whole)
        if (c == '\\') c = '/';
    return whole;
#else
    return real.get();
#endif
}

}  // namespace

bool IsDataUri(const std::string& uri) { return uri.compare(0, 5, "data:") == 0; }

bool ReadExternalBuffer(const std::string& folder, const std::string& uri, uint64_t byteLength,
                        std::vector<unsigned char>& bytes, std::string& error) {
    if (HasScheme(uri)) {
        error = "its uri is a URI (" + uri.substr(0, uri.find(':') + 1) +
                "), not a file beside the .gltf; qev reads no other place";
        return false;
    }
    std::string path;
    if (!PercentDecode(uri, path)) {
        error = "its uri has a broken %-escape";
        return false;
    }
    if (path.empty()) {
        error = "its uri is empty";
        return false;
    }
    if (path[0] == '/' || path[0] == '\\') {
        error = "its uri is an absolute path; qev reads only files beside the .gltf";
        return false;
    }
    std::string why;
    // An empty folder stands for the current one.
    const std::string root = RealPath(folder.empty() ? "." : folder, why);
    if (root.empty()) {
        error = "the .gltf's folder cannot be found: " + why;
        return false;
    }
    const std::string target = RealPath(qevmodel::InFolder(root, path), why);
    if (target.empty()) {
        error = "its file cannot be opened: " + why;
        return false;
    }
    // Testing against the folder plus a separator, rather than the bare folder, keeps a sibling
    // such as "/m/ab" from passing as inside "/m/a".
    const std::string inside = qevmodel::InFolder(root, "");  // "/" or "C:/" stays as it is
    if (target.compare(0, inside.size(), inside) != 0) {
        error = target == root ? "its uri names the .gltf's folder, not a file"
                               : "its file lies outside the .gltf's folder; qev reads only files beside the .gltf";
        return false;
    }
    qevmodel::InputFile file;
    if (!file.OpenNoLink(target, why)) {
        error = "its file: " + why;
        return false;
    }
    // A longer file is accepted; only its first byteLength bytes are read.
    if (file.Size() < byteLength) {
        error = "its file holds " + std::to_string(file.Size()) + " bytes where byteLength is " +
                std::to_string(byteLength);
        return false;
    }
    if (!file.ReadAll(bytes, byteLength, why)) {
        error = "its file: " + why;
        return false;
    }
    // The file can shrink between the size check and the read.
    if (bytes.size() != byteLength) {
        error = "its file was cut short while qev read it";
        return false;
    }
    return true;
}

}  // namespace qevgltf
