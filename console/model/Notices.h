#pragma once
// Which failures the operator has been told of. A cause is told once while it lasts: the same
// cause again is no news, and a success ends it, so that a new failure afterwards is told again.

#include <QHash>
#include <QString>

namespace qv {

class Notices {
public:
    // True when `cause` is news about `subject`; from then on it counts as told.
    bool tell(const QString& subject, const QString& cause) {
        const auto it = told_.constFind(subject);
        if (it != told_.constEnd() && *it == cause) return false;
        told_.insert(subject, cause);
        return true;
    }
    // What `subject` failed of is over (a write or a read succeeded).
    void ended(const QString& subject) { told_.remove(subject); }

private:
    QHash<QString, QString> told_;  // by subject: the cause told last
};

}  // namespace qv
