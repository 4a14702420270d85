#pragma once
// The machine as the windows use it: while a file settles, the windows' thread keeps painting and
// answering other programs; keys and clicks wait in the window system's queue, in order, until the
// work that waits is done (letting them act now would change the cards mid-synchronisation).

#include "FileSystem.h"

namespace qv {

class WindowsFileSystem : public FileSystem {
public:
    void pause(int ms) override;
};

}  // namespace qv
