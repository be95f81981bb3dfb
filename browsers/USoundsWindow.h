// The Sounds window: the used sound entries, playing them, and WAV import and export.
#pragma once

#include "UBrowserCommon.h"

#include <QWidget>
#include <memory>

class QAudioSink;
class QBuffer;
class QLabel;
class QPushButton;
class QTreeWidget;
class TMulBlock;

class TfrmSounds : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSounds(QWidget *parent = nullptr);
    ~TfrmSounds() override;

    // The ID of the selected row, or -1.
    int SelectedSound() const;
    void SelectSound(int id);

    // Commands, public so that scripted runs can drive them. Each reports
    // its problems in a message and leaves the files as they were.
    void Play();
    void Stop();
    void ExportSound();
    void ImportSound();
    void RenameSound();
    void ClearSound();
    void ExportAll();
    void OnSoundChanged(TMulBlock *block);

    QLabel *lblProblem = nullptr;
    QTreeWidget *lvSounds = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnExportAll = nullptr;
    QLabel *lblStatus = nullptr;

private:
    void createGui();
    void fillList();
    void updateRow(int id);
    void updateButtons();
    // Stores `change` applied to sound `id` through its block's OnChanged.
    bool store(int id, const std::function<void(class TSound &)> &change);

    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_playing;
    BrowserCommon::TChangeSubscription m_subscription;
};

// Registers the Sounds window with the main window's command.
void RegisterSoundWindows();
