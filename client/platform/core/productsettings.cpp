/*
 * Holds the product settings. read lays each key of the "product" section of an ini file over the
 * values from defaults. current serves one copy, read from product.ini in the program folder on
 * first use, and reload overwrites that copy in place. caCertificates turns the cafile setting
 * into the PEM certificate blocks that TLS reads.
 */
#include "platform/core/productsettings.h"

#include "platform/core/inifile.h"
#include "platform/core/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>

namespace productsettings {
namespace {

const char section[] = "product";

// Binds an ini key name to the ProductSettings field it sets, so read handles every key in one
// loop.
struct Key
{
    const char *name;
    QString ProductSettings::*field;
};

const Key keys[] = {
    {"url", &ProductSettings::url},
    {"cafile", &ProductSettings::cafile},
    {"upurl", &ProductSettings::upurl},
    {"website", &ProductSettings::website},
    {"websitecaption", &ProductSettings::websiteCaption},
    {"chat", &ProductSettings::chat},
    {"chatcaption", &ProductSettings::chatCaption},
    {"chatpicture", &ProductSettings::chatPicture},
    {"templateowner", &ProductSettings::templateOwner},
};

ProductSettings &loaded()
{
    // A function-local static: the file is read on the first call, and later calls return the same
    // object.
    static ProductSettings settings = read(programfolder::file(QStringLiteral("product.ini")));
    return settings;
}

// The CERTIFICATE blocks of PEM text whose contents are Base64, without whatever lies
// between them; the TLS layer reads what they hold.
QByteArray pemCertificates(const QByteArray &text)
{
    static const QByteArray begin = "-----BEGIN CERTIFICATE-----";
    static const QByteArray end = "-----END CERTIFICATE-----";
    QByteArray blocks;
    for (qsizetype from = text.indexOf(begin); from >= 0;) {
        const qsizetype to = text.indexOf(end, from + begin.size());
        // A begin marker with no end marker after it ends the scan, so no later blocks are looked
        // for.
        if (to < 0)
            break;
        QByteArray base64 = text.mid(from + begin.size(), to - from - begin.size());
        base64.removeIf([](char c) { return std::isspace(uchar(c)); });
        // Blocks whose body is not valid Base64, or decodes to nothing, are skipped. A kept block
        // is copied as written, markers included, followed by a newline.
        const auto der = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (der && !der.decoded.isEmpty())
            blocks += text.mid(from, to + end.size() - from) + '\n';
        from = text.indexOf(begin, to + end.size());
    }
    return blocks;
}

} // namespace

ProductSettings defaults()
{
    // Fields not set below, such as cafile and chatPicture, stay as ProductSettings constructs
    // them.
    ProductSettings s;
    s.url = QStringLiteral("https://127.0.0.1:8443/");
    s.upurl = QStringLiteral("https://127.0.0.1:8443/down/notejet.fmy");
    s.website = QStringLiteral("https://127.0.0.1:8443/");
    s.websiteCaption = QStringLiteral("官方网站");
    s.chat = QStringLiteral("https://127.0.0.1:8443/chat");
    s.chatCaption = QStringLiteral("在线客服");
    s.templateOwner = QStringLiteral("sysq5079");
    return s;
}

ProductSettings read(const QString &iniFile)
{
    ProductSettings s = defaults();
    const IniFile ini(iniFile);
    for (const Key &key : keys)
        s.*key.field = ini.readString(QLatin1String(section), QLatin1String(key.name), s.*key.field);
    return s;
}

const ProductSettings &current()
{
    return loaded();
}

void reload()
{
    // Assigns into the same static, so references taken from current() stay valid and see the new
    // values.
    loaded() = read(programfolder::file(QStringLiteral("product.ini")));
}

QString filePath(const QString &setting)
{
    // An empty setting stays empty, which caCertificates reads as no CA file; a relative name is
    // resolved in the program folder.
    if (setting.isEmpty() || QDir::isAbsolutePath(setting))
        return setting;
    return programfolder::file(setting);
}

QByteArray caCertificates(const ProductSettings &settings)
{
    const QString path = filePath(settings.cafile);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        qWarning("product.ini: cafile %s not found", qPrintable(path));
        return {};
    }
    const QByteArray certificates = pemCertificates(file.readAll());
    // A file with no usable certificate block is logged, and an empty result is still returned.
    if (certificates.isEmpty())
        qWarning("product.ini: no certificate in %s", qPrintable(path));
    return certificates;
}

} // namespace productsettings
