/*
 * Shows a small label below the pointer once it has rested on the watched widget, driven by an
 * event filter and two single-shot timers. Pointer events restart m_initial; when it runs out,
 * Show() places the label and starts m_autoPop, whose timeout calls Pop(). Leaving, pressing a
 * button or hiding the widget calls Pop() too, which stops both timers. Nothing is shown until
 * Activate(true) and a non-empty text have been given.
 */
#include "Platform/Ui/ToolTip.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <atomic>

namespace ui {

namespace {

std::atomic<int> g_timeScalePercent{100};

// Whole-number percent: 500 ms at 10 percent gives 50, while 5 ms would give 0 and is raised to 1.
int Scaled(int ms)
{
    return std::max(1, ms * g_timeScalePercent.load() / 100);
}

} // namespace

// Timers already running keep their interval; the new scale counts from the next start.
void CToolTipCtrl::SetTimeScalePercent(int percent)
{
    g_timeScalePercent = std::max(1, percent);
}

CToolTipCtrl::CToolTipCtrl(QWidget* tool) : QObject(tool), m_tool(tool)
{
    m_initial.setSingleShot(true);
    m_autoPop.setSingleShot(true);
    // Never before its time, as a coarse timer may fire.
    m_initial.setTimerType(Qt::PreciseTimer);
    m_autoPop.setTimerType(Qt::PreciseTimer);
    connect(&m_initial, &QTimer::timeout, this, [this] { Show(); });
    connect(&m_autoPop, &QTimer::timeout, this, [this] { Pop(); });
    if (tool)
        tool->installEventFilter(this);
}

CToolTipCtrl::~CToolTipCtrl() = default;

void CToolTipCtrl::UpdateTipText(const QString& text)
{
    m_text = text;
    if (m_tip)
        m_tip->setText(text);
}

void CToolTipCtrl::Activate(bool active)
{
    m_active = active;
    if (!active)
        Pop();
}

void CToolTipCtrl::SetDelayTime(Delay which, int ms)
{
    (which == TTDT_INITIAL ? m_initialMs : m_autoPopMs) = std::max(0, ms);
}

int CToolTipCtrl::GetDelayTime(Delay which) const
{
    return which == TTDT_INITIAL ? m_initialMs : m_autoPopMs;
}

bool CToolTipCtrl::IsShown() const
{
    return m_tip && m_tip->isVisible();
}

void CToolTipCtrl::Pop()
{
    m_initial.stop();
    m_autoPop.stop();
    if (m_tip)
        m_tip->hide();
}

void CToolTipCtrl::Show()
{
    // Entering starts the wait even with an empty text, so the text is judged here, when the wait
    // ends.
    if (!m_active || m_text.isEmpty() || !m_tool || !m_tool->isVisible())
        return;
    if (!m_tip) {
        m_tip = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        m_tip->setForegroundRole(QPalette::ToolTipText);
        m_tip->setBackgroundRole(QPalette::ToolTipBase);
        m_tip->setAutoFillBackground(true);
        m_tip->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_tip->setMargin(3);
    }
    // With a limit of 200, a text 150 wide stays on one line and one 300 wide wraps; 0 means no
    // limit.
    m_tip->setWordWrap(m_maxWidth > 0 && m_tip->fontMetrics().horizontalAdvance(m_text) > m_maxWidth);
    if (m_maxWidth > 0)
        m_tip->setMaximumWidth(m_maxWidth);
    m_tip->setText(m_text);
    m_tip->adjustSize();
    m_tip->move(QCursor::pos() + QPoint(0, 20));
    m_tip->show();
    m_autoPop.start(Scaled(m_autoPopMs));
}

bool CToolTipCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tool) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            // The pointer rests when it stops moving: each move starts the wait again.
            if (m_active && !IsShown())
                m_initial.start(Scaled(m_initialMs));
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            Pop();
            break;
        case QEvent::ToolTip:
            return true; // this control's tip, not Qt's own
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
