/*
 * Makes Chinese the default locale and then installs Qt's own translation from the Qt translations
 * folder.
 */
#include "platform/widgets/chinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace chinese {

bool install()
{
    const QLocale china(QLocale::Chinese, QLocale::China);
    // The locale is set before loading, so it holds even when the translation fails.
    QLocale::setDefault(china);
    // Lives with the application, which removes it when it goes.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // QTranslator looks for "qtbase_" followed by the locale's language names, for example
    // qtbase_zh_CN.qm; on failure the unused translator is deleted.
    if (!translator->load(china, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace chinese
