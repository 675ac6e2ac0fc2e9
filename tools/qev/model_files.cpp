#include "model_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <iterator>
#include <memory>
#include <ostream>
#include <streambuf>

#include "gltf_to_model.h"
#include "file_content.h"
#include "file_facts.h"
#include "file_paths.h"
#include "input_file.h"
#include "json_stream.h"
#include "model_json.h"
#include "model_writer.h"
#include "model_to_gltf.h"
#include "output_file.h"

namespace qevtool {

namespace {

// A stream whose bytes go to a file being saved, so a large glTF is written
// out as it is serialised rather than held whole in memory first; a failed
// write is seen by the save through the file's error flag.
class FileStreamBuffer : public std::streambuf {
public:
    explicit FileStreamBuffer(std::FILE* out) : out_(out) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize size) override {
        return (std::streamsize)std::fwrite(bytes, 1, (size_t)size, out_);
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(traits_type::to_char_type(c), out_) == EOF ? traits_type::eof() : c;
    }

private:
    std::FILE* out_;
};

bool WriteGltf(const msModel& model, bool binary, std::FILE* out, std::string& error) {
    FileStreamBuffer buffer(out);
    std::ostream stream(&buffer);
    return WriteModelAsGltf(model, binary, stream, error);
}

// The model JSON printed item by item, so a large model is not held a second
// time as one document.
bool WriteJson(const msModel& model, std::FILE* out) {
    qevmodel::JsonStream stream(out);
    qevmodel::WriteModelJson(stream, model);
    stream.Finish();
    return true;
}

}  // namespace

ModelFormat FormatOfExtension(const std::string& extension) {
    for (ModelFormat format : {ModelFormat::kQev, ModelFormat::kJson, ModelFormat::kGlb, ModelFormat::kGltf})
        if (qevmodel::SameExtension(extension, ExtensionOf(format))) return format;
    return ModelFormat::kUnknown;
}

ModelFormat FormatOfPath(const std::string& path) {
    return FormatOfExtension(qevmodel::ExtensionPart(path));
}

const char* ExtensionOf(ModelFormat format) {
    switch (format) {
    case ModelFormat::kQev: return "qev";
    case ModelFormat::kJson: return "json";
    case ModelFormat::kGlb: return "glb";
    case ModelFormat::kGltf: return "gltf";
    default: return "";
    }
}

namespace {

bool ReadModelOfFormat(const std::string& path, const GltfReadOptions& options, msModel& model,
                       std::vector<std::string>& warnings, std::string& error) {
    switch (InputFormatOf(path)) {
    case ModelFormat::kQev:
    {
        // What the importer reads of a damaged file is converted, as the
        // host would load it, with the damage said; a stop the importer
        // could not read past (memory ran out) fails the conversion.
        FileFacts facts;
        if (!ReadQevModel(path, model, facts, error, FactChecks::kNamesAndCounts)) {
            error = "cannot open: " + error;
            return false;
        }
        for (const Problem& problem : facts.problems) {
            if (problem.code == "not_read") {
                error = problem.message;
                return false;
            }
            if (problem.code == "damaged") warnings.push_back(problem.message);
        }
        return true;
    }
    case ModelFormat::kJson:
        return qevmodel::ReadModelFile(path, model, error);
    case ModelFormat::kGlb:
    case ModelFormat::kGltf: {
        return GltfFileToModel(path, options, model, warnings, error);
    }
    default:
        error = "unknown format (the extension must be .qev, .json, .glb or .gltf)";
        return false;
    }
}

bool WriteModelOfFormat(msModel& model, const std::string& path, OutputName name, ModelFormat format,
                        std::string& error);

// No exception leaves a file's reading: memory running out or a value of an
// unexpected type ends that file with one line, and the call goes on.
bool OneLineOnException(const std::function<bool()>& work, std::string& error) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
    } catch (const std::exception&) {
        error = "cannot be handled (an unexpected value)";
    }
    return false;
}

}  // namespace

bool ReadModelAny(const std::string& path, const GltfReadOptions& options, msModel& model,
                  std::vector<std::string>& warnings, std::string& error) {
    const bool read = OneLineOnException([&] { return ReadModelOfFormat(path, options, model, warnings, error); }, error);
    if (!read) model = msModel();
    return read;
}

bool WriteModelAny(msModel& model, const std::string& path, OutputName name, ModelFormat format,
                   std::string& error) {
    return OneLineOnException([&] { return WriteModelOfFormat(model, path, name, format, error); }, error);
}

namespace {

bool WriteModelOfFormat(msModel& model, const std::string& path, OutputName name, ModelFormat format,
                        std::string& error) {
    switch (format) {
    case ModelFormat::kQev:
        // The exporter's own writer, in the same save as every other output,
        // so a failure says the system's reason as theirs do.
        return SaveOutputFile(path, name, [&](PendingFile& file, std::string&) {
            WriteModel(&model, &file);
            return true;
        }, error);
    case ModelFormat::kJson:
        return SaveOutputFile(path, name, [&](PendingFile& file, std::string&) { return WriteJson(model, file.stream); },
                              error);
    case ModelFormat::kGlb:
        return SaveOutputFile(
            path, name, [&](PendingFile& file, std::string& e) { return WriteGltf(model, true, file.stream, e); }, error);
    case ModelFormat::kGltf:
        return SaveOutputFile(
            path, name, [&](PendingFile& file, std::string& e) { return WriteGltf(model, false, file.stream, e); },
            error);
    default:
        error = "unknown output format";
        return false;
    }
}

}  // namespace

}  // namespace qevtool
