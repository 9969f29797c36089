/*
 * Shows the progress of a long task as a skinned bar laid over a status bar pane or over another
 * widget, with a caption that can carry a percentage or a time estimate. The functions in
 * skinprogress compute positions and texts from plain numbers and a text-measuring function;
 * CSkinProgress feeds them its state in Refresh, which a timer and its setters call. The setters
 * have no effect until Create has run, and the destructor hands the borrowed text areas back.
 * CStaticEx and CProgressCtrlST are separate, simpler widgets for a text over a picture and for a
 * bar filled with a bitmap or a colour.
 */
#include "PvLib/SkinProgress.h"

#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/Text.h"
#include "Resources/TextIds.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>

namespace {

// A skin is a strip of this many equally wide cells, and the Cell values are indexes into it.
constexpr int kCellCount = 9;
// The regular call of Refresh keeps the time display running while the position stands still, and
// lets the bar follow its pane or anchor when that moves.
constexpr int kTimerMs = 500;
constexpr QRgb kTransparent = qRgb(0, 255, 255);
const QString kDots = QStringLiteral("...");
const QString kTwoBlanks = QStringLiteral("  ");

// Cells of the skin.
enum Cell { kLeftEnd = 2, kMiddleMark = 3, kFilled = 4, kHead = 5, kAfterHead = 6, kEmpty = 7, kRightEnd = 8 };

// One clock for all bars; while the function is empty, Now uses the system time.
std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// The status bar that new bars attach to. A bar copies the pointer when it is constructed, and its
// destructor compares the copy with this one.
IStatusPanes*& Panes()
{
    static IStatusPanes* panes = nullptr;
    return panes;
}

QString Hms(qint64 seconds)
{
    // The hours are not reduced to a day, so the caller takes whole days off first.
    return QString::asprintf("%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

// A span "%02d:%02d:%02d", preceded by "%d:" with the days when a day or more.
QString Span(qint64 seconds)
{
    constexpr qint64 kDay = 86400;
    QString text;
    // 90061 seconds is one day and 3661 seconds, giving "1:01:01:01".
    if (seconds >= kDay)
        text = QString::asprintf("%d:", int(seconds / kDay));
    return text + Hms(seconds % kDay);
}

QString DateText(const QDate& d)
{
    // Qt counts Monday as 1 to Sunday as 7; the last field counts from Sunday, so Sunday gives 7 %
    // 7 + 1 = 1 and Saturday 7.
    return QString::asprintf("%04d/%02d/%02d/%02d ", d.year(), d.month(), d.day(), d.dayOfWeek() % 7 + 1);
}

QString TimeOfDay(const QTime& t) { return QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second()); }

// Drops the last character, never half a surrogate pair, and trailing blanks.
void DropLast(QString& text)
{
    if (text.isEmpty())
        return;
    text.chop(text.size() >= 2 && text.back().isLowSurrogate() && text[text.size() - 2].isHighSurrogate() ? 2 : 1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
}

} // namespace

namespace skinprogress {

// The left edge of the head cell. It runs from c, just right of the left end cell, to W - c: with
// W 110, c 10 and range 0 to 100, position 50 gives 10 + 50 * 90 / 100 = 55.
int HeadX(int W, int c, int pos, int lower, int upper)
{
    if (upper <= lower)
        return c;
    const long long span = upper - lower;
    const long long done = std::clamp<long long>(pos - lower, 0, span);
    const long long x = c + done * (W - 2LL * c) / span;
    // In a bar narrower than two cells W - c is less than c, and this bound keeps the head from
    // running out on the right.
    return static_cast<int>(std::min<long long>(x, W - c));
}

int Percent(int pos, int lower, int upper)
{
    if (upper <= lower)
        return 0;
    const long long done = std::clamp<long long>(static_cast<long long>(pos) - lower, 0, static_cast<long long>(upper) - lower);
    // Rounded down, so 100 appears only at the upper bound: 199 of 200 gives 99.
    return static_cast<int>(100 * done / (static_cast<long long>(upper) - lower));
}

QString PercentText(int mode, int percent)
{
    const QString p = QString::asprintf("%d%%", percent);
    // The sign of the mode picks the brackets: 42 gives " (42%)" for a positive mode and " 42%"
    // otherwise. The leading blank parts it from the caption.
    return mode > 0 ? QStringLiteral(" (") + p + u')' : u' ' + p;
}

// Puts together the start time, time taken, shares done and left, time remaining and expected end.
// A date is added only to a time that does not fall on the day of now.
QString TimeText(int mode, const QDateTime& start, const QDateTime& now, int pos, int lower, int upper)
{
    const QDate today = now.date();
    QString text = mode > 0 ? QStringLiteral(" (") : QStringLiteral(" ");
    if (start.date() != today)
        text += DateText(start.date());
    text += TimeOfDay(start.time()) + QStringLiteral(" - ");
    // A clock set back during the work counts as no time taken instead of a negative span.
    const qint64 elapsed = std::max<qint64>(0, start.secsTo(now));
    text += Span(elapsed) + QStringLiteral(" - ");
    const int done = Percent(pos, lower, upper);
    text += QString::asprintf("%d%% / %d%% - ", done, 100 - done);
    // The estimate scales the time taken by the share done; nothing done yet
    // gives no estimate.
    const long long span = static_cast<long long>(upper) - lower;
    const long long doneUnits = span > 0 ? std::clamp<long long>(static_cast<long long>(pos) - lower, 0, span) : 0;
    if (doneUnits > 0) {
        // With 30 seconds taken for 25 of 100 units, the total is 30 * 100 / 25 = 120 seconds, so
        // 90 remain and the end is start plus 120. The product is formed in double, and 0.5 rounds
        // to the nearest second.
        const qint64 total = static_cast<qint64>(static_cast<double>(elapsed) * span / doneUnits + 0.5);
        text += Span(std::max<qint64>(0, total - elapsed)) + QStringLiteral(" - ");
        const QDateTime end = start.addSecs(total);
        if (end.date() != today)
            text += DateText(end.date());
        text += TimeOfDay(end.time());
    } else {
        // Stands for both the remaining time and the end, so the text keeps its number of fields.
        text += QStringLiteral("--:--:-- - --:--:--");
    }
    if (mode > 0)
        text += u')';
    return text;
}

// Shortens a caption to room pixels. It tries the whole caption, then the caption without its own
// "...", and then drops characters from the end and adds "...". The compactable result becomes
// false only when cutting could not make the caption narrower.
QString Compact(const QString& caption, int room, const Measure& width, bool* compactable)
{
    if (compactable)
        *compactable = true;
    if (width(caption) <= room)
        return caption;
    QString text = caption;
    // Dropping the caption's own dots may be enough, and otherwise keeps the cut text from ending
    // in two sets of them.
    if (text.endsWith(kDots)) {
        text.chop(kDots.size());
        if (width(text) <= room)
            return text;
    }
    // The shortest possible cut is the first character plus dots. If that is no narrower than the
    // caption, the caption comes back whole, even when it is wider than room. The empty test also
    // guards text[0].
    if (text.isEmpty() || width(text.left(text[0].isHighSurrogate() ? 2 : 1) + kDots) >= width(caption)) {
        if (compactable)
            *compactable = false;
        return caption;
    }
    // The "..." is counted whole, so the cut caption never runs past its room.
    const int dots = width(kDots);
    // When room is less than the dots themselves, the text runs empty and "..." alone is returned.
    while (!text.isEmpty() && width(text) + dots > room)
        DropLast(text);
    return text + kDots;
}

// Divides a pane between text and bar. A positive size is a bar width the caption must give way
// to; a negative one is a wish that the text may cut into; 0 gives the text the whole pane, the
// bar being placed elsewhere.
Layout LayOut(const QString& caption, int mode, const QString& percent, const QString& time, int size, int paneWidth,
              const Measure& width)
{
    const int kind = std::abs(mode);
    QString added = kind == 1 ? percent : kind >= 2 ? time : QString();
    const int barRight = paneWidth;
    int x = size == 0 ? paneWidth : paneWidth - (std::abs(size) + 2);
    // In a pane of 300, size 100 leaves the text 300 - 102 = 198 pixels. Size -100 offers it all
    // 300, and a text that takes 230 with its blanks pushes the bar's left edge from 198 to 230.
    const int room = size > 0 ? x : paneWidth;
    auto fit = [&](const QString& extra, bool* compactable) {
        // The two blanks are taken off as well, so a gap remains between text and bar.
        return Compact(caption, room - width(extra) - width(kTwoBlanks), width, compactable);
    };
    bool compactable = true;
    QString cut = fit(added, &compactable);
    if (kind == 3 && cut != caption) {
        // Not room for the time display: the percentage with "..." takes its place.
        QString p = percent;
        // The dots go inside a closing bracket: " (42%)" becomes " (42%...)", while " 42%" becomes
        // " 42%...".
        p.insert(mode > 0 ? p.size() - 1 : p.size(), kDots);
        added = p;
        cut = fit(added, &compactable);
    }
    Layout out;
    out.text = cut + added;
    // With an empty caption the text would otherwise begin with the blank of the added part.
    while (out.text.startsWith(u' '))
        out.text.remove(0, 1);
    out.barLeft = x;
    if (size != 0) {
        const int behind = width(out.text) + width(kTwoBlanks);
        // A caption that cannot be cut may still run past its room; the bar then starts behind the
        // text instead of covering it. An empty caption also moves the bar up to the text, which
        // widens it.
        const bool tooWide = !compactable && width(out.text) > room;
        if (tooWide || cut.isEmpty() || (size < 0 && behind > x))
            x = behind;
        out.barLeft = std::clamp(x, 2, barRight);
    }
    return out;
}

} // namespace skinprogress

using namespace skinprogress;

void CSkinProgress::SetStatusBar(IStatusPanes* panes) { Panes() = panes; }
IStatusPanes* CSkinProgress::StatusBar() { return Panes(); }
void CSkinProgress::SetClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }
QDateTime CSkinProgress::Now() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

QImage CSkinProgress::DefaultSkin()
{
    constexpr int kW = 10, kH = 16;
    // Drawn on a transparent ground, so that the rounded edges blend with
    // nothing; the ground becomes the skin's cyan at the end.
    QImage skin(kW * kCellCount, kH, QImage::Format_ARGB32);
    // Every cell starts out as an empty track below; the special cells are painted over it or
    // cleared first.
    skin.fill(Qt::transparent);
    QPainter p(&skin);
    const QColor track(214, 214, 218), trackLine(168, 168, 176);
    QLinearGradient blue(0, 0, 0, kH);
    blue.setColorAt(0.0, QColor(150, 190, 255));
    blue.setColorAt(0.45, QColor(40, 100, 220));
    blue.setColorAt(1.0, QColor(20, 60, 160));
    auto cell = [&](int i) { return QRect(i * kW, 0, kW, kH); };
    auto emptyBody = [&](const QRect& r) {
        p.fillRect(r, track);
        p.fillRect(r.x(), 0, r.width(), 1, trackLine);
        p.fillRect(r.x(), kH - 1, r.width(), 1, QColor(236, 236, 240));
    };
    for (int i = 0; i < kCellCount; ++i)
        emptyBody(cell(i));
    // The filled body, and a lighter mark that the middle of the bar carries.
    p.fillRect(cell(kFilled).adjusted(0, 1, 0, -1), blue);
    p.fillRect(cell(kMiddleMark).adjusted(0, 1, 0, -1), blue);
    // Insets of 3 above and 11 below leave a stripe of two pixel rows, 3 and 4, in the cell of 16.
    p.fillRect(cell(kMiddleMark).adjusted(0, 3, 0, -11), QColor(120, 165, 245));
    // The rounded ends of the bar.
    p.setRenderHint(QPainter::Antialiasing);
    {
        const QRect r = cell(kLeftEnd);
        // Source mode replaces pixels instead of blending, the way to make the already painted
        // track transparent again.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath path;
        // Two cells wide but clipped to one, so only the left corners are rounded and the right
        // side runs straight into the next cell.
        path.addRoundedRect(QRectF(r.x() + 0.5, 1.5, kW * 2, kH - 3), 5, 5);
        p.setClipRect(r);
        p.fillPath(path, blue);
        p.setClipping(false);
    }
    {
        const QRect r = cell(kHead);
        // The track stays under the head, so that it shows beside the rounded right corners.
        emptyBody(r);
        QPainterPath path;
        // Starts one cell to the left, the mirror image of the left end: only the right corners
        // fall inside the clip.
        path.addRoundedRect(QRectF(r.x() - kW, 1.5, kW * 2 - 0.5, kH - 3), 5, 5);
        p.setClipRect(r);
        p.fillPath(path, blue);
        p.setClipping(false);
    }
    {
        const QRect r = cell(kRightEnd);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPainterPath path;
        path.addRoundedRect(QRectF(r.x() - kW, 0.5, kW * 2 - 0.5, kH - 1), 4, 4);
        p.setClipRect(r);
        p.fillPath(path, track);
        p.setClipping(false);
    }
    // Just after the head: the track in the bar's shadow.
    p.fillRect(cell(kAfterHead).adjusted(0, 1, -7, -1), QColor(190, 190, 198));
    // The painter must let go of the image before its pixels are written directly.
    p.end();
    for (int y = 0; y < skin.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(skin.scanLine(y));
        for (int x = 0; x < skin.width(); ++x)
            if (qAlpha(line[x]) == 0)
                line[x] = kTransparent;
    }
    return skin;
}

CSkinProgress::CSkinProgress() : CSkinProgress(ui::ResText(textid::IDS_WORK_IN_PROGRESS)) {}

// A bar for a pane of the registered status bar. Without a status bar or its widget, or with a
// pane number out of range, Create is not called and the bar stays unshown.
CSkinProgress::CSkinProgress(const QString& caption, int upper, int mode, int pane, int size, const QImage* skin)
    : QWidget(nullptr), m_pane(pane), m_upper(upper), m_caption(caption), m_mode(mode), m_size(size)
{
    m_skinSource = skin ? *skin : DefaultSkin();
    m_panes = Panes();
    if (m_panes == nullptr || m_panes->PanesWidget() == nullptr || pane < 0 || pane >= m_panes->PaneCount())
        return;
    m_savedPaneText = m_panes->PaneText(0);
    // The bar covers this pane, whose text the destructor puts back. Pane 0 gets the idle message
    // instead.
    if (m_pane != 0)
        m_savedCaptionText = m_panes->PaneText(m_pane);
    Create(m_panes->PanesWidget(), m_panes->PaneRect(m_pane));
}

// A bar that lies over anchor, as its sibling and with its geometry. The caption goes to
// captionWindow through its "text" property, or nowhere when that is null.
CSkinProgress::CSkinProgress(QWidget* anchor, int upper, const QImage* skin, QWidget* captionWindow,
                             const QString& caption, int mode)
    : QWidget(nullptr), m_anchor(anchor), m_captionWindow(captionWindow), m_upper(upper), m_caption(caption),
      m_mode(mode), m_size(0)
{
    m_skinSource = skin ? *skin : DefaultSkin();
    if (anchor == nullptr || anchor->parentWidget() == nullptr)
        return;
    if (captionWindow)
        m_savedCaptionText = captionWindow->property("text").toString();
    Create(anchor->parentWidget(), anchor->geometry());
}

void CSkinProgress::Create(QWidget* parent, const QRect& rect)
{
    setParent(parent);
    setCursor(Qt::WaitCursor);
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(rect);
    // Set before SetRange, which refuses to work on a bar not created. The geometry is set earlier
    // still, since BuildSkin stretches the cells to the widget's height.
    m_created = true;
    BuildSkin();
    // Without a redraw, because m_start, which a time text needs, is set only afterwards.
    SetRange(0, m_upper, 1, false, false);
    m_start = Now();
    connect(&m_timer, &QTimer::timeout, this, &CSkinProgress::Refresh);
    m_timer.start(kTimerMs);
    show();
    // The bar must lie above the sibling it covers.
    raise();
    Refresh();
}

CSkinProgress::~CSkinProgress()
{
    m_timer.stop();
    if (!m_created)
        return;
    if (m_anchor) {
        if (m_captionWindow)
            m_captionWindow->setProperty("text", m_savedCaptionText);
        // The area the bar covered has to be repainted.
        if (m_anchor->parentWidget())
            m_anchor->parentWidget()->update();
    } else if (m_panes != nullptr && m_panes == Panes()) {
        // Reached only while the status bar of the constructor is still the registered one; a
        // replaced one is not touched.
        m_panes->SetPaneText(0, ui::ResText(textid::IDS_IDLE_MESSAGE));
        if (m_pane != 0)
            m_panes->SetPaneText(m_pane, m_savedCaptionText);
    }
}

QRect CSkinProgress::ClientRect() const { return rect().adjusted(1, 1, -1, -1); }

void CSkinProgress::BuildSkin()
{
    m_cells.clear();
    // Two pixels less for the edge that paintEvent draws, and at least 1 so that a flat widget
    // still gives a valid size.
    const int h = std::max(1, height() - 2);
    // The transparent colour becomes transparent before the skin is stretched.
    const QImage source =
        ui::WithTransparentColor(QPixmap::fromImage(m_skinSource), QColor(kTransparent)).toImage();
    m_cellWidth = std::max(1, source.width() / kCellCount);
    // The width is only trimmed to a multiple of the cell count: a skin 92 wide gives cells of 10
    // and is scaled to 90. The height follows the bar.
    const QImage stretched =
        source.scaled(m_cellWidth * kCellCount, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int i = 0; i < kCellCount; ++i)
        m_cells.push_back(QPixmap::fromImage(stretched.copy(i * m_cellWidth, 0, m_cellWidth, h)));
}

int CSkinProgress::HeadPosition() const
{
    return HeadX(ClientRect().width(), m_cellWidth, m_pos, m_lower, m_upper);
}

bool CSkinProgress::SetRange(int lower, int upper, int step, bool rescale, bool redraw)
{
    if (!m_created)
        return false;
    // Rescaling keeps the share done: 25 in 0 to 100 becomes 50 in 0 to 200. It needs a non-empty
    // range before and after, or there is no share to carry over.
    if (rescale && m_upper > m_lower && upper > lower) {
        const double share = double(m_pos - m_lower) / (m_upper - m_lower);
        m_pos = lower + static_cast<int>(share * (upper - lower) + 0.5);
    }
    m_lower = lower;
    m_upper = upper;
    m_step = step;
    // The inner max keeps the bounds in order for std::clamp; a range with upper below lower pins
    // the position to lower.
    m_pos = std::clamp(m_pos, m_lower, std::max(m_lower, m_upper));
    if (redraw)
        Refresh();
    return true;
}

int CSkinProgress::SetPos(int pos, bool redraw)
{
    if (!m_created)
        return 0;
    const int previous = m_pos;
    m_pos = std::clamp(pos, m_lower, std::max(m_lower, m_upper));
    // Small steps often leave the head on the same pixel, and then the bar is not repainted. The
    // text is refreshed either way, as the percentage or time may have changed.
    if (redraw && HeadX(ClientRect().width(), m_cellWidth, previous, m_lower, m_upper) != HeadPosition())
        update();
    if (redraw)
        Refresh();
    return previous;
}

int CSkinProgress::OffsetPos(int delta, bool redraw) { return SetPos(m_pos + delta, redraw); }
// SetPos clamps, so stepping stops at the upper bound and does not start over.
int CSkinProgress::StepIt(bool redraw) { return SetPos(m_pos + m_step, redraw); }

int CSkinProgress::SetStep(int step)
{
    if (!m_created)
        return 0;
    return std::exchange(m_step, step);
}

int CSkinProgress::GetPos(bool percent) const
{
    if (!percent)
        return m_pos;
    if (m_upper <= m_lower)
        return 0;
    // The percentage is in fixed point with 8 fraction bits: a quarter of the range gives 25 * 256
    // = 6400.
    return static_cast<int>(256LL * 100 * (m_pos - m_lower) / (m_upper - m_lower));
}

// The common body of the setters below: nothing is stored before the bar is created, and the
// result says whether it was.
template <class T>
bool CSkinProgress::SetField(T& field, const T& value, bool redraw)
{
    if (!m_created)
        return false;
    field = value;
    if (redraw)
        Refresh();
    return true;
}

bool CSkinProgress::SetText(const QString& text, bool redraw) { return SetField(m_caption, text, redraw); }
bool CSkinProgress::SetProgress(int mode, bool redraw) { return SetField(m_mode, mode, redraw); }
bool CSkinProgress::SetSize(int size, bool redraw) { return SetField(m_size, size, redraw); }

bool CSkinProgress::SetBitmap(const QImage* skin, bool redraw)
{
    if (!m_created)
        return false;
    m_skinSource = skin ? *skin : DefaultSkin();
    BuildSkin();
    if (redraw) {
        // Refresh changes only text and geometry, so a new skin needs its own repaint.
        update();
        Refresh();
    }
    return true;
}

bool CSkinProgress::Reset(bool redraw)
{
    if (!m_created)
        return false;
    // The start time is renewed first, so the refresh in SetPos already shows the new one.
    m_start = Now();
    return SetPos(m_lower, redraw), true;
}

QString CSkinProgress::DecoratedPercent() const { return PercentText(m_mode, Percent(m_pos, m_lower, m_upper)); }

void CSkinProgress::ShowCaption(const QString& text)
{
    // Refresh comes around twice a second; sending only changed texts spares the pane or caption
    // window needless repaints.
    if (text == m_lastCaption)
        return;
    m_lastCaption = text;
    if (m_anchor) {
        if (m_captionWindow)
            m_captionWindow->setProperty("text", text);
    } else if (m_panes != nullptr) {
        m_panes->SetPaneText(0, text);
    }
}

void CSkinProgress::Refresh()
{
    if (!m_created)
        return;
    // Measured in the font of the widget that shows the text, since the bar's own font could give
    // other widths and cut the caption wrongly.
    const QFontMetrics fm = m_anchor && m_captionWindow ? m_captionWindow->fontMetrics()
                            : m_panes != nullptr        ? m_panes->PanesWidget()->fontMetrics()
                                                        : fontMetrics();
    const Measure width = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    const int kind = std::abs(m_mode);
    const QString time = kind >= 2 ? TimeText(m_mode, m_start, Now(), m_pos, m_lower, m_upper) : QString();
    if (m_anchor) {
        const int room = m_captionWindow ? m_captionWindow->width() : 0;
        ShowCaption(LayOut(m_caption, m_mode, DecoratedPercent(), time, 0, room, width).text);
        if (m_anchor->geometry() != geometry())
            setGeometry(m_anchor->geometry());
        return;
    }
    if (m_panes == nullptr)
        return;
    const QRect pane0 = m_panes->PaneRect(0);
    QRect target;
    // Here the bar fills its pane on its own and the text has pane 0 to itself. Otherwise both
    // share pane 0, divided by LayOut.
    if (m_size == 0 || m_pane != 0) {
        ShowCaption(LayOut(m_caption, m_mode, DecoratedPercent(), time, 0, pane0.width() - 3, width).text);
        target = m_panes->PaneRect(m_pane);
    } else {
        const Layout l = LayOut(m_caption, m_mode, DecoratedPercent(), time, m_size, pane0.width(), width);
        ShowCaption(l.text);
        // The bar takes the rest of the pane: a left edge of 198 in a pane of 300 leaves it 102.
        target = QRect(pane0.left() + l.barLeft, pane0.top(), pane0.width() - l.barLeft, pane0.height());
    }
    // Below 3 pixels nothing would remain inside the edge, so the bar keeps its last geometry.
    if (target != geometry() && target.width() >= 3 && target.height() >= 3)
        setGeometry(target);
}

void CSkinProgress::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cells are stretched to the height, so a new size needs new ones.
    BuildSkin();
}

void CSkinProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The thin sunken edge.
    ui::Draw3dRect(p, rect(), ui::GetSysColor(ui::SysColor::ButtonShadow),
                   ui::GetSysColor(ui::SysColor::ButtonHighlight));
    const QRect client = ClientRect();
    ui::FillSolidRect(p, client, ui::GetSysColor(ui::SysColor::ButtonFace));
    if (m_cells.size() != kCellCount)
        return;
    p.translate(client.topLeft());
    // The clip cuts off cells that stick out, such as the last filled one on the left, whose x can
    // be negative.
    p.setClipRect(QRect(QPoint(0, 0), client.size()));
    const int W = client.width(), c = m_cellWidth;
    const int head = HeadPosition();
    // Laid from the right end towards the head; the last one may reach under the head, which is
    // painted later.
    for (int x = W - c; x > head - c; x -= c)
        p.drawPixmap(x, 0, m_cells[kEmpty]);
    // Laid leftwards from the head, so the joint at the head is always exact and the odd remainder
    // falls under the left end cell.
    for (int x = head - c; x > -c; x -= c)
        p.drawPixmap(x, 0, m_cells[kFilled]);
    p.drawPixmap(head / 2, 0, m_cells[kMiddleMark]);
    // Left out when it would start at or beyond the right end cell.
    if (head + c < W - c)
        p.drawPixmap(head + c, 0, m_cells[kAfterHead]);
    p.drawPixmap(W - c, 0, m_cells[kRightEnd]);
    p.drawPixmap(0, 0, m_cells[kLeftEnd]);
    // The head comes last because at the upper bound it sits at W - c, exactly over the right end
    // cell, and has to hide it.
    p.drawPixmap(head, 0, m_cells[kHead]);
}

// ---------------------------------------------------------------------------

CStaticEx::CStaticEx(QWidget* parent) : QWidget(parent) {}

void CStaticEx::SetText(const QString& text, bool redraw)
{
    m_text = text;
    // Only the text's rectangle is repainted, so SetTextRect must come first for a new text to
    // appear in a new place.
    if (redraw)
        update(m_rect);
}

void CStaticEx::SetTextRect(const QRect& rect) { m_rect = rect; }

void CStaticEx::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void CStaticEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawPixmap(rect(), m_picture);
    // The text follows the parent's font; only a widget without a parent uses its own.
    p.setFont(parentWidget() ? parentWidget()->font() : font());
    p.setPen(palette().color(QPalette::WindowText));
    ui::DrawText(p, m_text, m_rect, ui::DT_RIGHT | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
}

// ---------------------------------------------------------------------------

CProgressCtrlST::CProgressCtrlST(QWidget* parent) : QWidget(parent) {}
CProgressCtrlST::~CProgressCtrlST() = default;

int CProgressCtrlST::SetBitmap(const QPixmap& bitmap, bool redraw)
{
    m_bitmap = bitmap;
    if (redraw)
        update();
    // Returns 0 for a usable bitmap and 1 for an empty one. It is stored in both cases, and
    // paintEvent falls back to the highlight colour for a null one.
    return bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0 ? 1 : 0;
}

int CProgressCtrlST::SetBitmap(unsigned bitmapId, bool redraw) { return SetBitmap(ui::LoadBitmap(bitmapId), redraw); }

void CProgressCtrlST::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // Percent divides by this, so an empty range counts as 1. It may be negative: from 100 down to
    // 0, position 75 gives -25 / -100, or 25 percent.
    m_range = upper - lower == 0 ? 1 : upper - lower;
    // The bounds may come in either order, and std::clamp needs the smaller one first.
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
    update();
}

int CProgressCtrlST::SetStep(int step) { return std::exchange(m_step, step); }

int CProgressCtrlST::SetPos(int pos)
{
    const int previous = m_pos;
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    update();
    return previous;
}

int CProgressCtrlST::StepIt()
{
    const int previous = m_pos;
    int next = m_pos + m_step;
    // In 0 to 100, a step of 10 from 95 gives 105 and wraps to 5. A step larger than the range can
    // still land outside, which the clamp below catches.
    if (next > m_upper)
        next = next + m_lower - m_upper; // past the end the bar starts over
    m_pos = std::clamp(next, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    update();
    return previous;
}

int CProgressCtrlST::Percent() const
{
    // The share of the range from the lower bound, whatever its sign.
    return std::clamp(static_cast<int>(100LL * (m_pos - m_lower) / m_range), 0, 100);
}

// Draws nothing. paintEvent calls it last, with the percentage and both rectangles, so what is
// drawn here lies on top of the bar.
void CProgressCtrlST::OnDrawText(QPainter&, int, const QRect&, const QRect&, bool) {}

void CProgressCtrlST::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    if (m_border) {
        ui::Draw3dRect(p, r, Qt::black, Qt::black);
        r.adjust(1, 1, -1, -1);
    }
    ui::FillSolidRect(p, r, palette().color(QPalette::Base));
    // One more pixel all round stays in the base colour, between the border and the fill.
    const QRect client = r.adjusted(1, 1, -1, -1);
    const int pct = Percent();
    QRect filled = client;
    if (m_vertical) {
        // Even at 100 percent one pixel row stays free: a height of 50 fills at most 49.
        const int h = std::min(client.height() * pct / 100, client.height() - 1);
        // The fill grows upwards. QRect's bottom is its last row, hence the 1: with bottom 51 and
        // h 20 the top is 32, and rows 32 to 51 are 20. A height of 0 gives an empty rectangle,
        // which the tests below skip.
        filled.setTop(client.bottom() - h + 1);
    } else {
        const int w = std::min(client.width() * pct / 100, client.width() - 1);
        filled.setWidth(w);
    }
    if (!m_bitmap.isNull() && filled.width() > 0 && filled.height() > 0)
        p.drawTiledPixmap(filled, m_bitmap);
    else if (filled.width() > 0 && filled.height() > 0)
        p.fillRect(filled, palette().color(QPalette::Highlight));
    OnDrawText(p, pct, client, filled, m_vertical);
}
