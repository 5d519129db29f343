// The matrix arithmetic the colour tables are built with.
#pragma once

#include <cmath>

namespace Qvpf::ColorMath {

// XYZ to linear sRGB.
inline constexpr double kSrgbMatrix[3][3] = {
    {3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};

// out must be neither a nor b, as both are still read after the first element is written.
inline void Multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// Divides the transposed cofactors by the determinant. Taking the indices cyclically builds the
// cofactor signs in, so no alternating sign is needed. A determinant near zero returns false and
// leaves out unwritten. out must not be m.
inline bool Invert(const double m[3][3], double out[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12)
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            out[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    return true;
}

} // namespace Qvpf::ColorMath
