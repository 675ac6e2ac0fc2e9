// tinygltf's implementation, compiled from Debian's header into the fuzz
// build, where the fuzzer needs the parser's branches instrumented like our
// own, which the shared library is not, and into qev.exe, for which Debian
// has no Windows library. Images are never decoded
// (TINYGLTF_NO_STB_IMAGE and _WRITE are set for every file of the library).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
