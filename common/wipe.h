#pragma once

#include <QByteArray>
#include <QString>
#include <string>

namespace halvreton {

// Overwrites a buffer that held a secret and that nothing else shares, before its memory is given
// back: freed memory is handed out again as it is, and may end in a crash's dump.
void wipe(std::string& text);
void wipe(QByteArray& bytes);
void wipe(QString& text);

} // namespace halvreton
