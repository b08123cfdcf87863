#include "search/KitCombination.h"

#include "base/NumberText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t kTwo52 = std::int64_t(1) << 52;
constexpr std::int64_t kTwo53 = std::int64_t(1) << 53;

// The smaller of 1 and r as a script engine's Math.min gives it: not-a-number stays so.
double minOfOne(double r) {
    if (std::isnan(r))
        return r;
    return r < 1 ? r : 1.0;
}

// The exponent of the lowest set bit: |v| = odd x 2^result (v finite, non-zero).
int lowBitExponent(double v) {
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e); // [0.5, 1)
    const auto bits = static_cast<std::uint64_t>(std::ldexp(m, 53));
    return e - 53 + std::countr_zero(bits);
}

// When x and step are whole multiples of 2^e and every value on the way stays within
// 2^53 x 2^e, each addition is exact, so k additions give x + k x step.
bool exactRun(SumWalk& w, double step, quint64 left, bool stop) {
    const double x = w.value;
    int e = lowBitExponent(step);
    if (x != 0)
        e = std::min(e, lowBitExponent(x));
    if ((x != 0 && std::ilogb(x) > 52 + e) || std::ilogb(step) > 52 + e)
        return false;
    const auto X = static_cast<std::int64_t>(std::ldexp(x, -e));
    const auto D = static_cast<std::int64_t>(std::ldexp(step, -e));
    const std::uint64_t absD = D > 0 ? std::uint64_t(D) : std::uint64_t(-D);
    // The values stay within 2^53 for `room` additions.
    const std::uint64_t room = D > 0 ? std::uint64_t(kTwo53 - X) : std::uint64_t(X + kTwo53);
    std::uint64_t k = std::min<std::uint64_t>(left, room / absD);
    if (stop && D < 0 && X > 0)
        k = std::min<std::uint64_t>(k, (std::uint64_t(X) + absD - 1) / absD); // first value <= 0
    if (k == 0)
        return false;
    w.value = std::ldexp(double(X + std::int64_t(k) * D), e);
    w.steps += k;
    return true;
}

enum class Run { Moved, Stalled, None };

// Within one binade [2^p, 2^(p+1)) the values are whole multiples of u = 2^(p-52); while x + step
// stays inside it, every addition rounds to the same multiple R of u, so k additions give
// x + k R u. Rounding half to even makes R depend on the parity of x / u only when step / u ends in
// one half; R is then the same at every addition once it is even.
Run binadeRun(SumWalk& w, double step, quint64 left) {
    const double x = w.value;
    if (!std::isnormal(x))
        return Run::None;
    const double sign = x < 0 ? -1.0 : 1.0;
    const double ax = std::fabs(x);
    const double ad = step * sign;
    const int p = std::ilogb(ax);
    if (p < 1023 && std::fabs(ad) >= std::ldexp(1.0, p + 1))
        return Run::None;
    const auto m = static_cast<std::int64_t>(std::ldexp(ax, 52 - p)); // [2^52, 2^53)
    const double s = std::ldexp(ad, 52 - p);                          // |s| < 2^53
    const double nearest = std::nearbyint(s);
    const double half = std::fabs(s - nearest); // exact
    std::int64_t R = static_cast<std::int64_t>(nearest);
    if (half == 0.5) {
        const std::int64_t below = s > nearest ? R : R - 1;
        R = ((m + below) & 1) == 0 ? below : below + 1;
        if ((R & 1) != 0)
            return Run::None;
    }
    // Going up, m + k R + (s - R) must stay below 2^53 for each addition k = 0..K-1; going down,
    // at or above 2^52.
    const double r = double(R);
    const std::int64_t room = ad > 0 ? kTwo53 - m - (s >= r ? 1 : 0) : m - kTwo52 - (s < r ? 1 : 0);
    if (room < 0)
        return Run::None; // the next addition leaves the binade
    if (R == 0)
        return Run::Stalled;
    const std::int64_t most = room / (R > 0 ? R : -R);
    const quint64 k = std::min<quint64>(left, quint64(most));
    if (k == 0)
        return Run::None;
    w.value = sign * std::ldexp(double(m + std::int64_t(k) * R), p - 52);
    w.steps += k;
    return Run::Moved;
}

// Adds the kit, growing each quantity by grow(previous, delta for the given units).
template <typename Grow>
void addKit(CodeMap<KitBucket>& buckets, CodeMap<KitLine>& items, const KitPtr& kit, double qty, Grow grow) {
    if (!kit)
        return;
    KitBucket& bucket = buckets[kit->id];
    bucket.kit = kit;
    bucket.qty = grow(bucket.qty, qty);
    for (const auto& line : kit->items) {
        KitLine& entry = items[line.key];
        entry.item = line.value.item;
        entry.qty = grow(entry.qty, line.value.qty * qty);
    }
}

// A text as a JSON string; a member name is always one, even for a code without a value.
void appendName(QString& out, const QString& text) {
    // Characters written as a backslash and a letter (or themselves).
    static constexpr std::pair<char16_t, char16_t> shortForms[] = {
        {u'"', u'"'},  {u'\\', u'\\'}, {u'\b', u'b'}, {u'\t', u't'},
        {u'\n', u'n'}, {u'\f', u'f'},  {u'\r', u'r'}};
    static constexpr char16_t hex[] = u"0123456789abcdef";
    out += u'"';
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\') {
            out += c;
            continue;
        }
        const auto* form = std::find_if(std::begin(shortForms), std::end(shortForms),
                                        [u](const auto& f) { return f.first == u; });
        if (form != std::end(shortForms)) {
            out += u'\\';
            out += QChar(form->second);
        } else {
            out += u"\\u00"_s;
            out += QChar(hex[u >> 4]);
            out += QChar(hex[u & 0xf]);
        }
    }
    out += u'"';
}

// A field: null when it has no value.
void appendString(QString& out, const QString& text) {
    if (text.isNull())
        out += u"null"_s;
    else
        appendName(out, text);
}

void appendNumber(QString& out, double value) {
    out += std::isfinite(value) ? numberText(value) : u"null"_s;
}

void appendKit(QString& out, const Kit& kit) {
    out += u"{\"id\":"_s;
    appendString(out, kit.id);
    out += u",\"name\":"_s;
    appendString(out, kit.name);
    out += u",\"family\":"_s;
    appendString(out, kit.family);
    out += u",\"price\":"_s;
    appendNumber(out, kit.price);
    out += kit.is_new ? u",\"is_new\":true,\"items\":{"_s : u",\"is_new\":false,\"items\":{"_s;
    bool first = true;
    for (const auto& line : kit.items) {
        if (!first)
            out += u',';
        first = false;
        appendName(out, line.key);
        out += u":{\"item\":{\"id\":"_s;
        appendString(out, line.value.item.id);
        out += u",\"name\":"_s;
        appendString(out, line.value.item.name);
        out += u",\"price\":"_s;
        appendNumber(out, line.value.item.price);
        out += u"},\"qty\":"_s;
        appendNumber(out, line.value.qty);
        out += u'}';
    }
    out += u"}}"_s;
}

} // namespace

SumWalk walkSum(double start, double step, quint64 limit, bool stopAtNonPositive) {
    SumWalk w{start, 0, false};
    if (limit == 0)
        return w;
    if (stopAtNonPositive && start + step <= 0) {
        w.value = start + step;
        w.steps = 1;
        return w;
    }
    // From here a walk that stops at 0 goes down from above 0: every run below stays above 0
    // but the exact one, which stops at its first value at or below 0.
    while (w.steps < limit) {
        const quint64 left = limit - w.steps;
        if (!std::isfinite(w.value)) { // overflowed: stays infinite
            w.stalled = true;
            break;
        }
        bool moved = exactRun(w, step, left, stopAtNonPositive);
        if (!moved) {
            const Run run = binadeRun(w, step, left);
            if (run == Run::Stalled) {
                w.stalled = true;
                break;
            }
            moved = run == Run::Moved;
        }
        if (!moved) {
            const double next = w.value + step;
            if (next == w.value) {
                w.stalled = true;
                break;
            }
            w.value = next;
            ++w.steps;
        }
        if (stopAtNonPositive && w.value <= 0)
            break;
    }
    return w;
}

double repeatedSum(double start, double step, quint64 times) {
    if (times == 0)
        return start;
    // Not-a-number, infinities and a zero step settle after the first addition.
    if (!std::isfinite(start) || !std::isfinite(step) || step == 0)
        return start + step;
    return walkSum(start, step, times, false).value;
}

KitCombination::KitCombination(const CodeMap<KitBucket>& buckets) {
    for (const auto& e : buckets)
        add(e.value.kit, e.value.qty);
}

void KitCombination::add(const KitPtr& kit, double qty) {
    addKit(buckets, items, kit, qty, [](double previous, double delta) { return previous + delta; });
}

void KitCombination::addUnits(const KitPtr& kit, quint64 units) {
    if (units == 0)
        return;
    addKit(buckets, items, kit, 1.0,
           [units](double previous, double delta) { return repeatedSum(previous, delta, units); });
}

double KitCombination::cost() const {
    double total = 0;
    for (const auto& e : buckets)
        if (e.value.kit)
            total += e.value.kit->price * e.value.qty;
    return total;
}

QString KitCombination::toString() const {
    QString out;
    out.reserve(256 * buckets.size() + 2);
    out += u'{';
    bool first = true;
    for (const auto& e : sortKeys(buckets)) {
        if (!first)
            out += u',';
        first = false;
        appendName(out, e.key);
        out += u":{\"kit\":"_s;
        if (e.value.kit)
            appendKit(out, *e.value.kit);
        else
            out += u"null"_s;
        out += u",\"qty\":"_s;
        appendNumber(out, e.value.qty);
        out += u'}';
    }
    out += u'}';
    return out;
}

double KitCombination::distance(const Selection& wanted) {
    extra.clear();
    missing.clear();
    coverage = 0;
    double total = 0;
    auto measure = [&](const QString& code, const KitLine* held, const KitLine* want) {
        const double h = held ? held->qty : 0;
        const double w = want ? want->qty : 0;
        const Item& record = held ? held->item : want->item;
        coverage += w == 0 ? 0 : minOfOne(h / w);
        if (w > h)
            missing.insert(code, KitLine{record, w - h});
        else if (h > w)
            extra.insert(code, KitLine{record, h - w});
        total += record.price == 0 ? 1 : std::fabs((h - w) * record.price);
    };
    for (const auto& e : items)
        measure(e.key, &e.value, wanted.find(e.key));
    for (const auto& e : wanted)
        if (!items.contains(e.key))
            measure(e.key, nullptr, &e.value);
    coverage = coverage / double(wanted.size());
    _distance = total;
    return total;
}
