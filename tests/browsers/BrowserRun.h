// A started editor on a synthetic client for the browser tests, with helpers to store pictures.
#pragma once

#include "DataFile.h"
#include "ShellFixture.h"
#include "UArt.h"
#include "UArtProvider.h"
#include "UData.h"
#include "UGump.h"
#include "UGumpProvider.h"
#include "UMain.h"
#include "UMulManager.h"
#include "UWindowing.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <memory>

namespace BrowserTest {

// Every message box raised, answered with OK/Yes.
inline QStringList &Messages()
{
    static QStringList messages;
    return messages;
}

inline void AnswerMessages()
{
    Windowing::SetMessageHandler([](Windowing::TMessageKind, const QString &, const QString &text, Windowing::TMessageButtons) {
        Messages().append(text);
        return Windowing::TMessageResult::Ok;
    });
}

// A picture of one colour in the client's format.
inline QImage Picture(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A static item: the top-left pixel is the transparent (black) colour of
// static art, the rest one colour.
inline QImage Item(int width, int height, QRgb colour)
{
    QImage image = Picture(width, height, colour);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    return image;
}

struct TRun
{
    QTemporaryDir Dir;
    QString SettingsPath;
    QMap<QString, QString> Paths;
    std::unique_ptr<TdmMain> Data;

    // `arguments` as on the command line (-readonly).
    explicit TRun(const ShellFixture::TClientLayout &layout = {}, const QStringList &arguments = {})
    {
        Messages().clear();
        SettingsPath = Dir.filePath(QStringLiteral("tessarine.dat"));
        Paths = ShellFixture::WriteClient(Dir.path(), layout);
        {
            TDataFile settings(SettingsPath);
            ShellFixture::WritePaths(settings, Paths);
        }
        Data = std::make_unique<TdmMain>(SettingsPath, arguments);
        Data->CreateForms();
    }
    ~TRun() { Data.reset(); }

    // Stores a picture as art `id` the way an editor does (OnChanged).
    static void StoreArt(int id, const QImage &picture)
    {
        TMulBlock *block = MulManager->ArtProvider()->GetBlock(id);
        static_cast<TArt *>(block)->Graphic = picture;
        block->Changed();
        ReleaseBlock(block);
    }

    // Stores a picture as gump `id` the way an editor does (OnChanged).
    static void StoreGump(int id, const QImage &picture)
    {
        TMulBlock *block = MulManager->GumpProvider()->GetBlock(id);
        static_cast<TGump *>(block)->Graphic = picture;
        block->Changed();
        ReleaseBlock(block);
    }

    // The open child windows of class T, oldest first.
    template <class T> static QList<T *> Children()
    {
        QList<T *> out;
        for (QMdiSubWindow *sub : frmMain->mdiClient->subWindowList(QMdiArea::CreationOrder)) {
            if (auto *w = qobject_cast<T *>(sub->widget()))
                out.append(w);
        }
        return out;
    }
};

} // namespace BrowserTest
