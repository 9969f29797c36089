/*
 * Runs a drag as an event filter on the source view and, for a scroll area, its viewport. Mouse
 * moves go to Track, which finds the message target under the pointer, sends it the drag messages
 * and turns its answer into a cursor. Releasing the left button runs Drop, which asks the target
 * for an index and reports it with the operation to the source. Escape or the right button runs
 * Cancel. Both ways finish in End, which takes back the filters, grabs and override cursor that
 * BeginDrag set up.
 */
#include "PvLib/PvListDragDrop.h"

#include "PvLib/PvDragMessages.h"
#include "PvLib/PvLibCursors.h"
#include "PvLib/WidgetTarget.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CPvListDragDrop::CPvListDragDrop() = default;

CPvListDragDrop::~CPvListDragDrop() { Cancel(); }

QPoint CPvListDragDrop::ToClient(QWidget* target, const QPoint& globalPos)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
        return area->viewport()->mapFromGlobal(globalPos);
    return target->mapFromGlobal(globalPos);
}

void CPvListDragDrop::BeginDrag(QWidget* view)
{
    // A second call during a drag is ignored, so one set of grabs and filters is active at a time.
    if (view == nullptr || m_view != nullptr)
        return;
    m_view = view;
    m_target = nullptr;
    m_targetHwnd = NULL_HWND;
    m_answer = 0;
    // No event is at hand here, so the current key state is queried; later events keep m_ctrl up
    // to date.
    m_ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    view->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        area->viewport()->installEventFilter(this);
    // When the view is destroyed during a drag, Qt has already cleared m_view, so End skips the
    // view and just resets the state and cursor.
    connect(view, &QObject::destroyed, this, &CPvListDragDrop::End);
    SetCursorId(IDC_DRAG_NODROP);
    view->grabMouse();
    view->grabKeyboard();
}

void CPvListDragDrop::SetCursorId(unsigned id)
{
    if (m_cursorId == id && m_cursorSet)
        return;
    m_cursorId = id;
    // Qt stacks override cursors. One is pushed per drag and then replaced in place, so the single
    // restore in End balances it.
    if (m_cursorSet)
        QGuiApplication::changeOverrideCursor(PvLibCursor(id));
    else
        QGuiApplication::setOverrideCursor(PvLibCursor(id));
    m_cursorSet = true;
}

void CPvListDragDrop::SetCursorFor()
{
    // Ctrl inverts the target's answer: kDropMove with Ctrl shows the copy cursor, kDropCopy with
    // Ctrl the move cursor. Drop applies the same swap.
    switch (m_answer) {
    case kDropNone:
        SetCursorId(IDC_DRAG_NODROP);
        break;
    case kDropMove:
        SetCursorId(m_ctrl ? IDC_DRAG_COPY : IDC_DRAG_MOVE);
        break;
    case kDropCopy:
        SetCursorId(m_ctrl ? IDC_DRAG_MOVE : IDC_DRAG_COPY);
        break;
    default:
        break;
    }
}

// m_target is a guarded pointer: once its widget is destroyed, the stored handle counts as none
// and gets no more messages.
HWND CPvListDragDrop::TargetHwnd() const { return m_target ? m_targetHwnd : NULL_HWND; }

void CPvListDragDrop::Track(const QPoint& globalPos)
{
    // Only the program's own windows are targets: the window under the pointer
    // is found among its widgets.
    QWidget* under = nullptr;
    CWindowTarget* target = pvlib::EnclosingTarget(QApplication::widgetAt(globalPos), &under);
    const HWND hwnd = target ? target->GetSafeHwnd() : NULL_HWND;
    // The new window hears enter before the old one hears leave. The members must keep naming the
    // old window until both are sent.
    if (hwnd != TargetHwnd()) {
        if (hwnd != NULL_HWND)
            SendMessage(hwnd, PALVIO_DRAGENTER, 0, 0);
        if (TargetHwnd() != NULL_HWND)
            SendMessage(TargetHwnd(), PALVIO_DRAGLEAVE, 0, 0);
        m_target = under;
        m_targetHwnd = hwnd;
    }
    // m_target is tested again because it becomes null if the widget is destroyed while handling
    // the enter message.
    if (hwnd != NULL_HWND && m_target) {
        const QPoint p = ToClient(m_target, globalPos);
        m_answer = static_cast<int>(SendMessage(hwnd, PALVIO_DRAGOVER, 0, MakePointLParam(p.x(), p.y())));
    } else {
        m_answer = kDropNone;
    }
    SetCursorFor();
}

void CPvListDragDrop::Drop(const QPoint& globalPos)
{
    // The drop goes to the window under the release point, with its answer there.
    Track(globalPos);
    const HWND target = TargetHwnd();
    if (target != NULL_HWND && (m_answer == kDropMove || m_answer == kDropCopy)) {
        const QPoint p = ToClient(m_target, globalPos);
        const LRESULT index = SendMessage(target, PALVIO_DROP, 0, MakePointLParam(p.x(), p.y()));
        // The index goes on as the target returned it, which for the kind bar is -1 when no item
        // is hit.
        int operation = m_answer;
        if (m_ctrl)
            operation = operation == kDropMove ? kDropCopy : kDropMove;
        // View and source are fetched first because End clears m_view. End runs before the source
        // is told, so the mouse, keyboard and drag cursor are already released while it handles
        // PALVIO_DRAGDROP.
        QPointer<QWidget> view = m_view;
        CWindowTarget* source = pvlib::EnclosingTarget(view);
        m_target = nullptr;
        m_targetHwnd = NULL_HWND;
        End();
        if (source != nullptr) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            SendMessage(source->GetSafeHwnd(), PALVIO_DRAGDROP, static_cast<WPARAM>(index), operation);
            QGuiApplication::restoreOverrideCursor();
        }
        return;
    }
    Cancel();
}

void CPvListDragDrop::Cancel()
{
    // Without a running drag this does nothing, so the destructor can call it at any time.
    if (m_view == nullptr && !m_cursorSet)
        return;
    // The window under the pointer forgets its drop highlight.
    if (TargetHwnd() != NULL_HWND)
        SendMessage(TargetHwnd(), PALVIO_DRAGLEAVE, 0, 0);
    m_target = nullptr;
    m_targetHwnd = NULL_HWND;
    End();
}

void CPvListDragDrop::End()
{
    if (m_view) {
        m_view->removeEventFilter(this);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(m_view.data()))
            area->viewport()->removeEventFilter(this);
        // Otherwise the later destruction of this view would end a drag begun from another one.
        disconnect(m_view, &QObject::destroyed, this, &CPvListDragDrop::End);
        m_view->releaseMouse();
        m_view->releaseKeyboard();
    }
    m_view = nullptr;
    m_target = nullptr;
    m_targetHwnd = NULL_HWND;
    if (m_cursorSet) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    m_cursorId = 0;
}

bool CPvListDragDrop::eventFilter(QObject*, QEvent* event)
{
    if (m_view == nullptr)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_ctrl = e->modifiers() & Qt::ControlModifier;
        Track(e->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_ctrl = e->modifiers() & Qt::ControlModifier;
            Drop(e->globalPosition().toPoint());
            return true;
        }
        // Releasing another button is swallowed too, but the drag goes on.
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton)
            Cancel();
        return true;
    }
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // Pressing or releasing Ctrl without moving the mouse sends no message; the cursor is
        // chosen anew from the target's last answer.
        if (e->key() == Qt::Key_Control) {
            m_ctrl = true;
            SetCursorFor();
        } else if (e->key() == Qt::Key_Escape) {
            Cancel();
        }
        return false; // the keys go on to the view
    }
    case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Control) {
            m_ctrl = false;
            SetCursorFor();
        }
        return false;
    }
    default:
        return false;
    }
}
