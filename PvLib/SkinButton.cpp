/*
 * Paints a button from one bitmap for each state and can shape it after a mask. SetSkin loads the
 * bitmaps, derives the region and, at own size, fixes the widget to the mask's size. The mouse
 * handlers keep the hot flag, while the down, checked, enabled and focus states come from
 * QAbstractButton; paintEvent picks the bitmap from them all. The kind decides whether the button
 * can be checked, and is set directly or through the "ctlKind" property.
 */
#include "PvLib/SkinButton.h"

#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/Text.h"
#include "Platform/Win/ResourceLibrary.h"

#include <QButtonGroup>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The template kinds a skinned button takes its own kind from.
constexpr uint kTemplateCheckBox = RES_ITEM_CHECKBOX;
constexpr uint kTemplateRadio = RES_ITEM_RADIO;

// The mask's shape: the union of the runs of pixels that are not white.
QRegion RegionOf(const QPixmap& mask)
{
    // In this format a pixel is one 32-bit QRgb, which the cast of the scan line relies on. The
    // top byte is masked off in the comparisons.
    const QImage image = mask.toImage().convertToFormat(QImage::Format_RGB32);
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && (line[x] & 0xFFFFFF) == 0xFFFFFF)
                ++x;
            const int start = x;
            while (x < image.width() && (line[x] & 0xFFFFFF) != 0xFFFFFF)
                ++x;
            // Non-white pixels at 3 to 7 give a rectangle at x 3, 5 wide and 1 high. White up to
            // the end of the row leaves x equal to start and adds nothing.
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

} // namespace

CSkinButton::CSkinButton(QWidget* parent) : QAbstractButton(parent)
{
    m_textColour = ui::GetSysColor(ui::SysColor::ButtonText);
    setAttribute(Qt::WA_Hover);
}

CSkinButton::~CSkinButton() = default;

void CSkinButton::SetKind(Kind kind)
{
    m_kind = kind;
    setCheckable(kind != PushButton);
    // Auto-exclusive buttons with the same parent uncheck one another, even without a button
    // group.
    setAutoExclusive(kind == RadioButton);
    if (kind == PushButton)
        setChecked(false);
    update();
}

bool CSkinButton::event(QEvent* e)
{
    // Standing in for a template control, the kind follows the template's.
    if (e->type() == QEvent::DynamicPropertyChange) {
        // Read again on a change of any dynamic property; a value that is neither template kind
        // leaves the kind as it is.
        const uint kind = property("ctlKind").toUInt();
        if (kind == kTemplateCheckBox)
            SetKind(CheckBox);
        else if (kind == kTemplateRadio)
            SetKind(RadioButton);
    }
    return QAbstractButton::event(e);
}

void CSkinButton::SetSkin(UINT normal, UINT down, UINT over, UINT disabled, UINT focus, UINT mask, short drawMode,
                          short border, short focusMargin)
{
    auto load = [](UINT id) { return id ? ui::LoadBitmap(id) : QPixmap(); };
    m_normal = load(normal);
    m_down = load(down);
    m_over = load(over);
    // The fallback goes by the id, not by the result of loading.
    m_disabled = disabled ? load(disabled) : m_normal;
    m_focus = load(focus);
    m_mask = load(mask);
    m_drawMode = std::clamp<int>(drawMode, AtOwnSize, Tiled);
    m_border = border != 0;
    m_focusMargin = std::max<int>(focusMargin, 0);
    // The old shape goes first, so a new skin without a mask gets the full rectangle back.
    m_region = QRegion();
    clearMask();
    if (!m_mask.isNull()) {
        m_region = RegionOf(m_mask);
        if (m_drawMode == AtOwnSize)
            setFixedSize(m_mask.size());
        setMask(m_region);
    }
    updateGeometry();
    update();
}

void CSkinButton::SetToolTipText(const std::string& text)
{
    // Created on first use, so a button without a tip has no tip control.
    if (!m_toolTip)
        m_toolTip = std::make_unique<ui::CToolTipCtrl>(this);
    m_toolTip->UpdateTipText(ui::ToQ(text));
    m_toolTip->Activate(true);
}

QColor CSkinButton::SetTextColor(QColor colour)
{
    // After the swap the parameter holds the former colour, which is returned.
    std::swap(m_textColour, colour);
    update();
    return colour;
}

void CSkinButton::SetCheck(int check)
{
    if (m_kind == PushButton) {
        setChecked(false);
        return;
    }
    // A radio button's group is an exclusive button group: checking it
    // unchecks the rest.
    setChecked(check != 0);
    update();
}

QSize CSkinButton::sizeHint() const
{
    // The mask's size comes before the normal bitmap's, since the mask sets the visible shape.
    // Stretched or tiled bitmaps have no say, and the caption decides.
    if (!m_mask.isNull() && m_drawMode == AtOwnSize)
        return m_mask.size();
    if (!m_normal.isNull() && m_drawMode == AtOwnSize)
        return m_normal.deviceIndependentSize().toSize();
    const QFontMetrics metrics(font());
    // The caption's side margins match those of paintEvent: with a focus margin of 3, the width is
    // the text plus 2 * 5 + 8 = 18 pixels.
    return QSize(metrics.horizontalAdvance(text()) + 2 * (m_focusMargin + 2) + 8, metrics.height() + 10);
}

void CSkinButton::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    // Entering with the button held down must not make it hot, or the over image would appear on
    // release.
    if (!isDown()) {
        m_hot = true;
        update();
    }
}

void CSkinButton::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    m_hot = false;
    update();
}

void CSkinButton::mousePressEvent(QMouseEvent* e)
{
    // Only enterEvent sets the flag again, so after a click the over image waits until the pointer
    // has left and come back.
    m_hot = false;
    QAbstractButton::mousePressEvent(e);
}

void CSkinButton::DrawBitmap(QPainter& painter, const QPixmap& bitmap)
{
    // A state without a bitmap gets a plain button face, so the widget's area is still painted.
    if (bitmap.isNull()) {
        ui::FillSolidRect(painter, rect(), ui::GetSysColor(ui::SysColor::ButtonFace));
        return;
    }
    switch (m_drawMode) {
    case Stretched:
        painter.drawPixmap(rect(), bitmap);
        break;
    case Tiled:
        painter.drawTiledPixmap(rect(), bitmap);
        break;
    default:
        painter.drawPixmap(0, 0, bitmap);
        break;
    }
}

void CSkinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The mask, when there is one, already keeps the painting to the shape.
    const QRect r = rect();
    const QRect captionRect = r.adjusted(m_focusMargin + 2, 0, -(m_focusMargin + 2), 0);
    const unsigned format = ui::DT_SINGLELINE | ui::DT_CENTER | ui::DT_VCENTER;
    if (!isEnabled()) {
        DrawBitmap(painter, m_disabled);
        if (m_border)
            ui::DrawEdge(painter, r, ui::Edge::Raised);
        // The highlight copy, one pixel down and right, lies under the shadow copy and gives the
        // caption its engraved look; drawn the other way round it would cover the darker text.
        painter.setPen(ui::GetSysColor(ui::SysColor::ButtonHighlight));
        ui::DrawText(painter, text(), captionRect.translated(1, 1), format);
        painter.setPen(ui::GetSysColor(ui::SysColor::ButtonShadow));
        ui::DrawText(painter, text(), captionRect, format);
        return;
    }
    // A checked button looks like one held down: the edge is sunken whatever the border setting,
    // and neither the over nor the focus image is used.
    if (isDown() || isChecked()) {
        DrawBitmap(painter, m_down);
        ui::DrawEdge(painter, r, ui::Edge::Sunken);
        painter.setPen(m_textColour);
        ui::DrawText(painter, text(), captionRect.translated(1, 1), format);
        return;
    }
    // The over image wins over the focus image, and a missing one falls through to the next, down
    // to the normal one.
    DrawBitmap(painter, m_hot && !m_over.isNull() ? m_over : hasFocus() && !m_focus.isNull() ? m_focus : m_normal);
    if (m_border)
        ui::DrawEdge(painter, r, ui::Edge::Raised);
    if (hasFocus() && m_focusMargin > 0) {
        QPen dotted(ui::GetSysColor(ui::SysColor::ButtonText));
        dotted.setStyle(Qt::DotLine);
        painter.setPen(dotted);
        // drawRect with a thin pen covers one pixel more than the rectangle's width and height,
        // hence the extra 1: at width 100 and margin 3 the lines run from 3 to 96, leaving 3
        // pixels on both sides.
        painter.drawRect(r.adjusted(m_focusMargin, m_focusMargin, -m_focusMargin - 1, -m_focusMargin - 1));
    }
    painter.setPen(m_textColour);
    ui::DrawText(painter, text(), captionRect, format);
}
