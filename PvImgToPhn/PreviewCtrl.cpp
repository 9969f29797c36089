/*
 * Shows the opened image centred in the pane, at the output size or reduced to fit. OpenMedia and
 * SetOutputSize only store the size; ImageRect turns it into a rectangle at each paint, so callers
 * must ask for a repaint after a change.
 */
#include "PvImgToPhn/PreviewCtrl.h"

#include "PvFM/FmRect.h"
#include "Platform/Ui/Draw.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr QColor kImageFrame{64, 64, 64};
// Room for the largest output size (128 x 126) and its frame.
constexpr QSize kLeastSize{140, 136};

} // namespace

namespace imgtophn {

CPreviewCtrl::CPreviewCtrl(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(kLeastSize);
}

CPreviewCtrl::~CPreviewCtrl() = default;

QSize CPreviewCtrl::sizeHint() const
{
    return kLeastSize;
}

int CPreviewCtrl::OpenMedia(const std::string& path)
{
    // A failed open leaves the output size as it was.
    if (!m_media.OpenMediaFile(path))
        return 0;
    const QSize size = m_media.GetImageSize();
    m_nOutWidth = size.width();
    m_nOutHeight = size.height();
    return 1;
}

void CPreviewCtrl::SetOutputSize(int width, int height)
{
    m_nOutWidth = width;
    m_nOutHeight = height;
}

QRect CPreviewCtrl::ImageRect() const
{
    if (m_media.GetMediaType() != MO_TYPE_STILL_IMAGE)
        return QRect();
    const fm::Rect client = fm::Rect::FromQRect(rect());
    fm::Rect image{0, 0, m_nOutWidth, m_nOutHeight};
    // A small image is shown at its own size, never enlarged.
    if (FitRect(client, image) >= 1.0) {
        // FitRect has already scaled the rectangle up, so the output size is put back before
        // centring.
        image = {0, 0, m_nOutWidth, m_nOutHeight};
        CenterRect(client, image);
    }
    return image.ToQRect();
}

void CPreviewCtrl::paintEvent(QPaintEvent*)
{
    // Drawn off screen and copied in one go to avoid flicker; the pixel ratio keeps the buffer
    // sharp on scaled displays.
    QPixmap buffer(size() * devicePixelRatioF());
    buffer.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&buffer);
    painter.fillRect(rect(), ui::GetSysColor(ui::SysColor::ButtonShadow));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect image = ImageRect();
    if (!image.isEmpty()) {
        m_media.DrawImage(painter, image);
        painter.setPen(kImageFrame);
        // Puts the line just outside the image: for 128 pixels from x = 6, it runs at 5 and 134.
        painter.drawRect(image.adjusted(-1, -1, 0, 0));
    }
    // The painter must let go of the buffer before the buffer is drawn.
    painter.end();
    QPainter(this).drawPixmap(0, 0, buffer);
}

} // namespace imgtophn
