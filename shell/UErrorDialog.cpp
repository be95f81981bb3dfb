// The error dialog's layout and its buttons.
#include "UErrorDialog.h"

#include "UMulError.h"
#include "UWholeFile.h"
#include "UWindowing.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// This is a function-local static, so the handler exists from its first use. It starts empty,
// which means the dialog is used.
TfrmError::TReportHandler &reportHandler()
{
    static TfrmError::TReportHandler handler;
    return handler;
}

} // namespace

TfrmError::TReportHandler TfrmError::SetReportHandler(TReportHandler handler)
{
    // std::exchange stores the new handler and hands back the old one, so the caller can restore
    // it.
    return std::exchange(reportHandler(), std::move(handler));
}

TErrorAction TfrmError::ShowReport(QWidget *parent, const TErrorReport &report)
{
    // An installed report handler takes precedence over both the message handler and the dialog.
    if (reportHandler())
        return reportHandler()(report);
    // Scripted runs that answer the message boxes get the error as one of them.
    if (Windowing::HasMessageHandler()) {
        Windowing::MessageBox(parent, Windowing::TMessageKind::Error, report.Message);
        return TErrorAction::Continue;
    }
    TfrmError dialog(report, parent);
    dialog.exec();
    // Closing the dialog with Escape or the window's close button calls reject without setting
    // m_action, so it returns Continue. Only the Quit button yields Quit.
    return dialog.Action();
}

TfrmError::TfrmError(const TErrorReport &report, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("frmError"));
    createGui();
}

void TfrmError::createGui()
{
    setWindowTitle(QStringLiteral("Error"));

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    lblMessage = new QLabel(m_report.Message, this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMessage->setMinimumWidth(360);

    btnDetails = new QToolButton(this);
    btnDetails->setObjectName(QStringLiteral("btnDetails"));
    btnDetails->setText(QStringLiteral("Details"));
    btnDetails->setCheckable(true);
    btnDetails->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnDetails->setArrowType(Qt::RightArrow);
    btnDetails->setAutoRaise(true);

    // The details start hidden. btnDetailsClick shows or hides them together with the arrow.
    memDetails = new QPlainTextEdit(m_report.Details(), this);
    memDetails->setObjectName(QStringLiteral("memDetails"));
    memDetails->setReadOnly(true);
    memDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    memDetails->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memDetails->setMinimumSize(640, 260);
    memDetails->setVisible(false);

    btnCopy = new QPushButton(QStringLiteral("Copy to clipboard"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnSave = new QPushButton(QStringLiteral("Save report…"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnContinue = new QPushButton(QStringLiteral("Continue"), this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    // Enter presses Continue, so the default answer keeps the program running.
    btnContinue->setDefault(true);
    btnQuit = new QPushButton(QStringLiteral("Quit"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lblMessage, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnSave);
    buttons->addStretch(1);
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnQuit);
    auto *layout = new QVBoxLayout(this);
    // With a fixed size constraint the dialog resizes itself whenever the details are shown or
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addWidget(btnDetails, 0, Qt::AlignLeft);
    layout->addWidget(memDetails, 1);
    layout->addLayout(buttons);

    connect(btnDetails, &QToolButton::toggled, this, &TfrmError::btnDetailsClick);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmError::btnCopyClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmError::btnSaveClick);
    connect(btnContinue, &QPushButton::clicked, this, [this] {
        m_action = TErrorAction::Continue;
        accept();
    });
    connect(btnQuit, &QPushButton::clicked, this, [this] {
        m_action = TErrorAction::Quit;
        // The dialog's result code is not used. ShowReport reads m_action instead.
        reject();
    });
}

void TfrmError::btnDetailsClick(bool shown)
{
    btnDetails->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    memDetails->setVisible(shown);
}

void TfrmError::btnCopyClick()
{
    // Text holds the message followed by all the details, so the clipboard gets the full report.
    Windowing::SetClipboardText(m_report.Text());
}

void TfrmError::btnSaveClick()
{
    const QString path =
        Windowing::SaveFileName(this, QStringLiteral("Save error report"), QStringLiteral("Text files (*.txt);;All files (*)"),
                                QStringLiteral("tessarine-error.txt"));
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty())
        return;
    try {
        // Only EMulError is shown here. Any other error leaves the slot.
        writeWholeFile(path, m_report.Text().toUtf8());
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
    }
}
