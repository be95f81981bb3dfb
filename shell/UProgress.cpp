// The progress window and its non-blocking modal state.
#include "UProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

// The customize hint with only the title hint gives a title bar without close or other window
// buttons.
TfrmProgress::TfrmProgress(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    createGui();
}

TfrmProgress::~TfrmProgress()
{
    // Ends an open modal state, so windows disabled by BeginModal are enabled again.
    if (m_modal)
        EndModal();
}

void TfrmProgress::createGui()
{
    setWindowTitle(QStringLiteral("Please wait ..."));
    setFixedSize(265, 57);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(8, 8, 249, 16);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setGeometry(8, 24, 249, 25);
    pbProgress->setTextVisible(false);
}

void TfrmProgress::BeginModal()
{
    // A second BeginModal returns at once and keeps the list from the first call.
    if (m_modal)
        return;
    m_modal = true;
    m_disabled.clear();
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // Hidden and already disabled windows are skipped, so EndModal does not enable a window
        // that was disabled before BeginModal.
        if (w == this || !w->isVisible() || !w->isEnabled())
            continue;
        w->setEnabled(false);
        m_disabled.append(w);
    }
    // Disabling the owner reaches its child windows too; this one must stay usable.
    setEnabled(true);
    const QWidget *centreOn = parentWidget() ? parentWidget()->window() : nullptr;
    // Centres on the owner's top-level frame, else the screen's available area, else an 800 by 600
    // rectangle at the origin.
    const QRect area = centreOn ? centreOn->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
    move(area.center() - rect().center());
    show();
    raise();
}

void TfrmProgress::EndModal()
{
    if (!m_modal)
        return;
    hide();
    // A QPointer is null when its window was destroyed meanwhile; such entries are skipped.
    for (const QPointer<QWidget> &w : std::as_const(m_disabled)) {
        if (w)
            w->setEnabled(true);
    }
    m_disabled.clear();
    m_modal = false;
}
