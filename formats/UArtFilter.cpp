// Reading and writing art filter files through QtXml.
#include "UArtFilter.h"

#include "PlatformPaths.h"
#include "UMulError.h"
#include "UWholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace {

// First static art ID. DefaultText uses it both as the Static group's Offset and as the number of
// IDs each default group tries, so Land covers art 0..16383 and Static covers art 16384..32767.
constexpr int StaticBase = 0x4000;

// Program folder set by SetProgramFolders. It is a function-local static, so it exists on first
// use, and an empty value makes ForProgram fall back to the folder beside the executable.
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

// The user-folder counterpart of the program folder override, with the same rule that empty means
// the default.
QString &userFolderOverride()
{
    static QString folder;
    return folder;
}

// A missing attribute reads as 0, so a tile without ID stands for the group's Offset itself and a
// group without Offset adds nothing. Text that ParseInteger rejects throws with the element's line
// number.
qint64 integerAttribute(const QDomElement &element, const QString &name, const QString &source)
{
    if (!element.hasAttribute(name))
        return 0;
    qint64 value = 0;
    if (!TArtFilter::ParseInteger(element.attribute(name), value))
        throw EMulError(QStringLiteral("%1 (line %2): Attribute %3 of element %4 does not have an integer value.")
                            .arg(source)
                            .arg(element.lineNumber())
                            .arg(name, element.tagName()));
    return value;
}

// Only element children are collected. Text, comments and processing instructions between them are
// skipped, so whitespace in the file never becomes a group or a tile.
QList<QDomElement> childElements(const QDomElement &parent)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.append(e);
    return out;
}

} // namespace

TArtFilter TArtFilter::FromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("%1: cannot read the filter file: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // The raw bytes go to the parser so that it can take the encoding from the document's own XML
    // declaration.
    const QByteArray bytes = file.readAll();
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    const QString source = QDir::toNativeSeparators(path);
    // On failure the parser fills message, line and column, which become the error text, and no
    // filter is returned.
    if (!document.setContent(bytes, &message, &line, &column))
        throw EMulError(QStringLiteral("%1 (line %2, column %3): %4").arg(source).arg(line).arg(column).arg(message));
    return fromDocument(document, source);
}

TArtFilter TArtFilter::FromText(const QString &text, const QString &source)
{
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &message, &line, &column))
        throw EMulError(QStringLiteral("%1 (line %2, column %3): %4").arg(source).arg(line).arg(column).arg(message));
    return fromDocument(document, source);
}

// Any EMulError from integerAttribute leaves this function, so a caller gets either the whole
// filter or none of it.
TArtFilter TArtFilter::fromDocument(const QDomDocument &document, const QString &source)
{
    TArtFilter filter;
    // Element names are not checked: the n-th child of the root is the n-th
    // group and every child of a group counts as a tile.
    const QList<QDomElement> groups = childElements(document.documentElement());
    for (int i = 0; i < groups.size(); ++i) {
        const QDomElement &g = groups.at(i);
        TGroup group;
        // i counts element children only, so the third element under the root without a Name
        // becomes "Group 3".
        group.Name = g.hasAttribute(QStringLiteral("Name")) ? g.attribute(QStringLiteral("Name")) : UnnamedGroupName(i);
        group.Offset = integerAttribute(g, QStringLiteral("Offset"), source);
        for (const QDomElement &tile : childElements(g))
            group.Tiles.append(integerAttribute(tile, QStringLiteral("ID"), source));
        filter.m_groups.append(group);
    }
    return filter;
}

QStringList TArtFilter::GroupNames() const
{
    QStringList names;
    for (const TGroup &g : m_groups)
        names.append(g.Name);
    return names;
}

QList<int> TArtFilter::GroupIds(int index, const std::function<bool(int)> &listed) const
{
    QList<int> ids;
    // An index outside the groups yields an empty list rather than an error.
    if (index < 0 || index >= m_groups.size())
        return ids;
    const TGroup &group = m_groups.at(index);
    ids.reserve(group.Tiles.size());
    // Offset 16384 with tile ID 5 gives 16389. Offset -10 with tile ID 3 gives -7, which is
    // dropped.
    for (qint64 tile : group.Tiles) {
        // Sums outside the int range cannot name an art entry.
        const qint64 id = group.Offset + tile;
        if (id >= 0 && id <= 0x7FFFFFFF && listed(int(id)))
            ids.append(int(id));
    }
    return ids;
}

QString TArtFilter::DefaultText(const std::function<bool(int)> &listed)
{
    QDomDocument document;
    // The literal always parses, so its result is not checked; ArtFilter becomes the root element.
    document.setContent(QStringLiteral("<?xml version=\"1.0\"?><ArtFilter/>"));
    QDomElement root = document.documentElement();
    const auto addGroup = [&](const QString &name, int offset) {
        QDomElement group = document.createElement(QStringLiteral("Group"));
        group.setAttribute(QStringLiteral("Name"), name);
        group.setAttribute(QStringLiteral("Offset"), QString::number(offset));
        // n is the tile's ID relative to the group. For Static, n = 5 asks listed(16389) and
        // writes ID="5", which GroupIds adds back to the Offset.
        for (int n = 0; n < StaticBase; ++n) {
            if (!listed(offset + n))
                continue;
            QDomElement tile = document.createElement(QStringLiteral("Tile"));
            tile.setAttribute(QStringLiteral("ID"), QString::number(n));
            group.appendChild(tile);
        }
        root.appendChild(group);
    };
    addGroup(QStringLiteral("Land"), 0);
    addGroup(QStringLiteral("Static"), StaticBase);
    // Each nesting level is indented by two spaces.
    return document.toString(2);
}

bool TArtFilter::ParseInteger(const QString &text, qint64 &value)
{
    QString t = text.trimmed();
    bool negative = false;
    // One leading sign is taken off before the prefix, so "-$7B" parses to -123 and "+0x7B" to
    // 123.
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // A second sign after the prefix, as in "--5" or "$-7B", is refused here, since toLongLong
    // would otherwise accept it.
    if (t.isEmpty() || t.startsWith(u'+') || t.startsWith(u'-'))
        return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, base);
    // The magnitude is limited to 0x7FFFFFFF, so accepted values run from -2147483647 to
    // 2147483647. Trailing text or digits outside the base make ok false.
    if (!ok || v > 0x7FFFFFFF)
        return false;
    value = negative ? -v : v;
    return true;
}

QString TArtFilter::UnnamedGroupName(int index)
{
    // The index is 0-based and the shown number 1-based: index 0 gives "Group 1".
    return QStringLiteral("Group %1").arg(index + 1);
}

TArtFilterCatalog::TArtFilterCatalog(const QString &programFolder, const QString &userFolder)
    : m_program(programFolder)
    , m_user(userFolder)
{
}

TArtFilterCatalog TArtFilterCatalog::ForProgram()
{
    // An override is used only when it is non-empty. Both defaults are ArtFilter subfolders, one
    // beside the executable and one in the per-user configuration folder.
    const QString program = !programFolderOverride().isEmpty()
                                ? programFolderOverride()
                                : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ArtFilter"));
    const QString user =
        !userFolderOverride().isEmpty() ? userFolderOverride() : QDir(Platform::UserConfigFolder()).filePath(QStringLiteral("ArtFilter"));
    return TArtFilterCatalog(program, user);
}

void TArtFilterCatalog::SetProgramFolders(const QString &programFolder, const QString &userFolder)
{
    // Passing empty strings restores the default folders for later ForProgram calls; catalogs
    // already made keep their paths.
    programFolderOverride() = programFolder;
    userFolderOverride() = userFolder;
}

QList<TArtFilterCatalog::TEntry> TArtFilterCatalog::Filters() const
{
    QList<TEntry> out;
    QStringList taken;
    // The program folder is scanned first, so when both folders hold a file of the same name, the
    // program folder's file is the one listed.
    for (const QString &folder : {m_program, m_user}) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &file : files) {
            // completeBaseName drops only the last suffix, so "town.old.xml" is listed as
            // "town.old".
            const QString name = file.completeBaseName();
            if (taken.contains(name, Qt::CaseInsensitive))
                continue;
            taken.append(name);
            out.append({name, file.absoluteFilePath()});
        }
    }
    return out;
}

QString TArtFilterCatalog::WritableFolder() const
{
    const QFileInfo program(m_program);
    // isDir is false for a path that does not exist, so a missing folder is never returned.
    if (!m_program.isEmpty() && program.isDir() && Platform::FolderWritable(m_program))
        return m_program;
    const QFileInfo user(m_user);
    if (!m_user.isEmpty() && user.isDir() && Platform::FolderWritable(m_user))
        return m_user;
    return {};
}

TArtFilterCatalog::TEntry TArtFilterCatalog::EnsureDefault(const std::function<bool(int)> &listed) const
{
    const QString folder = WritableFolder();
    // A filter in either folder blocks the write, even when the writable folder itself holds none.
    if (folder.isEmpty() || !Filters().isEmpty())
        return {};
    const QString path = QDir(folder).filePath(QStringLiteral("Default.xml"));
    // listed decides which tiles the default file contains, exactly as in DefaultText.
    writeWholeFile(path, TArtFilter::DefaultText(listed).toUtf8());
    return {QStringLiteral("Default"), path};
}
