// The localization editor on a 120,000-entry file: opening until the list is
// painted, and filter keystrokes, each timed next to a plain read of the file.
#include "BenchTiming.h"
#include "ULocalizationEditor.h"
#include "ULocalizationList.h"
#include "ULocalizationModel.h"
#include "ULocalizationView.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace {

constexpr int EntryCount = 120000;

using namespace BenchTiming;

QApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_localization_windows";
    static char *argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// A file written by the library's writer, with texts of mixed length and
// script as a client's message list has.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;

    Fixture()
    {
        static const QString words[] = {QStringLiteral("sword"),
                                        QStringLiteral("the"),
                                        QStringLiteral("~1_NAME~"),
                                        QStringLiteral("\u00FCber"),
                                        QStringLiteral("\u0434\u0432\u0435\u0440\u044C"),
                                        QStringLiteral("\u6B66\u5668"),
                                        QStringLiteral("guard"),
                                        QStringLiteral("of")};
        QList<TLocalizationEntry> entries;
        entries.reserve(EntryCount);
        quint32 state = 1;
        for (int i = 0; i < EntryCount; ++i) {
            state = state * 1664525u + 1013904223u;
            const int count = 1 + int((state >> 20) % 12);
            QString text;
            for (int w = 0; w < count; ++w) {
                state = state * 1664525u + 1013904223u;
                text += words[(state >> 24) % 8] + u' ';
            }
            entries.append(TLocalizationEntry(500000 + i, 0, text));
        }
        path = dir.filePath(QStringLiteral("Cliloc.enu"));
        saveLocalizationFile(path, entries);
        bytes = plainRead(path).size();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Paints the rows the list shows now.
void paintNow(TfrmLocalizationEditor &window)
{
    window.vstEntries->viewport()->repaint();
}

std::unique_ptr<TfrmLocalizationEditor> shownWindow()
{
    auto window = std::make_unique<TfrmLocalizationEditor>();
    window->show();
    QCoreApplication::processEvents();
    return window;
}

void openFixture(TfrmLocalizationEditor &window)
{
    if (!window.OpenFile(fixture().path) || window.List().count() != EntryCount)
        throw std::runtime_error("the file did not open");
    paintNow(window);
}

void report(benchmark::State &state, const Seconds &op, const Seconds &base, qint64 n)
{
    state.counters["ms"] = op.wall * 1000.0 / double(n);
    state.counters["cpu_ms"] = op.cpu * 1000.0 / double(n);
    state.counters["plain_read_ms"] = base.wall * 1000.0 / double(n);
    state.counters["ratio"] = op.wall / base.wall;
    state.counters["cpu_ratio"] = op.cpu / base.cpu;
    state.counters["file_MB"] = double(fixture().bytes) / (1024.0 * 1024.0);
}

// From the open command to the painted list in a shown window: the file
// read and decoded, the model filled and the first screen of rows drawn.
void EditorOpen(benchmark::State &state)
{
    application();
    Seconds op;
    Seconds base;
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = shownWindow();
        state.ResumeTiming();
        base += secondsOf([&] { benchmark::DoNotOptimize(plainRead(fixture().path)); });
        const Seconds t = secondsOf([&] { openFixture(*window); });
        state.SetIterationTime(t.wall);
        op += t;
        ++n;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    report(state, op, base, n);
}

// One keystroke in the filter box, from the key to the repainted list.
// Arg 0: typing "sword o" one letter at a time into an empty box (each
// letter but the first narrows the previous matches).
// Arg 1: taking the last letter of "zq~x" away, which searches all entries
// for a text that none contains.
// Arg 2: typing "s" right after opening, before the window had an idle
// moment to prepare the filter (the worst first keystroke).
void FilterKeystroke(benchmark::State &state)
{
    application();
    const int kind = int(state.range(0));
    auto window = shownWindow();
    openFixture(*window);
    QCoreApplication::processEvents();
    Seconds op;
    Seconds base;
    double worst = 0;
    qint64 keys = 0;
    qint64 n = 0;
    for (auto _ : state) {
        base += secondsOf([&] { benchmark::DoNotOptimize(plainRead(fixture().path)); });
        Seconds t;
        const auto key = [&](auto &&press) {
            const Seconds k = secondsOf([&] {
                press();
                paintNow(*window);
            });
            worst = std::max(worst, k.wall);
            t += k;
            ++keys;
        };
        if (kind == 0) {
            window->edFilter->clear();
            for (QChar c : QStringLiteral("sword o"))
                key([&] { window->edFilter->insert(QString(c)); });
        } else if (kind == 1) {
            window->edFilter->setText(QStringLiteral("zq~x"));
            key([&] { window->edFilter->backspace(); });
        } else {
            state.PauseTiming();
            window = shownWindow();
            openFixture(*window);
            state.ResumeTiming();
            key([&] { window->edFilter->insert(QStringLiteral("s")); });
        }
        state.SetIterationTime(t.wall);
        op += t;
        ++n;
    }
    report(state, op, base, n);
    state.counters["ms_per_key"] = op.wall * 1000.0 / double(keys);
    state.counters["cpu_ms_per_key"] = op.cpu * 1000.0 / double(keys);
    state.counters["worst_key_ms"] = worst * 1000.0;
}

} // namespace

BENCHMARK(EditorOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FilterKeystroke)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
