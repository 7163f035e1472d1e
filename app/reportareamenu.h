#pragma once

#include <QObject>
#include <QString>

class QAction;
class QDate;
class QPlainTextEdit;
class QPoint;

namespace halvreton::app {

// The name the save dialog proposes for a report made on `day`.
QString defaultReportFileName(const QDate& day);

// The report area's context menu: the text field's own (copy, select all) and "Guardar reporte…",
// enabled while the area holds rows, which writes the area's text to a file the user chooses, in the
// format of "halvreton report". A file that cannot be written gets a box saying why; the area stays
// as it was.
class ReportAreaMenu : public QObject {
    Q_OBJECT

public:
    explicit ReportAreaMenu(QPlainTextEdit* area);

    QAction* saveAction() const { return m_save; }
    // While a report runs the area holds only the rows found so far: nothing to save as a report.
    void setReportRunning(bool running) { m_reportRunning = running; }

private:
    void show(const QPoint& position);
    void save();
    bool areaHoldsRows() const;

    QPlainTextEdit* m_area;
    QAction* m_save;
    bool m_reportRunning = false;
};

} // namespace halvreton::app
