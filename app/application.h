#pragma once

#include <QApplication>

namespace halvreton::app {

// The application object: named "Halvreton" (the name the desktop shows for the running program and
// the caption of its last-resort error box). A failure that escapes a handler, which in normal work
// none does, is shown in that box and the program goes on with the next event.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace halvreton::app
