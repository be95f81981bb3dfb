// tessarine-cli cliloc and multimap: localization files and multimap pictures.
#include "CliContext.h"
#include "ULocalization.h"
#include "UMulError.h"
#include "UMultiMap.h"
#include "UPictureExport.h"
#include "UPictureImport.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace {

// Load warnings are passed to CliContext::warn before anything is printed, so the printed output
// is only the JSON array. Entries keep the order the file holds them in.
int clilocDump(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    const TLocalizationFile file = loadLocalizationFile(ctx.arg(0));
    for (const QString &warning : file.warnings)
        CliContext::warn(warning);
    QJsonArray out;
    for (const TLocalizationEntry &e : file.entries)
        out.append(QJsonObject{{QStringLiteral("number"), e.Number}, {QStringLiteral("flag"), e.Flag}, {QStringLiteral("text"), e.text()}});
    CliContext::print(out);
    return 0;
}

// A whole JSON number within [min, max]; `what` names it in the error.
qint64 wholeNumber(const QJsonValue &value, qint64 min, qint64 max, const QString &what)
{
    const double d = value.toDouble();
    if (!value.isDouble() || std::floor(d) != d || d < double(min) || d > double(max))
        throw EMulError(QStringLiteral("%1 must be a whole number from %2 to %3").arg(what).arg(min).arg(max));
    return qint64(d);
}

// Every field is checked, and unknown ones refused, so that a misspelt key
// cannot quietly become an entry with number 0 or an empty text.
QList<TLocalizationEntry> entriesFromJson(const QString &path)
{
    // The whole input is parsed and checked here before any output exists, so clilocBuild never
    // starts writing from a bad list.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw EMulError(
            QStringLiteral("%1: not valid JSON at offset %2: %3").arg(path).arg(parseError.offset).arg(parseError.errorString()));
    if (!doc.isArray())
        throw EMulError(QStringLiteral("%1: expected a JSON array of {\"number\", \"flag\", \"text\"} objects").arg(path));

    const QJsonArray list = doc.array();
    QList<TLocalizationEntry> entries;
    entries.reserve(list.size());
    // where names the element by its zero-based index, so every error below points to the
    // offending object.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("%1: element %2").arg(path).arg(i);
        if (!list.at(i).isObject())
            throw EMulError(where + QStringLiteral(" is not an object"));
        const QJsonObject o = list.at(i).toObject();
        // Unknown keys are refused before the required-field test. An object like {"numbr": 5,
        // "text": "x"} therefore reports the misspelt key and not only the missing one.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key() != QStringLiteral("number") && it.key() != QStringLiteral("flag") && it.key() != QStringLiteral("text"))
                throw EMulError(QStringLiteral("%1 has the unknown field \"%2\"").arg(where, it.key()));
        if (!o.contains(QStringLiteral("number")) || !o.contains(QStringLiteral("text")))
            throw EMulError(where + QStringLiteral(" needs \"number\" and \"text\""));
        if (!o.value(QStringLiteral("text")).isString())
            throw EMulError(where + QStringLiteral(": \"text\" must be a string"));
        TLocalizationEntry entry;
        // number may use the full qint32 range, including negative values.
        entry.Number = qint32(wholeNumber(o.value(QStringLiteral("number")), std::numeric_limits<qint32>::min(),
                                          std::numeric_limits<qint32>::max(), where + QStringLiteral(": \"number\"")));
        // Entries made by hand carry flag 0, as the editor's new entries do.
        if (o.contains(QStringLiteral("flag")))
            entry.Flag = quint8(wholeNumber(o.value(QStringLiteral("flag")), 0, 255, where + QStringLiteral(": \"flag\"")));
        // The entry takes its text through setText rather than a direct field, as the dump side
        // reads it back through text().
        entry.setText(o.value(QStringLiteral("text")).toString());
        entries.append(std::move(entry));
    }
    return entries;
}

// The output file is saved only after entriesFromJson returns. Any error in the JSON throws before
// saveLocalizationFile is called, and entries are written in list order.
int clilocBuild(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    saveLocalizationFile(ctx.arg(1), entriesFromJson(ctx.arg(0)));
    return 0;
}

// BMP or PNG by the file's extension.
QByteArray pictureFormat(const QString &path)
{
    // The suffix is lower-cased, so "out.Png" gives "PNG". Any other suffix, or none, is a usage
    // error.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("bmp") || suffix == QStringLiteral("png"))
        return suffix.toUpper().toLatin1();
    throw CliUsageError(QStringLiteral("\"%1\": pictures are written as .bmp or .png").arg(path));
}

int multimapToBmp(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    // The output name is checked before the multimap is loaded, so a wrong extension fails without
    // reading IN.
    const QByteArray format = pictureFormat(ctx.arg(1));
    const TMultiMap map = TMultiMap::loadFromFile(ctx.arg(0));
    const QImage &picture = map.bitmap();
    // A null QImage, such as one with zero width or height, cannot be written as a picture file,
    // so the command stops with an error here.
    if (picture.isNull())
        throw EMulError(QStringLiteral("%1: the picture is empty; a picture file needs at least one pixel").arg(ctx.arg(0)));
    // pictureFormat returns upper case, and the format is lowered again here for WriteImage.
    PictureExport::WriteImage(picture, ctx.arg(1), QString::fromLatin1(format).toLower());
    return 0;
}

int multimapFromBmp(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    QImage picture;
    {
        // The quiet guard lives only inside this block. Whatever it does therefore covers
        // ReadPicture alone, not setBitmap or saveToFile.
        const CliQuietStderr quiet;
        picture = PictureImport::ReadPicture(ctx.arg(0));
    }
    TMultiMap map;
    // The from-bmp help states that every pixel that is not pure white counts as set. Turning the
    // picture into bits happens in setBitmap, not in this function.
    map.setBitmap(picture);
    map.saveToFile(ctx.arg(1));
    return 0;
}

} // namespace

// CliCommand is filled by position here. All four commands share the same field list, and the
// three writing commands pass argument 1 and argument 0 as writing's two lists.
void registerLocalizationCommands(CliCommandList &commands)
{
    const QStringList fields = {QStringLiteral("number"), QStringLiteral("flag"), QStringLiteral("text")};
    commands << CliCommand{QStringLiteral("cliloc dump"),
                           QStringLiteral("FILE"),
                           QStringLiteral("prints the entries of a localization file as [{\"number\",\"flag\",\"text\"}, ...]"),
                           {},
                           {},
                           false,
                           clilocDump,
                           fields}
             << CliCommand{QStringLiteral("cliloc build"),
                           QStringLiteral("JSON OUT"),
                           QStringLiteral("writes a localization file from such a list, in list order (\"flag\" may be left out: 0)"),
                           {},
                           {},
                           false,
                           clilocBuild,
                           fields}
                    .writing({1}, {0})
             << CliCommand{QStringLiteral("multimap to-bmp"),
                           QStringLiteral("IN OUT"),
                           QStringLiteral("writes the multimap picture as a 1-bit bitmap (black = set), BMP or PNG by OUT's extension"),
                           {},
                           {},
                           false,
                           multimapToBmp,
                           fields}
                    .writing({1}, {0})
             << CliCommand{QStringLiteral("multimap from-bmp"),
                           QStringLiteral("IN OUT"),
                           QStringLiteral("writes a multimap file from any picture; every pixel that is not pure white counts as set"),
                           {},
                           {},
                           false,
                           multimapFromBmp,
                           fields}
                    .writing({1}, {0});
}
