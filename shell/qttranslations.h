#pragma once
// Qt's own texts (the edits' context menu, standard buttons and dialogs) in the operator's
// language: the translations of Qt that the system installs (Debian: qt6-translations-l10n).
class QCoreApplication;

namespace kiv::shell {

// Loads and installs Qt's pt_BR translations; false when the system has none.
bool installQtTranslations(QCoreApplication &app);

} // namespace kiv::shell
