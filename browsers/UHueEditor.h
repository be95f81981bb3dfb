// The Hues window: every hue as a colour strip, a preview on art or a gump, and editing of one hue.
#pragma once

#include "UBrowserCommon.h"
#include "UHueStrip.h"

#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class THue;
class TMulBlock;

// The 32 colours of the hue being edited, one cell each; a click picks the
// current colour, a shift-click the other end of a range (for gradients).
class THueColorStrip : public QWidget
{
    Q_OBJECT
public:
    explicit THueColorStrip(QWidget *parent = nullptr);
    void SetHue(const THue *hue);
    int Current() const { return m_current; }
    int RangeEnd() const { return m_rangeEnd; }
    void SetCurrent(int index, bool extend = false);
    QSize sizeHint() const override { return {32 * 14 + 2, 30}; }

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    const THue *m_hue = nullptr;
    int m_current = 0;
    int m_rangeEnd = 0;
};

class TfrmHues : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmHues(QWidget *parent = nullptr);
    ~TfrmHues() override;

    // The hue being edited (a working copy), or null without a hue file.
    const THue *EditedHue() const { return m_edit.get(); }
    int SelectedHue() const { return m_id; }
    bool Modified() const { return m_modified; }
    // Selects hue `id` in the list (asking about unsaved changes first).
    void SelectHue(int id);
    // Shows the preview on art (kind 0) or gump (kind 1) `id`.
    void SetPreview(int kind, int id);
    // The two previews as shown: all pixels and grey pixels only.
    QImage PreviewAll() const { return m_previewAll; }
    QImage PreviewGrey() const { return m_previewGrey; }

    // Commands, public so that scripted runs can drive them.
    bool Save();
    void Revert();
    void SetColor(int index, quint16 color);
    void FillGradient();
    void CopyHue();
    void PasteHue();
    void ImportHue();
    void ExportHue();
    void OnHueChanged(TMulBlock *block);

    QLabel *lblProblem = nullptr;
    QLineEdit *edFilter = nullptr;
    QListWidget *lbHues = nullptr;
    QComboBox *cbPreviewKind = nullptr;
    QLineEdit *edPreviewId = nullptr;
    QLabel *imgPreviewAll = nullptr;
    QLabel *imgPreviewGrey = nullptr;
    QLabel *lblPreviewError = nullptr;
    THueColorStrip *pbColors = nullptr;
    QLineEdit *edColor = nullptr;
    QPushButton *btnPickColor = nullptr;
    QSpinBox *edInfo1 = nullptr;
    QSpinBox *edInfo2 = nullptr;
    QLineEdit *edHueName = nullptr;
    QPushButton *btnGradient = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnPaste = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnRevert = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool readOnly() const;
    static QString readOnlyReason();
    void createGui();
    void fillList();
    void applyFilter();
    void loadHue(int id);
    void showHue();
    void updatePreview();
    void setModified(bool modified);
    bool confirmLeave();
    QString itemText(int id) const;

    std::unique_ptr<THue> m_edit;
    int m_id = -1;
    bool m_modified = false;
    bool m_showing = false;
    int m_previewKind = 0;
    int m_previewId = -1;
    QImage m_previewAll;
    QImage m_previewGrey;
    BrowserCommon::TChangeSubscription m_subscription;
};
