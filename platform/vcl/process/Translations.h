// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's own texts (the file dialog's labels and buttons) in the
// user's language.
#pragma once

// Loads Qt's translations for the user's locale (QLocale(): LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG) from Qt's translations folder, if it has them.
// Call after the toolkit has started and before the first dialog is shown.
void LoadQtTranslations();
