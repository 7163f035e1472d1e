#pragma once

#include "app/UMain.h"
#include "app/keyedit.h"
#include "app/messagebox.h"
#include "app/savefiledialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace halvreton::test {

// Records every message box instead of showing it, and runs an optional check while the box would
// be up (the handler is still busy then).
class MessageRecorder {
public:
    MessageRecorder()
    {
        m_previous = app::setMessageFunction([this](const app::Message& message) {
            messages.append(message);
            for (QWidget* top : QApplication::topLevelWidgets())
                aWindowWasVisible |= top->isVisible();
            if (whileShown)
                whileShown(message);
        });
    }
    ~MessageRecorder() { app::setMessageFunction(m_previous); }

    QStringList texts() const
    {
        QStringList texts;
        for (const app::Message& message : messages)
            texts.append(message.text);
        return texts;
    }

    QList<app::Message> messages;
    // Whether any window of the program was on screen while a box was up.
    bool aWindowWasVisible = false;
    std::function<void(const app::Message&)> whileShown;

private:
    app::MessageFunction m_previous;
};

// Answers every save dialog at once with `answer` (an empty text: cancelled) and keeps the questions.
class SaveDialogAnswer {
public:
    explicit SaveDialogAnswer(QString answer)
        : answer(std::move(answer))
    {
        m_previous = app::setSaveFileFunction([this](const app::SaveFileQuestion& question) {
            questions.append(question);
            return this->answer;
        });
    }
    ~SaveDialogAnswer() { app::setSaveFileFunction(m_previous); }
    SaveDialogAnswer(const SaveDialogAnswer&) = delete;
    SaveDialogAnswer& operator=(const SaveDialogAnswer&) = delete;

    QString answer;
    QList<app::SaveFileQuestion> questions;

private:
    app::SaveFileFunction m_previous;
};

// A lookup of that kind (the combo box's index) and key, as the operator clicks it.
inline void lookUp(TFMain& w, int kind, const QString& key)
{
    w.CmbBoxItem->setCurrentIndex(kind);
    w.EdtItem->setText(key);
    QTest::mouseClick(w.BtnConsDato, Qt::LeftButton);
}

// The report of that list, as the operator types it and clicks.
inline void runReport(TFMain& w, const QString& list)
{
    w.MemoIDEs->setPlainText(list);
    QTest::mouseClick(w.BtnGeneRepo, Qt::LeftButton);
}

inline bool showAndActivate(TFMain& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace halvreton::test
