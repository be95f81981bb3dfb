// The diff file dialog.
#include "UDiffFileDialog.h"

#include "UWindowing.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// loadMode is fixed when the dialog is built. It decides the caption, the description text and
// which checks OK applies.
TfrmDiffFile::TfrmDiffFile(QWidget *owner, bool loadMode)
    : QDialog(owner)
    , m_loadMode(loadMode)
{
    setObjectName(QStringLiteral("frmDiffFile"));
    createGui();
    const QString caption = loadMode ? QStringLiteral("Load from diff files") : QStringLiteral("Save as diff files");
    setWindowTitle(caption);
    lblTitle->setText(caption);
    lblDescription->setText(loadMode
                                ? QStringLiteral("Specify what diff files you want to load and where they are located. The blocks "
                                                 "will be treated as if they were modified.")
                                : QStringLiteral("Specify where the diff files shall be saved and what index they should use. All "
                                                 "changed blocks will be saved into these files and will be unloaded from the editor."));
}

// Builds one group and hands the created check box, directory edit, browse button, index spinner
// and affected-files label back through the reference parameters. That is how createGui fills the
// map and statics members with one call each.
QGroupBox *TfrmDiffFile::createGroup(const QString &caption, QCheckBox *&check, QLineEdit *&directory, QPushButton *&browse,
                                     QSpinBox *&index, QLabel *&affected, const QString &chooserText)
{
    // The check box stands on the group's caption and switches its contents.
    auto *box = new QGroupBox(this);
    auto *grid = new QGridLayout(box);
    check = new QCheckBox(caption, box);
    grid->addWidget(check, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Directory:"), box), 1, 0);
    directory = new QLineEdit(box);
    grid->addWidget(directory, 1, 1);
    browse = new QPushButton(QStringLiteral("..."), box);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Index:"), box), 2, 0);
    index = new QSpinBox(box);
    // The index range is 0..255, so the file names in the affected-files label take an index of
    // one to three digits.
    index->setRange(0, 255);
    grid->addWidget(index, 2, 1);
    affected = new QLabel(box);
    grid->addWidget(affected, 3, 0, 1, 3);
    // The four inner controls start disabled to match the unchecked box. The lambda below keeps
    // its own copy of this pointer array, so it stays valid after createGroup returns.
    QWidget *inside[] = {directory, browse, index, affected};
    for (QWidget *w : inside)
        w->setEnabled(false);
    connect(check, &QCheckBox::toggled, box, [inside](bool on) {
        for (QWidget *w : inside)
            w->setEnabled(on);
    });
    // The lambda captures a copy of the edit pointer rather than the reference parameter, which
    // only lives for this call.
    QLineEdit *edit = directory;
    connect(browse, &QPushButton::clicked, this, [this, edit, chooserText] {
        // The chooser opens at the current text. An empty result, as on cancel, leaves the edit
        // unchanged.
        const QString chosen = Windowing::FolderName(this, chooserText, edit->text(), Windowing::TFileFolder::Maps);
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    return box;
}

void TfrmDiffFile::createGui()
{
    setSizeGripEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    auto *headerLayout = new QVBoxLayout(header);
    lblTitle = new QLabel(header);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblDescription = new QLabel(header);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    headerLayout->addWidget(lblTitle);
    headerLayout->addWidget(lblDescription);
    layout->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    gbMapDiff = createGroup(QStringLiteral("Map Diff"), cbMapDiff, edMapDirectory, btnMapDirectory, edMapIndex, lblMapAffectedFiles,
                            QStringLiteral("Select the directory containing the mapdif*.mul files."));
    gbStaticsDiff = createGroup(QStringLiteral("Statics Diff"), cbStaticsDiff, edStaticsDirectory, btnStaticsDirectory, edStaticsIndex,
                                lblStaticsAffectedFiles, QStringLiteral("Select the directory containing the stadif*.mul files."));
    gbMapDiff->setObjectName(QStringLiteral("gbMapDiff"));
    gbStaticsDiff->setObjectName(QStringLiteral("gbStaticsDiff"));
    cbMapDiff->setObjectName(QStringLiteral("cbMapDiff"));
    cbStaticsDiff->setObjectName(QStringLiteral("cbStaticsDiff"));
    edMapDirectory->setObjectName(QStringLiteral("edMapDirectory"));
    edStaticsDirectory->setObjectName(QStringLiteral("edStaticsDirectory"));
    edMapIndex->setObjectName(QStringLiteral("edMapIndex"));
    edStaticsIndex->setObjectName(QStringLiteral("edStaticsIndex"));
    lblMapAffectedFiles->setObjectName(QStringLiteral("lblMapAffectedFiles"));
    lblStaticsAffectedFiles->setObjectName(QStringLiteral("lblStaticsAffectedFiles"));
    // For example, index 3 shows "Affected files: mapdif3.mul, mapdifl3.mul".
    auto mapFiles = [this](int n) { lblMapAffectedFiles->setText(QStringLiteral("Affected files: mapdif%1.mul, mapdifl%1.mul").arg(n)); };
    auto staticsFiles = [this](int n) {
        lblStaticsAffectedFiles->setText(QStringLiteral("Affected files: stadif%1.mul, stadifl%1.mul, stadifi%1.mul").arg(n));
    };
    // Both labels are filled once for index 0, because the spin boxes start at 0 and emit no
    // valueChanged until the user changes them.
    mapFiles(0);
    staticsFiles(0);
    connect(edMapIndex, &QSpinBox::valueChanged, this, mapFiles);
    connect(edStaticsIndex, &QSpinBox::valueChanged, this, staticsFiles);
    body->addWidget(gbMapDiff);
    body->addWidget(gbStaticsDiff);
    layout->addLayout(body);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(8, 0, 8, 8);
    footer->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    footer->addWidget(btnOK);
    footer->addWidget(btnCancel);
    layout->addLayout(footer);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDiffFile::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Appends a '/' unless the path already ends in '/' or the platform separator. For example,
// "C:/maps" becomes "C:/maps/". An empty path stays empty, so dirExists still rejects it.
QString TfrmDiffFile::withSeparator(const QString &directory)
{
    if (directory.isEmpty() || directory.endsWith(u'/') || directory.endsWith(QDir::separator()))
        return directory;
    return directory + u'/';
}

// Only checked groups set a directory and index. Unchecked groups keep TDiffSet's defaults.
TDiffSet TfrmDiffFile::DiffSet() const
{
    TDiffSet set;
    if (cbMapDiff->isChecked()) {
        set.MapDirectory = withSeparator(edMapDirectory->text());
        set.MapIndex = edMapIndex->value();
    }
    if (cbStaticsDiff->isChecked()) {
        set.StaticsDirectory = withSeparator(edStaticsDirectory->text());
        set.StaticsIndex = edStaticsIndex->value();
    }
    return set;
}

void TfrmDiffFile::btnOKClick()
{
    // A directory counts only if it is non-empty and names an existing directory.
    auto dirExists = [](const QString &dir) { return !dir.isEmpty() && QFileInfo(dir).isDir(); };
    const TDiffSet set = DiffSet();
    if (m_loadMode) {
        // has() builds the expected file name with DiffFileName and requires a regular file there.
        auto has = [](TDiffFile f, const QString &dir, int n) { return QFileInfo(DiffFileName(f, dir, n)).isFile(); };
        // An unchecked group always passes. A checked map group needs its data and list files. A
        // checked statics group needs its data, list and index files, all with the chosen index.
        const bool mapOk =
            !cbMapDiff->isChecked() || (dirExists(set.MapDirectory) && has(TDiffFile::MapData, set.MapDirectory, set.MapIndex) &&
                                        has(TDiffFile::MapList, set.MapDirectory, set.MapIndex));
        const bool staticsOk = !cbStaticsDiff->isChecked() ||
                               (dirExists(set.StaticsDirectory) && has(TDiffFile::StaticsData, set.StaticsDirectory, set.StaticsIndex) &&
                                has(TDiffFile::StaticsList, set.StaticsDirectory, set.StaticsIndex) &&
                                has(TDiffFile::StaticsIndex, set.StaticsDirectory, set.StaticsIndex));
        if (!mapOk || !staticsOk) {
            Windowing::ShowWarning(this, QStringLiteral("The selected path does not contain the required diff files."));
            return;
        }
    } else {
        // Save mode checks only that each checked group's directory exists, since the files are to
        // be written there.
        if ((cbMapDiff->isChecked() && !dirExists(set.MapDirectory)) || (cbStaticsDiff->isChecked() && !dirExists(set.StaticsDirectory))) {
            Windowing::ShowWarning(this, QStringLiteral("The selected directory does not exist."));
            return;
        }
    }
    // The dialog is accepted only after the checks for its mode pass.
    accept();
}
