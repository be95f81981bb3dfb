// tessarine-cli settings: the records of a settings file.
#include "CliContext.h"
#include "DataFile.h"
#include "UMulError.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <functional>

namespace {

// The kind option of get/set: exactly one of --string, --int, --bool.
QString kindOf(const CliContext &ctx)
{
    QStringList kinds;
    for (const QString &k : {QStringLiteral("--string"), QStringLiteral("--int"), QStringLiteral("--bool")})
        if (ctx.hasFlag(k) || ctx.hasValue(k))
            kinds << k;
    if (kinds.size() != 1)
        throw CliUsageError(QStringLiteral("give exactly one of --string, --int, --bool"));
    // The option name is returned with its dashes, and every caller compares against these same
    // literals.
    return kinds.first();
}

// Section and value names fill fields of 36 bytes; a longer one would be
// stored cut, and looked up cut it would find another value.
void checkNames(const CliContext &ctx)
{
    // Only positions 1 and 2 are checked, the section and the value name; position 0 is the file
    // path. Length is counted in local 8-bit bytes, not characters, so in a UTF-8 locale 20
    // accented letters count as 40 bytes.
    for (int i : {1, 2}) {
        const QByteArray bytes = ctx.arg(i).toLocal8Bit();
        if (bytes.size() > TDataFile::NameSize)
            throw CliUsageError(QStringLiteral("the %1 \"%2\" is %3 bytes long; settings names hold at most %4")
                                    .arg(i == 1 ? QStringLiteral("section") : QStringLiteral("value name"), ctx.arg(i))
                                    .arg(bytes.size())
                                    .arg(TDataFile::NameSize));
    }
}

void printWarnings(TDataFile &file)
{
    // Called after the work is done, so the warnings gathered by TakeWarnings over the whole
    // command go out together.
    for (const QString &w : file.TakeWarnings())
        CliContext::warn(w);
}

// Reading must not create a settings file that is not there.
TDataFile openExisting(const QString &path)
{
    // isFile also rejects a directory, so only a regular file gets past this point to the
    // TDataFile constructor.
    if (!QFileInfo(path).isFile())
        throw EMulError(QStringLiteral("Cannot open file \"%1\": no such file").arg(path));
    return TDataFile(path);
}

// Each record becomes one object, with its value as hex and its byte count, so binary values print
// intact and in file order.
int settingsDump(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    TDataFile file = openExisting(ctx.arg(0));
    QJsonArray out;
    for (const TDataFile::Record &r : file.Records())
        out.append(QJsonObject{{QStringLiteral("section"), r.section},
                               {QStringLiteral("name"), r.name},
                               {QStringLiteral("size"), r.value.size()},
                               {QStringLiteral("hex"), QString::fromLatin1(r.value.toHex())}});
    // Warnings are emitted before the JSON array is printed.
    printWarnings(file);
    CliContext::print(out);
    return 0;
}

int settingsGet(CliContext &ctx)
{
    // Checks run in order: argument count, then kind, then names, then the file. A usage mistake
    // is therefore reported before any file is read.
    ctx.requireArgs(3, 3);
    const QString kind = kindOf(ctx);
    checkNames(ctx);
    TDataFile file = openExisting(ctx.arg(0));
    const QString section = ctx.arg(1), name = ctx.arg(2);
    // Existence is checked first, so a missing value fails instead of printing one of the defaults
    // passed to the Read calls below.
    if (!file.FindRecord(section, name))
        throw EMulError(QStringLiteral("%1: no value %2 in section %3").arg(ctx.arg(0), name, section));
    if (kind == QStringLiteral("--string")) {
        CliContext::print(file.ReadString(section, name));
    } else if (kind == QStringLiteral("--int")) {
        qint32 n = 0;
        // The third argument receives the stored size. An integer needs 4 bytes, so for example a
        // 2-byte value is refused here.
        file.FindRecord(section, name, &n);
        if (n < 4)
            throw EMulError(
                QStringLiteral("%1: value %2 in section %3 holds %4 bytes, too few for an integer").arg(ctx.arg(0), name, section).arg(n));
        CliContext::print(file.ReadInteger(section, name, 0));
    } else {
        qint32 n = 0;
        file.FindRecord(section, name, &n);
        // A flag needs only one byte, so only an empty value fails.
        if (n < 1)
            throw EMulError(QStringLiteral("%1: value %2 in section %3 is empty, not a flag").arg(ctx.arg(0), name, section));
        CliContext::print(file.ReadBool(section, name, false));
    }
    printWarnings(file);
    return 0;
}

int settingsSet(CliContext &ctx)
{
    ctx.requireArgs(3, 3);
    const QString kind = kindOf(ctx);
    // kindOf also accepts a bare flag, but set needs the text it will store.
    if (!ctx.hasValue(kind))
        throw CliUsageError(QStringLiteral("%1 needs a value").arg(kind));
    const QString section = ctx.arg(1), name = ctx.arg(2), value = ctx.value(kind);
    // Validate before the file is created or touched.
    qint64 number = 0;
    if (kind == QStringLiteral("--int")) {
        number = CliContext::parseNumber(value);
        // parseNumber yields 64 bits, so the range is checked here. For example, 4294967295 is
        // refused and -2147483648 is accepted.
        if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
            throw CliUsageError(QStringLiteral("%1 does not fit in 32 bits").arg(value));
    } else if (kind == QStringLiteral("--bool") && value != QStringLiteral("0") && value != QStringLiteral("1")) {
        throw CliUsageError(QStringLiteral("--bool takes 0 or 1"));
    }
    checkNames(ctx);
    // Opening creates a missing file; a failed command takes it away again.
    const bool existed = QFileInfo::exists(ctx.arg(0));
    try {
        // Declared inside the try, so the object is destroyed during unwinding before the catch
        // block removes the file.
        TDataFile file(ctx.arg(0));
        if (kind == QStringLiteral("--string"))
            file.WriteString(section, name, value);
        else if (kind == QStringLiteral("--int"))
            file.WriteInteger(section, name, qint32(number));
        else
            file.WriteBool(section, name, value == QStringLiteral("1"));
        printWarnings(file);
    } catch (...) {
        // Only a file this command created is removed; a file that was already there stays.
        if (!existed)
            QFile::remove(ctx.arg(0));
        // Rethrown unchanged, so namingTheFile can still rewrite a format error.
        throw;
    }
    return 0;
}

// Takes no kind option. The name check keeps a too-long name from matching, and deleting, a
// different record stored under the cut name.
int settingsDelete(CliContext &ctx)
{
    ctx.requireArgs(3, 3);
    checkNames(ctx);
    TDataFile file = openExisting(ctx.arg(0));
    file.DeleteKey(ctx.arg(1), ctx.arg(2));
    printWarnings(file);
    return 0;
}

// The library says only "Invalid file format."; a script wants to know which
// file and where. The first record whose header lacks the marker is found
// by walking the records as the reader does.
std::function<int(CliContext &)> namingTheFile(int (*run)(CliContext &))
{
    return [run](CliContext &ctx) {
        try {
            return run(ctx);
        } catch (const EMulError &e) {
            // Any other error, or a command without a path argument, passes through untouched.
            if (e.message() != QStringLiteral("Invalid file format.") || ctx.argCount() < 1)
                throw;
            const QString path = ctx.arg(0);
            QFile f(path);
            qint64 at = 0;
            // If the file cannot be opened, the message reports offset 0.
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                // Each step skips a header plus the record size, read little-endian at header byte
                // 76. A negative size counts as 0, so every step advances by at least HeaderSize.
                // For example, good records of 4 and 8 bytes put at at 2*HeaderSize+12. The walk
                // stops at the first header without Magic, or at one that would run past the end.
                while (at + TDataFile::HeaderSize <= bytes.size() && qFromLittleEndian<qint32>(bytes.constData() + at) == TDataFile::Magic)
                    at += TDataFile::HeaderSize + qMax<qint32>(qFromLittleEndian<qint32>(bytes.constData() + at + 76), 0);
            }
            throw EMulError(QStringLiteral("%1: Invalid file format. (the record at offset %2 does not start with the marker %3)")
                                .arg(path)
                                .arg(at)
                                .arg(TDataFile::Magic));
        }
    };
}

} // namespace

// In each CliCommand the fourth list holds options read with a value and the fifth holds bare
// flags. That is why get lists the kinds as flags and set lists them as value options. The
// trailing list names the keys the command prints.
void registerSettingsCommands(CliCommandList &commands)
{
    const QStringList kinds = {QStringLiteral("--string"), QStringLiteral("--int"), QStringLiteral("--bool")};
    commands << CliCommand{QStringLiteral("settings dump"),
                           QStringLiteral("FILE"),
                           QStringLiteral("lists the records of a settings file in file order"),
                           {},
                           {},
                           false,
                           namingTheFile(settingsDump),
                           {QStringLiteral("section"), QStringLiteral("name"), QStringLiteral("size"), QStringLiteral("hex")}}
             << CliCommand{QStringLiteral("settings get"),
                           QStringLiteral("FILE SECTION NAME (--string | --int | --bool)"),
                           QStringLiteral("reads one value; a missing value fails"),
                           {},
                           kinds,
                           false,
                           namingTheFile(settingsGet)}
             << CliCommand{QStringLiteral("settings set"),
                           QStringLiteral("FILE SECTION NAME (--string TEXT | --int N | --bool 0|1)"),
                           QStringLiteral("writes one value"),
                           kinds,
                           {},
                           true,
                           namingTheFile(settingsSet)}
             << CliCommand{QStringLiteral("settings delete"),
                           QStringLiteral("FILE SECTION NAME"),
                           QStringLiteral("removes one value"),
                           {},
                           {},
                           true,
                           namingTheFile(settingsDelete)};
}
