#pragma once

// Settings of the product rather than of a ledger or a PC: where the service is,
// which extra CA certificates it may be signed with, the updater's default address,
// the maker's web site and support chat, and the owner account of the system print
// templates. The defaults are compiled in here; product.ini in the program folder
// (section "product") overrides any of them.

#include <QByteArray>
#include <QString>

struct ProductSettings
{
    QString url;            // "url": base address of the service
    QString cafile;         // "cafile": PEM file of extra trusted CA certificates
    QString upurl;          // "upurl": the updater's default download address
    QString website;        // "website": the maker's web site
    QString websiteCaption; // "websitecaption": the text of the web-site link
    QString chat;           // "chat": the maker's support chat
    QString chatCaption;    // "chatcaption": the text of the chat link
    QString chatPicture;    // "chatpicture": picture file of the chat's QR code
    QString templateOwner;  // "templateowner": owner account of the system print templates
};

namespace productsettings {

ProductSettings defaults();
// The defaults, overridden by the keys present in `iniFile`.
ProductSettings read(const QString &iniFile);

// product.ini of the program folder, read on first use.
const ProductSettings &current();
// Reads product.ini again (tests move the program folder).
void reload();

// A file setting as a path: relative ones lie in the program folder; empty stays empty.
QString filePath(const QString &setting);

// The PEM certificates of `cafile`, each block as it stands there; none when it is
// empty, missing or holds none.
QByteArray caCertificates(const ProductSettings &settings = current());

} // namespace productsettings
