#pragma once

// The folder of the program file itself, where hdd_set.ini, product.ini and Config/ live.
// Tests point it at a temporary folder.

#include <QString>

namespace programfolder {

QString path();
// Path of a file inside the program folder.
QString file(const QString &name);
void setForTesting(const QString &folder);

} // namespace programfolder
