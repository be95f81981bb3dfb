// A test suite over copies of one demo client: written once per suite
// (writing it is the slow part), copied into a fresh folder for each test.
#pragma once

#include "UDemoClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct DemoClientSuite : ::testing::Test
{
    inline static QTemporaryDir *demo = nullptr;
    QTemporaryDir work;

    static void SetUpTestSuite()
    {
        if (!demo) {
            demo = new QTemporaryDir;
            WriteDemoClient(demo->path());
        }
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }
    // A copy of the demo client in the folder `name` under work.
    QString copyOfDemo(const QString &name) const
    {
        const QString dir = work.filePath(name);
        QDir().mkpath(dir);
        for (const QString &file : QDir(demo->path()).entryList(QDir::Files))
            QFile::copy(demo->filePath(file), dir + u'/' + file);
        return dir;
    }
};
