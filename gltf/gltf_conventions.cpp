/*
 * Holds the number conventions shared by the glTF writer and reader: a text form of float bit
 * patterns, a double-to-float conversion that respects float's range, and 4x4 matrix and
 * quaternion helpers. These helpers turn a bone's angles into node poses and turn node matrices
 * back into positions and angles. Every matrix element goes through At, so code reads as row and
 * column while storage stays column-major as glTF's. EulerXyzToQuaternion and DecomposePose both
 * follow Rz * Ry * Rx, so angles that go out as a quaternion come back the same way. No function
 * keeps state.
 */
#include "gltf_conventions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qevgltf {

const char kExtrasKey[] = "qev";
const char kRootNodeName[] = "qev_root";
const char kNodeKindKey[] = "qev_kind";
const char kNodePositionKey[] = "qev_position";
const char kNodeRotationKey[] = "qev_rotation";

const char kVertexAttribute[] = "_QEV_VERTEX";
const char kBonesAttribute[] = "_QEV_BONES";
const char kWeightsAttribute[] = "_QEV_WEIGHTS";
const char kExtraAttribute[] = "_QEV_EXTRA";
const char kNormalAttribute[] = "_QEV_NORMAL";
const char kPositionAttribute[] = "_QEV_POSITION";
const char kTexCoordAttribute[] = "_QEV_TEXCOORD";

namespace {

// Element (row, column) sits at column * 4 + row, so the X translation (row 0, column 3) is index
// 12.
double& At(Matrix& m, int row, int column) { return m[column * 4 + row]; }
double At(const Matrix& m, int row, int column) { return m[column * 4 + row]; }

// Hamilton product in x, y, z, w order; the result rotates by b first, then by a.
Quaternion Product(const Quaternion& a, const Quaternion& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

}  // namespace

std::string FloatBitsText(const float values[3]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int k = 0; k < 3; ++k) {
        uint32_t bits;
        // memcpy reads the bits without aliasing the float, so NaN payloads and the sign of zero
        // come through unchanged.
        memcpy(&bits, &values[k], sizeof(bits));
        if (k > 0) text += ' ';
        // Nibbles go out from bit 28 down to bit 0, so each group reads as the bit pattern in hex.
        for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(bits >> shift) & 0xF];
    }
    return text;
}

bool ParseFloatBitsText(const std::string& text, float values[3]) {
    // Three groups of 8 digits plus two separators is 26 characters; any other length, a trailing
    // newline included, fails.
    if (text.size() != 3 * 8 + 2) return false;
    for (int k = 0; k < 3; ++k) {
        uint32_t bits = 0;
        for (int d = 0; d < 8; ++d) {
            const char c = text[k * 9 + d];
            // Upper-case digits map to -1 and fail, so only the form FloatBitsText writes is read
            // back.
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return false;
            bits = bits << 4 | (uint32_t)digit;
        }
        // The third group needs no check here because the length check already puts it at the end
        // of the string.
        if (k < 2 && text[k * 9 + 8] != ' ') return false;
        memcpy(&values[k], &bits, sizeof(bits));
    }
    return true;
}

float ToFloat(double value) {
    const double largest = 3.4028234663852886e38;  // FLT_MAX
    // Values just above FLT_MAX, up to the bound given, come back as FLT_MAX, and larger ones as
    // infinity. NaN fails both comparisons and goes through the plain cast.
    if (value > largest) return value < 3.4028235677973366e38 ? 3.4028234663852886e38f : INFINITY;
    if (value < -largest) return value > -3.4028235677973366e38 ? -3.4028234663852886e38f : -INFINITY;
    return (float)value;
}

Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Quaternion EulerXyzToQuaternion(const double angles[3]) {
    // Each axis quaternion holds sin and cos of half its angle; an angle of pi about X gives (1,
    // 0, 0, 0).
    const Quaternion x = {std::sin(angles[0] / 2), 0, 0, std::cos(angles[0] / 2)};
    const Quaternion y = {0, std::sin(angles[1] / 2), 0, std::cos(angles[1] / 2)};
    const Quaternion z = {0, 0, std::sin(angles[2] / 2), std::cos(angles[2] / 2)};
    // X acts first, so it stands rightmost.
    Quaternion q = Product(z, Product(y, x));
    // Renormalised to remove the rounding drift of two products. NaN angles give NaN components.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q) c /= length;
    return q;
}

Matrix PoseMatrix(const double translation[3], const Quaternion& rotation) {
    double x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    // Normalising lets a non-unit quaternion still give a pure rotation. A zero quaternion skips
    // the division, and the formulas below then give the identity rotation.
    if (length > 0) x /= length, y /= length, z /= length, w /= length;
    Matrix m = Identity();
    At(m, 0, 0) = 1 - 2 * (y * y + z * z);
    At(m, 0, 1) = 2 * (x * y - z * w);
    At(m, 0, 2) = 2 * (x * z + y * w);
    At(m, 1, 0) = 2 * (x * y + z * w);
    At(m, 1, 1) = 1 - 2 * (x * x + z * z);
    At(m, 1, 2) = 2 * (y * z - x * w);
    At(m, 2, 0) = 2 * (x * z - y * w);
    At(m, 2, 1) = 2 * (y * z + x * w);
    At(m, 2, 2) = 1 - 2 * (x * x + y * y);
    // The bottom row stays 0 0 0 1 from Identity.
    for (int r = 0; r < 3; ++r) At(m, r, 3) = translation[r];
    return m;
}

Matrix NodeMatrix(const double translation[3], const double rotation[4], const double scale[3]) {
    Matrix m = PoseMatrix(translation, {rotation[0], rotation[1], rotation[2], rotation[3]});
    // Scaling column c by scale[c] gives T * R * S, which scales before rotating, as a glTF node
    // does.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) At(m, r, c) *= scale[c];
    return m;
}

Matrix InverseRigid(const Matrix& m) {
    Matrix inverse = Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) At(inverse, r, c) = At(m, c, r);
    for (int r = 0; r < 3; ++r) {
        double t = 0;
        // The new translation is -R^T t; with no rotation and t = (1, 2, 3) it is (-1, -2, -3).
        for (int k = 0; k < 3; ++k) t -= At(m, k, r) * At(m, k, 3);
        At(inverse, r, 3) = t;
    }
    return inverse;
}

bool Inverse(const Matrix& m, Matrix& inverse) {
    // Gauss-Jordan with partial pivoting on [m | I].
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = At(m, r, c);
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // Written negated so that a NaN pivot fails along with a near-zero one.
        if (!(std::fabs(a[pivot][c]) > 1e-300)) return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        const double p = a[c][c];
        // The pivot row is scaled to 1, then column c is cleared from every other row above and
        // below, leaving the identity on the left and the inverse on the right.
        for (int k = 0; k < 8; ++k) a[c][k] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) At(inverse, r, c) = a[r][c + 4];
    // A tiny but accepted pivot can still overflow, so the result itself is checked.
    for (double v : inverse)
        if (!std::isfinite(v)) return false;
    return true;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            // The product a * b applies b to a point first.
            for (int k = 0; k < 4; ++k) sum += At(a, r, k) * At(b, k, c);
            At(m, r, c) = sum;
        }
    return m;
}

void DecomposePose(const Matrix& m, double position[3], double angles[3]) {
    for (int r = 0; r < 3; ++r) position[r] = At(m, r, 3);
    double rot[3][3];
    for (int c = 0; c < 3; ++c) {
        double length = 0;
        for (int r = 0; r < 3; ++r) length += At(m, r, c) * At(m, r, c);
        length = std::sqrt(length);
        // Dividing each column by its length removes per-axis scale. A zero-length column becomes
        // its unit axis so the angles stay defined; shear is not taken out.
        for (int r = 0; r < 3; ++r) rot[r][c] = length > 0 ? At(m, r, c) / length : (r == c ? 1 : 0);
    }
    // rot = Rz(c) * Ry(b) * Rx(a): rot[2][0] = -sin b.
    const double sinY = -rot[2][0];
    // Away from sin b = 1 or -1, cos b is nonzero, and the X and Z angles come from the bottom row
    // and the first column.
    if (std::fabs(sinY) < 1 - 1e-12) {
        angles[0] = std::atan2(rot[2][1], rot[2][2]);
        angles[1] = std::asin(sinY);
        angles[2] = std::atan2(rot[1][0], rot[0][0]);
    } else {
        // Gimbal lock: only a sum of the X and Z angles is defined; Z takes none of it.
        angles[0] = std::atan2(-rot[1][2], rot[1][1]);
        angles[1] = sinY > 0 ? M_PI / 2 : -M_PI / 2;
        angles[2] = 0;
    }
}

bool BoneNodePose(const float position[3], const float rotation[3], double translation[3], Quaternion& quaternion) {
    bool finite = true;
    // A non-finite value in either array zeroes position and rotation together.
    for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(position[k]) && std::isfinite(rotation[k]);
    const double angles[3] = {finite ? (double)rotation[0] : 0, finite ? (double)rotation[1] : 0,
                              finite ? (double)rotation[2] : 0};
    quaternion = EulerXyzToQuaternion(angles);
    // Rounded after normalising, so the stored quaternion may be off unit length by float
    // rounding.
    for (double& c : quaternion) c = (float)c;
    for (int k = 0; k < 3; ++k) translation[k] = finite ? (double)position[k] : 0;
    return finite;
}

void TransformPoint(const Matrix& m, const double in[3], double out[3]) {
    for (int r = 0; r < 3; ++r)
        out[r] = At(m, r, 0) * in[0] + At(m, r, 1) * in[1] + At(m, r, 2) * in[2] + At(m, r, 3);
}

Matrix NormalMatrix(const Matrix& m) {
    Matrix inverse;
    // A matrix that cannot be inverted comes back as itself, not as an inverse transpose.
    if (!Inverse(m, inverse)) return m;
    // Only the upper 3 x 3 is filled, so the translation drops out, since directions do not move.
    Matrix transposed = Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) At(transposed, r, c) = At(inverse, c, r);
    return transposed;
}

double Determinant3(const Matrix& m) {
    return At(m, 0, 0) * (At(m, 1, 1) * At(m, 2, 2) - At(m, 1, 2) * At(m, 2, 1)) -
           At(m, 0, 1) * (At(m, 1, 0) * At(m, 2, 2) - At(m, 1, 2) * At(m, 2, 0)) +
           At(m, 0, 2) * (At(m, 1, 0) * At(m, 2, 1) - At(m, 1, 1) * At(m, 2, 0));
}

bool HasScaleOrShear(const Matrix& m) {
    const double tolerance = 1e-5;
    double columns[3][3];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) columns[c][r] = At(m, r, c);
    for (int c = 0; c < 3; ++c) {
        const double length = std::sqrt(columns[c][0] * columns[c][0] + columns[c][1] * columns[c][1] +
                                        columns[c][2] * columns[c][2]);
        // Written negated so a NaN length also counts as scaled.
        if (!(std::fabs(length - 1) <= tolerance)) return true;
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            const double dot = columns[a][0] * columns[b][0] + columns[a][1] * columns[b][1] + columns[a][2] * columns[b][2];
            if (!(std::fabs(dot) <= tolerance)) return true;
        }
    // Unit, orthogonal columns with a negative determinant make a mirror, and that is reported as
    // true too.
    return Determinant3(m) < 0;
}

bool NearlySame(const Matrix& a, const Matrix& b) {
    double size = 1;
    // The tolerance grows with the largest entry but never falls below 1e-5: entries up to 1000
    // allow a difference of 0.01.
    for (int k = 0; k < 16; ++k) size = std::max(size, std::max(std::fabs(a[k]), std::fabs(b[k])));
    for (int k = 0; k < 16; ++k)
        if (!(std::fabs(a[k] - b[k]) <= 1e-5 * size)) return false;
    return true;
}

void TransformNormal(const Matrix& normalMatrix, const double in[3], double out[3]) {
    // Only the upper 3 x 3 is used; the translation column is ignored.
    for (int r = 0; r < 3; ++r)
        out[r] = At(normalMatrix, r, 0) * in[0] + At(normalMatrix, r, 1) * in[1] + At(normalMatrix, r, 2) * in[2];
    const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length > 0)
        for (int r = 0; r < 3; ++r) out[r] /= length;
}

}  // namespace qevgltf
