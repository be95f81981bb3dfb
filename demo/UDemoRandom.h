// The fixed-seed number sources behind the demo client: a small generator and smooth value noise.
#pragma once

#include <QtGlobal>

#include <cmath>

// SplitMix64: fully defined by its seed, unlike the standard distributions,
// whose results differ between library implementations.
class TDemoRandom
{
public:
    explicit TDemoRandom(quint64 seed)
        : m_state(seed)
    {
    }

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi inclusive.
    int range(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }
    // 0 <= value < 1.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }

private:
    quint64 m_state;
};

namespace DemoNoise {

// A well-mixed 32-bit hash of a lattice point; the same point always answers the same.
inline quint32 hash(int x, int y, quint32 seed)
{
    quint32 h = seed * 0x27D4EB2Du ^ quint32(x) * 0x85EBCA6Bu ^ quint32(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

inline double lattice(int x, int y, quint32 seed)
{
    return double(hash(x, y, seed) & 0xFFFFFF) / double(0xFFFFFF);
}

// Value noise in 0..1, smooth between lattice points spaced `scale` apart.
inline double value(double x, double y, double scale, quint32 seed)
{
    const double fx = x / scale;
    const double fy = y / scale;
    const int ix = int(std::floor(fx));
    const int iy = int(std::floor(fy));
    const double tx = fx - ix;
    const double ty = fy - iy;
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const double a = lattice(ix, iy, seed);
    const double b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed);
    const double d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Four octaves of value noise, 0..1.
inline double fractal(double x, double y, double scale, quint32 seed)
{
    double sum = 0;
    double weight = 0.5;
    double total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += weight * value(x, y, scale, seed + quint32(octave) * 101u);
        total += weight;
        weight *= 0.5;
        scale *= 0.5;
    }
    return sum / total;
}

} // namespace DemoNoise
