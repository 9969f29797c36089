/*
 * Draws a row of panes of given widths and hands out their rectangles and texts through
 * IStatusPanes, being the panes' widget itself. Painting and callers share PaneRect, so whatever
 * is placed by it lies on the drawn pane.
 */
#pragma once
// A status bar with fixed panes, standing for the main window's in the tests.
#include "PvLib/SkinProgress.h"

#include <QPainter>
#include <vector>

namespace pvtest {

class TestStatusBar : public QWidget, public IStatusPanes {
public:
    explicit TestStatusBar(std::vector<int> widths, QWidget* parent = nullptr)
        : QWidget(parent), m_widths(std::move(widths)), m_texts(m_widths.size())
    {
        // Widths 50 and 30 give 84: one gap before each pane and none after the last, which
        // matches PaneRect placing them at 2 and 54.
        int total = 0;
        for (int w : m_widths)
            total += w + kGap;
        setFixedSize(total, fontMetrics().height() + 8);
    }
    QWidget* PanesWidget() override { return this; }
    int PaneCount() const override { return static_cast<int>(m_widths.size()); }
    // Needs a pane from 0 to PaneCount() - 1.
    QRect PaneRect(int pane) const override
    {
        int x = kGap;
        for (int i = 0; i < pane; ++i)
            x += m_widths[i] + kGap;
        return {x, 2, m_widths[pane], height() - 4};
    }
    QString PaneText(int pane) const override { return m_texts[pane]; }
    void SetPaneText(int pane, const QString& text) override
    {
        m_texts[pane] = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        for (int i = 0; i < PaneCount(); ++i) {
            const QRect r = PaneRect(i);
            p.setPen(palette().color(QPalette::Dark));
            // The one-pixel outline of drawRect reaches one pixel past the rectangle on the right
            // and at the bottom, hence the -1.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, m_texts[i]);
        }
    }

private:
    static constexpr int kGap = 2;
    std::vector<int> m_widths;
    std::vector<QString> m_texts;
};

} // namespace pvtest
