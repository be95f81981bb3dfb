// Skerrow, the patch program: the window, or `--apply DIR` without one.
#include "PlatformPaths.h"
#include "UMulError.h"
#include "USkerrow.h"

#include "USkerrowMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

void printLine(FILE *to, const QString &text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

int applyWithoutWindow(const QString &directory)
{
    if (!QFileInfo(directory).isDir()) {
        printLine(stderr, QStringLiteral("skerrow: \"%1\" is not a directory").arg(directory));
        printLine(stderr, QStringLiteral("skerrow: ") + PatchNotAppliedText());
        return 2;
    }
    try {
        ApplyPatchProgram(
            Platform::ExecutablePath(), directory, nullptr, nullptr,
            [](const TVerdataIndex &h, bool applied, const QString &file) {
                QString line = QStringLiteral("%1 kind=%2 block=%3")
                                   .arg(applied ? QStringLiteral("applied") : QStringLiteral("skipped"))
                                   .arg(h.FileID)
                                   .arg(h.BlockID);
                if (!file.isEmpty())
                    line += QStringLiteral(" file=") + file;
                if (!applied)
                    line += file.isEmpty() ? QStringLiteral(" (unknown kind)") : QStringLiteral(" (no data)");
                printLine(stdout, line);
                std::fflush(stdout);
            },
            [](const QString &notice) {
                printLine(stdout, notice);
                std::fflush(stdout);
            });
    } catch (const EPatchNotUndone &e) {
        printLine(stderr, QStringLiteral("skerrow: ") + e.message());
        return 2;
    } catch (const EMulError &e) {
        printLine(stderr, QStringLiteral("skerrow: ") + e.message());
        printLine(stderr, QStringLiteral("skerrow: ") + PatchNotAppliedText());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--apply") == 0) {
            QCoreApplication app(argc, argv);
            if (i + 1 >= argc) {
                printLine(stderr, QStringLiteral("skerrow: --apply needs the client directory"));
                printLine(stderr, QStringLiteral("skerrow: ") + PatchNotAppliedText());
                return 1;
            }
            return applyWithoutWindow(QString::fromLocal8Bit(argv[i + 1]));
        }
    }
    QApplication app(argc, argv);
    TfrmSkerrowMain window;
    window.show();
    return app.exec();
}
