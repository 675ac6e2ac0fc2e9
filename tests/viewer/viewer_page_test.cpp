// The parts of qev view that keep the page well formed and its panel right:
// filling the template, the header's mesh and bone lists from the glb's
// listing, and the glb container's checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "byte_encoding.h"
#include "glb_container.h"
#include "model.h"
#include "model_to_gltf.h"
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

// The lists come with the glb from the model, numbered as the glb numbers
// its meshes and nodes: a block's geostates under it, a bone's node and joint
// as the skin has them (the root first), and an unnamed item by its number.
TEST(ViewerHeader, ListsTheGlbsMeshesAndBonesByTheirNumbers) {
    msModel model;
    auto block = [&](const std::string& name, int vertices, int triangles) {
        msMesh& mesh = qevmodel::AddMesh(model, name);
        for (int v = 0; v < vertices; ++v) mesh.vertices.emplace_back().position[0] = float(v);
        for (int t = 0; t < triangles; ++t) mesh.triangles.push_back(msTriangle{{0, 1, 2}, {}});
    };
    block("body", 4, 2);
    block("arm", 5, 3);
    block("", 0, 2);  // arm's geostate 0
    block("", 0, 1);  // arm's geostate 1
    block("", 3, 1);
    qevmodel::AddBone(model, "hip");
    qevmodel::AddBone(model, "");
    std::vector<unsigned char> glb;
    GlbListing listing;
    std::string error;
    ASSERT_TRUE(ModelToGlb(model, glb, listing, error)) << error;
    json header;
    DescribeGlbForViewer(listing, header);
    EXPECT_EQ(header["meshes"], json::parse(R"([
      {"name": "body", "mesh": 0, "vertices": 4, "triangles": 2, "geostates": []},
      {"name": "arm", "mesh": 1, "vertices": 5, "triangles": 3, "geostates": [
        {"name": "arm geostate 0", "mesh": 2, "geostate": 0, "triangles": 2},
        {"name": "arm geostate 1", "mesh": 3, "geostate": 1, "triangles": 1}]},
      {"name": "mesh 4", "mesh": 4, "vertices": 3, "triangles": 1, "geostates": []}
    ])"));
    EXPECT_EQ(header["bones"], json::parse(R"([
      {"name": "hip", "node": 1, "joint": 1}, {"name": "node 2", "node": 2, "joint": 2}])"));

    // The same numbers in the glb itself.
    qevgltf::GlbChunks chunks;
    ASSERT_TRUE(qevgltf::SplitGlb(glb.data(), glb.size(), chunks, error)) << error;
    const json gltf = json::parse(chunks.json, chunks.json + chunks.jsonLength);
    EXPECT_EQ(gltf["meshes"][1]["name"], "arm");
    EXPECT_EQ(gltf["meshes"][3]["name"], "arm geostate 1");
    EXPECT_EQ(gltf["meshes"][4].count("name"), 0u);
    EXPECT_EQ(gltf["nodes"][1]["name"], "hip");
    EXPECT_EQ(gltf["nodes"][2].count("name"), 0u);
    EXPECT_EQ(gltf["skins"][0]["joints"], json::parse("[0, 1, 2]"));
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
