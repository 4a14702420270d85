#pragma once
// Layout of the lucky spin report.

#include <QObject>

class TFormRelGiro : public QObject {
    Q_OBJECT
public:
    explicit TFormRelGiro(QObject* parent = nullptr);
};
