// A drawing interface that records every call with its arguments, for tests.
#pragma once

#include "UMapCanvas.h"

#include <QStringList>

// Each call becomes one line such as "Vertex2d(-22,-4)" (numbers in their
// shortest form); texture uploads are counted apart from the drawing calls.
class TRecordingCanvas : public IMapCanvas
{
public:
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

    QStringList Calls;
    int TexturesCreated = 0;
    int TexturesDeleted = 0;
    // When false only the uploads are counted (for benchmarks).
    bool Record = true;

private:
    void add(const QString &call)
    {
        if (Record)
            Calls.append(call);
    }
    quint32 m_nextTexture = 1;
};
