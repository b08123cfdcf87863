/*
 * Tests the text helpers through data rows: shownText cuts long text, formatAmount writes money
 * with blank-separated thousands, numberText writes a double in plain shortest form, foldAccents
 * strips combining accents, lowerCase applies the Greek final sigma, and compareText orders texts
 * for display. Each *_data slot holds the expected outputs, including edge rows for empty text,
 * surrogate pairs, negative zero, NaN, infinities and the largest and smallest doubles.
 */
#include "base/FoldAccents.h"
#include "base/FormatAmount.h"
#include "base/LowerCase.h"
#include "base/NumberText.h"
#include "base/ShownText.h"
#include "base/TextCollation.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Shared by the formatAmount and numberText rows.
constexpr double inf = std::numeric_limits<double>::infinity();
}

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The limit counts UTF-16 code units. Ten units stay untouched, while eleven keep ten plus
    // "…".
    void shownText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << u"Kit vis"_s << 10 << u"Kit vis"_s;
        QTest::newRow("at the limit") << u"0123456789"_s << 10 << u"0123456789"_s;
        QTest::newRow("beyond") << u"0123456789A"_s << 10 << u"0123456789…"_s;
        // The emoji takes two units, 9 and 10 of 11. Cutting at 10 would split the pair, so the
        // whole emoji goes and 9 units remain before "…".
        QTest::newRow("no half surrogate pair") << u"012345678\U0001F600"_s << 10 << u"012345678…"_s;
        QTest::newRow("empty") << QString() << 10 << QString();
        // 1 << 20 is 1048576 x's. Only kShownTextLimit of them remain, followed by the ellipsis.
        QTest::newRow("default limit, 1 MB")
            << QString(1 << 20, u'x') << int(kShownTextLimit) << QString(kShownTextLimit, u'x') + u"…"_s;
    }
    void shownText() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        QCOMPARE(::shownText(text, limit), shown);
    }

    // Halves round away from zero (2.5 to 3, -2.5 to -3). Negative inputs keep their "-" even when
    // they round to zero, so -0.001, -0.0 and -0.4 give "-0.00" or "-0". Large values pad the
    // shortest digits with zeros. NaN and the infinities have their own texts, and negative
    // decimals count as 0.
    void amount_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << 2 << u"0.00"_s;
        QTest::newRow("12") << 12.0 << 2 << u"12.00"_s;
        QTest::newRow("999.5") << 999.5 << 2 << u"999.50"_s;
        QTest::newRow("1234.5") << 1234.5 << 2 << u"1 234.50"_s;
        QTest::newRow("1234567.891") << 1234567.891 << 2 << u"1 234 567.89"_s;
        // The double nearest 1.005 lies slightly below it, yet the expected 1.01 shows rounding
        // works on the shortest decimal text, not on the exact binary value. The 2.675, 0.125 and
        // 0.045 rows pin the same rule.
        QTest::newRow("1.005 rounds on its shortest text") << 1.005 << 2 << u"1.01"_s;
        QTest::newRow("2.675") << 2.675 << 2 << u"2.68"_s;
        QTest::newRow("0.125") << 0.125 << 2 << u"0.13"_s;
        QTest::newRow("0.045") << 0.045 << 2 << u"0.05"_s;
        QTest::newRow("0.004") << 0.004 << 2 << u"0.00"_s;
        QTest::newRow("0.005 up to the last place") << 0.005 << 2 << u"0.01"_s;
        QTest::newRow("999.995 carries") << 999.995 << 2 << u"1 000.00"_s;
        QTest::newRow("-1234.5") << -1234.5 << 2 << u"-1 234.50"_s;
        QTest::newRow("-0.001") << -0.001 << 2 << u"-0.00"_s;
        QTest::newRow("negative zero") << -0.0 << 2 << u"-0.00"_s;
        QTest::newRow("1e21") << 1e21 << 2 << u"1 000 000 000 000 000 000 000.00"_s;
        QTest::newRow("1.2345678901234569e23")
            << 1.2345678901234569e23 << 2 << u"123 456 789 012 345 690 000 000.00"_s;
        QTest::newRow("NaN") << std::nan("") << 2 << u"NaN"_s;
        QTest::newRow("infinity") << inf << 2 << u"∞"_s;
        QTest::newRow("-infinity") << -inf << 2 << u"-∞"_s;
        QTest::newRow("1234.5, 0 decimals") << 1234.5 << 0 << u"1 235"_s;
        QTest::newRow("0.5, 0 decimals") << 0.5 << 0 << u"1"_s;
        QTest::newRow("-0.5, 0 decimals") << -0.5 << 0 << u"-1"_s;
        QTest::newRow("2.5, 0 decimals") << 2.5 << 0 << u"3"_s;
        QTest::newRow("-2.5, 0 decimals") << -2.5 << 0 << u"-3"_s;
        QTest::newRow("-0.4, 0 decimals") << -0.4 << 0 << u"-0"_s;
        QTest::newRow("1200, 0 decimals") << 1200.0 << 0 << u"1 200"_s;
        QTest::newRow("999999.5, 0 decimals") << 999999.5 << 0 << u"1 000 000"_s;
        // As a double, 10 * 1.19 is 11.899999999999999 (see the numberText rows), which still
        // rounds to 11.90.
        QTest::newRow("10 x 1.19") << 10 * 1.19 << 2 << u"11.90"_s;
        QTest::newRow("smallest subnormal") << 5e-324 << 2 << u"0.00"_s;
        QTest::newRow("negative decimals count as 0") << 7.5 << -1 << u"8"_s;
    }
    void amount() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(formatAmount(value, decimals), text);
    }

    void amountDefaultsToTwoDecimals() { QCOMPARE(formatAmount(3), u"3.00"_s); }

    void amountLargestDouble() {
        // 17976931348623157 followed by 292 zeros: 309 digits in 103 groups.
        const QString text = formatAmount(std::numeric_limits<double>::max(), 0);
        // Only 17 significant digits come from the double, and the rest are zeros. That shows the
        // digits come from its shortest text, not its exact binary expansion.
        QVERIFY(text.startsWith(u"179 769 313 486 231 570 000 000 "_s));
        // 309 digits and 102 blanks, with no sign, point or decimals, since decimals is 0.
        QCOMPARE(text.size(), 309 + 102);
        QCOMPARE(text.count(u' '), 102);
    }

    // Whole values print without a point, and other values keep their shortest round-trip digits,
    // so 10 * 1.19 prints 11.899999999999999 while 100 * 1.19 prints 119. The exponent form begins
    // at 1e21 and below 1e-6, with "+" on positive exponents. -0.0 prints "0", unlike
    // formatAmount.
    void plainNumberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << u"12"_s;
        QTest::newRow("10*1.19") << 10 * 1.19 << u"11.899999999999999"_s;
        QTest::newRow("30*1.19") << 30 * 1.19 << u"35.699999999999996"_s;
        QTest::newRow("100*1.19") << 100 * 1.19 << u"119"_s;
        QTest::newRow("half") << 12.5 << u"12.5"_s;
        QTest::newRow("1e21") << 1e21 << u"1e+21"_s;
        QTest::newRow("below 1e21") << 123456789012345680000.0 << u"123456789012345680000"_s;
        QTest::newRow("1e-7") << 1e-7 << u"1e-7"_s;
        QTest::newRow("1e-6") << 1e-6 << u"0.000001"_s;
        QTest::newRow("1.5e-7") << 1.5e-7 << u"1.5e-7"_s;
        QTest::newRow("negative") << -0.5 << u"-0.5"_s;
        QTest::newRow("negative zero") << -0.0 << u"0"_s;
        QTest::newRow("NaN") << std::nan("") << u"NaN"_s;
        QTest::newRow("inf") << inf << u"Infinity"_s;
        QTest::newRow("-inf") << -inf << u"-Infinity"_s;
        QTest::newRow("max") << std::numeric_limits<double>::max() << u"1.7976931348623157e+308"_s;
        QTest::newRow("tiny") << 5e-324 << u"5e-324"_s;
    }
    void plainNumberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numberText(value), text);
    }

    // Letters that decompose lose their combining accent and keep their case, and text already
    // decomposed gives the same result. Letters with no decomposition (œ, ß, ø, the ligature)
    // stay. A combining mark outside the stripped block also stays.
    void fold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("keeps case") << u"Élève"_s << u"Eleve"_s;
        QTest::newRow("cedilla") << u"Ça"_s << u"Ca"_s;
        QTest::newRow("tilde and acute") << u"ñandú"_s << u"nandu"_s;
        QTest::newRow("already decomposed") << u"e\u0301te\u0301"_s << u"ete"_s; // combining acute
        QTest::newRow("oe ligature stays") << u"œuf"_s << u"œuf"_s;
        QTest::newRow("sharp s stays") << u"ß"_s << u"ß"_s;
        QTest::newRow("o slash stays") << u"ø"_s << u"ø"_s;
        QTest::newRow("fi ligature stays") << u"\uFB01"_s << u"\uFB01"_s; // looks like "fi"
        QTest::newRow("mark outside the block stays") << u"a\u20DD"_s << u"a\u20DD"_s; // combining circle
        QTest::newRow("plain") << u"Joint 12 mm"_s << u"Joint 12 mm"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void fold() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldAccents(text), folded);
    }

    // A capital sigma lowers to final ς when a cased letter precedes it and none follows, skipping
    // apostrophes and combining marks both ways. Otherwise it lowers to σ. "Σ" alone and "Α Σ"
    // therefore give σ, "ΑΣΣ" gives σς, and a digit or hyphen after it ends the word.
    void lowerCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        QTest::newRow("final sigma") << u"ΟΔΟΣ"_s << u"οδος"_s;
        QTest::newRow("sigma inside a word") << u"ΣΟΦΙΑ"_s << u"σοφια"_s;
        QTest::newRow("two words") << u"ΟΔΟΣ ΚΑΙ ΝΟΜΟΣ"_s << u"οδος και νομος"_s;
        QTest::newRow("accented word") << u"ΌΣΟΣ"_s << u"όσος"_s;
        QTest::newRow("sigma alone") << u"Σ"_s << u"σ"_s;
        QTest::newRow("sigma after a blank") << u"Α Σ"_s << u"α σ"_s;
        QTest::newRow("two sigmas") << u"ΑΣΣ"_s << u"ασς"_s;
        QTest::newRow("before a digit") << u"ΑΣ1"_s << u"ας1"_s;
        QTest::newRow("before a hyphen and a letter") << u"ΑΣ-Β"_s << u"ας-β"_s;
        QTest::newRow("apostrophe skipped before a letter") << u"ΑΣ'Β"_s << u"ασ'β"_s;
        QTest::newRow("apostrophe at the end") << u"ΑΣ'"_s << u"ας'"_s;
        QTest::newRow("apostrophe skipped after a letter") << u"Α'Σ"_s << u"α'ς"_s;
        QTest::newRow("combining mark skipped") << u"ΑΣ\u0301"_s << u"ας\u0301"_s; // combining acute
        QTest::newRow("after a Latin letter") << u"ABΣ"_s << u"abς"_s;
        // The bold A has no lower case yet still counts as cased. As a surrogate pair, it checks
        // that the look-back steps over whole code points.
        QTest::newRow("after a letter outside the BMP") << u"𝐀Σ"_s << u"𝐀ς"_s; // cased, no lower case
        QTest::newRow("small sigmas stay") << u"σς"_s << u"σς"_s;
        // One capital turns into two code points, so the output can be longer than the input.
        QTest::newRow("dotted capital I") << u"İ"_s << u"i\u0307"_s; // i and a combining dot above
        QTest::newRow("Latin with accents") << u"ÉCLAIRAGE Œuvre"_s << u"éclairage œuvre"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void lowerCase() {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        QCOMPARE(::lowerCase(text), lower);
    }

    // Each row lists texts in ascending collation order.
    void collation_data() {
        QTest::addColumn<QStringList>("ordered");
        // Digits compare one character at a time, so K10 precedes K9. An accent only counts when
        // base letters tie, so côte falls between cote and coter. Lower case precedes the same
        // capital, but both come before the next letter.
        QTest::newRow("digits one at a time") << QStringList{u"K1"_s, u"K10"_s, u"K9"_s};
        QTest::newRow("punctuation, digits, letters") << QStringList{u" "_s, u"-"_s, u"0"_s, u"9"_s, u"a"_s};
        QTest::newRow("accent after base letter") << QStringList{u"cote"_s, u"côte"_s, u"coter"_s, u"d"_s};
        QTest::newRow("lower case first") << QStringList{u"a"_s, u"A"_s, u"b"_s, u"B"_s};
        QTest::newRow("empty first") << QStringList{QString(), u"a"_s};
    }
    void collation() {
        QFETCH(QStringList, ordered);
        // Each neighbouring pair is checked in both directions, and the first text is compared
        // with itself for 0.
        for (qsizetype i = 0; i + 1 < ordered.size(); ++i) {
            QVERIFY2(compareText(ordered[i], ordered[i + 1]) < 0,
                     qPrintable(ordered[i] + u" < "_s + ordered[i + 1]));
            QVERIFY(compareText(ordered[i + 1], ordered[i]) > 0);
        }
        QCOMPARE(compareText(ordered.first(), ordered.first()), 0);
    }
};

// QTEST_GUILESS_MAIN suffices for plain text functions. The moc include supplies the Q_OBJECT
// code.
QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
