// The data module: the settings file, the read-only switch and start-up of the windows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class TDataFile;
class TfrmMain;
class TfrmOptions;

// Lives for the whole run. Owns the settings file, the main window and the
// Options dialog; destroying it closes them and then the settings file.
class TdmMain : public QObject
{
    Q_OBJECT
public:
    // Opens the settings file, writes the first-start paths when section
    // "Paths" is missing and reads -readonly from `arguments` (program path
    // excluded). An error here is shown and ends the handler early.
    TdmMain(const QString &settingsPath, const QStringList &arguments, QObject *parent = nullptr);
    ~TdmMain() override;

    // Creates frmMain and frmOptions and runs the loading sequence; does
    // nothing when the constructor's part of start-up failed.
    void CreateForms();

    TDataFile *DataFile = nullptr;
    bool ReadOnly = false;

    // The settings file: `overridePath` when given, else the program path with
    // ".dat" as extension, or the per-user configuration folder when the
    // program's folder cannot be written.
    static QString SettingsPath(const QString &overridePath = {});
    static QString SettingsPathFor(const QString &programPath, bool programFolderWritable);
    // The client's folder taken from the registry value ExePath: up to and
    // including the last "\", "/" or ":", with a separator added; a default
    // when nothing is left.
    static QString InstallDirectory(const QString &exePath);
    static QString FirstStartMessage(const QString &directory);
    static bool HasReadOnlySwitch(const QStringList &arguments);

private:
    void WriteFirstStartPaths();
    // Fills in the optional files (animation data, sounds) that have no
    // record yet when they lie in the client's folder.
    void FindOptionalPaths();

    bool m_startFailed = false;
    std::unique_ptr<TDataFile> m_dataFile;
    QPointer<TfrmMain> m_frmMain;
    QPointer<TfrmOptions> m_frmOptions;
};

extern TdmMain *dmMain;
