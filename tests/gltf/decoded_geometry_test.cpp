// Geometry that glTF files hold other than as plain arrays: accessors without a
// buffer view (zeros), sparse values, KHR_mesh_quantization, and compressed
// with EXT_meshopt_compression or KHR_draco_mesh_compression (encoded here with
// meshoptimizer's and Draco's own encoders); primitives of points and lines
// beside triangles. Each file is written in the test and what it shows
// (every triangle's corners) is worked out here by hand, apart from qev's
// reader. Then each refusal's exact line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>
#include <meshoptimizer.h>

#include "gltf_test_support.h"
#include "gltf_to_model.h"
#include "test_files.h"

using gltftest::HandGltf;
using nlohmann::json;

namespace {

using Point = std::array<double, 3>;
using Triangle = std::array<Point, 3>;
using Bytes = std::vector<unsigned char>;

// Copies the values' in-memory representation byte for byte, so a vector of three floats gives 12
// bytes and a vector of two uint16_t gives 4, in the host's byte order.
template <typename T>
Bytes AsBytes(const std::vector<T>& values) {
    Bytes bytes(values.size() * sizeof(T));
    memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The same triangle from whichever corner comes first in value order: an
// encoder may start a triangle at another corner, never turn it over.
Triangle Canonical(Triangle t) {
    // std::array compares lexicographically, so the smallest corner is found by x, then y, then z;
    // e.g. ((1,0,0),(0,1,0),(0,0,0)) has its minimum at index 2 and rotates to
    // ((0,0,0),(1,0,0),(0,1,0)), keeping the cyclic order and therefore the winding.
    const int first = (int)(std::min_element(t.begin(), t.end()) - t.begin());
    std::rotate(t.begin(), t.begin() + first, t.end());
    return t;
}

// Flattens every mesh's triangles into corner positions, then canonicalises and sorts them, so the
// comparison depends neither on how the reader splits meshes nor on the order it emits triangles;
// .at turns a bad vertex index into an exception, which gtest reports as a failure.
std::vector<Triangle> Shown(const msModel& model) {
    std::vector<Triangle> triangles;
    for (const msMesh& mesh : model.meshes)
        for (const msTriangle& t : mesh.triangles) {
            Triangle corners;
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k) corners[c][k] = mesh.vertices.at(t.vertexIndices[c]).position[k];
            triangles.push_back(Canonical(corners));
        }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// The expected list is canonicalised and sorted exactly as Shown does it, so both lists line up
// triangle by triangle. The size check is an ASSERT so the loops below never index past the
// shorter list, and the 1e-5 tolerance absorbs float rounding from dequantising and node
// transforms.
void ExpectSameTriangles(std::vector<Triangle> expected, const std::vector<Triangle>& shown) {
    for (Triangle& t : expected) t = Canonical(t);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t t = 0; t < shown.size(); ++t)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(shown[t][c][k], expected[t][c][k], 1e-5) << "triangle " << t << " corner " << c;
}

// Every corner's normal, when the case fixes one for all.
size_t TriangleCount(const msModel& model) {
    // Sums across all meshes, because the reader may put one glTF mesh's primitives into one or
    // several output meshes.
    size_t count = 0;
    for (const msMesh& mesh : model.meshes) count += mesh.triangles.size();
    return count;
}

// Every corner of every triangle must match the one given normal, component by component, within
// the tolerance.
void ExpectNormals(const msModel& model, const Point& normal, double tolerance) {
    EXPECT_EQ(TriangleCount(model), 2u);  // the quad's
    for (const msMesh& mesh : model.meshes)
        for (const msTriangle& t : mesh.triangles)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(t.ex.normals[c][k], normal[k], tolerance);
}

// kQuad's four corners run counterclockwise in the z = 0 plane; kQuadTriangles are its corners
// taken by the indices 0 1 2 and 0 2 3.
const Triangle kTriangle = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
const std::vector<float> kQuad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<Triangle> kQuadTriangles = {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
                                              {{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}};

// Appends to both lists, so two calls give two entries; the last refusal case relies on this to
// get EXT_structural_metadata at /extensionsRequired/1.
void Require(HandGltf& gltf, const char* extension) {
    gltf.json["extensionsUsed"].push_back(extension);
    gltf.json["extensionsRequired"].push_back(extension);
}

// An accessor with no buffer view.
int NoView(HandGltf& gltf, size_t count, const char* type, int componentType) {
    // Without a bufferView the accessor's elements read as zeros under glTF unless sparse values
    // replace some; returns the new accessor's index.
    gltf.json["accessors"].push_back({{"componentType", componentType}, {"count", count}, {"type", type}});
    return (int)gltf.json["accessors"].size() - 1;
}

// Replaces any sparse object on the accessor: count entries, their element indices (of indexType)
// in one new view, and their replacement values, each a whole element of the accessor's type, in
// another.
void Sparse(HandGltf& gltf, int accessor, const Bytes& indices, int indexType, const Bytes& values, size_t count) {
    gltf.json["accessors"][accessor]["sparse"] = {
        {"count", count},
        {"indices", {{"bufferView", gltf.View(indices)}, {"componentType", indexType}}},
        {"values", {{"bufferView", gltf.View(values)}}}};
}

// A view of EXT_meshopt_compression: the compressed bytes in buffer 0, the
// view itself on the fallback buffer 1 (no uri, no bytes), which is made here.
int MeshoptView(HandGltf& gltf, const Bytes& compressed, size_t count, size_t stride, const char* mode,
                const char* filter = "NONE", bool interleaved = false) {
    // The compressed bytes first get an ordinary view in buffer 0; its JSON (buffer, byteOffset,
    // byteLength) is then copied as the start of the extension object, so the extension points at
    // those bytes.
    const int source = gltf.View(compressed);
    json extension = gltf.json["bufferViews"][source];
    extension["byteStride"] = stride;
    extension["count"] = count;
    extension["mode"] = mode;
    if (std::string(filter) != "NONE") extension["filter"] = filter;
    // The fallback buffer is made only once; later calls pack their views after the earlier ones
    // in it.
    if (gltf.moreBuffers.empty())
        gltf.moreBuffers.push_back({{"byteLength", 0}, {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}});
    json& fallback = gltf.moreBuffers[0];
    // Each new view starts where the previous one's padded length ended: positions (4 × 12 bytes)
    // at 0, normals (4 × 4) at 48, indices (6 × 2) at 64.
    const size_t offset = fallback["byteLength"].get<size_t>();
    json view = {{"buffer", 1}, {"byteOffset", offset}, {"byteLength", count * stride},
                 {"extensions", {{"EXT_meshopt_compression", extension}}}};
    // The normal accessor is a BYTE VEC3 of 3 bytes in a stride of 4, so its view must state the
    // stride for the padding byte to be skipped; tightly packed views leave it out.
    if (interleaved) view["byteStride"] = stride;
    // Rounds each view up to a multiple of 4 bytes: 6 indices of 2 bytes give 12 and stay 12,
    // while 3 of them (6 bytes) would take 8.
    fallback["byteLength"] = offset + (count * stride + 3) / 4 * 4;
    gltf.json["bufferViews"].push_back(view);
    // The compressed view is returned; its source view is always the one just before it.
    return (int)gltf.json["bufferViews"].size() - 1;
}

int AccessorOn(HandGltf& gltf, int view, size_t count, const char* type, int componentType, bool normalized = false) {
    json accessor = {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (normalized) accessor["normalized"] = true;
    gltf.json["accessors"].push_back(accessor);
    return (int)gltf.json["accessors"].size() - 1;
}

// Sizes the output to meshoptimizer's worst-case bound, then shrinks it to the length the encoder
// reports.
Bytes MeshoptVertices(const Bytes& vertices, size_t stride) {
    const size_t count = vertices.size() / stride;
    Bytes out(meshopt_encodeVertexBufferBound(count, stride));
    out.resize(meshopt_encodeVertexBuffer(out.data(), out.size(), vertices.data(), count, stride));
    return out;
}

// A quad of positions and indices compressed with meshoptimizer: positions
// with the exponential filter, a normal (0, 0.6, 0.8) per vertex with the
// octahedral one (SNORM bytes, stride 4), triangles as TRIANGLES or as an
// index sequence.
HandGltf MeshoptQuad(bool sequence) {
    HandGltf gltf;
    Require(gltf, "EXT_meshopt_compression");
    std::vector<uint32_t> exponents(12);
    // Twelve floats, four vertices of three, become 32-bit exponent-and-mantissa values with 24
    // bits of mantissa, which keep kQuad's 0s and 1s exact.
    meshopt_encodeFilterExp(exponents.data(), 4, 12, 24, kQuad.data());
    const int positions = AccessorOn(gltf, MeshoptView(gltf, MeshoptVertices(AsBytes(exponents), 12), 4, 12,
                                                       "ATTRIBUTES", "EXPONENTIAL"),
                                     4, "VEC3", 5126);
    // Four floats per vertex because the octahedral encoder reads x, y, z and a fourth value; it
    // writes four SNORM bytes per vertex, hence 16 bytes for 4 vertices.
    const std::vector<float> normals = {0, 0.6f, 0.8f, 0, 0, 0.6f, 0.8f, 0, 0, 0.6f, 0.8f, 0, 0, 0.6f, 0.8f, 0};
    std::vector<int8_t> octahedral(16);
    meshopt_encodeFilterOct(octahedral.data(), 4, 4, 8, normals.data());
    const int normal = AccessorOn(gltf, MeshoptView(gltf, MeshoptVertices(AsBytes(octahedral), 4), 4, 4,
                                                    "ATTRIBUTES", "OCTAHEDRAL", true),
                                  4, "VEC3", 5120, true);
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    // The TRIANGLES codec takes only whole triangles, the INDICES codec any index list; both are
    // bounded for 6 indices over 4 vertices.
    Bytes encoded(sequence ? meshopt_encodeIndexSequenceBound(6, 4) : meshopt_encodeIndexBufferBound(6, 4));
    encoded.resize(sequence ? meshopt_encodeIndexSequence(encoded.data(), encoded.size(), indices.data(), 6)
                            : meshopt_encodeIndexBuffer(encoded.data(), encoded.size(), indices.data(), 6));
    const int index = AccessorOn(gltf, MeshoptView(gltf, encoded, 6, 2, sequence ? "INDICES" : "TRIANGLES"), 6,
                                 "SCALAR", 5123);
    // Views come out as 0/1 for positions, 2/3 for normals and 4/5 for indices, each source view
    // before its compressed view.
    gltf.MeshNode("quad", {{"attributes", {{"POSITION", positions}, {"NORMAL", normal}}}, {"indices", index}});
    return gltf;
}

// The quad's two triangles as Draco compresses them, with a normal per
// corner that differs by triangle (so a wrong attribute id shows).
struct DracoQuad {
    Bytes bytes;
    // The number of points Draco's mesh holds, used as the count of the primitive's accessors.
    size_t points;
    // The unique ids Draco gave the two attributes, which the glTF extension maps POSITION and
    // NORMAL to.
    int positionId, normalId;
};

DracoQuad EncodeDracoQuad() {
    draco::TriangleSoupMeshBuilder builder;
    // Two faces, each given all three corners' values per attribute, so corners are not shared
    // between the faces.
    builder.Start(2);
    const int position = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
    const int normal = builder.AddAttribute(draco::GeometryAttribute::NORMAL, 3, draco::DT_FLOAT32);
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const float up[3] = {0, 0, 1}, side[3] = {1, 0, 0};
    builder.SetAttributeValuesForFace(position, draco::FaceIndex(0), p[0], p[1], p[2]);
    builder.SetAttributeValuesForFace(position, draco::FaceIndex(1), p[0], p[2], p[3]);
    builder.SetAttributeValuesForFace(normal, draco::FaceIndex(0), up, up, up);
    builder.SetAttributeValuesForFace(normal, draco::FaceIndex(1), side, side, side);
    std::unique_ptr<draco::Mesh> mesh = builder.Finalize();
    draco::Encoder encoder;
    draco::EncoderBuffer out;
    // A failed encode shows as a test failure, but the function still returns whatever bytes the
    // buffer holds.
    EXPECT_TRUE(encoder.EncodeMeshToBuffer(*mesh, &out).ok());
    return {Bytes(out.data(), out.data() + out.size()), mesh->num_points(),
            (int)mesh->attribute(position)->unique_id(), (int)mesh->attribute(normal)->unique_id()};
}

// Position count and id are parameters so that refusal cases can make them disagree with the Draco
// data; the normals and indices accessors always match it.
HandGltf DracoFile(const DracoQuad& quad, size_t positionCount, int positionId) {
    HandGltf gltf;
    Require(gltf, "KHR_draco_mesh_compression");
    const int view = gltf.View(quad.bytes);
    // These accessors have no views: under the Draco extension they give the counts and types, and
    // the data comes from the compressed view.
    const int positions = NoView(gltf, positionCount, "VEC3", 5126);
    const int normals = NoView(gltf, quad.points, "VEC3", 5126);
    const int indices = NoView(gltf, 6, "SCALAR", 5123);
    gltf.MeshNode("quad", {{"attributes", {{"POSITION", positions}, {"NORMAL", normals}}},
                           {"indices", indices},
                           {"extensions", {{"KHR_draco_mesh_compression",
                                            {{"bufferView", view},
                                             {"attributes", {{"POSITION", positionId}, {"NORMAL", quad.normalId}}}}}}}});
    return gltf;
}

struct GeometryCase {
    const char* name;
    std::function<HandGltf()> file;
    // The triangles after node transforms, in any order and from any starting corner.
    std::vector<Triangle> shown;
    // The exact warnings the reader must give, in order; most cases expect none.
    std::vector<std::string> warnings;
};

const std::vector<GeometryCase> kGeometry = {
    {"zeros, placed by the node",
     [] {
         HandGltf gltf;
         const int positions = NoView(gltf, 3, "VEC3", 5126);
         const int uvs = NoView(gltf, 3, "VEC2", 5126);
         const int node = gltf.MeshNode("zero", {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uvs}}},
                                                 {"indices", gltf.Unsigned({0, 1, 2}, "SCALAR", 5123)}});
         // All three corners are zeros, so the node's translation puts every one at (1,2,3); the
         // degenerate triangle is still expected.
         gltf.json["nodes"][node]["translation"] = {1, 2, 3};
         return gltf;
     },
     {{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}}, {}},
    {"sparse values over a view",
     [] {
         HandGltf gltf;
         const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
         // One UNSIGNED_BYTE sparse index, 2, replaces the third position with (0,5,0); with no
         // indices the three positions form one triangle in order.
         Sparse(gltf, positions, {2}, 5121, AsBytes(std::vector<float>{0, 5, 0}), 1);
         gltf.MeshNode("sparse", {{"attributes", {{"POSITION", positions}}}});
         return gltf;
     },
     {{{{0, 0, 0}, {1, 0, 0}, {0, 5, 0}}}}, {}},
    {"sparse values over zeros",
     [] {
         HandGltf gltf;
         const int positions = NoView(gltf, 3, "VEC3", 5126);
         // Sparse indices 1 and 2, as UNSIGNED_SHORT, set those corners to (2,0,0) and (0,3,0);
         // corner 0 stays zero.
         Sparse(gltf, positions, AsBytes(std::vector<uint16_t>{1, 2}), 5123,
                AsBytes(std::vector<float>{2, 0, 0, 0, 3, 0}), 2);
         gltf.MeshNode("sparse", {{"attributes", {{"POSITION", positions}}}});
         return gltf;
     },
     {{{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}}}, {}},
    {"sparse indices over zeros",
     [] {
         HandGltf gltf;
         const int positions = gltf.Floats(kQuad, "VEC3");
         const int indices = NoView(gltf, 6, "SCALAR", 5125);  // 0 1 2 0 2 3
         // The sparse entries set elements 1, 2, 4 and 5 to 1, 2, 2 and 3, while elements 0 and 3
         // stay zero.
         Sparse(gltf, indices, {1, 2, 4, 5}, 5121, AsBytes(std::vector<uint32_t>{1, 2, 2, 3}), 4);
         gltf.MeshNode("quad", {{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
         return gltf;
     },
     kQuadTriangles, {}},
    {"normalised SHORT positions, BYTE normals, UNSIGNED_SHORT coordinates",
     [] {
         HandGltf gltf;
         Require(gltf, "KHR_mesh_quantization");
         // Normalised SHORT maps 32767 to 1 and -32767 to -1, so with scale 4 and translation
         // (1,0,0) the corners become (1,0,0), (5,0,0) and (1,-4,0).
         const int positions = gltf.Unsigned({0, 0, 0, 32767, 0, 0, 0, (uint32_t)-32767, 0}, "VEC3", 5122);
         gltf.json["accessors"][positions]["normalized"] = true;
         const int normals = gltf.Unsigned({0, 0, 127, 0, 0, 127, 0, 0, 127}, "VEC3", 5120);
         gltf.json["accessors"][normals]["normalized"] = true;
         const int uvs = gltf.Unsigned({0, 0, 65535, 0, 0, 65535}, "VEC2", 5123);
         gltf.json["accessors"][uvs]["normalized"] = true;
         const int node = gltf.MeshNode(
             "q", {{"attributes", {{"POSITION", positions}, {"NORMAL", normals}, {"TEXCOORD_0", uvs}}}});
         gltf.json["nodes"][node]["scale"] = {4, 4, 4};
         gltf.json["nodes"][node]["translation"] = {1, 0, 0};
         return gltf;
     },
     {{{{1, 0, 0}, {5, 0, 0}, {1, -4, 0}}}}, {}},
    {"UNSIGNED_BYTE positions as they are, scaled by the node",
     [] {
         HandGltf gltf;
         Require(gltf, "KHR_mesh_quantization");
         // Not normalised, so 10 reads as 10, and the node's 0.1 scale brings the corners back to
         // kTriangle.
         const int positions = gltf.Unsigned({0, 0, 0, 10, 0, 0, 0, 10, 0}, "VEC3", 5121);
         const int uvs = gltf.Unsigned({0, 0, 127, 0, 0, 127}, "VEC2", 5120);
         gltf.json["accessors"][uvs]["normalized"] = true;
         const int node = gltf.MeshNode("q", {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uvs}}}});
         gltf.json["nodes"][node]["scale"] = {0.1, 0.1, 0.1};
         return gltf;
     },
     {kTriangle}, {}},
    {"meshopt: filtered attributes, TRIANGLES", [] { return MeshoptQuad(false); }, kQuadTriangles, {}},
    {"meshopt: INDICES", [] { return MeshoptQuad(true); }, kQuadTriangles, {}},
    {"Draco", [] {
         const DracoQuad quad = EncodeDracoQuad();
         return DracoFile(quad, quad.points, quad.positionId);
     },
     kQuadTriangles, {}},
    {"Draco: a second primitive of the same data sharing the positions",
     [] {
         const DracoQuad quad = EncodeDracoQuad();
         HandGltf gltf = DracoFile(quad, quad.points, quad.positionId);
         // The copy keeps the Draco extension and the POSITION accessor, so both primitives decode
         // the same view and share positions; only NORMAL and indices get new accessors, and the
         // quad is expected twice.
         nlohmann::json second = gltf.json["meshes"][0]["primitives"][0];
         second["attributes"]["NORMAL"] = NoView(gltf, quad.points, "VEC3", 5126);
         second["indices"] = NoView(gltf, 6, "SCALAR", 5123);
         gltf.json["meshes"][0]["primitives"].push_back(second);
         return gltf;
     },
     {kQuadTriangles[0], kQuadTriangles[1], kQuadTriangles[0], kQuadTriangles[1]}, {}},
    {"points and lines beside triangles",
     [] {
         HandGltf gltf;
         const int positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
         // Mode 0 is POINTS, the primitive without a mode defaults to TRIANGLES, and mode 3 is
         // LINE_STRIP; only the middle one gives a triangle, and the warning counts the other 2.
         gltf.MeshNode("mixed", {{"attributes", {{"POSITION", positions}}}, {"mode", 0}});
         gltf.json["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", positions}}}});
         gltf.json["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", positions}}}, {"mode", 3}});
         return gltf;
     },
     {kTriangle},
     {"mesh 'mixed' /meshes/0: 2 primitives of points or lines left out, QEV meshes hold triangles only"}},
};

TEST(GltfDecodedGeometry, EachFileGivesTheTrianglesItShows) {
    // QEV_GLTF_SEED_DIR: each file is kept there as a .glb, seeds for the glTF fuzzer.
    const char* seeds = getenv("QEV_GLTF_SEED_DIR");
    int number = 0;
    for (const GeometryCase& c : kGeometry) {
        SCOPED_TRACE(c.name);
        const HandGltf gltf = c.file();
        // An empty variable counts as unset; number rises only when a file is written, so the
        // seeds are numbered in case order.
        if (seeds && *seeds) {
            const std::vector<unsigned char> glb = gltf.Glb();
            ASSERT_TRUE(testsupport::WriteFile(std::string(seeds) + "/decoded_" + std::to_string(number++) + ".glb",
                                               testsupport::Bytes(glb.begin(), glb.end())));
        }
        // Each case is read both as JSON text and as a .glb, with a fresh model and warnings each
        // time, so one form's results cannot hide the other's.
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(binary ? ".glb" : ".gltf");
            msModel model;
            std::vector<std::string> warnings;
            std::string error;
            ASSERT_TRUE(GltfToModel(binary ? gltf.Glb() : gltf.Text(), "", GltfReadOptions(), model, warnings, error))
                << error;
            ExpectSameTriangles(c.shown, Shown(model));
            EXPECT_EQ(warnings, c.warnings);
        }
    }
}

TEST(GltfDecodedGeometry, NormalsComeFromTheirOwnAttribute) {
    std::string error;
    std::vector<std::string> warnings;
    // Octahedral-filtered bytes: 8 bits a component, so within 1/64.
    msModel meshopt;
    ASSERT_TRUE(GltfToModel(MeshoptQuad(false).Glb(), "", GltfReadOptions(), meshopt, warnings, error)) << error;
    // Compares against the filter's input normals, not the dequantised bytes, hence the tolerance.
    ExpectNormals(meshopt, {0, 0.6, 0.8}, 1.0 / 64);
    // Draco: the first triangle faces up, the second along x, wherever Draco puts them.
    const DracoQuad quad = EncodeDracoQuad();
    msModel draco;
    ASSERT_TRUE(GltfToModel(DracoFile(quad, quad.points, quad.positionId).Glb(), "", GltfReadOptions(), draco, warnings,
                            error))
        << error;
    EXPECT_EQ(TriangleCount(draco), 2u);
    for (const msMesh& mesh : draco.meshes)
        for (const msTriangle& t : mesh.triangles) {
            // The first face's x coordinates sum to 0 + 1 + 1 = 2 and the second's to 0 + 1 + 0 =
            // 1, so the sum tells the faces apart whatever order Draco gives them; exact
            // comparison expects the normals back unchanged.
            const bool first = mesh.vertices[t.vertexIndices[0]].position[0] + mesh.vertices[t.vertexIndices[1]].position[0] +
                                   mesh.vertices[t.vertexIndices[2]].position[0] ==
                               2;
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(t.ex.normals[c][2], first ? 1.0f : 0.0f);
                EXPECT_EQ(t.ex.normals[c][0], first ? 0.0f : 1.0f);
            }
        }
}

struct RefusalCase {
    const char* name;
    // Builds the file, as text or .glb, from scratch each time the case runs.
    std::function<std::vector<unsigned char>()> bytes;
    // The whole refusal text, compared exactly.
    const char* message;
};

// One primitive without indices, so its three positions form one triangle.
HandGltf OneTriangle() {
    HandGltf gltf;
    gltf.MeshNode("t", {{"attributes", {{"POSITION", gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")}}}});
    return gltf;
}

// Edits the extension object of the positions (0), normals (1) or indices (2) compressed view.
HandGltf EditedMeshopt(const std::function<void(json& extension)>& edit, int view = 0) {
    HandGltf gltf = MeshoptQuad(false);
    // The compressed views are 1, 3 and 5 (0, 2 and 4 hold their bytes).
    edit(gltf.json["bufferViews"][2 * view + 1]["extensions"]["EXT_meshopt_compression"]);
    return gltf;
}

const std::vector<RefusalCase> kRefusals = {
    {"only points and lines",
     [] {
         HandGltf gltf = OneTriangle();
         // The copy made after this keeps mode 0 and is then set to 1 (LINES), so no primitive
         // holds triangles and the file is refused rather than warned about.
         gltf.json["meshes"][0]["primitives"][0]["mode"] = 0;
         gltf.json["meshes"][0]["primitives"].push_back(gltf.json["meshes"][0]["primitives"][0]);
         gltf.json["meshes"][0]["primitives"][1]["mode"] = 1;
         return gltf.Text();
     },
     "/meshes: nothing to convert: the meshes hold only points and lines, and QEV meshes hold triangles"},
    {"a hundred million zeros from 6 bytes",
     [] {
         HandGltf gltf;
         // 100000000 VEC3 floats are 1200000000 bytes, far above 64 × 6 bytes plus 64 MiB, while
         // the file's only buffer data is three UNSIGNED_SHORT indices.
         const int positions = NoView(gltf, 100000000, "VEC3", 5126);
         gltf.MeshNode("huge", {{"attributes", {{"POSITION", positions}}},
                                {"indices", gltf.Unsigned({0, 1, 2}, "SCALAR", 5123)}});
         return gltf.Glb();
     },
     "/accessors/0: 1200000000 bytes to decode, more than a file with 6 bytes of buffers may give (64 times as much "
     "plus 64 MiB, in all)"},
    {"a hundred million elements of sparse values",
     [] {
         HandGltf gltf;
         const int positions = NoView(gltf, 100000000, "VEC3", 5126);
         Sparse(gltf, positions, {2}, 5121, AsBytes(std::vector<float>{0, 5, 0}), 1);
         gltf.MeshNode("huge", {{"attributes", {{"POSITION", positions}}}});
         return gltf.Text();
     },
     "/accessors/0: 1200000000 bytes to decode, more than a file with 16 bytes of buffers may give (64 times as much "
     "plus 64 MiB, in all)"},
    {"sparse index past the accessor",
     [] {
         HandGltf gltf = OneTriangle();
         // Index 7 names an element past the three that OneTriangle's accessor holds.
         Sparse(gltf, 0, {7}, 5121, AsBytes(std::vector<float>{0, 5, 0}), 1);
         return gltf.Text();
     },
     "/accessors/0/sparse/indices: index 7 (entry 0) is past the accessor's 3 elements"},
    {"more sparse values than elements",
     [] {
         HandGltf gltf = OneTriangle();
         // Four entries exceed three elements, even though the twelve floats fill the four values.
         Sparse(gltf, 0, {0, 1, 2, 3}, 5121, AsBytes(std::vector<float>(12)), 4);
         return gltf.Text();
     },
     "/accessors/0/sparse/count: 4 sparse values for an accessor of 3 elements"},
    {"sparse values cut short",
     [] {
         HandGltf gltf = OneTriangle();
         // Two entries need 24 bytes of values, but the view holds one VEC3 of 12.
         Sparse(gltf, 0, {0, 1}, 5121, AsBytes(std::vector<float>{0, 5, 0}), 2);
         return gltf.Text();
     },
     "/accessors/0/sparse/values: 2 values of 12 bytes from byte 0 do not fit in the 12-byte bufferViews/2"},
    {"sparse indices of FLOAT",
     [] {
         HandGltf gltf = OneTriangle();
         Sparse(gltf, 0, AsBytes(std::vector<float>{0}), 5126, AsBytes(std::vector<float>{0, 5, 0}), 1);
         return gltf.Text();
     },
     "/accessors/0/sparse/indices/componentType: FLOAT where sparse indices need UNSIGNED_BYTE, UNSIGNED_SHORT or "
     "UNSIGNED_INT"},
    {"meshopt mode unknown", [] { return EditedMeshopt([](json& e) { e["mode"] = "VERTICES"; }).Glb(); },
     "/bufferViews/1/extensions/EXT_meshopt_compression/mode: mode VERTICES is none of ATTRIBUTES, TRIANGLES or "
     "INDICES"},
    {"meshopt attributes of an odd stride", [] { return EditedMeshopt([](json& e) { e["byteStride"] = 6; }).Glb(); },
     "/bufferViews/1/extensions/EXT_meshopt_compression/byteStride: stride 6 where ATTRIBUTES needs a multiple of 4 "
     "from 4 to 256"},
    {"meshopt filter on triangles",
     [] { return EditedMeshopt([](json& e) { e["filter"] = "OCTAHEDRAL"; }, 2).Glb(); },
     "/bufferViews/5/extensions/EXT_meshopt_compression/filter: filter OCTAHEDRAL on TRIANGLES, which takes none"},
    {"meshopt bytes cut short",
     [] { return EditedMeshopt([](json& e) { e["byteLength"] = e["byteLength"].get<int>() - 4; }).Glb(); },
     "/bufferViews/1/extensions/EXT_meshopt_compression: the compressed bytes are damaged: they do not decode to 4 "
     "ATTRIBUTES elements of 12 bytes"},
    {"meshopt source outside its buffer",
     [] {
         // The comma operator runs all three assignments, pointing the source at the fallback
         // buffer, which has no bytes of its own.
         return EditedMeshopt([](json& e) { e["buffer"] = 1, e["byteOffset"] = 0, e["byteLength"] = 10; }).Text();
     },
     "/bufferViews/1/extensions/EXT_meshopt_compression: bytes 0 to 10 lie outside the 0-byte buffer 1"},
    {"a plain view on the fallback buffer",
     [] {
         HandGltf gltf = MeshoptQuad(false);
         // With the extension gone, view 1 is a plain view on a buffer without a uri.
         gltf.json["bufferViews"][1].erase("extensions");
         return gltf.Text();
     },
     "/bufferViews/1: buffer 1 holds no bytes of its own (it has no uri), and this view is not compressed"},
    {"Draco data damaged",
     [] {
         DracoQuad quad = EncodeDracoQuad();
         // Halving the encoded bytes leaves data the Draco decoder cannot decode.
         quad.bytes.resize(quad.bytes.size() / 2);
         return DracoFile(quad, quad.points, quad.positionId).Glb();
     },
     "/meshes/0/primitives/0/extensions/KHR_draco_mesh_compression: the Draco data is damaged, or not a triangle "
     "mesh: it does not decode"},
    {"Draco points other than the accessor's count",
     [] {
         const DracoQuad quad = EncodeDracoQuad();
         // The accessor then claims 7 elements where the refusal expects the Draco data's 6
         // points.
         return DracoFile(quad, quad.points + 1, quad.positionId).Text();
     },
     "/accessors/0: 7 elements where the Draco data of meshes/0/primitives/0 holds 6 points"},
    {"Draco attribute id it does not have",
     [] {
         const DracoQuad quad = EncodeDracoQuad();
         // Id 9 is one the test expects the Draco data not to have.
         return DracoFile(quad, quad.points, 9).Text();
     },
     "/meshes/0/primitives/0/extensions/KHR_draco_mesh_compression/attributes/POSITION: the Draco data has no "
     "attribute 9"},
    {"required extension qev cannot read",
     [] {
         HandGltf gltf = OneTriangle();
         // KHR_mesh_quantization is read, so only the second required entry is named.
         Require(gltf, "KHR_mesh_quantization");
         Require(gltf, "EXT_structural_metadata");
         return gltf.Text();
     },
     "/extensionsRequired/1: EXT_structural_metadata is required, and qev cannot read it"},
};

TEST(GltfDecodedGeometry, EachRefusalNamesItsCauseAndPlace) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        // RefusalOf turns each case's bytes into the reader's refusal text, which must match the
        // expected line exactly.
        EXPECT_EQ(gltftest::RefusalOf(c.bytes()), c.message);
    }
}

}  // namespace
