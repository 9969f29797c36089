#pragma once
// Dragging list entries onto another window of the program (the kind bar): the
// drag hooks the list view, follows the pointer with the registered drag
// messages and, on release over a window that takes the drop, tells the view
// where to and whether to move or copy (PALVIO_DRAGDROP).
#include "PvLib/PvLibApi.h"
#include "Platform/Win/Window.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class PVLIB_API CPvListDragDrop : public QObject {
    Q_OBJECT
public:
    CPvListDragDrop();
    ~CPvListDragDrop() override;

    // Starts a drag from the view (a message target itself, or inside one):
    // the no-drop cursor, the mouse and the keys captured for the view.
    void BeginDrag(QWidget* view);
    bool IsDragging() const { return m_view != nullptr; }
    // Ends the drag without a drop.
    void Cancel();

    // The cursor shown now (2336 copy, 2337 move, 2338 no drop) and the
    // window the pointer is over.
    unsigned CursorId() const { return m_cursorId; }
    QWidget* Target() const { return m_target; }

    // A point in a window's client coordinates (a scroll area's client is its
    // viewport).
    static QPoint ToClient(QWidget* target, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Track(const QPoint& globalPos);
    void Drop(const QPoint& globalPos);
    void SetCursorFor();
    void SetCursorId(unsigned id);
    void End();
    HWND TargetHwnd() const;

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_target;
    HWND m_targetHwnd = NULL_HWND;
    int m_answer = 0;
    bool m_ctrl = false;
    unsigned m_cursorId = 0;
    bool m_cursorSet = false;
};
