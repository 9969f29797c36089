#pragma once
// The transfer's progress bars: the filled part a raised block in shades of
// the highlight colour, drawn off screen and copied in one step.
#include "PvFM/PvFMApi.h"

#include <QColor>
#include <QProgressBar>

#include <array>

class PVFM_API CFMProgressBar : public QProgressBar {
public:
    explicit CFMProgressBar(QWidget* parent = nullptr);

    // The filled length in pixels for a bar `length` long.
    int FilledLength(int length) const;
    const QColor& Shade(int i) const { return m_colours[i]; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Base, three lighter, two darker, dark shadow, shadow, their mean.
    std::array<QColor, 9> m_colours;
};
