// Start-up of the data module: settings file, first-start paths, -readonly.
#include "UData.h"

#include "DataFile.h"
#include "PlatformPaths.h"
#include "PlatformRegistry.h"
#include "UApplication.h"
#include "UMain.h"
#include "UOptions.h"
#include "UPaths.h"
#include "UWindowing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Set by the constructor before anything can fail, so it points at this module even after a failed
// start; the destructor clears it only while it still points here.
TdmMain *dmMain = nullptr;

namespace {
const QString RegistryKey = QStringLiteral("SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0");
const QString DefaultInstallDirectory = QStringLiteral("C:\\Ultima Online\\");
} // namespace

TdmMain::TdmMain(const QString &settingsPath, const QStringList &arguments, QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmMain"));
    dmMain = this;
    try {
        // The settings file must be open and DataFile set before the two path steps, which read
        // and write through DataFile. An error in any step sets m_startFailed, so CreateForms
        // later does nothing.
        m_dataFile = std::make_unique<TDataFile>(settingsPath);
        DataFile = m_dataFile.get();
        WriteFirstStartPaths();
        FindOptionalPaths();
        ReadOnly = HasReadOnlySwitch(arguments);
    } catch (...) {
        m_startFailed = true;
        TApplication::ShowCurrentException();
    }
}

TdmMain::~TdmMain()
{
    // QPointer gives null for a window that is already gone (frmOptions dies with its parent
    // frmMain), so nothing is deleted twice. The windows are destroyed before the settings file
    // they were given is closed.
    delete m_frmOptions.data();
    delete m_frmMain.data();
    DataFile = nullptr;
    m_dataFile.reset();
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::CreateForms()
{
    if (m_startFailed)
        return;
    try {
        // Pending events are handled before the windows are built.
        QCoreApplication::processEvents();
        m_frmMain = new TfrmMain(DataFile);
        // frmMain is the parent of frmOptions, so frmOptions is destroyed along with frmMain.
        m_frmOptions = new TfrmOptions(DataFile, m_frmMain);
        frmOptions = m_frmOptions;
        m_frmMain->LoadProviders();
    } catch (...) {
        TApplication::ShowCurrentException();
    }
    // Shown once loaded, as the splash reports the loading; also after an error.
    if (m_frmMain)
        m_frmMain->show();
}

QString TdmMain::SettingsPath(const QString &overridePath)
{
    if (!overridePath.isEmpty())
        return overridePath;
    const QString program = Platform::ExecutablePath();
    const QString path = SettingsPathFor(program, Platform::FolderWritable(QFileInfo(program).absolutePath()));
    // The folder is created here because the settings file can only be created inside an existing
    // folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString TdmMain::SettingsPathFor(const QString &programPath, bool programFolderWritable)
{
    const QFileInfo program(programPath);
    return Platform::BesideProgramOrUserConfig(program.absolutePath(), programFolderWritable,
                                               program.completeBaseName() + QStringLiteral(".dat"));
}

QString TdmMain::InstallDirectory(const QString &exePath)
{
    // Cuts after the last "\", "/" or ":". For example, "C:\Games\client.exe" gives "C:\Games\",
    // and "D:client.exe" gives "D:". An empty value or a bare "client.exe" gives -1, so left(0) is
    // empty.
    const qsizetype cut = std::max({exePath.lastIndexOf(u'\\'), exePath.lastIndexOf(u'/'), exePath.lastIndexOf(u':')});
    QString directory = exePath.left(cut + 1);
    if (directory.isEmpty())
        return DefaultInstallDirectory;
    // A separator is only missing when the cut fell on ":", so "D:" becomes "D:\".
    if (!directory.endsWith(u'\\') && !directory.endsWith(u'/'))
        directory += u'\\';
    return directory;
}

QString TdmMain::FirstStartMessage(const QString &directory)
{
    // The lines are joined with CR LF, so blank entries become empty lines around the folder.
    return QStringList{QStringLiteral("No paths are currently configured."),
                       QStringLiteral("I'm assuming your Ultime Online installation resides in"),
                       QString(),
                       directory,
                       QString(),
                       QStringLiteral("To change the path settings, look under File --> Settings.")}
        .join(QStringLiteral("\r\n"));
}

bool TdmMain::HasReadOnlySwitch(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // The switch matches in any letter case, for example "-ReadOnly".
        if (argument.toLower() == QStringLiteral("-readonly"))
            return true;
    }
    return false;
}

void TdmMain::WriteFirstStartPaths()
{
    // Runs only on a first start. A "Paths" section that exists is left alone, even when it lacks
    // some records.
    if (DataFile->SectionExists(PathsSection))
        return;
    const QString directory = InstallDirectory(Platform::ReadMachineRegistryString(RegistryKey, QStringLiteral("ExePath")));
    Windowing::ShowInformation(nullptr, FirstStartMessage(directory));
    // Only the required settings get a record, each made of the folder plus that setting's file
    // name. Optional ones are left to FindOptionalPaths.
    for (const TPathSetting &setting : PathSettings)
        if (!setting.Optional)
            DataFile->WriteString(PathsSection, QString::fromUtf16(setting.Key), directory + QString::fromUtf16(setting.FileName));
}

void TdmMain::FindOptionalPaths()
{
    // A settings file from before a file became known has no record for it:
    // look for it beside the art file, under its usual name in any letter case.
    const QString art = DataFile->ReadString(PathsSection, QStringLiteral("ArtMul"));
    const qsizetype cut = std::max(art.lastIndexOf(u'/'), art.lastIndexOf(u'\\'));
    // No separator at all, which includes an empty or missing ArtMul record, means there is no
    // folder to search.
    if (cut < 0)
        return;
    const QDir folder(art.left(cut + 1));
    if (!folder.exists())
        return;
    const QStringList files = folder.entryList(QDir::Files);
    // This default tells a missing record apart from one that is stored but empty. Only a missing
    // record gets filled in.
    const QString missing = QStringLiteral("\u0001");
    for (const TPathSetting &setting : PathSettings) {
        const QString key = QString::fromUtf16(setting.Key);
        if (!setting.Optional || DataFile->ReadString(PathsSection, key, missing) != missing)
            continue;
        // The folder's entries are compared with the setting's Label, ignoring case. The first
        // match is stored with the entry's own spelling.
        for (const QString &file : files)
            if (file.compare(QString::fromUtf16(setting.Label), Qt::CaseInsensitive) == 0) {
                DataFile->WriteString(PathsSection, key, art.left(cut + 1) + file);
                break;
            }
    }
}
