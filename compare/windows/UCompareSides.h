// The two sides of one compared entry, shown next to each other: pictures, tile data fields, hues, text or a radar of map blocks.
#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class THue;

// Draws one hue with the colour strip every hue list uses, or "unused".
class TCompareHueView : public QWidget
{
    Q_OBJECT
public:
    explicit TCompareHueView(QWidget *parent = nullptr);
    void SetHue(const std::optional<std::array<quint16, 32>> &colors);
    QSize sizeHint() const override { return {32 * 8, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<std::array<quint16, 32>> m_colors;
};

// A facet as one pixel per 8 x 8 block, scaled down to fit: blocks whose
// map cells differ, blocks whose statics differ and blocks where both do,
// each in a colour of its own; the selected block is ringed.
class TCompareRadarView : public QWidget
{
    Q_OBJECT
public:
    explicit TCompareRadarView(QWidget *parent = nullptr);
    // `widthBlocks` x `heightBlocks` blocks, numbered column by column
    // (block = x * heightBlocks + y) as the map files store them.
    void SetBlocks(int widthBlocks, int heightBlocks, const QList<int> &mapBlocks, const QList<int> &staticsBlocks);
    void SetSelected(int block);
    // The drawing before scaling, one pixel per block.
    const QImage &Image() const { return m_image; }
    int Selected() const { return m_selected; }
    QSize sizeHint() const override { return {260, 260}; }

    static constexpr QRgb MapColour = 0xFFE04040;
    static constexpr QRgb StaticsColour = 0xFF40A0E0;
    static constexpr QRgb BothColour = 0xFFE0C040;

signals:
    // A click on a block.
    void blockClicked(int block);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect imageRect() const;

    QImage m_image;
    int m_heightBlocks = 0;
    int m_selected = -1;
};

// One field of a record on both sides; `Differs` marks it.
struct TCompareField
{
    QString Name;
    QString A;
    QString B;
    bool Differs = false;
};

class TCompareSides : public QWidget
{
    Q_OBJECT
public:
    explicit TCompareSides(QWidget *parent = nullptr);

    // Each side's caption above its view.
    void SetCaptions(const QString &a, const QString &b);
    // A null picture shows `noteA`/`noteB` ("unused", a read error) instead.
    // `infoA`/`infoB`: a line under each picture (what a multi holds), none
    // when both are empty.
    void ShowPictures(const QImage &a, const QImage &b, const QString &noteA = {}, const QString &noteB = {}, const QString &infoA = {},
                      const QString &infoB = {});
    void ShowFields(const QList<TCompareField> &fields);
    void ShowHues(const std::optional<std::array<quint16, 32>> &a, const std::optional<std::array<quint16, 32>> &b, const QString &textA,
                  const QString &textB);
    void ShowTexts(const QString &a, const QString &b);
    void ShowRadar(int widthBlocks, int heightBlocks, const QList<int> &mapBlocks, const QList<int> &staticsBlocks);
    void SelectRadarBlock(int block);
    // Nothing to compare: one line instead of the two sides.
    void ShowMessage(const QString &text);

    // The pictures as shown now (with the difference marked when it is on),
    // and the number of pixels that differ between the two.
    QImage ShownA() const { return m_shownA; }
    QImage ShownB() const { return m_shownB; }
    int DifferentPixels() const { return m_differentPixels; }

    // Marks pixels that differ between `a` and `b` (compared by colour, as
    // far as both reach; outside the smaller picture every pixel differs):
    // the changed pixels in solid red, the rest faded.
    static QImage MarkDifference(const QImage &own, const QImage &other, int *count = nullptr);
    static constexpr QRgb DifferenceColour = 0xFFFF0000;

    QLabel *lblSideA = nullptr;
    QLabel *lblSideB = nullptr;
    QStackedWidget *pcSides = nullptr;
    // Pictures
    QLabel *imgSideA = nullptr;
    QLabel *imgSideB = nullptr;
    QLabel *lblInfoA = nullptr;
    QLabel *lblInfoB = nullptr;
    QCheckBox *cbDifference = nullptr;
    QLabel *lblDifference = nullptr;
    // Fields
    QTreeWidget *lvFields = nullptr;
    // Hues
    TCompareHueView *pbHueA = nullptr;
    TCompareHueView *pbHueB = nullptr;
    QLabel *lblHueA = nullptr;
    QLabel *lblHueB = nullptr;
    // Text
    QPlainTextEdit *edTextA = nullptr;
    QPlainTextEdit *edTextB = nullptr;
    // Map blocks
    TCompareRadarView *pbRadar = nullptr;
    QLabel *lblRadarLegend = nullptr;
    // Messages
    QLabel *lblMessage = nullptr;

signals:
    void radarBlockClicked(int block);

private:
    void createGui();
    void updatePictures();

    QImage m_pictureA;
    QImage m_pictureB;
    QString m_noteA;
    QString m_noteB;
    QImage m_shownA;
    QImage m_shownB;
    int m_differentPixels = 0;
};
