// The screen's drawing interface: an OpenGL widget with the fixed-function pipeline.
#pragma once

#include "UMapCanvas.h"

#include <QHash>
#include <QOpenGLWidget>
#include <functional>
#include <optional>
#include <vector>

// Runs Paint inside paintGL with the context current. Consecutive
// primitives of the same kind, texture and lighting are sent to OpenGL as
// one vertex array, whole-texture quads are cut to their visible texels, and
// blending is left off because every texel is either fully transparent
// (discarded by the alpha test) or opaque: the picture is the same as with
// one glBegin/glEnd per item, but a software renderer does far less work.
// The kept frame is an offscreen frame buffer, shown by a copy of pixels.
class QOpenGLExtraFunctions;

class TMapGLView : public QOpenGLWidget, public IMapCanvas
{
    Q_OBJECT
public:
    explicit TMapGLView(QWidget *parent = nullptr);
    ~TMapGLView() override;

    // Called on every paint; draws through this canvas.
    std::function<void()> Paint;
    // Called after the projection changed (new size).
    std::function<void()> Resized;

    void Clear() override;
    void Color4f(float r, float g, float b, float a) override;
    void BindTexture(quint32 texture) override;
    void UnbindTexture() override;
    void EnableLighting() override;
    void DisableLighting() override;
    void Begin(TPrimitive primitive) override;
    void End() override;
    void Normal3f(float x, float y, float z) override;
    void TexCoord2f(float s, float t) override;
    void Vertex2d(double x, double y) override;
    void Vertex2i(int x, int y) override;
    void SwapBuffers() override;
    quint32 CreateTexture(const QImage &picture, bool mipmaps) override;
    void DeleteTexture(quint32 texture) override;
    QSize KeptFrameSize() const override { return m_ring; }
    quint64 KeptFrameSerial() const override { return m_ringSerial; }
    void DrawIntoKept(const QRect &clip) override;
    void PresentKept(int x, int y) override;

    // Whether paints may keep the frame (on by default; off draws every frame
    // straight to the surface, as the pixels to compare against).
    void SetKeepFrame(bool keep);

    // Whether the primitives between two clears are drawn front to back with
    // a depth test instead of back to front (on by default; off draws in the
    // callers' order, as the pixels to compare against).
    void SetDepthOrder(bool on);
    bool DepthOrder() const { return m_depthOrder; }

    // Shows the kept frame again without painting it (for what is drawn
    // over it, such as the mouse's place); a full paint when there is none.
    void UpdateOverlay();
    // Called after the frame is on the surface, drawing in surface pixels.
    std::function<void()> Overlay;

    // Paints into the widget's frame buffer at once and waits until OpenGL
    // has finished (for measurements; the screen is not updated).
    void RenderNow();

    // Shows the kept frame again at once and waits until OpenGL has
    // finished, as UpdateOverlay's paint does (for measurements).
    void PresentNow();

    // Number of vertex arrays sent in the last paint (for measurements).
    int LastDrawCalls() const { return m_lastDrawCalls; }
    // Number of primitives the last paint drew front to back.
    int LastDepthOrdered() const { return m_lastDepthOrdered; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    struct TState
    {
        bool Texturing = false;
        quint32 Texture = 0;
        bool Lighting = false;
        TPrimitive Primitive = TPrimitive::Quads;
        bool operator==(const TState &) const = default;
    };

    void flush();
    void drawPending();
    void drawDeferred();
    // The client-side arrays of one draw; positions have 2 (x, y) or 3 (with depth) coordinates.
    void bindArrays(int positionSize, const float *positions, const float *texCoords, const float *colors, const float *normals);
    void unbindArrays();
    void clearDepth();
    void vertex(float x, float y);
    void clipLastQuad();
    void apply(const TState &state);
    void makeRing();
    void leaveKept();
    void present();
    void surfaceProjection();

    QOpenGLExtraFunctions *m_gl = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_keep = true;
    quint32 m_ringFbo = 0;
    quint32 m_ringTexture = 0;
    QSize m_ring;
    quint64 m_ringSerial = 0;
    bool m_inKept = false;
    // Where the last paint showed the ring from; valid while m_shown.
    QPoint m_shownAt;
    bool m_shown = false;
    bool m_presentOnly = false;

    // The part of each texture that holds visible texels (texel edges), and
    // the texture's size: quads are cut to it, since the rest is discarded
    // by the alpha test anyway and a software renderer pays for every pixel.
    struct TVisible
    {
        int Left, Top, Right, Bottom, Width, Height;
    };
    QHash<quint32, TVisible> m_visible;
    // Art and flat land (whole-texture quads drawn texel for texel) share
    // atlas pages, so that consecutive items rarely change the texture and
    // go to OpenGL together. Pages hold slots of one size each; a freed slot
    // is reused, so the pages never outgrow what was alive at once.
    struct TAtlasEntry
    {
        quint32 Page;  // OpenGL name of the page
        int SlotClass; // key of m_pages
        int PageIndex;
        int Slot;
        float S0, T0, S1, T1;
    };
    struct TAtlasPage
    {
        quint32 Texture = 0;
        std::vector<int> Free;
    };
    QHash<quint32, TAtlasEntry> m_atlas;
    QHash<int, std::vector<TAtlasPage>> m_pages;
    quint32 m_nextHandle = 0x80000000u;
    std::optional<TAtlasEntry> m_boundAtlas;
    quint32 m_boundHandle = 0;
    void remapLast(int count);
    static TVisible visibleTexels(const QImage &argb);
    quint32 createAtlasEntry(const QImage &argb);
    TState m_wanted;
    TState m_batch;
    bool m_batchValid = false;
    // What OpenGL was last set to (m_batch while drawing in order).
    TState m_applied;
    bool m_appliedValid = false;

    // Front-to-back drawing: every primitive since the last clear gets a
    // depth from its place in the order, later ones nearer, and the
    // primitives are kept (in reverse) until something other than drawing
    // happens; then they go to OpenGL front first. Fragments the alpha test
    // discards write no depth, so each pixel ends as the last primitive
    // that covers it with an opaque texel, as in the callers' order, while
    // the renderer skips the texturing of what lies behind.
    bool m_depthOrder = true;
    bool m_depthReady = false; // the target has a depth buffer, cleared with its colour
    int m_depthIndex = 0;      // primitives given a depth since the last clear
    struct TPending
    {
        TState State;
        int First;
        int Count;
    };
    std::vector<TPending> m_pending;
    std::vector<float> m_pPositions; // x, y, z
    std::vector<float> m_pTexCoords;
    std::vector<float> m_pColors;
    std::vector<float> m_pNormals;
    quint32 m_ringDepth = 0;
    bool m_surfaceDepth = false;
    float m_color[4] = {1, 1, 1, 1};
    float m_normal[3] = {0, 0, 1};
    float m_texCoord[2] = {0, 0};
    std::vector<float> m_positions;
    std::vector<float> m_texCoords;
    std::vector<float> m_colors;
    std::vector<float> m_normals;
    int m_drawCalls = 0;
    int m_lastDrawCalls = 0;
    int m_depthOrdered = 0;
    int m_lastDepthOrdered = 0;
};
