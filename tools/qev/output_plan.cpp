#include "output_plan.h"

#include <filesystem>
#include <system_error>

#include "file_identity.h"

namespace qevtool {

namespace {

// One file of the call as it is compared: by identity while it exists, by
// its normalised path before it does.
struct FileKey {
    bool exists = false;
    FileIdentity identity;
    std::string path;
};

// The path made whole, with the links of its folders resolved, so that
// "out/m.glb", "./out/m.glb" and "link-to-out/m.glb" compare equal. Windows
// names one file "M.glb" and "m.glb": there the letters are compared folded
// (ASCII; other letters are compared as written).
std::string NormalPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path given(path);
    fs::path folder = fs::weakly_canonical(fs::absolute(given, failed).parent_path(), failed);
    if (failed) folder = fs::absolute(given, failed).parent_path().lexically_normal();
    std::string normal = (folder / given.filename()).lexically_normal().generic_string();
#ifdef _WIN32
    for (char& c : normal)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
#endif
    return normal;
}

FileKey KeyOf(const std::string& path, bool followLinks) {
    FileKey key;
    key.exists = IdentifyFile(path, followLinks, key.identity);
    if (!key.exists) key.path = NormalPath(path);
    return key;
}

bool SameKey(const FileKey& a, const FileKey& b) {
    if (a.exists != b.exists) return false;
    return a.exists ? a.identity == b.identity : a.path == b.path;
}

}  // namespace

std::string OutputProblem(const PlannedOutput& output) {
    return output.name == OutputName::kDerived ? DerivedNameProblem(output.path) : "";
}

std::string FindOutputClash(const std::vector<std::string>& inputs, const std::vector<PlannedOutput>& outputs) {
    std::vector<FileKey> inputKeys;
    for (const std::string& input : inputs) inputKeys.push_back(KeyOf(input, true));
    std::vector<FileKey> outputKeys;
    for (const PlannedOutput& output : outputs) {
        // A derived name that is a link is refused rather than followed, so
        // the link is what it names.
        const FileKey key = KeyOf(output.path, output.name == OutputName::kGiven);
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (SameKey(key, inputKeys[i]))
                return output.path + " is both an input and an output of this call (made from " + output.input +
                       "); nothing written";
        }
        for (size_t o = 0; o < outputKeys.size(); ++o) {
            if (SameKey(key, outputKeys[o]))
                return output.path + " would be written twice, from " + outputs[o].input + " and from " +
                       output.input + "; nothing written";
        }
        outputKeys.push_back(key);
    }
    return "";
}

}  // namespace qevtool
