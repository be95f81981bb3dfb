// The OpenGL drawing surface of the map views.
#include "UMapGLView.h"

#include <QOpenGLContext>

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_BGRA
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
    return GL_POINTS;
}
} // namespace

TMapGLView::TMapGLView(QWidget *parent)
    : QOpenGLWidget(parent)
{
}

TMapGLView::~TMapGLView() = default;

void TMapGLView::initializeGL()
{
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
    m_batchValid = false;
}

void TMapGLView::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, w, h, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (Resized)
        Resized();
}

void TMapGLView::paintGL()
{
    // Qt may have touched the state between paints.
    m_batchValid = false;
    m_drawCalls = 0;
    if (Paint)
        Paint();
    else
        Clear();
    flush();
    m_lastDrawCalls = m_drawCalls;
}

void TMapGLView::apply(const TState &state)
{
    if (!m_batchValid || state.Texturing != m_batch.Texturing) {
        if (state.Texturing)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
    }
    if (!m_batchValid || state.Texture != m_batch.Texture)
        glBindTexture(GL_TEXTURE_2D, state.Texture);
    if (!m_batchValid || state.Lighting != m_batch.Lighting) {
        if (state.Lighting)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
    }
    m_batch = state;
    m_batchValid = true;
}

void TMapGLView::flush()
{
    const GLsizei count = GLsizei(m_positions.size() / 2);
    if (count == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, m_positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, m_texCoords.data());
    glColorPointer(4, GL_FLOAT, 0, m_colors.data());
    glNormalPointer(GL_FLOAT, 0, m_normals.data());
    glDrawArrays(mode(m_batch.Primitive), 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    ++m_drawCalls;
    m_positions.clear();
    m_texCoords.clear();
    m_colors.clear();
    m_normals.clear();
}

void TMapGLView::Clear()
{
    flush();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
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
    m_wanted.Texturing = true;
    m_wanted.Texture = texture;
}

void TMapGLView::UnbindTexture()
{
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
    if (m_batchValid && m_wanted == m_batch)
        return;
    flush();
    apply(m_wanted);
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
    m_colors.insert(m_colors.end(), {m_color[0], m_color[1], m_color[2], m_color[3]});
    m_normals.insert(m_normals.end(), {m_normal[0], m_normal[1], m_normal[2]});
}

void TMapGLView::Vertex2d(double x, double y)
{
    vertex(float(x), float(y));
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
    flush();
}

quint32 TMapGLView::CreateTexture(const QImage &picture, bool mipmaps)
{
    Q_UNUSED(mipmaps);
    flush();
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
    return name;
}

void TMapGLView::DeleteTexture(quint32 texture)
{
    if (!context())
        return;
    if (QOpenGLContext::currentContext() != context())
        makeCurrent();
    flush();
    const GLuint name = texture;
    glDeleteTextures(1, &name);
    m_batchValid = false;
}
