/*
 * Draws the connection pane and the date and time pane, and keeps the phone values they depend on.
 * SetPhoneValues stores a copy under a lock, and the time pane takes its date type from there at
 * each drawing. The connection pane uses its enabled state as the online flag, which selects text,
 * icon mode and colour. The time pane's timer compares the clock with a shared last check and
 * repaints only on a visible change.
 */
#include "PvMain/StatusPanes.h"

#include "PvMain/Languages.h"

#include "PvMain/PhoneValues.h"

#include "Platform/Ui/Images.h"
#include "Platform/Ui/Text.h"

#include <QEvent>
#include <QPainter>

#include <mutex>

namespace {

constexpr int kIconX = 3;
constexpr int kTextX = 25;
constexpr int kIconSize = 16;

// Guards g_values. Both accessors copy the whole record under it, so a reader never sees a
// half-written one and keeps no reference into it.
std::mutex g_valuesLock;
PhoneValues g_values;

std::function<COleDateTime()>& Clock()
{
    static std::function<COleDateTime()> clock = [] { return COleDateTime::GetCurrentTime(); };
    return clock;
}

// The time of the last check, shared by every pane as the one process-wide record.
COleDateTime& LastCheck()
{
    // A date long past, so the first check under the system clock counts as a change.
    static COleDateTime last(2000, 1, 1, 0, 0, 0);
    return last;
}

void DrawOneLine(QPainter& painter, const QRect& rect, const QString& text)
{
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}

} // namespace

void SetPhoneValues(const PhoneValues& values)
{
    std::lock_guard<std::mutex> guard(g_valuesLock);
    g_values = values;
}

PhoneValues GetPhoneValues()
{
    std::lock_guard<std::mutex> guard(g_valuesLock);
    return g_values;
}

CPvConnectionPane::CPvConnectionPane(QWidget* parent) : QWidget(parent)
{
    // Starts offline; enabling the widget is what switches it to the model name.
    setEnabled(false);
}

void CPvConnectionPane::SetModelName(const QString& name)
{
    m_model = name;
    update();
}

QString CPvConnectionPane::ShownText() const
{
    return isEnabled() ? m_model : ui::ResText(m_offlineTextId);
}

QSize CPvConnectionPane::sizeHint() const
{
    return {100, fontMetrics().height() + 4};
}

void CPvConnectionPane::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void CPvConnectionPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    const QIcon icon = ui::LoadIcon(m_iconId);
    // Centres the icon vertically: a pane 22 high leaves (22 - 16) / 2 = 3 above it.
    const QRect iconRect(r.x() + kIconX, r.y() + (r.height() - kIconSize) / 2, kIconSize, kIconSize);
    if (!icon.isNull())
        icon.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText)
                               : palette().color(QPalette::Disabled, QPalette::WindowText));
    DrawOneLine(painter, QRect(r.x() + kTextX, r.y(), qMax(0, r.width() - kTextX), r.height()), ShownText());
}

CPvDateTimePane::CPvDateTimePane(QWidget* parent) : QWidget(parent), m_locale(LocaleDates::OfLanguage(GetThreadLocale()))
{
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_timer.start(kTimerMs);
}

void CPvDateTimePane::SetClock(std::function<COleDateTime()> clock)
{
    // An empty function restores the system clock, so the stored clock can always be called.
    Clock() = clock ? std::move(clock) : [] { return COleDateTime::GetCurrentTime(); };
}

QString CPvDateTimePane::ShownText() const
{
    const COleDateTime now = Clock()();
    // Must precede the lines below, since an invalid time has no weekday to index the day names
    // with.
    if (now.GetStatus() != COleDateTime::valid)
        return QString();
    // The date type comes from the values the frame took at online time.
    const std::string pattern = BuildDateTimeFormat(GetPhoneValues().DateType(), now.GetHour(), m_locale);
    // GetDayOfWeek counts from 1 for Sunday, so Sunday reads element 0 and Saturday element 6.
    return ui::ToQ(m_locale.longDayNames[now.GetDayOfWeek() - 1]) + " " + ui::ToQ(now.Format(pattern.c_str()));
}

bool CPvDateTimePane::OnTimer()
{
    const COleDateTime now = Clock()();
    COleDateTime& last = LastCheck();
    // Seconds are left out: 14:05:10 to 14:05:11 returns false, 14:05:59 to 14:06:00 repaints.
    const bool changed = now.GetMinute() != last.GetMinute() || now.GetHour() != last.GetHour() ||
                         now.GetDay() != last.GetDay() || now.GetMonth() != last.GetMonth();
    last = now;
    if (changed)
        update();
    return changed;
}

QSize CPvDateTimePane::sizeHint() const
{
    return {230, fontMetrics().height() + 4};
}

void CPvDateTimePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    // qMax keeps the width from going negative when the pane is narrower than the margin.
    DrawOneLine(painter, QRect(r.x() + kIconX, r.y(), qMax(0, r.width() - kIconX), r.height()), ShownText());
}
