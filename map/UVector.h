// Vectors and the corner normals that light uneven land.
#pragma once

#include <array>
#include <cmath>

struct TVector
{
    double X = 0;
    double Y = 0;
    double Z = 0;
};

inline TVector Vector(double x, double y, double z)
{
    return TVector{x, y, z};
}

inline TVector VectorAdd(const TVector &a, const TVector &b)
{
    return TVector{a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}

inline TVector VectorCross(const TVector &a, const TVector &b)
{
    return TVector{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// v / |v|; the zero vector stays zero instead of becoming NaN.
inline TVector VectorNorm(const TVector &v)
{
    const double len = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    if (len == 0)
        return v;
    return TVector{v.X / len, v.Y / len, v.Z / len};
}

// The four normals of one cell or vertex, in the order top, right, bottom, left.
struct TNormals
{
    TVector Top;
    TVector Right;
    TVector Bottom;
    TVector Left;
};

// The corner normals of one cell from its four corner altitudes. Heights are
// scaled by 4 (one altitude unit is 4 pixels) against the 22-pixel half
// diamond, so the normals match what is drawn.
TNormals CellCornerNormals(int top, int left, int bottom, int right);
