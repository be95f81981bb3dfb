// What every tessarine-cli command gets: its arguments, options and output helpers.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <utility>

// Wrong usage: exit status 1.
class CliUsageError : public std::runtime_error
{
public:
    explicit CliUsageError(const QString &message)
        : std::runtime_error(message.toStdString())
        , text(message)
    {
    }
    QString text;
};

class CliContext
{
public:
    QStringList positional;           // arguments after the command words
    QMap<QString, QString> values;    // --option VALUE (last wins)
    QMap<QString, QStringList> multi; // every value of repeatable options
    QStringList flags;                // --flag
    QString clientDir;
    QMap<QString, QString> explicitFiles; // --set KEY=PATH
    bool readOnly = false;
    QString tiledataLayout; // --tiledata-layout: empty, "classic" or "wide"

    // Positional argument i; usage error when missing.
    QString arg(int i) const;
    qint64 number(int i) const { return parseNumber(arg(i)); }
    int argCount() const { return int(positional.size()); }
    void requireArgs(int min, int max = -1) const;
    bool hasFlag(const QString &f) const { return flags.contains(f); }
    bool hasValue(const QString &o) const { return values.contains(o); }
    QString value(const QString &o, const QString &def = {}) const { return values.value(o, def); }
    qint64 numberOption(const QString &o, qint64 def) const { return values.contains(o) ? parseNumber(values[o]) : def; }
    // An option's number that must fit its field: usage error otherwise,
    // never cut to the field's width.
    qint64 numberOption(const QString &o, qint64 def, qint64 min, qint64 max) const;

    // Path of a client file by its settings key (ArtMul, ...): --set wins over
    // --client; names inside the client directory match case-insensitively.
    QString clientFile(const QString &key) const;

    // Decimal, 0x-prefixed or $-prefixed hexadecimal; usage error otherwise.
    static qint64 parseNumber(const QString &text);
    // Finds name in dir ignoring letter case when the exact name is missing.
    static QString findCaseInsensitive(const QString &dir, const QString &name);

    // Prints one JSON document; object fields follow fieldOrder (the
    // command's documented order), any others come after in name order.
    static void print(const QJsonValue &value);
    static QByteArray toJson(const QJsonValue &value);
    static QStringList fieldOrder;
    static void warn(const QString &message);
    // A number JSON cannot hold in a double without loss (64-bit flags),
    // printed as the given digits.
    static QJsonValue rawNumber(const QString &digits);
};

// While it lives, the process's stderr goes nowhere: picture decoders
// (libpng) print their complaints straight to it, and the command reports
// the failure in its own one line.
class CliQuietStderr
{
public:
    CliQuietStderr();
    ~CliQuietStderr();
    CliQuietStderr(const CliQuietStderr &) = delete;
    CliQuietStderr &operator=(const CliQuietStderr &) = delete;

private:
    int m_saved = -1;
};

struct CliCommand
{
    QString words;            // "raw list", "demo"
    QString usage;            // argument synopsis
    QString help;             // one line
    QStringList valueOptions; // options taking a value, e.g. "--extra"
    QStringList flagOptions;  // options without a value, e.g. "--flat"
    bool writes = false;      // changes the files it is given; refused under --readonly
    std::function<int(CliContext &)> run;
    QStringList fields = {}; // order of the fields of printed objects
    // Positional arguments naming what the command writes (files it writes
    // whole, or folders it writes into) and the files it reads; from
    // inputsFrom on, every remaining argument is a file read. "-" names none.
    QList<int> outputs = {};
    bool outputIsFolder = false;
    QList<int> inputs = {};
    int inputsFrom = -1;

    CliCommand &writing(QList<int> out, QList<int> in = {}, int inFrom = -1)
    {
        outputs = std::move(out);
        inputs = std::move(in);
        inputsFrom = inFrom;
        return *this;
    }
    CliCommand &writingFolder(int folder)
    {
        outputs = {folder};
        outputIsFolder = true;
        return *this;
    }
};

// Refuses (exit 2, before anything is written) an output that is one of the
// command's inputs or one of the client files (the same file under another
// name included), and under --readonly an output inside the client folder.
void checkOutputs(const CliContext &ctx, const CliCommand &command);

// The range of `--ids FROM-TO`, both ends included (each number in any
// accepted notation); every ID when the option is not given.
std::pair<int, int> IdRange(const CliContext &ctx);

using CliCommandList = QList<CliCommand>;

// Each section of the command set adds its commands.
void registerRawCommands(CliCommandList &commands);
void registerSettingsCommands(CliCommandList &commands);
void registerLocalizationCommands(CliCommandList &commands);
void registerVerdataCommands(CliCommandList &commands);
void registerPictureCommands(CliCommandList &commands);
void registerExportAllCommands(CliCommandList &commands);
void registerMapCommands(CliCommandList &commands);
void registerDemoCommands(CliCommandList &commands);
void registerUopCommands(CliCommandList &commands);
void registerClientFileCommands(CliCommandList &commands);
void registerBulkCommands(CliCommandList &commands);
void registerCompareCommands(CliCommandList &commands);
