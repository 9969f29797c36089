/*
 * Answers a message-box request through the handler kept in one process-wide slot, or on standard
 * error when the slot is empty. One mutex guards the slot, so a box may be asked for while another
 * thread exchanges the handler.
 */
#include "Platform/Win/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

constexpr UINT kButtonsMask = 0xF;

std::mutex& handlerLock()
{
    static std::mutex lock;
    return lock;
}

MessageBoxHandler& installedHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

// Without a user interface the box goes to standard error and takes its first
// button, as a user pressing Enter would.
int answerOnStandardError(const std::string& text, const std::string& caption, UINT type)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    const UINT buttons = type & kButtonsMask;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

} // namespace

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    // Copied under the lock but called after its release, so a handler that asks for another box
    // or installs a handler does not deadlock.
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(handlerLock());
        handler = installedHandler();
    }
    return handler ? handler(owner, text, caption, type) : answerOnStandardError(text, caption, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> guard(handlerLock());
    return std::exchange(installedHandler(), std::move(handler));
}
