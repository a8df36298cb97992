#pragma once

// The client speaks Chinese whatever the desktop's language: Qt's own texts (the
// message box buttons, the context menus of edits) come from Debian's Chinese
// translation of Qt, and the calendar and dates follow the Chinese locale.

namespace chinese {

// Installs the translation of Qt's own texts and makes the Chinese locale the default.
// Returns false when the translation file could not be loaded; the locale is set anyway.
bool install();

} // namespace chinese
