#pragma once

#include <QWidget>

// The page of a path that no route names: "404" at the top left, in the base text.
class NotFoundPage : public QWidget {
    Q_OBJECT
public:
    explicit NotFoundPage(QWidget* parent = nullptr);
};
