#include "report/reportfile.h"

#include <QSaveFile>

namespace halvreton::report {

QByteArray reportFileBytes(QStringView text, ReportFileFormat format)
{
    QByteArray bytes;
    if (format.byteOrderMark)
        bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    if (!format.crlf)
        return bytes + text.toUtf8();
    QString withCrlf = text.toString();
    withCrlf.replace(u'\n', QStringLiteral("\r\n"));
    return bytes + withCrlf.toUtf8();
}

QString writeReportFile(const QString& path, QStringView text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = reportFileBytes(text);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace halvreton::report
