#pragma once

#include <QWidget>

class QVariantAnimation;

// The toolkit's large spinner: four dots in the primary colour turning, 32 px across.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QVariantAnimation* m_turn;
};
