#pragma once
// The connection animation: plays a clip over its parent's background without
// erasing it first, so it does not flicker.
#include "PvLib/PvLibApi.h"

#include <QLabel>
#include <QMovie>
#include <memory>

class PVLIB_API CPvAniCtrl : public QLabel {
    Q_OBJECT
public:
    explicit CPvAniCtrl(QWidget* parent = nullptr);
    ~CPvAniCtrl() override;

    // Opens a clip (an animated image file); false when it cannot be read.
    bool Open(const QString& path);
    bool Play();
    void Stop();
    void Close();
    bool IsPlaying() const;

private:
    std::unique_ptr<QMovie> m_movie;
};
