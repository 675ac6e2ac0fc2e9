/*
 * Turns one fuzz input into a folder of files for a glTF import. SplitGltfFiles cuts the input at
 * "\n==> name <==\n" headers into the glTF text and side files, and MakeGltfFiles writes them,
 * making link.bin a symbolic link and fifo.bin a named pipe. WriteSecret places outside.bin in a
 * parent folder, ModelBytes flattens an imported model to bytes, and HoldsSecret tells whether
 * those bytes carry the fill of outside.bin. A caller can therefore see whether outside content
 * reached the model. RemoveTree deletes what was made.
 */
#include "gltf_files.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qevfuzz {

// link.bin is made only when its content equals one of these targets exactly, so every link points
// somewhere fixed.
const char* const kLinkTargets[6] = {"../outside.bin", "..", "a.bin", "sub", "sub/c.bin", "link.bin"};
const char kGltfName[] = "model.gltf";
const char kSecretName[] = "outside.bin";

namespace {

const char kSeparatorStart[] = "\n==> ";
const char kSeparatorEnd[] = " <==\n";
const char* const kSideNames[] = {"a.bin", "b.bin", "sub/c.bin", "link.bin", "fifo.bin"};
const size_t kSecretSize = 4096;

bool KnownName(const std::string& name) {
    for (const char* known : kSideNames)
        if (name == known) return true;
    return false;
}

bool KnownLinkTarget(const std::string& target) {
    for (const char* known : kLinkTargets)
        if (target == known) return true;
    return false;
}

// A new file, or with replace the same file (its inode kept) rewritten.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error, bool replace = false) {
    // Without replace, O_EXCL makes an existing file an error; with replace, O_TRUNC empties the
    // existing file in place.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), 0600);
    if (fd < 0) {
        error = path + ": " + strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            error = path + ": " + strerror(errno);
            close(fd);
            return false;
        }
        done += (size_t)wrote;
    }
    close(fd);
    return true;
}

bool MakeSideFile(const SideFile& file, const std::string& folder, std::vector<std::string>& made,
                  std::string& error) {
    const std::string path = folder + "/" + file.name;
    if (file.name == "link.bin") {
        // An unlisted target makes no link and adds no entry to made, yet it is not an error.
        if (!KnownLinkTarget(file.bytes)) return true;
        if (symlink(file.bytes.c_str(), path.c_str()) != 0) {
            error = path + ": " + strerror(errno);
            return false;
        }
    } else if (file.name == "fifo.bin") {
        if (mkfifo(path.c_str(), 0600) != 0) {
            error = path + ": " + strerror(errno);
            return false;
        }
    } else {
        const size_t slash = file.name.find('/');
        if (slash != std::string::npos) {
            const std::string sub = folder + "/" + file.name.substr(0, slash);
            if (mkdir(sub.c_str(), 0700) != 0 && errno != EEXIST) {
                error = sub + ": " + strerror(errno);
                return false;
            }
            made.push_back(file.name.substr(0, slash));
        }
        if (!WriteWhole(path, file.bytes, error)) return false;
    }
    // made records top-level names only; sub/c.bin is recorded above as its folder "sub".
    if (file.name.find('/') == std::string::npos) made.push_back(file.name);
    return true;
}

void AppendBytes(std::string& out, const void* bytes, size_t size) {
    out.append(static_cast<const char*>(bytes), size);
}

// Failures are ignored, and returning 0 keeps the walk going.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

}  // namespace

GltfFiles SplitGltfFiles(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    GltfFiles files;
    size_t part = input.find(kSeparatorStart);
    files.gltf = input.substr(0, part);
    while (part != std::string::npos) {
        // sizeof counts the terminating NUL, hence the - 1.
        const size_t nameStart = part + sizeof(kSeparatorStart) - 1;
        const size_t nameEnd = input.find(kSeparatorEnd, nameStart);
        // A header with no closing " <==\n" ends the split, and its bytes belong to no file.
        if (nameEnd == std::string::npos) break;
        const size_t bytesStart = nameEnd + sizeof(kSeparatorEnd) - 1;
        const size_t next = input.find(kSeparatorStart, bytesStart);
        const std::string name = input.substr(nameStart, nameEnd - nameStart);
        bool seen = false;
        for (const SideFile& file : files.sideFiles) seen = seen || file.name == name;
        // Unknown names are dropped, and a repeated name keeps its first bytes. For example,
        // "X\n==> a.bin <==\nAB" gives gltf "X" and a.bin "AB".
        if (KnownName(name) && !seen)
            files.sideFiles.push_back({name, input.substr(bytesStart, next == std::string::npos ? std::string::npos
                                                                                               : next - bytesStart)});
        part = next;
    }
    return files;
}

bool MakeGltfFiles(const GltfFiles& files, const std::string& folder, std::vector<std::string>& made,
                   std::string& error) {
    if (!WriteWhole(folder + "/" + kGltfName, files.gltf, error)) return false;
    made.push_back(kGltfName);
    for (const SideFile& file : files.sideFiles)
        if (!MakeSideFile(file, folder, made, error)) return false;
    return true;
}

std::string SecretBytes(unsigned char fill) { return std::string(kSecretSize, (char)fill); }

bool WriteSecret(const std::string& parent, unsigned char fill, std::string& error) {
    // replace keeps the file's inode, so a link that already resolves to it sees the new fill.
    // "../outside.bin" reaches this file when folder lies directly in parent.
    return WriteWhole(parent + "/" + kSecretName, SecretBytes(fill), error, true);
}

std::string ModelBytes(const msModel& model) {
    std::string out;
    for (const msMesh& mesh : model.meshes) {
        out += mesh.name;
        for (const msVertex& vertex : mesh.vertices) AppendBytes(out, &vertex, sizeof vertex);
        for (const msTriangle& triangle : mesh.triangles) {  // field by field: no padding bytes
            AppendBytes(out, triangle.vertexIndices, sizeof triangle.vertexIndices);
            AppendBytes(out, &triangle.ex, sizeof triangle.ex);
        }
    }
    for (const msBone& bone : model.bones) {
        out += bone.name;
        AppendBytes(out, bone.position, sizeof bone.position);
        AppendBytes(out, bone.rotation, sizeof bone.rotation);
    }
    return out;
}

bool HoldsSecret(const std::string& bytes, unsigned char fill) {
    // A run of eight fill bytes counts as a match; the file itself holds 4096 of them.
    return bytes.find(std::string(8, (char)fill)) != std::string::npos;
}

// FTW_DEPTH visits a folder's entries before the folder, so remove finds the folder empty.
// FTW_PHYS removes link.bin itself rather than its target.
void RemoveTree(const std::string& path) { nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace qevfuzz
