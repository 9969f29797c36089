#pragma once
// The two panes of the main window's status bar: whether a phone is connected
// (and which model), and the day, date and time in the form the phone uses.
#include "PvMain/DateText.h"
#include "PvMain/PvMainApi.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class PVMAIN_API CPvConnectionPane : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kIconId = 2883;
    static constexpr unsigned kOfflineTextId = 28717;

    explicit CPvConnectionPane(QWidget* parent = nullptr);
    // The model name shown while enabled (online).
    void SetModelName(const QString& name);
    QString ModelName() const { return m_model; }
    // The text the pane draws now.
    QString ShownText() const;
    void SetIconId(unsigned id) { m_iconId = id; update(); }
    void SetOfflineTextId(unsigned id) { m_offlineTextId = id; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_model;
    unsigned m_iconId = kIconId;
    unsigned m_offlineTextId = kOfflineTextId;
};

class PVMAIN_API CPvDateTimePane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 1000;

    explicit CPvDateTimePane(QWidget* parent = nullptr);
    // The full day name and the present time in the phone's form.
    QString ShownText() const;
    // Called every second: repaints when the minute, hour, day or month moved on.
    // True when it repainted.
    bool OnTimer();
    // The clock and the locale the pane reads; tests set their own.
    static void SetClock(std::function<COleDateTime()> clock);
    void SetLocale(const LocaleDates& locale) { m_locale = locale; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    LocaleDates m_locale;
};
