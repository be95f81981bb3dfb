// tessarine-cli: the editor's operations for scripts, over the same data library.
#include "CliContext.h"
#include "UMulError.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {

// Builds the command table, then reads the command line in two passes. The first pass takes out
// the global options, wherever they stand, into a CliContext. The second finds the command whose
// words are the longest run at the front of what is left, and sorts that command's own flags,
// valued options and positional arguments into the context. The command runs only after the
// read-only and output checks pass. The exit status is 0 for help and version, 1 for usage errors
// or no command, 2 for data errors, exceptions or a refused write, and otherwise whatever the
// command returns.
CliCommandList allCommands()
{
    CliCommandList commands;
    registerRawCommands(commands);
    registerSettingsCommands(commands);
    registerLocalizationCommands(commands);
    registerVerdataCommands(commands);
    registerPictureCommands(commands);
    registerExportAllCommands(commands);
    registerMapCommands(commands);
    registerDemoCommands(commands);
    registerUopCommands(commands);
    registerClientFileCommands(commands);
    registerBulkCommands(commands);
    registerCompareCommands(commands);
    return commands;
}

// Converts to the local 8-bit encoding and adds the newline, so every line on stdout and stderr is
// written the same way.
void printLine(FILE *to, const QString &text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// With a command given, prints only that command's usage and help; otherwise the global usage and
// then every command in the order the register functions added them.
void printHelp(const CliCommandList &commands, const CliCommand *only)
{
    if (only) {
        printLine(stdout, QStringLiteral("usage: tessarine-cli [GLOBAL OPTIONS] %1 %2").arg(only->words, only->usage));
        printLine(stdout, only->help);
        return;
    }
    printLine(stdout,
              QStringLiteral("usage: tessarine-cli [--client DIR] [--set KEY=PATH] [--readonly] [--tiledata-layout classic|wide] COMMAND "
                             "[ARGUMENTS]\n"));
    printLine(stdout, QStringLiteral("Commands:"));
    for (const CliCommand &c : commands)
        printLine(stdout, QStringLiteral("  %1 %2\n      %3").arg(c.words, c.usage, c.help));
    printLine(stdout, QStringLiteral("\nNumbers may be decimal, 0x- or $-prefixed hexadecimal; put -- before negative numbers."));
}

// Qt's own warnings (an image plugin's "libpng error: ...", say) are no
// part of the command's answer: stderr carries the one tessarine-cli line.
// They are kept here, for a diagnostics log, and only fatal ones are shown.
QStringList &qtMessages()
{
    // A function-local static, so it is built on first use and lives until the process ends;
    // nothing here ever clears it.
    static QStringList messages;
    return messages;
}

void keepQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category is prefixed only when it is set and is not "default": category "cat" with
    // message "x" gives "cat: x", while the default category gives just "x".
    const QString line = context.category && std::strcmp(context.category, "default") != 0
                             ? QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category), message)
                             : message;
    qtMessages() << line;
    // Only fatal messages reach stderr; every other type stays in the list alone, so a command's
    // output carries no Qt warnings.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "tessarine-cli: %s\n", line.toLocal8Bit().constData());
}

// Returns the status it was given, so callers can write `return fail(...)` in one step.
int fail(const QString &message, int status)
{
    printLine(stderr, QStringLiteral("tessarine-cli: ") + message);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // Installed before QCoreApplication is built, so messages emitted while the application is
    // created are kept as well.
    qInstallMessageHandler(keepQtMessage);
    QCoreApplication app(argc, argv);
    const CliCommandList commands = allCommands();
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);

    CliContext ctx;
    bool help = false;
    QStringList words;
    QStringList rest;
    // Global options may stand anywhere; pull them out first.
    try {
        // Once "--" is seen, every later argument goes to rest unread. The "--" itself is kept in
        // rest, so the second pass also stops reading options there.
        bool literal = false;
        for (int i = 0; i < args.size(); ++i) {
            const QString a = args.at(i);
            if (literal) {
                rest << a;
            } else if (a == QStringLiteral("--")) {
                literal = true;
                rest << a;
            } else if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
                help = true;
            } else if (a == QStringLiteral("--version")) {
                printLine(stdout, QStringLiteral("tessarine-cli %1").arg(QStringLiteral(TESS_VERSION)));
                // Returns at once, before any later arguments or the command are checked.
                return 0;
            } else if (a == QStringLiteral("--readonly")) {
                ctx.readOnly = true;
            } else if (a == QStringLiteral("--tiledata-layout")) {
                if (i + 1 >= args.size())
                    throw CliUsageError(QStringLiteral("%1 needs a value").arg(a));
                // The index is advanced past the value so the loop does not read it again as an
                // option.
                ctx.tiledataLayout = args.at(++i);
                if (ctx.tiledataLayout != QStringLiteral("classic") && ctx.tiledataLayout != QStringLiteral("wide"))
                    throw CliUsageError(QStringLiteral("--tiledata-layout takes classic or wide, not \"%1\"").arg(ctx.tiledataLayout));
            } else if (a == QStringLiteral("--client") || a == QStringLiteral("--set")) {
                if (i + 1 >= args.size())
                    throw CliUsageError(QStringLiteral("%1 needs a value").arg(a));
                const QString v = args.at(++i);
                if (a == QStringLiteral("--client")) {
                    ctx.clientDir = v;
                } else {
                    const qsizetype eq = v.indexOf(u'=');
                    // Rejects both a missing '=' (index -1) and an empty key ("=x" gives 0); the
                    // path after '=' may be empty.
                    if (eq <= 0)
                        throw CliUsageError(QStringLiteral("--set takes KEY=PATH, not \"%1\"").arg(v));
                    ctx.explicitFiles.insert(v.left(eq), v.mid(eq + 1));
                }
            } else {
                rest << a;
            }
        }

        // The command: the longest run of leading words that names one.
        const CliCommand *command = nullptr;
        // Longest match wins. If commands "map" and "map export" both exist and rest starts with
        // "map export x", both match, and the two-word command is chosen. On equal lengths, the
        // first registered command is kept because the test is strict.
        int used = 0;
        for (const CliCommand &c : commands) {
            const QStringList cw = c.words.split(u' ');
            if (cw.size() <= rest.size() && rest.mid(0, cw.size()) == cw && cw.size() > used) {
                command = &c;
                used = int(cw.size());
            }
        }
        if (!command) {
            // With no command found, --help or an empty command line prints the general help; only
            // an explicit --help exits with 0.
            if (help || rest.isEmpty()) {
                printHelp(commands, nullptr);
                return help ? 0 : 1;
            }
            throw CliUsageError(QStringLiteral("unknown command \"%1\" (see --help)").arg(rest.first()));
        }
        if (help) {
            printHelp(commands, command);
            return 0;
        }

        // Second pass: only the arguments after the command words, now read against the chosen
        // command's own options.
        literal = false;
        for (int i = used; i < rest.size(); ++i) {
            const QString a = rest.at(i);
            // Anything not starting with "--", and everything after a "--", is positional.
            if (literal || !a.startsWith(QStringLiteral("--")) || a == QStringLiteral("-")) {
                ctx.positional << a;
            } else if (a == QStringLiteral("--")) {
                literal = true;
            } else if (command->flagOptions.contains(a)) {
                ctx.flags << a;
            } else if (command->valueOptions.contains(a)) {
                if (i + 1 >= rest.size())
                    throw CliUsageError(QStringLiteral("%1 needs a value").arg(a));
                QString v = rest.at(++i);
                // A "--" standing in place of a value is skipped, so "--opt -- -5" gives -5, as
                // the help text describes. A "--" that is the last argument stays as the value.
                if (v == QStringLiteral("--") && i + 1 < rest.size())
                    v = rest.at(++i);
                // values keeps the last value given for each option; multi keeps every occurrence
                // in order.
                ctx.values.insert(a, v);
                ctx.multi[a] << v;
            } else {
                throw CliUsageError(QStringLiteral("unknown option %1 for \"%2\"").arg(a, command->words));
            }
        }
        // Checked before checkOutputs and run, so a writing command under --readonly touches
        // nothing.
        if (ctx.readOnly && command->writes)
            return fail(QStringLiteral("\"%1\" would write files, but --readonly was given; nothing was written").arg(command->words), 2);
        checkOutputs(ctx, *command);
        // fieldOrder is static on CliContext, so it must be set for the chosen command before run
        // reads it.
        CliContext::fieldOrder = command->fields;
        return command->run(ctx);
    } catch (const CliUsageError &e) {
        return fail(e.text, 1);
    } catch (const EMulError &e) {
        return fail(e.message(), 2);
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()), 2);
    }
}
