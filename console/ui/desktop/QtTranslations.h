#pragma once
// Qt's own texts (standard buttons, print, colour and file dialogs) in Brazilian Portuguese.

namespace qv {

// Loads and installs Qt's Brazilian Portuguese translations, whatever the machine's locale.
// Installs them once per run; returns false when they are not installed on this machine
// (Qt's dialogs then stay in English).
bool loadQtTranslations();

}  // namespace qv
