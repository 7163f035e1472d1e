/*
 * Builds the main window, centres it in its screen's available geometry and shows it, handing
 * ownership to the caller.
 */
#include "app/startup.h"

#include "app/UMain.h"

#include <QScreen>
#include <QStyle>

namespace halvreton::app {

std::unique_ptr<TFMain> showMainWindow(
    data::Backend& backend, const data::ConnectionSettings& settings, const data::ConnectionPolicy& policy)
{
    auto window = std::make_unique<TFMain>(backend, settings, policy);
    const QRect screen = window->screen()->availableGeometry();
    // alignedRect places a rectangle of the window's current size at the middle of that area.
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen));
    window->show();
    return window;
}

} // namespace halvreton::app
