// The shared window of the art, gump and texture editors: one picture of one entry.
#pragma once

#include <QImage>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class TMulBlock;
class TUndoStack;

// Owns the entry it is given: OK stores the edited picture through the
// entry's OnChanged, and destruction releases the entry through its
// OnFinished (or frees it when nothing is bound). The picture shown is a
// private copy; nothing reaches the entry before OK. Load, Paste and Clear
// are commands of the window's undo stack while it is open.
class TfrmImageEditor : public QWidget
{
    Q_OBJECT
public:
    ~TfrmImageEditor() override;

    TMulBlock *Entry() const { return m_entry; }
    const QImage &Picture() const { return m_picture; }
    // The picture differs from the entry's: the stack is away from its start.
    bool Modified() const;

    // The commands, public so that scripted runs and tests reach them.
    void LoadFromBitmap();
    void SaveToBitmap();
    void CopyPicture();
    void PastePicture();
    void ClearPicture();
    // Replaces the picture as Load does.
    void SetPicture(const QImage &picture);

    TUndoStack *UndoStack = nullptr;
    void OkClick();
    void CancelClick();

    QMenuBar *tbMainMenu = nullptr;
    QMenu *tbmEdit = nullptr;
    QAction *mniLoad = nullptr;
    QAction *mniSave = nullptr;
    QAction *mniUndo = nullptr;
    QAction *mniRedo = nullptr;
    QAction *mniCopy = nullptr;
    QAction *mniPaste = nullptr;
    QAction *mniClear = nullptr;
    QLineEdit *edWidth = nullptr;
    QLineEdit *edHeight = nullptr;
    QLabel *imgPicture = nullptr;
    QWidget *pnlButtons = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    struct TStyle
    {
        QString Caption;
        QString MenuCaption; // "&Art"
        QString ImageName;   // "imgArt"
        bool Centred;
        int BottomMargin;
    };
    // `entry` must be of the editor's kind; its picture is copied at once.
    TfrmImageEditor(TMulBlock *entry, const QImage &picture, const TStyle &style, QWidget *parent);

    // The message of the editor's size rule for `picture`, or empty when it passes.
    virtual QString SizeRuleMessage(const QImage &picture) const = 0;
    // The entry's picture, read and written.
    virtual QImage &EntryGraphic() = 0;

private:
    void createGui();
    void fitToPicture();
    // Pushes the replacement of the picture as a command named `text`.
    void replacePicture(const QImage &picture, const QString &text);
    friend class TPictureCommand;
    void showPicture(const QImage &picture);
    void closeWindow();

    TMulBlock *m_entry;
    QImage m_picture;
    TStyle m_style;
    QString m_saveName;
};
