// The program's own message box, as the user sees it: every text as it stands, markup included.

#include "app/application.h"
#include "app/messagebox.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace halvreton;

namespace {

// readNextBox fills these fields from the box it finds. found stays false until a box has been
// read, and both formats start as AutoText, so a box that never switches to plain text fails the
// comparisons.
struct ShownBox {
    QString caption;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    bool found = false;
};

// Reads the box that comes up next, then closes it.
void readNextBox(ShownBox& shown)
{
    // A zero timer fires once an event loop runs, which here is inside the box's own modal loop.
    // Until a message box is the active modal widget, the lambda schedules itself again, so shown
    // must outlive the box.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return readNextBox(shown);
        shown.found = true;
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.format = box->textFormat();
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            shown.labelFormat = label->textFormat();
        box->accept();
    });
}

} // namespace

class TestMessageBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row holds markup or an entity that a rich-text label would render; both kinds of box
    // must show it literally.
    void textsStandAsTheyAre_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a key in markup") << "Dato introducido erróneo (IMEI: \"<b>1</b>\").";
        QTest::newRow("an entity") << "a &amp; b <br> c";
        QTest::newRow("rich text") << "<html><body><h1>x</h1></body></html>";
    }
    void textsStandAsTheyAre()
    {
        QFETCH(QString, text);
        for (auto show : { app::showError, app::showInformation }) {
            ShownBox shown;
            // The reader is armed before show(), because show() returns only once the modal box
            // has been accepted.
            readNextBox(shown);
            show(text);
            QVERIFY(shown.found);
            QCOMPARE(shown.text, text);
            QCOMPARE(shown.format, Qt::PlainText);
            QCOMPARE(shown.labelFormat, Qt::PlainText);
        }
    }

    void aFailureThatEscapesAHandlerStandsAsItIs()
    {
        ShownBox shown;
        // The throw fires at 0 ms and the reader is armed at 1 ms, so the reader looks for the box
        // the failure brings up; QTRY_VERIFY keeps the event loop running until a box has been
        // read.
        QTimer::singleShot(0, [] { throw std::runtime_error("<i>fallo</i>"); });
        QTimer::singleShot(1, [&shown] { readNextBox(shown); });
        QTRY_VERIFY(shown.found);
        QCOMPARE(shown.caption, "Halvreton");
        QCOMPARE(shown.text, "<i>fallo</i>");
        QCOMPARE(shown.format, Qt::PlainText);
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestMessageBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagebox.moc"
