#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;
class QTimer;
class NotificationStack;

// One notification card: an icon by kind, the title, the optional description and a close ×.
class NotificationCard : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Neutral, Warning, Error };

    Kind kind() const { return m_kind; }
    QString message() const;
    QString description() const;
    // Milliseconds before it closes by itself; 0: it stays until closed.
    int duration() const { return m_duration; }
    bool isCountingDown() const;
    // Milliseconds left while counting down, else -1.
    int remainingTime() const;
    QAbstractButton* closeButton() const { return m_close; }

    // Closes it now, as its × does.
    void dismiss();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    friend class Notifications;
    friend class NotificationStack;
    NotificationCard(Kind kind, const QString& message, bool boldMessage, const QString& description,
                     int duration, QWidget* parent);
    void hold();
    void restart();

    Kind m_kind;
    int m_duration;
    QLabel* m_message;
    QLabel* m_description = nullptr;
    QAbstractButton* m_close;
    QTimer* m_timer;
};

// The notifications of one window: floating over everything in its top-right corner, newest at
// the top. They keep the toolkit's own look, not the interface's theme.
class Notifications : public QObject {
    Q_OBJECT
public:
    using Kind = NotificationCard::Kind;

    // The service of the window holding `anchor`, found by Notifications::of from the anchor
    // and every widget inside it. The cards go on the window's notification layer, above
    // its dialogs.
    explicit Notifications(QWidget* anchor);
    ~Notifications() override;

    // Opens a notification and returns at once. `message` is the title line (in bold when asked),
    // `description` the text below it (none when empty), `duration` in seconds (4.5 when not
    // given; 0: until closed).
    void open(Kind kind, const QString& message, const QString& description = {},
              std::optional<double> duration = {}, bool boldMessage = false);
    void info(const QString& message, const QString& description = {}, std::optional<double> duration = {});
    void warning(const QString& message, const QString& description = {},
                 std::optional<double> duration = {});
    void error(const QString& message, const QString& description = {}, std::optional<double> duration = {});

    // The open notifications, newest first.
    QList<NotificationCard*> cards() const;
    // The widget holding the cards (for placement and hover); null before the first one.
    QWidget* stack() const;

    // The service of the window holding this object.
    static Notifications* of(const QObject* object);

private:
    QWidget* m_anchor;
    QPointer<NotificationStack> m_stack;
};
