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
    // False when another live instance holds the lock; true otherwise (this process holds it,
    // or no lock can be made there at all).
    bool acquire();
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace qv
