#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// The toolkit's alert: a rounded box in its kind's colours, the kind's icon (a filled circle with
// a white i, check mark or ×) before a text that wraps when the box is narrower than the text.
// It is as wide as its text, within the width that its layout gives it.
class Alert : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Neutral, Success, Error };

    explicit Alert(Kind kind, const QString& text = {}, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QString text() const;
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind m_kind;
    QWidget* m_icon;
    QLabel* m_text;
};
