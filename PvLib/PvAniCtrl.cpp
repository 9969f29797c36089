/*
 * Shows an animated image in a label that leaves its background to the parent, from Open, which
 * displays the first frame, through Play and Stop to Close.
 */
#include "PvLib/PvAniCtrl.h"

CPvAniCtrl::CPvAniCtrl(QWidget* parent) : QLabel(parent)
{
    // No background of its own: the parent's shows through, never erased.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAlignment(Qt::AlignCenter);
}

CPvAniCtrl::~CPvAniCtrl() { Close(); }

bool CPvAniCtrl::Open(const QString& path)
{
    Close();
    auto movie = std::make_unique<QMovie>(path);
    // The old clip is already closed here, so a failed open leaves the control empty.
    if (!movie->isValid())
        return false;
    m_movie = std::move(movie);
    setMovie(m_movie.get());
    m_movie->jumpToFrame(0);
    return true;
}

bool CPvAniCtrl::Play()
{
    if (!m_movie)
        return false;
    m_movie->start();
    return true;
}

void CPvAniCtrl::Stop()
{
    if (m_movie)
        m_movie->stop();
}

void CPvAniCtrl::Close()
{
    if (m_movie) {
        m_movie->stop();
        // The label only borrows the movie, so it lets go before the movie is destroyed.
        setMovie(nullptr);
        m_movie.reset();
    }
}

bool CPvAniCtrl::IsPlaying() const { return m_movie && m_movie->state() == QMovie::Running; }
