// The picture of the multimap editor: shown at a zoom factor inside a scroll area.
#pragma once

#include <QImage>
#include <QWidget>

// Sizes itself to the picture times the zoom. Only the exposed part is drawn,
// so that a picture of many million pixels scrolls as quickly as a small one;
// zoomed out, a smoothly scaled copy is made once per zoom factor, which
// keeps thin coast lines visible.
class TMultimapView : public QWidget
{
    Q_OBJECT
public:
    static constexpr double MinZoom = 1.0 / 32;
    static constexpr double MaxZoom = 16;

    explicit TMultimapView(QWidget *parent = nullptr);

    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return m_picture; }
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);

    QSize sizeHint() const override;

signals:
    // Ctrl and the mouse wheel: +1 to zoom in, -1 to zoom out.
    void ZoomStep(int direction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void rescale();

    QImage m_picture;
    QImage m_scaled;
    double m_zoom = 1;
};
