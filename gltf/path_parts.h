// Where a path's folder part ends: the one rule every split of a file name
// into folder, name and extension uses. Windows takes '\' as well as '/'
// between folders; elsewhere '\' is an ordinary character of a name.
#ifndef QEV_GLTF_PATH_PARTS_H
#define QEV_GLTF_PATH_PARTS_H

#include <string>

// The position of the last folder separator in path, or npos.
inline size_t LastPathSeparator(const std::string& path) {
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.find_last_of('/');
#endif
}

// The position of the dot that starts path's extension, or npos. One rule for
// every split: the last dot of the file's own name, not its first character,
// so ".qev" is a name without an extension and "a.b/c" has none either.
inline size_t ExtensionDot(const std::string& path) {
    const size_t slash = LastPathSeparator(path);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos || dot <= nameStart ? std::string::npos : dot;
}

#endif
