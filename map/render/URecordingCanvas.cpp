// The recording drawing interface.
#include "URecordingCanvas.h"

IMapCanvas::~IMapCanvas() = default;

namespace {
// With 10 significant digits in 'g' form, -22.0 prints as "-22" and 0.5 as "0.5".
QString num(double v)
{
    return QString::number(v, 'g', 10);
}
} // namespace

// Calls without arguments go straight to add, which checks Record itself. Calls with arguments
// check Record first, so no string is built when recording is off.
void TRecordingCanvas::Clear()
{
    add(QStringLiteral("Clear"));
}

void TRecordingCanvas::Color4f(float r, float g, float b, float a)
{
    if (Record)
        add(QStringLiteral("Color4f(%1,%2,%3,%4)").arg(num(r), num(g), num(b), num(a)));
}

void TRecordingCanvas::BindTexture(quint32 texture)
{
    if (Record)
        add(QStringLiteral("BindTexture(%1)").arg(texture));
}

void TRecordingCanvas::UnbindTexture()
{
    add(QStringLiteral("UnbindTexture"));
}

void TRecordingCanvas::EnableLighting()
{
    add(QStringLiteral("EnableLighting"));
}

void TRecordingCanvas::DisableLighting()
{
    add(QStringLiteral("DisableLighting"));
}

// A primitive outside the three cases records nothing.
void TRecordingCanvas::Begin(TPrimitive primitive)
{
    switch (primitive) {
    case TPrimitive::Quads:
        add(QStringLiteral("Begin(Quads)"));
        break;
    case TPrimitive::Triangles:
        add(QStringLiteral("Begin(Triangles)"));
        break;
    case TPrimitive::Points:
        add(QStringLiteral("Begin(Points)"));
        break;
    }
}

void TRecordingCanvas::End()
{
    add(QStringLiteral("End"));
}

void TRecordingCanvas::Normal3f(float x, float y, float z)
{
    if (Record)
        add(QStringLiteral("Normal3f(%1,%2,%3)").arg(num(x), num(y), num(z)));
}

void TRecordingCanvas::TexCoord2f(float s, float t)
{
    if (Record)
        add(QStringLiteral("TexCoord2f(%1,%2)").arg(num(s), num(t)));
}

void TRecordingCanvas::Vertex2d(double x, double y)
{
    if (Record)
        add(QStringLiteral("Vertex2d(%1,%2)").arg(num(x), num(y)));
}

void TRecordingCanvas::Vertex2i(int x, int y)
{
    if (Record)
        add(QStringLiteral("Vertex2i(%1,%2)").arg(x).arg(y));
}

void TRecordingCanvas::SwapBuffers()
{
    add(QStringLiteral("SwapBuffers"));
}

// The picture is ignored. Ids start at 1, only ever grow, and are never reused. Uploads are
// counted even when Record is false.
quint32 TRecordingCanvas::CreateTexture(const QImage &, bool)
{
    ++TexturesCreated;
    return m_nextTexture++;
}

void TRecordingCanvas::DeleteTexture(quint32)
{
    // Deletion is only counted; Calls is not changed.
    ++TexturesDeleted;
}
