#pragma once
// Only one program of the system runs per user: a lock held on a file of the user's own in the
// runtime folder, and in a folder of the user's own in the temporary folder, so that a runtime
// folder that cannot hold the lock at one start never lets a second instance run unnoticed.
// The lock is the system's native file lock, kept for as long as the process runs: the kernel
// drops it when a crashed instance ends, so its file is simply taken again.

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "Services.h"

namespace qv {

// A folder the lock may be made in. A private folder is this program's own: made when needed
// (open to nobody else), and used only while it is a real folder of this user's that nobody else
// can write to.
struct LockFolder {
    QString path;
    bool isPrivate = false;
};

// One place that keeps a second instance out: its folders in order. The lock is made at the first
// name that can hold it and looked for at every name, since what stood in the way at one start
// may be gone at the next.
using LockPlace = std::vector<LockFolder>;

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(std::vector<LockPlace> places = defaultPlaces());
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // False when another live instance holds the lock at any of the places; true otherwise: this
    // process holds it at every place that can hold one (possibly none: a lock that cannot be
    // made anywhere says nothing of another instance).
    bool acquire();
    // True when this process holds the lock at one place at least.
    bool holdsLock() const { return !held_.empty(); }
    // Every folder the lock is looked for and made in, whole, in order.
    QStringList folders() const;
    static std::vector<LockPlace> defaultPlaces();

private:
    enum class Outcome { Held, Running, Unusable };
    Outcome take(int folder, const char* name, bool create);
    void release();

    struct Held {
        dev_t dev;
        ino_t ino;
        int fd;
    };
    std::vector<LockPlace> places_;
    std::vector<Held> held_;
};

// Start-up's guard: false when another instance runs (the operator is told, and the program ends).
// When no lock could be made anywhere the program runs, and the operator is told once that a
// second start could not be kept out.
bool startAlone(SingleInstanceGuard& guard, DialogService& dialogs);

}  // namespace qv
