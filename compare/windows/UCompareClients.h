// The Compare Clients window: the loaded client against another, kind by kind and entry by entry, and copying entries across.
#pragma once

#include "UCompareEntryList.h"

#include <QMap>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TCompareReader;
class TCompareSides;

// What the window knows of one kind after a comparison.
struct TCompareKind
{
    QString Kind;    // as the command line names it: "art", "cliloc.enu", "map0"
    QString Problem; // a damaged or missing file: the kind was not compared
    QString Note;    // a remark that does not stop the comparison (layouts)
    QList<TCompareRow> Rows;
    int Changed = 0;
    int Added = 0;
    int Removed = 0;
    // Maps: the facet in blocks, and the blocks whose map cells or statics differ.
    bool IsMap = false;
    int WidthBlocks = 0;
    int HeightBlocks = 0;
    QList<int> MapBlocks;
    QList<int> StaticsBlocks;
};

// A comparison's outcome in the window's terms.
struct TCompareOutcome
{
    QList<TCompareKind> Kinds;
    QString Remark; // said once for the whole comparison (one folder twice, ...)
    bool Cancelled = false;
};

// Client A is the loaded one (the folder of its files); client B is chosen.
// The comparison runs on a thread of its own, so the window stays usable and
// can cancel it; copies run on the window's thread with a modal progress
// (they write through the loaded providers, which live there).
class TfrmCompareClients : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmCompareClients(QWidget *parent = nullptr);
    ~TfrmCompareClients() override;

    // The loaded client's folder (A) and the other one (B).
    QString ThisClient() const;
    QString OtherClient() const;
    void SetOtherClient(const QString &folder);

    // Commands, public so that scripted runs and tests can drive them.
    void ChooseOtherClient();
    void Compare();
    void CancelCompare();
    bool IsComparing() const { return m_thread != nullptr; }
    // Shows the entries of `kind` (false when the last comparison has no such kind).
    bool SelectKind(const QString &kind);
    QString CurrentKind() const { return m_kind; }
    // Selects the shown rows of these IDs in the entry list.
    void SelectIds(const QList<int> &ids);
    // Marks (or clears) a kind for copying as a whole.
    void SetKindChecked(const QString &kind, bool checked);
    // What a copy would take: every entry of the checked kinds and the
    // selected entries of the shown kind, by kind.
    QMap<QString, QList<int>> CopySelection() const;
    // B -> A and A -> B. False when nothing was copied (nothing selected, a
    // refusal, an error: the message says which and no file changed).
    bool CopyToThisClient();
    bool CopyToOtherClient();
    void ApplyFilter();
    const TCompareOutcome &Outcome() const { return m_outcome; }

    // Patch creation plugs in here: while a handler is set the window shows
    // btnCreatePatch, enabled once both clients are compared, and the
    // handler gets the two folders. Without one the button stays hidden.
    using TCreatePatchHandler = std::function<void(QWidget *window, const QString &original, const QString &modified)>;
    static void SetCreatePatchHandler(TCreatePatchHandler handler);

    QLabel *lblClientA = nullptr;
    QLineEdit *edClientB = nullptr;
    QPushButton *btnChooseB = nullptr;
    QPushButton *btnCompare = nullptr;
    QPushButton *btnCancel = nullptr;
    QProgressBar *pbCompare = nullptr;
    QLabel *lblStatus = nullptr;
    QTreeWidget *twKinds = nullptr;
    QCheckBox *cbChanged = nullptr;
    QCheckBox *cbAdded = nullptr;
    QCheckBox *cbRemoved = nullptr;
    QLineEdit *edIdFrom = nullptr;
    QLineEdit *edIdTo = nullptr;
    QTreeView *lvEntries = nullptr;
    TCompareSides *pnlSides = nullptr;
    QLabel *lblSelection = nullptr;
    QPushButton *btnCopyHere = nullptr;
    QPushButton *btnCopyThere = nullptr;
    QPushButton *btnCreatePatch = nullptr;

signals:
    // After a comparison ended (finished, cancelled or failed).
    void compareFinished();

private:
    void createGui();
    void updateButtons();
    void compareEnded(const TCompareOutcome &outcome, const QString &error);
    void showOutcome();
    void kindSelected();
    void entrySelected();
    void showEntry(int id);
    void updateSelectionText();
    bool copy(bool toThisClient);
    const TCompareKind *kind(const QString &name) const;
    static bool copyable(const QString &kind);

    TCompareEntriesModel *m_model = nullptr;
    TCompareOutcome m_outcome;
    QString m_kind;
    QString m_comparedA;
    QString m_comparedB;
    std::unique_ptr<TCompareReader> m_readerA;
    std::unique_ptr<TCompareReader> m_readerB;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
    bool m_copying = false;
    QString m_afterCopy; // said with the comparison that follows a copy
};
