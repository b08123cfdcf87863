/*
 * Maps the window record to and from JSON through one table of keys. Each key pairs a name with a
 * reader, which type-checks a JSON value into one member, and a writer, which turns that member
 * back into JSON. fromJson walks the object's keys, looks each one up in the table, skips nulls,
 * stops at the first unknown key or bad value, and then checks the label. toJson walks the table
 * and leaves out unset optional members. windowAddress resolves a window's url against the
 * configured origin.
 */
#include "host/WindowSettings.h"

#include "host/Config.h"

#include <QJsonValue>

#include <cmath>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace host {

namespace {

// One key of the record: how it is read from JSON and written back.
struct Key {
    QString name;
    // Gives nothing on success and the error text on failure; a member is written only when its
    // value passes the checks.
    std::function<std::optional<QString>(const QJsonValue&, WindowSettings&)> read; // error text
    std::function<std::optional<QJsonValue>(const WindowSettings&)> write;
};

QString typeError(const QString& key, const QString& expected) {
    return u"invalid window setting `%1`: expected %2"_s.arg(key, expected);
}

// Reads one value from JSON, or gives the error text.
template <typename T> using Reader = std::function<std::optional<QString>(const QJsonValue&, T&)>;

Reader<bool> flag(const QString& name) {
    return [name](const QJsonValue& v, bool& out) -> std::optional<QString> {
        if (!v.isBool())
            return typeError(name, u"true or false"_s);
        out = v.toBool();
        return std::nullopt;
    };
}

Reader<double> number(const QString& name) {
    return [name](const QJsonValue& v, double& out) -> std::optional<QString> {
        // Any JSON number passes isDouble, and the value must also be finite.
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return typeError(name, u"a number"_s);
        out = v.toDouble();
        return std::nullopt;
    };
}

Reader<QString> text(const QString& name, const QStringList& allowed = {}) {
    return [name, allowed](const QJsonValue& v, QString& out) -> std::optional<QString> {
        if (!v.isString())
            return typeError(name, u"a text"_s);
        // An empty allowed list admits any text; otherwise the match is exact and case-sensitive,
        // so "Dark" is refused for theme.
        if (!allowed.isEmpty() && !allowed.contains(v.toString()))
            return typeError(name, u"one of "_s + allowed.join(u", "_s));
        out = v.toString();
        return std::nullopt;
    };
}

// Binds a plain member through a member pointer: the reader writes straight into the field, and
// the writer always yields a value, so toJson always emits these keys.
template <typename T> Key key(const QString& name, T WindowSettings::*member, Reader<T> read) {
    return {name, [read, member](const QJsonValue& v, WindowSettings& s) { return read(v, s.*member); },
            [member](const WindowSettings& s) { return std::optional<QJsonValue>(QJsonValue(s.*member)); }};
}

// For optional members the value is first read into a temporary, so a refused value leaves the
// member as it was. The writer gives nothing when the member is unset, which is how toJson leaves
// those keys out.
template <typename T> Key key(const QString& name, std::optional<T> WindowSettings::*member, Reader<T> read) {
    return {name,
            [read, member](const QJsonValue& v, WindowSettings& s) -> std::optional<QString> {
                T value{};
                if (auto error = read(v, value))
                    return error;
                s.*member = value;
                return std::nullopt;
            },
            [member](const WindowSettings& s) -> std::optional<QJsonValue> {
                if (!(s.*member))
                    return std::nullopt;
                return QJsonValue(*(s.*member));
            }};
}

Key boolKey(const QString& name, bool WindowSettings::*member) {
    return key(name, member, flag(name));
}
Key numberKey(const QString& name, double WindowSettings::*member) {
    return key(name, member, number(name));
}
Key optionalNumberKey(const QString& name, std::optional<double> WindowSettings::*member) {
    return key(name, member, number(name));
}
Key textKey(const QString& name, QString WindowSettings::*member, const QStringList& allowed = {}) {
    return key(name, member, text(name, allowed));
}
Key optionalTextKey(const QString& name, std::optional<QString> WindowSettings::*member,
                    const QStringList& allowed = {}) {
    return key(name, member, text(name, allowed));
}

// Built once, on the first call. fromJson takes the first entry whose name matches, so each name
// must appear only once.
const std::vector<Key>& keys() {
    using S = WindowSettings;
    static const std::vector<Key> all = {
        textKey(u"label"_s, &S::label),
        textKey(u"url"_s, &S::url),
        textKey(u"title"_s, &S::title),
        numberKey(u"width"_s, &S::width),
        numberKey(u"height"_s, &S::height),
        optionalNumberKey(u"x"_s, &S::x),
        optionalNumberKey(u"y"_s, &S::y),
        optionalNumberKey(u"minWidth"_s, &S::minWidth),
        optionalNumberKey(u"minHeight"_s, &S::minHeight),
        optionalNumberKey(u"maxWidth"_s, &S::maxWidth),
        optionalNumberKey(u"maxHeight"_s, &S::maxHeight),
        boolKey(u"maximized"_s, &S::maximized),
        boolKey(u"resizable"_s, &S::resizable),
        boolKey(u"maximizable"_s, &S::maximizable),
        boolKey(u"minimizable"_s, &S::minimizable),
        boolKey(u"closable"_s, &S::closable),
        boolKey(u"decorations"_s, &S::decorations),
        boolKey(u"visible"_s, &S::visible),
        boolKey(u"focus"_s, &S::focus),
        boolKey(u"center"_s, &S::center),
        boolKey(u"fullscreen"_s, &S::fullscreen),
        boolKey(u"transparent"_s, &S::transparent),
        boolKey(u"alwaysOnTop"_s, &S::alwaysOnTop),
        boolKey(u"skipTaskbar"_s, &S::skipTaskbar),
        boolKey(u"contentProtected"_s, &S::contentProtected),
        boolKey(u"fileDropEnabled"_s, &S::fileDropEnabled),
        optionalTextKey(u"theme"_s, &S::theme, {u"light"_s, u"dark"_s}),
        optionalTextKey(u"userAgent"_s, &S::userAgent),
        optionalTextKey(u"additionalBrowserArgs"_s, &S::additionalBrowserArgs),
        textKey(u"titleBarStyle"_s, &S::titleBarStyle, {u"Visible"_s, u"Transparent"_s, u"Overlay"_s}),
        boolKey(u"hiddenTitle"_s, &S::hiddenTitle),
        boolKey(u"acceptFirstMouse"_s, &S::acceptFirstMouse),
        optionalTextKey(u"tabbingIdentifier"_s, &S::tabbingIdentifier),
    };
    return all;
}

} // namespace

std::expected<void, QString> checkWindowLabel(const QString& label) {
    // By code point: letters and digits beyond the basic plane come as surrogate pairs.
    const QList<uint> codes = label.toUcs4();
    // An empty label is refused. Each code point must be a Unicode letter or number, or one of the
    // four marks: "main/2" passes, while "my window" fails at the space.
    const bool valid = !codes.isEmpty() && std::all_of(codes.cbegin(), codes.cend(), [](uint c) {
        return QChar::isLetterOrNumber(char32_t(c)) || c == u'-' || c == u'/' || c == u':' || c == u'_';
    });
    if (!valid)
        return std::unexpected(
            u"invalid window label `%1`: a label holds only letters, digits, \"-\", \"/\", \":\" and \"_\""_s
                .arg(label));
    return {};
}

std::expected<WindowSettings, QString> WindowSettings::fromJson(const QJsonObject& json) {
    WindowSettings settings;
    // Keys are checked in the object's order, and the first fault found is returned; a key with a
    // null value must still be a known one.
    for (auto it = json.begin(); it != json.end(); ++it) {
        const auto& all = keys();
        const auto key =
            std::find_if(all.begin(), all.end(), [&](const Key& k) { return k.name == it.key(); });
        if (key == all.end())
            return std::unexpected(u"unknown window setting `%1`"_s.arg(it.key()));
        if (it.value().isNull())
            continue; // null stands for a key left out
        if (std::optional<QString> error = key->read(it.value(), settings))
            return std::unexpected(*error);
    }
    // The label is checked after all keys are read, so a record without "label" is checked against
    // the default "main", which passes.
    if (auto valid = checkWindowLabel(settings.label); !valid)
        return std::unexpected(valid.error());
    return settings;
}

// QJsonObject keeps its keys in its own order, so the output does not follow the table's order.
QJsonObject WindowSettings::toJson() const {
    QJsonObject json;
    for (const Key& key : keys())
        if (std::optional<QJsonValue> value = key.write(*this))
            json.insert(key.name, *value);
    return json;
}

QUrl windowAddress(const QString& url) {
    const QString origin = config::origin();
    // Only the exact text "index.html" maps to the root; "/index.html" or "index.html?x" go
    // through the join below.
    if (url == u"index.html"_s)
        return QUrl(origin + u'/');
    const QUrl parsed(url);
    // An address with a scheme is absolute and is returned unchanged; a relative path parses with
    // an empty scheme and falls through.
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        return parsed;
    // A slash is added only when missing, so "pdfview?url=a" and "/pdfview?url=a" both become the
    // origin followed by "/pdfview?url=a".
    return QUrl(origin + (url.startsWith(u'/') ? url : u'/' + url));
}

QUrl WindowSettings::address() const {
    return windowAddress(url);
}

} // namespace host
