// notejetsign: the maker's tool that signs a client build for the updater.
//
//   notejetsign KEY.pem PROGRAM SIGNED   writes PROGRAM with its signature trailer to SIGNED
//   notejetsign --public-key KEY.pem     prints the updatekey value of product.ini for KEY.pem
//
// KEY.pem is an Ed25519 private key: openssl genpkey -algorithm ed25519 -out KEY.pem

#include "updatesignature.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

int fail(const char *what, const QString &name)
{
    std::fprintf(stderr, "notejetsign: %s: %s\n", what, qPrintable(name));
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: notejetsign KEY.pem PROGRAM SIGNED\n"
                         "       notejetsign --public-key KEY.pem\n");
    return 2;
}

bool readFile(const QString &name, QByteArray &bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFile::NoError;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool printKey = argc == 3 && QByteArray(argv[1]) == "--public-key";
    if (!printKey && argc != 4)
        return usage();

    const QString keyFile = QFile::decodeName(argv[printKey ? 2 : 1]);
    QByteArray pem;
    if (!readFile(keyFile, pem))
        return fail("cannot read the key", keyFile);
    const SigningKey key = SigningKey::fromPem(pem);
    if (!key.isValid())
        return fail("not an Ed25519 private key", keyFile);

    if (printKey) {
        std::printf("%s\n", key.publicKey().toBase64().constData());
        return 0;
    }

    const QString programFile = QFile::decodeName(argv[2]);
    const QString signedFile = QFile::decodeName(argv[3]);
    QByteArray program;
    if (!readFile(programFile, program))
        return fail("cannot read", programFile);
    // A second trailer would end up inside the installed client.
    if (updatesignature::hasTrailer(program))
        return fail("already signed", programFile);
    const QByteArray signedProgram = key.sign(program);
    if (signedProgram.isEmpty())
        return fail("signing failed for", programFile);

    QSaveFile out(signedFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(signedProgram) != signedProgram.size() || !out.commit())
        return fail("cannot write", signedFile);
    return 0;
}
