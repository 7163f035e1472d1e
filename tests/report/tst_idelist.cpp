/*
 * Checks the IDE list checker, the line splitter and the paste normalizer through data-driven
 * cases. checkIdeList is expected to rewrite each valid line as a seven-digit, zero-padded
 * decimal, accepting a leading blank, a plus sign or a $, x or 0x hex prefix, and to sort the list
 * numerically only when every line is valid. A refused list keeps its order, rewrites its valid
 * lines and leaves the bad ones as typed, reporting the first bad line and how many there are.
 * ideListLines and ideListFromPastedText fix how text splits into lines and how pasted breaks
 * become line feeds.
 */
#include "report/idelist.h"

#include <QTest>

using namespace halvreton::report;

class TestIdeList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Columns: the text as typed, the text expected after the check, and whether it is accepted.
    void lists_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("sorted") << "123\n45"
                                << "0000045\n0000123" << true;
        QTest::newRow("leading blank") << " 42"
                                       << "0000042" << true;
        QTest::newRow("plus") << "+42"
                              << "0000042" << true;
        // $2A, x2A and 0x2A are hex for 42 and rewrite to 0000042.
        QTest::newRow("dollar") << "$2A"
                                << "0000042" << true;
        QTest::newRow("x") << "x2A"
                           << "0000042" << true;
        QTest::newRow("0x") << "0x2A"
                            << "0000042" << true;
        QTest::newRow("extra leading zeros") << "000000042"
                                             << "0000042" << true;
        // 0 and 9999999 bound the seven-digit range; eight digits are refused and left as typed.
        QTest::newRow("zero and the largest") << "9999999\n0"
                                              << "0000000\n9999999" << true;
        QTest::newRow("trailing blank refused, others rewritten") << "42 \n7"
                                                                  << "42 \n0000007" << false;
        QTest::newRow("blank inside") << "5\n4 2"
                                      << "0000005\n4 2" << false;
        QTest::newRow("letters") << "abc\n7"
                                 << "abc\n0000007" << false;
        QTest::newRow("sign before prefix") << "-$2A\n7"
                                            << "-$2A\n0000007" << false;
        QTest::newRow("empty line between") << "9\n\n8"
                                            << "0000009\n\n0000008" << false;
        QTest::newRow("bad first line does not stop the pass") << "x\n3\n2"
                                                               << "x\n0000003\n0000002" << false;
        QTest::newRow("eight digits") << "12345678"
                                      << "12345678" << false;
        // A negative value is padded after its sign, giving -0000005, yet refused.
        QTest::newRow("negative") << "-5"
                                  << "-0000005" << false;
        // One final break survives the sort; a second makes an empty last line, which refuses the
        // list and leaves it unsorted.
        QTest::newRow("one final line break") << "7\n3\n"
                                              << "0000003\n0000007\n"
                                              << true;
        QTest::newRow("two final line breaks") << "7\n3\n\n"
                                               << "0000007\n0000003\n\n"
                                               << false;
        QTest::newRow("only line breaks") << "\n\n"
                                          << "\n\n"
                                          << false;
        QTest::newRow("twice the same") << "7\n1\n7"
                                        << "0000001\n0000007\n0000007" << true;
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("already sorted") << "0000001\n0000002"
                                        << "0000001\n0000002" << true;
        // Only LF breaks lines here, so 7 followed by CR is a bad line.
        QTest::newRow("carriage return is no line break") << "7\r\n3\n"
                                                          << "7\r\n0000003\n"
                                                          << false;
        // Hex beyond 32 bits stays as typed; $FFFFFFFF is rewritten as -0000001, the 32-bit signed
        // -1, but refused.
        QTest::newRow("hex above 32 bits") << "$100000000"
                                           << "$100000000" << false;
        // Refused though it fits an int, having more than seven digits.
        QTest::newRow("largest int") << "2147483647"
                                     << "2147483647" << false;
        QTest::newRow("hex negative") << "$FFFFFFFF"
                                      << "-0000001" << false;
    }
    // An accepted list hands over exactly the lines of its rewritten text, a refused one no IDE.
    void lists()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(bool, accepted);
        const CheckedIdeList list = checkIdeList(typed);
        QCOMPARE(list.text, after);
        QCOMPARE(list.accepted, accepted);
        if (accepted)
            QCOMPARE(list.ides, ideListLines(after));
        else
            QVERIFY(list.ides.isEmpty());
    }

    // One trailing break adds no line, yet a text of one break is one empty line.
    void countsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("one with break") << "1\n" << 1;
        QTest::newRow("one empty line") << "\n" << 1;
        QTest::newRow("empty between") << "1\n\n2" << 3;
    }
    void countsLines()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QCOMPARE(ideListLines(text).size(), lines);
    }

    // Which line a refusal is about, counted from 0, and how many lines are bad.
    void namesItsFirstBadLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("firstBadLine");
        QTest::addColumn<int>("badLines");
        QTest::newRow("accepted") << "7\n3\n" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
        QTest::newRow("first line") << "abc\n7" << 0 << 1;
        // The empty line is index 1, and the 9 with a trailing blank is the second bad line.
        QTest::newRow("empty line, then a trailing blank") << "7\n\n8\n9 " << 1 << 2;
        QTest::newRow("eight digits and a negative value") << "1\n2\n12345678\n-5" << 2 << 2;
        QTest::newRow("two final line breaks") << "7\n3\n\n" << 2 << 1;
    }
    void namesItsFirstBadLine()
    {
        QFETCH(QString, typed);
        QFETCH(int, firstBadLine);
        QFETCH(int, badLines);
        const CheckedIdeList list = checkIdeList(typed);
        QCOMPARE(list.firstBadLine, firstBadLine);
        QCOMPARE(list.badLines, badLines);
    }

    // A list from a file or a pipe reads as the IDE list field holds the same text pasted.
    void pastedText_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("field");
        QTest::newRow("LF") << "7\n3\n"
                            << "7\n3\n";
        QTest::newRow("CR LF") << "7\r\n3\r\n"
                               << "7\n3\n";
        QTest::newRow("CR") << "7\r3"
                            << "7\n3";
        // CR then CR LF counts as two breaks, leaving an empty line.
        QTest::newRow("CR, then CR LF") << "7\r\r\n3"
                                        << "7\n\n3";
        QTest::newRow("paragraph separator") << QString("7") + QChar(QChar::ParagraphSeparator) + "3"
                                             << "7\n3";
        // The Unicode line separator and the tab are kept, unlike the paragraph separator.
        QTest::newRow("line separator stays") << QString("7") + QChar(QChar::LineSeparator) + "3"
                                              << QString("7") + QChar(QChar::LineSeparator) + "3";
        QTest::newRow("tab stays") << "7\t\n3"
                                   << "7\t\n3";
    }
    void pastedText()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, field);
        QCOMPARE(ideListFromPastedText(pasted), field);
    }

    // i*1999 for i from 5000 down to 1 runs from 9995000 to 1999, all distinct and within seven
    // digits, so the list is typed descending and must come back in ascending numeric order.
    void sortsALargeListAsNumbers()
    {
        QStringList typed;
        for (int i = 5000; i > 0; --i)
            typed.append(QString::number(i * 1999 % 10000000));
        const CheckedIdeList list = checkIdeList(typed.join('\n'));
        QVERIFY(list.accepted);
        QCOMPARE(list.ides.size(), 5000);
        for (qsizetype i = 1; i < list.ides.size(); ++i)
            QVERIFY(list.ides.at(i - 1).toInt() <= list.ides.at(i).toInt());
    }
};

QTEST_GUILESS_MAIN(TestIdeList)
#include "tst_idelist.moc"
