#include "app/startup.h"

#include "app/UMain.h"
#include "data/connectionstring.h"

#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace halvreton::app {

std::unique_ptr<TFMain> showMainWindow(data::Backend& backend)
{
    QSettings settings;
    const QString connectionString = data::connectionStringFromSettings(settings);
    auto window = std::make_unique<TFMain>(backend, connectionString);
    const QRect screen = window->screen()->availableGeometry();
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen));
    window->show();
    return window;
}

} // namespace halvreton::app
