// The "Localization Entry" dialog: edits the number and text of one entry.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// Shows a number and a text and returns what the user made of them; the
// caller applies the result. OK is refused while the text is too long for
// the file's length field, so nothing unsavable ever reaches the list.
class TfrmLocalizationEntryEditor : public QDialog
{
    Q_OBJECT
public:
    TfrmLocalizationEntryEditor(qint32 number, const QString &text, QWidget *parent = nullptr);

    qint32 Number() const;
    // The text as it was given when the user left it untouched, so that line
    // breaks the text box would normalise are kept as they were.
    QString Text() const;

    QSpinBox *edNumber = nullptr;
    QPlainTextEdit *mText = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();

private:
    void createGui();

    QString m_originalText;
};
