// The input of the fuzz target for a .gltf with files beside it, and the
// folder it becomes. One input is the .gltf's text, then each side file after
// a line "==> NAME <==", the way `head` prints several files:
//
//   {"asset": {"version": "2.0"}, "buffers": [{"uri": "a.bin", ...}], ...}
//   ==> a.bin <==
//   <the file's bytes>
//   ==> link.bin <==
//   ../outside.bin
//
// Separators rather than lengths, so that the fuzzer's edits to the JSON leave
// the side files whole. NAME is one of a fixed set (other parts are skipped,
// and a name given twice is made once):
//   a.bin, b.bin, sub/c.bin  regular files holding the part's bytes;
//   link.bin                 a symbolic link to the part's bytes, made only
//                            for a target of kLinkTargets (out of the folder,
//                            to its parent, to a side file or folder, to itself);
//   fifo.bin                 a FIFO, its bytes unused (a reader that opened it
//                            blocking would hang).
// The folder lies inside a parent that holds the secret, outside.bin: what a
// reader that leaves the .gltf's folder would find.
#ifndef QEV_FUZZ_GLTF_FILES_H
#define QEV_FUZZ_GLTF_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace qevfuzz {

struct SideFile {
    std::string name;
    std::string bytes;
};

struct GltfFiles {
    std::string gltf;
    std::vector<SideFile> sideFiles;  // names from the fixed set, each once
};

extern const char* const kLinkTargets[6];

// The .gltf's name in its folder, and the secret's in the parent folder.
extern const char kGltfName[];
extern const char kSecretName[];

GltfFiles SplitGltfFiles(const uint8_t* data, size_t size);

// Writes kGltfName and the side files into folder (existing and empty); the
// top-level names made are added to made. False with the system's reason.
bool MakeGltfFiles(const GltfFiles& files, const std::string& folder, std::vector<std::string>& made,
                   std::string& error);

// The secret's bytes: fill repeated, enough for any small buffer. Read as
// floats at any offset, they give one value that survives the reading.
std::string SecretBytes(unsigned char fill);
// Writes the secret into parent, or rewrites it in place (a watch on it stays).
bool WriteSecret(const std::string& parent, unsigned char fill, std::string& error);

// The model's names, positions, bone fields, normals, coordinates and bones,
// as bytes; and whether they hold eight bytes of the secret in a row.
std::string ModelBytes(const msModel& model);
bool HoldsSecret(const std::string& bytes, unsigned char fill);

// Removes path and everything under it, links not followed.
void RemoveTree(const std::string& path);

}  // namespace qevfuzz

#endif
