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

#endif
