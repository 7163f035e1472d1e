#include "app/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace halvreton::app {

namespace {

void showModalBox(const Message& message)
{
    // Owned by the main window once it is shown, so that it stands centred over it; before that (the
    // start-up lookup) it stands alone.
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(message.icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
        message.caption, message.text, QMessageBox::Ok, owner && owner->isVisible() ? owner : nullptr);
    // The text as it stands: a typed key such as <b>1</b> is no markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

MessageFunction& currentFunction()
{
    static MessageFunction function = showModalBox;
    return function;
}

} // namespace

void showMessage(const Message& message)
{
    currentFunction()(message);
}

void showError(const QString& text)
{
    showMessage({ text, QStringLiteral("Error"), MessageIcon::Error });
}

void showInformation(const QString& text)
{
    showMessage({ text, QStringLiteral("Información"), MessageIcon::Information });
}

MessageFunction setMessageFunction(MessageFunction function)
{
    MessageFunction previous = currentFunction();
    currentFunction() = function ? std::move(function) : MessageFunction(showModalBox);
    return previous;
}

} // namespace halvreton::app
