#include "app/reportareamenu.h"

#include "app/messagebox.h"
#include "app/savefiledialog.h"
#include "data/diagnostics.h"
#include "report/reportfile.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextDocument>
#include <memory>

namespace halvreton::app {

QString defaultReportFileName(const QDate& day)
{
    return QStringLiteral("reporte-firmware-%1.tsv").arg(day.toString(Qt::ISODate));
}

ReportAreaMenu::ReportAreaMenu(QPlainTextEdit* area)
    : QObject(area)
    , m_area(area)
    , m_save(new QAction(QStringLiteral("&Guardar reporte…"), this))
{
    setObjectName(QStringLiteral("reportAreaMenu"));
    m_save->setObjectName(QStringLiteral("saveReportAction"));
    m_area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_area, &QWidget::customContextMenuRequested, this, &ReportAreaMenu::show);
    connect(m_save, &QAction::triggered, this, &ReportAreaMenu::save);
}

void ReportAreaMenu::show(const QPoint& position)
{
    const std::unique_ptr<QMenu> menu(m_area->createStandardContextMenu());
    menu->setObjectName(QStringLiteral("reportAreaContextMenu"));
    m_save->setEnabled(areaHoldsRows());
    menu->addSeparator();
    menu->addAction(m_save);
    // A scroll area's menu position is the viewport's.
    menu->exec(m_area->viewport()->mapToGlobal(position));
}

// The area always holds the header line and ends with a line break: a third block is a row.
bool ReportAreaMenu::areaHoldsRows() const
{
    return !m_reportRunning && m_area->document()->blockCount() > 2;
}

void ReportAreaMenu::save()
{
    if (!areaHoldsRows())
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = askSaveFilePath({ QStringLiteral("Guardar reporte"),
        QDir(folder).filePath(defaultReportFileName(QDate::currentDate())),
        QStringLiteral("Texto separado por tabulaciones (*.tsv *.txt);;Todos los archivos (*)") });
    if (path.isEmpty())
        return;
    // The text as the area holds it, each of its lines ended by "\n" as the report's rows are.
    QString text = m_area->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    if (const QString problem = report::writeReportFile(path, text); !problem.isEmpty()) {
        qCWarning(data::lcData).noquote()
            << QStringLiteral("saving the report to ") + path + QStringLiteral(" failed: ") + problem;
        showError(QStringLiteral("No se pudo guardar el reporte en %1: %2.")
                      .arg(QDir::toNativeSeparators(path), problem));
    }
}

} // namespace halvreton::app
