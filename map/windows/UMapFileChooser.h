// A file or folder name edit with a browse button, as the map tool windows use it.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// Browse opens the file (or folder) dialog through the windowing services;
// an accepted choice becomes the text and is announced by AfterDialog.
class TMapFileChooser : public QWidget
{
    Q_OBJECT
public:
    enum class TKind { ExistingFile, Folder };

    // filter in Qt's syntax; `typed` allows typing a name as well.
    TMapFileChooser(const QString &name, TKind kind, const QString &filter, bool typed, QWidget *parent = nullptr);

    QString FileName() const;
    void SetFileName(const QString &fileName);
    // Runs the dialog as the browse button does.
    void Browse();

    QLineEdit *edFileName = nullptr;
    QToolButton *btnBrowse = nullptr;

signals:
    void AfterDialog(const QString &fileName);

private:
    TKind m_kind;
    QString m_filter;
};
