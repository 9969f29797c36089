#pragma once
// Control notifications as they reach a dialog's handlers by control id. The
// codes are those the layer sends in the high word of WM_COMMAND.
#include "Platform/Win/WinTypes.h"

#include <QPoint>

namespace ui {

enum class Notify : WORD {
    Clicked = 0,       // buttons (a double click counts as a click)
    Changed = 1,       // text of an edit or an editable combo box, a date and time
    SelChange = 2,     // the user chose another item of a combo box; a list's or tree's selection
    DoubleClicked = 3, // an item of a list or tree
    ItemChanged = 4,   // an item's check box or text in a list or tree
    ColumnClick = 5,   // a list's column header (column)
    ContextMenu = 6,   // right click or menu key on a list or tree (globalPos)
    ItemExpanded = 7,  // a tree item was opened (row is -1; use the tree's current item)
    SetFocus = 8,
    KillFocus = 9,
};

struct NotifyInfo {
    UINT id = 0;
    Notify code = Notify::Clicked;
    int row = -1;      // the row the notification is about, when there is one
    int column = -1;
    QPoint globalPos;
};

constexpr WPARAM MakeCommandWParam(UINT id, Notify code)
{
    return (static_cast<WPARAM>(static_cast<WORD>(code)) << 16) | (id & 0xFFFF);
}

} // namespace ui
