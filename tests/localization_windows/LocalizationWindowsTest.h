// Shared helpers of the localization window tests: answered dialogs and fixture files.
#pragma once

#include "UWindowing.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace LocalizationWindowsTest {

struct TShownMessage
{
    Windowing::TMessageKind Kind;
    Windowing::TMessageButtons Buttons;
    QString Text;
};

// Answers every message box, file dialog and input prompt from queues the
// test fills, and records the messages shown.
class TAnswers
{
public:
    TAnswers()
    {
        Windowing::SetMessageHandler(
            [this](Windowing::TMessageKind kind, const QString &, const QString &text, Windowing::TMessageButtons buttons) {
                Messages.append({kind, buttons, text});
                return MessageAnswers.isEmpty() ? Windowing::TMessageResult::Ok : MessageAnswers.takeFirst();
            });
        Windowing::SetFileDialogHandler([this](Windowing::TFileDialogKind, const QString &, const QString &filter, const QString &initial) {
            Filters.append(filter);
            Initials.append(initial);
            return Files.isEmpty() ? QString() : Files.takeFirst();
        });
        Windowing::SetInputHandler([this](const QString &title, const QString &prompt, QString &value) {
            Prompts.append(title + QStringLiteral(" / ") + prompt);
            if (Inputs.isEmpty())
                return false;
            value = Inputs.takeFirst();
            return true;
        });
    }
    ~TAnswers()
    {
        Windowing::SetMessageHandler({});
        Windowing::SetFileDialogHandler({});
        Windowing::SetInputHandler({});
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TShownMessage &m : Messages)
            texts.append(m.Text);
        return texts;
    }

    QList<TShownMessage> Messages;
    QList<Windowing::TMessageResult> MessageAnswers;
    QStringList Files;
    QStringList Filters;
    QStringList Initials;
    QStringList Inputs;
    QStringList Prompts;
};

// Runs `act` on the next modal window of type T once it is shown (dialogs
// run their own event loop, so the test acts from a timer).
template <typename T> void OnNextModal(std::function<void(T *)> act, bool *done = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, done, ticks] {
        // A window that never comes must not leave a timer acting later.
        if (++*ticks > 500) {
            timer->deleteLater();
            timer->stop();
            return;
        }
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
            if (done)
                *done = true;
        }
    });
    timer->start();
}

} // namespace LocalizationWindowsTest
