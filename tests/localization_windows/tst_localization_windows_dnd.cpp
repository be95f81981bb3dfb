// Dragging entries between localization editor windows (needs a real display: xvfb-run).
#include "UApplication.h"
#include "ULocalization.h"
#include "ULocalizationEditor.h"
#include "ULocalizationModel.h"
#include "ULocalizationView.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Drags row `row` of `source` and lets it go over the middle of `target`'s
// list, through the views' real drag and drop path.
void dragRow(TfrmLocalizationEditor &source, int row, TfrmLocalizationEditor &target)
{
    TLocalizationView *from = source.vstEntries;
    from->SelectRow(row);
    QTest::qWait(50);
    const QPoint start = from->visualRect(source.Model()->index(row, 1)).center();
    QWidget *onto = target.vstEntries->viewport();
    const QPoint c = onto->rect().center();

    bool finished = false;
    QTimer::singleShot(300, onto, [&] { QTest::mouseMove(onto, c - QPoint(5, 5)); });
    QTimer::singleShot(400, onto, [&] { QTest::mouseMove(onto, c); });
    QTimer::singleShot(500, onto, [&] { QTest::mouseRelease(onto, Qt::LeftButton, {}, c); });
    QTimer::singleShot(4000, onto, [&] {
        if (!finished)
            QTest::keyClick(onto->window()->windowHandle(), Qt::Key_Escape);
    });
    QTest::mousePress(from->viewport(), Qt::LeftButton, {}, start);
    // The first move arms the view's drag, the second starts it; QDrag::exec
    // then blocks until the timers above have dropped.
    for (const QPoint &moved : {start + QPoint(2, 0), start + QPoint(40, 0)}) {
        QMouseEvent move(QEvent::MouseMove, moved, from->viewport()->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(from->viewport(), &move);
    }
    finished = true;
    QTest::qWait(100);
}

} // namespace

class TestLocalizationDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void entriesAreCopiedBetweenWindowsButNotOntoTheirOwn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Cliloc.enu"));
        saveLocalizationFile(path, {TLocalizationEntry(1, 0, QStringLiteral("first")),
                                    TLocalizationEntry(1020, 9, QStringLiteral("moved \u00FC")),
                                    TLocalizationEntry(3, 0, QStringLiteral("third"))});
        TfrmLocalizationEditor source;
        QVERIFY(source.OpenFile(path));
        source.setGeometry(50, 50, 400, 300);
        source.show();
        TfrmLocalizationEditor target;
        target.setGeometry(500, 50, 400, 300);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        QVERIFY(QTest::qWaitForWindowExposed(&target));

        dragRow(source, 1, target);
        QTRY_COMPARE(target.List().count(), 1);
        const TLocalizationEntry &copy = *target.List().at(0);
        QCOMPARE(copy.Number, 1020);
        QCOMPARE(copy.Flag, quint8(9));
        QCOMPARE(copy.text(), QStringLiteral("moved \u00FC"));
        QVERIFY(target.List().at(0).get() != source.List().at(1).get());
        QVERIFY(target.List().isModified());
        QCOMPARE(source.List().count(), 3);

        // A second drop is appended at the end.
        dragRow(source, 2, target);
        QTRY_COMPARE(target.List().count(), 2);
        QCOMPARE(target.List().at(1)->text(), QStringLiteral("third"));

        // Onto the window it came from: refused.
        dragRow(target, 0, target);
        QCOMPARE(target.List().count(), 2);
        QVERIFY(!source.List().isModified());
    }
};

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestLocalizationDragDrop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localization_windows_dnd.moc"
