/*
 * Shows one PC file at a time through a single media control. Images are painted by paintEvent,
 * while a sound is represented by a child animation laid over the pane. Opening a file settles
 * which of the two is visible; Play and Stop then drive the media, the animation and a polling
 * timer together. Changes that affect the upload, play or stop buttons are sent as bit masks to
 * the notify window, if one is set.
 */
#include "PvFM/PreviewCtrl.h"

#include "PvFM/FMImageWnd.h"
#include "PvFM/FmIds.h"
#include "PvFM/FmRect.h"

#include "Platform/Ui/Draw.h"
#include "Platform/Ui/Images.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// The wait cursor on a window while a sound is prepared.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

CPreviewCtrl::CPreviewCtrl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctl_%1").arg(fmid::IDC_PREVIEW));
    // Without tracking, move events would arrive with a button held down, and the zoom cursor
    // would not follow a plain hover.
    setMouseTracking(true);
    m_animation = new CFmAnimation(this);
    m_animation->setObjectName(QStringLiteral("ctl_%1").arg(fmid::IDC_PREVIEW_ANIMATION));
    m_animation->Open(fmid::IDR_AVI_SOUND);
    m_animation->hide();
    m_animation->setGeometry(kAnimationRect);
    // Clicks and moves over the animation go to the pane beneath it.
    m_animation->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetPresenter(this);
    m_playTimer.setInterval(kPlayTimerMs);
    // The end of a sound is found by polling. It goes through Stop, so the animation rewinds and
    // the buttons update as after a manual stop.
    QObject::connect(&m_playTimer, &QTimer::timeout, this, [this] {
        if (m_media.GetMediaStatus() == MO_STATUS_ENDED)
            Stop();
    });
}

CPreviewCtrl::~CPreviewCtrl()
{
    m_playTimer.stop();
    // The media control holds this widget's address as its destination window, so it is cleared
    // before the widget goes.
    m_media.SetDestWnd(0);
}

bool CPreviewCtrl::IsSound() const
{
    const MO_MEDIA_TYPE type = m_media.GetMediaType();
    return type == MO_TYPE_MELODY || type == MO_TYPE_OTHER_SOUND;
}

bool CPreviewCtrl::OpenFile(const std::string& path)
{
    // Any sound that plays stops before the file under it is replaced, whatever its kind.
    if (IsSound() && m_media.GetMediaStatus() == MO_STATUS_PLAYING)
        Stop();
    const bool opened = m_media.OpenMediaFile(path) && m_animation;
    // A file that does not open leaves the pane empty, not showing the one before.
    if (!opened)
        m_media.CloseMediaFile();
    // The kind is asked again here because the media has changed since the check above.
    if (IsSound()) {
        m_animation->Stop();
        m_animation->Seek(0);
        m_playTimer.stop();
        update();
        m_animation->show();
    } else {
        if (m_media.GetMediaStatus() == MO_STATUS_PLAYING)
            Stop();
        m_animation->hide();
        update();
    }
    NotifyButtons(FM_BTN_UPLOAD | FM_BTN_PLAY | FM_BTN_STOP);
    return opened;
}

bool CPreviewCtrl::CloseFile()
{
    m_playTimer.stop();
    m_animation->Stop();
    m_animation->hide();
    const bool closed = m_media.CloseMediaFile();
    update();
    return closed;
}

bool CPreviewCtrl::Play()
{
    bool played = false;
    {
        // The inner block restores the cursor before the animation starts and the buttons are
        // told.
        WaitCursor wait;
        played = m_media.Play();
    }
    if (played) {
        m_animation->Play();
        m_playTimer.start();
    }
    NotifyButtons(FM_BTN_PLAY | FM_BTN_STOP);
    return played;
}

bool CPreviewCtrl::Stop()
{
    const bool stopped = m_media.Stop();
    if (stopped) {
        m_animation->Stop();
        m_animation->Seek(0);
    }
    m_playTimer.stop();
    NotifyButtons(FM_BTN_PLAY | FM_BTN_STOP);
    return stopped;
}

void CPreviewCtrl::NotifyButtons(unsigned bits)
{
    if (m_notify != NULL_HWND)
        SendMessage(m_notify, WM_FM_UPDATEBTNSTATUS, bits, 0);
}

void CPreviewCtrl::paintEvent(QPaintEvent*)
{
    // Drawn off screen and copied in one step, so the image does not flicker.
    QPixmap buffer(size() * devicePixelRatioF());
    // The pixmap is sized in device pixels but painted in logical ones: a 150 x 100 pane at ratio
    // 2 gets a 300 x 200 buffer.
    buffer.setDevicePixelRatio(devicePixelRatioF());
    buffer.fill(ui::GetSysColor(ui::SysColor::ButtonShadow));
    {
        QPainter painter(&buffer);
        const MO_MEDIA_TYPE type = m_media.GetMediaType();
        if (type == MO_TYPE_STILL_IMAGE || type == MO_TYPE_OTHER_IMAGE) {
            const QSize image = m_media.GetImageSize();
            // The target starts at the image's own size at the origin; a FitRect result of zero or
            // less leaves just background and frame.
            fm::Rect target{0, 0, image.width(), image.height()};
            if (FitRect(fm::Rect::FromQRect(rect()), target) > 0)
                m_media.DrawImage(painter, target.ToQRect());
        }
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the rectangle's size, so a 100-pixel-wide
        // pane needs width 99 to keep its right edge visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CPreviewCtrl::ShowZoomCursor()
{
    if (const auto cursor = ui::LoadCursor(fmid::IDC_CURSOR_ZOOM))
        setCursor(*cursor);
}

void CPreviewCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (m_media.GetMediaType() == MO_TYPE_STILL_IMAGE)
        ShowZoomCursor();
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CPreviewCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_media.GetMediaType() == MO_TYPE_STILL_IMAGE) {
        ShowZoomCursor();
        if (m_imageWnd && m_imageWnd->HasWindow())
            m_imageWnd->ShowImage();
    }
    QWidget::mouseReleaseEvent(event);
}
