#pragma once
// The command tests' hands on the item dialogs. The dialogs' base and the
// data library's status header both name the frame's status message, so the
// tests reach the dialogs through this file only.
#include "Platform/Win/WinTypes.h"

#include <QString>

#include <string>

class QWidget;

namespace cmdtest {

// The dialog class a modal window is ("CPBNewDlg", "COrgCategoryDlg",
// "CScheduleDlg", "CNewMsgDlg", ...; "" for any other window).
std::string DialogName(QWidget* window);
// The item dialogs' online flag.
void SetDialogsOnline(bool online);
// Clicks a button of a template dialog.
void ClickDialogButton(QWidget* window, UINT id);
// Types a name and a mobile number into the phonebook entry dialog.
void TypeEntry(QWidget* window, const QString& name, const QString& number);
// Adds a text at the end of the entry dialog's name.
void AppendToName(QWidget* window, const QString& text);
// Types into a control as a keyboard does, after giving it the focus.
void TypeInto(QWidget* field, const QString& text);

} // namespace cmdtest
