// Skerrow, the patch program: the window, or `--apply DIR` / `--check DIR` without one.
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

// The text goes out in the local 8-bit encoding, so characters that encoding lacks may not
// survive, and the newline is added here, so callers pass lines without one.
void printLine(FILE *to, const QString &text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// A patch of the second kind: one line per file on success; "already
// applied" when the client holds the result; --check only reports.
int applySecondKind(const QString &directory, bool checkOnly)
{
    TessPatch::TApplyOptions options;
    options.CheckOnly = checkOnly;
    // Notices are flushed at once so that, when stdout is a pipe or a file, they appear in order
    // with the lines that follow.
    options.Notice = [](const std::string &notice) {
        std::printf("%s\n", notice.c_str());
        std::fflush(stdout);
    };
    options.OnFile = [](const std::string &action, const std::filesystem::path &file) {
        printLine(stdout, QStringLiteral("%1 file=%2").arg(QString::fromStdString(action), QString::fromStdU16String(file.u16string())));
    };
    try {
        // Only an outcome other than Applied prints a closing line: "already applied", or the
        // check result under --check. A successful apply prints just its per-file lines.
        const TessPatch::TOutcome outcome = ApplySecondKindProgram(Platform::ExecutablePath(), directory, options);
        if (outcome != TessPatch::TOutcome::Applied)
            printLine(stdout, QString::fromStdString(TessPatch::OutcomeText(outcome)));
    } catch (const EPatchNotUndone &e) {
        printLine(stderr, QStringLiteral("skerrow: ") + e.message());
        return 2;
    } catch (const EMulError &e) {
        printLine(stderr, QStringLiteral("skerrow: ") + e.message());
        // Under --check nothing was going to be written, so the not-applied line would be
        // misleading and is left out.
        if (!checkOnly)
            printLine(stderr, QStringLiteral("skerrow: ") + PatchNotAppliedText());
        return 2;
    }
    return 0;
}

// The second kind is recognised from the program's own file; anything else is treated as a verdata
// patch. Every failure returns 2.
int applyWithoutWindow(const QString &directory, bool checkOnly)
{
    if (IsSecondKindPatchProgram(Platform::ExecutablePath()))
        return applySecondKind(directory, checkOnly);
    if (checkOnly) {
        printLine(stderr,
                  QStringLiteral("skerrow: --check reports on patches of the second kind only; this program carries a verdata patch"));
        return 2;
    }
    // The directory is checked before any work, so a wrong path fails with a plain message instead
    // of a library error.
    if (!QFileInfo(directory).isDir()) {
        printLine(stderr, QStringLiteral("skerrow: \"%1\" is not a directory").arg(directory));
        printLine(stderr, QStringLiteral("skerrow: ") + PatchNotAppliedText());
        return 2;
    }
    try {
        ApplyPatchProgram(
            Platform::ExecutablePath(), directory, nullptr, nullptr,
            [](const TVerdataIndex &h, bool applied, const QString &file) {
                // For example, an entry not written with an empty file gives "skipped kind=K
                // block=B (unknown kind)", while one with a file gives "... file=F (no data)".
                QString line = QStringLiteral("%1 kind=%2 block=%3")
                                   .arg(applied ? QStringLiteral("applied") : QStringLiteral("skipped"))
                                   .arg(h.FileID)
                                   .arg(h.BlockID);
                if (!file.isEmpty())
                    line += QStringLiteral(" file=") + file;
                if (!applied)
                    line += file.isEmpty() ? QStringLiteral(" (unknown kind)") : QStringLiteral(" (no data)");
                printLine(stdout, line);
                // Flushed per entry so a reader of a pipe sees progress while the run is still
                // going.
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
    // The first --apply or --check decides the mode, and the argument right after it is the
    // directory. Arguments before it are ignored.
    for (int i = 1; i < argc; ++i) {
        const bool check = std::strcmp(argv[i], "--check") == 0;
        if (check || std::strcmp(argv[i], "--apply") == 0) {
            // A core application, without a GUI, is enough for the console path and opens no
            // window.
            QCoreApplication app(argc, argv);
            if (i + 1 >= argc) {
                printLine(stderr, QStringLiteral("skerrow: %1 needs the client directory").arg(QString::fromLatin1(argv[i])));
                if (!check)
                    printLine(stderr, QStringLiteral("skerrow: ") + PatchNotAppliedText());
                // Exit code 1 is for a usage error, as opposed to 2 for a patch that failed.
                return 1;
            }
            return applyWithoutWindow(QString::fromLocal8Bit(argv[i + 1]), check);
        }
    }
    QApplication app(argc, argv);
    TfrmSkerrowMain window;
    window.show();
    return app.exec();
}
