// Wine registry reader: just enough of the system.reg text format for one value.
#include "PlatformRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace Platform {

namespace {

QString winePrefix()
{
    const QString env = qEnvironmentVariable("WINEPREFIX");
    // An empty WINEPREFIX counts as unset.
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.wine");
}

// Wine writes keys with doubled backslashes and values with C-like escapes.
QString unescape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A backslash that ends the string is kept as it stands.
        if (c != u'\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const QChar n = s.at(++i);
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u't')
            out += u'\t';
        else if (n == u'0')
            out += QChar(0);
        else if (n == u'x') {
            // Takes at most four hex digits after \x and stops at the first non-hex character. For
            // example, "\x41z" gives "Az".
            qsizetype j = i + 1;
            QString hex;
            while (j < s.size() && hex.size() < 4 && QStringLiteral("0123456789abcdefABCDEF").contains(s.at(j)))
                hex += s.at(j++);
            // "\x" with no digits after it yields a plain "x".
            if (hex.isEmpty()) {
                out += n;
            } else {
                out += QChar(hex.toUShort(nullptr, 16));
                // The loop's own increment moves past the last digit.
                i = j - 1;
            }
        } else
            out += n;
    }
    return out;
}

QString normaliseKey(QString key)
{
    // For example, "\Software/Foo" becomes "software\foo", so matching ignores case and the slash
    // style.
    key.replace(u'/', u'\\');
    while (key.startsWith(u'\\'))
        key.remove(0, 1);
    return key.toLower();
}

} // namespace

QString WinePathToLocal(const QString &prefix, const QString &windowsPath)
{
    // Anything not shaped like "X:..." comes back unchanged.
    if (windowsPath.size() < 2 || windowsPath.at(1) != u':' || !windowsPath.at(0).isLetter())
        return windowsPath;
    const QChar drive = windowsPath.at(0).toLower();
    QString rest = windowsPath.mid(2);
    rest.replace(u'\\', u'/');
    if (!rest.startsWith(u'/'))
        rest.prepend(u'/');
    QString root;
    // C: maps to drive_c; any other letter maps to its dosdevices link. For example, "D:\games"
    // becomes "<prefix>/dosdevices/d:/games".
    if (drive == u'c')
        root = prefix + QStringLiteral("/drive_c");
    else
        root = prefix + QStringLiteral("/dosdevices/") + drive + u':';
    // "C:" and "C:\" both give the drive root with a trailing slash.
    if (rest == QStringLiteral("/"))
        return root + u'/';
    return root + rest;
}

QString ReadWineRegistryString(const QString &prefix, const QString &key, const QString &valueName)
{
    QFile file(prefix + QStringLiteral("/system.reg"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString wanted = normaliseKey(key);
    QString wow = wanted;
    // Index 9 is the length of "software\", so the result is "software\wow6432node\...".
    if (wow.startsWith(QStringLiteral("software\\")))
        wow.insert(9, QStringLiteral("wow6432node\\"));
    // Compared against the lower-cased line, so the value name matches regardless of case.
    const QString wantedValue = QLatin1Char('"') + valueName.toLower() + QStringLiteral("\"=");

    QTextStream in(&file);
    bool inKey = false;
    QString found;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header with no closing bracket leaves every key, so the lines after it are not
            // searched.
            if (close < 0) {
                inKey = false;
                continue;
            }
            // Key names are stored escaped, so they are unescaped before being normalised and
            // compared.
            const QString name = normaliseKey(unescape(line.mid(1, close - 1)));
            inKey = name == wanted || name == wow;
            continue;
        }
        // The first string value found under either the plain key or the mirrored key wins.
        if (!inKey || !line.toLower().startsWith(wantedValue))
            continue;
        QString value = line.mid(wantedValue.size()).trimmed();
        // Only plain string values ("...") are meaningful here.
        if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
            continue;
        found = unescape(value.mid(1, value.size() - 2));
        break;
    }
    // An empty string value reads the same as a missing one.
    if (found.isEmpty())
        return {};
    // Every value found passes through here; one that is not a drive path returns unchanged.
    return WinePathToLocal(prefix, found);
}

QString ReadMachineRegistryString(const QString &key, const QString &valueName)
{
    return ReadWineRegistryString(winePrefix(), key, valueName);
}

} // namespace Platform
