#pragma once
// The eight windows of the system, each reached through its one global instance.

#include "Services.h"

class TMainForm;
class TFormVenc;
class TFormConf;
class TFormRelConf;
class TFormRelGiro;
class TFormSantinho;
class TForm4porFolha;
class TFormCarA5;

extern TMainForm* MainForm;
extern TFormVenc* FormVenc;
extern TFormConf* FormConf;
extern TFormRelConf* FormRelConf;
extern TFormRelGiro* FormRelGiro;
extern TFormSantinho* FormSantinho;
extern TForm4porFolha* Form4porFolha;
extern TFormCarA5* FormCarA5;

namespace qv {
// Creates the eight windows, hidden, in their order (the main window's creation sequence
// runs first). Returns false when the card base of the current month could not be selected.
bool createWindows(const Services& services);
// Ends the program's windows: every table still open is written and closed first.
void destroyWindows();
}  // namespace qv
