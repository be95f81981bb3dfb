// The map editor tests' world: the demo client's providers and small synthetic facets written for each test.
#pragma once

#include "MapFixture.h"
#include "UArtProvider.h"
#include "UBlockList.h"
#include "UDemoArt.h"
#include "UDemoClient.h"
#include "UHueProvider.h"
#include "UMapEditor.h"
#include "UMapGLView.h"
#include "UMaterial.h"
#include "UMulManager.h"
#include "URadarProvider.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UWindowing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace EditorFixture {

// Loads the demo client's providers into MulManager (once per test run).
inline QString SetUpProviders(const QString &dir)
{
    WriteDemoClient(dir);
    auto path = [&](const char *name) { return QDir(dir).filePath(QString::fromLatin1(name)); };
    delete MulManager;
    MulManager = new TMulManager;
    MulManager->SetArtProvider(new TArtProvider(path("art.mul"), false, path("artidx.mul")));
    MulManager->SetTexmapProvider(new TTexmapProvider(path("texmaps.mul"), false, path("texidx.mul")));
    MulManager->SetTileDataProvider(new TTileDataProvider(path("tiledata.mul"), false));
    MulManager->SetHueProvider(new THueProvider(path("hues.mul"), false));
    MulManager->SetRadarProvider(new TRadarProvider(path("radarcol.mul"), false));
    return dir;
}

// A facet's three files in a directory of their own.
struct Facet
{
    QString map;
    QString staIdx;
    QString statics;
    int bw = 0;
    int bh = 0;

    QByteArray bytes(const QString &file) const
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline Facet WriteFacet(const QString &dir, int bw, int bh, const std::function<MapFixture::Cell(int, int)> &cell,
                        const MapFixture::Statics &statics)
{
    QDir().mkpath(dir);
    Facet f{QDir(dir).filePath(QStringLiteral("map0.mul")), QDir(dir).filePath(QStringLiteral("staidx0.mul")),
            QDir(dir).filePath(QStringLiteral("statics0.mul")), bw, bh};
    writeFile(f.map, MapFixture::mapBytes(bw, bh, cell));
    writeFile(f.staIdx, statics.index);
    writeFile(f.statics, statics.data);
    return f;
}

// Messages and prompts answered by the test: every message is recorded and
// answered with Answer; prompts take their texts from Inputs in order.
struct Dialogs
{
    QStringList Messages;
    Windowing::TMessageResult Answer = Windowing::TMessageResult::Ok;
    QStringList Inputs;
    QStringList Prompts;

    Dialogs()
    {
        Windowing::SetMessageHandler([this](Windowing::TMessageKind, const QString &, const QString &text, Windowing::TMessageButtons) {
            Messages << text;
            return Answer;
        });
        Windowing::SetInputHandler([this](const QString &title, const QString &, QString &value) {
            Prompts << title;
            if (Inputs.isEmpty())
                return false;
            value = Inputs.takeFirst();
            return true;
        });
    }
    ~Dialogs()
    {
        Windowing::SetMessageHandler({});
        Windowing::SetInputHandler({});
    }
};

// A point of the view where the item is the topmost visible thing.
inline QPoint PointOf(TfrmMapEditor *editor, const TWorldItem *item)
{
    TBlockInfo *node = nullptr;
    while (editor->ScreenBuffer->Iterate(node)) {
        if (node->Item != item)
            continue;
        for (int y = node->Top; y < node->Bottom; ++y)
            for (int x = node->Left; x < node->Right; ++x) {
                TBlockInfo *hit = editor->ScreenBuffer->Find(QPoint(x, y));
                if (hit && hit->Item == item && x >= 0 && y >= 0 && x < editor->pbView->width() && y < editor->pbView->height())
                    return QPoint(x, y);
            }
    }
    return QPoint(-1, -1);
}

} // namespace EditorFixture
