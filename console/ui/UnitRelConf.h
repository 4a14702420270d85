#pragma once
// Layout of the card check sheet.

#include <QObject>

class TFormRelConf : public QObject {
    Q_OBJECT
public:
    explicit TFormRelConf(QObject* parent = nullptr);
};
