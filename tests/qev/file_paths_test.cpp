// How qev takes paths apart and puts them together, table by table: the
// expected strings are written out here, one row a case. Built into the
// Windows test program as well, where '\' separates folders too.
#include <gtest/gtest.h>

#include <string>

#include "file_paths.h"

namespace {

using qevmodel::FileUrlOf;
using qevmodel::UrlPathStyle;

#ifdef _WIN32
const bool kWindows = true;
#else
const bool kWindows = false;
#endif

TEST(FilePaths, PartsOfAPath) {
    const struct {
        std::string path;
        const char* folder;
        const char* name;
        const char* extension;
        const char* asPng;  // WithExtension(path, ".png")
    } kCases[] = {
        {"a.qev", "", "a.qev", "qev", "a.png"},
        {"models/a.qev", "models/", "a.qev", "qev", "models/a.png"},
        {"/abs/m/a.glb", "/abs/m/", "a.glb", "glb", "/abs/m/a.png"},
        // A dot file is a name without an extension.
        {".glb", "", ".glb", "", ".glb.png"},
        {"m/.qev", "m/", ".qev", "", "m/.qev.png"},
        {"..", "", "..", "", "...png"},
        // The last dot of the name, not of the path.
        {"a.b.qev", "", "a.b.qev", "qev", "a.b.png"},
        {".a.b", "", ".a.b", "b", ".a.png"},
        {"x.y/m", "x.y/", "m", "", "x.y/m.png"},
        {"noext", "", "noext", "", "noext.png"},
        {"a.", "", "a.", "", "a.png"},
        {"m/", "m/", "", "", "m/.png"},
        {"", "", "", "", ".png"},
        {"a//b.c", "a//", "b.c", "c", "a//b.png"},
        // Case and bytes are kept as written.
        {"M/A.GLB", "M/", "A.GLB", "GLB", "M/A.png"},
        {"\xd0\xbc\xd0\xb8\xd1\x80.d/\xd0\xbc\xd0\xbe\xd0\xb4.QeV", "\xd0\xbc\xd0\xb8\xd1\x80.d/",
         "\xd0\xbc\xd0\xbe\xd0\xb4.QeV", "QeV", "\xd0\xbc\xd0\xb8\xd1\x80.d/\xd0\xbc\xd0\xbe\xd0\xb4.png"},
        // Latin-1 bytes, which are no UTF-8: the same rule.
        {"\xe9t\xe9/\xe9.qev", "\xe9t\xe9/", "\xe9.qev", "qev", "\xe9t\xe9/\xe9.png"},
        // '\' and a drive are a Windows path's folders, ordinary characters elsewhere.
        {"C:\\m\\a.QEV", kWindows ? "C:\\m\\" : "", kWindows ? "a.QEV" : "C:\\m\\a.QEV", "QEV",
         "C:\\m\\a.png"},
        {"x.y\\m", kWindows ? "x.y\\" : "", kWindows ? "m" : "x.y\\m", kWindows ? "" : "y\\m",
         kWindows ? "x.y\\m.png" : "x.png"},
        {"C:a.qev", kWindows ? "C:" : "", kWindows ? "a.qev" : "C:a.qev", "qev", "C:a.png"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE("path \"" + row.path + "\"");
        EXPECT_EQ(qevmodel::FolderPart(row.path), row.folder);
        EXPECT_EQ(qevmodel::NamePart(row.path), row.name);
        EXPECT_EQ(qevmodel::ExtensionPart(row.path), row.extension);
        EXPECT_EQ(qevmodel::WithExtension(row.path, ".png"), row.asPng);
        EXPECT_EQ(qevmodel::FolderPart(row.path) + qevmodel::NamePart(row.path), row.path);
    }
    EXPECT_EQ(qevmodel::WithExtension("m/a.b.qev", ""), "m/a.b");
    EXPECT_EQ(qevmodel::WithExtension("m/.qev", ""), "m/.qev");
}

TEST(FilePaths, NameInAFolder) {
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } kCases[] = {
        {"out", "a.glb", "out/a.glb"},
        {"out/", "a.glb", "out/a.glb"},
        {"/", "a.glb", "/a.glb"},
        {"", "a.glb", "a.glb"},
        {"x.y", "", "x.y/"},
        {"out\\", "a.glb", kWindows ? "out\\a.glb" : "out\\/a.glb"},
    };
    for (const auto& row : kCases) {
        EXPECT_EQ(qevmodel::InFolder(row.folder, row.name), row.path) << row.folder << " + " << row.name;
    }
}

TEST(FilePaths, ExtensionsComparedWithoutAsciiCase) {
    EXPECT_TRUE(qevmodel::SameExtension("GLB", "glb"));
    EXPECT_TRUE(qevmodel::SameExtension("qEv", "QeV"));
    EXPECT_FALSE(qevmodel::SameExtension("glb", "gltf"));
    EXPECT_FALSE(qevmodel::SameExtension("", "qev"));
    // Only ASCII letters have a case here: "é" and "É" differ.
    EXPECT_FALSE(qevmodel::SameExtension("\xc3\xa9", "\xc3\x89"));
}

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
