/*
 * Keeps an entry per command id with its handler, its update handler and an action made on demand.
 * A triggered action goes to Dispatch, which asks IsEnabled first; that runs the update handler
 * afresh, so a command is judged by the state at that moment and not by the last UpdateAll. Update
 * handlers write into a CCmdUI, whose optional fields record what was set, and ApplyTo passes on
 * only those.
 */
#include "Platform/Ui/Commands.h"

#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Text.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QWidget>

namespace ui {

void CCmdUI::ApplyTo(QAction& action) const
{
    if (m_enabled)
        action.setEnabled(*m_enabled);
    if (m_check) {
        // Made checkable first, since an action shows a check mark only when it is checkable.
        action.setCheckable(true);
        action.setChecked(*m_check != 0);
    }
    if (m_text)
        action.setText(ToQ(*m_text));
}

void CCmdUI::ApplyTo(QWidget& control) const
{
    if (m_enabled)
        control.setEnabled(*m_enabled);
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        // Unlike an action, a control is not turned into a toggle: a check given for a plain push
        // button is dropped.
        if (m_check && button->isCheckable())
            button->setChecked(*m_check != 0);
        if (m_text)
            button->setText(ToQ(*m_text));
    }
}

CommandRouter::CommandRouter(QObject* owner) : m_owner(owner) {}

CommandRouter::~CommandRouter()
{
    for (auto& [id, entry] : m_entries)
        delete entry.action;
}

CommandRouter::Entry& CommandRouter::EntryOf(UINT id)
{
    // A new id gets an empty entry here, so handlers and action may be set in any order.
    return m_entries[id];
}

void CommandRouter::OnCommand(UINT id, CommandHandler handler)
{
    EntryOf(id).handler = std::move(handler);
}

void CommandRouter::OnUpdate(UINT id, UpdateHandler update)
{
    EntryOf(id).update = std::move(update);
}

QAction* CommandRouter::Action(UINT id)
{
    Entry& entry = EntryOf(id);
    if (!entry.action) {
        entry.action = new QAction(m_owner);
        entry.action->setData(static_cast<uint>(id));
        QObject::connect(entry.action, &QAction::triggered, [this, id] { Dispatch(id); });
        // The router deletes its actions itself; the owner may go first.
        QObject::connect(entry.action, &QObject::destroyed, [this, id] {
            const auto it = m_entries.find(id);
            if (it != m_entries.end())
                it->second.action = nullptr;
        });
    }
    return entry.action;
}

bool CommandRouter::IsEnabled(UINT id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.handler)
        return false;
    if (!it->second.update)
        return true;
    CCmdUI state(id);
    // An update handler that throws counts as disabling the command, and nothing it had set
    // reaches the action.
    if (!Guarded([&] { it->second.update(state); }))
        return false;
    if (it->second.action)
        state.ApplyTo(*it->second.action);
    return state.m_enabled.value_or(true);
}

bool CommandRouter::HasHandler(UINT id) const
{
    const auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.handler;
}

bool CommandRouter::Dispatch(UINT id)
{
    if (!IsEnabled(id))
        return false;
    // Copied: the handler may replace itself.
    const CommandHandler handler = m_entries[id].handler;
    return Guarded(handler);
}

void CommandRouter::UpdateAll()
{
    for (auto& [id, entry] : m_entries) {
        if (!entry.action)
            continue;
        CCmdUI state(id);
        // Without an update handler, a command that has a handler leaves its action as it is, and
        // one that has none is greyed.
        if (entry.update)
            Guarded([&] { entry.update(state); });
        else if (!entry.handler)
            state.Enable(false);
        state.ApplyTo(*entry.action);
    }
}

} // namespace ui
