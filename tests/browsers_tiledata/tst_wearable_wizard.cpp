// The new wearable wizard driven through real drags (needs a display: xvfb-run).
#include "TileDataRun.h"
#include "UApplication.h"
#include "UArtProvider.h"
#include "UMain.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UMulManager.h"
#include "UNewWearableWizard.h"
#include "UStream.h"
#include "UTileDataProvider.h"
#include "UTileDataWindows.h"
#include "UTileNumberEdit.h"
#include "UWearableDropField.h"
#include "UWearableFinishList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace TileDataRun;

namespace {

// Builds a solid single-colour image. The tests later check only the sizes of these pictures, so
// each size tells apart which picture reached a field.
QImage picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB555);
    image.fill(colour);
    return image;
}

// Serialises a block through its own Write into memory. This lets two blocks be compared byte for
// byte, and lets a record's bytes be compared with what lands in the client file.
QByteArray bytesOf(const TMulBlock &block)
{
    TMemoryStream stream;
    block.Write(stream);
    return stream.bytes();
}

// A drag source with one selection, made anew for every taker.
class TTestSource : public QLabel, public ITileFactory
{
    Q_OBJECT
public:
    // A frameless top-level window placed to the right of the 1040-pixel-wide main window that
    // every test sets, so it never covers the wizard's drop fields.
    TTestSource()
        : QLabel(QStringLiteral("source"))
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(1120, 40, 100, 40);
    }
    // The selection reported to drop targets through ITileFactory. Offer replaces it before each
    // drag.
    int Type = stNone;
    int Id = -1;
    // Called once for each GetSelectedItem call, so every taker gets a fresh block. When left
    // empty, the item carries a null block and only the ID matters.
    std::function<TMulBlock *()> MakeBlock;
    // Counts GetSelectedItem calls. Staying at 0 after a drag shows the target refused the drag
    // without ever asking for the item.
    int Taken = 0;
    // The drop action returned by the last StartTileDrag. Offer resets it to IgnoreAction so a
    // result left from the previous drag is never read.
    Qt::DropAction Result = Qt::IgnoreAction;

    // Must be called before each drag: it sets the type, ID and block maker, and clears the last
    // result.
    void Offer(int type, int id, std::function<TMulBlock *()> make = {})
    {
        Type = type;
        Id = id;
        MakeBlock = std::move(make);
        Result = Qt::IgnoreAction;
    }
    int GetSelectedType() const override { return Type; }
    int GetSelectedBlock() const override { return Id; }
    // The index is always null here, and the block is newly made on each call. The taker is left
    // to release it, as TDropTarget does.
    void GetSelectedItem(TSelectedItem &item) override
    {
        ++Taken;
        item.ID = Id;
        item.Index = nullptr;
        item.Block = MakeBlock ? MakeBlock() : nullptr;
    }

protected:
    // The press itself starts the drag and stays in it until it ends with a drop or Escape. Its
    // action is stored for the test to check.
    void mousePressEvent(QMouseEvent *) override { Result = Windowing::StartTileDrag(this); }
};

// Keeps every selection dropped on it, as a verdata editor would.
class TDropTarget : public QWidget
{
    Q_OBJECT
public:
    // Accepts drops and sits below the source window, also outside the main window's area.
    TDropTarget()
    {
        setAcceptDrops(true);
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setGeometry(1080, 300, 180, 180);
    }
    // Each dropped item holds copies handed out by the drag, so the target releases every one of
    // them when it goes.
    ~TDropTarget() override
    {
        for (TSelectedItem &item : Items)
            item.Release();
    }
    // Types holds the selection type of each drop in drop order. Items holds the matching items at
    // the same positions.
    QList<int> Types;
    QList<TSelectedItem> Items;

protected:
    // Only a drag carrying a tile factory with a real selection is accepted. Any other drag never
    // reaches dropEvent.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        ITileFactory *factory = Windowing::DragTileFactory(event);
        if (factory && factory->GetSelectedType() != stNone)
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    // The type is read before the item is taken. The item comes from the factory at drop time, so
    // dropping the same row twice yields separate copies.
    void dropEvent(QDropEvent *event) override
    {
        ITileFactory *factory = Windowing::DragTileFactory(event);
        if (!factory)
            return;
        Types << factory->GetSelectedType();
        TSelectedItem item;
        factory->GetSelectedItem(item);
        Items << item;
        event->acceptProposedAction();
    }
};

// Runs `start`, which blocks in the drag, while timers move the pointer onto
// `target` and release it there; Escape ends a drag that went astray.
void dragOnto(QWidget *target, const std::function<void()> &start)
{
    // Kept on the heap and shared, so the Escape timer still has a flag to read if it fires after
    // this function returns. Once the drag has finished normally, the flag turns that timer into a
    // no-op.
    auto done = std::make_shared<bool>(false);
    // The target may be destroyed before a timer fires. The QPointer then reads null and the
    // queued move or release is skipped.
    QPointer<QWidget> t(target);
    const QPoint c = target->rect().center();
    // Every timer is queued before start(), because start() does not return until the drag ends.
    // Only the drag's own event loop runs them: two moves at 150 and 250 ms bring the pointer over
    // the target's centre, and the release at 350 ms drops there.
    QTimer::singleShot(150, [t, c] {
        if (t)
            QTest::mouseMove(t, c - QPoint(4, 4));
    });
    QTimer::singleShot(250, [t, c] {
        if (t)
            QTest::mouseMove(t, c);
    });
    QTimer::singleShot(350, [t, c] {
        if (t)
            QTest::mouseRelease(t, Qt::LeftButton, {}, c);
    });
    // If the drag is still running after 3 s, Escape is sent to the focused window to end it, so a
    // missed target cannot hang the test.
    QTimer::singleShot(3000, [done] {
        if (!*done && QGuiApplication::focusWindow())
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    });
    start();
    *done = true;
    // Lets events posted by the drop run before the caller checks the results.
    QTest::qWait(30);
}

void dragFromSource(TTestSource &source, QWidget *target)
{
    // The press at the source's centre enters TTestSource::mousePressEvent, which starts the drag.
    dragOnto(target, [&source] { QTest::mousePress(&source, Qt::LeftButton, {}, source.rect().center()); });
}

// A press on an item view's row and two moves with the button held start the view's own drag.
void dragFromView(QAbstractItemView *view, const QModelIndex &index, QWidget *target)
{
    // Scrolling makes visualRect give a point that is actually on screen. Making the row current
    // is what the view's factory reports as its selection.
    view->scrollTo(index);
    view->setCurrentIndex(index);
    QTest::qWait(30);
    const QPoint start = view->visualRect(index).center();
    dragOnto(target, [view, start] {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
        // These moves are built by hand so each one carries the held left button. The second move,
        // 40 pixels from the press, goes past the usual start-drag distance, so the view begins
        // its drag.
        for (const QPoint &moved : {start + QPoint(2, 0), start + QPoint(40, 0)}) {
            QMouseEvent move(QEvent::MouseMove, moved, view->viewport()->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
        }
    });
}

void dragFromTree(TMulNode *node, QWidget *target)
{
    // The main window's file tree. IndexOf maps the node to the row to be dragged.
    TMulFilesTree *tree = frmMain->vstMuls;
    dragFromView(tree, tree->Model()->IndexOf(node), target);
}

// Stores a picture as static art `id` the way an editor's OK would.
void storeArt(int id, const QImage &image)
{
    // An existing block is fetched only to receive the new ID and picture. Changed is called
    // before Finished, in that order.
    TMulBlock *block = MulManager->ArtProvider()->GetBlock(0x4006);
    auto *art = dynamic_cast<TArt *>(block);
    // QVERIFY leaves this helper early on failure, and the test records the failure.
    QVERIFY(art);
    art->ID = id;
    art->Graphic = image;
    art->Changed();
    art->Finished();
}

TfrmNewWearableWizard *openWizard()
{
    // Triggers the main window's Add Wearable command and takes the last wizard found among its
    // children. Callers QVERIFY the result, since it is null when no wizard was made.
    frmMain->CommandAction(TWindowCommand::AddWearable)->trigger();
    const QList<TfrmNewWearableWizard *> wizards = frmMain->findChildren<TfrmNewWearableWizard *>();
    if (wizards.isEmpty())
        return nullptr;
    TfrmNewWearableWizard *wizard = wizards.constLast();
    // The MDI subwindow is moved to the top-left so its drop fields stay clear of the source and
    // target windows, which sit at x of 1080 and beyond.
    qobject_cast<QMdiSubWindow *>(wizard->parentWidget())->move(0, 0);
    return wizard;
}

} // namespace

class TestWearableWizard : public QObject
{
    Q_OBJECT

private slots:
    // Messages are collected from here on. init clears them before each test so counts start at
    // zero.
    void initTestCase() { CatchMessages(); }
    void init() { Messages().Reset(); }

    void wearableFromDropsToFinishList()
    {
        ShellFixture::TClientLayout layout;
        layout.UsedArt = {0x0123, 0x4005};
        // The fixture client lists art 0x0123 and 0x4005 as used. 0x4123 is stored next, with a 20
        // by 30 picture.
        TRun run(layout);
        frmMain->setGeometry(0, 0, 1040, 900);
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        storeArt(0x4123, picture(20, 30, QColor(200, 40, 40)));

        QPointer<TfrmNewWearableWizard> wizard = openWizard();
        QVERIFY(wizard);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectArt);
        // Gives the newly shown page time to lay out before drag coordinates are taken from its
        // widgets.
        QTest::qWait(50);

        // Land art is refused; a damaged static entry is reported and changes nothing.
        dragFromTree(ArtNode(0x0123), wizard->imgArt);
        // "$0" is the label while no art is set.
        QCOMPARE(wizard->lblArtID->text(), QStringLiteral("$0"));
        QVERIFY(Messages().Texts.isEmpty());
        dragFromTree(ArtNode(0x4005), wizard->imgArt);
        QCOMPARE(Messages().Texts.size(), 1);
        QVERIFY2(Messages().Texts.constFirst().contains(QStringLiteral("0x4005")), qPrintable(Messages().Texts.constFirst()));
        QCOMPARE(Messages().Kinds.constFirst(), Windowing::TMessageKind::Error);
        QCOMPARE(wizard->lblArtID->text(), QStringLiteral("$0"));
        QVERIFY(!wizard->Pieces().HasArt());

        dragFromTree(ArtNode(0x4123), wizard->imgArt);
        // The label shows the item number, which is the art ID less 0x4000: here 0x4123 − 0x4000 =
        // 0x123.
        QCOMPARE(wizard->lblArtID->text(), QStringLiteral("$123"));
        QCOMPARE(wizard->imgArt->Picture().size(), QSize(20, 30));

        // Double click: the art editor works on a copy, the wizard waits for it.
        TMulBlock *edited = nullptr;
        // Replaces the art editor with a lambda that only captures the block it is given, so the
        // test can play the editor's part.
        TfrmMain::RegisterEntryEditor(stArt, [&edited](TfrmMain *, TMulBlock *block) { edited = block; });
        QTest::mouseDClick(wizard->imgArt, Qt::LeftButton);
        QVERIFY(edited);
        QCOMPARE(edited->ID, 0x4123);
        QVERIFY(edited != wizard->Pieces().Art());
        QVERIFY(!wizard->isEnabled());
        static_cast<TArt *>(edited)->Graphic = picture(25, 35, QColor(0, 0, 255));
        edited->Changed();
        // Releasing the edited copy ends the edit. The wizard is enabled again and shows the new
        // 25 by 35 picture.
        ReleaseBlock(edited);
        QVERIFY(wizard->isEnabled());
        QCOMPARE(wizard->imgArt->Picture().size(), QSize(25, 35));
        // Unregistered, so later double clicks never write into this test's local variable.
        TfrmMain::RegisterEntryEditor(stArt, nullptr);

        // Article index 2 with name "axe" is what the summary shows as "An axe".
        wizard->cbTileArticle->setCurrentIndex(2);
        QTest::keyClicks(wizard->edTileName, QStringLiteral("axe"));
        wizard->rbWeapon->click();
        wizard->cbTileLayer->setCurrentText(QStringLiteral("Twohanded"));
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectAnim);

        // The gump page needs a male gump; the female box needs a female picture.
        Messages().Reset();
        // Leaving the animation page without a male gump is refused with a message, and the page
        // stays.
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(Messages().Texts, QStringList{QStringLiteral("You must load a gump first!")});
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectAnim);
        wizard->cbUseFemaleGump->click();
        QVERIFY(!wizard->cbUseFemaleGump->isChecked());

        TTestSource source;
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        // Art offered to the male gump field is refused. With Taken still 0, the item was never
        // even asked for.
        source.Offer(stArt, 0x4123, [] { return new TArt(nullptr, nullptr, atStatic); });
        dragFromSource(source, wizard->imgMaleGump);
        QCOMPARE(source.Result, Qt::IgnoreAction);
        QCOMPARE(source.Taken, 0);
        source.Offer(stGump, 0x1234, [] {
            auto *gump = new TGump(0, 0);
            gump->Graphic = picture(30, 40, QColor(0, 160, 0));
            return gump;
        });
        dragFromSource(source, wizard->imgMaleGump);
        QCOMPARE(source.Result, Qt::CopyAction);
        QCOMPARE(wizard->imgMaleGump->Picture().size(), QSize(30, 40));
        QVERIFY(!wizard->cbUseFemaleGump->isChecked());

        wizard->edAnimID->setFocus();
        // Ctrl+A selects the current text, so the typed digits replace it rather than add to it.
        QTest::keyClick(wizard->edAnimID, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(wizard->edAnimID, QStringLiteral("3E8"));
        QCOMPARE(wizard->edAnimID->text(), QStringLiteral("3E8"));
        // The gump IDs follow from animation 0x3E8 = 1000. The male gump is 50000 + 1000 = 51000 =
        // 0xC738, and the female gump is 60000 + 1000 = 61000 = 0xEE48.
        QCOMPARE(wizard->edAnimMaleGumpID->text(), QStringLiteral("$C738"));
        QCOMPARE(wizard->edAnimFemaleGumpID->text(), QStringLiteral("$EE48"));
        wizard->cbAnimIDLink->click();
        // After the link box was clicked, Next leads to the replacement page. In the later tests,
        // without that click, Next from this page goes straight to the summary.
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectRepAnim);

        // Replacement: gumps of male bodies and static tile data only.
        struct TRefused
        {
            int type, id;
        };
        for (const TRefused &r :
             {TRefused{stGump, 60000}, TRefused{stGump, 49999}, TRefused{stTileData, 0x0003}, TRefused{stArt, 0x4123}}) {
            source.Offer(r.type, r.id, [] { return new TStaticTileData; });
            dragFromSource(source, wizard->shpRepAnim);
            QCOMPARE(source.Result, Qt::IgnoreAction);
            QCOMPARE(wizard->edRepAnimID->value(), 0);
        }
        // For static tile data, the replacement is taken from the record's AnimID, here 0x123.
        source.Offer(stTileData, 0x4001, [] {
            auto *record = new TStaticTileData;
            record->AnimID = 0x123;
            return record;
        });
        dragFromSource(source, wizard->shpRepAnim);
        QCOMPARE(wizard->edRepAnimID->value(), 0x123);
        // Gump 59999 belongs to animation 9999, which the box cannot hold: said, not cut.
        Messages().Reset();
        // 59999 − 50000 = 9999 = 0x270F, so the message names $270F and the old value 0x123 stays.
        source.Offer(stGump, 59999);
        dragFromSource(source, wizard->shpRepAnim);
        QCOMPARE(Messages().Texts.size(), 1);
        QVERIFY(Messages().Texts.constFirst().contains(QStringLiteral("$270F")));
        QCOMPARE(wizard->edRepAnimID->value(), 0x123);
        // 50400 − 50000 = 400 = 0x190.
        source.Offer(stGump, 50400);
        dragFromSource(source, wizard->shpRepAnim);
        QCOMPARE(wizard->edRepAnimID->value(), 0x190);

        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSummary);
        QCOMPARE(wizard->lblSummaryArt->text(), QStringLiteral("$123"));
        QCOMPARE(wizard->lblSummaryName->text(), QStringLiteral("An axe"));
        QCOMPARE(wizard->lblSummaryType->text(), QStringLiteral("Weapon"));
        QCOMPARE(wizard->lblSummaryLayer->text(), QStringLiteral("Twohanded"));
        // Anim shows the replacement 0x190, while Gump still shows the male gump built from 0x3E8.
        QCOMPARE(wizard->lblSummaryAnim->text(), QStringLiteral("$190"));
        QCOMPARE(wizard->lblSummaryGump->text(), QStringLiteral("$C738"));
        QVERIFY(wizard->lblSummaryFemale->isHidden());
        // With no female gump, the female parts are hidden and the male group is titled plain
        // "Gump".
        QVERIFY(wizard->gbSummaryFemale->isHidden());
        QCOMPARE(wizard->gbSummaryMale->title(), QStringLiteral("Gump"));

        // Back through the replacement page to add a female gump.
        QTest::mouseClick(wizard->btnBack, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectRepAnim);
        QTest::mouseClick(wizard->btnBack, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectAnim);
        // Dropping a gump with a picture on the female box ticks the check box by itself.
        source.Offer(stGump, 0x22, [] {
            auto *gump = new TGump(0, 0);
            gump->Graphic = picture(31, 41, QColor(160, 0, 160));
            return gump;
        });
        dragFromSource(source, wizard->imgFemaleGump);
        QVERIFY(wizard->cbUseFemaleGump->isChecked());
        // Two Nexts pass through the replacement page to the summary.
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSummary);
        QVERIFY(!wizard->lblSummaryFemale->isHidden());
        QCOMPARE(wizard->gbSummaryMale->title(), QStringLiteral("Gump (male)"));

        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpFinish);
        // On the finish page only Finish remains, so the wizard can no longer be cancelled from
        // here.
        QVERIFY(wizard->btnNext->isHidden());
        QVERIFY(wizard->btnCancel->isHidden());
        QVERIFY(wizard->btnFinish->isEnabled());
        // Four lines in this order: art, tile data, male gump, female gump, matching the types
        // checked after the drags.
        QCOMPARE(wizard->lbFinish->count(), 4);
        QVERIFY(!wizard->gbAnimIDReplacement->isHidden());
        // 1000 is the animation 0x3E8 and 400 is its replacement 0x190.
        QCOMPARE(wizard->mmoFinish->toPlainText(), QStringLiteral("1000 {400} 0"));

        // Every line, line 2 twice: each drag hands out copies of its own.
        TDropTarget target;
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        // Row 2 is dragged twice to check that each drag hands out its own copies.
        for (int line : {0, 1, 2, 3, 2})
            dragFromView(wizard->lbFinish, wizard->lbFinish->model()->index(line, 0), &target);
        QCOMPARE(target.Types, (QList<int>{stArt, stTileData, stGump, stGump, stGump}));
        const QList<TSelectedItem> &got = target.Items;
        QCOMPARE(got[0].ID, 0x4123);
        // The art carries the edited 25 by 35 picture, and unlike TTestSource's items it comes
        // with an index.
        QCOMPARE(static_cast<TArt *>(got[0].Block)->Graphic.size(), QSize(25, 35));
        QVERIFY(got[0].Index);
        const auto *record = dynamic_cast<const TStaticTileData *>(got[1].Block);
        QVERIFY(record);
        QCOMPARE(got[1].ID, 0x4123);
        QCOMPARE(record->ID, 0x4123);
        QCOMPARE(record->Flags, 0x00408002u);
        QCOMPARE(record->Quality, 2);
        // The record keeps the animation 0x3E8, not the replacement 0x190.
        QCOMPARE(record->AnimID, 0x3E8);
        QCOMPARE(record->NameText(), QByteArray("axe"));
        QCOMPARE(got[2].ID, 50000 + 0x3E8);
        // Extra packs width into the high 16 bits and height into the low ones: (30 << 16) | 40 =
        // 1966120 for the 30 by 40 male picture.
        QCOMPARE(got[2].Index->Extra, (30 << 16) | 40);
        QCOMPARE(got[3].ID, 60000 + 0x3E8);
        QCOMPARE(got[3].Index->Extra, (31 << 16) | 41);
        // The two drags of row 2 gave different block and index objects with identical bytes.
        QVERIFY(got[4].Block != got[2].Block);
        QVERIFY(got[4].Index != got[2].Index);
        QCOMPARE(bytesOf(*got[4].Block), bytesOf(*got[2].Block));
        // Handed-out copies carry no callbacks, so changing or finishing them cannot reach the
        // wizard.
        QVERIFY(!got[2].Block->OnChanged && !got[2].Block->OnFinished);

        // The last page closes without a question.
        Messages().Reset();
        // Finish closes the wizard with no confirmation. QTRY_VERIFY polls until the QPointer
        // reads null after deletion.
        QTest::mouseClick(wizard->btnFinish, Qt::LeftButton);
        QTRY_VERIFY(!wizard);
        QVERIFY(Messages().Texts.isEmpty());
        // The pieces handed out outlive the wizard.
        QCOMPARE(static_cast<TGump *>(got[3].Block)->Graphic.size(), QSize(31, 41));
    }

    void wideClientRecordIsMadeInItsLayout()
    {
        // The same steps run with a fixture client in the wide tile data layout.
        TRun run({}, TTileDataLayout::Wide);
        TTileDataProvider *tiles = MulManager->TileDataProvider();
        QVERIFY(tiles->IsWide());
        frmMain->setGeometry(0, 0, 1040, 900);
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        QPointer<TfrmNewWearableWizard> wizard = openWizard();
        QVERIFY(wizard);
        TTestSource source;
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        // An item number only newer clients have.
        const int artId = 0x4000 + 0x8123;
        source.Offer(stArt, artId, [] {
            auto *art = new TArt(nullptr, nullptr, atStatic);
            art->Graphic = picture(5, 5, Qt::red);
            return art;
        });
        dragFromSource(source, wizard->imgArt);
        QCOMPARE(wizard->lblArtID->text(), QStringLiteral("$8123"));
        wizard->cbTileArticle->setCurrentIndex(2);
        QTest::keyClicks(wizard->edTileName, QStringLiteral("axe"));
        wizard->rbWeapon->click();
        wizard->cbTileLayer->setCurrentText(QStringLiteral("Twohanded"));
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        source.Offer(stGump, 5, [] {
            auto *gump = new TGump(0, 0);
            gump->Graphic = picture(8, 9, Qt::blue);
            return gump;
        });
        dragFromSource(source, wizard->imgMaleGump);
        // The value is set directly instead of typed. With the link box never clicked, the two
        // Nexts below go through the summary to the finish page.
        wizard->edAnimID->setValue(0x3E8);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpFinish);

        // Row 1 is the tile data record. Its item is taken through the list's factory directly,
        // with no drag.
        wizard->lbFinish->setCurrentRow(1);
        TSelectedItem item;
        wizard->lbFinish->GetSelectedItem(item);
        const auto *record = dynamic_cast<const TStaticTileData *>(item.Block);
        QVERIFY(record);
        QCOMPARE(item.ID, artId);
        QCOMPARE(record->Layout, TTileDataLayout::Wide);
        QCOMPARE(record->Flags, quint64(0x00408002));
        QCOMPARE(record->Quality, 2);
        QCOMPARE(record->AnimID, 0x3E8);
        // Stored into the client's file it is one 41-byte record, upper flag bytes 0.
        const QByteArray bytes = bytesOf(*record);
        QCOMPARE(bytes.size(), TStaticTileData::WideRecordSize);
        // The flags are written as 64 bits little-endian: 0x00408002 becomes 02 80 40 00 followed
        // by four zero bytes.
        QCOMPARE(bytes.left(8), QByteArray::fromHex("0280400000000000"));
        // Stores the record through the provider, then reads it back from the file at the record's
        // computed offset to compare bytes.
        tiles->SetBlock(artId, item.Block);
        QFile file(run.TileDataPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(tiles->CalculateOffset(artId)));
        QCOMPARE(file.read(bytes.size()), bytes);
        // An item taken directly hands out copies like a drag does, so the test releases it
        // itself.
        item.Release();

        Messages().Reset();
        QTest::mouseClick(wizard->btnFinish, Qt::LeftButton);
        QTRY_VERIFY(!wizard);
    }

    void withoutFemaleGumpTheListHasThreeLines()
    {
        TRun run;
        frmMain->setGeometry(0, 0, 1040, 900);
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        QPointer<TfrmNewWearableWizard> wizard = openWizard();
        QVERIFY(wizard);
        TTestSource source;
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        source.Offer(stArt, 0x4001, [] {
            auto *art = new TArt(nullptr, nullptr, atStatic);
            art->Graphic = picture(5, 5, Qt::red);
            return art;
        });
        dragFromSource(source, wizard->imgArt);
        // 0x4001 − 0x4000 = 1.
        QCOMPARE(wizard->lblArtID->text(), QStringLiteral("$1"));
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        source.Offer(stGump, 5, [] {
            auto *gump = new TGump(0, 0);
            gump->Graphic = picture(8, 9, Qt::blue);
            return gump;
        });
        dragFromSource(source, wizard->imgMaleGump);
        // An empty female gump dropped leaves the box unchecked.
        source.Offer(stGump, 6, [] { return new TGump(0, 0); });
        dragFromSource(source, wizard->imgFemaleGump);
        QCOMPARE(source.Result, Qt::CopyAction);
        QVERIFY(!wizard->cbUseFemaleGump->isChecked());
        // Without the link box clicked, Next skips the replacement page and goes to the summary.
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSummary);
        QTest::mouseClick(wizard->btnBack, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectAnim);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpFinish);
        QCOMPARE(wizard->lbFinish->count(), 3);
        // With no female gump, the only gump line is labelled plain "Gump", and the replacement
        // group is hidden.
        QCOMPARE(wizard->lbFinish->item(2)->text(), QStringLiteral("Gump"));
        QVERIFY(wizard->gbAnimIDReplacement->isHidden());
        // No row is current yet, so the list reports type 0 and block −1.
        QCOMPARE(wizard->lbFinish->GetSelectedType(), 0);
        QCOMPARE(wizard->lbFinish->GetSelectedBlock(), -1);

        // A gump editor still open when the wizard goes keeps a copy that no longer calls back.
        QTest::mouseClick(wizard->btnBack, Qt::LeftButton);
        QTest::mouseClick(wizard->btnBack, Qt::LeftButton);
        QCOMPARE(wizard->CurrentPage(), wizard->wpSelectAnim);
        TMulBlock *edited = nullptr;
        // The editor is called during the double click, so it can be unregistered right after.
        TfrmMain::RegisterEntryEditor(stGump, [&edited](TfrmMain *, TMulBlock *block) { edited = block; });
        QTest::mouseDClick(wizard->imgMaleGump, Qt::LeftButton);
        TfrmMain::RegisterEntryEditor(stGump, nullptr);
        QVERIFY(edited);
        // The animation value was never set here, so the male gump ID is 50000 + 0.
        QCOMPARE(edited->ID, 50000);
        QVERIFY(!wizard->isEnabled());
        QVERIFY(Messages().Texts.isEmpty());
        // Closing before the last page asks for confirmation, unlike Finish, and the question is
        // recorded as a message.
        qobject_cast<QMdiSubWindow *>(wizard->parentWidget())->close();
        QTRY_VERIFY(!wizard);
        QCOMPARE(Messages().Texts, QStringList{QStringLiteral("Do you really want to cancel that wizard?")});
        // Closing the wizard cleared the copy's callback, so Changed and the release below no
        // longer reach the deleted wizard.
        QVERIFY(!edited->OnChanged);
        edited->Changed();
        ReleaseBlock(edited);
    }
};

int main(int argc, char *argv[])
{
    // The window classes are registered before the tests run so the main window's commands can
    // open them.
    TApplication app(argc, argv);
    RegisterTileDataWindows();
    TestWearableWizard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wearable_wizard.moc"
