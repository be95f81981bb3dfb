// The multi view: one multi drawn as the map view draws statics, or from above as the flat view does.
#pragma once

#include "UMulti.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

class IMapCanvas;

// Draws its own copy of the components through the map views' drawing
// interface: into a picture of the widget's size (scaled by the zoom) that
// is then shown, or, when a canvas is given, through that canvas (tests
// record the calls). The multi's centre cell sits in the middle of the view
// unless the user drags the picture with the middle or right button. Clicks
// name the topmost component under the pointer, hit-tested on the art's
// pixels as the map editor does.
class TMultiView : public QWidget
{
    Q_OBJECT
public:
    explicit TMultiView(QWidget *parent = nullptr);
    ~TMultiView() override;

    void SetComponents(const std::vector<TMultiComponent> &components);
    // Rows drawn darker, as the map editor draws its selection.
    void SetSelected(const QList<int> &rows);
    void SetZoom(double zoom);
    double Zoom() const { return m_zoom; }
    void SetFlat(bool flat);
    bool Flat() const { return m_flat; }
    // Draws the hidden helpers too (flags without the visible bit).
    void SetShowHidden(bool show);
    bool ShowHidden() const { return m_showHidden; }

    // Draws through `canvas` (not owned) from now on; null goes back to the
    // view's own picture.
    void SetCanvas(IMapCanvas *canvas);
    // Draws at once; the hit list is current afterwards.
    void Render();
    // The row drawn topmost at `point` (widget coordinates), or -1.
    int ComponentAt(const QPoint &point) const;
    // A point of the widget where `row` is the topmost component, or (-1, -1).
    QPoint PointOf(int row) const;
    // The whole multi at zoom 1 on black, as shown (iso or flat); null when
    // nothing can be drawn.
    QImage Picture();
    // Why some components were not drawn, or empty.
    QString Problem() const { return m_problem; }

signals:
    void ComponentClicked(int row, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct TDrawing;
    // Widget point to a point of the drawn picture.
    QPoint toPicture(const QPoint &point) const;
    void invalidate();

    std::vector<TMultiComponent> m_components;
    std::vector<bool> m_selected;
    double m_zoom = 1.0;
    bool m_flat = false;
    bool m_showHidden = false;
    QPoint m_pan;
    QPoint m_dragFrom;
    IMapCanvas *m_external = nullptr;
    std::unique_ptr<TDrawing> m_drawing;
    bool m_dirty = true;
    QString m_problem;
};
