// Corner normals of a cell.
#include "UVector.h"

// Flat cells get four straight-up normals with no arithmetic. Otherwise each corner normal is the
// normalized cross product of the two edge vectors that meet at that corner. Each edge spans 22
// pixels across and its altitude difference times 4 upward.
TNormals CellCornerNormals(int top, int left, int bottom, int right)
{
    if (top == left && top == right && top == bottom) {
        const TVector up{0, 0, 1};
        return TNormals{up, up, up, up};
    }
    const double a = 4.0 * (top - right);
    const double b = 4.0 * (left - top);
    const double c = 4.0 * (right - bottom);
    const double d = 4.0 * (bottom - left);
    TNormals n;
    n.Top = VectorNorm(VectorCross(Vector(-22, 22, a), Vector(-22, -22, b)));
    n.Right = VectorNorm(VectorCross(Vector(22, 22, c), Vector(-22, 22, a)));
    n.Bottom = VectorNorm(VectorCross(Vector(22, -22, d), Vector(22, 22, c)));
    n.Left = VectorNorm(VectorCross(Vector(-22, -22, b), Vector(22, -22, d)));
    return n;
}
