// The "Localization Entry" dialog.
#include "ULocalizationEntryEditor.h"

#include "ULocalization.h"
#include "UWindowing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

// m_originalText is kept so that, if the user never touches the text, Text() returns it exactly as
// given instead of as read back from the editor.
TfrmLocalizationEntryEditor::TfrmLocalizationEntryEditor(qint32 number, const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , m_originalText(text)
{
    setObjectName(QStringLiteral("frmLocalizationEntryEditor"));
    createGui();
    edNumber->setValue(number);
    mText->setPlainText(text);
    // Cleared after loading the text, so only the user's own typing counts as a change in Text().
    mText->document()->setModified(false);
    // Typing replaces the number at once, as the dialog is mostly used on
    // new entries whose number is 0.
    edNumber->setFocus();
    edNumber->selectAll();
}

void TfrmLocalizationEntryEditor::createGui()
{
    setWindowTitle(QStringLiteral("Localization Entry"));
    resize(353, 217);

    auto *lblNumber = new QLabel(QStringLiteral("Entry#:"), this);
    edNumber = new QSpinBox(this);
    edNumber->setObjectName(QStringLiteral("edNumber"));
    // The full qint32 range, so any stored number, negatives included, can be shown and kept.
    edNumber->setRange(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    edNumber->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNumber->setBuddy(edNumber);

    auto *lblText = new QLabel(QStringLiteral("Text:"), this);
    mText = new QPlainTextEdit(this);
    mText->setObjectName(QStringLiteral("mText"));
    mText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblText->setBuddy(mText);

    btnOK = new QPushButton(QStringLiteral("O&K"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmLocalizationEntryEditor::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblNumber, 0, 0);
    grid->addWidget(edNumber, 0, 1);
    grid->addWidget(lblText, 1, 0, Qt::AlignTop);
    grid->addWidget(mText, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
}

qint32 TfrmLocalizationEntryEditor::Number() const
{
    return edNumber->value();
}

QString TfrmLocalizationEntryEditor::Text() const
{
    // The editor's contents are used only after the user has edited them.
    return mText->document()->isModified() ? mText->toPlainText() : m_originalText;
}

void TfrmLocalizationEntryEditor::btnOKClick()
{
    // Digits typed but not yet taken by the spin box are committed, so Number() returns what is
    // shown.
    edNumber->interpretText();
    // The limit is counted in UTF-8 bytes, not characters. For example, a text that is 3 bytes
    // over the limit asks the user to shorten it by 3.
    const qsizetype bytes = Text().toUtf8().size();
    if (bytes > TLocalizationEntry::MaxTextBytes) {
        Windowing::ShowError(this, QStringLiteral("The text is %1 bytes long in UTF-8; a localization text holds at most %2 bytes. "
                                                  "Shorten it by %3 bytes.")
                                       .arg(bytes)
                                       .arg(TLocalizationEntry::MaxTextBytes)
                                       .arg(bytes - TLocalizationEntry::MaxTextBytes));
        // The dialog stays open with the focus on the text, so the user can shorten it.
        mText->setFocus();
        return;
    }
    accept();
}
