// The two sides of one compared entry, shown next to each other: pictures, tile data fields, hues, text or a radar of map blocks.
#include "UCompareSides.h"

#include "UGraphicHelper.h"
#include "UHue.h"
#include "UHueStrip.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order of these values must match the order in which createGui adds pages to pcSides, because
// every Show method passes one of them straight to setCurrentIndex as a stack index.
enum TPage { PagePictures, PageFields, PageHues, PageTexts, PageRadar, PageMessage };

// Each channel keeps a quarter of its distance from white: black (0, 0, 0) becomes 255 - 255 / 4 =
// 192 per channel, a light grey, and white stays white.
QRgb faded(QRgb c)
{
    // A quarter of the colour over white: still recognisable, clearly not "changed".
    return qRgb(255 - (255 - qRed(c)) / 4, 255 - (255 - qGreen(c)) / 4, 255 - (255 - qBlue(c)) / 4);
}

// A side's line of text (caption or counts): selectable, wrapped.
QLabel *textLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QLabel *pictureLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(64, 64);
    // Notes name files and entries; long ones wrap rather than widen the side.
    label->setWordWrap(true);
    // The Base role is filled behind the pixmap, so transparent pixels of a picture show as the
    // palette's base colour.
    label->setBackgroundRole(QPalette::Base);
    label->setAutoFillBackground(true);
    return label;
}

// With widgetResizable on, the label fills the area, and only the minimum size that updatePictures
// gives it can make it larger than the area and bring up scroll bars.
QScrollArea *scrolled(QWidget *inner, const QString &name, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setWidget(inner);
    area->setWidgetResizable(true);
    return area;
}

} // namespace

// ---- hue view

TCompareHueView::TCompareHueView(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(24);
}

void TCompareHueView::SetHue(const std::optional<std::array<quint16, 32>> &colors)
{
    m_colors = colors;
    update();
}

void TCompareHueView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_colors) {
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("unused"));
        return;
    }
    // The 32 colours are copied into a THue so that the shared DrawHueStrip can draw them; the
    // rectangle is shrunk by one pixel so that the frame drawn afterwards stays inside the widget.
    THue hue;
    hue.Colors = *m_colors;
    DrawHueStrip(&p, rect().adjusted(0, 0, -1, -1), hue);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- radar view

TCompareRadarView::TCompareRadarView(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(120, 120);
    setCursor(Qt::CrossCursor);
}

// Every call clears the selection, so a caller that wants a ring must call SetSelected after this.
// A non-positive size leaves a null image, which makes imageRect empty: nothing is drawn and
// clicks are ignored.
void TCompareRadarView::SetBlocks(int widthBlocks, int heightBlocks, const QList<int> &mapBlocks, const QList<int> &staticsBlocks)
{
    m_heightBlocks = heightBlocks;
    m_selected = -1;
    if (widthBlocks <= 0 || heightBlocks <= 0) {
        m_image = QImage();
        update();
        return;
    }
    m_image = QImage(widthBlocks, heightBlocks, QImage::Format_ARGB32);
    // This grey must be the same value that paintEvent treats as background when it reduces the
    // image, or empty blocks would count as marked.
    m_image.fill(QColor(48, 48, 48));
    // The product is taken in 64 bits so that the range check in mark cannot overflow for large
    // facets.
    const qint64 count = qint64(widthBlocks) * heightBlocks;
    // Blocks are numbered column by column: with heightBlocks 512, block 1030 lands at x 2, y 6.
    // Ids outside 0..count-1 are skipped. Map blocks are marked before statics blocks, so a
    // statics block that finds the map colour already there turns into BothColour.
    const auto mark = [&](int block, QRgb colour) {
        if (block < 0 || block >= count)
            return;
        const int x = block / heightBlocks, y = block % heightBlocks;
        const QRgb old = m_image.pixel(x, y);
        m_image.setPixel(x, y, (old == MapColour && colour == StaticsColour) ? BothColour : colour);
    };
    for (int block : mapBlocks)
        mark(block, MapColour);
    for (int block : staticsBlocks)
        mark(block, StaticsColour);
    update();
}

// The block is not range-checked here; paintEvent draws the ring only for values of zero or more.
void TCompareRadarView::SetSelected(int block)
{
    m_selected = block;
    update();
}

// The image is scaled to fit while keeping its aspect ratio, then centred. For example, 896 x 512
// blocks in a 448 x 448 widget become 448 x 256 at top 96.
QRect TCompareRadarView::imageRect() const
{
    if (m_image.isNull())
        return {};
    const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TCompareRadarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect target = imageRect();
    if (target.isEmpty())
        return;
    // A facet is thousands of blocks wide: a changed block must stay visible
    // when scaled down, so the image is reduced by taking any marked pixel.
    QImage shown = m_image;
    // Reduction happens only when the image is more than twice as wide as the target. The integer
    // step is the image width divided by the target width: 896 blocks into 300 pixels gives step
    // 2, so the reduced image is 448 wide. Any marked pixel in a step x step square colours that
    // square. Within one square, the last marked pixel in x-then-y order wins.
    if (m_image.width() > target.width() * 2) {
        const int step = m_image.width() / std::max(1, target.width());
        QImage reduced((m_image.width() + step - 1) / step, (m_image.height() + step - 1) / step, QImage::Format_ARGB32);
        reduced.fill(QColor(48, 48, 48));
        const QRgb background = qRgb(48, 48, 48);
        for (int x = 0; x < m_image.width(); ++x) {
            for (int y = 0; y < m_image.height(); ++y) {
                const QRgb c = m_image.pixel(x, y);
                if (c != background)
                    reduced.setPixel(x / step, y / step, c);
            }
        }
        shown = reduced;
    }
    p.drawImage(target, shown);
    // The ring's centre is worked out from the full-size image, not the reduced one, so it lands
    // on the block's true place; its 6-pixel radius does not change with the scale.
    if (m_selected >= 0 && m_heightBlocks > 0) {
        const int x = m_selected / m_heightBlocks, y = m_selected % m_heightBlocks;
        const double sx = double(target.width()) / m_image.width(), sy = double(target.height()) / m_image.height();
        const QPointF centre(target.left() + (x + 0.5) * sx, target.top() + (y + 0.5) * sy);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, 6, 6);
    }
}

// A click is mapped back to a column and row in proportion to the target rectangle. The clamps
// keep a click on the right or bottom edge on the last column or row. The emitted number uses the
// same column-major numbering as SetBlocks.
void TCompareRadarView::mousePressEvent(QMouseEvent *event)
{
    const QRect target = imageRect();
    if (target.isEmpty() || !target.contains(event->position().toPoint()))
        return;
    const int x = int((event->position().x() - target.left()) * m_image.width() / target.width());
    const int y = int((event->position().y() - target.top()) * m_image.height() / target.height());
    emit blockClicked(std::clamp(x, 0, m_image.width() - 1) * m_heightBlocks + std::clamp(y, 0, m_image.height() - 1));
}

// ---- the sides

TCompareSides::TCompareSides(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSides"));
    createGui();
}

void TCompareSides::createGui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *captions = new QHBoxLayout;
    lblSideA = textLabel(QStringLiteral("lblSideA"), this);
    lblSideB = textLabel(QStringLiteral("lblSideB"), this);
    // Both captions get equal stretch, so each one sits above its own half.
    for (QLabel *l : {lblSideA, lblSideB})
        captions->addWidget(l, 1);
    layout->addLayout(captions);

    pcSides = new QStackedWidget(this);
    pcSides->setObjectName(QStringLiteral("pcSides"));
    layout->addWidget(pcSides, 1);

    // Pictures
    auto *pictures = new QWidget(pcSides);
    pictures->setObjectName(QStringLiteral("tsPictures"));
    auto *pl = new QGridLayout(pictures);
    pl->setContentsMargins(0, 0, 0, 0);
    imgSideA = pictureLabel(QStringLiteral("imgSideA"), pictures);
    imgSideB = pictureLabel(QStringLiteral("imgSideB"), pictures);
    QScrollArea *scrollA = scrolled(imgSideA, QStringLiteral("sbSideA"), pictures);
    QScrollArea *scrollB = scrolled(imgSideB, QStringLiteral("sbSideB"), pictures);
    pl->addWidget(scrollA, 0, 0);
    pl->addWidget(scrollB, 0, 1);
    // Pictures larger than their side scroll together, so that the same
    // part of both stays in view (multis share one origin).
    for (auto [from, to] : {std::pair{scrollA, scrollB}, std::pair{scrollB, scrollA}})
        for (auto [source, target] : {std::pair{from->horizontalScrollBar(), to->horizontalScrollBar()},
                                      std::pair{from->verticalScrollBar(), to->verticalScrollBar()}})
            // A smaller picture is not dragged to its end (and does not pull the larger one back).
            connect(source, &QScrollBar::valueChanged, target, [target](int value) {
                if (value <= target->maximum())
                    target->setValue(value);
            });
    lblInfoA = textLabel(QStringLiteral("lblInfoA"), pictures);
    lblInfoB = textLabel(QStringLiteral("lblInfoB"), pictures);
    // The info lines start hidden; ShowPictures shows them only when at least one of the two texts
    // is non-empty.
    for (QLabel *l : {lblInfoA, lblInfoB}) {
        l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        l->hide();
    }
    pl->addWidget(lblInfoA, 1, 0);
    pl->addWidget(lblInfoB, 1, 1);
    auto *diffRow = new QHBoxLayout;
    cbDifference = new QCheckBox(QStringLiteral("Show &difference"), pictures);
    cbDifference->setObjectName(QStringLiteral("cbDifference"));
    cbDifference->setToolTip(QStringLiteral("Paints the pixels that differ between the two sides red and fades the others"));
    lblDifference = new QLabel(pictures);
    lblDifference->setObjectName(QStringLiteral("lblDifference"));
    diffRow->addWidget(cbDifference);
    diffRow->addWidget(lblDifference, 1);
    pl->addLayout(diffRow, 2, 0, 1, 2);
    // Toggling redraws from the stored pictures, so turning the difference on or off needs nothing
    // further from the caller.
    connect(cbDifference, &QCheckBox::toggled, this, &TCompareSides::updatePictures);
    pcSides->addWidget(pictures);

    // Fields
    lvFields = new QTreeWidget(pcSides);
    lvFields->setObjectName(QStringLiteral("lvFields"));
    lvFields->setColumnCount(3);
    lvFields->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("This client"), QStringLiteral("Other client")});
    lvFields->setRootIsDecorated(false);
    lvFields->setSelectionMode(QAbstractItemView::NoSelection);
    lvFields->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pcSides->addWidget(lvFields);

    // Hues
    auto *hues = new QWidget(pcSides);
    hues->setObjectName(QStringLiteral("tsHues"));
    auto *hl = new QGridLayout(hues);
    pbHueA = new TCompareHueView(hues);
    pbHueA->setObjectName(QStringLiteral("pbHueA"));
    pbHueB = new TCompareHueView(hues);
    pbHueB->setObjectName(QStringLiteral("pbHueB"));
    lblHueA = new QLabel(hues);
    lblHueA->setObjectName(QStringLiteral("lblHueA"));
    lblHueB = new QLabel(hues);
    lblHueB->setObjectName(QStringLiteral("lblHueB"));
    hl->addWidget(pbHueA, 0, 0);
    hl->addWidget(pbHueB, 0, 1);
    hl->addWidget(lblHueA, 1, 0, Qt::AlignTop);
    hl->addWidget(lblHueB, 1, 1, Qt::AlignTop);
    hl->setRowStretch(2, 1);
    pcSides->addWidget(hues);

    // Text
    auto *texts = new QWidget(pcSides);
    texts->setObjectName(QStringLiteral("tsTexts"));
    auto *tl = new QHBoxLayout(texts);
    tl->setContentsMargins(0, 0, 0, 0);
    edTextA = new QPlainTextEdit(texts);
    edTextA->setObjectName(QStringLiteral("edTextA"));
    edTextB = new QPlainTextEdit(texts);
    edTextB->setObjectName(QStringLiteral("edTextB"));
    for (QPlainTextEdit *e : {edTextA, edTextB}) {
        e->setReadOnly(true);
        tl->addWidget(e, 1);
    }
    pcSides->addWidget(texts);

    // Map blocks
    auto *radar = new QWidget(pcSides);
    radar->setObjectName(QStringLiteral("tsRadar"));
    auto *rl = new QVBoxLayout(radar);
    rl->setContentsMargins(0, 0, 0, 0);
    pbRadar = new TCompareRadarView(radar);
    pbRadar->setObjectName(QStringLiteral("pbRadar"));
    lblRadarLegend = new QLabel(radar);
    lblRadarLegend->setObjectName(QStringLiteral("lblRadarLegend"));
    const auto swatch = [](QRgb c, const QString &text) {
        return QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;</span>&nbsp;%2").arg(QColor(c).name(), text);
    };
    lblRadarLegend->setText(swatch(TCompareRadarView::MapColour, QStringLiteral("map cells")) + QStringLiteral("&nbsp;&nbsp; ") +
                            swatch(TCompareRadarView::StaticsColour, QStringLiteral("statics")) + QStringLiteral("&nbsp;&nbsp; ") +
                            swatch(TCompareRadarView::BothColour, QStringLiteral("both")));
    rl->addWidget(pbRadar, 1);
    rl->addWidget(lblRadarLegend);
    connect(pbRadar, &TCompareRadarView::blockClicked, this, &TCompareSides::radarBlockClicked);
    pcSides->addWidget(radar);

    // Messages
    lblMessage = new QLabel(pcSides);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    pcSides->addWidget(lblMessage);
    // The widget starts on an empty message page, so no side view shows stale content before the
    // first Show call.
    ShowMessage(QString());
}

void TCompareSides::SetCaptions(const QString &a, const QString &b)
{
    lblSideA->setText(a);
    lblSideB->setText(b);
}

// A null `own` returns null and counts every pixel of `other` as different. Otherwise the result
// has `own`'s size. Worked case: with `own` 12 x 8 and `other` 10 x 10, the loop finds columns 10
// and 11 different (16 pixels), and `outside` adds 100 - 10 * 8 = 20 for the rows only `other`
// has.
QImage TCompareSides::MarkDifference(const QImage &own, const QImage &other, int *count)
{
    if (own.isNull()) {
        if (count)
            *count = other.isNull() ? 0 : other.width() * other.height();
        return own;
    }
    const QImage a = own.convertToFormat(QImage::Format_ARGB32);
    // A null `other` has height 0, so `rb` is null on every row and every pixel of `own` is
    // marked.
    const QImage b = other.isNull() ? QImage() : other.convertToFormat(QImage::Format_ARGB32);
    QImage out(a.size(), QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = y < b.height() ? reinterpret_cast<const QRgb *>(b.constScanLine(y)) : nullptr;
        auto *ro = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const bool same = rb && x < b.width() && ra[x] == rb[x];
            // Transparent background stays transparent, as the picture shows it.
            ro[x] = same ? (qAlpha(ra[x]) == 0 ? ra[x] : faded(ra[x])) : DifferenceColour;
            differing += same ? 0 : 1;
        }
    }
    if (count) {
        // Pixels only the other side has differ too.
        const qint64 outside = qint64(b.width()) * b.height() - qint64(std::min(a.width(), b.width())) * std::min(a.height(), b.height());
        *count = differing + int(std::max<qint64>(0, outside));
    }
    return out;
}

// Both pictures are stored converted, together with their notes, so that updatePictures can
// rebuild the view from them whenever the checkbox changes.
void TCompareSides::ShowPictures(const QImage &a, const QImage &b, const QString &noteA, const QString &noteB, const QString &infoA,
                                 const QString &infoB)
{
    lblInfoA->setText(infoA);
    lblInfoB->setText(infoB);
    const bool info = !infoA.isEmpty() || !infoB.isEmpty();
    lblInfoA->setVisible(info);
    lblInfoB->setVisible(info);
    // Compared as shown: the client's 15-bit pictures become 24-bit colour.
    m_pictureA = a.isNull() ? QImage() : a.convertToFormat(QImage::Format_ARGB32);
    m_pictureB = b.isNull() ? QImage() : b.convertToFormat(QImage::Format_ARGB32);
    m_noteA = noteA;
    m_noteB = noteB;
    updatePictures();
    pcSides->setCurrentIndex(PagePictures);
}

// The count is always computed, even with marking off, so lblDifference reports the number of
// differing pixels either way. Only side A's call asks for the count; side B's call just produces
// its marked image.
void TCompareSides::updatePictures()
{
    // With one side unused there is nothing to mark against: every pixel,
    // background and all, would turn red and hide the picture itself.
    const bool oneSide = m_pictureA.isNull() != m_pictureB.isNull();
    const bool mark = cbDifference->isChecked() && !oneSide;
    int count = 0;
    if (mark) {
        m_shownA = MarkDifference(m_pictureA, m_pictureB, &count);
        m_shownB = MarkDifference(m_pictureB, m_pictureA);
    } else {
        MarkDifference(m_pictureA, m_pictureB, &count);
        m_shownA = m_pictureA;
        m_shownB = m_pictureB;
    }
    m_differentPixels = count;
    const auto show = [](QLabel *label, const QImage &image, const QString &note) {
        if (image.isNull()) {
            label->setPixmap(QPixmap());
            label->setText(note.isEmpty() ? QStringLiteral("unused") : note);
            // The 64 x 64 minimum is set again here because a previous picture may have raised the
            // label's minimum size.
            label->setMinimumSize(64, 64);
        } else {
            label->setText(QString());
            label->setPixmap(QPixmap::fromImage(image));
            // A picture larger than its side scrolls rather than being cut to its middle.
            label->setMinimumSize(image.size().expandedTo(QSize(64, 64)));
        }
    };
    show(imgSideA, m_shownA, m_noteA);
    show(imgSideB, m_shownB, m_noteB);
    // The size note is added only when both pictures exist and their sizes differ.
    const QString size = [&] {
        if (m_pictureA.isNull() || m_pictureB.isNull() || m_pictureA.size() == m_pictureB.size())
            return QString();
        return QStringLiteral(" (sizes %1 x %2 and %3 x %4)")
            .arg(m_pictureA.width())
            .arg(m_pictureA.height())
            .arg(m_pictureB.width())
            .arg(m_pictureB.height());
    }();
    if (oneSide)
        lblDifference->setText(QStringLiteral("Only one side has a picture."));
    else
        lblDifference->setText(count == 0 ? QStringLiteral("The pictures are equal%1.").arg(size)
                                          : QStringLiteral("%1 pixels differ%2.").arg(count).arg(size));
}

void TCompareSides::ShowFields(const QList<TCompareField> &fields)
{
    // Rows from the previous entry are cleared first, so the list holds only the fields passed in.
    lvFields->clear();
    QFont bold = lvFields->font();
    bold.setBold(true);
    const QColor marked(255, 225, 160);
    for (const TCompareField &f : fields) {
        auto *item = new QTreeWidgetItem(lvFields, {f.Name, f.A, f.B});
        if (f.Differs) {
            // The highlight background is a fixed light colour, so the text is forced to black on
            // all three columns to stay readable under a dark palette.
            for (int c = 0; c < 3; ++c) {
                item->setFont(c, bold);
                item->setBackground(c, marked);
                item->setForeground(c, QColor(Qt::black));
            }
            item->setToolTip(0, QStringLiteral("differs"));
        }
    }
    pcSides->setCurrentIndex(PageFields);
}

void TCompareSides::ShowHues(const std::optional<std::array<quint16, 32>> &a, const std::optional<std::array<quint16, 32>> &b,
                             const QString &textA, const QString &textB)
{
    // A nullopt side draws "unused" in its hue view.
    pbHueA->SetHue(a);
    pbHueB->SetHue(b);
    lblHueA->setText(textA);
    lblHueB->setText(textB);
    pcSides->setCurrentIndex(PageHues);
}

void TCompareSides::ShowTexts(const QString &a, const QString &b)
{
    edTextA->setPlainText(a);
    edTextB->setPlainText(b);
    pcSides->setCurrentIndex(PageTexts);
}

void TCompareSides::ShowRadar(int widthBlocks, int heightBlocks, const QList<int> &mapBlocks, const QList<int> &staticsBlocks)
{
    // SetBlocks clears the selection, so any selected block must be set again with
    // SelectRadarBlock after this call.
    pbRadar->SetBlocks(widthBlocks, heightBlocks, mapBlocks, staticsBlocks);
    pcSides->setCurrentIndex(PageRadar);
}

// This only moves the ring; it does not switch to the radar page.
void TCompareSides::SelectRadarBlock(int block)
{
    pbRadar->SetSelected(block);
}

void TCompareSides::ShowMessage(const QString &text)
{
    // An empty text still switches to the message page, which leaves the area blank.
    lblMessage->setText(text);
    pcSides->setCurrentIndex(PageMessage);
}
