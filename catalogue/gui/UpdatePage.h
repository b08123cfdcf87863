#pragma once

#include "ui/gui/Alert.h"
#include "ui/gui/LoadingButton.h"

#include <QPointer>
#include <QWidget>

class CatalogueContext;
class QLabel;

// The catalogue update page ("/update", and alone in the main window while its catalogue is
// empty): when the last update was made, when the service's latest catalogue was published,
// and the button that downloads the kit list and replaces the stored catalogue with it.
//
// Its state (busy, texts, server date) is made with the page and lost with it; an update that
// it started runs to its end without it. When that update's reload leaves the window without a
// catalogue (an empty kit list), the page goes with the layout: the first-start page that takes
// the spinner's place then shows the update's result in its stead.
class UpdatePage : public QWidget {
    Q_OBJECT
public:
    enum class Showing {
        Routed,     // at "/update", from its first state
        FirstStart, // alone while the window has no catalogue, with the window's last update result
    };
    explicit UpdatePage(const CatalogueContext& catalogue, QWidget* parent = nullptr,
                        Showing showing = Showing::Routed);

    bool isBusy() const { return m_busy; }
    QLabel* lastUpdateLine() const { return m_lastUpdate; }
    QLabel* serverDateLine() const { return m_serverDate; }
    Alert* progressAlert() const { return m_progress; }
    Alert* errorAlert() const { return m_error; }
    LoadingButton* updateButton() const { return m_button; }

    // What the button does.
    void startUpdate();

private:
    void showLastUpdate();
    void showState();
    // The end of an update (empty `error`: a success) in the page's state.
    void showResult(const QString& error);

    QPointer<const CatalogueContext> m_catalogue;
    bool m_busy = false;
    QString m_errorText;
    QString m_progressText;
    Alert::Kind m_progressKind = Alert::Kind::Neutral;
    QString m_serverDateText;

    QLabel* m_lastUpdate;
    QLabel* m_serverDate;
    Alert* m_progress;
    LoadingButton* m_button;
    Alert* m_error;
};
