// How qev takes paths apart and writes them as addresses, table by table: the
// expected strings are written out here, one row a case.
#include <gtest/gtest.h>

#include <string>

#include "file_paths.h"

namespace {

using qevmodel::FileUrlOf;
using qevmodel::UrlPathStyle;

TEST(FilePaths, FileUrlEscapesAllButPlainCharacters) {
    const struct {
        const char* prefix;
        std::string path;
        UrlPathStyle style;
        const char* url;
    } kCases[] = {
        {"file://", "/tmp/qev-preview-a1/page.html", UrlPathStyle::kPosix, "file:///tmp/qev-preview-a1/page.html"},
        {"file://", "/tmp/a b#c?d%e/x~y_z.html", UrlPathStyle::kPosix, "file:///tmp/a%20b%23c%3Fd%25e/x~y_z.html"},
        // '\' and ':' are ordinary bytes of a POSIX name.
        {"file://", "/t/a\\b:c", UrlPathStyle::kPosix, "file:///t/a%5Cb%3Ac"},
        // UTF-8 byte by byte, upper-case hex.
        {"file://", "/t/\xc3\xa9t\xc3\xa9", UrlPathStyle::kPosix, "file:///t/%C3%A9t%C3%A9"},
        {"file:///", "C:\\Users\\Ann\\AppData\\page.html", UrlPathStyle::kWindows,
         "file:///C:/Users/Ann/AppData/page.html"},
        {"file:///", "C:\\a b/c%.html", UrlPathStyle::kWindows, "file:///C:/a%20b/c%25.html"},
    };
    for (const auto& row : kCases) {
        EXPECT_EQ(FileUrlOf(row.prefix, row.path, row.style), row.url) << row.path;
    }
}

}  // namespace
