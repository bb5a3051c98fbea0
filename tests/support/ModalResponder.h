#pragma once
// Answers the next modal window a test opens: once the window is up (inside
// its own event loop), the answer runs on it. No test waits for a person.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer)
        : QObject(qApp), m_answer(std::move(answer)), m_before(QApplication::activeModalWidget()) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_before) {
            if (++m_rounds > 100000) { // no window came: give up quietly
                m_timer.stop();
                deleteLater();
            }
            return;
        }
        // As a user would, answer once the window is active and has its focus;
        // a platform that never activates it gets the answer all the same.
        if (!modal->isActiveWindow() && ++m_inactiveRounds < 1000)
            return;
        m_timer.stop();
        auto answer = std::move(m_answer);
        deleteLater();
        answer(modal);
    }

    std::function<void(QWidget*)> m_answer;
    QPointer<QWidget> m_before;
    QTimer m_timer;
    int m_rounds = 0;
    int m_inactiveRounds = 0;
};

// Runs `answer` with the modal window that the code under test opens next
// (one other than the modal window open now). The answer must close it.
inline void answerNextModal(std::function<void(QWidget*)> answer) {
    new ModalAnswer(std::move(answer));
}
