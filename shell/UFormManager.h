// The registry through which windows learn that other windows opened or closed.
#pragma once

#include "UMulEvent.h"

#include <QList>
#include <vector>

class QWidget;

using TFormEvent = TEvent<QWidget *>;

// Ordered handler list; each (code, target) pair is kept once.
class TFormEventHandler
{
public:
    void RegisterEvent(const TFormEvent &event);
    void UnregisterEvent(const TFormEvent &event);
    void FireEvent(QWidget *form) const;
    int count() const { return static_cast<int>(m_events.size()); }

private:
    std::vector<TFormEvent> m_events;
};

// Holds pointers to the registered forms only; the forms own themselves and
// unregister when they are destroyed.
class TFormManager
{
public:
    void RegisterForm(QWidget *form);
    // Tells the subscribers even when the form was not registered.
    void UnregisterForm(QWidget *form);

    QList<QWidget *> Forms;
    TFormEventHandler OnFormRegistered;
    TFormEventHandler OnFormUnregistered;
};

// The one registry of the process; it exists before any window.
extern TFormManager *const FormManager;
