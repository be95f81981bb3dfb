// Saving and restoring the main window's layout in settings section "frmMain".
#include "DataFile.h"
#include "UMain.h"
#include "UToolWindow.h"

#include <QAction>

namespace {
// Every key below lives in this one section, which RestoreLayout reads and SaveLayout writes, so
// what one writes the other reads back.
const QString Section = QStringLiteral("frmMain");

// Builds a tool window's key as "<prefix>.<name>"; for example, key("Navigator", u"Dock") gives
// "Navigator.Dock".
QString key(const QString &prefix, const char16_t *name)
{
    return prefix + u'.' + QString::fromUtf16(name);
}
} // namespace

// Each value falls back to the window's current geometry or state, so a settings file without
// these keys leaves the window as it is.
void TfrmMain::RestoreLayout()
{
    if (!m_dataFile)
        return;
    const QRect current = geometry();
    const int left = m_dataFile->ReadInteger(Section, QStringLiteral("Left"), current.x());
    const int top = m_dataFile->ReadInteger(Section, QStringLiteral("Top"), current.y());
    const int width = m_dataFile->ReadInteger(Section, QStringLiteral("Width"), current.width());
    const int height = m_dataFile->ReadInteger(Section, QStringLiteral("Height"), current.height());
    setGeometry(left, top, width, height);
    // States are stored as 0 (normal), 1 (minimized) or 2 (maximized), the same numbers SaveLayout
    // writes; any other stored number restores the normal state.
    const int currentState = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    switch (m_dataFile->ReadInteger(Section, QStringLiteral("State"), currentState)) {
    case 1:
        setWindowState(Qt::WindowMinimized);
        break;
    case 2:
        setWindowState(Qt::WindowMaximized);
        break;
    default:
        setWindowState(Qt::WindowNoState);
        break;
    }
    // With no stored Dock key, the Navigator goes to TBDock4 and the Mul Files tree to TBDock2.
    restoreToolWindow(twNavigator, mniNavigator, QStringLiteral("Navigator"), QStringLiteral("TBDock4"));
    restoreToolWindow(twMulFiles, mniMulFiles, QStringLiteral("MulFiles"), QStringLiteral("TBDock2"));
}

// The menu item's check mark is set with the visibility so the two stay in step. The dock is
// looked up by object name among the frame's direct children; an empty name, or a name no child
// has, leaves the window without a dock.
void TfrmMain::restoreToolWindow(TToolWindow *window, QAction *item, const QString &prefix, const QString &defaultDock)
{
    const bool visible = m_dataFile->ReadBool(Section, key(prefix, u"Visible"), true);
    item->setChecked(visible);
    window->setVisible(visible);

    const QString dockName = m_dataFile->ReadString(Section, key(prefix, u"Dock"), defaultDock);
    TDock *dock = dockName.isEmpty() ? nullptr : findChild<TDock *>(dockName, Qt::FindDirectChildrenOnly);
    window->SetCurrentDock(dock);
    window->SetDockPos(m_dataFile->ReadInteger(Section, key(prefix, u"Pos"), window->DockPos()));
    window->SetDockRow(m_dataFile->ReadInteger(Section, key(prefix, u"Row"), window->DockRow()));
    window->SetFloatingPosition(m_dataFile->ReadPoint(Section, key(prefix, u"FloatingPos"), window->FloatingPosition()));
    if (!window->CurrentDock())
        window->SetCurrentDock(nullptr);
    // Docking shows the window; the stored visibility wins.
    window->setVisible(visible);
}

// While maximized or minimized, the normal rectangle is written, so the stored geometry is the one
// the window returns to; the state is written separately.
void TfrmMain::SaveLayout()
{
    if (!m_dataFile)
        return;
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    m_dataFile->WriteInteger(Section, QStringLiteral("Left"), normal.x());
    m_dataFile->WriteInteger(Section, QStringLiteral("Top"), normal.y());
    m_dataFile->WriteInteger(Section, QStringLiteral("Width"), normal.width());
    m_dataFile->WriteInteger(Section, QStringLiteral("Height"), normal.height());
    m_dataFile->WriteInteger(Section, QStringLiteral("State"), isMinimized() ? 1 : (isMaximized() ? 2 : 0));
    saveToolWindow(twNavigator, QStringLiteral("Navigator"));
    saveToolWindow(twMulFiles, QStringLiteral("MulFiles"));
}

// Writes the keys that restoreToolWindow reads, with an empty dock name for a window that has no
// dock.
void TfrmMain::saveToolWindow(TToolWindow *window, const QString &prefix)
{
    const TDock *dock = window->CurrentDock();
    m_dataFile->WriteString(Section, key(prefix, u"Dock"), dock ? dock->objectName() : QString());
    m_dataFile->WriteInteger(Section, key(prefix, u"Pos"), window->DockPos());
    m_dataFile->WriteInteger(Section, key(prefix, u"Row"), window->DockRow());
    m_dataFile->WritePoint(Section, key(prefix, u"FloatingPos"), window->FloatingPosition());
}
