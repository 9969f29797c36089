/*
 * Serves as the base of dialogs that paint their own frame, header and close button. SetUp
 * reserves margins for the area DrawFrame paints, and OnInitDialog replaces the template's
 * standard buttons with CPvButtonEx objects. When a main frame is set, OnCreate and OnDestroy
 * report the dialog to it, and WindowProc turns online and offline messages into calls of Online
 * and Offline. The mouse handlers, leaveEvent and OnKickIdle together maintain the close button's
 * state. The title font, main frame, model name and initial online flag are static, so they are
 * shared by all dialogs.
 */
#include "PvLib/PvDialog.h"

#include "PvLib/LocaleText.h"

#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Fonts.h"
#include "Platform/Ui/Idle.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/JobRunner.h"
#include "Platform/Ui/Text.h"
#include "Resources/ControlIds.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

// The frame around the template's client area.
constexpr int kFrameSide = 4;
// The top margins match the end of the face strip in DrawFrame: 18 + 48 = 66 with a header and 18
// + 12 = 30 without. Change both places together.
constexpr int kFrameTopWithHeader = 66;
constexpr int kFrameTopWithoutHeader = 30;
// The close button: cells of its bitmap, and where it sits.
constexpr UINT kCloseBitmap = 2316;
constexpr int kCloseCellWidth = 16;
constexpr int kCloseCellHeight = 13;
constexpr int kCloseRightOffset = 19;
constexpr int kCloseTop = 3;
// The header band.
constexpr int kIconX = 11;
constexpr int kIconY = 26;
constexpr int kIconSize = 32;
constexpr int kTitleLeft = 50;
constexpr int kTitleTop = 22;
constexpr int kHeaderBottom = 62;
constexpr int kDescriptionGap = 57;
constexpr int kDescriptionRightMargin = 11;
constexpr size_t kMaxDescriptionLines = 3;
constexpr UINT kMessageCaption = 28715;

struct StandardButton {
    UINT id;
    UINT textId;
    UINT bitmapId;
};
// A row's position is also its index in m_buttons, so a new row needs a matching element there.
constexpr StandardButton kStandardButtons[] = {
    {IDOK, 1, 1},
    {IDCANCEL, 2, 2},
    {ID_WIZNEXT, 28760, 2310},
    {ID_WIZBACK, 28761, 2304},
    {ID_WIZFINISH, 28763, 2310},
};

// The close button's bitmap, loaded at first use and released with the application.
const QPixmap& CloseBitmap()
{
    // A QPixmap must not outlive the application object, so a post routine deletes it rather than
    // leaving it to static destruction. Resetting the pointer lets a later call load it again.
    static QPixmap* bitmap = nullptr;
    if (!bitmap) {
        bitmap = new QPixmap(ui::LoadBitmap(kCloseBitmap, qApp ? qApp->devicePixelRatio() : 1.0));
        qAddPostRoutine([] {
            delete bitmap;
            bitmap = nullptr;
        });
    }
    return *bitmap;
}

} // namespace

const QFont* CPvDialog::m_pFontTitle = nullptr;
HWND CPvDialog::m_pMainWnd = NULL_HWND;
std::string CPvDialog::m_strModelName;
bool CPvDialog::m_fOnlineStatic = false;

CPvDialog::CPvDialog(UINT templateId, UINT headerIcon, QWidget* parent)
    : CDialog(templateId, parent), m_nHeaderIcon(headerIcon), m_bCloseButton(true), m_fOnline(m_fOnlineStatic)
{
    SetUp();
}

CPvDialog::CPvDialog(UINT templateId, QWidget* parent, bool closeButton)
    : CDialog(templateId, parent), m_nHeaderIcon(0), m_bCloseButton(closeButton), m_fOnline(m_fOnlineStatic)
{
    SetUp();
}

CPvDialog::~CPvDialog()
{
    // WM_DESTROY reaches this class only while it is still whole.
    DestroyWindow();
}

void CPvDialog::SetUp()
{
    // The frame is the dialog's own drawing; the window system draws none.
    setWindowFlag(Qt::FramelessWindowHint, true);
    // Without tracking, Qt reports moves only while a button is held, and the close button would
    // not turn hot under the pointer.
    setMouseTracking(true);
    // Depends on m_nHeaderIcon, so the constructors call SetUp after that member is set.
    const int top = m_nHeaderIcon ? kFrameTopWithHeader : kFrameTopWithoutHeader;
    setContentsMargins(kFrameSide, top, kFrameSide, kFrameSide);
    // The face colour behind the dialog, its buttons and its texts; edits and
    // lists keep their own background.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kFace);
    colours.setColor(QPalette::Button, kFace);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
}

const QFont* CPvDialog::SetTitleFont(const QFont* font)
{
    // After the swap, font holds the previous pointer, which goes back to the caller. Only the
    // pointer is kept, so the font must stay alive while it is set; null selects the bold dialog
    // font in TitleFont.
    std::swap(m_pFontTitle, font);
    return font;
}

void CPvDialog::SetMainFrame(HWND frame)
{
    m_pMainWnd = frame;
}

void CPvDialog::SetModelName(const std::string& name)
{
    m_strModelName = name;
}

void CPvDialog::SetOnlineFlag(bool online)
{
    m_fOnlineStatic = online;
}

const std::string& CPvDialog::GetModelName()
{
    return m_strModelName;
}

int CPvDialog::MessageBox(const std::string& text, UINT type)
{
    std::string caption;
    LoadLocaleString(caption, kMessageCaption);
    // The leading colons pick the global function; without them the call would look among this
    // class's own overloads.
    return ::MessageBox(GetSafeHwnd(), text, caption, type);
}

int CPvDialog::MessageBox(UINT textId, UINT type)
{
    std::string text;
    LoadLocaleString(text, textId);
    return MessageBox(text, type);
}

void CPvDialog::StatusMessage(const std::string& text)
{
    // SendMessage returns after the frame has handled the message, so the pointer into text stays
    // valid throughout. A posted message could arrive after the string is gone.
    if (m_pMainWnd && IsWindow(m_pMainWnd))
        SendMessage(m_pMainWnd, WM_SETSTATUSTEXT, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

void CPvDialog::StatusMessage(UINT textId)
{
    std::string text;
    LoadLocaleString(text, textId);
    StatusMessage(text);
}

BOOL CPvDialog::PeekAndPump()
{
    return ui::PumpPaint() ? TRUE : FALSE;
}

QRect CPvDialog::CloseButtonRect() const
{
    // Computed from the current width, so it follows a resize: in a dialog 200 pixels wide it
    // covers x 181 to 196 and y 3 to 15.
    return QRect(width() - kCloseRightOffset, kCloseTop, kCloseCellWidth, kCloseCellHeight);
}

// Splits the text at line feeds and stops at the first empty line or after three lines.
// "a\nb\n\nc" gives a and b; an empty text gives none.
std::vector<std::string> CPvDialog::DescriptionLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (lines.size() < kMaxDescriptionLines && start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.empty())
            break;
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<QRect> CPvDialog::DescriptionRects(const std::vector<int>& lineHeights, int left, int right, int bottom)
{
    std::vector<QRect> rects(lineHeights.size());
    for (size_t i = lineHeights.size(); i-- > 0;) {
        rects[i] = QRect(QPoint(left, bottom - lineHeights[i]), QPoint(right - 1, bottom - 1));
        bottom -= lineHeights[i];
    }
    return rects;
}

int CPvDialog::OnCreate()
{
    // Without a frame (a dialog shown on its own) there is no one to register
    // with, and the online flag stays the one the dialog started from.
    if (m_pMainWnd && IsWindow(m_pMainWnd)) {
        // The frame receives this object's address; OnDestroy sends the same address when the
        // window goes.
        SendMessage(m_pMainWnd, WM_DIALOGCREATED, reinterpret_cast<WPARAM>(this), 0);
        m_fOnline = SendMessage(m_pMainWnd, WM_GETONLINEFLAG, 0, 0) != 0;
    }
    return 0;
}

void CPvDialog::OnDestroy()
{
    if (m_pMainWnd && IsWindow(m_pMainWnd))
        SendMessage(m_pMainWnd, WM_DIALOGDESTROYED, reinterpret_cast<WPARAM>(this), 0);
}

BOOL CPvDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (size_t i = 0; i < std::size(kStandardButtons); ++i) {
        const StandardButton& standard = kStandardButtons[i];
        CPvButtonEx& button = m_buttons[i];
        // A template need not have every standard button; a missing one leaves its element of
        // m_buttons unused.
        if (!GetDlgItem(standard.id) || !SubclassDlgItem(standard.id, button))
            continue;
        std::string text;
        LoadLocaleString(text, standard.textId);
        button.setText(ui::ToQ(text));
        // Both looks share one bitmap, so in the unthemed drawing the hot state shows through the
        // background colour, which the focused state shares.
        button.SetBitmaps(standard.bitmapId, ui::kMagenta, standard.bitmapId, ui::kMagenta);
        button.SetColor(CPvButton::BTNST_COLOR_BK_IN, kButtonHot);
        button.SetColor(CPvButton::BTNST_COLOR_BK_FOCUS, kButtonHot);
        button.SetColor(CPvButton::BTNST_COLOR_BK_OUT, kButtonNormal);
    }
    return TRUE;
}

void CPvDialog::DoDataExchange(ui::CDataExchange*) {}

LRESULT CPvDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ONLINE:
        // The flag changes before the call, so code run from Online already sees the new state;
        // Offline works the same way.
        m_fOnline = true;
        Online();
        return 0;
    case WM_OFFLINE:
        m_fOnline = false;
        Offline();
        return 0;
    case WM_POPUPRELOADDLG:
        // Zero leaves the dialog open, and the message counts as handled either way.
        if (wParam)
            EndDialog(IDCANCEL);
        return 0;
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}

void CPvDialog::OnKickIdle()
{
    // leaveEvent only clears m_pointerInClose and schedules an idle update; the highlight itself
    // is removed here.
    if ((m_closeState == BS_PRESSED || m_closeState == BS_HOT) && !m_pointerInClose)
        DrawCloseButton(BS_NORMAL);
    // If the release went to another window, mouseReleaseEvent never ran, so the pending press is
    // forgotten here.
    if (m_bClosePressed && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        m_bClosePressed = false;
    CDialog::OnKickIdle();
}

void CPvDialog::DrawCloseButton(_BUTTONSTATE state)
{
    // Only records the state and requests a repaint; DrawFrame later picks the bitmap cell from
    // it.
    m_closeState = state;
    update(CloseButtonRect());
}

void CPvDialog::mousePressEvent(QMouseEvent* event)
{
    m_pointerInClose = CloseButtonRect().contains(event->position().toPoint());
    if (event->button() != Qt::LeftButton) {
        CDialog::mousePressEvent(event);
        return;
    }
    // Pressing only arms the button. The dialog closes on release, so moving off it first cancels
    // the click.
    if (m_bCloseButton && CloseButtonRect().contains(event->position().toPoint())) {
        m_bClosePressed = true;
        DrawCloseButton(BS_PRESSED);
        return;
    }
    // Everywhere else (the frame, the header, texts and empty space between the
    // controls) drags the dialog.
    if (QWindow* window = windowHandle())
        window->startSystemMove();
}

void CPvDialog::mouseMoveEvent(QMouseEvent* event)
{
    m_pointerInClose = CloseButtonRect().contains(event->position().toPoint());
    if (m_bCloseButton && m_pointerInClose)
        DrawCloseButton(m_bClosePressed ? BS_PRESSED : BS_HOT);
    else if (m_closeState != BS_NORMAL)
        DrawCloseButton(BS_NORMAL);
    CDialog::mouseMoveEvent(event);
}

void CPvDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_pointerInClose = CloseButtonRect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_bClosePressed) {
        m_bClosePressed = false;
        DrawCloseButton(BS_NORMAL);
        if (m_bCloseButton && CloseButtonRect().contains(event->position().toPoint()))
            PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
        return;
    }
    CDialog::mouseReleaseEvent(event);
}

void CPvDialog::leaveEvent(QEvent* event)
{
    m_pointerInClose = false;
    ui::ScheduleIdleUpdate();
    CDialog::leaveEvent(event);
}

void CPvDialog::changeEvent(QEvent* event)
{
    CDialog::changeEvent(event);
    // DrawFrame paints the title itself, so a new title needs a repaint.
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ActivationChange)
        update();
}

void CPvDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::FillSolidRect(painter, rect(), kFace);
    DrawFrame(painter);
}

QFont CPvDialog::TitleFont() const
{
    if (m_pFontTitle)
        return *m_pFontTitle;
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QSize CPvDialog::MinimumWindowSize() const
{
    if (!m_nHeaderIcon)
        return QSize();
    // The header band shows the whole title and every description line: a
    // longer translation widens the dialog instead of cutting its header.
    const int titleWidth = QFontMetrics(TitleFont()).horizontalAdvance(windowTitle());
    // Mirrors the title's rectangle in DrawFrame, which runs from kTitleLeft to 9 pixels before
    // the right edge.
    int width = kTitleLeft + titleWidth + 9;
    std::string description;
    // The template's id is also the id of its description text; without one, the title alone sets
    // the width.
    if (LoadLocaleString(description, GetTemplateId())) {
        const QFontMetrics metrics(font());
        for (const std::string& line : DescriptionLines(description))
            width = std::max(width, titleWidth + kDescriptionGap + metrics.horizontalAdvance(ui::ToQ(line)) +
                                        kDescriptionRightMargin + 1);
    }
    return QSize(width, 0);
}

void CPvDialog::DrawFrame(QPainter& painter)
{
    const int w = width(), h = height();
    ui::Draw3dRect(painter, QRect(0, 0, w, h), kOuterLight, kOuterDark);
    ui::Draw3dRect(painter, QRect(1, 1, w - 2, h - 2), Qt::white, kBand);
    ui::FillSolidRect(painter, QRect(2, 2, w - 4, 14), kBand);
    if (m_bCloseButton) {
        const QPixmap& cells = CloseBitmap();
        if (!cells.isNull()) {
            const qreal ratio = cells.devicePixelRatio();
            // The cells lie side by side in the order of the states. The source rectangle is in
            // the bitmap's own pixels, hence the ratio: state 2 at ratio 2 starts at x 64 and is
            // 32 wide.
            const QRectF cell(kCloseCellWidth * m_closeState * ratio, 0, kCloseCellWidth * ratio, kCloseCellHeight * ratio);
            painter.drawPixmap(QRectF(CloseButtonRect()), cells, cell);
        }
    }
    ui::Draw3dRect(painter, QRect(2, 16, w - 4, h - 18), kBand, Qt::white);
    ui::Draw3dRect(painter, QRect(3, 17, w - 6, h - 20), kOuterDark, kOuterLight);
    // Without a header icon there is no header at all, so neither the title nor the description is
    // drawn.
    if (!m_nHeaderIcon) {
        ui::FillSolidRect(painter, QRect(4, 18, w - 8, 12), kFace);
        return;
    }
    ui::FillSolidRect(painter, QRect(4, 18, w - 8, 48), kFace);
    ui::Draw3dRect(painter, QRect(11, 64, w - 22, 2), ui::GetSysColor(ui::SysColor::ButtonShadow),
                   ui::GetSysColor(ui::SysColor::ButtonHighlight));
    const QIcon icon = ui::LoadIcon(m_nHeaderIcon);
    if (!icon.isNull())
        icon.paint(&painter, QRect(kIconX, kIconY, kIconSize, kIconSize));

    const QFont titleFont = TitleFont();
    painter.setPen(Qt::black);
    painter.setFont(titleFont);
    const QString title = windowTitle();
    ui::DrawText(painter, title, QRect(QPoint(kTitleLeft, kTitleTop), QPoint(w - 9 - 1, kHeaderBottom - 1)),
                 ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_NOPREFIX | ui::DT_END_ELLIPSIS);

    std::string description;
    if (!LoadLocaleString(description, GetTemplateId()))
        return;
    const std::vector<std::string> lines = DescriptionLines(description);
    if (lines.empty())
        return;
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    std::vector<int> heights;
    for (const std::string& line : lines)
        heights.push_back(ui::MeasureText(metrics, ui::ToQ(line), QRect(0, 0, w, h), ui::DT_SINGLELINE).height());
    const std::vector<QRect> rects =
        DescriptionRects(heights, titleWidth + kDescriptionGap, w - kDescriptionRightMargin, kHeaderBottom);
    for (size_t i = lines.size(); i-- > 0;)
        ui::DrawText(painter, ui::ToQ(lines[i]), rects[i], ui::DT_RIGHT | ui::DT_BOTTOM | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
}
