/*
 * Shows Win32-style message boxes through QMessageBox and translates between the two sets of
 * codes. Choices turns the type's button bits into an ordered list of buttons and answers, which
 * ShowQtMessageBox uses to add buttons, pick the default and escape ones, and map the click back
 * to an answer. InstallQtMessageBox registers this as the message-box handler and moves each
 * request to the GUI thread.
 */
#include "Platform/Ui/MessageBoxUi.h"

#include "Platform/Ui/GuiThread.h"
#include "Platform/Ui/Text.h"
#include "Platform/Ui/WindowMap.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace ui {

namespace {

struct Choice {
    QMessageBox::StandardButton button;
    int answer;
};

// The order matters: the default-button bits index into this list. It is never empty, since
// unlisted types get a single OK.
std::vector<Choice> Choices(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type)
{
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(IconOf(type), ToQ(caption), ToQ(text), QMessageBox::NoButton, owner);
    const std::vector<Choice> choices = Choices(type);
    for (const Choice& c : choices)
        box.addButton(c.button);
    const size_t defaultIndex = (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0;
    // The index is limited to the last button: OK and Cancel with MB_DEFBUTTON3 gives min(2, 1),
    // so Cancel.
    box.setDefaultButton(choices[std::min(defaultIndex, choices.size() - 1)].button);
    // The window's close button and Escape: Cancel, else No, else the only button.
    int escape = choices.size() == 1 ? choices[0].answer : -1;
    // A Cancel found later replaces No, but No never replaces Cancel. Abort, Retry, Ignore has
    // neither, so escape stays -1 and no escape button is set.
    for (const Choice& c : choices)
        if (c.answer == IDCANCEL || (c.answer == IDNO && escape != IDCANCEL))
            escape = c.answer;
    for (const Choice& c : choices)
        if (c.answer == escape)
            box.setEscapeButton(c.button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (c.button == clicked)
            return c.answer;
    // Reached when no listed button was clicked, for instance when the box was closed by other
    // means; without an escape answer the first choice counts, such as IDABORT.
    return escape >= 0 ? escape : choices.front().answer;
}

void InstallQtMessageBox()
{
    SetMessageBoxHandler([](HWND owner, const std::string& text, const std::string& caption, UINT type) {
        // This answer stands when the job could not run because the application is gone, even for
        // a type without a Cancel button.
        int answer = IDCANCEL;
        // Capturing by reference works because RunOnGuiThread returns only once the job has
        // finished or can no longer run. The owner's widget is looked up inside the job, so on the
        // GUI thread.
        RunOnGuiThread([&] { answer = ShowQtMessageBox(WidgetOfWindow(owner), text, caption, type); });
        return answer;
    });
}

} // namespace ui
