#pragma once
// The skinned progress bar of long operations: in pane 0 of the main window's
// status bar or over a placeholder control of a dialog, drawn from a nine-cell
// skin, with a caption beside it that may carry the percentage and a time
// estimate. Deleting the bar puts back what the pane or the caption showed.
#include "PvLib/PvLibApi.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// What the bar needs of the main window's status bar. The frame registers its
// status bar with CSkinProgress::SetStatusBar.
class PVLIB_API IStatusPanes {
public:
    virtual ~IStatusPanes() = default;
    virtual QWidget* PanesWidget() = 0;
    virtual int PaneCount() const = 0;
    virtual QRect PaneRect(int pane) const = 0;
    virtual QString PaneText(int pane) const = 0;
    virtual void SetPaneText(int pane, const QString& text) = 0;
};

// The rules of the bar, apart from any window.
namespace skinprogress {

// The head's pixel position in a client width W with cells of width c.
PVLIB_API int HeadX(int W, int c, int pos, int lower, int upper);
// Whole percent done; 0 for an empty range.
PVLIB_API int Percent(int pos, int lower, int upper);
// The part after the caption: the percentage (|mode| 1), the time display
// (|mode| 2 and 3), in parentheses for a positive mode; each begins with a blank.
PVLIB_API QString PercentText(int mode, int percent);
PVLIB_API QString TimeText(int mode, const QDateTime& start, const QDateTime& now, int pos, int lower, int upper);

using Measure = std::function<int(const QString&)>;
// The caption cut to `room` pixels: "..." first dropped, then characters from
// the end until it fits with half the width of "...", and "..." appended.
// `compactable` is false when even the first character with "..." is as wide as
// the whole caption (it then stays uncut).
PVLIB_API QString Compact(const QString& caption, int room, const Measure& width, bool* compactable = nullptr);

struct Layout {
    QString text; // what goes to pane 0 or the caption window
    int barLeft;  // the bar's left edge inside a shared pane
};
// The caption text and, for a pane that caption and bar share (size not 0),
// the bar's left edge. With size 0 the caption has `width` pixels of its own.
PVLIB_API Layout LayOut(const QString& caption, int mode, const QString& percent, const QString& time, int size,
                        int paneWidth, const Measure& width);

} // namespace skinprogress

class PVLIB_API CSkinProgress : public QWidget {
    Q_OBJECT
public:
    // In the main window's status bar; the default is "Work in progress" to 100
    // with the percentage, sharing pane 0 with a bar of 200 pixels.
    CSkinProgress();
    CSkinProgress(const QString& caption, int upper = 100, int mode = 1, int pane = 0, int size = 200,
                  const QImage* skin = nullptr);
    // Over a dialog's anchor control, with an optional caption window (a control
    // with a "text" property: a label, an edit, a button).
    CSkinProgress(QWidget* anchor, int upper, const QImage* skin = nullptr, QWidget* captionWindow = nullptr,
                  const QString& caption = QString(), int mode = 1);
    ~CSkinProgress() override;

    bool SetRange(int lower, int upper, int step = 1, bool rescale = false, bool redraw = true);
    int SetPos(int pos, bool redraw = true);
    int OffsetPos(int delta, bool redraw = true);
    int StepIt(bool redraw = true);
    int SetStep(int step);
    // The position, or with percent the percentage times 256.
    int GetPos(bool percent = false) const;
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    int GetStep() const { return m_step; }
    int GetProgress() const { return m_mode; }
    int GetSize() const { return m_size; }

    bool SetText(const QString& text, bool redraw = true);
    bool SetProgress(int mode, bool redraw = true);
    bool SetSize(int size, bool redraw = true);
    bool SetBitmap(const QImage* skin, bool redraw = true);
    bool Reset(bool redraw = true);

    // The caption as shown last and the bar's head in client pixels.
    QString ShownCaption() const { return m_lastCaption; }
    int HeadPosition() const;
    // Brings caption, layout and picture up to date (the timer does it every 500 ms).
    void Refresh();

    // The frame's status bar, where the status-bar form of the bar goes.
    static void SetStatusBar(IStatusPanes* panes);
    static IStatusPanes* StatusBar();
    // The clock the time display reads; tests set their own.
    static void SetClock(std::function<QDateTime()> clock);
    static QDateTime Now();
    // The built-in skin: 90 by 16 pixels, nine cells, cyan transparent.
    static QImage DefaultSkin();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Create(QWidget* parent, const QRect& rect);
    // Sets a field of a bar that has its window, and refreshes when asked.
    template <class T>
    bool SetField(T& field, const T& value, bool redraw);
    void BuildSkin();
    void ShowCaption(const QString& text);
    QRect ClientRect() const;
    QString DecoratedPercent() const;

    // Placement.
    IStatusPanes* m_panes = nullptr;
    int m_pane = 0;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_captionWindow;
    QString m_savedPaneText;
    QString m_savedCaptionText;

    int m_lower = 0, m_upper = 100, m_step = 1, m_pos = 0;
    QString m_caption;
    QString m_lastCaption;
    int m_mode = 1;
    int m_size = 200;
    QImage m_skinSource;
    QVector<QPixmap> m_cells;
    int m_cellWidth = 1;
    QDateTime m_start;
    QTimer m_timer;
    bool m_created = false;
};

// A static control that draws a text of its own, transparently, right-aligned
// in a rectangle over whatever it shows (the reload dialog's counter).
class PVLIB_API CStaticEx : public QWidget {
    Q_OBJECT
public:
    explicit CStaticEx(QWidget* parent = nullptr);
    void SetText(const QString& text, bool redraw = true);
    QString GetText() const { return m_text; }
    void SetTextRect(const QRect& rect);
    QRect GetTextRect() const { return m_rect; }
    // What the static itself shows beneath the text.
    void SetPicture(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QRect m_rect;
    QPixmap m_picture;
};

// A progress control whose done part is tiled with a bitmap.
class PVLIB_API CProgressCtrlST : public QWidget {
    Q_OBJECT
public:
    explicit CProgressCtrlST(QWidget* parent = nullptr);
    ~CProgressCtrlST() override;

    // 0, or 1 when the bitmap has no size.
    int SetBitmap(const QPixmap& bitmap, bool redraw = true);
    // A bitmap the library's images carry by id.
    int SetBitmap(unsigned bitmapId, bool redraw = true);
    void SetRange(int lower, int upper);
    int SetStep(int step);
    int SetPos(int pos);
    int StepIt();
    int GetPos() const { return m_pos; }
    void SetBorder(bool on) { m_border = on; update(); }
    void SetVertical(bool on) { m_vertical = on; update(); }
    // Whole percent done, 0 to 100.
    int Percent() const;

    static int GetVersionI() { return 11; }
    static const char* GetVersionC() { return "1.1"; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // For derived controls that print the percentage; the base draws nothing.
    virtual void OnDrawText(QPainter& painter, int percent, const QRect& client, const QRect& filled, bool vertical);

private:
    int m_lower = 0, m_upper = 100, m_range = 100, m_step = 10, m_pos = 0;
    QPixmap m_bitmap;
    bool m_border = true;
    bool m_vertical = false;
};
