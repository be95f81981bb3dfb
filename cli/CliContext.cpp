// Argument helpers and output of tessarine-cli.
#include "CliContext.h"
#include "UMulError.h"
#include "UPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString CliContext::arg(int i) const
{
    // The message counts from 1: a missing arg(0) reads "missing argument 1".
    if (i >= positional.size())
        throw CliUsageError(QStringLiteral("missing argument %1 (see --help)").arg(i + 1));
    return positional.at(i);
}

// A max of -1 means there is no upper limit. The surplus message quotes positional.at(max), the
// first extra argument: requireArgs(2, 2) with three arguments names the third.
void CliContext::requireArgs(int min, int max) const
{
    if (positional.size() < min)
        throw CliUsageError(QStringLiteral("too few arguments (see --help)"));
    if (max >= 0 && positional.size() > max)
        throw CliUsageError(QStringLiteral("too many arguments: \"%1\" (see --help)").arg(positional.at(max)));
}

qint64 CliContext::parseNumber(const QString &text)
{
    // The sign is stripped before the prefix is checked, so "-0x10" gives -16.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t.remove(0, 1);
    }
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (!t.isEmpty() && t.at(0).isDigit())
        v = t.toLongLong(&ok, 10);
    if (!ok)
        throw CliUsageError(QStringLiteral("\"%1\" is not a number").arg(text));
    return negative ? -v : v;
}

qint64 CliContext::numberOption(const QString &o, qint64 def, qint64 min, qint64 max) const
{
    if (!values.contains(o))
        return def;
    const qint64 v = parseNumber(values[o]);
    // The check runs on the full 64-bit value before any caller narrows it, and the error quotes
    // the option's original text.
    if (v < min || v > max)
        throw CliUsageError(QStringLiteral("%1 %2 does not fit its field (%3 to %4)").arg(o, values[o]).arg(min).arg(max));
    return v;
}

QString CliContext::findCaseInsensitive(const QString &dir, const QString &name)
{
    // An exact match wins. Otherwise the first entry in the folder listing that matches ignoring
    // case is used, hidden and system files included.
    const QString exact = QDir(dir).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(dir).filePath(e);
    // With no match the exact path is still returned, so callers get a path that does not exist
    // and fail when they open it.
    return exact;
}

QString CliContext::clientFile(const QString &key) const
{
    // A --set path is returned as given, without any case-insensitive lookup. Only otherwise is
    // the key resolved in the client folder through PathSettings.
    if (explicitFiles.contains(key))
        return explicitFiles.value(key);
    if (clientDir.isEmpty())
        throw CliUsageError(QStringLiteral("no client files given: use --client DIR or --set %1=PATH").arg(key));
    for (const TPathSetting &p : PathSettings)
        if (key == QStringView(p.Key))
            return findCaseInsensitive(clientDir, QString::fromUtf16(p.Label));
    throw CliUsageError(QStringLiteral("unknown client file key %1").arg(key));
}

QStringList CliContext::fieldOrder;

namespace {
// Marks a string that toJson prints bare; no text the commands print starts
// with this control character.
const QString kRawNumberMark = QStringLiteral("\x01number:");
} // namespace

// The digits are kept as a marked string because QJsonValue stores numbers as doubles. toJson
// strips the mark and writes the digits unquoted, so "18446744073709551615" prints exactly.
QJsonValue CliContext::rawNumber(const QString &digits)
{
    return QJsonValue(kRawNumberMark + digits);
}

// Works recursively. Array members keep their order. An object's members come first in fieldOrder
// order (only those present), then the rest in the object's own key order. For fieldOrder [b, a],
// the object {a, b, c} prints b, a, c.
QByteArray CliContext::toJson(const QJsonValue &value)
{
    if (value.isArray()) {
        QByteArray out = "[";
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i)
                out += ',';
            out += toJson(array.at(i));
        }
        return out + ']';
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList keys;
        for (const QString &k : fieldOrder)
            if (object.contains(k) && !keys.contains(k))
                keys << k;
        for (const QString &k : object.keys())
            if (!keys.contains(k))
                keys << k;
        QByteArray out = "{";
        for (const QString &k : keys) {
            // A size above 1 means a member already follows '{' and needs a comma.
            if (out.size() > 1)
                out += ',';
            // Keys also pass through toJson so that they are quoted and escaped like any string.
            out += toJson(QJsonValue(k)) + ':' + toJson(object.value(k));
        }
        return out + '}';
    }
    if (value.isString() && value.toString().startsWith(kRawNumberMark))
        return value.toString().mid(kRawNumberMark.size()).toLatin1();
    // A scalar: let the array serializer quote and escape it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

void CliContext::print(const QJsonValue &value)
{
    // One newline ends each document. The flush pushes it out before any later stderr warning.
    const QByteArray out = toJson(value) + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

void CliContext::warn(const QString &message)
{
    std::fprintf(stderr, "tessarine-cli: warning: %s\n", message.toLocal8Bit().constData());
}

CliQuietStderr::CliQuietStderr()
{
    // Pending stderr text is flushed first so it still reaches the real stderr. If /dev/null
    // cannot be opened or dup fails, m_saved stays -1 and stderr is left untouched.
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    m_saved = ::dup(STDERR_FILENO);
    if (m_saved >= 0)
        ::dup2(null, STDERR_FILENO);
    ::close(null);
}

CliQuietStderr::~CliQuietStderr()
{
    // Only a constructor that redirected stderr has anything to restore.
    if (m_saved < 0)
        return;
    // Flushing before dup2 drops text written while quiet instead of letting it appear after
    // restoring.
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}

namespace {

// The client files a command may read: those named by --set, and the usual
// names (the containers included) in the --client folder.
QStringList clientFiles(const CliContext &ctx)
{
    // findCaseInsensitive returns paths even for files that are absent, so this list can name
    // missing files; sameFile rejects those because their canonical path is empty.
    QStringList files = ctx.explicitFiles.values();
    if (!ctx.clientDir.isEmpty()) {
        for (const TPathSetting &p : PathSettings)
            files << CliContext::findCaseInsensitive(ctx.clientDir, QString::fromUtf16(p.Label));
        for (const char *uop : {"artLegacyMUL.uop", "gumpartLegacyMUL.uop"})
            files << CliContext::findCaseInsensitive(ctx.clientDir, QString::fromLatin1(uop));
    }
    return files;
}

// Two names of one file: the same canonical path, or the same file reached
// through a hard link.
bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    // A first path with no canonical form does not exist, so it cannot share a file with anything.
    if (ca.isEmpty())
        return false;
    if (ca == QFileInfo(b).canonicalFilePath())
        return true;
    // When canonical paths differ, matching device and inode numbers still catch a hard link to
    // the same file.
    struct stat sa = {}, sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The canonical form of a path that may not exist yet: its nearest existing
// folder canonical, the missing rest appended.
QString canonicalOf(const QString &path)
{
    // Walks up to the nearest existing folder, collecting the missing names. If /tmp exists but
    // /tmp/x does not, "/tmp/x/y.mul" gives rest "x/y.mul" and returns /tmp's canonical path plus
    // "/x/y.mul". If nothing exists up to the root, the cleaned input is returned.
    QString rest;
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!info.exists()) {
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + u'/' + rest;
        const QString parent = info.path();
        if (parent == info.filePath())
            return QDir::cleanPath(path);
        info = QFileInfo(parent);
    }
    const QString base = info.canonicalFilePath();
    return rest.isEmpty() ? base : QDir::cleanPath(base + u'/' + rest);
}

bool inside(const QString &path, const QString &folder)
{
    // Appending a slash before the prefix test keeps "/a/bc" from counting as inside "/a/b".
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace

void checkOutputs(const CliContext &ctx, const CliCommand &command)
{
    // Inputs are the positionals the command lists, those from inputsFrom on, and every client
    // file. Client folders are only collected under --readonly. Each check throws at the first
    // conflict, before the command writes anything.
    QStringList inputs;
    for (int i = 0; i < ctx.argCount(); ++i)
        if (command.inputs.contains(i) || (command.inputsFrom >= 0 && i >= command.inputsFrom))
            inputs << ctx.positional.at(i);
    inputs << clientFiles(ctx);

    QStringList clientFolders;
    if (ctx.readOnly) {
        if (!ctx.clientDir.isEmpty())
            clientFolders << canonicalOf(ctx.clientDir);
        for (const QString &file : ctx.explicitFiles)
            clientFolders << canonicalOf(QFileInfo(file).absolutePath());
    }

    QStringList written;
    for (int i : command.outputs) {
        // An index beyond the given arguments, or "-", names no file and is skipped.
        if (i >= ctx.argCount() || ctx.positional.at(i) == QStringLiteral("-"))
            continue;
        const QString out = ctx.positional.at(i);
        // Two outputs of one name: the second would replace the first.
        const QString canonical = canonicalOf(out);
        if (written.contains(canonical))
            throw EMulError(QStringLiteral("\"%1\" is named for two outputs of \"%2\"; nothing was written").arg(out, command.words));
        written << canonical;
        // A folder output skips the same-file test and is only checked against the client folders.
        if (!command.outputIsFolder)
            for (const QString &in : inputs)
                if (in != QStringLiteral("-") && sameFile(out, in))
                    throw EMulError(
                        QStringLiteral("\"%1\" is also an input of \"%2\" (%3); write the output to another file; nothing was written")
                            .arg(out, command.words, in));
        // A folder output is checked as itself, a file output by the folder that contains it.
        const QString where = canonicalOf(command.outputIsFolder ? out : QFileInfo(out).absolutePath());
        for (const QString &folder : clientFolders)
            if (inside(where, folder))
                throw EMulError(
                    QStringLiteral("\"%1\" lies in the client folder \"%2\", which --readonly keeps unchanged; nothing was written")
                        .arg(out, folder));
    }
}

std::pair<int, int> IdRange(const CliContext &ctx)
{
    if (!ctx.hasValue(QStringLiteral("--ids")))
        return {0, 0x7FFFFFFF};
    const QString text = ctx.value(QStringLiteral("--ids"));
    // The separator is the first '-' after the first character, so that
    // "$10-$20" and "0x10-0x20" split where expected.
    const qsizetype dash = text.indexOf(u'-', 1);
    // A lone number is refused here, unlike KIND:ID in copy-entries. "$10-$20" splits at 3 and
    // gives 16 to 32.
    if (dash < 0)
        throw CliUsageError(QStringLiteral("--ids takes FROM-TO, not \"%1\"").arg(text));
    const qint64 from = CliContext::parseNumber(text.left(dash));
    const qint64 to = CliContext::parseNumber(text.mid(dash + 1));
    if (from < 0 || to < from || to > 0x7FFFFFFF)
        throw CliUsageError(QStringLiteral("--ids takes FROM-TO with 0 <= FROM <= TO, not \"%1\"").arg(text));
    return {int(from), int(to)};
}
