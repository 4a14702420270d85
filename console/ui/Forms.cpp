/*
 * Builds the main window first, then the five further windows this code creates, each into its
 * global, and tears them down in the reverse of that order.
 */
#include "Forms.h"

#include "UnitConf.h"
#include "UnitFormVenc.h"
#include "UnitMenu.h"
#include "UnitRelConf.h"
#include "UnitRelGiro.h"
#include "UnitSantinho.h"

namespace qv {

bool createWindows(const Services& services) {
    // The main window's creation sequence runs to its end before any other window exists.
    new TMainForm(services);
    FormVenc = new TFormVenc();
    FormConf = new TFormConf();
    FormRelConf = new TFormRelConf();
    FormRelGiro = new TFormRelGiro();
    FormSantinho = new TFormSantinho();
    return MainForm->baseSelected;
}

void destroyWindows() {
    // Tables are closed while the main window still exists, and each deleted window's global is
    // reset to null.
    if (MainForm) MainForm->tables.closeAll();
    delete FormSantinho;
    FormSantinho = nullptr;
    delete FormRelGiro;
    FormRelGiro = nullptr;
    delete FormRelConf;
    FormRelConf = nullptr;
    delete FormConf;
    FormConf = nullptr;
    delete FormVenc;
    FormVenc = nullptr;
    delete MainForm;
    MainForm = nullptr;
}

}  // namespace qv
