#pragma once
// The file manager's two animations, drawn in code: the sound clip of the preview
// (notes rising from a loudspeaker) and the transfer clip of the progress dialog
// (a page travelling between a phone and a PC).
#include "PvFM/PvFMApi.h"

#include <QTimer>
#include <QWidget>

class PVFM_API CFmAnimation : public QWidget {
public:
    static constexpr int kFrameCount = 8;
    static constexpr int kFrameMs = 125;

    explicit CFmAnimation(QWidget* parent = nullptr);

    // Opens a clip by its resource id (1280 transfer, 1281 sound); false for another.
    bool Open(unsigned clipId);
    void Close();
    bool IsOpen() const { return m_clip != 0; }
    // From the first to the last frame, repeating without end.
    bool Play();
    void Stop();
    // Shows a frame without playing.
    void Seek(int frame);
    bool IsPlaying() const { return m_timer.isActive(); }
    int Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawSound(class QPainter& painter) const;
    void DrawTransfer(class QPainter& painter) const;

    unsigned m_clip = 0;
    int m_frame = 0;
    QTimer m_timer;
};
