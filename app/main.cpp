#include "app/UMain.h"
#include "app/application.h"
#include "data/connectionstring.h"
#include "data/odbcbackend.h"

#include <QScreen>
#include <QSettings>
#include <QStyle>

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);

    QSettings settings;
    const QString connectionString = halvreton::data::connectionStringFromSettings(settings);
    halvreton::data::OdbcBackend backend;

    // Built hidden; its creation handler runs the first lookup, whose error box (database unreachable)
    // comes before the window.
    TFMain window(backend, connectionString);
    FMain = &window;

    const QRect screen = window.screen()->availableGeometry();
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(), screen));
    window.show();
    return application.exec();
}
