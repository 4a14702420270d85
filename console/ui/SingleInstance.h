#pragma once
// Only one program of the system runs per user: a lock file in the user's runtime folder.
// The lock of a crashed instance is recognised as stale and taken over.

#include <QLockFile>
#include <QString>
#include <memory>

namespace qv {

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QString& lockPath = defaultLockPath());
    // True when this process now holds the lock; false when another live instance holds it.
    bool acquire();
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace qv
