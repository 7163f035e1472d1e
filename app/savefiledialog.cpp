#include "app/savefiledialog.h"

#include <QApplication>
#include <QFileDialog>

namespace halvreton::app {

namespace {

QString showSaveDialog(const SaveFileQuestion& question)
{
    // Over the window it was asked from; the dialog asks before it replaces a file.
    return QFileDialog::getSaveFileName(
        QApplication::activeWindow(), question.caption, question.suggestedPath, question.filter);
}

SaveFileFunction& currentFunction()
{
    static SaveFileFunction function = showSaveDialog;
    return function;
}

} // namespace

QString askSaveFilePath(const SaveFileQuestion& question)
{
    return currentFunction()(question);
}

SaveFileFunction setSaveFileFunction(SaveFileFunction function)
{
    SaveFileFunction previous = currentFunction();
    currentFunction() = function ? std::move(function) : SaveFileFunction(showSaveDialog);
    return previous;
}

} // namespace halvreton::app
