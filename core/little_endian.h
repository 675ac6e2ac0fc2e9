// Little-endian values into and out of byte buffers: the QEV file, the glb
// container and the glTF buffer all store their numbers this way. Encoding
// goes through explicit byte shifts, never through the machine's byte order,
// except where the machine is known to be little-endian and one copy is the
// same thing.
#ifndef QEV_LITTLE_ENDIAN_H
#define QEV_LITTLE_ENDIAN_H

#include <stdint.h>
#include <string.h>

namespace qev {

inline void PutU16(unsigned char* p, uint16_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(p, &v, sizeof(v));
#else
    p[0] = (unsigned char)(v & 0xFFu);
    p[1] = (unsigned char)(v >> 8);
#endif
}
inline void PutU32(unsigned char* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // On a little-endian machine the file's bytes are the value's own: one
    // copy. The compiler merges the shifted byte stores of neighbouring fields
    // badly, and on a large export they cost more than the rest of the encoding.
    memcpy(p, &v, sizeof(v));
#else
    p[0] = (unsigned char)(v & 0xFFu);
    p[1] = (unsigned char)((v >> 8) & 0xFFu);
    p[2] = (unsigned char)((v >> 16) & 0xFFu);
    p[3] = (unsigned char)(v >> 24);
#endif
}
inline void PutI32(unsigned char* p, int32_t v) { PutU32(p, (uint32_t)v); }
inline void PutF32(unsigned char* p, float v) {
    uint32_t bits;
    memcpy(&bits, &v, sizeof(bits));
    PutU32(p, bits);
}

inline uint16_t GetU16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const unsigned char* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline int32_t GetI32(const unsigned char* p) { return (int32_t)GetU32(p); }
inline float GetF32(const unsigned char* p) {
    uint32_t bits = GetU32(p);
    float v;
    memcpy(&v, &bits, sizeof(v));
    return v;
}

}  // namespace qev

#endif
