// The drawing interface the map views render through, with the texture services they need.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QtGlobal>

enum class TPrimitive { Quads, Triangles, Points };

// The few fixed-function calls the map views make, in the order they make
// them. The screen implementation turns them into OpenGL; the recording one
// keeps them for tests. Texture names are the implementation's; 0 is none.
class IMapCanvas
{
public:
    virtual ~IMapCanvas();

    virtual void Clear() = 0;
    virtual void Color4f(float r, float g, float b, float a) = 0;
    // Enables texturing and binds the texture.
    virtual void BindTexture(quint32 texture) = 0;
    // Disables texturing and binds texture 0.
    virtual void UnbindTexture() = 0;
    virtual void EnableLighting() = 0;
    virtual void DisableLighting() = 0;
    virtual void Begin(TPrimitive primitive) = 0;
    virtual void End() = 0;
    virtual void Normal3f(float x, float y, float z) = 0;
    virtual void TexCoord2f(float s, float t) = 0;
    virtual void Vertex2d(double x, double y) = 0;
    virtual void Vertex2i(int x, int y) = 0;
    virtual void SwapBuffers() = 0;

    // Uploads a 32-bit ARGB picture whose sides are powers of two and returns
    // the texture's name.
    virtual quint32 CreateTexture(const QImage &picture, bool mipmaps) = 0;
    virtual void DeleteTexture(quint32 texture) = 0;

    // A canvas may keep the composed frame between paints, so that a paint
    // redraws only what changed. The kept frame is a ring whose sides are
    // powers of two: a picture always lands on the same ring pixels for the
    // same coordinates, hence redrawing part of it gives the very pixels a
    // whole redraw would. An empty size: nothing is kept, draw every frame whole.
    virtual QSize KeptFrameSize() const { return {}; }
    // Changes whenever the kept frame's pixels were lost (made anew).
    virtual quint64 KeptFrameSerial() const { return 0; }
    // Sends the following drawing into the kept frame, cut to clip (ring
    // pixels, y downwards); Clear then clears only clip.
    virtual void DrawIntoKept(const QRect &clip) { Q_UNUSED(clip); }
    // Shows the kept frame from ring pixel (x, y) on, the size of the
    // surface, wrapping around the ring's edges; drawing goes to the surface again.
    virtual void PresentKept(int x, int y)
    {
        Q_UNUSED(x);
        Q_UNUSED(y);
    }
};
