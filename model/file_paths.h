// Paths as qev takes them apart and puts them together, and the file://
// address of a path on disk.
//
// One rule on every platform, std::filesystem's: '/' separates folders, and
// '\' too on Windows (where a drive, "C:", counts as a folder); a file's
// extension starts at the last dot of its own name unless that dot is the
// name's first character, so ".glb" is a name without an extension, as are
// "x.y/m" and "..", while "a.b.qev" has "qev" and "a." has an empty one.
// The parts are cut from the caller's own bytes, whatever their encoding.
#ifndef QEV_MODEL_FILE_PATHS_H
#define QEV_MODEL_FILE_PATHS_H

#include <string>

namespace qevmodel {

// The folder as written, with the separator that closes it: "models/" of
// "models/a.qev", "" of "a.qev".
std::string FolderPart(const std::string& path);

// The file's own name: "a.qev" of "models/a.qev", "" of "models/".
std::string NamePart(const std::string& path);

// The extension without its dot, as written: "QEV" of "C:\m\a.QEV" on
// Windows, "" of ".glb" and of "a".
std::string ExtensionPart(const std::string& path);

// path with its extension (and the dot before it) replaced by extension,
// which brings its own dot (".png") or is "" to drop it.
std::string WithExtension(const std::string& path, const std::string& extension);

// name inside folder: a '/' between them unless folder is empty or already
// ends with a separator.
std::string InFolder(const std::string& folder, const std::string& name);

// Extensions are told apart without regard to ASCII case, as Windows does:
// SameExtension("GLB", "glb").
bool SameExtension(const std::string& extension, const std::string& other);

enum class UrlPathStyle {
    kPosix,    // '/' between folders
    kWindows,  // '\' between folders as well (written '/'), and the drive's ':' kept ("C:")
};

// prefix + path with letters, digits and "/-._~" kept and every other byte
// %-escaped: "file://" before an absolute POSIX path, "file:///" before a
// Windows one that starts with its drive.
std::string FileUrlOf(const std::string& prefix, const std::string& path, UrlPathStyle style);

}  // namespace qevmodel

#endif
