// The Hues window.
#include "UHueEditor.h"

#include "UArt.h"
#include "UArtProvider.h"
#include "UGraphicHelper.h"
#include "UGump.h"
#include "UGumpProvider.h"
#include "UHueEdit.h"
#include "UHueProvider.h"
#include "UHueStrip.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "UPictureExport.h"
#include "USelectedItem.h"
#include "UWholeFile.h"
#include "UWindowing.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each of a hue's 32 colours takes 14 pixels. Cell i starts at x = 1 + 14·i and is 13 wide,
// leaving a one-pixel gap, so cell 31 starts at 435.
constexpr int CellWidth = 14;

// Null while there is no MulManager; fillList then shows the problem label instead of hues.
THueProvider *hues()
{
    return MulManager ? MulManager->HueProvider() : nullptr;
}

// Draws a list row: the hue's strip, then its number and name.
class THueStripDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fills the row itself with the selection or base colour, so the default item drawing is not
    // used at all.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QRect r = option.rect;
        painter->fillRect(r, option.state & QStyle::State_Selected ? option.palette.highlight() : option.palette.base());
        if (THueProvider *p = hues()) {
            // The item's ID is checked against HueCount before GetHue, so a row the provider no
            // longer has draws only its text.
            const int id = index.data(Qt::UserRole).toInt();
            if (const THue *hue = id >= 0 && id < p->HueCount() ? p->GetHue(id) : nullptr)
                DrawHueStrip(painter, QRect(r.left() + 2, r.top() + 1, 64, r.height() - 2), *hue);
        }
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color() : option.palette.text().color());
        // Text starts 70 pixels in: 2 of margin, the 64-pixel strip and 4 of space.
        painter->drawText(r.adjusted(70, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Rows are 18 pixels high whatever the font. The width is the strip's 70 pixels plus the
        // text plus 4.
        return {70 + option.fontMetrics.horizontalAdvance(index.data().toString()) + 4, 18};
    }
};

// An empty image gives an empty pixmap, which clears the label.
QPixmap previewPixmap(const QImage &graphic)
{
    if (graphic.isNull())
        return {};
    QImage rgb = GraphicHelper::ToRGB888(graphic);
    // Small pictures are shown twice as large so single pixels can be told apart.
    if (rgb.width() <= 128 && rgb.height() <= 128)
        rgb = rgb.scaled(rgb.size() * 2);
    return QPixmap::fromImage(rgb);
}

} // namespace

// ---- THueColorStrip

THueColorStrip::THueColorStrip(QWidget *parent)
    : QWidget(parent)
{
    // Click focus only: the strip takes focus from the mouse but not from tabbing.
    setMinimumSize(sizeHint());
    setFocusPolicy(Qt::ClickFocus);
}

void THueColorStrip::SetHue(const THue *hue)
{
    // Only the pointer is kept, and every paint reads through it, so the hue must stay alive while
    // it is set. TfrmHues passes its own edit copy.
    m_hue = hue;
    update();
}

void THueColorStrip::SetCurrent(int index, bool extend)
{
    // Out-of-range indexes are pulled to the nearest end, 0 or 31.
    index = std::clamp(index, 0, 31);
    // A shift-click moves only the far end. With current 4, shift-clicking 10 marks 4 to 10 and
    // keeps 4 current. A plain click sets both ends to the clicked cell.
    if (extend) {
        m_rangeEnd = index;
    } else {
        m_current = index;
        m_rangeEnd = index;
    }
    update();
    // Also emitted for a shift-click, with the unchanged current index, so the colour field keeps
    // showing the current colour.
    emit currentChanged(m_current);
}

void THueColorStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_hue)
        return;
    // The ends are ordered first, so a range picked right to left frames the same cells.
    const int lo = std::min(m_current, m_rangeEnd), hi = std::max(m_current, m_rangeEnd);
    for (int i = 0; i < 32; ++i) {
        const QRect cell(1 + i * CellWidth, 4, CellWidth - 1, height() - 8);
        p.fillRect(cell, QColor(RGBToQRgb(Color15ToRGB(m_hue->Colors[size_t(i)]))));
        if (i >= lo && i <= hi) {
            p.setPen(QPen(palette().highlight().color(), i == m_current ? 3 : 1));
            // The frame reaches around the cell, 3 pixels above it and 2 below. The current cell's
            // pen is 3 wide; the rest of the range uses 1.
            p.drawRect(cell.adjusted(-1, -3, 0, 2));
        }
    }
}

void THueColorStrip::mousePressEvent(QMouseEvent *event)
{
    // Inverts the cell layout. x = 15 gives (15 − 1) / 14 = 1, and x = 0 gives −1 / 14, which
    // truncates to 0. From x = 449 the result is 32 and the press is ignored.
    const int index = (int(event->position().x()) - 1) / CellWidth;
    if (index >= 0 && index < 32)
        SetCurrent(index, event->modifiers() & Qt::ShiftModifier);
}

// ---- TfrmHues

TfrmHues::TfrmHues(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmHues"));
    setWindowTitle(QStringLiteral("Hues"));
    resize(760, 520);
    // The list is built before the subscription. Hue 0 is selected only when the provider has
    // hues.
    createGui();
    fillList();
    if (THueProvider *p = hues()) {
        m_subscription.Subscribe(p, TMulBlockEvent(this, &TfrmHues::OnHueChanged));
        if (p->HueCount() > 0)
            SelectHue(0);
    }
}

TfrmHues::~TfrmHues() = default;

void TfrmHues::createGui()
{
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    // Shown only when fillList finds no hue provider.
    lblProblem->hide();

    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Filter by number or name"));
    connect(edFilter, &QLineEdit::textChanged, this, &TfrmHues::applyFilter);
    lbHues = new QListWidget(this);
    lbHues->setObjectName(QStringLiteral("lbHues"));
    lbHues->setItemDelegate(new THueStripDelegate(lbHues));
    lbHues->setUniformItemSizes(true);
    connect(lbHues, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // m_showing marks selections made by code, which must not load a hue. Choosing the hue
        // already loaded does nothing.
        if (!item || m_showing)
            return;
        const int id = item->data(Qt::UserRole).toInt();
        if (id == m_id)
            return;
        // When confirmLeave refuses (the save it asked for failed), the list goes back to the
        // loaded hue's row. m_showing is set so this handler ignores that move.
        if (!confirmLeave()) {
            m_showing = true;
            for (int row = 0; row < lbHues->count(); ++row)
                if (lbHues->item(row)->data(Qt::UserRole).toInt() == m_id)
                    lbHues->setCurrentRow(row);
            m_showing = false;
            return;
        }
        loadHue(id);
    });
    auto *left = new QVBoxLayout;
    left->addWidget(edFilter);
    left->addWidget(lbHues, 1);

    // Preview
    auto *gbPreview = new QGroupBox(QStringLiteral("Preview (drop art or a gump here)"), this);
    gbPreview->setObjectName(QStringLiteral("gbPreview"));
    // Drops go to the group box, and this window's eventFilter decides what it accepts.
    gbPreview->setAcceptDrops(true);
    gbPreview->installEventFilter(this);
    cbPreviewKind = new QComboBox(gbPreview);
    cbPreviewKind->setObjectName(QStringLiteral("cbPreviewKind"));
    cbPreviewKind->addItems({QStringLiteral("Art"), QStringLiteral("Gump")});
    edPreviewId = new QLineEdit(gbPreview);
    edPreviewId->setObjectName(QStringLiteral("edPreviewId"));
    edPreviewId->setPlaceholderText(QStringLiteral("ID, e.g. $4001"));
    const auto previewFromEdit = [this] {
        QString t = edPreviewId->text().trimmed();
        bool ok = false;
        int id = -1;
        // "$4001" and "0x4001" are read as hexadecimal and "16385" as decimal, all giving the same
        // ID. Text that does not parse gives -1, which empties the preview.
        if (t.startsWith(u'$'))
            id = t.mid(1).toInt(&ok, 16);
        else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
            id = t.mid(2).toInt(&ok, 16);
        else
            id = t.toInt(&ok);
        SetPreview(cbPreviewKind->currentIndex(), ok ? id : -1);
    };
    connect(edPreviewId, &QLineEdit::editingFinished, this, previewFromEdit);
    // Switching between art and gump reads the ID field again, so the same number is shown from
    // the other file.
    connect(cbPreviewKind, &QComboBox::currentIndexChanged, this, previewFromEdit);
    imgPreviewAll = new QLabel(gbPreview);
    imgPreviewAll->setObjectName(QStringLiteral("imgPreviewAll"));
    imgPreviewGrey = new QLabel(gbPreview);
    imgPreviewGrey->setObjectName(QStringLiteral("imgPreviewGrey"));
    for (QLabel *l : {imgPreviewAll, imgPreviewGrey}) {
        // Both pictures keep at least 140 by 140 pixels, so the layout does not jump when a
        // preview is cleared.
        l->setMinimumSize(140, 140);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
    }
    lblPreviewError = new QLabel(gbPreview);
    lblPreviewError->setObjectName(QStringLiteral("lblPreviewError"));
    lblPreviewError->setWordWrap(true);
    auto *previewRow = new QHBoxLayout;
    previewRow->addWidget(cbPreviewKind);
    previewRow->addWidget(edPreviewId, 1);
    auto *pictures = new QGridLayout;
    pictures->addWidget(new QLabel(QStringLiteral("All pixels"), gbPreview), 0, 0, Qt::AlignHCenter);
    pictures->addWidget(new QLabel(QStringLiteral("Grey pixels only"), gbPreview), 0, 1, Qt::AlignHCenter);
    pictures->addWidget(imgPreviewAll, 1, 0);
    pictures->addWidget(imgPreviewGrey, 1, 1);
    auto *previewLayout = new QVBoxLayout(gbPreview);
    previewLayout->addLayout(previewRow);
    previewLayout->addLayout(pictures, 1);
    previewLayout->addWidget(lblPreviewError);

    // Editing
    auto *gbEdit = new QGroupBox(QStringLiteral("Hue"), this);
    gbEdit->setObjectName(QStringLiteral("gbEdit"));
    pbColors = new THueColorStrip(gbEdit);
    pbColors->setObjectName(QStringLiteral("pbColors"));
    pbColors->setToolTip(QStringLiteral("Click a colour to edit it; shift-click to mark the other end of a gradient"));
    edColor = new QLineEdit(gbEdit);
    edColor->setObjectName(QStringLiteral("edColor"));
    edColor->setToolTip(QStringLiteral("15-bit colour: 0x0000 to 0x7FFF (bit 15 is kept as given)"));
    btnPickColor = new QPushButton(QStringLiteral("&Pick..."), gbEdit);
    btnPickColor->setObjectName(QStringLiteral("btnPickColor"));
    edInfo1 = new QSpinBox(gbEdit);
    edInfo1->setObjectName(QStringLiteral("edInfo1"));
    edInfo2 = new QSpinBox(gbEdit);
    edInfo2->setObjectName(QStringLiteral("edInfo2"));
    for (QSpinBox *s : {edInfo1, edInfo2}) {
        // Both values are stored as 16 bits, hence the range.
        s->setRange(0, 0xFFFF);
        connect(s, &QSpinBox::valueChanged, this, [this] {
            // m_showing is set while showHue fills the fields, so only user changes mark the hue
            // modified. Each change writes both values back.
            if (m_showing || !m_edit)
                return;
            m_edit->Info1 = quint16(edInfo1->value());
            m_edit->Info2 = quint16(edInfo2->value());
            setModified(true);
        });
    }
    edHueName = new QLineEdit(gbEdit);
    edHueName->setObjectName(QStringLiteral("edHueName"));
    edHueName->setMaxLength(THue::NameSize);
    // textEdited, unlike textChanged, is not sent for showHue's setText, so loading a hue never
    // marks it modified. A name that SetNameText refuses is replaced by the stored one after the
    // warning.
    connect(edHueName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_edit)
            return;
        try {
            HueEdit::SetNameText(*m_edit, text);
            setModified(true);
        } catch (const EMulError &e) {
            Windowing::ShowWarning(this, e.message());
            edHueName->setText(HueEdit::NameText(*m_edit));
        }
    });
    // Shows the current colour as four lower-case hexadecimal digits, such as 0x7fff. Nothing is
    // shown before a hue is loaded.
    connect(pbColors, &THueColorStrip::currentChanged, this, [this](int index) {
        if (m_edit)
            edColor->setText(QStringLiteral("0x%1").arg(m_edit->Colors[size_t(index)], 4, 16, QLatin1Char('0')));
    });
    connect(edColor, &QLineEdit::editingFinished, this, [this] {
        if (!m_edit)
            return;
        QString t = edColor->text().trimmed();
        bool ok = false;
        // Accepts "0x" or "$" hexadecimal, or decimal. Anything up to 0xFFFF passes, so bit 15 is
        // kept as the tooltip says, though the warning names only the 15-bit range.
        uint v = t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? t.mid(2).toUInt(&ok, 16)
                 : t.startsWith(u'$')                                    ? t.mid(1).toUInt(&ok, 16)
                                                                         : t.toUInt(&ok);
        if (!ok || v > 0xFFFF) {
            Windowing::ShowWarning(this, QStringLiteral("\"%1\" is not a colour from 0 to 0x7FFF.").arg(t));
            return;
        }
        // An unchanged value is not written, so leaving the field does not mark the hue modified.
        if (v != m_edit->Colors[size_t(pbColors->Current())])
            SetColor(pbColors->Current(), quint16(v));
    });
    connect(btnPickColor, &QPushButton::clicked, this, [this] {
        if (!m_edit)
            return;
        const int index = pbColors->Current();
        // The dialog starts on the current colour. A cancelled dialog returns an invalid colour
        // and changes nothing.
        const QColor picked = QColorDialog::getColor(QColor(RGBToQRgb(Color15ToRGB(m_edit->Colors[size_t(index)]))), this,
                                                     QStringLiteral("Colour %1").arg(index));
        if (picked.isValid())
            SetColor(index, RGBToColor15(QRgbToRGB(picked.rgb())));
    });

    btnGradient = new QPushButton(QStringLiteral("&Gradient"), gbEdit);
    btnGradient->setObjectName(QStringLiteral("btnGradient"));
    btnGradient->setToolTip(QStringLiteral("Fills the colours between the selected one and the shift-clicked one"));
    btnCopy = new QPushButton(QStringLiteral("&Copy"), gbEdit);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnPaste = new QPushButton(QStringLiteral("P&aste"), gbEdit);
    btnPaste->setObjectName(QStringLiteral("btnPaste"));
    btnImport = new QPushButton(QStringLiteral("&Import..."), gbEdit);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnExport = new QPushButton(QStringLiteral("&Export..."), gbEdit);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnSave = new QPushButton(QStringLiteral("&Save"), gbEdit);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnRevert = new QPushButton(QStringLiteral("&Revert"), gbEdit);
    btnRevert->setObjectName(QStringLiteral("btnRevert"));
    connect(btnGradient, &QPushButton::clicked, this, &TfrmHues::FillGradient);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmHues::CopyHue);
    connect(btnPaste, &QPushButton::clicked, this, &TfrmHues::PasteHue);
    connect(btnImport, &QPushButton::clicked, this, &TfrmHues::ImportHue);
    connect(btnExport, &QPushButton::clicked, this, &TfrmHues::ExportHue);
    connect(btnSave, &QPushButton::clicked, this, &TfrmHues::Save);
    // When read-only, Save never becomes enabled (see setModified), and its tooltip gives the
    // reason.
    if (readOnly())
        btnSave->setToolTip(readOnlyReason());
    connect(btnRevert, &QPushButton::clicked, this, &TfrmHues::Revert);

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("Colour:"), gbEdit));
    colorRow->addWidget(edColor);
    colorRow->addWidget(btnPickColor);
    colorRow->addWidget(btnGradient);
    colorRow->addStretch(1);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Name:"), edHueName);
    fields->addRow(QStringLiteral("Table start:"), edInfo1);
    fields->addRow(QStringLiteral("Table end:"), edInfo2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnCopy, btnPaste, btnImport, btnExport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnRevert);
    auto *editLayout = new QVBoxLayout(gbEdit);
    editLayout->addWidget(pbColors);
    editLayout->addLayout(colorRow);
    editLayout->addLayout(fields);
    editLayout->addLayout(buttons);

    auto *right = new QVBoxLayout;
    right->addWidget(gbPreview, 1);
    right->addWidget(gbEdit);
    auto *columns = new QHBoxLayout;
    // The list takes two fifths of the width, and the preview and editor take three.
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblProblem);
    layout->addLayout(columns, 1);
    // Called last, once btnSave and btnRevert exist, to start with both disabled and the plain
    // title.
    setModified(false);
}

QString TfrmHues::itemText(int id) const
{
    THueProvider *p = hues();
    const THue *hue = p ? p->GetHue(id) : nullptr;
    // Shows the number alone when the provider or hue is missing.
    return hue ? QStringLiteral("%1  %2").arg(BrowserCommon::Hex(id), HueEdit::NameText(*hue)) : BrowserCommon::Hex(id);
}

void TfrmHues::fillList()
{
    lbHues->clear();
    THueProvider *p = hues();
    if (!p) {
        lblProblem->setText(QStringLiteral("No hues are loaded: hues.mul could not be found or read. Please check your settings!"));
        lblProblem->show();
        // Without hues, both group boxes and the filter are disabled and the list stays empty.
        for (QWidget *w : findChildren<QGroupBox *>())
            w->setEnabled(false);
        edFilter->setEnabled(false);
        return;
    }
    for (int id = 0; id < p->HueCount(); ++id) {
        auto *item = new QListWidgetItem(itemText(id), lbHues);
        // UserRole carries the ID, which the delegate, the filter and the selection code read.
        // Rows are added in ID order.
        item->setData(Qt::UserRole, id);
    }
}

void TfrmHues::applyFilter()
{
    const QString text = edFilter->text().trimmed();
    bool isNumber = false;
    int number = -1;
    if (text.startsWith(u'$'))
        number = text.mid(1).toInt(&isNumber, 16);
    else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        number = text.mid(2).toInt(&isNumber, 16);
    else
        number = text.toInt(&isNumber);
    for (int row = 0; row < lbHues->count(); ++row) {
        QListWidgetItem *item = lbHues->item(row);
        const int id = item->data(Qt::UserRole).toInt();
        // Text that parses as a number matches that ID and also any row whose text contains it.
        // "10" keeps hue 10 and every other row with "10" in its number or name.
        const bool shown = text.isEmpty() || (isNumber && id == number) || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
    }
}

bool TfrmHues::confirmLeave()
{
    // With unsaved edits, the user may save them, and the result is whether saving worked.
    // Answering no drops the edits.
    if (!m_modified)
        return true;
    if (Windowing::AskYesNo(this, QStringLiteral("Save the changes to hue %1?").arg(BrowserCommon::Hex(m_id))))
        return Save();
    return true;
}

void TfrmHues::SelectHue(int id)
{
    for (int row = 0; row < lbHues->count(); ++row)
        if (lbHues->item(row)->data(Qt::UserRole).toInt() == id) {
            lbHues->setCurrentRow(row);
            // setCurrentRow normally loads the hue through the list's handler. This call covers a
            // row that was already current, whose change is not signalled. With edits pending,
            // nothing is loaded.
            if (m_id != id && !m_modified)
                loadHue(id);
            return;
        }
}

void TfrmHues::loadHue(int id)
{
    THueProvider *p = hues();
    // An ID that is out of range or cannot be read leaves the current edit as it was.
    const THue *hue = p && id >= 0 && id < p->HueCount() ? p->GetHue(id) : nullptr;
    if (!hue)
        return;
    // The window edits a clone, so the provider's hue stays unchanged until Save copies the edit
    // back.
    m_edit.reset(hue->Clone());
    m_edit->ID = id;
    m_id = id;
    setModified(false);
    showHue();
}

void TfrmHues::showHue()
{
    // Keeps the spin boxes' handlers from marking the hue modified while they are filled.
    m_showing = true;
    pbColors->SetHue(m_edit.get());
    if (m_edit) {
        edInfo1->setValue(m_edit->Info1);
        edInfo2->setValue(m_edit->Info2);
        edHueName->setText(HueEdit::NameText(*m_edit));
        edColor->setText(QStringLiteral("0x%1").arg(m_edit->Colors[size_t(pbColors->Current())], 4, 16, QLatin1Char('0')));
    }
    m_showing = false;
    // The preview is hued again with the edit, so each colour change shows at once.
    updatePreview();
}

void TfrmHues::setModified(bool modified)
{
    m_modified = modified;
    // Save needs a change, a loaded edit and writable files; Revert needs only the first two.
    btnSave->setEnabled(modified && m_edit && !readOnly());
    btnRevert->setEnabled(modified && m_edit);
    setWindowTitle(modified ? QStringLiteral("Hues *") : QStringLiteral("Hues"));
}

void TfrmHues::SetColor(int index, quint16 color)
{
    // Indexes outside 0..31 are ignored.
    if (!m_edit || index < 0 || index > 31)
        return;
    m_edit->Colors[size_t(index)] = color;
    setModified(true);
    showHue();
}

void TfrmHues::FillGradient()
{
    if (!m_edit)
        return;
    // The ends must be at least two apart so that a colour lies between them: 4 and 5 are refused,
    // while 4 and 6 pass.
    if (std::abs(pbColors->Current() - pbColors->RangeEnd()) < 2) {
        Windowing::ShowInformation(
            this, QStringLiteral("Select the first colour, then shift-click the last one: the colours between them are filled."));
        return;
    }
    // Passed in click order: the current colour first, then the shift-clicked end.
    HueEdit::Gradient(*m_edit, pbColors->Current(), pbColors->RangeEnd());
    setModified(true);
    showHue();
}

bool TfrmHues::Save()
{
    THueProvider *p = hues();
    if (!p || !m_edit)
        return false;
    // A read-only provider would drop the write without a word, and the
    // window would then show the edit as saved.
    if (readOnly()) {
        Windowing::ShowInformation(this, readOnlyReason());
        return false;
    }
    TMulBlock *block = nullptr;
    try {
        // The block is the provider's, and Finished gives it back. The cast relies on the hue
        // provider's blocks being THue.
        block = p->GetBlock(m_id);
        auto *hue = static_cast<THue *>(block);
        hue->Colors = m_edit->Colors;
        hue->Info1 = m_edit->Info1;
        hue->Info2 = m_edit->Info2;
        hue->HueName = m_edit->HueName;
        setModified(false); // before the notice, which reloads an unmodified hue
        // Changed is the step that notifies subscribers, this window among them; Finished then
        // releases the block.
        block->Changed();
        block->Finished();
        return true;
    } catch (const EMulError &e) {
        // The block is released only if GetBlock returned one. The hue stays marked modified and
        // the edit is kept for another try.
        if (block)
            block->Finished();
        setModified(true);
        Windowing::ShowError(this, e.message());
        return false;
    }
}

bool TfrmHues::readOnly() const
{
    THueProvider *p = hues();
    // No provider counts as writable; Save then refuses because the provider is missing.
    return p && p->ReadOnly();
}

QString TfrmHues::readOnlyReason()
{
    return QStringLiteral("The client files are open read-only (-readonly): hue changes cannot be saved.");
}

void TfrmHues::Revert()
{
    // m_id is -1 during the load, and stays -1 if the hue can no longer be read.
    const int id = m_id;
    m_id = -1;
    loadHue(id);
}

void TfrmHues::OnHueChanged(TMulBlock *block)
{
    // A null block gives -1, which matches no row. The list still repaints, so every strip is
    // drawn again.
    const int id = block ? block->ID : -1;
    for (int row = 0; row < lbHues->count(); ++row)
        if (lbHues->item(row)->data(Qt::UserRole).toInt() == id)
            lbHues->item(row)->setText(itemText(id));
    lbHues->viewport()->update();
    // Another window's store of the hue shown here: show it unless edits are pending.
    if (id == m_id && !m_modified) {
        const int keep = m_id;
        m_id = -1;
        loadHue(keep);
    }
}

void TfrmHues::CopyHue()
{
    // Uses HueEdit::ToText with true, where the text file export passes false.
    if (m_edit)
        Windowing::SetClipboardText(HueEdit::ToText(*m_edit, true));
}

void TfrmHues::PasteHue()
{
    if (!m_edit)
        return;
    try {
        // The clipboard text is parsed into the edit. A refused text shows a warning and returns
        // before the hue is marked modified.
        HueEdit::FromText(*m_edit, Windowing::ClipboardText(), QStringLiteral("The clipboard"));
    } catch (const EMulError &e) {
        Windowing::ShowWarning(this, e.message());
        return;
    }
    setModified(true);
    showHue();
}

void TfrmHues::ImportHue()
{
    if (!m_edit)
        return;
    const QString path = Windowing::OpenFileName(this, QStringLiteral("Import hue"),
                                                 QStringLiteral("Hue files (*.txt *.bmp *.png);;Text (*.txt);;Pictures (*.bmp *.png)"));
    if (path.isEmpty())
        return;
    try {
        // The extension decides, in any letter case: .txt is read as Latin-1 text and anything
        // else as a picture.
        if (path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
            HueEdit::FromText(*m_edit, QString::fromLatin1(f.readAll()), path);
        } else {
            QImageReader reader(path);
            const QImage picture = reader.read();
            if (picture.isNull())
                throw EMulError(QStringLiteral("%1: not a picture (%2)").arg(path, reader.errorString()));
            HueEdit::FromPicture(*m_edit, picture, path);
        }
    } catch (const EMulError &e) {
        Windowing::ShowWarning(this, e.message());
        return;
    }
    setModified(true);
    showHue();
}

void TfrmHues::ExportHue()
{
    if (!m_edit)
        return;
    const QString path =
        Windowing::SaveFileName(this, QStringLiteral("Export hue"), QStringLiteral("Text (*.txt);;Bitmap (*.bmp);;PNG (*.png)"),
                                QStringLiteral("hue-%1.txt").arg(m_id));
    if (path.isEmpty())
        return;
    try {
        // .txt writes text, .png writes PNG, and any other extension writes a BMP.
        if (path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
            writeWholeFile(path, HueEdit::ToText(*m_edit, false).toLatin1());
        else
            PictureExport::WriteImage(HueEdit::ToPicture(*m_edit), path,
                                      path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? QStringLiteral("png")
                                                                                                 : QStringLiteral("bmp"));
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
    }
}

void TfrmHues::SetPreview(int kind, int id)
{
    // m_showing is set while the kind and ID fields are filled from the arguments. A negative ID
    // leaves the ID field as it was.
    m_previewKind = kind;
    m_previewId = id;
    m_showing = true;
    cbPreviewKind->setCurrentIndex(kind);
    if (id >= 0)
        edPreviewId->setText(BrowserCommon::Hex(id));
    m_showing = false;
    updatePreview();
}

void TfrmHues::updatePreview()
{
    // Both hued pictures and the error are cleared first, so a failed or unused ID leaves no old
    // picture.
    m_previewAll = m_previewGrey = QImage();
    lblPreviewError->clear();
    QImage picture;
    try {
        // Kind 0 is art and kind 1 a gump, in the combo box's order. An ID not in the file leaves
        // the picture null.
        if (m_previewId >= 0 && m_previewKind == 0 && MulManager && MulManager->ArtProvider()) {
            TArtProvider *art = MulManager->ArtProvider();
            if (art->Exists(m_previewId)) {
                // The releaser gives the block back to the provider once its picture has been
                // taken.
                std::unique_ptr<TArt, TBlockReleaser> block(art->GetArt(m_previewId, 0, nullptr, false));
                picture = block->Graphic;
            }
        } else if (m_previewId >= 0 && m_previewKind == 1 && MulManager && MulManager->GumpProvider()) {
            TGumpProvider *gumps = MulManager->GumpProvider();
            if (gumps->Exists(m_previewId)) {
                std::unique_ptr<TMulBlock, TBlockReleaser> block(gumps->GetBlock(m_previewId));
                // Relies on the gump provider's blocks being TGump.
                picture = static_cast<TGump *>(block.get())->Graphic;
            }
        }
    } catch (const EMulError &e) {
        lblPreviewError->setText(e.message());
    }
    // A valid ID with no picture and no read error is reported as unused.
    if (m_previewId >= 0 && picture.isNull() && lblPreviewError->text().isEmpty())
        lblPreviewError->setText(
            QStringLiteral("%1 %2 is unused.")
                .arg(m_previewKind == 0 ? QStringLiteral("Art") : QStringLiteral("Gump"), BrowserCommon::Hex(m_previewId)));
    if (!picture.isNull()) {
        // The same rule the map view draws hued statics by.
        m_previewAll = picture.copy();
        // Each preview gets its own deep copy, so hueing one leaves the other as read.
        m_previewGrey = picture.copy();
        GraphicHelper::ApplyHueToGraphic(m_previewAll, m_edit.get(), false);
        // The last argument is true for the grey-only picture and false for all pixels, matching
        // the labels.
        GraphicHelper::ApplyHueToGraphic(m_previewGrey, m_edit.get(), true);
    }
    imgPreviewAll->setPixmap(previewPixmap(m_previewAll));
    imgPreviewGrey->setPixmap(previewPixmap(m_previewGrey));
}

bool TfrmHues::eventFilter(QObject *watched, QEvent *event)
{
    // Drags are accepted on enter and move only when the dragged item is art or a gump. A free
    // gump slot answers stNone and is refused.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *drag = static_cast<QDropEvent *>(event);
        ITileFactory *factory = Windowing::DragTileFactory(drag);
        if (factory && (factory->GetSelectedType() == stArt || factory->GetSelectedType() == stGump)) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        ITileFactory *factory = Windowing::DragTileFactory(drop);
        if (factory && (factory->GetSelectedType() == stArt || factory->GetSelectedType() == stGump)) {
            // The drop becomes the preview: art as kind 0 or a gump as kind 1, with the dragged
            // item's ID from GetSelectedBlock.
            SetPreview(factory->GetSelectedType() == stArt ? 0 : 1, factory->GetSelectedBlock());
            drop->acceptProposedAction();
            return true;
        }
    }
    // Every other event, including refused drags, goes to the default filter.
    return QWidget::eventFilter(watched, event);
}
