// A dotted drop field of the new wearable wizard, showing a picture centred.
#pragma once

#include <QFrame>
#include <QImage>
#include <functional>

class ITileFactory;

// Asks its acceptor about every drag that started in this application and
// hands accepted drops to its handler; drags from the field itself are
// refused. Pictures larger than the field are scaled down to fit.
class TWearableDropField : public QFrame
{
    Q_OBJECT
public:
    using TAcceptor = std::function<bool(ITileFactory *factory)>;
    using THandler = std::function<void(ITileFactory *factory)>;

    TWearableDropField(const QString &name, QWidget *parent = nullptr);

    void SetAcceptor(TAcceptor acceptor) { m_acceptor = std::move(acceptor); }
    void SetDropHandler(THandler handler) { m_handler = std::move(handler); }
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return m_picture; }
    // A widget kept in the field's top right corner.
    void SetCornerWidget(QWidget *widget);

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ITileFactory *acceptedFactory(const QDropEvent *event) const;
    void placeCorner();

    TAcceptor m_acceptor;
    THandler m_handler;
    QImage m_picture;
    QWidget *m_corner = nullptr;
};
