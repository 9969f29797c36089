/*
 * Draws a push button from stored images, colours and flags instead of the style's own look. The
 * setters change that stored state and request a repaint, while the mouse, focus and change events
 * switch the hot flag through SetHot. paintEvent hands over to DrawItem, which paints the
 * background, border, image and caption, in that order, with Place working out where the last two
 * go. IsPressedLook merges a held button, a checked box and an open menu into one pressed look. A
 * click ends in OnClicked, which opens the popup menu or, if none is set, the web address.
 */
#include "PvLib/PvButton.h"

#include "PvLib/LocaleText.h"

#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/Text.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>

namespace {

constexpr int kImageMargin = 4;      // image from the left or right edge
constexpr int kImageTopMargin = 3;   // image above the caption
constexpr int kTipMaxWidth = 400;
constexpr int kTipAutoPopMs = 500;
constexpr int kTipInitialMs = 300;

} // namespace

CPvButton::CPvButton(QWidget* parent) : QPushButton(parent)
{
    SetDefaultColors(false);
    setAttribute(Qt::WA_Hover);
    connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

CPvButton::~CPvButton() = default;

// Drops both kinds of image, so bitmaps and icons are not held together. SetBitmaps and SetIcon
// call it first, and a failed load therefore leaves the button without an image.
void CPvButton::FreeResources()
{
    m_imageIn = QPixmap();
    m_imageOut = QPixmap();
    m_iconIn = QIcon();
    m_iconOut = QIcon();
    m_imagesAreIcons = false;
}

DWORD CPvButton::SetBitmaps(UINT idIn, QColor transparentIn, UINT idOut, QColor transparentOut, bool resize)
{
    FreeResources();
    // The bitmaps are loaded for the widget's pixel ratio, which is why their sizes are later read
    // with deviceIndependentSize.
    const qreal ratio = devicePixelRatioF();
    const QPixmap in = ui::LoadBitmap(idIn, ratio);
    if (in.isNull()) {
        update();
        return BTNST_INVALIDRESOURCE;
    }
    // Both bitmaps are loaded before either is stored, so a missing second one cannot leave half a
    // pair behind.
    QPixmap out;
    if (idOut) {
        out = ui::LoadBitmap(idOut, ratio);
        if (out.isNull()) {
            update();
            return BTNST_INVALIDRESOURCE;
        }
    }
    m_imageIn = ui::WithTransparentColor(in, transparentIn);
    // A second bitmap without a valid colour of its own uses the first one's transparent colour.
    m_imageOut = out.isNull() ? m_imageIn : ui::WithTransparentColor(out, transparentOut.isValid() ? transparentOut : transparentIn);
    if (resize)
        setFixedSize(m_imageIn.deviceIndependentSize().toSize());
    updateGeometry();
    update();
    return BTNST_OK;
}

DWORD CPvButton::SetIcon(UINT idIn, UINT idOut)
{
    FreeResources();
    const QIcon in = ui::LoadIcon(idIn);
    if (in.isNull()) {
        update();
        return BTNST_INVALIDRESOURCE;
    }
    // With idOut 0 the same icon serves both looks.
    const QIcon out = idOut ? ui::LoadIcon(idOut) : in;
    if (out.isNull()) {
        update();
        return BTNST_INVALIDRESOURCE;
    }
    m_iconIn = in;
    m_iconOut = out;
    m_imagesAreIcons = true;
    updateGeometry();
    update();
    return BTNST_OK;
}

void CPvButton::SetTooltipText(const std::string& text, bool activate)
{
    // The tooltip is created at first use and starts inactive, so the activate argument below
    // decides whether it can show.
    if (!m_toolTip) {
        m_toolTip = std::make_unique<ui::CToolTipCtrl>(this);
        m_toolTip->SetMaxTipWidth(kTipMaxWidth);
        m_toolTip->Activate(false);
    }
    m_toolTip->UpdateTipText(ui::ToQ(text));
    m_toolTip->Activate(activate);
    m_toolTip->SetDelayTime(ui::CToolTipCtrl::TTDT_AUTOPOP, kTipAutoPopMs);
    m_toolTip->SetDelayTime(ui::CToolTipCtrl::TTDT_INITIAL, kTipInitialMs);
}

void CPvButton::SetTooltipText(UINT textId, bool activate)
{
    std::string text;
    // An id without a text leaves the current tooltip as it was.
    if (LoadLocaleString(text, textId))
        SetTooltipText(text, activate);
}

void CPvButton::ActivateTooltip(bool activate)
{
    if (m_toolTip)
        m_toolTip->Activate(activate);
}

DWORD CPvButton::SetColor(int index, QColor colour, bool redraw)
{
    // The index addresses m_crColors directly: 0 to 5 pass, while BTNST_MAX_COLORS itself is
    // refused.
    if (index < 0 || index >= BTNST_MAX_COLORS)
        return BTNST_INVALIDRESOURCE;
    m_crColors[index] = colour;
    if (redraw)
        update();
    return BTNST_OK;
}

QColor CPvButton::GetColor(int index) const
{
    return index >= 0 && index < BTNST_MAX_COLORS ? m_crColors[index] : QColor();
}

void CPvButton::SetDefaultColors(bool redraw)
{
    const QColor face = ui::GetSysColor(ui::SysColor::ButtonFace);
    const QColor text = ui::GetSysColor(ui::SysColor::ButtonText);
    for (int i : {BTNST_COLOR_BK_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_BK_FOCUS})
        m_crColors[i] = face;
    for (int i : {BTNST_COLOR_FG_IN, BTNST_COLOR_FG_OUT, BTNST_COLOR_FG_FOCUS})
        m_crColors[i] = text;
    if (redraw)
        update();
}

void CPvButton::SetFlat(bool flat, bool redraw)
{
    m_bIsFlat = flat;
    // enterEvent lights up flat buttons only, so a highlight from the flat state is dropped here.
    if (!flat)
        SetHot(false);
    if (redraw)
        update();
}

void CPvButton::SetBorder(bool border, bool redraw)
{
    m_bDrawBorder = border;
    if (redraw)
        update();
}

void CPvButton::SetFlatFocus(bool flatFocus, bool redraw)
{
    m_bIsFlatFocus = flatFocus;
    if (redraw)
        update();
}

void CPvButton::SetTransparent(bool transparent, bool redraw)
{
    m_bDrawTransparent = transparent;
    if (redraw)
        update();
}

void CPvButton::SetAlign(int align, bool redraw)
{
    // An unknown alignment is ignored and the current one stays. The geometry is refreshed because
    // sizeHint depends on the alignment.
    if (align >= ST_ALIGN_HORIZ && align <= ST_ALIGN_HORIZ_RIGHT)
        m_byAlign = align;
    updateGeometry();
    if (redraw)
        update();
}

void CPvButton::SetAlwaysTrack(bool alwaysTrack)
{
    m_bAlwaysTrack = alwaysTrack;
}

void CPvButton::SetCheck(int check, bool redraw)
{
    // Any nonzero value checks the button; a button that is not checkable ignores the call.
    if (isCheckable())
        setChecked(check != 0);
    if (redraw)
        update();
}

int CPvButton::GetCheck() const
{
    return isCheckable() && isChecked() ? 1 : 0;
}

void CPvButton::SetURL(const std::string& url)
{
    m_url = url;
}

void CPvButton::SetMenu(UINT menuId, HWND owner, bool redraw)
{
    m_menuId = menuId;
    m_menuOwner = owner;
    if (redraw)
        update();
}

DWORD CPvButton::SetBtnCursor(UINT cursorId, bool redraw)
{
    // The old cursor goes first, so id 0 simply removes it, and a failed load leaves the button
    // with the cursor inherited from its parent.
    m_cursor.reset();
    unsetCursor();
    if (cursorId) {
        m_cursor = ui::LoadCursor(cursorId);
        if (!m_cursor)
            return BTNST_INVALIDRESOURCE;
        setCursor(*m_cursor);
    }
    if (redraw)
        update();
    return BTNST_OK;
}

void CPvButton::OnClicked()
{
    if (m_toolTip)
        m_toolTip->Pop();
    // A check box toggles itself (it is a checkable button).
    if (isCheckable())
        return;
    if (m_menuId) {
        // The owner is copied into the callback, so a command goes to the window that was set when
        // the menu opened, even if SetMenu runs meanwhile.
        const HWND owner = m_menuOwner;
        auto menu = ui::LoadPopupMenu(m_menuId, 0, [owner](UINT command) {
            PostMessage(owner, WM_COMMAND, command, 0);
        }, this);
        if (menu) {
            // The flag keeps IsPressedLook true while the menu is open. repaint draws that look at
            // once, because exec does not return until the menu has closed.
            m_bMenuDisplayed = true;
            repaint();
            menu->exec(mapToGlobal(rect().bottomLeft()));
            m_bMenuDisplayed = false;
            update();
        }
    } else if (!m_url.empty()) {
        ui::OpenWebAddress(m_url);
    }
}

void CPvButton::SetHot(bool hot)
{
    // An unchanged state ends here, so repeated events cause no extra repaint.
    if (m_bMouseOnButton == hot)
        return;
    m_bMouseOnButton = hot;
    update();
}

void CPvButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (!m_bIsFlat)
        return;
    // A drag that started elsewhere does not light the button up.
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_bMouseOnButton)
        return;
    // activeWindow is null while another application is in front; the button then lights up only
    // with m_bAlwaysTrack set.
    if (m_bAlwaysTrack || QApplication::activeWindow())
        SetHot(true);
}

void CPvButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    SetHot(false);
}

void CPvButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    SetHot(false);
}

void CPvButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // The pointer may still be over the button when its window is deactivated or the button is
    // disabled, so the highlight cannot wait for a leave event.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) ||
        (event->type() == QEvent::EnabledChange && !isEnabled()))
        SetHot(false);
}

bool CPvButton::IsPressedLook() const
{
    return isDown() || (isCheckable() && isChecked()) || m_bMenuDisplayed;
}

// Works on plain rectangles without touching the button. For a 100 by 30 client at the origin, a
// 16 by 16 image and a caption, ST_ALIGN_HORIZ puts the image at x 4 to 19, y 7 to 22, and the
// caption from x 20. ST_ALIGN_HORIZ_RIGHT puts the image at x 80 to 95 and the caption at 4 to 79.
// QRect's right and bottom are inclusive, hence the steps of one.
CPvButton::Placement CPvButton::Place(const QRect& client, const QSize& image, bool hasCaption, int align, bool shifted)
{
    Placement p;
    p.caption = client;
    QRect img(QPoint(), image);
    switch (align) {
    case ST_ALIGN_VERT:
        img.moveLeft(client.left() + (client.width() - image.width()) / 2);
        if (hasCaption) {
            img.moveTop(client.top() + kImageTopMargin);
            p.caption.setTop(img.bottom() + 1);
        } else {
            img.moveTop(client.top() + (client.height() - image.height()) / 2);
        }
        break;
    case ST_ALIGN_HORIZ_RIGHT:
        img.moveTop(client.top() + (client.height() - image.height()) / 2);
        if (hasCaption) {
            p.caption.setLeft(client.left() + kImageMargin);
            img.moveRight(client.right() - kImageMargin);
            p.caption.setRight(img.left() - 1);
        } else {
            img.moveLeft(client.left() + (client.width() - image.width()) / 2);
        }
        break;
    default:
        img.moveTop(client.top() + (client.height() - image.height()) / 2);
        if (hasCaption) {
            img.moveLeft(client.left() + kImageMargin);
            p.caption.setLeft(img.right() + 1);
        } else {
            img.moveLeft(client.left() + (client.width() - image.width()) / 2);
        }
        break;
    }
    if (shifted) {
        img.translate(1, 1);
        p.caption.translate(1, 1);
    }
    p.image = img;
    return p;
}

QSize CPvButton::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    const QSize image = m_imagesAreIcons ? QSize(16, 16) : m_imageOut.deviceIndependentSize().toSize();
    // The style's hint knows nothing of the image, so it is enlarged when there is both an image
    // and a caption. A 16 by 16 icon beside a 40 pixel caption asks for at least 40 + 16 + 8 + 16
    // = 80 by 24.
    if (!image.isEmpty() && !text().isEmpty()) {
        const int textWidth = fontMetrics().horizontalAdvance(text());
        if (m_byAlign == ST_ALIGN_VERT)
            hint = hint.expandedTo(QSize(textWidth + 16, image.height() + fontMetrics().height() + 12));
        else
            hint = hint.expandedTo(QSize(textWidth + image.width() + 2 * kImageMargin + 16, image.height() + 8));
    }
    return hint;
}

void CPvButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawItem(painter);
}

void CPvButton::OnDrawBackground(QPainter& painter, const QRect& rect)
{
    // Hot and pressed come before focus, so a focused button still changes colour under the
    // pointer.
    const QColor colour = (m_bMouseOnButton || IsPressedLook()) ? m_crColors[BTNST_COLOR_BK_IN]
                          : hasFocus()                         ? m_crColors[BTNST_COLOR_BK_FOCUS]
                                                               : m_crColors[BTNST_COLOR_BK_OUT];
    ui::FillSolidRect(painter, rect, colour);
}

void CPvButton::OnDrawBorder(QPainter& painter, const QRect& rect)
{
    const QColor shadow = ui::GetSysColor(ui::SysColor::ButtonShadow);
    const QColor highlight = ui::GetSysColor(ui::SysColor::ButtonHighlight);
    // Swapping the two colours makes the same rectangle look sunken instead of raised.
    if (IsPressedLook())
        ui::Draw3dRect(painter, rect, shadow, highlight);
    else
        ui::Draw3dRect(painter, rect, highlight, shadow);
}

void CPvButton::DrawItem(QPainter& painter)
{
    const bool pressed = IsPressedLook();
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();
    QRect rect = this->rect();

    // The black outline marks a focused or default button that is not flat. Shrinking the
    // rectangle keeps what is laid out from it inside that outline.
    if (!m_bIsFlat && (focused || isDefault())) {
        ui::Draw3dRect(painter, rect, Qt::black, Qt::black);
        rect.adjust(1, 1, -1, -1);
    }
    // Transparent: the parent shows through, as a child widget that paints no
    // background lets it.
    if (!m_bDrawTransparent)
        OnDrawBackground(painter, rect);

    // A button that is not flat has an edge in both states: a plain shadow outline when pressed, a
    // raised edge otherwise. A flat one gets a border only while pressed or hot, and only with
    // m_bDrawBorder set.
    if (pressed && !m_bIsFlat) {
        const QColor shadow = ui::GetSysColor(ui::SysColor::ButtonShadow);
        ui::Draw3dRect(painter, rect, shadow, shadow);
    } else if (pressed) {
        if (m_bDrawBorder)
            OnDrawBorder(painter, rect);
    } else if (!m_bIsFlat) {
        ui::DrawEdge(painter, rect, ui::Edge::Raised);
    } else if (m_bMouseOnButton && m_bDrawBorder) {
        OnDrawBorder(painter, rect);
    }

    // A checked box keeps the pressed look after the click, so its content is not shifted;
    // otherwise it would stay displaced.
    const bool shifted = pressed && !isCheckable();
    // Pressed counts as hot for the image and the caption colour, so an open menu keeps the hot
    // image even with the pointer elsewhere.
    const bool hot = m_bMouseOnButton || pressed;
    QSize imageSize;
    if (m_imagesAreIcons)
        imageSize = QSize(16, 16);
    else if (!m_imageOut.isNull())
        imageSize = m_imageOut.deviceIndependentSize().toSize();
    const Placement place = Place(rect, imageSize, !text().isEmpty(), m_byAlign, shifted);
    if (m_imagesAreIcons) {
        const QIcon& icon = hot ? m_iconIn : m_iconOut;
        painter.drawPixmap(place.image, icon.pixmap(imageSize, devicePixelRatioF(), disabled ? QIcon::Disabled : QIcon::Normal));
    } else if (!imageSize.isEmpty()) {
        painter.drawPixmap(place.image.topLeft(), hot ? m_imageIn : m_imageOut);
    }

    if (text().isEmpty())
        return;
    painter.setFont(font());
    const unsigned format = ui::DT_WORDBREAK | ui::DT_CENTER;
    // The wrapped caption is measured first so that the whole block can be centred: text 14 pixels
    // high in an area of 30 starts 8 pixels down.
    const QRect measured = ui::MeasureText(fontMetrics(), text(), place.caption, format);
    QRect caption = place.caption;
    caption.setTop(place.caption.top() + (place.caption.height() - measured.height()) / 2);
    caption.setHeight(measured.height());
    // A light copy one pixel right and down, under a shadow copy, gives the engraved look of a
    // disabled caption.
    if (disabled) {
        painter.setPen(ui::GetSysColor(ui::SysColor::ButtonHighlight));
        ui::DrawText(painter, text(), caption.translated(1, 1), format);
        painter.setPen(ui::GetSysColor(ui::SysColor::ButtonShadow));
        ui::DrawText(painter, text(), caption, format);
        return;
    }
    painter.setPen(hot ? m_crColors[BTNST_COLOR_FG_IN] : m_crColors[BTNST_COLOR_FG_OUT]);
    ui::DrawText(painter, text(), caption, format);
}
