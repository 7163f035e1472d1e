#pragma once

#include <QLineEdit>

namespace halvreton::app {

// The lookup key field: at most 19 characters, typed or pasted, and its whole text selected whenever
// it takes the focus other than by a mouse click.
class KeyEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int maximumLength = 19;
    explicit KeyEdit(QWidget* parent = nullptr);

    // Selects the whole text, the cursor at its end, as selectAll() does without laying the text out
    // again.
    void selectWholeText();

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace halvreton::app
