// The OpenGL drawing surface of the map views.
#include "UMapGLView.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_BGRA
// Supplies the constant when gl.h does not define it.
#define GL_BGRA 0x80E1
#endif

namespace {
GLenum mode(TPrimitive primitive)
{
    switch (primitive) {
    case TPrimitive::Quads:
        return GL_QUADS;
    case TPrimitive::Triangles:
        return GL_TRIANGLES;
    case TPrimitive::Points:
        return GL_POINTS;
    }
    // Reached only with a value outside the enum.
    return GL_POINTS;
}
} // namespace

TMapGLView::TMapGLView(QWidget *parent)
    : QOpenGLWidget(parent)
{
}

TMapGLView::~TMapGLView()
{
    // The ring's objects belong to this widget's context, so they are deleted only with it
    // current; without a context nothing is deleted.
    if (m_ringFbo && context()) {
        makeCurrent();
        m_gl->glDeleteFramebuffers(1, &m_ringFbo);
        m_gl->glDeleteRenderbuffers(1, &m_ringDepth);
        glDeleteTextures(1, &m_ringTexture);
        doneCurrent();
    }
}

namespace {
int ringSide(int side)
{
    // The smallest power of two at least side, and never under 64: 30 gives 64, 1000 gives 1024,
    // and 1024 stays 1024.
    int s = 64;
    while (s < side)
        s *= 2;
    return s;
}
} // namespace

void TMapGLView::makeRing()
{
    const QSize wanted(ringSide(m_width), ringSide(m_height));
    // Needs a current context. When keeping is off or the surface is empty, no ring is reported,
    // so KeptFrameSize is empty.
    if (!m_keep || m_width <= 0 || m_height <= 0) {
        m_ring = QSize();
        return;
    }
    // Same size as the existing ring: its pixels stay valid and nothing changes.
    if (m_ringFbo && m_ring == wanted)
        return;
    if (m_ringFbo) {
        m_gl->glDeleteFramebuffers(1, &m_ringFbo);
        m_gl->glDeleteRenderbuffers(1, &m_ringDepth);
        glDeleteTextures(1, &m_ringTexture);
        m_ringFbo = 0;
        m_ringDepth = 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, wanted.width(), wanted.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint fbo = 0;
    m_gl->glGenFramebuffers(1, &fbo);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLuint depth = 0;
    m_gl->glGenRenderbuffers(1, &depth);
    m_gl->glBindRenderbuffer(GL_RENDERBUFFER, depth);
    m_gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, wanted.width(), wanted.height());
    m_gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // When the depth attachment makes the framebuffer incomplete, it is retried with colour only;
    // Clear then sees m_ringDepth == 0 and does not depth-order inside the ring.
    bool complete = m_gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        // Without a depth buffer the ring is still drawn in order.
        m_gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        m_gl->glDeleteRenderbuffers(1, &depth);
        depth = 0;
        complete = m_gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // QOpenGLWidget renders into its own framebuffer, so binding 0 would draw elsewhere.
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    // The texture and framebuffer bindings changed behind the cached state, so the next batch and
    // apply set everything again.
    m_batchValid = false;
    m_appliedValid = false;
    if (!complete) {
        m_gl->glDeleteFramebuffers(1, &fbo);
        m_gl->glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, &texture);
        m_ring = QSize();
        return;
    }
    m_ringFbo = fbo;
    m_ringDepth = depth;
    m_ringTexture = texture;
    m_ring = wanted;
    // A new ring has undefined pixels: the serial tells callers to redraw it whole, and m_shown
    // stops present-only paints from showing it.
    ++m_ringSerial;
    m_shown = false;
}

void TMapGLView::SetKeepFrame(bool keep)
{
    if (m_keep == keep)
        return;
    m_keep = keep;
    // Without a context only the flag changes; resizeGL builds the ring later through makeRing.
    if (!context())
        return;
    makeCurrent();
    if (!keep && m_ringFbo) {
        m_gl->glDeleteFramebuffers(1, &m_ringFbo);
        m_gl->glDeleteRenderbuffers(1, &m_ringDepth);
        glDeleteTextures(1, &m_ringTexture);
        m_ringFbo = 0;
        m_ringDepth = 0;
        m_ring = QSize();
        ++m_ringSerial;
    }
    makeRing();
    doneCurrent();
}

void TMapGLView::SetDepthOrder(bool on)
{
    // Takes effect at the next Clear, which decides m_depthReady.
    m_depthOrder = on;
}

void TMapGLView::surfaceProjection()
{
    glViewport(0, 0, m_width, m_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with y downwards, matching the coordinates the views use.
    gluOrtho2D(0, m_width, m_height, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void TMapGLView::DrawIntoKept(const QRect &clip)
{
    // Pending primitives belong to the previous target or clip and are drawn before the scissor
    // changes.
    drawPending();
    // The depths outside the last clip are not cleared for this one.
    m_depthReady = false;
    // Only the first call of a paint binds the ring and sets its projection; later calls only move
    // the scissor.
    if (!m_inKept) {
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_ringFbo);
        // Sides that are powers of two make the projection exact: a vertex
        // lands on the same fixed-point position whatever part is redrawn.
        glViewport(0, 0, m_ring.width(), m_ring.height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0, m_ring.width(), m_ring.height(), 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_SCISSOR_TEST);
        m_inKept = true;
    }
    // The scissor counts rows from the bottom. For example, with a 1024-high ring, clip y = 100
    // and height 50 give scissor y = 1024 − 100 − 50 = 874.
    glScissor(clip.x(), m_ring.height() - clip.y() - clip.height(), clip.width(), clip.height());
}

void TMapGLView::leaveKept()
{
    drawPending();
    m_depthReady = false;
    if (!m_inKept)
        return;
    glDisable(GL_SCISSOR_TEST);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    surfaceProjection();
    m_inKept = false;
}

void TMapGLView::present()
{
    const int fw = m_ring.width();
    const int fh = m_ring.height();
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ringFbo);
    m_gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    // The surface may be up to the ring's size: at most two pieces a side.
    for (int py = 0; py < m_height;) {
        const int ry = (m_shownAt.y() + py) % fh;
        const int h = qMin(m_height - py, fh - ry);
        for (int px = 0; px < m_width;) {
            const int rx = (m_shownAt.x() + px) % fw;
            const int w = qMin(m_width - px, fw - rx);
            // Rows count upwards in OpenGL, in both buffers alike.
            m_gl->glBlitFramebuffer(rx, fh - ry - h, rx + w, fh - ry, px, m_height - py - h, px + w, m_height - py, GL_COLOR_BUFFER_BIT,
                                    GL_NEAREST);
            px += w;
        }
        py += h;
    }
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

void TMapGLView::PresentKept(int x, int y)
{
    drawPending();
    leaveKept();
    const int fw = m_ring.width();
    const int fh = m_ring.height();
    // Wraps negative offsets into the ring: x = −10 with fw = 1024 gives (−10 + 1024) % 1024 =
    // 1014.
    m_shownAt = QPoint(((x % fw) + fw) % fw, ((y % fh) + fh) % fh);
    m_shown = true;
    // The blit rebinds framebuffers, so the cached batch and applied state are invalid afterwards.
    present();
    m_batchValid = false;
    m_appliedValid = false;
}

void TMapGLView::UpdateOverlay()
{
    // While a kept frame is shown, the next paint only presents it again and draws the overlay,
    // without calling Paint.
    m_presentOnly = m_shown;
    update();
}

void TMapGLView::PresentNow()
{
    makeCurrent();
    m_presentOnly = m_shown;
    // Paints at once, outside the widget's update cycle; glFinish waits until the GPU has
    // finished.
    paintGL();
    glFinish();
    doneCurrent();
}

void TMapGLView::initializeGL()
{
    // The alpha test discards texels with alpha 0.1 or less, so transparent texels neither colour
    // the frame nor write depth.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHT0);
    const GLfloat position[] = {-1, -1, 0.5f, 0};
    const GLfloat ambient[] = {2, 2, 2, 1};
    const GLfloat model[] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    // Texels are fully transparent or opaque and colours have alpha 1, so
    // blending changes no pixel; without it the rasteriser need not read
    // the frame buffer back.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    m_batchValid = false;
    m_appliedValid = false;
    // m_gl is set only here, so every call through it needs initializeGL to have run.
    m_gl = context()->extraFunctions();
    // A new context holds no kept frame.
    m_ringFbo = 0;
    m_ring = QSize();
    ++m_ringSerial;
    m_shown = false;
}

void TMapGLView::resizeGL(int w, int h)
{
    m_width = w;
    m_height = h;
    makeRing();
    surfaceProjection();
    // A resized surface no longer matches what was shown, so the next paint is a whole one.
    m_shown = false;
    if (Resized)
        Resized();
}

void TMapGLView::paintGL()
{
    // Qt may have touched the state between paints.
    m_batchValid = false;
    m_appliedValid = false;
    m_drawCalls = 0;
    m_depthOrdered = 0;
    m_inKept = false;
    m_depthReady = false;
    GLint depthBits = 0;
    // The current framebuffer's depth bits decide whether depth ordering may be used on the
    // surface.
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    m_surfaceDepth = depthBits >= 24;
    // A present-only paint needs a frame that is still shown; the request is consumed either way.
    const bool presentOnly = m_presentOnly && m_shown;
    m_presentOnly = false;
    if (presentOnly) {
        present();
    } else {
        // The Paint callback is expected to call PresentKept when it draws into the kept frame;
        // that sets m_shown again.
        m_shown = false;
        if (Paint)
            Paint();
        else
            Clear();
        drawPending();
        if (m_inKept) {
            // The paint stopped before showing the kept frame (an error).
            leaveKept();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    // Drawn over what is shown, without a clear: in order.
    m_depthReady = false;
    if (Overlay) {
        Overlay();
        drawPending();
    }
    // The counts of the finished paint, kept for measurements.
    m_lastDrawCalls = m_drawCalls;
    m_lastDepthOrdered = m_depthOrdered;
}

void TMapGLView::RenderNow()
{
    makeCurrent();
    paintGL();
    glFinish();
    doneCurrent();
}

void TMapGLView::apply(const TState &state)
{
    // Each part is sent only when it changed; with m_appliedValid false, all three are sent.
    if (!m_appliedValid || state.Texturing != m_applied.Texturing) {
        if (state.Texturing)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
    }
    if (!m_appliedValid || state.Texture != m_applied.Texture)
        glBindTexture(GL_TEXTURE_2D, state.Texture);
    if (!m_appliedValid || state.Lighting != m_applied.Lighting) {
        if (state.Lighting)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
    }
    m_applied = state;
    m_appliedValid = true;
}

namespace {
int verticesPer(TPrimitive primitive)
{
    switch (primitive) {
    case TPrimitive::Quads:
        return 4;
    case TPrimitive::Triangles:
        return 3;
    case TPrimitive::Points:
        return 1;
    }
    return 1;
}

// Depths a 24-bit buffer keeps apart: window depths 2^-20 apart, the
// nearest at 0.
constexpr int DepthSteps = 1 << 20;
} // namespace

void TMapGLView::clearDepth()
{
    glDepthMask(GL_TRUE);
    // The cleared depth 1.0 is the farthest, so the first primitive after it (window depth 1 −
    // 2^-20) still passes GL_LESS.
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    m_depthIndex = 0;
}

void TMapGLView::drawPending()
{
    // The current batch is flushed first, so it joins the pending list, or is drawn in order,
    // before the pending list is drawn.
    flush();
    drawDeferred();
}

void TMapGLView::bindArrays(int positionSize, const float *positions, const float *texCoords, const float *colors, const float *normals)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(positionSize, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glColorPointer(4, GL_FLOAT, 0, colors);
    glNormalPointer(GL_FLOAT, 0, normals);
}

void TMapGLView::unbindArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void TMapGLView::drawDeferred()
{
    if (m_pending.empty())
        return;
    glEnable(GL_DEPTH_TEST);
    bindArrays(3, m_pPositions.data(), m_pTexCoords.data(), m_pColors.data(), m_pNormals.data());
    // The pending list is drawn from its end, front-most first. Later primitives carry nearer
    // depths, so GL_LESS rejects what earlier ones would paint underneath, and the result matches
    // drawing in submission order with less overdraw.
    for (auto p = m_pending.rbegin(); p != m_pending.rend(); ++p) {
        apply(p->State);
        glDrawArrays(mode(p->State.Primitive), p->First, p->Count);
        ++m_drawCalls;
    }
    unbindArrays();
    glDisable(GL_DEPTH_TEST);
    m_pending.clear();
    m_pPositions.clear();
    m_pTexCoords.clear();
    m_pColors.clear();
    m_pNormals.clear();
}

void TMapGLView::flush()
{
    const GLsizei count = GLsizei(m_positions.size() / 2);
    if (count == 0)
        return;
    const int per = verticesPer(m_batch.Primitive);
    // A partial primitive at the end is counted out of primitives.
    const int primitives = count / per;
    // Points never cover one another in these views: nothing to reject.
    const bool defer = m_batch.Primitive != TPrimitive::Points;
    // Depth ordering needs the option on, a depth buffer cleared for the current target
    // (m_depthReady), a primitive kind other than points, and a batch that fits within DepthSteps.
    if (m_depthOrder && m_depthReady && defer && primitives <= DepthSteps) {
        if (m_depthIndex + primitives > DepthSteps) {
            // Out of depths: what is pending is drawn, and the rest starts
            // over in front of it.
            drawDeferred();
            // Everything drawn so far is already in colour, so after the depth clear new
            // primitives start again at the farthest depth and still land on top of it.
            clearDepth();
        }
        const int first = int(m_pPositions.size() / 3);
        // Kept back to front: the whole list is then drawn from its end.
        for (int i = primitives - 1; i >= 0; --i) {
            // The k-th primitive after a clear gets z = −1 + k·2^-19. gluOrtho2D flips z, so its
            // window depth is 1 − k·2^-20, and each later primitive is nearer.
            const float z = -1.0f + float(m_depthIndex + i + 1) * (2.0f / float(DepthSteps));
            for (int v = i * per; v < (i + 1) * per; ++v) {
                const std::size_t at = std::size_t(v);
                // Positions gain the third coordinate; the other attributes are copied as they
                // are.
                m_pPositions.insert(m_pPositions.end(), {m_positions[2 * at], m_positions[2 * at + 1], z});
                m_pTexCoords.insert(m_pTexCoords.end(), {m_texCoords[2 * at], m_texCoords[2 * at + 1]});
                m_pColors.insert(m_pColors.end(), m_colors.begin() + std::ptrdiff_t(4 * at), m_colors.begin() + std::ptrdiff_t(4 * at + 4));
                m_pNormals.insert(m_pNormals.end(), m_normals.begin() + std::ptrdiff_t(3 * at),
                                  m_normals.begin() + std::ptrdiff_t(3 * at + 3));
            }
        }
        m_depthIndex += primitives;
        m_depthOrdered += primitives;
        // first and the count index the vertices just appended, as glDrawArrays takes them.
        m_pending.push_back(TPending{m_batch, first, primitives * per});
        m_positions.clear();
        m_texCoords.clear();
        m_colors.clear();
        m_normals.clear();
        return;
    }
    // In order over what is pending; this writes no depth, and what
    // follows gets nearer depths than all before.
    drawDeferred();
    apply(m_batch);
    bindArrays(2, m_positions.data(), m_texCoords.data(), m_colors.data(), m_normals.data());
    // Two-component positions: z is 0, and with the depth test off nothing is tested or written.
    glDrawArrays(mode(m_batch.Primitive), 0, count);
    unbindArrays();
    ++m_drawCalls;
    m_positions.clear();
    m_texCoords.clear();
    m_colors.clear();
    m_normals.clear();
}

void TMapGLView::Clear()
{
    drawPending();
    glClearColor(0, 0, 0, 1);
    // Depth ordering is armed only by a clear of a target that has a depth buffer: the ring's
    // renderbuffer inside the kept frame, or a surface with at least 24 bits. Inside the kept
    // frame the scissor limits this clear to the clip.
    m_depthReady = m_depthOrder && (m_inKept ? m_ringDepth != 0 : m_surfaceDepth);
    if (m_depthReady) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_depthIndex = 0;
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void TMapGLView::Color4f(float r, float g, float b, float a)
{
    m_color[0] = r;
    m_color[1] = g;
    m_color[2] = b;
    m_color[3] = a;
}

void TMapGLView::BindTexture(quint32 texture)
{
    // An atlas handle binds its page's texture; m_wanted takes effect only at the next Begin.
    m_boundHandle = texture;
    const auto atlas = m_atlas.constFind(texture);
    m_boundAtlas.reset();
    if (atlas != m_atlas.cend())
        m_boundAtlas = *atlas;
    m_wanted.Texturing = true;
    m_wanted.Texture = m_boundAtlas ? m_boundAtlas->Page : texture;
}

void TMapGLView::UnbindTexture()
{
    m_boundHandle = 0;
    m_boundAtlas.reset();
    m_wanted.Texturing = false;
    m_wanted.Texture = 0;
}

void TMapGLView::EnableLighting()
{
    m_wanted.Lighting = true;
}

void TMapGLView::DisableLighting()
{
    m_wanted.Lighting = false;
}

void TMapGLView::Begin(TPrimitive primitive)
{
    m_wanted.Primitive = primitive;
    // A Begin with unchanged state extends the current batch, so a run of like primitives becomes
    // one draw call; End has nothing to do.
    if (m_batchValid && m_wanted == m_batch)
        return;
    flush();
    m_batch = m_wanted;
    m_batchValid = true;
}

void TMapGLView::End()
{
}

void TMapGLView::Normal3f(float x, float y, float z)
{
    m_normal[0] = x;
    m_normal[1] = y;
    m_normal[2] = z;
}

void TMapGLView::TexCoord2f(float s, float t)
{
    m_texCoord[0] = s;
    m_texCoord[1] = t;
}

void TMapGLView::vertex(float x, float y)
{
    m_positions.insert(m_positions.end(), {x, y});
    m_texCoords.insert(m_texCoords.end(), {m_texCoord[0], m_texCoord[1]});
    // Every vertex captures the current texture coordinate, colour and normal.
    m_colors.insert(m_colors.end(), {m_color[0], m_color[1], m_color[2], m_color[3]});
    m_normals.insert(m_normals.end(), {m_normal[0], m_normal[1], m_normal[2]});
}

void TMapGLView::Vertex2d(double x, double y)
{
    vertex(float(x), float(y));
    // Uses the state of the current batch, which Begin fixed.
    if (!m_batch.Texturing)
        return;
    if (m_batch.Primitive != TPrimitive::Quads) {
        remapLast(1);
        return;
    }
    // Quads are finished (cut, moved into the atlas) with their fourth vertex.
    if (m_positions.size() % 8 == 0) {
        const std::size_t before = m_positions.size();
        clipLastQuad();
        // When clipLastQuad removed the quad, there is nothing to remap. A clipped quad keeps
        // coordinates within 0..1, which remapLast then moves into the atlas slot.
        if (m_positions.size() == before)
            remapLast(4);
    }
}

void TMapGLView::remapLast(int count)
{
    if (!m_boundAtlas)
        return;
    const TAtlasEntry &a = *m_boundAtlas;
    // Maps 0..1 onto the slot's part of the page. For example, a 64×64 slot at x = 64 on the 2048
    // page has S0 = 0.03125 and S1 = 0.0625, so s = 0.5 becomes 0.046875.
    float *tex = &m_texCoords[m_texCoords.size() - std::size_t(2 * count)];
    for (int i = 0; i < count; ++i) {
        tex[2 * i] = a.S0 + tex[2 * i] * (a.S1 - a.S0);
        tex[2 * i + 1] = a.T0 + tex[2 * i + 1] * (a.T1 - a.T0);
    }
}

void TMapGLView::clipLastQuad()
{
    const auto found = m_visible.constFind(m_boundHandle);
    // Only textures made by CreateTexture have bounds recorded.
    if (found == m_visible.cend())
        return;
    const TVisible v = *found;
    const std::size_t p = m_positions.size() - 8;
    const std::size_t t = m_texCoords.size() - 8;
    float *tex = &m_texCoords[t];
    // Only the whole-texture quads the views draw: (0,0) (1,0) (1,1) (0,1).
    if (tex[0] != 0 || tex[1] != 0 || tex[2] != 1 || tex[3] != 0 || tex[4] != 1 || tex[5] != 1 || tex[6] != 0 || tex[7] != 1)
        return;
    float *pos = &m_positions[p];
    // Requires an upright rectangle, corners in order top-left, top-right, bottom-right,
    // bottom-left.
    if (pos[1] != pos[3] || pos[2] != pos[4] || pos[5] != pos[7] || pos[0] != pos[6])
        return;
    if (v.Right <= v.Left || v.Bottom <= v.Top) {
        // Nothing visible at all.
        m_positions.resize(p);
        m_texCoords.resize(t);
        m_colors.resize(m_colors.size() - 16);
        m_normals.resize(m_normals.size() - 12);
        return;
    }
    // The bounds become fractions of the texture and scale the rectangle. For example, Left 16 and
    // Right 48 of Width 64 on a quad at x = 100, 64 wide, give x = 116..148 and s = 0.25..0.75.
    const float s0 = float(v.Left) / float(v.Width);
    const float s1 = float(v.Right) / float(v.Width);
    const float t0 = float(v.Top) / float(v.Height);
    const float t1 = float(v.Bottom) / float(v.Height);
    const float left = pos[0];
    const float top = pos[1];
    const float w = pos[2] - pos[0];
    const float h = pos[5] - pos[1];
    const float x0 = left + s0 * w;
    const float x1 = left + s1 * w;
    const float y0 = top + t0 * h;
    const float y1 = top + t1 * h;
    const float clipped[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    const float coords[8] = {s0, t0, s1, t0, s1, t1, s0, t1};
    std::copy(std::begin(clipped), std::end(clipped), pos);
    std::copy(std::begin(coords), std::end(coords), tex);
}

void TMapGLView::Vertex2i(int x, int y)
{
    // Pixel centres, as glVertex2i lands with this projection on the
    // rasteriser's point rule.
    vertex(float(x) + 0.5f, float(y) + 0.5f);
}

void TMapGLView::SwapBuffers()
{
    // The widget presents its frame buffer itself after paintGL.
    drawPending();
}

namespace {
constexpr int AtlasSide = 2048;
}

quint32 TMapGLView::createAtlasEntry(const QImage &argb)
{
    const int w = argb.width();
    const int h = argb.height();
    // Pages are shared only by pictures of one exact size; sides below 4096 keep the class unique,
    // so 64×64 gives 64·4096 + 64 = 262208.
    const int slotClass = w * 4096 + h;
    std::vector<TAtlasPage> &pages = m_pages[slotClass];
    int pageIndex = -1;
    // The last page with a free slot is used; a new page is made only when none has one.
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].Free.empty())
            pageIndex = int(i);
    if (pageIndex < 0) {
        TAtlasPage page;
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        // The page is allocated without data; pictures fill their slots later.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, AtlasSide, AtlasSide, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        page.Texture = name;
        const int slotCount = (AtlasSide / w) * (AtlasSide / h);
        // Pushed in reverse so that slot 0 is taken first. A 64×64 class has 32·32 = 1024 slots
        // per page.
        for (int i = slotCount - 1; i >= 0; --i)
            page.Free.push_back(i);
        pages.push_back(std::move(page));
        pageIndex = int(pages.size()) - 1;
    }
    TAtlasPage &page = pages[std::size_t(pageIndex)];
    const int slot = page.Free.back();
    page.Free.pop_back();
    const int perRow = AtlasSide / w;
    // Slots fill rows left to right: with perRow 32 and 64×64 pictures, slot 33 lies at (64, 64).
    const int x = (slot % perRow) * w;
    const int y = (slot / perRow) * h;
    glBindTexture(GL_TEXTURE_2D, page.Texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // In memory, ARGB32 pixels are B, G, R, A on little-endian machines, which is what GL_BGRA
    // reads.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, argb.constBits());
    const float side = float(AtlasSide);
    const quint32 handle = m_nextHandle++;
    // Handles come from m_nextHandle, not from OpenGL; the entry keeps what DeleteTexture needs to
    // free the slot.
    m_atlas.insert(handle, TAtlasEntry{page.Texture, slotClass, pageIndex, slot, float(x) / side, float(y) / side, float(x + w) / side,
                                       float(y + h) / side});
    return handle;
}

quint32 TMapGLView::CreateTexture(const QImage &picture, bool mipmaps)
{
    // Pending primitives may use an atlas slot this picture reuses.
    drawPending();
    // Creating binds other textures; the caller's binding is restored after.
    const quint32 bound = m_boundHandle;
    // The flag only chooses the atlas, and only for sides up to 512; no mipmap levels are made on
    // either path.
    if (mipmaps && picture.width() <= 512 && picture.height() <= 512) {
        const QImage argb = picture.format() == QImage::Format_ARGB32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
        const quint32 handle = createAtlasEntry(argb);
        m_visible.insert(handle, visibleTexels(argb));
        m_batchValid = false;
        m_appliedValid = false;
        // Rebinding restores m_wanted and the atlas mapping for the caller's texture.
        if (bound)
            BindTexture(bound);
        return handle;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Nearest texels: art keeps its exact pixels and its colour key edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const QImage argb = picture.format() == QImage::Format_ARGB32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, argb.width(), argb.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE, argb.constBits());
    // The batch's texture binding is no longer what OpenGL has.
    m_batchValid = false;
    m_appliedValid = false;
    m_visible.insert(name, visibleTexels(argb));
    if (bound)
        BindTexture(bound);
    return name;
}

TMapGLView::TVisible TMapGLView::visibleTexels(const QImage &argb)
{
    TVisible visible{argb.width(), argb.height(), 0, 0, argb.width(), argb.height()};
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            visible.Left = qMin(visible.Left, x);
            visible.Right = qMax(visible.Right, x + 1);
            visible.Top = qMin(visible.Top, y);
            visible.Bottom = qMax(visible.Bottom, y + 1);
        }
    }
    if (visible.Right <= visible.Left)
        visible = TVisible{0, 0, 0, 0, argb.width(), argb.height()};
    return visible;
}

void TMapGLView::DeleteTexture(quint32 texture)
{
    // May be called outside a paint, so the widget's context is made current when needed; without
    // a context nothing is freed.
    if (!context())
        return;
    if (QOpenGLContext::currentContext() != context())
        makeCurrent();
    // Pending primitives may still sample the texture or slot being freed.
    drawPending();
    m_visible.remove(texture);
    m_batchValid = false;
    m_appliedValid = false;
    const auto atlas = m_atlas.constFind(texture);
    if (atlas != m_atlas.cend()) {
        // The slot is reused by the next picture of its size.
        m_pages[atlas->SlotClass][std::size_t(atlas->PageIndex)].Free.push_back(atlas->Slot);
        if (m_boundHandle == texture)
            UnbindTexture();
        m_atlas.erase(atlas);
        return;
    }
    const GLuint name = texture;
    glDeleteTextures(1, &name);
}
