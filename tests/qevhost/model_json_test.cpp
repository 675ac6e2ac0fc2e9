// The model JSON as qevhost reads and prints it: exact floats, byte names,
// extras of either sign, defaults, and schema errors that name the field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "model_json.h"

namespace {

using qevmodel::Json;

// Parses and then imports, reporting failures through EXPECT. It still returns the model on
// failure, so callers check the size or use at() before indexing.
msModel ModelFromText(const std::string& text) {
    Json json;
    std::string error;
    msModel model;
    EXPECT_TRUE(qevmodel::ParseJson(text, json, error)) << error;
    EXPECT_TRUE(qevmodel::AddModelFromJson(json, model, error)) << error;
    return model;
}

// Seeds the target with one mesh so that a rejected document shows whether anything was appended.
// An unexpected success returns "(accepted)", which then shows up in the failing comparison.
std::string SchemaErrorOf(const std::string& text) {
    Json json;
    std::string error;
    EXPECT_TRUE(qevmodel::ParseJson(text, json, error)) << error;
    msModel model;
    qevmodel::AddMesh(model, "before");
    if (qevmodel::AddModelFromJson(json, model, error)) return "(accepted)";
    // Only the seed mesh may remain; meshes added before the bad field was reached would raise the
    // count.
    EXPECT_EQ(model.meshes.size(), 1u) << "a rejected model must leave the target as it was";
    return error;
}

// The model JSON exactly as qev and qevhost print it.
std::string Printed(const msModel& model, bool summary = false) {
    std::string text;
    qevmodel::JsonStream stream(text);
    if (summary) qevmodel::WriteModelSummaryJson(stream, model);
    else qevmodel::WriteModelJson(stream, model);
    // Finish runs before the text is read; every expected text in this file ends with a newline
    // after the closing brace.
    stream.Finish();
    return text;
}

// Copying the bits lets tests tell -0.0 from 0.0, which == treats as equal.
uint32_t BitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The number becomes x of a bone position. An empty bone list returns 0 rather than indexing,
// since the failed parse was already reported.
float BonePositionXFrom(const std::string& number) {
    const msModel model = ModelFromText(R"({"bones": [{"position": [)" + number + R"(, 0, 0]}]})");
    return model.bones.empty() ? 0.0f : model.bones[0].position[0];
}

struct FloatCase {
    float value;
    const char* text;
};

// Shortest text that reads back to the same float; ".0" keeps integral values
// (and negative zero) floats.
const FloatCase kFloatCases[] = {
    {0.1f, "0.1"},
    {0.3f, "0.3"},
    {1.0f / 3.0f, "0.33333334"},
    {1.0f, "1.0"},
    {-2.0f, "-2.0"},
    {-0.0f, "-0.0"},
    {0.0f, "0.0"},
    {16777216.0f, "16777216.0"},
    {1e20f, "1e+20"},
    {std::numeric_limits<float>::max(), "3.4028235e+38"},
    {std::numeric_limits<float>::denorm_min(), "1e-45"},
    {1.17549435e-38f, "1.1754944e-38"},
};

// Both directions are checked: the printed text must match exactly, and reading that text must
// give the same bits, so the shortest text is also a lossless one.
TEST(ModelJsonFloats, PrintShortestAndReadBackBitForBit) {
    for (const FloatCase& c : kFloatCases) {
        EXPECT_EQ(qevmodel::ShortestFloatText(c.value), c.text);
        EXPECT_EQ(BitsOf(BonePositionXFrom(c.text)), BitsOf(c.value)) << c.text;
    }
}

// NaN and the infinities have no JSON number form, so they are printed as strings and must read
// back as the same values.
TEST(ModelJsonFloats, NonFiniteValuesTravelAsStrings) {
    msModel model;
    msBone& bone = qevmodel::AddBone(model, "b");
    bone.position[0] = std::numeric_limits<float>::quiet_NaN();
    bone.position[1] = std::numeric_limits<float>::infinity();
    bone.position[2] = -std::numeric_limits<float>::infinity();
    const std::string text = Printed(model);
    EXPECT_NE(text.find(R"("position": ["nan", "inf", "-inf"])"), std::string::npos) << text;

    const msModel back = ModelFromText(text);
    ASSERT_EQ(back.bones.size(), 1u);
    // NaN compares unequal to itself, so isnan is the only check here.
    EXPECT_TRUE(std::isnan(back.bones[0].position[0]));
    EXPECT_EQ(back.bones[0].position[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(back.bones[0].position[2], -std::numeric_limits<float>::infinity());
}

// 1e39 fits a double but exceeds the largest float, about 3.4e38. ParseJson itself refuses it,
// before any schema is applied.
TEST(ModelJsonFloats, ANumberBeyondTheFloatRangeIsRefused) {
    qevmodel::Json json;
    std::string error;
    EXPECT_FALSE(qevmodel::ParseJson(R"({"bones": [{"position": [1e39, 0, 0]}]})", json, error));
    EXPECT_NE(error.find("number overflow parsing '1e39'"), std::string::npos) << error;
}

TEST(ModelJsonFloats, IntegersAreTakenAsFloats) {
    EXPECT_EQ(BonePositionXFrom("3"), 3.0f);
    EXPECT_EQ(BonePositionXFrom("-3"), -3.0f);
    // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218. Round-to-even picks
    // 16777216.
    EXPECT_EQ(BonePositionXFrom("16777217"), 16777216.0f);  // rounds to the nearest float
}

// Names hold bytes 1 to 255 read as Latin-1. NUL is left out because the reader refuses U+0000 in
// names.
TEST(ModelJsonNames, EveryByteAboveNulSurvivesAsLatin1) {
    std::string allBytes;
    for (int b = 1; b <= 0xFF; ++b) allBytes += static_cast<char>(b);
    msModel model;
    qevmodel::AddMesh(model, allBytes);
    qevmodel::AddBone(model, "\xE9\x80\xFF");
    const std::string text = Printed(model);
    // U+00E9 U+0080 U+00FF in UTF-8, the C1 control escaped so that a report
    // shown on a terminal carries no control character.
    EXPECT_NE(text.find("\"name\": \"\xC3\xA9\\u0080\xC3\xBF\""), std::string::npos) << text;

    const msModel back = ModelFromText(text);
    // Every byte must come back unchanged after printing as UTF-8 and reading the result again.
    EXPECT_TRUE(qevmodel::SameContent(back, model));
    EXPECT_EQ(ModelFromText(R"({"bones": [{"name": "caf\u00e9"}]})").bones.at(0).name, "caf\xE9");
}

struct ExtraCase {
    const char* input;
    uint32_t stored;
    int32_t printed;
};

// Inputs from -2^31 to 2^32 - 1 are accepted and keep their low 32 bits. For example, -1 and
// 4294967295 both store 0xFFFFFFFF and print -1, and 2147483648 prints INT32_MIN.
const ExtraCase kExtraCases[] = {
    {"0", 0u, 0},
    {"7", 7u, 7},
    {"-1", 0xFFFFFFFFu, -1},
    {"4294967295", 0xFFFFFFFFu, -1},
    {"2147483647", 0x7FFFFFFFu, 2147483647},
    {"2147483648", 0x80000000u, INT32_MIN},
    {"-2147483648", 0x80000000u, INT32_MIN},
};

TEST(ModelJsonExtra, SignedOrUnsignedInputKeepsTheLow32BitsAndPrintsSigned) {
    for (const ExtraCase& c : kExtraCases) {
        const msModel model =
            ModelFromText(std::string(R"({"meshes": [{"vertices": [{"extra": [)") + c.input + ", 0]}]}]}");
        ASSERT_EQ(model.meshes.size(), 1u) << c.input;
        const msVertex& vertex = model.meshes[0].vertices.at(0);
        EXPECT_EQ(vertex.ex.extra[0], c.stored) << c.input;
        // The snippet includes the second entry and the closing brace, so it matches only the
        // vertex's last field.
        const std::string extra = "\"extra\": [" + std::to_string(c.printed) + ", 0]}";
        EXPECT_NE(Printed(model).find(extra), std::string::npos) << c.input << "\n" << Printed(model);
    }
}

// The expected model is built through the library's own functions, so the defaults compared come
// from the library and not from the JSON reader.
TEST(ModelJsonDefaults, MissingFieldsTakeTheModelLibrarysDefaults) {
    const msModel model = ModelFromText(R"({"meshes": [{}, {"vertices": [{}], "triangles": [{}]}], "bones": [{}]})");
    msModel expected;
    msModel_AddMesh(&expected);
    // The first mesh is added without keeping its index; the index returned by the second call
    // gives the mesh that receives a vertex and a triangle.
    msMesh* mesh = msModel_GetMeshAt(&expected, msModel_AddMesh(&expected));
    msMesh_AddVertex(mesh);
    msMesh_AddTriangle(mesh);
    msModel_AddBone(&expected);
    EXPECT_TRUE(qevmodel::SameContent(model, expected));
    // A mesh with no name takes "mesh1" at index 1, and a vertex's boneIndex defaults to -1.
    EXPECT_EQ(model.meshes.at(1).name, "mesh1");
    EXPECT_EQ(model.meshes.at(1).vertices.at(0).boneIndex, -1);

    EXPECT_TRUE(ModelFromText("{}").meshes.empty());
}

struct SchemaCase {
    const char* json;
    const char* error;
};

// Each error names the path with list indexes and dotted fields. Integer ranges differ by field:
// bones take int32, extra takes -2^31 to 2^32 - 1, and triangle vertices take 0 to 65535. Too few
// corners is reported at "normals", while a bad corner is reported at "uvs[2]".
const SchemaCase kSchemaCases[] = {
    {"[]", "model: expected an object"},
    {R"({"mesh": []})", "mesh: unknown field"},
    {R"({"meshes": {}})", "meshes: expected a list"},
    {R"({"bones": [3]})", "bones[0]: expected an object"},
    {R"({"meshes": [{"colour": 1}]})", "meshes[0].colour: unknown field"},
    {R"({"meshes": [{"name": 5}]})", "meshes[0].name: expected a string"},
    {R"({"meshes": [{"name": "\u0100"}]})", "meshes[0].name: names hold bytes: only characters of the names' code page (Latin-1), not U+0000"},
    {R"({"meshes": [{"name": "a\u0000b"}]})", "meshes[0].name: names hold bytes: only characters of the names' code page (Latin-1), not U+0000"},
    {R"({"meshes": [{"vertices": [{}, {}, {"position": [1, 2]}]}]})",
     "meshes[0].vertices[2].position: expected 3 numbers"},
    {R"({"meshes": [{"vertices": [{"position": [1, "x", 2]}]}]})",
     R"(meshes[0].vertices[0].position: expected 3 numbers (finite within the float range, or "nan", "inf", "-inf"))"},
    {R"({"meshes": [{"vertices": [{"bones": [0, 0, 0]}]}]})",
     "meshes[0].vertices[0].bones: expected 4 integers from -2147483648 to 2147483647"},
    {R"({"meshes": [{"vertices": [{"bones": [2147483648, 0, 0, 0]}]}]})",
     "meshes[0].vertices[0].bones: expected 4 integers from -2147483648 to 2147483647"},
    {R"({"meshes": [{"vertices": [{"weights": [1.5, 0, 0]}]}]})",
     "meshes[0].vertices[0].weights: expected 3 integers from -2147483648 to 2147483647"},
    {R"({"meshes": [{"vertices": [{"extra": [4294967296, 0]}]}]})",
     "meshes[0].vertices[0].extra: expected 2 integers from -2147483648 to 4294967295"},
    {R"({"meshes": [{"vertices": [{"extra": [-2147483649, 0]}]}]})",
     "meshes[0].vertices[0].extra: expected 2 integers from -2147483648 to 4294967295"},
    {R"({"meshes": [{"triangles": [{"vertices": [0, 65536, 0]}]}]})",
     "meshes[0].triangles[0].vertices: expected 3 integers from 0 to 65535"},
    {R"({"meshes": [{"triangles": [{"vertices": [-1, 0, 0]}]}]})",
     "meshes[0].triangles[0].vertices: expected 3 integers from 0 to 65535"},
    {R"({"meshes": [{"triangles": [{"normals": [[0, 0, 1], [0, 0, 1]]}]}]})",
     "meshes[0].triangles[0].normals: expected 3 corners"},
    {R"({"meshes": [{"triangles": [{"uvs": [[0, 0], [0, 0], [0, 0, 0]]}]}]})",
     "meshes[0].triangles[0].uvs[2]: expected 2 numbers"},
    {R"({"bones": [{}, {"rotation": "x"}]})", "bones[1].rotation: expected 3 numbers"},
};

TEST(ModelJsonSchema, AWrongFieldIsNamedByItsPathAndNothingIsAdded) {
    // Each row also runs the check inside SchemaErrorOf that a rejected document adds no mesh.
    for (const SchemaCase& c : kSchemaCases) EXPECT_EQ(SchemaErrorOf(c.json), c.error) << c.json;
}

// Only a few fields differ from the defaults. "bones" is boneIndex followed by the three extra
// bone indices, so boneIndex 0 and boneIndices[0] = 1 print as [0, 1, -1, -1]. 0.1f prints as
// "0.1".
TEST(ModelJsonPrint, OneLinePerVertexAndTriangleAndEveryFieldBackExactly) {
    msModel model;
    msMesh& mesh = qevmodel::AddMesh(model, "body");
    msVertex& vertex = mesh.vertices.emplace_back();
    vertex.position[1] = 1.5f;
    vertex.position[2] = -2.0f;
    vertex.boneIndex = 0;
    vertex.ex.boneIndices[0] = 1;
    vertex.ex.boneWeights[0] = 60;
    vertex.ex.boneWeights[1] = 40;
    vertex.ex.extra[0] = 7;
    msTriangle& triangle = mesh.triangles.emplace_back();
    triangle.vertexIndices[2] = 65535;
    triangle.ex.normals[0][2] = 1.0f;
    triangle.ex.texCoords[1][0] = 0.25f;
    msBone& bone = qevmodel::AddBone(model, "root");
    bone.rotation[2] = 0.1f;

    const std::string expected = R"({
  "meshes": [
    {
      "name": "body",
      "vertices": [
        {"position": [0.0, 1.5, -2.0], "bones": [0, 1, -1, -1], "weights": [60, 40, 0], "extra": [7, 0]}
      ],
      "triangles": [
        {"vertices": [0, 0, 65535], "normals": [[0.0, 0.0, 1.0], [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]], "uvs": [[0.0, 0.0], [0.25, 0.0], [0.0, 0.0]]}
      ]
    }
  ],
  "bones": [
    {"name": "root", "position": [0.0, 0.0, 0.0], "rotation": [0.0, 0.0, 0.1]}
  ]
}
)";
    const std::string text = Printed(model);
    EXPECT_EQ(text, expected);
    // The printed text must read back into the same content, not only match the expected layout.
    EXPECT_TRUE(qevmodel::SameContent(ModelFromText(text), model));
}

// The summary replaces the vertex and triangle lists with their counts and the bone records with
// their names.
TEST(ModelJsonPrint, SummaryGivesNamesAndCounts) {
    msModel model;
    msMesh& mesh = qevmodel::AddMesh(model, "body");
    mesh.vertices.resize(3);
    mesh.triangles.resize(1);
    qevmodel::AddBone(model, "root");
    EXPECT_EQ(Printed(model, true),
              "{\n  \"meshes\": [\n    {\"name\": \"body\", \"vertices\": 3, \"triangles\": 1}\n  ],\n"
              "  \"bones\": [\"root\"]\n}\n");
}


// The layout on its edges: empty models, meshes and lists print on one line,
// a list holding objects one item per line, and a model nested in a report
// indents one step further.
std::string InReport(const msModel& model, bool summary) {
    std::string text;
    qevmodel::JsonStream stream(text);
    stream.BeginObject(true);
    stream.Key("result").Value(0);
    // The model is written as the value of this key, so its layout must follow the indentation of
    // the enclosing object.
    stream.Key("model");
    if (summary) qevmodel::WriteModelSummaryJson(stream, model);
    else qevmodel::WriteModelJson(stream, model);
    // Closes the outer object opened above; Finish then completes the text.
    stream.End();
    stream.Finish();
    return text;
}

// Each model is printed both fully and as a summary inside a report. The empty model gives the
// same single line both ways, and a bones-only model keeps "meshes" inline while its bones take
// one line each.
TEST(ModelJsonPrint, EmptyAndFlatPartsAndNestingAsWritten) {
    const struct {
        const char* label;
        std::string model;
        std::string printed;
        std::string summary;
    } cases[] = {
        {"empty", "{}", "{\n  \"result\": 0,\n  \"model\": {\"meshes\": [], \"bones\": []}\n}\n",
         "{\n  \"result\": 0,\n  \"model\": {\"meshes\": [], \"bones\": []}\n}\n"},
        {"bones only", R"({"bones": [{"name": "a"}, {"name": "b\u00e9"}]})",
         R"({
  "result": 0,
  "model": {
    "meshes": [],
    "bones": [
      {"name": "a", "position": [0.0, 0.0, 0.0], "rotation": [0.0, 0.0, 0.0]},
      {"name": "bé", "position": [0.0, 0.0, 0.0], "rotation": [0.0, 0.0, 0.0]}
    ]
  }
}
)",
         R"({
  "result": 0,
  "model": {"meshes": [], "bones": ["a", "bé"]}
}
)"},
        {"empty meshes", R"({"meshes": [{"name": "x"}, {}]})",
         R"({
  "result": 0,
  "model": {
    "meshes": [
      {"name": "x", "vertices": [], "triangles": []},
      {"name": "mesh1", "vertices": [], "triangles": []}
    ],
    "bones": []
  }
}
)",
         R"({
  "result": 0,
  "model": {
    "meshes": [
      {"name": "x", "vertices": 0, "triangles": 0},
      {"name": "mesh1", "vertices": 0, "triangles": 0}
    ],
    "bones": []
  }
}
)"},
        {"mixed", R"({"meshes": [{"name": "a", "vertices": [{"position": [1.5, "nan", -0.0]}]}],
                      "bones": [{"name": "r", "rotation": [0.1, 0, "inf"]}]})",
         R"({
  "result": 0,
  "model": {
    "meshes": [
      {
        "name": "a",
        "vertices": [
          {"position": [1.5, "nan", -0.0], "bones": [-1, -1, -1, -1], "weights": [0, 0, 0], "extra": [0, 0]}
        ],
        "triangles": []
      }
    ],
    "bones": [
      {"name": "r", "position": [0.0, 0.0, 0.0], "rotation": [0.1, 0.0, "inf"]}
    ]
  }
}
)",
         R"({
  "result": 0,
  "model": {
    "meshes": [
      {"name": "a", "vertices": 1, "triangles": 0}
    ],
    "bones": ["r"]
  }
}
)"},
    };
    for (const auto& c : cases) {
        // Each model comes from JSON text, so its defaults, such as the name "mesh1", come from
        // the reader.
        const msModel model = ModelFromText(c.model);
        EXPECT_EQ(InReport(model, false), c.printed) << c.label;
        EXPECT_EQ(InReport(model, true), c.summary) << c.label << " (summary)";
    }
}

// A whole document handed to the stream follows the same rule by what it holds.
TEST(ModelJsonPrint, AWholeDocumentIsLaidOutByWhatItHolds) {
    // A list of numbers stays on one line, and -0.0 keeps its sign. A list holding objects takes
    // one item per line, even when the only item is the empty object "{}". An empty object
    // standing alone stays "{}".
    Json document = Json::parse(R"({"list": [1, [2.5, -0.0]], "records": [{"a": "x"}, {"b": [{}]}], "none": {}})");
    std::string text;
    qevmodel::JsonStream stream(text);
    stream.Value(document);
    stream.Finish();
    EXPECT_EQ(text, R"({
  "list": [1, [2.5, -0.0]],
  "records": [
    {"a": "x"},
    {
      "b": [
        {}
      ]
    }
  ],
  "none": {}
}
)");
}

}  // namespace
