/*
 * Shows the preview control's still image in a window of its own, reading the picture and its size
 * from m_preview at each paint. Being shown makes this window the preview's presenter, and
 * cancelling gives that role back to the preview control before hiding. The update message only
 * schedules a repaint, so the drawing itself happens in paintEvent.
 */
#include "PvFM/FMImageWnd.h"

#include "PvFM/FmIds.h"
#include "PvFM/PreviewCtrl.h"

#include "Platform/Ui/Images.h"

#include <QPainter>
#include <QShowEvent>

CFMImageWnd::CFMImageWnd(CPreviewCtrl& preview, QWidget* parent)
    : ui::CDialog(fmid::IDD_IMAGE_WND, parent), m_preview(preview)
{
    OnMessage(WM_FM_UPDATEPREVIEW, [this](WPARAM, LPARAM) {
        update();
        return LRESULT(0);
    });
}

bool CFMImageWnd::CreateHidden(const QRect& over)
{
    if (!Create())
        return false;
    hide();
    resize(kInitialSize);
    move(over.center() - QPoint(kInitialSize.width() / 2, kInitialSize.height() / 2));
    return true;
}

BOOL CFMImageWnd::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    setWindowIcon(ui::LoadIcon(fmid::IDI_FILE_MANAGER));
    // With this attribute Qt does not clear the background first, so paintEvent has to fill the
    // whole client area before it may return early.
    setAttribute(Qt::WA_OpaquePaintEvent);
    return TRUE;
}

void CFMImageWnd::ShowImage()
{
    show();
    raise();
    update();
}

void CFMImageWnd::showEvent(QShowEvent* event)
{
    m_preview.SetPresenter(this);
    ui::CDialog::showEvent(event);
}

void CFMImageWnd::OnCancel()
{
    // The window only hides: the next click on the preview shows it again.
    m_preview.SetPresenter(&m_preview);
    if (parentWidget())
        parentWidget()->update();
    hide();
}

fm::Rect CFMImageWnd::ImageRectFor(const fm::Rect& client) const
{
    const QSize size = m_preview.GetImageSize();
    fm::Rect rect{0, 0, size.width(), size.height()};
    fm::Rect fitted = rect;
    const double scale = FitRect(client, fitted);
    // Only a real reduction uses the fitted rectangle; at a scale of 1 or more the untouched
    // natural size is centred instead.
    if (scale > 0 && scale < 1)
        return fitted;
    CenterRect(client, rect);
    return rect;
}

void CFMImageWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (m_preview.GetMediaType() != MO_TYPE_STILL_IMAGE)
        return;
    m_rcImageBefore = m_rcImage;
    m_rcImage = ImageRectFor(fm::Rect::FromQRect(rect()));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // The outline runs one pixel outside the image, so DrawImage does not cover it.
    painter.drawRect(m_rcImage.ToQRect().adjusted(-1, -1, 0, 0));
    m_preview.DrawImage(painter, m_rcImage.ToQRect());
}
