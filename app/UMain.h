#pragma once

#include "data/connectionsettings.h"
#include "lookup/terminallookup.h"

#include <QWidget>
#include <array>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace halvreton::data {
class Backend;
class QueryObject;
class QuerySet;
class ResultTableModel;
struct ConnectionPolicy;
} // namespace halvreton::data

namespace halvreton::report {
struct ReportResult;
}

namespace halvreton::app {
class Anchors;
class HistoryGrid;
class KeyEdit;
class ReportAreaMenu;
class VerdictLabel;
} // namespace halvreton::app

// The program's one window: the terminal lookup above, the firmware report below. It builds all its
// components when it is created and runs FormCreate at the end of its construction, still hidden.
class TFMain : public QWidget {
    Q_OBJECT

public:
    TFMain(halvreton::data::Backend& backend, const halvreton::data::ConnectionSettings& settings,
        QWidget* parent = nullptr);
    TFMain(halvreton::data::Backend& backend, const halvreton::data::ConnectionSettings& settings,
        const halvreton::data::ConnectionPolicy& policy, QWidget* parent = nullptr);
    ~TFMain() override;

    // The client area the layout is drawn for, which is also the smallest the window can become.
    static constexpr QSize designSize { 793, 529 };

    QFrame* PnlDato;
    QFrame* PnlRepo;
    QLabel* LblHistLine;
    QLabel* LblHistPara;
    QLabel* LblHistInicFirm;
    halvreton::app::VerdictLabel* LblActu;
    QLabel* LblIDEs;
    QLabel* LblRepo;
    halvreton::app::KeyEdit* EdtItem;
    QComboBox* CmbBoxItem;
    QPlainTextEdit* MemoIDEs;
    QPlainTextEdit* MemoRepo;
    QPushButton* BtnConsDato;
    QPushButton* BtnGeneRepo;
    // The query objects are the query set's, which lends them their connections.
    halvreton::data::QueryObject* QryAux;
    halvreton::data::QueryObject* QryHistLine;
    halvreton::data::QueryObject* QryHistPara;
    halvreton::data::QueryObject* QryHistInicFirm;
    halvreton::data::ResultTableModel* DataSourHistLine;
    halvreton::data::ResultTableModel* DataSourHistPara;
    halvreton::data::ResultTableModel* DataSourHistInicFirm;
    halvreton::app::HistoryGrid* DBGridHistLine;
    halvreton::app::HistoryGrid* DBGridHistPara;
    halvreton::app::HistoryGrid* DBGridHistInicFirm;

    // The six handlers; the sender is the control that raised the event, or none when the program
    // calls the handler itself.
    void FormCreate(QObject* sender);
    void DatoEnter(QObject* sender);
    void RepoEnter(QObject* sender);
    void MemoIDEsChange(QObject* sender);
    void BtnConsDatoClick(QObject* sender);
    void BtnGeneRepoClick(QObject* sender);

    // Settings that came after the window was built (a keyring that answered late): used from the next
    // operation on, or after the one that runs. No query object holds a connection then, since none is
    // made without a password.
    void takeConnectionSettings(const halvreton::data::ConnectionSettings& settings);

    QPushButton* defaultButton() const;
    halvreton::lookup::FirmwareStatus firmwareStatus() const;

private:
    // What the window does with a control of a panel, besides running the panel's enter handler
    // when the focus enters it.
    enum ControlRole {
        DisabledWhileBusy = 0x1,
        EnterPressesDefault = 0x2,
    };
    struct PanelControl {
        QWidget* widget;
        int roles;
    };
    struct Panel {
        QPushButton* button; // the default button while the focus is in the panel
        void (TFMain::*entered)(QObject*); // DatoEnter or RepoEnter
        QList<PanelControl> controls; // in tab order
    };

    void createComponents();
    void listPanelControls();
    void nameForAssistiveTechnology();
    void placeComponents();
    void applyFonts();
    void connectEvents();
    void setBusy(bool busy);
    void makeDefault(QPushButton* button);
    void focusEntered(QWidget* widget);
    std::optional<halvreton::lookup::LookupKind> selectedKind() const;
    void showLookup(const halvreton::lookup::LookupResult& result);
    void showReportMessage(const halvreton::report::ReportResult& result);
    QString typedIdeList() const;
    void replaceIdeListText(const QString& text);
    void appendReportRows(QString rows);

    halvreton::data::QuerySet* m_queries;
    halvreton::app::Anchors* m_anchors;
    std::array<Panel, 2> m_panels; // the lookup's, the report's
    bool m_busy = false;
    halvreton::app::ReportAreaMenu* m_reportAreaMenu = nullptr;
    // Settings that came while an operation ran: its query objects were its own until it ended.
    std::optional<halvreton::data::ConnectionSettings> m_pendingSettings;
};

// The program's main window.
extern TFMain* FMain;
