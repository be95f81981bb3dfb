// The form registry and its handler lists.
#include "UFormManager.h"

void TFormEventHandler::RegisterEvent(const TFormEvent &event)
{
    UnregisterEvent(event);
    m_events.push_back(event);
}

void TFormEventHandler::UnregisterEvent(const TFormEvent &event)
{
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if (*it == event) {
            m_events.erase(it);
            return;
        }
    }
}

void TFormEventHandler::FireEvent(QWidget *form) const
{
    // A handler may (un)register handlers, e.g. a map editor closing itself.
    const auto events = m_events;
    for (const auto &event : events)
        event(form);
}

void TFormManager::RegisterForm(QWidget *form)
{
    Forms.append(form);
    OnFormRegistered.FireEvent(form);
}

void TFormManager::UnregisterForm(QWidget *form)
{
    Forms.removeOne(form);
    OnFormUnregistered.FireEvent(form);
}

namespace {
// A plain static: constructed before main() and therefore before any window.
TFormManager theFormManager;
} // namespace

TFormManager *const FormManager = &theFormManager;
