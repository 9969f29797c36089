#pragma once
// Phone work of the file manager's windows runs off the GUI thread: the window
// stays painted while the phone answers, the user's input waits until it has,
// and the wait cursor shows meanwhile.
#include "Platform/Ui/JobRunner.h"

#include <QApplication>

#include <functional>

namespace fm {

inline void RunPhoneJob(const std::function<void()>& work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    ui::CJobRunner runner(ui::JobInput::Held);
    runner.Run([&](ui::CJob&) { work(); });
}

} // namespace fm
