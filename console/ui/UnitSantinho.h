#pragma once
// Layout of the draw report.

#include <QObject>

class TFormSantinho : public QObject {
    Q_OBJECT
public:
    explicit TFormSantinho(QObject* parent = nullptr);
};
