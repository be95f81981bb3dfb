// The dialog that chooses the diff file sets to load or to save.
#pragma once

#include "UDiffFile.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// In load mode OK demands that every checked group's directory holds its
// files; in save mode that every checked group's directory exists. The
// dialog only collects: the editor acts on DiffSet().
class TfrmDiffFile : public QDialog
{
    Q_OBJECT
public:
    TfrmDiffFile(QWidget *owner, bool loadMode);

    // The chosen groups; unchecked groups have an empty directory.
    TDiffSet DiffSet() const;

    void btnOKClick();

    QLabel *lblTitle = nullptr;
    QLabel *lblDescription = nullptr;
    QGroupBox *gbMapDiff = nullptr;
    QGroupBox *gbStaticsDiff = nullptr;
    QCheckBox *cbMapDiff = nullptr;
    QCheckBox *cbStaticsDiff = nullptr;
    QLineEdit *edMapDirectory = nullptr;
    QLineEdit *edStaticsDirectory = nullptr;
    QPushButton *btnMapDirectory = nullptr;
    QPushButton *btnStaticsDirectory = nullptr;
    QSpinBox *edMapIndex = nullptr;
    QSpinBox *edStaticsIndex = nullptr;
    QLabel *lblMapAffectedFiles = nullptr;
    QLabel *lblStaticsAffectedFiles = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void createGui();
    QGroupBox *createGroup(const QString &caption, QCheckBox *&check, QLineEdit *&directory, QPushButton *&browse, QSpinBox *&index,
                           QLabel *&affected, const QString &chooserText);
    static QString withSeparator(const QString &directory);

    bool m_loadMode;
};
