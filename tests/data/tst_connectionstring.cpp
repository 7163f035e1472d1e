#include "data/connectionstring.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace halvreton::data;

class TestConnectionString : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDefaultIsTheProgramsString()
    {
        QCOMPARE(defaultConnectionString.size(), 115);
        const ConnectionStringKeys keys = parseConnectionString(defaultConnectionString);
        QStringList names;
        for (const auto& key : keys)
            names.append(key.first);
        QCOMPARE(names,
            (QStringList { "Provider", "Password", "Persist Security Info", "User ID", "Data Source" }));
        QCOMPARE(connectionStringValue(defaultConnectionString, "user id"), "Belvora-v3.0.0");
        QCOMPARE(connectionStringValue(defaultConnectionString, "Data Source"), "Orvik");
        QCOMPARE(composeConnectionString(keys), defaultConnectionString);
    }

    void settingsReplaceTheirValues()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("halvreton.ini"), QSettings::IniFormat);
        QCOMPARE(connectionStringFromSettings(settings), defaultConnectionString);

        settings.setValue("database/dataSource", "Otra");
        settings.setValue("database/userName", "lector");
        settings.setValue("database/password", "a;b\"c");
        const QString changed = connectionStringFromSettings(settings);
        QCOMPARE(connectionStringValue(changed, "Data Source"), "Otra");
        QCOMPARE(connectionStringValue(changed, "User ID"), "lector");
        QCOMPARE(connectionStringValue(changed, "Password"), "a;b\"c");
        QCOMPARE(connectionStringValue(changed, "Provider"), "MSDASQL.1");
    }

    void quotedValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::newRow("double quotes") << "Password=\"x;y\";User ID=u"
                                       << "x;y";
        QTest::newRow("single quotes") << "Password='x;y';User ID=u"
                                       << "x;y";
        QTest::newRow("doubled quote") << "Password=\"a\"\"b\";User ID=u"
                                       << "a\"b";
        QTest::newRow("blanks around") << "Password = p ;User ID=u"
                                       << "p";
        QTest::newRow("missing") << "User ID=u"
                                 << "";
    }
    void quotedValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QCOMPARE(connectionStringValue(text, "Password"), password);
        QCOMPARE(connectionStringValue(text, "User ID"), "u");
    }

    void errorTextsLoseThePassword()
    {
        const QString text = "login failed for hmr7tazq5nk-w2.6.1e at Orvik";
        const QString cleaned = withoutPassword(text, defaultConnectionString);
        QVERIFY(!cleaned.contains("hmr7tazq5nk-w2.6.1e"));
        QVERIFY(cleaned.contains("Orvik"));
    }
};

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
