#pragma once
// A tooltip for one control, with the two delays the controls give: it shows
// once the pointer has rested on the control for the initial delay and hides
// again after the auto-pop delay (or when the pointer leaves or a button goes
// down).
#include "Platform/Ui/UiApi.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QLabel;
class QWidget;

namespace ui {

class UI_API CToolTipCtrl : public QObject {
public:
    enum Delay { TTDT_AUTOPOP = 2, TTDT_INITIAL = 3 };

    explicit CToolTipCtrl(QWidget* tool);
    ~CToolTipCtrl() override;

    void UpdateTipText(const QString& text);
    QString GetText() const { return m_text; }
    void Activate(bool active);
    bool IsActive() const { return m_active; }
    void SetDelayTime(Delay which, int ms);
    int GetDelayTime(Delay which) const;
    void SetMaxTipWidth(int pixels) { m_maxWidth = pixels; }
    // Hides the tip now (a click on the control).
    void Pop();
    bool IsShown() const;

    // Scales every tooltip delay (tests run them at a tenth); 100 is real time.
    static void SetTimeScalePercent(int percent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show();

    QPointer<QWidget> m_tool;
    QString m_text;
    bool m_active = false;
    int m_initialMs = 500;
    int m_autoPopMs = 5000;
    int m_maxWidth = 0;
    QTimer m_initial;
    QTimer m_autoPop;
    std::unique_ptr<QLabel> m_tip;
};

} // namespace ui
