#include "app/startup.h"

#include "app/UMain.h"
#include "data/connectionsettings.h"

#include <QCoreApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

namespace halvreton::app {

QString settingsFilePath()
{
    // Where Qt's own settings keep the user's file. The file is read as written, not through
    // QSettings, which takes an unquoted comma for a list and a semicolon for a comment.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
        + QCoreApplication::organizationName() + u'/' + QCoreApplication::applicationName()
        + QStringLiteral(".conf");
}

std::unique_ptr<TFMain> showMainWindow(data::Backend& backend)
{
    auto window = std::make_unique<TFMain>(backend, data::connectionSettingsFromFile(settingsFilePath()));
    const QRect screen = window->screen()->availableGeometry();
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen));
    window->show();
    return window;
}

} // namespace halvreton::app
