/*
 * Builds the host's top-level windows, keeps them in a table by label and serves the "Window"
 * channel commands that open and drive them. A createWebview request parses WindowSettings, and
 * WindowTable::open checks the label, constructs a HostWindow, records it and shows it when
 * visible. The constructor sets flags, sizes and position, then navigate loads the interface
 * assets once and asks the shared interface factory for the root widget. An accepted close removes
 * the window from the table at once; the destructor calls remove again, which then finds nothing
 * to do, so each label's windowClosed signal is emitted once.
 */
#include "host/gui/Windows.h"

#include "host/AssetKeys.h"
#include "host/Assets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace host {

namespace {

// A function-local static, so it exists on first use; it holds an empty function until
// setInterfaceFactory is called, and navigate checks for that.
InterfaceFactory& interfaceFactory() {
    static InterfaceFactory factory;
    return factory;
}

// The fallback root: autoFillBackground makes the widget paint its Window colour, white, instead
// of showing through.
QWidget* emptyRoot() {
    auto* root = new QWidget;
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);
    root->setAutoFillBackground(true);
    return root;
}

// Device-independent pixels, within [low, high].
int pixels(double logical, int low = -QWIDGETSIZE_MAX, int high = QWIDGETSIZE_MAX) {
    // Clamps first, then rounds: 1920.6 within [0, 1920] gives 1920, -5 with low 0 gives 0, and
    // 1279.5 rounds to 1280.
    return int(std::lround(std::clamp(logical, double(low), double(high))));
}

// The largest size that the system gives a window: the desktop's.
QSize desktopSize() {
    // virtualSize spans every screen of the desktop; with no primary screen no limit applies.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

Qt::WindowFlags flagsFor(const WindowSettings& s) {
    Qt::WindowFlags flags = Qt::Window;
    if (!s.decorations)
        flags |= Qt::FramelessWindowHint;
    // CustomizeWindowHint drops the default buttons, so only the allowed ones are added back. With
    // closable false and the rest true, the title bar has minimize and maximize but no close. With
    // all three allowed, the system's default frame stays.
    if (!s.maximizable || !s.minimizable || !s.closable) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if (s.minimizable)
            flags |= Qt::WindowMinimizeButtonHint;
        if (s.maximizable)
            flags |= Qt::WindowMaximizeButtonHint;
        if (s.closable)
            flags |= Qt::WindowCloseButtonHint;
    }
    if (s.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

} // namespace

void setInterfaceFactory(InterfaceFactory factory) {
    interfaceFactory() = std::move(factory);
}

QIcon windowIcon() {
    const auto rgba = windowIconRgba();
    // QImage wraps the local rgba buffer without copying; copy() gives an image that owns its
    // pixels, so nothing refers to the buffer once this returns.
    const QImage image(rgba.data(), 32, 32, 32 * 4, QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(image.copy()));
}

void loadInterfaceAssets() {
    // The flag is set before loading, so every later navigate returns at once, and a missing font
    // or sheet is not tried again.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    for (QStringView key : assetkeys::fonts)
        if (std::optional<QByteArray> font = assetBytes(key))
            QFontDatabase::addApplicationFontFromData(*font);
    if (std::optional<QByteArray> sheet = assetBytes(assetkeys::styleSheet))
        qApp->setStyleSheet(QString::fromUtf8(*sheet));
}

HostWindow::HostWindow(const WindowSettings& settings)
    : QWidget(nullptr, flagsFor(settings)), m_settings(settings) {
    // Closing deletes the widget, so the destructor runs and removes the window from the table.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(settings.title);
    setWindowIcon(windowIcon());
    if (settings.transparent)
        setAttribute(Qt::WA_TranslucentBackground);
    if (!settings.focus)
        setAttribute(Qt::WA_ShowWithoutActivating);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Sizes stay within the desktop, as the system keeps any window.
    const QSize desktop = desktopSize();
    // Example: a width of 3000 on a 1920-wide desktop gives 1920. The maximum is only kept from
    // going below 0.
    const QSize size(pixels(settings.width, 0, desktop.width()),
                     pixels(settings.height, 0, desktop.height()));
    setMinimumSize(pixels(settings.minWidth.value_or(0), 0, desktop.width()),
                   pixels(settings.minHeight.value_or(0), 0, desktop.height()));
    setMaximumSize(pixels(settings.maxWidth.value_or(QWIDGETSIZE_MAX), 0),
                   pixels(settings.maxHeight.value_or(QWIDGETSIZE_MAX), 0));
    // setFixedSize sets the minimum and maximum to the size, overriding the limits set just above.
    if (settings.resizable)
        resize(size);
    else
        setFixedSize(size);
    // A position needs both x and y; centring uses the available area without panels, and rect()
    // already has the size set above.
    if (settings.x && settings.y) {
        move(pixels(*settings.x), pixels(*settings.y));
    } else if (settings.center) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // Called here so that every window has a root before it is shown.
    navigate(settings.address());
}

HostWindow::~HostWindow() {
    WindowTable::instance().remove(this);
}

void HostWindow::navigate(const QUrl& address) {
    loadInterfaceAssets();
    m_address = address;
    // m_root is a QPointer, so a root deleted elsewhere reads as null and is skipped.
    if (m_root) {
        // Later, not now: the old root may be on the call stack.
        m_root->hide();
        m_root->deleteLater();
    }
    const InterfaceFactory& factory = interfaceFactory();
    // A factory that returns null also gets the empty white root.
    QWidget* root = factory ? factory(label(), address) : nullptr;
    m_root = root ? root : emptyRoot();
    // The layout made in the constructor reparents the root to this window, which then owns it.
    layout()->addWidget(m_root);
    m_root->show();
}

void HostWindow::showWindow() {
    // Only the first show applies fullscreen or maximized from the settings; later ones keep the
    // state the user left, clearing only the minimized bit.
    if (!m_shown) {
        m_shown = true;
        if (m_settings.fullscreen)
            showFullScreen();
        else if (m_settings.maximized)
            showMaximized();
        else
            show();
    } else {
        show();
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    // A window with focus off is neither raised nor activated, matching WA_ShowWithoutActivating.
    if (m_settings.focus) {
        raise();
        activateWindow();
    }
}

void HostWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Only an accepted close removes the window, so an ignored close keeps it listed. Removing
    // here, before the deferred deletion, lets open reuse the label straight after close.
    if (event->isAccepted())
        WindowTable::instance().remove(this); // the label is free at once
}

WindowTable& WindowTable::instance() {
    // Allocated once and never deleted, so a window destroyed late at exit still finds the table.
    static WindowTable* table = new WindowTable;
    return *table;
}

std::expected<HostWindow*, QString> WindowTable::open(const WindowSettings& settings) {
    if (auto valid = checkWindowLabel(settings.label); !valid)
        return std::unexpected(valid.error());
    // A duplicate is refused before any widget is built, so the existing window is untouched.
    if (find(settings.label))
        return std::unexpected(u"a window with the label `%1` already exists"_s.arg(settings.label));
    auto* window = new HostWindow(settings);
    m_windows.insert(settings.label, window);
    if (settings.visible)
        window->showWindow();
    return window;
}

HostWindow* WindowTable::find(const QString& label) const {
    // QHash::value gives a null QPointer for an unknown label, and the pointer is also null once
    // the window is deleted.
    return m_windows.value(label);
}

QStringList WindowTable::labels() const {
    QStringList labels = m_windows.keys();
    // Sorted, so the order does not depend on hash order.
    labels.sort();
    return labels;
}

void WindowTable::remove(const HostWindow* window) {
    const QString label = window->label();
    auto it = m_windows.find(label);
    // Skips when the label is absent or belongs to another live window; an entry whose window is
    // already deleted (null) is erased. After closeEvent removed the window, the destructor's call
    // finds no entry and emits nothing.
    if (it == m_windows.end() || (it.value() && it.value() != window))
        return;
    m_windows.erase(it);
    Q_EMIT windowClosed(label);
    if (m_windows.isEmpty())
        Q_EMIT lastWindowClosed();
}

namespace {

void createWebview(const QJsonObject& args, const Responder& responder) {
    const auto settings = WindowSettings::fromJson(args);
    if (!settings) {
        responder.fail(settings.error());
        return;
    }
    if (auto opened = WindowTable::instance().open(*settings); !opened) {
        responder.fail(opened.error());
        return;
    }
    responder.ok();
}

// Fails with a text for an unknown label, a missing or empty url on navigate, or an unknown
// command; every other path answers ok. "close" goes through closeEvent, which removes the window
// from the table.
void manage(const QJsonObject& args, const Responder& responder) {
    const QString label = args.value(u"label"_s).toString();
    const QString command = args.value(u"cmd"_s).toString();
    HostWindow* window = WindowTable::instance().find(label);
    if (!window) {
        responder.fail(u"no window with the label `%1`"_s.arg(label));
        return;
    }
    if (command == u"show"_s) {
        window->showWindow();
    } else if (command == u"hide"_s) {
        window->hide();
    } else if (command == u"close"_s) {
        window->close();
    } else if (command == u"setFocus"_s) {
        window->raise();
        window->activateWindow();
    } else if (command == u"navigate"_s) {
        const QJsonValue url = args.value(u"url"_s);
        if (!url.isString() || url.toString().isEmpty()) {
            responder.fail(u"missing or invalid argument `url`: expected a text"_s);
            return;
        }
        window->navigate(windowAddress(url.toString()));
    } else {
        responder.fail(u"unknown window command `%1`"_s.arg(command));
        return;
    }
    responder.ok();
}

} // namespace

void registerWindowServices(Channel& channel) {
    // Dispatch::Gui runs both commands on the GUI thread, which the window table requires.
    channel.registerCommand(u"Window"_s, u"createWebview"_s, Dispatch::Gui, createWebview);
    channel.registerCommand(u"Window"_s, u"manage"_s, Dispatch::Gui, manage);
}

} // namespace host
