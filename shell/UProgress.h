// The "Please wait ..." window for long operations on the user-interface thread.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QProgressBar;

// Shown without blocking: BeginModal disables the other top-level windows
// and returns; the caller works, updates lblStatus/pbProgress and processes
// pending events now and then; EndModal re-enables exactly what was disabled.
class TfrmProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *owner = nullptr);
    ~TfrmProgress() override;

    void BeginModal();
    void EndModal();
    bool IsModal() const { return m_modal; }

    QLabel *lblStatus = nullptr;
    QProgressBar *pbProgress = nullptr;

private:
    void createGui();

    QList<QPointer<QWidget>> m_disabled;
    bool m_modal = false;
};
