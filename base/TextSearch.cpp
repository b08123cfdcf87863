#include "base/TextSearch.h"

#include "base/FoldAccents.h"
#include "base/LowerCase.h"
#include "base/WhiteSpace.h"

#include <algorithm>

bool isBlankQuery(QStringView query) {
    return std::all_of(query.begin(), query.end(), [](QChar c) { return isWhiteSpace(c.unicode()); });
}

QString searchCode(const QString& code) {
    return lowerCase(code);
}

QString searchName(const QString& name) {
    return foldAccents(lowerCase(name));
}

QStringList queryWords(const QString& query) {
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        if (i == query.size() || isWhiteSpace(query.at(i).unicode())) {
            if (i > start)
                words.append(searchName(query.mid(start, i - start)));
            start = i + 1;
        }
    }
    return words;
}

bool containsWords(const QString& name, const QStringList& words) {
    return std::all_of(words.begin(), words.end(), [&](const QString& word) { return name.contains(word); });
}
