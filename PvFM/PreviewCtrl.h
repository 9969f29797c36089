#pragma once
// The preview pane of the file manager: the PC file selected in the PC list, an
// image fitted to the pane (a still image opens the large image window on a
// click) or, for a sound, an animation with play and stop.
#include "PvFM/FmAnimation.h"
#include "PvFM/PvFMApi.h"

#include "Platform/MediaObj/MediaControl.h"
#include "Platform/Win/Window.h"

#include <QTimer>
#include <QWidget>

#include <string>

class CFMImageWnd;

class PVFM_API CPreviewCtrl : public QWidget {
public:
    static constexpr int kPlayTimerMs = 100;
    static constexpr QRect kAnimationRect{1, 1, 152, 115};

    explicit CPreviewCtrl(QWidget* parent = nullptr);
    ~CPreviewCtrl() override;

    // The window told which buttons to re-evaluate (WM_FM_UPDATEBTNSTATUS), and
    // the large image window a click on a still image shows.
    void SetNotifyWindow(HWND window) { m_notify = window; }
    void SetImageWindow(CFMImageWnd* window) { m_imageWnd = window; }

    // True when the file opened (a sound playing before is stopped first).
    bool OpenFile(const std::string& path);
    bool CloseFile();
    bool Play();
    bool Stop();
    // Lets go of the file on disk (before it is renamed or deleted).
    void ReleaseMedia() { m_media.ReleaseMedia(); }

    QSize GetImageSize() const { return m_media.GetImageSize(); }
    MO_MEDIA_TYPE GetMediaType() const { return m_media.GetMediaType(); }
    MO_MEDIA_STATUS GetMediaStatus() { return m_media.GetMediaStatus(); }
    bool IsSound() const;
    // Draws the open image into `rect` of the painter's window.
    bool DrawImage(QPainter& painter, const QRect& rect) const { return m_media.DrawImage(painter, rect); }
    // Which window presents the media: this pane or the large image window.
    void SetPresenter(const QWidget* window) { m_media.SetDestWnd(reinterpret_cast<uintptr_t>(window)); }
    uintptr_t Presenter() const { return m_media.GetDestWnd(); }

    CFmAnimation* Animation() const { return m_animation; }
    bool PlayTimerActive() const { return m_playTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void NotifyButtons(unsigned bits);
    void ShowZoomCursor();

    CMediaControl m_media;
    CFmAnimation* m_animation = nullptr;
    QTimer m_playTimer;
    HWND m_notify = NULL_HWND;
    CFMImageWnd* m_imageWnd = nullptr;
};
