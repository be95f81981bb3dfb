// The main window's "&Localization Editor" and "M&ultimap Editor" commands open the editors as child windows.
#include "DataFile.h"
#include "LocalizationWindowsTest.h"
#include "ShellFixture.h"
#include "UData.h"
#include "ULocalizationEditor.h"
#include "ULocalizationWindows.h"
#include "UMain.h"
#include "UMultiMap.h"
#include "UMultimapEditor.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace LocalizationWindowsTest;

class TestLocalizationRegistration : public QObject
{
    Q_OBJECT

private slots:
    void commandsOpenChildWindowsAndShowProgress()
    {
        // Called before CreateForms; the commands it adds are then found on the main window by
        // object name.
        RegisterLocalizationWindows();
        TAnswers answers;
        QTemporaryDir dir;
        const QString settingsPath = dir.filePath(QStringLiteral("t.dat"));
        {
            // The block ends the TDataFile's lifetime before TdmMain opens the same settings file.
            TDataFile settings(settingsPath);
            ShellFixture::WritePaths(settings, ShellFixture::WriteClient(dir.path()));
        }
        auto data = std::make_unique<TdmMain>(settingsPath, QStringList());
        data->CreateForms();
        QVERIFY(frmMain);

        for (const QString &name : {QStringLiteral("LocalizationEditor"), QStringLiteral("MultimapEditor")}) {
            // Each command has a menu action named "mni" + name and a navigation button named
            // "btnNav" + name.
            auto *item = frmMain->findChild<QAction *>(QStringLiteral("mni") + name);
            auto *button = frmMain->findChild<QToolButton *>(QStringLiteral("btnNav") + name);
            QVERIFY(item && button);
            QVERIFY(item->isEnabled());
            QVERIFY(button->isEnabled());
        }
        // The resize and event processing give the MDI area its size before any child window is
        // placed.
        frmMain->resize(1400, 870);
        QCoreApplication::processEvents();
        // The menu action and the navigation button each open a new localization editor, so there
        // are two editor windows and one multimap window.
        frmMain->CommandAction(TWindowCommand::LocalizationEditor)->trigger();
        frmMain->findChild<QToolButton *>(QStringLiteral("btnNavLocalizationEditor"))->click();
        frmMain->CommandAction(TWindowCommand::MultimapEditor)->trigger();
        const QList<QMdiSubWindow *> children = frmMain->mdiClient->subWindowList();
        QCOMPARE(children.size(), 3);
        // Each fully inside the visible area, one below and right of the one before.
        const QRect area(QPoint(0, 0), frmMain->mdiClient->viewport()->size());
        for (QMdiSubWindow *child : children)
            QVERIFY(area.contains(child->geometry()));
        QVERIFY(children.at(1)->pos().x() > children.at(0)->pos().x() && children.at(1)->pos().y() > children.at(0)->pos().y());
        // The third window is offset from the second by the same step as the second from the
        // first.
        QCOMPARE(children.at(2)->pos() - children.at(1)->pos(), children.at(1)->pos() - children.at(0)->pos());
        QVERIFY(qobject_cast<TfrmLocalizationEditor *>(children.at(0)->widget()));
        QVERIFY(qobject_cast<TfrmLocalizationEditor *>(children.at(1)->widget()));
        auto *multimap = qobject_cast<TfrmMultimapEditor *>(children.at(2)->widget());
        QVERIFY(multimap);

        // Reading a map of many rows moves the main window's progress bar.
        TMultiMap map;
        // The 2000 rows are enough for reading the map to move the progress bar at least twice,
        // and the bar is back at 0 once the open returns.
        map.setBitmap(TMultiMap::createPicture(64, 2000));
        const QString path = dir.filePath(QStringLiteral("Multimap.rle"));
        map.saveToFile(path);
        QSignalSpy moved(frmMain->pbProgress, &QProgressBar::valueChanged);
        QVERIFY(multimap->OpenFile(path));
        QVERIFY(moved.count() >= 2);
        QCOMPARE(frmMain->pbProgress->value(), 0);

        // Closed child windows free themselves.
        QPointer<QMdiSubWindow> first = children.at(0);
        QVERIFY(first->close());
        QTRY_VERIFY(!first);
        QVERIFY(answers.Messages.isEmpty());

        // An editor with unsaved changes keeps the frame open when the user cancels.
        QPointer<QMdiSubWindow> editorWindow = children.at(1);
        auto *editor = qobject_cast<TfrmLocalizationEditor *>(editorWindow->widget());
        // Appending an entry gives the editor unsaved changes, so closing the main window asks
        // once.
        editor->List().append(std::make_shared<TLocalizationEntry>(1, 0, QStringLiteral("unsaved")));
        answers.MessageAnswers << Windowing::TMessageResult::Cancel;
        // Cancel stops the whole main-window close, and the editor's frame stays in the MDI area.
        QVERIFY(!frmMain->close());
        QCOMPARE(answers.Messages.size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(editorWindow);
        QVERIFY(frmMain->mdiClient->subWindowList().contains(editorWindow.data()));
        // No discards the changes, so this close succeeds; data.reset() then destroys the TdmMain.
        answers.MessageAnswers << Windowing::TMessageResult::No;
        QVERIFY(frmMain->close());
        data.reset();
    }
};

int RunRegistrationTests(int argc, char *argv[])
{
    TestLocalizationRegistration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registration.moc"
