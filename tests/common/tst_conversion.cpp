/*
 * Data-driven tests for the text and number helpers: textToInt parsing of decimal and hex text,
 * formatDigits and appendDigits zero padding, appendDate and appendTime writing,
 * trimControlAndBlanks and isAllDecimalDigits. Each slot ending in _data adds rows that QTest runs
 * one by one through the slot of the same name without the suffix. That slot fetches the columns
 * by name and compares the helper's result with the row's expected value. No state is shared
 * between slots, so they can run in any order.
 */
#include "common/conversion.h"
#include "common/text.h"

#include <QTest>
#include <limits>

using namespace halvreton;

class TestConversion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Accepted forms: ASCII spaces only before the number, an optional sign on decimal text, and
    // the hex prefixes $, x, X, 0x and 0X in either letter case. Hex is read into 32 bits as two's
    // complement, so "$FFFFFFFF" gives -1 and "$80000000" gives the smallest int.
    void converts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << 42;
        QTest::newRow("leading blank") << " 42" << 42;
        QTest::newRow("several leading blanks") << "   7" << 7;
        QTest::newRow("plus") << "+42" << 42;
        QTest::newRow("minus") << "-42" << -42;
        QTest::newRow("minus zero") << "-0" << 0;
        QTest::newRow("dollar") << "$2A" << 42;
        QTest::newRow("x") << "x2A" << 42;
        QTest::newRow("X") << "X2a" << 42;
        QTest::newRow("0x") << "0x2A" << 42;
        QTest::newRow("0X lower digits") << "0X2a" << 42;
        QTest::newRow("leading zeros") << "000000042" << 42;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // The cast turns the long long literal into an int, so the value matches the int column
        // this row fills.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483648LL);
        QTest::newRow("many leading zeros on the largest") << "000002147483647" << 2147483647;
        QTest::newRow("hex all ones is -1") << "$FFFFFFFF" << -1;
        QTest::newRow("hex sign bit") << "$80000000" << int(-2147483648LL);
        // Twelve hex digits are accepted because the leading zeros add nothing: the value 255
        // still fits in 32 bits.
        QTest::newRow("hex leading zeros beyond 32 bits") << "$0000000000FF" << 255;
        QTest::newRow("blank before hex") << " $10" << 16;
    }
    void converts()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(textToInt(text), value);
    }

    // Every row here must throw ConversionError. Blanks are allowed only before the number, never
    // after it or inside it. A sign may not come before a hex prefix. A tab, a non-breaking space
    // and digits from other scripts are all refused.
    void fails_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing blank") << "42 ";
        QTest::newRow("blank inside") << "4 2";
        QTest::newRow("letters") << "abc";
        QTest::newRow("sign before prefix") << "-$2A";
        QTest::newRow("plus before prefix") << "+0x2A";
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << " ";
        QTest::newRow("tab before") << "\t42";
        QTest::newRow("prefix alone") << "0x";
        QTest::newRow("dollar alone") << "$";
        QTest::newRow("sign alone") << "-";
        QTest::newRow("sign then blank") << "- 4";
        QTest::newRow("two signs") << "+-4";
        QTest::newRow("just above the largest") << "2147483648";
        QTest::newRow("just below the smallest") << "-2147483649";
        QTest::newRow("twenty digits") << "99999999999999999999";
        // Nine hex digits with a leading 1 need 33 bits, one more than an int holds, so this fails
        // where the padded row above passes.
        QTest::newRow("hex above 32 bits") << "$100000000";
        QTest::newRow("hex bad digit") << "$2G";
        QTest::newRow("decimal point") << "4.2";
        QTest::newRow("non-breaking space before") << QString(QChar(0xA0)) + "42";
        QTest::newRow("arabic-indic digit") << QString(QChar(0x0664)) + "2";
        QTest::newRow("fullwidth digit") << QString(QChar(0xFF14)) + "2";
        QTest::newRow("nul inside") << QString("4") + QChar(0) + "2";
    }
    void fails()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ConversionError, textToInt(text));
    }

    // digits is a minimum width, not a limit: 12345678 with 7 keeps all eight digits. For
    // negatives the zeros go after the minus sign, so -5 with 7 gives "-0000005". A width of 0
    // adds no padding.
    void formats_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("ide") << qint64(42) << 7 << "0000042";
        QTest::newRow("zero") << qint64(0) << 7 << "0000000";
        QTest::newRow("seven digits") << qint64(9999999) << 7 << "9999999";
        QTest::newRow("longer keeps all digits") << qint64(12345678) << 7 << "12345678";
        QTest::newRow("negative") << qint64(-5) << 7 << "-0000005";
        QTest::newRow("year") << qint64(2012) << 4 << "2012";
        QTest::newRow("early year") << qint64(899) << 4 << "0899";
        QTest::newRow("two digits") << qint64(5) << 2 << "05";
        QTest::newRow("largest int") << qint64(2147483647) << 7 << "2147483647";
        QTest::newRow("smallest int") << qint64(-2147483648LL) << 7 << "-2147483648";
        // The 64-bit extremes check that the sign and digits are written without overflow,
        // including for the smallest value, whose magnitude has no positive qint64.
        QTest::newRow("largest 64-bit") << std::numeric_limits<qint64>::max() << 7 << "9223372036854775807";
        QTest::newRow("smallest 64-bit") << std::numeric_limits<qint64>::min() << 7 << "-9223372036854775808";
        QTest::newRow("no minimum") << qint64(7) << 0 << "7";
    }
    void formats()
    {
        QFETCH(qint64, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(formatDigits(value, digits), text);
        // appendDigits must produce the same text as formatDigits, added after what the string
        // already holds.
        QString appended = "at ";
        appendDigits(appended, value, digits);
        QCOMPARE(appended, "at " + text);
    }

    // The year is padded to four digits and keeps a minus sign before the padding, so -44 gives
    // "-0044". Years past 9999 get five digits. Milliseconds are dropped, and an invalid QTime is
    // written as 00:00:00.
    void writesDatesAndTimes_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon") << QDate(2012, 3, 5) << QTime(14, 7, 9) << "2012/03/05 14:07:09";
        QTest::newRow("last second") << QDate(9999, 12, 31) << QTime(23, 59, 59, 999)
                                     << "9999/12/31 23:59:59";
        QTest::newRow("date-time zero") << QDate(1899, 12, 30) << QTime(0, 0) << "1899/12/30 00:00:00";
        QTest::newRow("year 5") << QDate(5, 1, 2) << QTime(0, 0, 1) << "0005/01/02 00:00:01";
        QTest::newRow("year 10000") << QDate(10000, 1, 1) << QTime(1, 0) << "10000/01/01 01:00:00";
        QTest::newRow("no time") << QDate(2012, 3, 5) << QTime() << "2012/03/05 00:00:00";
        QTest::newRow("before year 1") << QDate(-44, 3, 15) << QTime(12, 0) << "-0044/03/15 12:00:00";
    }
    void writesDatesAndTimes()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QString written = "at ";
        appendDate(written, date, u'/');
        written += u' ';
        appendTime(written, time);
        QCOMPARE(written, "at " + text);
    }

    // Control characters and ASCII blanks are stripped from both ends. Inner blanks and U+00A0 are
    // kept.
    void trims_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks around") << "   123  "
                                       << "123";
        QTest::newRow("only blanks") << "    "
                                     << "";
        QTest::newRow("controls around") << "\t\r\n12\x01"
                                         << "12";
        QTest::newRow("blank inside stays") << " 12 34 "
                                            << "12 34";
        QTest::newRow("non-breaking space stays") << QString(QChar(0xA0)) + "1" << QString(QChar(0xA0)) + "1";
        QTest::newRow("empty") << ""
                               << "";
    }
    void trims()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(trimControlAndBlanks(text), trimmed);
    }

    // The empty string counts as all digits, so callers must check for empty input separately.
    // Only ASCII 0 to 9 count as digits.
    void digitCheck()
    {
        QVERIFY(isAllDecimalDigits(QString()));
        QVERIFY(isAllDecimalDigits("0123456789"));
        QVERIFY(!isAllDecimalDigits("12 34"));
        QVERIFY(!isAllDecimalDigits("-5"));
        QVERIFY(!isAllDecimalDigits("1a"));
        QVERIFY(!isAllDecimalDigits(QString(QChar(0x0664))));
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestConversion)
#include "tst_conversion.moc"
