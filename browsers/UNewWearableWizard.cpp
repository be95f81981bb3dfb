// The new wearable wizard: page steps, drops, image editing and the final pieces.
#include "UNewWearableWizard.h"

#include "UApplication.h"
#include "UFieldUndo.h"
#include "UMain.h"
#include "UMulManager.h"
#include "UTileDataLinkLabel.h"
#include "UTileDataProvider.h"
#include "UTileNumberEdit.h"
#include "UUndoStack.h"
#include "UWearableDropField.h"
#include "UWearableFinishList.h"
#include "UWindowing.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <tuple>

using namespace Wearable;

// Wires the buttons to page stepping. Each drop field gets an acceptor that filters what may be
// dropped on it and a handler that takes the drop. The male and female gump fields share one loop
// and differ only in the female flag they pass on.
TfrmNewWearableWizard::TfrmNewWearableWizard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmNewWearableWizard"));
    createGui();

    connect(btnBack, &QPushButton::clicked, this, &TfrmNewWearableWizard::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmNewWearableWizard::btnNextClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmNewWearableWizard::jvwNewWearableFinishButtonClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmNewWearableWizard::jvwNewWearableCancelButtonClick);

    imgArt->SetAcceptor([](ITileFactory *f) { return AcceptsArt(f->GetSelectedType(), f->GetSelectedBlock()); });
    imgArt->SetDropHandler([this](ITileFactory *f) { imgArtDragDrop(f); });
    connect(imgArt, &TWearableDropField::DoubleClicked, this, &TfrmNewWearableWizard::imgArtDblClick);
    for (bool female : {false, true}) {
        TWearableDropField *field = female ? imgFemaleGump : imgMaleGump;
        field->SetAcceptor([](ITileFactory *f) { return AcceptsGump(f->GetSelectedType()); });
        field->SetDropHandler([this, female](ITileFactory *f) { gumpDragDrop(female, f); });
        connect(field, &TWearableDropField::DoubleClicked, this, [this, female] { gumpDblClick(female); });
    }
    shpRepAnim->SetAcceptor([](ITileFactory *f) { return AcceptsReplacement(f->GetSelectedType(), f->GetSelectedBlock()); });
    shpRepAnim->SetDropHandler([this](ITileFactory *f) { shpRepAnimDragDrop(f); });
    connect(cbUseFemaleGump, &QCheckBox::toggled, this, &TfrmNewWearableWizard::updateFemaleCheck);
    connect(edAnimID, &QSpinBox::valueChanged, this, &TfrmNewWearableWizard::edAnimIDValueChanged);
    connect(edRepAnimID, &QSpinBox::valueChanged, this, &TfrmNewWearableWizard::edAnimIDValueChanged);

    // The undo stack belongs to the wizard. Each watched control records its changes under the
    // caption given here.
    UndoStack = new TUndoStack(this);
    std::tie(mniUndo, mniRedo) = Windowing::AddUndoActions(this, UndoStack, QStringLiteral("mni"));
    // The female gump box is left out: it follows the dropped gumps, and an
    // undo of it alone would disagree with the picture held.
    auto *fields = new TFieldUndo(UndoStack, this);
    fields->Watch(edTileName, QStringLiteral("Tile Name"));
    fields->Watch(edAnimID, QStringLiteral("Anim ID"));
    fields->Watch(edRepAnimID, QStringLiteral("Replacement Anim ID"));
    fields->Watch(cbAnimIDLink, QStringLiteral("Anim ID Link"));
    fields->Watch(cbTileArticle, QStringLiteral("Article"));
    fields->Watch(rbArmor, rbWeapon, QStringLiteral("Type"));
    fields->Watch(cbTileLayer, QStringLiteral("Layer"));

    // Starting through showPage also sets the header and the button states for the welcome page.
    showPage(wpWelcome);
}

TfrmNewWearableWizard::~TfrmNewWearableWizard()
{
    // An image editor still open keeps its copy; it must not call back into
    // a wizard that is gone, and frees the copy itself.
    if (m_editCopy) {
        m_editCopy->OnChanged = {};
        m_editCopy->OnFinished = TMulBlockEvent(nullptr, nullptr, [](TMulBlock *copy) { delete copy; });
    }
}

// The window opens at the smallest size its layout allows.
QSize TfrmNewWearableWizard::sizeHint() const
{
    return minimumSize();
}

QWidget *TfrmNewWearableWizard::CurrentPage() const
{
    return jvwNewWearable->currentWidget();
}

// Every page change passes through here. It copies the page's title and subtitle properties into
// the header. Back is off only on the welcome page. Next and Cancel are hidden, and Finish
// enabled, only on the finish page. The summary and finish pages are refilled from the current
// inputs each time they are entered.
void TfrmNewWearableWizard::showPage(QWidget *page)
{
    jvwNewWearable->setCurrentWidget(page);
    lblTitle->setText(page->property("title").toString());
    lblSubtitle->setText(page->property("subtitle").toString());
    const bool last = page == wpFinish;
    btnBack->setEnabled(page != wpWelcome);
    btnNext->setVisible(!last);
    btnCancel->setVisible(!last);
    btnFinish->setEnabled(last);
    if (page == wpSummary)
        wpSummaryPage();
    else if (page == wpFinish)
        wpFinishPage();
}

// A null next page keeps the wizard where it is. The art and animation checks return null after
// warning about a missing piece. The replacement page is reached only while the link box is
// checked.
void TfrmNewWearableWizard::btnNextClick()
{
    QWidget *page = CurrentPage();
    QWidget *next = nullptr;
    if (page == wpWelcome)
        next = wpSelectArt;
    else if (page == wpSelectArt)
        next = wpSelectArtNextButtonClick() ? wpSelectAnim : nullptr;
    else if (page == wpSelectAnim)
        next = wpSelectAnimNextPage();
    else if (page == wpSelectRepAnim)
        next = wpSummary;
    else if (page == wpSummary)
        next = wpFinish;
    if (next)
        showPage(next);
}

// Mirrors Next. From the summary it goes back past the replacement page unless the link box is
// checked now.
void TfrmNewWearableWizard::btnBackClick()
{
    QWidget *page = CurrentPage();
    QWidget *previous = nullptr;
    if (page == wpSelectArt)
        previous = wpWelcome;
    else if (page == wpSelectAnim)
        previous = wpSelectArt;
    else if (page == wpSelectRepAnim)
        previous = wpSelectAnim;
    else if (page == wpSummary)
        previous = cbAnimIDLink->isChecked() ? wpSelectRepAnim : wpSelectAnim;
    else if (page == wpFinish)
        previous = wpSummary;
    if (previous)
        showPage(previous);
}

bool TfrmNewWearableWizard::wpSelectArtNextButtonClick()
{
    if (m_pieces.HasArt())
        return true;
    Windowing::ShowWarning(this, QStringLiteral("Please select an art tile first!"));
    return false;
}

QWidget *TfrmNewWearableWizard::wpSelectAnimNextPage()
{
    if (TWearablePieces::HasPicture(m_pieces.MaleGump()))
        return cbAnimIDLink->isChecked() ? wpSelectRepAnim : wpSummary;
    Windowing::ShowWarning(this, QStringLiteral("You must load a gump first!"));
    return nullptr;
}

// Finish and Cancel do the same thing. By the time the finish page shows, wpFinishPage has already
// built the pieces.
void TfrmNewWearableWizard::jvwNewWearableFinishButtonClick()
{
    CloseTileDataWindow(this);
}

void TfrmNewWearableWizard::jvwNewWearableCancelButtonClick()
{
    CloseTileDataWindow(this);
}

// Asks for confirmation everywhere except on the finish page. Declining ignores the event, so the
// window stays open.
void TfrmNewWearableWizard::closeEvent(QCloseEvent *event)
{
    if (CurrentPage() != wpFinish && !Windowing::AskYesNo(this, QStringLiteral("Do you really want to cancel that wizard?"))) {
        event->ignore();
        return;
    }
    event->accept();
}

// ---- drops

void TfrmNewWearableWizard::imgArtDragDrop(ITileFactory *factory)
{
    // The item is released on both paths: before rethrowing on error, and after TakeArt otherwise.
    // Either way it is released exactly once.
    TSelectedItem item;
    try {
        factory->GetSelectedItem(item);
        m_pieces.TakeArt(item);
    } catch (...) {
        item.Release();
        throw;
    }
    item.Release();
    lblArtID->setText(ItemNumberText(m_pieces.ArtID()));
    showPictures();
}

// Same release pattern as the art drop. After a female drop, the female box follows whether a
// female picture is now held.
void TfrmNewWearableWizard::gumpDragDrop(bool female, ITileFactory *factory)
{
    TSelectedItem item;
    try {
        factory->GetSelectedItem(item);
        m_pieces.TakeGump(female, item);
    } catch (...) {
        item.Release();
        throw;
    }
    item.Release();
    showPictures();
    if (female)
        cbUseFemaleGump->setChecked(TWearablePieces::HasPicture(m_pieces.FemaleGump()));
}

// The box cannot be checked by hand while no female picture is held; it unchecks itself at once.
void TfrmNewWearableWizard::updateFemaleCheck()
{
    if (cbUseFemaleGump->isChecked() && !TWearablePieces::HasPicture(m_pieces.FemaleGump()))
        cbUseFemaleGump->setChecked(false);
}

// A tile data drop takes the animation ID from the record, but only if the block is a static tile
// record. Any other drop maps the gump number to an animation through AnimIDOfGump. If the tile
// data block is not static, anim stays -1, and the range check below reports it as "(none)".
void TfrmNewWearableWizard::shpRepAnimDragDrop(ITileFactory *factory)
{
    int anim = -1;
    QString source;
    if (factory->GetSelectedType() == stTileData) {
        TSelectedItem item;
        try {
            factory->GetSelectedItem(item);
        } catch (...) {
            item.Release();
            throw;
        }
        if (const auto *record = dynamic_cast<const TStaticTileData *>(item.Block))
            anim = record->AnimID;
        source = QStringLiteral("Tiledata ") + HexText(item.ID);
        item.Release();
    } else {
        const int gump = factory->GetSelectedBlock();
        anim = AnimIDOfGump(gump);
        source = QStringLiteral("Gump ") + HexText(gump);
    }
    // The box holds 0..$FFF only; a value it would cut must not pass silently.
    if (!IsAnimID(anim)) {
        Windowing::ShowWarning(this, QStringLiteral("%1 links to the animation %2, which lies outside $0..%3.")
                                         .arg(source, anim < 0 ? QStringLiteral("(none)") : HexText(anim), HexText(MaxAnimID)));
        return;
    }
    edRepAnimID->setValue(anim);
}

// The gump numbers shown are the animation ID plus the male base and plus the female base.
// gumpDblClick and the summary compute the same sums.
void TfrmNewWearableWizard::edAnimIDValueChanged()
{
    edAnimMaleGumpID->setText(HexText(edAnimID->value() + MaleGumpBase));
    edAnimFemaleGumpID->setText(HexText(edAnimID->value() + FemaleGumpBase));
}

// Redraws all three drop fields from the pieces. Without art, the art field is given a null image.
void TfrmNewWearableWizard::showPictures()
{
    imgArt->SetPicture(m_pieces.HasArt() ? m_pieces.Art()->Graphic : QImage());
    imgMaleGump->SetPicture(m_pieces.MaleGump().Graphic);
    imgFemaleGump->SetPicture(m_pieces.FemaleGump().Graphic);
}

// ---- image editors

void TfrmNewWearableWizard::imgArtDblClick()
{
    if (m_pieces.HasArt())
        openImageEditor(stArt, *m_pieces.Art(), m_pieces.ArtID());
}

// The editor is given the gump's future ID, the current Anim ID plus the male or female base,
// rather than the number it was dropped from.
void TfrmNewWearableWizard::gumpDblClick(bool female)
{
    const int id = edAnimID->value() + (female ? FemaleGumpBase : MaleGumpBase);
    openImageEditor(stGump, female ? m_pieces.FemaleGump() : m_pieces.MaleGump(), id);
}

// Only one editor at a time: while m_editCopy is set, further double-clicks do nothing. The editor
// works on a clone. imageEditorChanged copies its picture back into the piece, and
// imageEditorFinished deletes the clone and re-enables the wizard.
void TfrmNewWearableWizard::openImageEditor(int nodeType, TMulBlock &piece, int id)
{
    const TfrmMain::TEntryEditorFactory *editor = TfrmMain::EntryEditor(nodeType);
    if (!editor || !frmMain || m_editCopy)
        return;
    TMulBlock *copy = piece.Clone();
    copy->ID = id;
    copy->OnChanged = TMulBlockEvent(this, &TfrmNewWearableWizard::imageEditorChanged);
    copy->OnFinished = TMulBlockEvent(this, &TfrmNewWearableWizard::imageEditorFinished);
    m_editCopy = copy;
    m_editTarget = &piece;

    QMdiArea *area = frmMain->mdiClient;
    // Comparing with this list after the call picks out the sub-windows the factory added.
    const QList<QMdiSubWindow *> before = area->subWindowList();
    // The editor acts as a modal dialog of the wizard: the wizard takes no
    // input until the editor is gone.
    setEnabled(false);
    try {
        (*editor)(frmMain, copy);
    } catch (...) {
        // Finishes the copy here only if the factory did not already finish it. This also frees
        // the copy and re-enables the wizard.
        if (m_editCopy == copy)
            imageEditorFinished(copy);
        TApplication::ShowCurrentException();
        return;
    }
    // Centres each new sub-window on the wizard's own frame, clamped so its top-left does not go
    // past the area's top or left edge. If the wizard is not in a sub-window, nothing is moved.
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (before.contains(sub) || !frame)
            continue;
        QRect placed = sub->geometry();
        placed.moveCenter(frame->geometry().center());
        sub->move(placed.topLeft().x() < 0 ? 0 : placed.left(), placed.top() < 0 ? 0 : placed.top());
        area->setActiveSubWindow(sub);
    }
}

// Notices from any block other than the current copy are ignored. Only the picture is copied back;
// the piece keeps its own ID and other fields. The static casts rely on the target being the same
// kind as the clone made from it.
void TfrmNewWearableWizard::imageEditorChanged(TMulBlock *copy)
{
    if (copy != m_editCopy || !m_editTarget)
        return;
    if (auto *art = dynamic_cast<TArt *>(copy))
        static_cast<TArt *>(m_editTarget)->Graphic = art->Graphic;
    else if (auto *gump = dynamic_cast<TGump *>(copy))
        static_cast<TGump *>(m_editTarget)->Graphic = gump->Graphic;
    showPictures();
}

void TfrmNewWearableWizard::imageEditorFinished(TMulBlock *copy)
{
    // This must be worked out before the target is cleared below. The block passed in is deleted
    // even if it is not the current copy.
    const bool female = m_editTarget == &m_pieces.FemaleGump();
    if (copy == m_editCopy) {
        m_editCopy = nullptr;
        m_editTarget = nullptr;
    }
    delete copy;
    setEnabled(true);
    showPictures();
    if (female)
        cbUseFemaleGump->setChecked(TWearablePieces::HasPicture(m_pieces.FemaleGump()));
}

// ---- summary and finish

TWearableChoice TfrmNewWearableWizard::choice() const
{
    // Article index 1 gives A, 2 gives An, and any other index gives none. The layout keeps its
    // default when no tile data provider is loaded.
    TWearableChoice c;
    const int article = cbTileArticle->currentIndex();
    c.Article = article == 1 ? TArticle::A : article == 2 ? TArticle::An : TArticle::None;
    c.Name = edTileName->text();
    c.Kind = rbWeapon->isChecked() ? TKind::Weapon : TKind::Armor;
    c.Layer = cbTileLayer->currentData().toInt();
    c.AnimID = edAnimID->value();
    c.UseFemaleGump = cbUseFemaleGump->isChecked();
    // The record is made for the client's tile data file as it is loaded now.
    if (MulManager && MulManager->TileDataProvider())
        c.TileDataLayout = MulManager->TileDataProvider()->Layout();
    return c;
}

// The gump shown is the male one. The animation shown is the replacement when the link box is
// checked, otherwise the wizard's own ID. Pictures come from the drop fields.
void TfrmNewWearableWizard::wpSummaryPage()
{
    const TWearableChoice c = choice();
    lblSummaryArt->setText(ItemNumberText(m_pieces.ArtID()));
    lblSummaryName->setText(ArticleText(c.Article) + c.Name);
    lblSummaryType->setText(KindText(c.Kind));
    lblSummaryLayer->setText(cbTileLayer->currentText());
    lblSummaryGump->setText(HexText(c.AnimID + MaleGumpBase));
    lblSummaryAnim->setText(HexText(cbAnimIDLink->isChecked() ? edRepAnimID->value() : c.AnimID));
    lblSummaryFemale->setVisible(c.UseFemaleGump);
    gbSummaryFemale->setVisible(c.UseFemaleGump);
    gbSummaryMale->setTitle(c.UseFemaleGump ? QStringLiteral("Gump (male)") : QStringLiteral("Gump"));
    imgSummaryArt->SetPicture(imgArt->Picture());
    imgSummaryMale->SetPicture(imgMaleGump->Picture());
    imgSummaryFemale->SetPicture(imgFemaleGump->Picture());
}

// Builds the pieces from the current choice each time the finish page is shown, so going back and
// forward rebuilds them, and the list is refilled from the result. The body definition line
// appears only when a replacement is linked.
void TfrmNewWearableWizard::wpFinishPage()
{
    m_pieces.Build(choice());
    lbFinish->Refill();
    const bool linked = cbAnimIDLink->isChecked();
    gbAnimIDReplacement->setVisible(linked);
    mmoFinish->setPlainText(linked ? BodyDefLine(edAnimID->value(), edRepAnimID->value()) : QString());
}
