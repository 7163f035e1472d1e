// The window as assistive technology reads it: a window named by its caption, and every control that
// takes the focus named as a screen-reader user would understand it.

#include "app/application.h"
#include "app/keyedit.h"
#include "support/recordingbackend.h"
#include "support/windowfixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace halvreton;

namespace {

// The interfaces below `parent`, each with the widget behind it.
void collect(QAccessibleInterface* parent, QHash<QObject*, QAccessibleInterface*>& found)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (!child)
            continue;
        found.insert(child->object(), child);
        collect(child, found);
    }
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    test::RecordingBackend m_backend;
    test::MessageRecorder m_messages;
    std::unique_ptr<TFMain> m_window;

private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<TFMain>(m_backend, data::ConnectionSettings { "Orvik", "u", "p" });
    }
    void cleanup() { m_window.reset(); }

    void theWindowIsAWindowNamedByItsCaption()
    {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), "Cadenzor (Consulta de Datos v3.0.0)");
    }

    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        // On X11, Qt names a drop-down list by the item it shows (AT-SPI finds the list's title by
        // relation); the selected kind says what the list is for.
        QTest::newRow("kind list") << "CmbBoxItem"
                                   << "Línea" << int(QAccessible::ComboBox);
        QTest::newRow("key field") << "EdtItem"
                                   << "Línea" << int(QAccessible::EditableText);
        QTest::newRow("lookup button") << "BtnConsDato"
                                       << "Consultar datos" << int(QAccessible::Button);
        QTest::newRow("line grid") << "DBGridHistLine"
                                   << "Último registro del historial de líneas" << int(QAccessible::Table);
        QTest::newRow("parameter grid")
            << "DBGridHistPara"
            << "Último registro del historial de parámetros" << int(QAccessible::Table);
        QTest::newRow("firmware grid")
            << "DBGridHistInicFirm"
            << "Último registro del historial de inicializaciones de firmware" << int(QAccessible::Table);
        QTest::newRow("IDE list") << "MemoIDEs"
                                  << "IDEs" << int(QAccessible::EditableText);
        QTest::newRow("report button") << "BtnGeneRepo"
                                       << "Generar reporte" << int(QAccessible::Button);
        QTest::newRow("report area")
            << "MemoRepo"
            << "Reporte de últimos registros del historial de inicializaciones de firmware"
            << int(QAccessible::EditableText);
    }
    void everyControlIsNamed()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        // Found by walking the interfaces from the window down, as a screen reader does.
        QHash<QObject*, QAccessibleInterface*> found;
        collect(QAccessible::queryAccessibleInterface(m_window.get()), found);
        QWidget* widget = m_window->findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* interface = found.value(widget);
        QVERIFY2(interface, "not reachable from the window");
        QCOMPARE(interface->text(QAccessible::Name), name);
        QCOMPARE(int(interface->role()), role);
    }

    void theKindListIsDescribed()
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_window->CmbBoxItem);
        QCOMPARE(list->text(QAccessible::Description), "Tipo de dato a consultar");
    }

    void theKeyFieldIsNamedByTheSelectedKind()
    {
        QAccessibleInterface* keyField = QAccessible::queryAccessibleInterface(m_window->EdtItem);
        for (const char* kind : { "IDE", "IMEI", "SIM", "Línea" }) {
            m_window->CmbBoxItem->setCurrentText(QString::fromUtf8(kind));
            QCOMPARE(keyField->text(QAccessible::Name), QString::fromUtf8(kind));
        }
    }

    void theNamesChangeNothingSeen()
    {
        for (QLabel* label : { m_window->LblHistLine, m_window->LblIDEs, m_window->LblRepo })
            QVERIFY(label->text().endsWith(':'));
        QCOMPARE(m_window->EdtItem->placeholderText(), QString());
        QCOMPARE(m_window->EdtItem->toolTip(), QString());
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
