#pragma once

#include <QString>
#include <functional>

namespace halvreton::app {

struct SaveFileQuestion {
    QString caption;
    QString suggestedPath; // the folder it opens in and the name it proposes
    QString filter;
};

// Every "save as" of the program goes through here: the platform's modal save dialog, which returns
// the chosen path, or an empty text when the user cancels. Tests replace the function so that nothing
// blocks.
using SaveFileFunction = std::function<QString(const SaveFileQuestion&)>;

QString askSaveFilePath(const SaveFileQuestion& question);

// Installs another function (an empty one restores the dialog) and returns the one before.
SaveFileFunction setSaveFileFunction(SaveFileFunction function);

} // namespace halvreton::app
