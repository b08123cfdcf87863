#pragma once

#include <QPushButton>

class QVariantAnimation;

// The toolkit's primary button with its loading state: while loading it shows a turning arc
// before its label, is faded to 0.65 opacity and ignores clicks.
class LoadingButton : public QPushButton {
    Q_OBJECT
public:
    explicit LoadingButton(const QString& text, QWidget* parent = nullptr);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

protected:
    bool event(QEvent* event) override;

private:
    void drawArc(double turn);

    bool m_loading = false;
    QVariantAnimation* m_turn;
};
