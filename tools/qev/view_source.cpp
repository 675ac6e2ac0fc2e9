#include "view_source.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "file_content.h"
#include "file_facts.h"
#include "file_paths.h"
#include "file_reports.h"
#include "model.h"
#include "model_files.h"
#include "model_json.h"
#include "model_to_gltf.h"
#include "viewer_header.h"

namespace qevtool {

namespace {

// A .glb or .gltf is read as convert reads it (its buffers confined to its
// folder, its size bounded) and written again by qev's own glb writer: the page
// holds geometry, skin and qev's marks, never the file's images, materials or
// the URIs it names.
bool LoadGltf(const std::string& path, ViewSource& source, std::string& error) {
    msModel model;
    std::vector<std::string> warnings;
    GlbListing listing;
    if (!ReadModelAny(path, GltfReadOptions(), model, warnings, error) ||
        !ModelToGlb(model, source.glb, listing, error)) {
        error = path + ": " + error;
        return false;
    }
    DescribeGlbForViewer(listing, source.header);
    return true;
}

// The header's integrity line: what qev check says of the file, in one line.
nlohmann::json IntegrityOf(const FileFacts& facts) {
    const Problem* firstError = nullptr;
    for (const Problem& problem : facts.problems) {
        if (problem.severity == Severity::kError) {
            firstError = &problem;
            break;
        }
    }
    if (!firstError) {
        std::string text = "whole";
        if (facts.warnings > 0) text += " (" + IntegritySummary(facts) + ")";
        return {{"whole", true}, {"text", text}};
    }
    std::string text = BlockPrefix(facts, firstError->block) + firstError->message;
    if (firstError->code != "damaged") text = "damaged: " + text;
    return {{"whole", false}, {"text", text}};
}

// The model is what the importer reads of the file, damaged or not, read once
// by the same code qev check uses.
bool LoadQev(const std::string& path, ViewSource& source, std::string& error) {
    FileFacts facts;
    if (!ReadFileFacts(path, facts, error)) return false;
    GlbListing listing;
    if (!ModelToGlb(*facts.model, source.glb, listing, error)) {
        error = path + ": " + error;
        return false;
    }
    DescribeGlbForViewer(listing, source.header);
    source.header["format"] = "qev";
    source.header["version"] = facts.version;
    source.header["integrity"] = IntegrityOf(facts);
    return true;
}

bool LoadViewSourceOnce(const std::string& path, ViewSource& source, std::string& error) {
    source = ViewSource();
    // A path is UTF-8 (on Windows by qev's manifest), not Latin-1 as a name in
    // the file; a byte that is no UTF-8 shows as U+FFFD in the page.
    source.header["file"] = qevmodel::NamePart(path);
    bool loaded = false;
    switch (InputFormatOf(path)) {
    case ModelFormat::kQev:
        loaded = LoadQev(path, source, error);
        break;
    case ModelFormat::kGlb:
    case ModelFormat::kGltf:
        loaded = LoadGltf(path, source, error);
        source.header["format"] = ContentOf(path) == FileContent::kGlb ? "glb" : "gltf";
        break;
    default:
        error = path + ": unknown format (a QEV, .glb or .gltf file)";
        break;
    }
    return loaded;
}

}  // namespace

bool LoadViewSource(const std::string& path, ViewSource& source, std::string& error) {
    // No exception leaves one file's loading: preview goes on with the next.
    try {
        return LoadViewSourceOnce(path, source, error);
    } catch (const std::bad_alloc&) {
        error = path + ": not enough memory";
    } catch (const std::exception&) {
        error = path + ": cannot be shown (an unexpected value)";
    }
    return false;
}

}  // namespace qevtool
