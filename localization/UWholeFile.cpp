// Whole-file replacement through QSaveFile.
#include "UWholeFile.h"

#include "ULogCategories.h"
#include "UMulError.h"

#include <QSaveFile>

// QSaveFile writes into a temporary file beside `path`. Without commit() that file is discarded,
// so the old file is kept on every failure.
void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EMulError(QStringLiteral("Cannot create file \"%1\": %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // The error text is read before cancelWriting(), because cancelling sets its own text and
        // would hide the real cause.
        const QString why = file.errorString();
        file.cancelWriting();
        throw EMulError(QStringLiteral("Cannot write file \"%1\": %2").arg(path, why));
    }
    // commit() renames the finished temporary file over `path`; if that fails, the old file is
    // still there.
    if (!file.commit())
        throw EMulError(QStringLiteral("Cannot write file \"%1\": %2").arg(path, file.errorString()));
    qCInfo(lcLocalization).noquote() << QStringLiteral("wrote %1: %2 bytes").arg(path).arg(bytes.size());
}
