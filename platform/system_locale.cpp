/*
 * Converts a Qt locale into the diary store's formats: date and time patterns, day and month names
 * and am/pm texts. Tokenize splits a Qt format string into runs of one letter and literal text.
 * The pattern functions walk those tokens, keep the fields they support and drop the rest.
 * MakeDiaryLocale fills a DiaryLocale from these, passing names through ToCodePage.
 * FormatCreatedOn renders a stored date-time for labels.
 */
#include "platform/system_locale.h"

#include <QDate>
#include <QTime>
#include <algorithm>

#include "platform/code_page.h"
#include "store/date_time.h"

namespace dovrel {
namespace {

// Reads a pattern into runs of one letter; quoted text is literal.
struct Token {
    QChar letter;  // null for literal text
    // Length of the letter run, e.g. 2 for "mm"; 0 for literal tokens.
    qsizetype count = 0;
    QString literal;
};

QList<Token> Tokenize(const QString& pattern) {
    QList<Token> tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar ch = pattern[i];
        // A quote opens literal text up to the next quote; an unclosed quote takes the rest of the
        // pattern. A doubled quote "''" gives an empty literal.
        if (ch == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            tokens.append({QChar(), 0, pattern.mid(i + 1, stop - i - 1)});
            i = stop + 1;
        } else if (ch.isLetter()) {
            // A run of one repeated letter is a single field, so "HHmm" gives H twice, then m
            // twice.
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == ch) {
                ++j;
            }
            tokens.append({ch, j - i, {}});
            i = j;
        } else {
            tokens.append({QChar(), 0, QString(ch)});
            ++i;
        }
    }
    return tokens;
}

// The locale's short time form in the store's letters (see DiaryLocale),
// with its am/pm texts in the case the form writes them.
void ReadShortTime(const QLocale& locale, DiaryLocale& diary) {
    // Literals are buffered so a separator is written only when a kept field follows it. shortTime
    // is set only when an hour field was found; otherwise it keeps its earlier value.
    const QList<Token> tokens = Tokenize(locale.timeFormat(QLocale::ShortFormat));
    QString pattern;
    QString literal;
    bool hour = false;
    const auto quoteLiteral = [&] {
        if (literal.isEmpty()) return;
        // Literals holding letters or quotes are quoted, with inner quotes doubled; pure
        // punctuation such as ":" is written bare.
        const bool letters = std::any_of(literal.begin(), literal.end(), [](QChar c) { return c.isLetter(); });
        if (letters || literal.contains(u'\'')) {
            pattern += u'\'' + QString(literal).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
        } else {
            pattern += literal;
        }
        literal.clear();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        const QChar letter = token.letter;
        if (letter.isNull()) {
            literal += token.literal;
            continue;
        }
        QString field;
        if (letter == u'h' || letter == u'H') {
            // Hour runs are capped at two letters, and h stays distinct from H.
            field = QString(std::min<qsizetype>(token.count, 2), letter);
            hour = true;
        } else if (letter == u'm') {
            field = QStringLiteral("mm");
        } else if (letter == u'a' || letter == u'A') {
            // "AP" and "A" write the texts in capitals, "ap" and "a" in small
            // letters, a mixed pair as the locale has them.
            QChar second = letter;
            // A following p or P is taken as the second half of the marker. Without one, the
            // single letter decides both halves.
            if (i + 1 < tokens.size() && (tokens[i + 1].letter == u'p' || tokens[i + 1].letter == u'P')) {
                second = tokens[++i].letter == u'p' ? u'a' : u'A';
            }
            QString am = locale.amText(), pm = locale.pmText();
            if (letter == u'A' && second == u'A') {
                am = am.toUpper();
                pm = pm.toUpper();
            } else if (letter == u'a' && second == u'a') {
                am = am.toLower();
                pm = pm.toLower();
            }
            // Only non-empty texts replace the am/pm values set earlier by MakeDiaryLocale.
            if (!am.isEmpty()) diary.amText = ToCodePage(am);
            if (!pm.isEmpty()) diary.pmText = ToCodePage(pm);
            field = QStringLiteral("ap");
        } else {
            // Seconds, a time zone or anything else has no place here, nor
            // the separator before it.
            literal.clear();
            continue;
        }
        quoteLiteral();
        pattern += field;
    }
    // The literal after the last field is trimmed before quoting, so "HH:mm 'Uhr'" becomes
    // "HH:mm'Uhr'".
    literal = literal.trimmed();
    quoteLiteral();
    if (hour) diary.shortTime = ToCodePage(pattern.trimmed());
}

}  // namespace

// Builds a day, month and year pattern in the locale's field order. Each gap uses the separator
// found there, or "/" when there is none. Any year run widens to four digits: "d.M.yy" gives
// "d.M.yyyy". If the day, month or year is missing, it falls back to "dd/MM/yyyy".
QString ShortDatePattern(const QLocale& locale) {
    QString result;
    QString separator;
    for (const Token& token : Tokenize(locale.dateFormat(QLocale::ShortFormat))) {
        QString field;
        if (token.letter.isNull()) {
            separator += token.literal;
        } else if (token.letter == u'd' && token.count <= 2) {
            field = QString(token.count, u'd');
        } else if (token.letter == u'M') {
            if (token.count > 2) {
                // A month name would not read back; such a locale gets the
                // plain numeric form below.
                return QStringLiteral("dd/MM/yyyy");
            }
            field = QString(token.count, u'M');
        } else if (token.letter == u'y') {
            field = QStringLiteral("yyyy");
        } else {
            // A weekday or anything else has no place in a short date here.
            separator.clear();
        }
        if (!field.isEmpty()) {
            if (!result.isEmpty()) {
                // A separator is added only between fields, so literal text before the first field
                // is dropped.
                result += separator.isEmpty() ? QStringLiteral("/") : separator;
            }
            result += field;
            separator.clear();
        }
    }
    const bool complete = result.contains(u'd') && result.contains(u'M') && result.contains(u'y');
    return complete ? result : QStringLiteral("dd/MM/yyyy");
}

// Copies the long time format except the time zone letter t; trimming removes the space such a
// trailing zone leaves. Literals are written back unquoted, so "HH:mm:ss t" gives "HH:mm:ss".
QString LongTimePattern(const QLocale& locale) {
    QString result;
    for (const Token& token : Tokenize(locale.timeFormat(QLocale::LongFormat))) {
        if (token.letter == u't') {
            continue;
        }
        if (token.letter.isNull()) {
            result += token.literal;
        } else {
            result += QString(token.count, token.letter);
        }
    }
    return result.trimmed();
}

// Keeps letter runs at full length, quotes literals the way ReadShortTime does and adds the last
// literal unquoted. An empty result gives "HH:mm".
QString ShortTimePattern(const QLocale& locale) {
    QString result;
    QString literal;
    for (const Token& token : Tokenize(locale.timeFormat(QLocale::ShortFormat))) {
        if (token.letter.isNull()) {
            literal += token.literal;
        } else if (token.letter == u's' || token.letter == u'z' || token.letter == u't') {
            // Dropped with the separator before it.
            literal.clear();
        } else {
            result += literal.contains(u'\'') ||
                              std::any_of(literal.begin(), literal.end(), [](QChar c) { return c.isLetter(); })
                          ? u'\'' + QString(literal).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\''
                          : literal;
            literal.clear();
            result += QString(token.count, token.letter);
        }
    }
    const QString trimmed = (result + literal).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("HH:mm") : trimmed;
}

DiaryLocale MakeDiaryLocale(const QLocale& locale) {
    DiaryLocale diary;
    diary.shortDate = ShortDatePattern(locale).toStdString();
    // Slot 0 is Sunday: Qt's day 7 goes there, and Qt days 1 to 6 go to slots 1 to 6.
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day;  // Qt counts Monday as 1
        diary.longDayNames[day] = ToCodePage(locale.dayName(qtDay, QLocale::LongFormat));
        diary.shortDayNames[day] = ToCodePage(locale.dayName(qtDay, QLocale::ShortFormat));
    }
    for (int month = 0; month < 12; ++month) {
        // Month slots count from 0, while Qt months count from 1.
        diary.longMonthNames[month] = ToCodePage(locale.monthName(month + 1, QLocale::LongFormat));
        diary.shortMonthNames[month] = ToCodePage(locale.monthName(month + 1, QLocale::ShortFormat));
    }
    // The locale's own texts come first; ReadShortTime may then replace them with a case-adjusted
    // form.
    if (!locale.amText().isEmpty()) {
        diary.amText = ToCodePage(locale.amText());
    }
    if (!locale.pmText().isEmpty()) {
        diary.pmText = ToCodePage(locale.pmText());
    }
    ReadShortTime(locale, diary);
    return diary;
}

QString FormatCreatedOn(double dateTime, const QLocale& locale) {
    // A value with no timestamp or no civil date gives the empty text.
    const auto stamp = DateTimeToTimestamp(dateTime);
    const auto civil = stamp ? TimestampToCivil(*stamp) : std::nullopt;
    if (!civil) {
        return {};
    }
    // The label is the locale's short date, " at ", then the time in the locale's long form
    // without its time zone.
    const QDate date(civil->year, civil->month, civil->day);
    const QTime time(civil->hour, civil->minute, civil->second, civil->millisecond);
    // Labels show the locale's own short date; the four-digit-year form is
    // for selection expressions only.
    return locale.toString(date, QLocale::ShortFormat) + QStringLiteral(" at ") +
           locale.toString(time, LongTimePattern(locale));
}

}  // namespace dovrel
