#include "app/keyedit.h"

#include <QFocusEvent>

namespace halvreton::app {

KeyEdit::KeyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // QLineEdit cuts a paste at the maximum length too.
    setMaxLength(maximumLength);
}

void KeyEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        selectWholeText();
    }
}

void KeyEdit::selectWholeText()
{
    if (selectionLength() != text().size())
        setSelection(0, int(text().size()));
}

} // namespace halvreton::app
