#pragma once
// Only one program of the system runs per user: a lock file in the user's runtime folder, and in
// a folder of the user's own in the temporary folder, so that a runtime folder that cannot hold
// the lock at one start never lets a second instance run unnoticed. The lock of a crashed
// instance is recognised (nobody holds it any more) and taken over.

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qv {

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QStringList& lockPaths = defaultLockPaths());
    explicit SingleInstanceGuard(const QString& lockPath) : SingleInstanceGuard(QStringList{lockPath}) {}
    // False when another live instance holds the lock at any of the places; true otherwise: this
    // process holds it at every place that can hold one (possibly none: a lock that cannot be
    // made anywhere says nothing of another instance).
    bool acquire();
    static QStringList defaultLockPaths();

private:
    enum class Outcome { Held, Running, Unusable };
    Outcome take(const QString& path);

    QStringList paths_;
    std::vector<std::unique_ptr<QLockFile>> held_;
};

}  // namespace qv
