#pragma once
// A program started with standard input, output or error closed (some launchers do that) would get
// its next opened file as descriptor 0, 1 or 2: often the X connection. A line written to standard
// error (a missing sound server, a warning of Qt's) then goes into that connection and spoils it,
// and the windows stop answering. Each of the three that is closed is opened on /dev/null before
// anything else is opened.

namespace qv {

// Opens every one of descriptors 0, 1 and 2 that is closed on /dev/null. Call it first in main.
void openStandardStreams();

}  // namespace qv
