// The new wearable wizard's layout: header, button bar and the six pages.
#include "UNewWearableWizard.h"

#include "UTileDataName.h"
#include "UTileNumberEdit.h"
#include "UWearableDropField.h"
#include "UWearableFinishList.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// The client area the wizard keeps.
constexpr int ClientWidth = 521;
// With the 42-pixel button bar and the header, this is the whole window height. The page stack
// gets what is left, because createGui gives it the only stretch.
constexpr int ClientHeight = 359;
// Matches the bar's margins: 8 above, a 25-pixel button and 9 below make 42, so the buttons fill
// the bar exactly.
constexpr int ButtonBarHeight = 42;

// Checks what the name edit may hold by asking TileDataName::IsStorable about the whole text after
// each change.
class TNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Returns Invalid rather than Intermediate, so QLineEdit refuses the keystroke or paste
    // outright instead of keeping text that could not be stored. The cursor position is not used.
    State validate(QString &input, int &) const override { return TileDataName::IsStorable(input) ? Acceptable : Invalid; }
};

// The label gets a parent, so Qt deletes it with that parent. Word wrap lets the long texts fit
// the fixed width.
QLabel *wrappedText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The welcome page's side picture: a garment on a dusk gradient.
QPixmap sidePicture()
{
    // The pixmap starts uninitialised. The fillRect below covers every pixel of it, so no stale
    // content shows.
    QPixmap pixmap(150, 250);
    QPainter p(&pixmap);
    // The gradient runs from y 0 to y 250, the pixmap's full height, so the top is exactly the
    // first colour and the bottom the second.
    QLinearGradient sky(0, 0, 0, 250);
    sky.setColorAt(0, QColor(40, 52, 92));
    sky.setColorAt(1, QColor(170, 110, 50));
    p.fillRect(pixmap.rect(), sky);
    // Antialiasing is turned on only after the flat fill, so it affects just the tunic outline and
    // the belt.
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is mirrored about x = 75. The left points 55, 30, 20, 38, 48 and 46 pair with
    // 95, 120, 130, 112, 102 and 104 on the right. It goes down the left sleeve and body, across
    // the hem at y 185, and up the right side.
    QPainterPath tunic;
    tunic.moveTo(55, 70);
    tunic.lineTo(30, 85);
    tunic.lineTo(20, 125);
    tunic.lineTo(38, 130);
    tunic.lineTo(48, 105);
    tunic.lineTo(46, 185);
    tunic.lineTo(104, 185);
    tunic.lineTo(102, 105);
    tunic.lineTo(112, 130);
    tunic.lineTo(130, 125);
    tunic.lineTo(120, 85);
    tunic.lineTo(95, 70);
    // The control point at (75, 88) dips the neckline below the shoulder line at y 70 and closes
    // the outline back at its start point.
    tunic.quadTo(75, 88, 55, 70);
    p.setPen(QPen(QColor(30, 20, 10), 2));
    p.setBrush(QColor(196, 160, 96));
    p.drawPath(tunic);
    p.setPen(QPen(QColor(120, 80, 40), 3));
    // At y 150 the body edges lie near x 47 and x 103. For example, the left edge runs from 48 at
    // y 105 to 46 at y 185, giving about 46.9. So the belt meets both sides.
    p.drawLine(47, 150, 103, 150);
    return pixmap;
}

} // namespace

// Order matters. The header must set lblTitle and lblSubtitle, and jvwNewWearable must exist
// before any page is made, because createPage parents to it and adds to it.
void TfrmNewWearableWizard::createGui()
{
    setWindowTitle(QStringLiteral("Add new Wearable"));
    // A fixed size means the window cannot be resized, so every page layout must fit 521 by 359.
    setFixedSize(ClientWidth, ClientHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createHeader());
    jvwNewWearable = new QStackedWidget(this);
    jvwNewWearable->setObjectName(QStringLiteral("jvwNewWearable"));
    // Stretch 1 on the stack alone means the header and button bar keep their natural heights and
    // the pages absorb the rest.
    layout->addWidget(jvwNewWearable, 1);
    layout->addWidget(createButtonBar());

    // The pages enter the stack in call order, so their stack indices run from 0 for the welcome
    // page to 5 for the finish page.
    createWelcomePage();
    createSelectArtPage();
    createSelectAnimPage();
    createSelectRepAnimPage();
    createSummaryPage();
    createFinishPage();
}

// The header takes the palette's Base colour as its Window colour. This sets it apart from the
// pages; autoFillBackground is needed for that colour to be painted at all.
QWidget *TfrmNewWearableWizard::createHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    header->setPalette(pal);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(2);
    lblTitle = new QLabel(header);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblSubtitle = new QLabel(header);
    lblSubtitle->setObjectName(QStringLiteral("lblSubtitle"));
    lblSubtitle->setIndent(12);
    lblSubtitle->setWordWrap(true);
    layout->addWidget(lblTitle);
    layout->addWidget(lblSubtitle);
    return header;
}

QWidget *TfrmNewWearableWizard::createButtonBar()
{
    // A QFrame with NoFrame draws no border. It only holds the fixed-height row of buttons.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("pnlButtons"));
    bar->setFrameShape(QFrame::NoFrame);
    bar->setFixedHeight(ButtonBarHeight);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 8, 8, 9);
    // The leading stretch pushes every button to the right edge.
    layout->addStretch(1);
    // The lambda captures the bar and layout pointers by value. Each call appends a fixed 75 by 25
    // button, so the order of calls below is the on-screen order.
    const auto button = [bar, layout](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, bar);
        b->setObjectName(name);
        b->setFixedSize(75, 25);
        layout->addWidget(b);
        return b;
    };
    btnBack = button(QStringLiteral("btnBack"), QStringLiteral("< &Back"));
    btnNext = button(QStringLiteral("btnNext"), QStringLiteral("&Next >"));
    btnFinish = button(QStringLiteral("btnFinish"), QStringLiteral("&Finish"));
    // The 8-pixel gap sets Cancel apart from Back, Next and Finish.
    layout->addSpacing(8);
    btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    return bar;
}

// Title and subtitle are kept as dynamic properties on the page itself, so anything holding the
// page can read them back through property().
QWidget *TfrmNewWearableWizard::createPage(const QString &name, const QString &title, const QString &subtitle)
{
    auto *page = new QWidget(jvwNewWearable);
    page->setObjectName(name);
    page->setProperty("title", title);
    page->setProperty("subtitle", subtitle);
    jvwNewWearable->addWidget(page);
    return page;
}

void TfrmNewWearableWizard::createWelcomePage()
{
    wpWelcome = createPage(QStringLiteral("wpWelcome"), QStringLiteral("Add new Wearable"),
                           QStringLiteral("Including Art, Gump, Tiledata and Animation."));
    auto *layout = new QHBoxLayout(wpWelcome);
    // Only a right margin is set, so the side picture sits flush against the top-left corner of
    // the page.
    layout->setContentsMargins(0, 0, 8, 0);
    auto *picture = new QLabel(wpWelcome);
    picture->setObjectName(QStringLiteral("imgWelcome"));
    picture->setPixmap(sidePicture());
    picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(picture);
    auto *text =
        wrappedText(QStringLiteral("This wizard will help you to create new wearables.\r\nIt will take all necessary steps to link "
                                   "art, gump and animations and also consider the necessary changes to the tiledata.\r\n\r\n"
                                   "You can ofcourse change everything afterwards and only use the produced results as template."),
                    wpWelcome);
    text->setObjectName(QStringLiteral("lblWelcome"));
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text->setContentsMargins(8, 12, 0, 0);
    layout->addWidget(text, 1);
}

void TfrmNewWearableWizard::createSelectArtPage()
{
    wpSelectArt = createPage(QStringLiteral("wpSelectArt"), QStringLiteral("Select Art"),
                             QStringLiteral("Choose the ItemID of the static to use and load the bitmap."));
    auto *layout = new QHBoxLayout(wpSelectArt);
    layout->setContentsMargins(8, 6, 8, 6);

    auto *artGroup = new QGroupBox(QStringLiteral("Static Art tile"), wpSelectArt);
    artGroup->setObjectName(QStringLiteral("gbStaticArt"));
    auto *artLayout = new QVBoxLayout(artGroup);
    // Disabling the hint only greys it out. It is a passive instruction, not a control.
    auto *hint = wrappedText(QStringLiteral("Simply drag and drop the desired tile.\r\nDouble click to edit."), artGroup);
    hint->setEnabled(false);
    artLayout->addWidget(hint);
    imgArt = new TWearableDropField(QStringLiteral("imgArt"), artGroup);
    // The ID label is made without a parent and handed to SetCornerWidget below. It shows white on
    // black, so it stays readable over the art.
    lblArtID = new QLabel(QStringLiteral("$0"));
    lblArtID->setObjectName(QStringLiteral("lblArtID"));
    lblArtID->setAutoFillBackground(true);
    QPalette pal = lblArtID->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    lblArtID->setPalette(pal);
    lblArtID->setContentsMargins(2, 0, 2, 0);
    imgArt->SetCornerWidget(lblArtID);
    artLayout->addWidget(imgArt, 1);
    // The fixed 200-pixel width leaves the remaining width to the Tiledata group, which is added
    // with stretch 1.
    artGroup->setFixedWidth(200);
    layout->addWidget(artGroup);

    auto *tileGroup = new QGroupBox(QStringLiteral("Tiledata"), wpSelectArt);
    tileGroup->setObjectName(QStringLiteral("gbTiledata"));
    auto *form = new QFormLayout(tileGroup);
    auto *nameRow = new QHBoxLayout;
    cbTileArticle = new QComboBox(tileGroup);
    cbTileArticle->setObjectName(QStringLiteral("cbTileArticle"));
    // The first entry is empty, meaning no article. The other two end in a space, so the article
    // can sit directly before the name.
    cbTileArticle->addItems({QString(), QStringLiteral("A "), QStringLiteral("An ")});
    cbTileArticle->setToolTip(QStringLiteral("The article to display."));
    cbTileArticle->setFixedWidth(55);
    edTileName = new QLineEdit(tileGroup);
    edTileName->setObjectName(QStringLiteral("edTileName"));
    // Two limits work together. The length cap bounds how many characters may be typed, and the
    // validator bounds which text is allowed.
    edTileName->setMaxLength(TileDataName::MaxLength);
    edTileName->setValidator(new TNameValidator(edTileName));
    edTileName->setToolTip(QStringLiteral("The name to display (preceded by article)"));
    nameRow->addWidget(cbTileArticle);
    nameRow->addWidget(edTileName, 1);
    form->addRow(QStringLiteral("Name:"), nameRow);

    // Both radio buttons share typeGroup as their parent, which makes them exclusive. With Armor
    // checked at the start, exactly one type is always chosen.
    auto *typeGroup = new QGroupBox(QStringLiteral("Type"), tileGroup);
    typeGroup->setObjectName(QStringLiteral("rgTileType"));
    auto *typeLayout = new QHBoxLayout(typeGroup);
    rbArmor = new QRadioButton(QStringLiteral("Armor"), typeGroup);
    rbArmor->setObjectName(QStringLiteral("rbArmor"));
    rbWeapon = new QRadioButton(QStringLiteral("Weapon"), typeGroup);
    rbWeapon->setObjectName(QStringLiteral("rbWeapon"));
    rbArmor->setChecked(true);
    typeLayout->addWidget(rbArmor);
    typeLayout->addWidget(rbWeapon);
    form->addRow(typeGroup);

    cbTileLayer = new QComboBox(tileGroup);
    cbTileLayer->setObjectName(QStringLiteral("cbTileLayer"));
    cbTileLayer->setToolTip(QStringLiteral("The layer to draw the gump on."));
    // Each entry shows the layer's Latin-1 text and carries its Number as item data. The number
    // can therefore be read back separately from the list position.
    for (const Wearable::TLayer &layer : Wearable::Layers())
        cbTileLayer->addItem(QString::fromLatin1(layer.Text), layer.Number);
    // DefaultLayerIndex is used as a position in Layers(), and so in the combo box, not as a layer
    // Number.
    cbTileLayer->setCurrentIndex(Wearable::DefaultLayerIndex());
    form->addRow(QStringLiteral("Layer:"), cbTileLayer);
    layout->addWidget(tileGroup, 1);
}

void TfrmNewWearableWizard::createSelectAnimPage()
{
    wpSelectAnim = createPage(QStringLiteral("wpSelectAnim"), QStringLiteral("Select Animation and Gump(s)"),
                              QStringLiteral("Choose the animation to use and load gumps where necessary.\r\nDoubleclick a gump to edit."));
    auto *layout = new QVBoxLayout(wpSelectAnim);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(wrappedText(QStringLiteral("Animations and Gumps are linked through their ID. The gump for male bodies will be "
                                                 "calculated from the AnimID + 50000. The one for females from AnimID + 60000.\r\n\r\n"
                                                 "You can, however, explicitly specify that you want to link the gumps to another AnimID."),
                                  wpSelectAnim));
    auto *row = new QHBoxLayout;
    // Captions above their boxes keep the column narrow, so the gump fields get the room.
    auto *leftPanel = new QWidget(wpSelectAnim);
    // A fixed horizontal policy keeps the left column at its natural width, so the row's spare
    // width goes to the two gump groups.
    leftPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    // Each box is 70 pixels wide. With sideBySide its caption goes on the same line, followed by a
    // stretch; otherwise the caption sits above the box.
    const auto captioned = [leftPanel, left](const QString &caption, QWidget *box, bool sideBySide) {
        auto *label = new QLabel(caption, leftPanel);
        label->setBuddy(box);
        box->setFixedWidth(70);
        if (!sideBySide) {
            left->addWidget(label);
            left->addWidget(box);
            return;
        }
        auto *line = new QHBoxLayout;
        line->addWidget(label);
        line->addWidget(box);
        line->addStretch(1);
        left->addLayout(line);
    };
    edAnimID = new TTileNumberEdit(QStringLiteral("edAnimID"), Wearable::MaxAnimID, true, leftPanel);
    captioned(QStringLiteral("Animation ID:"), edAnimID, true);
    // With AnimID 0, the rule in the page text gives 50000 and 60000. In the $-hex notation used
    // here, these are $C350 and $EA60.
    edAnimMaleGumpID = new QLineEdit(QStringLiteral("$C350"), leftPanel);
    edAnimMaleGumpID->setObjectName(QStringLiteral("edAnimMaleGumpID"));
    edAnimFemaleGumpID = new QLineEdit(QStringLiteral("$EA60"), leftPanel);
    edAnimFemaleGumpID->setObjectName(QStringLiteral("edAnimFemaleGumpID"));
    // Both gump IDs are derived from the animation ID, so they are shown read-only rather than
    // typed in.
    for (QLineEdit *e : {edAnimMaleGumpID, edAnimFemaleGumpID})
        e->setReadOnly(true);
    left->addSpacing(4);
    captioned(QStringLiteral("Resulting GumpID for male:"), edAnimMaleGumpID, false);
    captioned(QStringLiteral("Resulting GumpID for female:"), edAnimFemaleGumpID, false);
    left->addSpacing(6);
    cbAnimIDLink = new QCheckBox(QStringLiteral("Link to another AnimID"), leftPanel);
    cbAnimIDLink->setObjectName(QStringLiteral("cbAnimIDLink"));
    left->addWidget(cbAnimIDLink);
    // AlignTop keeps the left column at the top when the gump groups are taller.
    row->addWidget(leftPanel, 0, Qt::AlignTop);

    // The field parameter is a reference to a member pointer. Each call therefore both returns the
    // group and sets imgMaleGump or imgFemaleGump.
    const auto gumpGroup = [this](const QString &name, const QString &caption, TWearableDropField *&field, const QString &fieldName) {
        auto *group = new QGroupBox(caption, wpSelectAnim);
        group->setObjectName(name);
        auto *l = new QVBoxLayout(group);
        l->setContentsMargins(4, 4, 4, 4);
        field = new TWearableDropField(fieldName, group);
        l->addWidget(field);
        return group;
    };
    row->addWidget(gumpGroup(QStringLiteral("gbMaleGump"), QStringLiteral("Male Gump"), imgMaleGump, QStringLiteral("imgMaleGump")), 1);
    QGroupBox *female =
        gumpGroup(QStringLiteral("gbFemaleGump"), QStringLiteral("Female Gump (optional)"), imgFemaleGump, QStringLiteral("imgFemaleGump"));
    // The check box is parented to the female group but shown as the corner widget of the female
    // drop field.
    cbUseFemaleGump = new QCheckBox(female);
    cbUseFemaleGump->setObjectName(QStringLiteral("cbUseFemaleGump"));
    cbUseFemaleGump->setToolTip(QStringLiteral("Use a seperate Gump for females"));
    imgFemaleGump->SetCornerWidget(cbUseFemaleGump);
    // Both gump groups have stretch 1, so they share the width left of the fixed column equally.
    row->addWidget(female, 1);
    layout->addLayout(row, 1);
}

void TfrmNewWearableWizard::createSelectRepAnimPage()
{
    wpSelectRepAnim = createPage(
        QStringLiteral("wpSelectRepAnim"), QStringLiteral("Select Replacement Animation"),
        QStringLiteral("Choose the animation to link you gumps to. You can do this by providing the direct ID, a Gump or a Tiledata."));
    auto *layout = new QVBoxLayout(wpSelectRepAnim);
    layout->setContentsMargins(8, 6, 8, 6);
    auto *idGroup = new QGroupBox(QStringLiteral("Animation ID"), wpSelectRepAnim);
    idGroup->setObjectName(QStringLiteral("gbRepAnimID"));
    auto *idLayout = new QHBoxLayout(idGroup);
    // The same MaxAnimID limit as edAnimID applies here.
    edRepAnimID = new TTileNumberEdit(QStringLiteral("edRepAnimID"), Wearable::MaxAnimID, true, idGroup);
    // Its 70-pixel width matches the ID boxes on the animation page.
    edRepAnimID->setFixedWidth(70);
    idLayout->addWidget(edRepAnimID);
    idLayout->addStretch(1);
    layout->addWidget(idGroup);

    auto *dropGroup = new QGroupBox(wpSelectRepAnim);
    dropGroup->setObjectName(QStringLiteral("gbRepAnimDrop"));
    auto *dropLayout = new QVBoxLayout(dropGroup);
    dropLayout->addWidget(
        wrappedText(QStringLiteral("Drop either a Gump or a Tiledata into the field below to automatically guess the "
                                   "AnimID.\r\nValid are only Gumps between $C350 and $EA5F. Landtiledata is not allowed."),
                    dropGroup));
    shpRepAnim = new TWearableDropField(QStringLiteral("shpRepAnim"), dropGroup);
    dropLayout->addWidget(shpRepAnim, 1);
    layout->addWidget(dropGroup, 1);
}

void TfrmNewWearableWizard::createSummaryPage()
{
    wpSummary = createPage(QStringLiteral("wpSummary"), QStringLiteral("Summary"),
                           QStringLiteral("This page gives a short look into what was and will be done."));
    auto *layout = new QVBoxLayout(wpSummary);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setVerticalSpacing(1);
    // The value labels start empty and bold, so the filled-in answers stand out from their
    // captions.
    const auto value = [this](const QString &name) {
        auto *label = new QLabel(wpSummary);
        label->setObjectName(name);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        return label;
    };
    lblSummaryArt = value(QStringLiteral("lblSummaryArt"));
    lblSummaryName = value(QStringLiteral("lblSummaryName"));
    lblSummaryType = value(QStringLiteral("lblSummaryType"));
    lblSummaryLayer = value(QStringLiteral("lblSummaryLayer"));
    lblSummaryAnim = value(QStringLiteral("lblSummaryAnim"));
    lblSummaryGump = value(QStringLiteral("lblSummaryGump"));
    form->addRow(QStringLiteral("You are editing the art tile:"), lblSummaryArt);
    form->addRow(QStringLiteral("The item will be named:"), lblSummaryName);
    form->addRow(QStringLiteral("It is of type:"), lblSummaryType);
    form->addRow(QStringLiteral("... and will be drawn on the layer:"), lblSummaryLayer);
    form->addRow(QStringLiteral("You will use the animation:"), lblSummaryAnim);
    form->addRow(QStringLiteral("Therefore the following Gump is chosen:"), lblSummaryGump);
    layout->addLayout(form);
    lblSummaryFemale = new QLabel(QStringLiteral("You will use a seperate Gump for females."), wpSummary);
    lblSummaryFemale->setObjectName(QStringLiteral("lblSummaryFemale"));
    layout->addWidget(lblSummaryFemale);

    auto *pictures = new QHBoxLayout;
    // Each picture group is added to the row with stretch 1, so art, male gump and female gump get
    // equal thirds.
    const auto group = [this, pictures](const QString &name, const QString &caption, TWearableDropField *&field, const QString &fieldName) {
        auto *box = new QGroupBox(caption, wpSummary);
        box->setObjectName(name);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(4, 2, 4, 4);
        field = new TWearableDropField(fieldName, box);
        // The summary fields only display pieces, so dropping onto them is switched off.
        field->setAcceptDrops(false);
        l->addWidget(field);
        pictures->addWidget(box, 1);
        return box;
    };
    group(QStringLiteral("gbSummaryArt"), QStringLiteral("Art"), imgSummaryArt, QStringLiteral("imgSummaryArt"));
    // Only the male and female groups are kept as members. The art group is reached only through
    // imgSummaryArt.
    gbSummaryMale = group(QStringLiteral("gbSummaryMale"), QStringLiteral("Gump"), imgSummaryMale, QStringLiteral("imgSummaryMale"));
    gbSummaryFemale =
        group(QStringLiteral("gbSummaryFemale"), QStringLiteral("Gump (Female)"), imgSummaryFemale, QStringLiteral("imgSummaryFemale"));
    layout->addLayout(pictures, 1);
}

void TfrmNewWearableWizard::createFinishPage()
{
    wpFinish = createPage(QStringLiteral("wpFinish"), QStringLiteral("Finish"),
                          QStringLiteral("This page helps you to walk the final steps in creating your new wearable."));
    auto *layout = new QHBoxLayout(wpFinish);
    layout->setContentsMargins(8, 6, 8, 6);
    auto *listGroup = new QGroupBox(wpFinish);
    listGroup->setObjectName(QStringLiteral("gbFinishList"));
    auto *listLayout = new QVBoxLayout(listGroup);
    listLayout->addWidget(
        wrappedText(QStringLiteral("The following list contains all items that need to be changed within the "
                                   "mul-files. Simply drag and drop them to the target (for example the verdata editor)."),
                    listGroup));
    // The finish list is built over m_pieces, the pieces this wizard owns, so it lists what the
    // earlier pages collected.
    lbFinish = new TWearableFinishList(m_pieces, listGroup);
    listLayout->addWidget(lbFinish, 1);
    layout->addWidget(listGroup, 1);

    gbAnimIDReplacement = new QGroupBox(QStringLiteral("AnimID Replacement"), wpFinish);
    gbAnimIDReplacement->setObjectName(QStringLiteral("gbAnimIDReplacement"));
    auto *replacement = new QVBoxLayout(gbAnimIDReplacement);
    // The span and the &quot; entities render only because the text format is set to RichText
    // below. Otherwise they could show as literal text.
    auto *text = wrappedText(QStringLiteral("You have chosen to replace the AnimID with another one. That required you to add the "
                                            "following line to the <span style=\"color:red\">&quot;body.def&quot;</span> file."),
                             gbAnimIDReplacement);
    text->setTextFormat(Qt::RichText);
    text->setObjectName(QStringLiteral("lblAnimIDReplacement"));
    replacement->addWidget(text);
    mmoFinish = new QPlainTextEdit(gbAnimIDReplacement);
    mmoFinish->setObjectName(QStringLiteral("mmoFinish"));
    // The memo is read-only because its line is meant to be copied into body.def, not edited here.
    mmoFinish->setReadOnly(true);
    replacement->addWidget(mmoFinish, 1);
    layout->addWidget(gbAnimIDReplacement, 1);
}
