#include "host/sql/Placeholders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace host::sql {

namespace {

bool isIdChar(unsigned char c) {
    return c >= 0x80 || std::isalnum(c) || c == '_' || c == '$';
}

// The parameter indices that SQLite gave to the bare "?" placeholders of one statement. Only
// needed when the statement mixes them with "?N", which can leave indices that no placeholder
// holds or give a bare "?" the index of a later "?N"; the text is scanned the way SQLite
// numbers its placeholders.
QList<int> bareIndices(sqlite3_stmt* stmt) {
    QList<int> out;
    const char* p = sqlite3_sql(stmt);
    int max = 0;
    auto skipQuoted = [&p](char close) {
        ++p;
        while (*p) {
            if (*p == close) {
                if (close != ']' && p[1] == close) {
                    p += 2;
                    continue;
                }
                ++p;
                return;
            }
            ++p;
        }
    };
    while (p && *p) {
        const char c = *p;
        if (c == '\'' || c == '"' || c == '`') {
            skipQuoted(c);
        } else if (c == '[') {
            skipQuoted(']');
        } else if (c == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (c == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p)
                p += 2;
        } else if (c == '?') {
            ++p;
            if (std::isdigit(static_cast<unsigned char>(*p))) {
                int n = 0;
                while (std::isdigit(static_cast<unsigned char>(*p)))
                    n = std::min(n * 10 + (*p++ - '0'), 1 << 20);
                max = std::max(max, n);
            } else {
                out.append(++max);
            }
        } else if (c == '$' || c == ':' || c == '@' || c == '#') {
            const char* start = p++;
            while (isIdChar(static_cast<unsigned char>(*p)))
                ++p;
            if (p - start > 1) {
                const QByteArray name(start, p - start);
                max = std::max(max, sqlite3_bind_parameter_index(stmt, name.constData()));
            }
        } else if (isIdChar(static_cast<unsigned char>(c))) {
            while (isIdChar(static_cast<unsigned char>(*p)))
                ++p;
        } else {
            ++p;
        }
    }
    return out;
}

} // namespace

std::expected<Prepared, QString> analyse(sqlite3_stmt* stmt) {
    Prepared out;
    out.stmt = stmt;
    const int count = sqlite3_bind_parameter_count(stmt);
    QList<int> anonymous;
    bool numbered = false;
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        if (!name) {
            anonymous.append(i);
            continue;
        }
        const char* digits = name + 1;
        const bool allDigits = *digits && std::strspn(digits, "0123456789") == std::strlen(digits);
        if ((name[0] == '?' || name[0] == '$') && allDigits) {
            numbered = numbered || name[0] == '?';
            out.params.append({i, -1, int(std::min<long long>(std::atoll(digits), 1 << 30))});
        } else {
            return std::unexpected(
                u"unsupported SQL parameter %1: use ?, ?N or $N"_s.arg(QString::fromUtf8(name)));
        }
    }
    // Without "?N" every unnamed index is a bare placeholder. With it, some may be gaps, and a
    // bare "?" written before "?N" can share N's index: it still takes a value of its own from
    // the bare count, while the slot binds the value that "?N" names (bound last).
    const QList<int> bare = numbered ? bareIndices(stmt) : anonymous;
    QList<Prepared::Param> params;
    params.reserve(bare.size() + out.params.size());
    for (int index : bare)
        params.append({index, out.bareCount++, 0});
    params.append(out.params);
    out.params = std::move(params);
    return out;
}

} // namespace host::sql
