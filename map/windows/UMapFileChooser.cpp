// The file and folder choosers of the map tool windows.
#include "UMapFileChooser.h"

#include "UWindowing.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

// Builds the name edit and the "..." button side by side. When typed is false the edit is
// read-only, so a name only arrives through the dialog or SetFileName.
TMapFileChooser::TMapFileChooser(const QString &name, TKind kind, const QString &filter, bool typed, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_filter(filter)
{
    setObjectName(name);
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edFileName->setReadOnly(!typed);
    edFileName->setMinimumWidth(260);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    connect(btnBrowse, &QToolButton::clicked, this, &TMapFileChooser::Browse);
    // The edit shows the end of a long path, where the file name is.
    connect(edFileName, &QLineEdit::textChanged, edFileName, [this](const QString &text) { edFileName->setToolTip(text); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edFileName, 1);
    layout->addWidget(btnBrowse);
}

QString TMapFileChooser::FileName() const
{
    return edFileName->text();
}

void TMapFileChooser::SetFileName(const QString &fileName)
{
    edFileName->setText(fileName);
    // Putting the cursor after the last character scrolls a narrow edit to the end of a long path,
    // where the file name is.
    edFileName->setCursorPosition(int(fileName.size()));
}

void TMapFileChooser::Browse()
{
    const QString title = m_kind == TKind::Folder ? QStringLiteral("Select a folder") : QStringLiteral("Select a file");
    // Both dialogs start from the current text and open on the Maps folder. An empty result means
    // the dialog was cancelled, so the text stays and AfterDialog is not emitted.
    const QString picked = m_kind == TKind::Folder
                               ? Windowing::FolderName(this, title, FileName(), Windowing::TFileFolder::Maps)
                               : Windowing::OpenFileName(this, title, m_filter, FileName(), Windowing::TFileFolder::Maps);
    if (picked.isEmpty())
        return;
    // The text is set before the signal, so handlers that read FileName() already see the chosen
    // name.
    SetFileName(picked);
    emit AfterDialog(picked);
}
