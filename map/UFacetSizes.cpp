// The facet size table and its use on file lengths.
#include "UFacetSizes.h"

#include <QFileInfo>
#include <QRegularExpression>

const QList<TFacetSize> &KnownFacetSizes()
{
    // Rows in this table hold names only. FacetSizesFor maps facet numbers 0 to 5 to names through
    // its own separate list.
    static const QList<TFacetSize> sizes = {
        {"Felucca/Trammel", 6144, 4096}, {"Felucca/Trammel", 7168, 4096}, {"Ilshenar", 2304, 1600},
        {"Malas", 2560, 2048},           {"Tokuno", 1448, 1448},          {"Ter Mur", 1280, 4096},
    };
    return sizes;
}

int FacetNumberOf(const QString &fileName)
{
    // Only the file name is matched, with the directory stripped by QFileInfo. For example,
    // "C:/uo/MAP5LegacyMUL.uop" gives 5.
    static const QRegularExpression pattern(QStringLiteral("^(?:map|staidx|statics)(\\d+)(?:legacymul)?\\.(?:mul|uop)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(QFileInfo(fileName).fileName());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QList<QSize> FacetSizesFor(qint64 length, int bytesPerBlock, const QString &fileName)
{
    QList<QSize> fits;
    QList<QString> names;
    for (const TFacetSize &f : KnownFacetSizes()) {
        const QSize size(f.Width, f.Height);
        // A size is taken once even if several rows repeat it. For example, Malas (320 x 256
        // blocks) and Ter Mur (160 x 512 blocks) both have 81920 blocks, so at 196 bytes per block
        // a file of 16056320 bytes fits both.
        if (qint64(f.Width / 8) * (f.Height / 8) * bytesPerBlock == length && !fits.contains(size)) {
            fits << size;
            names << QString::fromLatin1(f.Name);
        }
    }
    if (fits.size() < 2)
        return fits;
    // Malas and Ter Mur have the same number of blocks; the facet number tells them apart.
    static const char *const facetNames[] = {"Felucca/Trammel", "Felucca/Trammel", "Ilshenar", "Malas", "Tokuno", "Ter Mur"};
    const int facet = FacetNumberOf(fileName);
    if (facet < 0 || facet > 5)
        return fits;
    QList<QSize> own;
    for (qsizetype i = 0; i < fits.size(); ++i)
        if (names.at(i) == QLatin1String(facetNames[facet]))
            own << fits.at(i);
    // The facet's name is used only when it picks exactly one size. A facet number whose name
    // matches none of the fits, for example map2 for a Malas-sized file, returns every fit.
    return own.size() == 1 ? own : fits;
}
