// The parts of qev view that keep the page well formed and its panel right:
// filling the template, the header's mesh and bone lists from glTF, and the
// glb container's checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "byte_encoding.h"
#include "viewer_assets.h"
#include "viewer_header.h"
#include "viewer_page.h"

using nlohmann::json;
using namespace qevtool;

namespace {

// The text of the element that starts with `opening`, up to its end tag.
std::string ElementText(const std::string& page, const std::string& opening) {
    const size_t start = page.find(opening);
    if (start == std::string::npos) return "";
    const size_t from = start + opening.size();
    return page.substr(from, page.find("</script>", from) - from);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(ViewerPage, NamesThatLookLikeMarkupOrPlacesStayText) {
    if (!kViewerAvailable) GTEST_SKIP() << "built without the viewer page";
    const json header = {{"file", "</script><b>@QEV_MODEL_BASE64@.qev"}, {"meshes", json::array()}};
    const std::string page = MakeViewerPage(header, {0x00, 0x01, 0x02, 0xFF});

    EXPECT_EQ(Occurrences(page, "</script"), 3u);  // header, model, script: nothing closed early
    EXPECT_NE(page.find("<title>&lt;/script&gt;&lt;b&gt;@QEV_MODEL_BASE64@.qev</title>"), std::string::npos);
    EXPECT_EQ(json::parse(ElementText(page, "<script type=\"application/json\" id=\"qev-header\">")), header);
    EXPECT_EQ(ElementText(page, "<script type=\"application/octet-stream\" id=\"qev-model\">"), "AAEC/w==");
    EXPECT_EQ(Occurrences(page, "@QEV_VIEWER_SCRIPT@"), 0u);
}

TEST(ViewerHeader, GroupsGeostatesUnderTheirBlockAndSkipsTheRootJoint) {
    // Laid out as qev's converter writes a model: block 1 has geostates 1 and 0
    // (listed out of order), and a geostate of a block that is not there.
    const json gltf = json::parse(R"({
      "accessors": [{"count": 9}, {"count": 30}],
      "meshes": [
        {"name": "body", "extras": {"qev": {"kind": "block", "block": 0, "vertices": 4, "triangles": 2}}},
        {"name": "arm", "extras": {"qev": {"kind": "block", "block": 1, "vertices": 5, "triangles": 3}}},
        {"name": "arm geostate 1", "extras": {"qev": {"kind": "geostate", "block": 1, "geostate": 1, "triangles": 1}}},
        {"name": "arm geostate 0", "extras": {"qev": {"kind": "geostate", "block": 1, "geostate": 0, "triangles": 2}}},
        {"name": "lost geostate 0", "extras": {"qev": {"kind": "geostate", "block": 7, "geostate": 0, "triangles": 4}}},
        {"name": "plain", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}
      ],
      "nodes": [{"name": "hip"}, {"name": "hand"}, {"name": "qev_root", "children": [0, 1]}],
      "skins": [{"joints": [2, 0, 1], "skeleton": 2}]
    })");
    json header;
    DescribeGltfForViewer(gltf, header);
    EXPECT_EQ(header["meshes"], json::parse(R"([
      {"name": "body", "mesh": 0, "vertices": 4, "triangles": 2, "geostates": []},
      {"name": "arm", "mesh": 1, "vertices": 5, "triangles": 3, "geostates": [
        {"name": "arm geostate 0", "mesh": 3, "geostate": 0, "triangles": 2},
        {"name": "arm geostate 1", "mesh": 2, "geostate": 1, "triangles": 1}]},
      {"name": "plain", "mesh": 5, "vertices": 9, "triangles": 10, "geostates": []},
      {"name": "lost geostate 0", "mesh": 4, "vertices": 0, "triangles": 4, "geostates": []}
    ])"));
    EXPECT_EQ(header["bones"], json::parse(R"([
      {"name": "hip", "node": 0, "joint": 1}, {"name": "hand", "node": 1, "joint": 2}])"));
}

TEST(ViewerHeader, BonesWithoutASkinAreTheRootsChildren) {
    const json gltf = json::parse(R"({"nodes": [{"name": "qev_root", "children": [1]}, {"name": "only"}]})");
    json header;
    DescribeGltfForViewer(gltf, header);
    EXPECT_EQ(header["meshes"], json::array());
    EXPECT_EQ(header["bones"], json::parse(R"([{"name": "only", "node": 1, "joint": -1}])"));
}

// The page's script sets the title and fills the panel from the header: a
// newline or an escape sequence in a file or mesh name reaches neither.
TEST(ViewerPage, ControlCharactersOfNamesAreShownEscaped) {
    if (!kViewerAvailable) GTEST_SKIP() << "built without the viewer page";
    const json header = {{"file", "a\nb\x1b]0;x\x07<script>.qev"},
                         {"meshes", json::array({{{"name", "m\r\xc2\x9b"}, {"mesh", 0}}})}};
    const std::string page = MakeViewerPage(header, {});
    EXPECT_NE(page.find("<title>a\\x0Ab\\x1B]0;x\\x07&lt;script&gt;.qev</title>"), std::string::npos);
    const json shown = json::parse(ElementText(page, "<script type=\"application/json\" id=\"qev-header\">"));
    EXPECT_EQ(shown["file"], "a\\x0Ab\\x1B]0;x\\x07<script>.qev");
    EXPECT_EQ(shown["meshes"][0]["name"], "m\\x0D\\x9B");
    EXPECT_EQ(shown["meshes"][0]["mesh"], 0);
}
