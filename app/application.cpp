#include "app/application.h"

#include "app/messagebox.h"
#include "common/identity.h"

#include <QIcon>
#include <exception>

namespace halvreton::app {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationIdentity();
    // The installed desktop entry, which Wayland desktops match the window to.
    setDesktopFileName(QStringLiteral("org.halvreton.Halvreton"));
    setWindowIcon(QIcon(QStringLiteral(":/halvreton/halvreton.svg")));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        showMessage({ QString::fromUtf8(failure.what()), applicationName(), MessageIcon::Error });
    } catch (...) {
        showMessage({ QStringLiteral("Error desconocido."), applicationName(), MessageIcon::Error });
    }
    return false;
}

} // namespace halvreton::app
