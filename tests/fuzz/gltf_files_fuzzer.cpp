// libFuzzer target for a .gltf whose buffers are files beside it, read and
// written the way `qev convert model.gltf --to qev` does. Each input is a
// .gltf and its side files (gltf_files.h), made in a fresh folder inside a
// parent folder under TMPDIR that holds a secret, outside.bin, which no input
// may reach: a buffer is read only from inside the .gltf's folder, whatever
// its uri says (.., %2e%2e, a link out of the folder). Faults besides a crash:
// - the secret is opened (inotify reports every open and read of it);
// - the model's bytes hold the secret's bytes and change when the secret does;
// - a refusal or warning that is not one line, or a model kept with a refusal;
// - a file left in the folders but the input's own and the written model.qev.
#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gltf_files.h"
#include "model_files.h"

namespace {

const unsigned char kSecretFill = 0x5A;  // read as floats: 1.54e16 at any offset
const unsigned char kOtherFill = 0xA5;   // the same secret, other bytes

[[noreturn]] void Fail(const std::string& what) {
    fprintf(stderr, "gltf files fuzzer: %s\n", what.c_str());
    abort();
}

struct Sandbox {
    std::string parent;  // TMPDIR/qev-gltf-files-XXXXXX, holding the secret
    int watch = -1;      // inotify on the secret, -1 where there is none
};

Sandbox& TheSandbox() {
    static Sandbox* sandbox = [] {
        auto* made = new Sandbox();
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qev-gltf-files-XXXXXX";
        if (!mkdtemp(&pattern[0])) Fail("cannot make a folder under TMPDIR");
        made->parent = pattern;
        std::string error;
        if (!qevfuzz::WriteSecret(made->parent, kSecretFill, error)) Fail(error);
        made->watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const std::string secret = made->parent + "/" + qevfuzz::kSecretName;
        if (made->watch < 0 || inotify_add_watch(made->watch, secret.c_str(), IN_OPEN | IN_ACCESS) < 0) {
            fprintf(stderr, "gltf files fuzzer: no inotify, the secret is watched by its bytes alone\n");
            made->watch = -1;
        }
        atexit([] { qevfuzz::RemoveTree(TheSandbox().parent); });
        return made;
    }();
    return *sandbox;
}

// Whether the secret was opened or read since the last call.
bool SecretTouched(const Sandbox& sandbox) {
    if (sandbox.watch < 0) return false;
    char events[4096];
    bool touched = false;
    while (read(sandbox.watch, events, sizeof events) > 0) touched = true;
    return touched;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

bool OneLine(const std::string& text) { return !text.empty() && text.find_first_of("\r\n") == std::string::npos; }

struct Outcome {
    bool read = false;
    std::string modelBytes;  // the model read, and the QEV file written from it
};

// One conversion of the input in a folder of its own, removed afterwards.
Outcome Convert(const qevfuzz::GltfFiles& files, const Sandbox& sandbox) {
    std::string folder = sandbox.parent + "/in-XXXXXX";
    if (!mkdtemp(&folder[0])) Fail("cannot make the input's folder");
    std::vector<std::string> made;
    std::string error;
    if (!qevfuzz::MakeGltfFiles(files, folder, made, error)) Fail("cannot make the input's files: " + error);

    Outcome outcome;
    msModel model;
    std::vector<std::string> warnings;
    outcome.read = qevtool::ReadModelAny(folder + "/" + qevfuzz::kGltfName, GltfReadOptions(), model, warnings, error);
    for (const std::string& warning : warnings)
        if (!OneLine(warning)) Fail("a warning that is not one line: '" + warning + "'");
    if (!outcome.read) {
        if (!OneLine(error)) Fail("a refusal without one line of reason: '" + error + "'");
        if (!model.meshes.empty() || !model.bones.empty()) Fail("a refusal that keeps a model");
    } else {
        outcome.modelBytes = qevfuzz::ModelBytes(model);
        const std::string qev = folder + "/model.qev";
        if (qevtool::WriteModelAny(model, qev, qevtool::OutputName::kDerived, qevtool::ModelFormat::kQev, error)) {
            std::ifstream written(qev, std::ios::binary);
            outcome.modelBytes.append(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
            made.push_back("model.qev");
        } else if (!OneLine(error)) {
            Fail("a failed write without one line of reason: '" + error + "'");
        }
    }

    for (const std::string& name : NamesIn(folder))
        if (std::find(made.begin(), made.end(), name) == made.end()) Fail("a file left beside the model: " + name);
    qevfuzz::RemoveTree(folder);
    const std::vector<std::string> left = NamesIn(sandbox.parent);
    if (left.size() != 1 || left[0] != qevfuzz::kSecretName) Fail("a file left beside the secret");
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Sandbox& sandbox = TheSandbox();
    const qevfuzz::GltfFiles files = qevfuzz::SplitGltfFiles(data, size);
    const Outcome outcome = Convert(files, sandbox);
    if (SecretTouched(sandbox)) Fail("the secret beside the .gltf's folder was opened");
    if (!qevfuzz::HoldsSecret(outcome.modelBytes, kSecretFill)) return 0;

    // The input may hold the secret's bytes itself: a fault only if the model
    // follows the secret when its bytes change.
    std::string error;
    if (!qevfuzz::WriteSecret(sandbox.parent, kOtherFill, error)) Fail(error);
    SecretTouched(sandbox);
    const Outcome again = Convert(files, sandbox);
    if (!qevfuzz::WriteSecret(sandbox.parent, kSecretFill, error)) Fail(error);
    SecretTouched(sandbox);
    if (again.read != outcome.read || again.modelBytes != outcome.modelBytes)
        Fail("the model holds the bytes of the secret beside the .gltf's folder");
    return 0;
}
