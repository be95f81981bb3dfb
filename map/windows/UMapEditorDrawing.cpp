// The map editor's view: painting, the view state, the mouse on the view and the status bar.
#include "UMapEditor.h"

#include "UApplication.h"
#include "UBlockList.h"
#include "ULandscape.h"
#include "UMain.h"
#include "UMapGLView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>

TViewState TfrmMapEditor::ViewState() const
{
    TViewState v;
    v.Width = pbView->width();
    v.Height = pbView->height();
    v.X = sbX->value();
    v.Y = sbY->value();
    v.View = tbiRenderFlat->isChecked() ? TViewKind::Flat : tbiRenderRadar->isChecked() ? TViewKind::Radar : TViewKind::ISO;
    v.DrawMap = tbiDrawMap->isChecked();
    v.DrawStatics = tbiDrawStatics->isChecked();
    v.MinZ = tbMinZ->value();
    v.MaxZ = tbMaxZ->value();
    v.HideSelected = cbHideSelected->isChecked();
    v.HighlightChanges = tbiShowChanges->isChecked();
    return v;
}

void TfrmMapEditor::Repaint()
{
    if (Ready)
        pbView->update();
}

void TfrmMapEditor::PaintNow()
{
    // Renders even while the window is covered or not yet exposed, so the
    // screen buffer is current when this returns.
    if (Ready && pbView->isVisible())
        pbView->grabFramebuffer();
}

void TfrmMapEditor::paintView()
{
    if (!Ready || !m_renderer)
        return;
    try {
        m_renderer->Render(ViewState());
        m_paintFailed = false;
    } catch (...) {
        // A file error stops this paint; the editor stays usable, and the
        // error is shown once it is safe to do so (not from inside a paint).
        pbView->Clear();
        if (m_paintFailed)
            return;
        m_paintFailed = true;
        const std::exception_ptr error = std::current_exception();
        QMetaObject::invokeMethod(
            this, [error] { TApplication::ShowException(error); }, Qt::QueuedConnection);
    }
}

TMapRenderer::TRedraw TfrmMapEditor::LastRedraw() const
{
    return m_renderer ? m_renderer->LastRedraw() : TMapRenderer::TRedraw{};
}

QString TfrmMapEditor::StatusText() const
{
    return m_statusPanel->text();
}

void TfrmMapEditor::setStatus(const QString &text)
{
    m_statusPanel->setText(text);
}

bool TfrmMapEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pbView) {
        if (event->type() == QEvent::MouseButtonPress) {
            viewMouseDown(static_cast<QMouseEvent *>(event));
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            viewMouseMove(static_cast<QMouseEvent *>(event));
            return false;
        }
        // Other keys go on to the window's own (the numpad moves).
        if (event->type() == QEvent::KeyPress && scrollKey(static_cast<QKeyEvent *>(event)))
            return true;
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Keys aimed at any control of this window reach the editor first.
        if (w && (w == this || isAncestorOf(w)) && w->window() == window())
            return handleKey(static_cast<QKeyEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMapEditor::viewMouseDown(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const TViewState view = ViewState();
    if (view.View == TViewKind::Radar) {
        const QPoint cell = TMapRenderer::RadarCell(view, p.x(), p.y(), Landscape->CellWidth, Landscape->CellHeight);
        m_scrollHandlerSuspended = true;
        sbX->setValue(cell.x());
        sbY->setValue(cell.y());
        m_scrollHandlerSuspended = false;
        if (event->button() == Qt::LeftButton)
            tbiRenderISO->trigger();
        Repaint();
        return;
    }
    if (TBlockInfo *node = ScreenBuffer->Find(p))
        clickItem(node->Item, event->button(), event->modifiers());
    Repaint();
}

void TfrmMapEditor::viewMouseMove(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const TViewState view = ViewState();
    if (view.View == TViewKind::Radar) {
        const QPoint cell = TMapRenderer::RadarCell(view, p.x(), p.y(), Landscape->CellWidth, Landscape->CellHeight);
        setStatus(QStringLiteral("X: %1, Y: %2").arg(cell.x()).arg(cell.y()));
        return;
    }
    if (TBlockInfo *node = ScreenBuffer->Find(p)) {
        const TWorldItem *item = node->Item;
        setStatus(
            QStringLiteral("TileID: %1, X: %2, Y: %3, Z: %4").arg(HexId(item->TileID())).arg(item->X()).arg(item->Y()).arg(item->Z()));
    }
}
