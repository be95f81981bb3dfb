// Child windows, completed save names, progress bars and error display for the verdata windows.
#include "UVerdataWindowKit.h"

#include "UMain.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UUopProviders.h"
#include "UWindowing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <memory>

namespace VerdataWindowKit {

namespace {

// The containers the editor's client keeps art or gumps in ("artLegacyMUL.uop
// and gumpartLegacyMUL.uop"), or nothing when it has the classic files.
QString containersInUse()
{
    QStringList names;
    if (!MulManager)
        return {};
    if (auto *art = dynamic_cast<TUopArtProvider *>(MulManager->ArtProvider()))
        names << QFileInfo(art->Data()->name()).fileName();
    if (auto *gumps = dynamic_cast<TUopGumpProvider *>(MulManager->GumpProvider()))
        names << QFileInfo(gumps->Data()->name()).fileName();
    return names.join(QStringLiteral(" and "));
}

// QProgressBar takes int; byte counts of large copies do not fit.
std::pair<int, int> scaled(qint64 max, qint64 position)
{
    qint64 divisor = 1;
    while (max / divisor > 0x7FFFFFFF)
        divisor *= 1024;
    return {int(max / divisor), int(position / divisor)};
}

} // namespace

QMdiSubWindow *ShowWindow(TfrmMain *owner, QWidget *window, Qt::WindowFlags flags)
{
    if (!owner) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return nullptr;
    }
    return owner->AddChildWindow(window, flags);
}

TVerdataProgress MainProgress()
{
    return [](qint64 max, qint64 position) {
        if (!frmMain)
            return;
        const auto [m, p] = scaled(max, position);
        frmMain->OnProgress(m, p);
    };
}

void ResetMainProgress()
{
    if (frmMain)
        frmMain->OnProgress(0, 0);
}

TVerdataProgress BarProgress(QProgressBar *bar)
{
    QPointer<QProgressBar> guard(bar);
    auto painted = std::make_shared<QElapsedTimer>();
    return [guard, painted](qint64 max, qint64 position) {
        if (!guard)
            return;
        const auto [m, p] = scaled(max, position);
        guard->setMaximum(std::max(m, 1));
        guard->setValue(p);
        // Painting and event processing for every entry of a large merge
        // would cost more than the merge; about 25 times a second is enough
        // to see the bar move.
        if (painted->isValid() && painted->elapsed() < 40 && position < max)
            return;
        guard->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        painted->start();
    };
}

QString ErrorOf(const std::function<void()> &work)
{
    try {
        work();
        return {};
    } catch (const EMulError &e) {
        return e.message().isEmpty() ? QStringLiteral("Unknown error.") : e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

bool Attempt(QWidget *parent, const std::function<void()> &work)
{
    const QString message = ErrorOf(work);
    if (message.isEmpty())
        return true;
    Windowing::ShowError(parent, message);
    return false;
}

bool ConfirmPatcherForEditorClient(QWidget *parent)
{
    const QString containers = containersInUse();
    if (containers.isEmpty())
        return true;
    return Windowing::AskYesNo(parent,
                               QStringLiteral("The client Tessarine works on uses UOP files (%1). Verdata does not apply to them: the "
                                              "patch program changes only the classic .mul files and refuses a client that has UOP "
                                              "files in their place.\r\n\r\nCreate the patcher anyway?")
                                   .arg(containers));
}

QString EditorClientFolder()
{
    if (!MulManager || !MulManager->ArtProvider() || !MulManager->ArtProvider()->Data())
        return {};
    return QFileInfo(MulManager->ArtProvider()->Data()->name()).absolutePath();
}

} // namespace VerdataWindowKit
