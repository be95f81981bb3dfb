// Whole-file replacement through the commit-or-discard stream.
#include "UWholeFile.h"

#include "ULogCategories.h"
#include "USaveFileStream.h"

#include <memory>
#include <vector>

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    // A single file takes the same path as a batch.
    writeWholeFiles({{path, bytes}});
}

void writeWholeFiles(const QList<std::pair<QString, QByteArray>> &files)
{
    // The unique_ptrs keep every stream alive until the function ends; `all` lends CommitAll the
    // same streams.
    std::vector<std::unique_ptr<TSaveFileStream>> streams;
    QList<TSaveFileStream *> all;
    for (const auto &[path, bytes] : files) {
        streams.push_back(std::make_unique<TSaveFileStream>(path));
        // Every file is written in full before any commit is attempted.
        streams.back()->writeBuffer(bytes.constData(), bytes.size());
        all.append(streams.back().get());
    }
    TSaveFileStream::CommitAll(all);
    // The log lines are written only after CommitAll returns.
    for (const auto &[path, bytes] : files)
        qCInfo(lcCore).noquote() << QStringLiteral("wrote %1: %2 bytes").arg(path).arg(bytes.size());
}
