/*
 * Runs a handler and turns an exception that leaves it into an error box and a false result, so
 * the caller can carry on.
 */
#include "Platform/Ui/Guard.h"

#include "Platform/Win/MessageBox.h"
#include "Platform/Win/ResourceLibrary.h"

#include <exception>
#include <string>

namespace ui {

namespace {

void Report(const char* what)
{
    std::string text;
    // A null comes from the catch-all branch; an empty message is treated the same way.
    if (what && *what)
        text = what;
    else
        LoadResourceText(61704, text);
    std::string caption;
    LoadResourceText(28715, caption);
    MessageBox(NULL_HWND, text, caption, MB_OK | MB_ICONERROR);
}

} // namespace

bool Guarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report(nullptr);
    }
    return false;
}

} // namespace ui
