#pragma once
// The messages of list drag and drop, sent between the dragging list view and
// whatever window of the program lies under the pointer, and the kind bar's
// selection notice to the main window. The drag messages are registered by name,
// so every deliverable that includes this header gets the same numbers.
#include "Platform/Win/Window.h"

// The kind bar's selection changed: wParam the new kind (item data) or -1,
// lParam the old kind or -1.
constexpr UINT WM_KINDBARSELCHANGED = 0x601;

// The pointer entered (wParam, lParam 0; answer ignored).
inline const UINT PALVIO_DRAGENTER = RegisterWindowMessage("PALVIO_DRAGENTER");
// The pointer left (answer ignored).
inline const UINT PALVIO_DRAGLEAVE = RegisterWindowMessage("PALVIO_DRAGLEAVE");
// The pointer is over the window; lParam the point in its client coordinates
// (x low word, y high word). Answer 0 no drop, 1 move, 2 copy.
inline const UINT PALVIO_DRAGOVER = RegisterWindowMessage("PALVIO_DRAGOVER");
// Sent by nobody; targets answer 0.
inline const UINT PALVIO_DRAGSCROLL = RegisterWindowMessage("PALVIO_DRAGSCROLL");
// The button was released over the window; lParam the point. Answer the index
// of the drop target, -1 for none.
inline const UINT PALVIO_DROP = RegisterWindowMessage("PALVIO_DROP");
// To the list view dragged from: wParam the index PALVIO_DROP answered, lParam
// the operation (1 move, 2 copy). The view carries it out.
inline const UINT PALVIO_DRAGDROP = RegisterWindowMessage("PALVIO_DRAGDROP");
// Registered as well, never sent.
inline const UINT PALVIO_DRAG = RegisterWindowMessage("Palvio_Drag");

constexpr int kDropNone = 0;
constexpr int kDropMove = 1;
constexpr int kDropCopy = 2;

// The PvLib cursors of a drag.
constexpr unsigned IDC_DRAG_COPY = 2336;
constexpr unsigned IDC_DRAG_MOVE = 2337;
constexpr unsigned IDC_DRAG_NODROP = 2338;

inline LPARAM MakePointLParam(int x, int y)
{
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}
inline int PointX(LPARAM lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
inline int PointY(LPARAM lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }
