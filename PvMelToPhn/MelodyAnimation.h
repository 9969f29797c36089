#pragma once
// The clip that plays while a melody plays (3329): notes rising over a
// loudspeaker, drawn in code frame by frame; its first frame is the still picture.
#include "PvMelToPhn/PvMelToPhnApi.h"

#include <QTimer>
#include <QWidget>

class PVMELTOPHN_API CMelodyAnimation : public QWidget {
public:
    static constexpr int kFrameCount = 8;
    static constexpr int kFrameMs = 120;

    explicit CMelodyAnimation(QWidget* parent = nullptr);
    ~CMelodyAnimation() override;

    // Plays from the first frame to the last, over and over.
    void Play();
    // Stops and shows the first frame.
    void Stop();
    bool IsPlaying() const { return m_timer.isActive(); }
    int CurrentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    QTimer m_timer;
    int m_frame = 0;
};
