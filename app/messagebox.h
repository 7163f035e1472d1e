#pragma once

#include <QString>
#include <functional>

namespace halvreton::app {

enum class MessageIcon { Error, Information };

struct Message {
    QString text;
    QString caption;
    MessageIcon icon;
};

// Every message of the program goes through here: a modal box with one OK button that returns when
// the user has closed it. Tests replace the function so that nothing blocks.
using MessageFunction = std::function<void(const Message&)>;

void showMessage(const Message& message);
// Caption "Error" with the error icon.
void showError(const QString& text);
// Caption "Información" with the information icon.
void showInformation(const QString& text);

// Installs another function (an empty one restores the modal box) and returns the one before.
MessageFunction setMessageFunction(MessageFunction function);

} // namespace halvreton::app
