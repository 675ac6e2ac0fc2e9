#include "file_paths.h"

#include <cstdio>

namespace qevmodel {

namespace {

bool IsAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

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
