// "Create Patch..." of the Compare Clients window: a patch program that turns
// one of the two compared clients into the other.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QRadioButton;

// Asks which way the patch goes and which system its program runs on.
class TfrmCreatePatch : public QDialog
{
    Q_OBJECT
public:
    TfrmCreatePatch(const QString &thisClient, const QString &otherClient, QWidget *parent = nullptr);

    // The client players have now, and the one the patch makes of it.
    QString Original() const;
    QString Modified() const;
    bool ForWindows() const;

    QRadioButton *rbOtherToThis = nullptr;
    QRadioButton *rbThisToOther = nullptr;
    QComboBox *cbTarget = nullptr;

private:
    QString m_this;
    QString m_other;
};

// The whole command: the dialog, the file name, the writing with progress,
// and the result. `thisClient` is the loaded client.
void CreatePatchBetween(QWidget *window, const QString &thisClient, const QString &otherClient);
