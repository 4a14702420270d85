#include "mainwindow/Forms.h"

#include "mainwindow/UnitMenu.h"
#include "reports/CardBarCode.h"
#include "reports/UnitRel4porFolha.h"
#include "reports/UnitRelCarA5.h"
#include "reports/UnitRelConf.h"
#include "reports/UnitRelGiro.h"
#include "reports/UnitSantinho.h"
#include "reports/layer/TableSource.h"
#include "windows/UnitConf.h"
#include "windows/UnitFormVenc.h"

TForm4porFolha* Form4porFolha = nullptr;
TFormCarA5* FormCarA5 = nullptr;

namespace qv {

bool createWindows(const Services& services) {
    // The main window's creation sequence runs to its end before any other window exists.
    new TMainForm(services);
    FormVenc = new TFormVenc(MainForm->state);
    FormConf = new TFormConf(MainForm->state);
    FormRelConf = new TFormRelConf(MainForm->state);
    FormRelGiro = new TFormRelGiro(MainForm->state);
    FormSantinho = new TFormSantinho(MainForm->state);
    Form4porFolha = new TForm4porFolha();
    FormCarA5 = new TFormCarA5();
    // The card-print table is never opened by any command; were it opened and moved, each
    // card's bar code would be drawn into both layouts before they print that row.
    qv::Table& cart = MainForm->state.tables.TableCart;
    Form4porFolha->setSource(report::tableSource(cart));
    FormCarA5->setSource(report::tableSource(cart));
    QObject::connect(&cart, &qv::Table::afterScroll, &cart,
                     [&cart] { TableCartAfterScroll(cart, Form4porFolha, FormCarA5); });
    return MainForm->baseSelected;
}

void destroyWindows() {
    if (MainForm) {
        MainForm->state.tables.rejoinWorkingFolder();
        MainForm->state.tables.closeAll();
    }
    delete FormCarA5;
    FormCarA5 = nullptr;
    delete Form4porFolha;
    Form4porFolha = nullptr;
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
