/*
 * Paints a coloured rounded box with a kind icon before a wrapping label, and sizes it from the
 * text. The private KindIcon child paints the filled circle and white sign, and the Alert paints
 * the background and border; both take their colours from colours(). The size hints and
 * heightForWidth subtract the same padding, icon and gap constants that the layout uses as margins
 * and spacing. Because of that, a label width always matches the width the layout really gives it.
 */
#include "ui/gui/Alert.h"
#include "base/ShownText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// These constants are shared by the layout, the size computations and the icon's painting, so
// changing one changes all of them together.
constexpr int padX = 12;
constexpr int padY = 8;
constexpr int iconSize = 14;
constexpr int iconGap = 8;
constexpr int lineHeight = 22;
constexpr int radius = 8;

struct Colours {
    QColor background, border, icon;
};

// Returns the background, border and icon colours for a kind. Neutral, and any value outside the
// enum, falls through to the blue set.
Colours colours(Alert::Kind kind) {
    switch (kind) {
    case Alert::Kind::Success:
        return {QColor(0xF6, 0xFF, 0xED), QColor(0xB7, 0xEB, 0x8F), QColor(0x52, 0xC4, 0x1A)};
    case Alert::Kind::Error:
        return {QColor(0xFF, 0xF2, 0xF0), QColor(0xFF, 0xCC, 0xC7), QColor(0xFF, 0x4D, 0x4F)};
    case Alert::Kind::Neutral:
        break;
    }
    return {QColor(0xE6, 0xF4, 0xFF), QColor(0x91, 0xCA, 0xFF), QColor(0x16, 0x77, 0xFF)};
}

// The kind's filled circle with its white sign, drawn to the widget's size.
class KindIcon : public QWidget {
public:
    // As high as the first line of text, the circle in its middle.
    KindIcon(Alert::Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
        // The widget is aligned to the top of the row, so the circle is centred on the first line
        // of text however many lines the label wraps to.
        setFixedSize(iconSize, lineHeight);
    }
    void setKind(Alert::Kind kind) {
        m_kind = kind;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A half-pixel inset keeps the antialiased edge inside the 14-pixel box: the circle is 13
        // px across at (0.5, 4.5), so u = 13/14.
        const QRectF circle(0.5, (lineHeight - iconSize) / 2 + 0.5, iconSize - 1.0, iconSize - 1.0);
        const double u = circle.width() / 14; // drawn on a 14-unit grid
        const QPointF c = circle.center();
        p.setPen(Qt::NoPen);
        p.setBrush(colours(m_kind).icon);
        p.drawEllipse(circle);
        switch (m_kind) {
        case Alert::Kind::Neutral: // i
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(c.x(), c.y() - 3.4 * u), 1 * u, 1 * u);
            p.drawRoundedRect(QRectF(c.x() - 0.8 * u, c.y() - 1.6 * u, 1.6 * u, 5.6 * u), 0.8 * u, 0.8 * u);
            break;
        case Alert::Kind::Success: { // check mark
            p.setPen(QPen(Qt::white, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            const QPointF mark[] = {c + QPointF(-3.2 * u, 0.2 * u), c + QPointF(-0.9 * u, 2.5 * u),
                                    c + QPointF(3.3 * u, -2.2 * u)};
            p.drawPolyline(mark, 3);
            break;
        }
        case Alert::Kind::Error: { // ×
            p.setPen(QPen(Qt::white, 1.6 * u, Qt::SolidLine, Qt::RoundCap));
            const double d = 2.6 * u;
            p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
            p.drawLine(c + QPointF(d, -d), c + QPointF(-d, d));
            break;
        }
        }
    }

private:
    Alert::Kind m_kind;
};

} // namespace

// Height-for-width is turned on so that layouts ask for the height at the width they give, which
// lets the label wrap.
Alert::Alert(Kind kind, const QString& text, QWidget* parent)
    : QFrame(parent), m_kind(kind), m_icon(new KindIcon(kind, this)), m_text(new QLabel(text, this)) {
    setObjectName(u"alert"_s);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Plain text shows any markup literally.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setMinimumHeight(lineHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padX, padY, padX, padY);
    row->setSpacing(iconGap);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

// Setting the same kind again returns early, without a repaint.
void Alert::setKind(Kind kind) {
    if (m_kind == kind)
        return;
    m_kind = kind;
    static_cast<KindIcon*>(m_icon)->setKind(kind);
    update();
}

// Returns the label's text, which after setText is the shownText form rather than the argument.
QString Alert::text() const {
    return m_text->text();
}

void Alert::setText(const QString& text) {
    m_text->setText(shownText(text));
    setAccessibleName(m_text->text());
    updateGeometry();
}

// Example: text 100 px wide gives 24 + 14 + 8 + 101 = 147, with the height taken at that width.
QSize Alert::sizeHint() const {
    // As wide as the text on one line.
    const int textWidth = m_text->fontMetrics().horizontalAdvance(m_text->text()) + 1;
    const int width = 2 * padX + iconSize + iconGap + textWidth;
    return {width, heightForWidth(width)};
}

QSize Alert::minimumSizeHint() const {
    // Leaves room for about 12 average characters on one line, 16 + 22 = 38 px high.
    const int width = 2 * padX + iconSize + iconGap + m_text->fontMetrics().averageCharWidth() * 12;
    return {width, 2 * padY + lineHeight};
}

int Alert::heightForWidth(int width) const {
    // Example: a width of 200 leaves 154 for the label. The floor of 1 keeps the label width
    // positive when the width is below 46.
    const int textWidth = std::max(1, width - 2 * padX - iconSize - iconGap);
    return 2 * padY + std::max(lineHeight, m_text->heightForWidth(textWidth));
}

void Alert::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Colours c = colours(m_kind);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.background);
    // The half-pixel inset puts the 1-px border on pixel centres inside the widget's rect.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
