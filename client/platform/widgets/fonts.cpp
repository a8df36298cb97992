#include "platform/widgets/fonts.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace fonts {
namespace {

const QStringList &windowsChineseFonts()
{
    static const QStringList names{QStringLiteral("宋体"),   QStringLiteral("新宋体"),
                                   QStringLiteral("黑体"),   QStringLiteral("微软雅黑"),
                                   QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                                   QStringLiteral("SimHei"), QStringLiteral("Microsoft YaHei")};
    return names;
}

QFont &desktopDefault()
{
    static QFont font;
    return font;
}

QStringList familiesOf(const QFont &font)
{
    return font.families().isEmpty() ? QStringList{font.family()} : font.families();
}

QFont withCjkFallback(QFont font)
{
    const QString cjk = cjkFamily();
    QStringList families = familiesOf(font);
    if (!families.contains(cjk))
        families.append(cjk);
    font.setFamilies(families);
    return font;
}

} // namespace

// Named, not looked up: asking the font database would read every installed font at
// start-up, before the first window. setup.sh installs it.
QString cjkFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

void install()
{
    const QString cjk = cjkFamily();
    for (const QString &name : windowsChineseFonts())
        QFont::insertSubstitution(name, cjk);
    // The forms are Chinese: the default font draws their Latin letters and digits with
    // the CJK font too, as the Chinese fonts of the desktop the product comes from do,
    // and each size then asks fontconfig for the fallbacks of one font instead of two.
    // The desktop's font stays behind it for what the CJK font lacks.
    QFont base = QApplication::font();
    QStringList families = familiesOf(base);
    families.removeAll(cjk);
    families.prepend(cjk);
    base.setFamilies(families);
    desktopDefault() = base;
    // Unhinted: the CJK font carries no hints, so the desktop's light auto-hinting
    // hardly changes a glyph on screen, yet it makes the first use of each glyph
    // several times dearer (the login dialog paints some eighty of them at start).
    desktopDefault().setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(desktopDefault());
}

QFont sessionFont(const QString &name, const QFont &designFont)
{
    QFont font = designFont;
    if (name.isEmpty() || name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0) {
        const QFont base = desktopDefault().families().isEmpty() ? QApplication::font() : desktopDefault();
        font.setFamilies(familiesOf(base));
        return font;
    }
    if (windowsChineseFonts().contains(name)) {
        font.setFamilies({cjkFamily()});
        return font;
    }
    font.setFamilies({name});
    return withCjkFallback(font);
}

void applySessionFont(QWidget *form, const QString &name)
{
    if (form)
        form->setFont(sessionFont(name, form->font()));
}

} // namespace fonts
