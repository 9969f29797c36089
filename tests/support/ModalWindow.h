#pragma once
// For window tests: answers the next modal window of a class once it shows,
// polled from the event loop, so a modal loop that starts later is met inside
// it. Only for tests that link Qt Widgets.
#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace test {

template <class T>
void WhenModalOpens(std::function<void(T*)> answer)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, poll] {
        auto* window = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) {
            QTimer::singleShot(5, *poll);
            return;
        }
        answer(window);
        *poll = nullptr;
    };
    QTimer::singleShot(0, *poll);
}

} // namespace test
