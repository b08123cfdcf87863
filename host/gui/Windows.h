#pragma once

#include "host/Channel.h"
#include "host/WindowSettings.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <expected>
#include <functional>

namespace host {

// Makes the interface root of one window: its content, for the window's label and address
// ("http://lumbra.localhost/" for the main window). The window owns the widget.
using InterfaceFactory = std::function<QWidget*(const QString& label, const QUrl& address)>;
// Until one is set (or after an empty one), every window shows an empty white root.
void setInterfaceFactory(InterfaceFactory factory);

// The window icon: the logo on a white 32x32 square. Every host window carries it.
QIcon windowIcon();

// Loads the interface's style sheet and fonts through serveAsset and applies them to the
// application; done once, when the first window starts.
void loadInterfaceAssets();

// One window of the host: a top-level widget holding the interface root at its address.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(const WindowSettings& settings);
    ~HostWindow() override;

    QString label() const { return m_settings.label; }
    QUrl address() const { return m_address; }
    const WindowSettings& settings() const { return m_settings; }
    QWidget* root() const { return m_root; }

    // Loads a new address: the old root goes, a fresh one is made by the factory.
    void navigate(const QUrl& address);
    // Makes the window visible (the first time in the state its settings ask for), restores
    // it when minimized and raises it.
    void showWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowSettings m_settings;
    QUrl m_address;
    QPointer<QWidget> m_root;
    bool m_shown = false;
};

// The open windows by label. GUI thread only.
class WindowTable : public QObject {
    Q_OBJECT
public:
    static WindowTable& instance();

    // Opens a window; a label in use is refused with an error text naming it, and the open
    // window stays as it was.
    std::expected<HostWindow*, QString> open(const WindowSettings& settings);
    HostWindow* find(const QString& label) const;
    QStringList labels() const;

Q_SIGNALS:
    void windowClosed(const QString& label);
    void lastWindowClosed();

private:
    friend class HostWindow;
    void remove(const HostWindow* window);
    QHash<QString, QPointer<HostWindow>> m_windows;
};

// Module "Window": "createWebview" (a WindowSettings record) and "manage" ({"label", "cmd":
// "show" | "hide" | "close" | "setFocus" | "navigate", "url"}), run on the GUI thread.
void registerWindowServices(Channel& channel);

} // namespace host
