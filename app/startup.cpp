#include "app/startup.h"

#include "app/UMain.h"
#include "data/connectionsettings.h"

#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace halvreton::app {

std::unique_ptr<TFMain> showMainWindow(data::Backend& backend)
{
    // The file is read as written, not through QSettings, which takes an unquoted comma for a list
    // and a semicolon for the start of a comment.
    const QString settingsFile = QSettings().fileName();
    auto window = std::make_unique<TFMain>(backend, data::connectionSettingsFromFile(settingsFile));
    const QRect screen = window->screen()->availableGeometry();
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen));
    window->show();
    return window;
}

} // namespace halvreton::app
