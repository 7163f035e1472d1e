#include "app/UMain.h"
#include "app/application.h"
#include "app/commandline.h"
#include "app/startup.h"
#include "data/odbcbackend.h"

int main(int argc, char** argv)
{
    if (halvreton::app::asksForACommand(argc, argv))
        return halvreton::app::runCommand(argc, argv);
    halvreton::app::Application application(argc, argv);
    halvreton::app::refuseOtherArguments();
    halvreton::data::OdbcBackend backend;
    const std::unique_ptr<TFMain> window = halvreton::app::showMainWindow(backend);
    FMain = window.get();
    const int status = application.exec();
    FMain = nullptr;
    return status;
}
