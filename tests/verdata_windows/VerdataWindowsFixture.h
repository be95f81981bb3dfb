// What the verdata window tests share: a started editor, answered dialogs, a stand-in entry editor.
#pragma once

#include "DataFile.h"
#include "ShellFixture.h"
#include "UData.h"
#include "UMain.h"
#include "UMulBlock.h"
#include "UMulFilesModel.h"
#include "UMulFilesTree.h"
#include "UWindowing.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

namespace VerdataWindowsFixture {

struct TAsked
{
    Windowing::TMessageKind Kind;
    QString Text;
    Windowing::TMessageButtons Buttons;
};

struct TDialogAsked
{
    Windowing::TFileDialogKind Kind;
    QString Title;
    QString Filter;
    QString Initial;
};

// Answers every message box and file dialog the code under test raises and
// remembers what was asked. File dialogs take their answers from a queue
// (an empty queue cancels).
struct TAnswers
{
    QList<TAsked> Messages;
    Windowing::TMessageResult Answer = Windowing::TMessageResult::Ok;
    QList<TDialogAsked> Dialogs;
    std::deque<QString> Files;

    TAnswers()
    {
        Windowing::SetMessageHandler(
            [this](Windowing::TMessageKind kind, const QString &, const QString &text, Windowing::TMessageButtons buttons) {
                Messages.append({kind, text, buttons});
                return Answer;
            });
        Windowing::SetFileDialogHandler(
            [this](Windowing::TFileDialogKind kind, const QString &title, const QString &filter, const QString &initial) {
                Dialogs.append({kind, title, filter, initial});
                if (Files.empty())
                    return QString();
                const QString file = Files.front();
                Files.pop_front();
                return file;
            });
    }
    ~TAnswers()
    {
        Windowing::SetMessageHandler({});
        Windowing::SetFileDialogHandler({});
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TAsked &m : Messages)
            texts << m.Text;
        return texts;
    }
};

// A settings file pointing at the client in `clientDir` (the nine files by
// their lower-case names), dmMain and the main window with loaded providers.
struct TStartedEditor
{
    QTemporaryDir Dir;
    std::unique_ptr<TdmMain> Data;

    // Writes the small synthetic client when `clientDir` is empty.
    explicit TStartedEditor(QString clientDir = {})
    {
        const QString settingsPath = Dir.filePath(QStringLiteral("tessarine.dat"));
        QMap<QString, QString> paths;
        if (clientDir.isEmpty()) {
            paths = ShellFixture::WriteClient(Dir.path(), {});
        } else {
            const std::pair<const char16_t *, const char16_t *> files[] = {
                {u"ArtMul", u"art.mul"},           {u"ArtIdxMul", u"artidx.mul"},   {u"GumpArtMul", u"gumpart.mul"},
                {u"GumpIdxMul", u"gumpidx.mul"},   {u"TexMapsMul", u"texmaps.mul"}, {u"TexIdxMul", u"texidx.mul"},
                {u"TiledataMul", u"tiledata.mul"}, {u"HuesMul", u"hues.mul"},       {u"RadarColMul", u"radarcol.mul"}};
            for (const auto &[key, name] : files)
                paths.insert(QString::fromUtf16(key), QDir(clientDir).filePath(QString::fromUtf16(name)));
        }
        Paths = paths;
        {
            TDataFile settings(settingsPath);
            ShellFixture::WritePaths(settings, paths);
        }
        Data = std::make_unique<TdmMain>(settingsPath, QStringList());
        Data->CreateForms();
    }
    ~TStartedEditor()
    {
        // Children with unsaved lists would ask; the tests answered already.
        Data.reset();
    }
    QMap<QString, QString> Paths;
};

inline TMulNode *child(TMulNode *node, int row)
{
    return node && row < int(node->Children.size()) ? node->Children[size_t(row)].get() : nullptr;
}

inline TMulNode *artNode(int id)
{
    TMulNode *category = id < 0x4000 ? frmMain->LandArtNode() : frmMain->StaticArtNode();
    return child(child(category, (id % 0x4000) / 0x1000), id % 0x1000);
}

inline TMulNode *gumpNode(int id)
{
    return child(child(frmMain->GumpNode(), id / 0x1000), id % 0x1000);
}

inline TMulNode *textureNode(int id)
{
    return child(frmMain->TexturesNode(), id);
}

inline TMulNode *tileNode(int id)
{
    TMulNode *category = id < 0x4000 ? frmMain->LandTilesNode() : frmMain->StaticTilesNode();
    return child(child(category, (id % 0x4000) / 32), id % 32);
}

// Stands in for the image editors and the tile data editor: it keeps the
// block it is opened on, and the test plays the user (OK fires OnChanged,
// closing fires OnFinished).
struct TFakeEntryEditors
{
    struct TOpened
    {
        TfrmMain *Owner;
        TMulBlock *Block;
    };
    QList<TOpened> Opened;
    // When set, runs at once inside the factory, as a modal editor would.
    std::function<void(TMulBlock *)> Modal;

    TFakeEntryEditors()
    {
        for (int type : {1, 2, 3, 4})
            TfrmMain::RegisterEntryEditor(type, [this](TfrmMain *owner, TMulBlock *block) {
                Opened.append({owner, block});
                if (Modal)
                    Modal(block);
            });
    }
    ~TFakeEntryEditors()
    {
        for (int type : {1, 2, 3, 4})
            TfrmMain::RegisterEntryEditor(type, {});
    }
};

// The first child window of the frame showing a widget of class T.
template <class T> T *childWindow()
{
    const QList<QMdiSubWindow *> children = frmMain->mdiClient->subWindowList();
    for (QMdiSubWindow *sub : children) {
        if (auto *w = qobject_cast<T *>(sub->widget()))
            return w;
    }
    return nullptr;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace VerdataWindowsFixture
