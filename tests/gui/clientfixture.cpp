/*
 * Gives a form test its own program folder and key folder, and puts message boxes and web links in
 * test mode. It then writes product.ini and builds the data module through restart(). The
 * destructor undoes these steps, but first waits for requests still running.
 */
#include "clientfixture.h"

#include "platform/core/clock.h"
#include "platform/core/dataprotection.h"
#include "platform/core/productsettings.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/urlopener.h"
#include "servicerequest.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "xhttp.h"

#include <QDir>
#include <QFile>

ClientFixture::ClientFixture(const QString &serviceUrl, const QString &caFile)
{
    // Set before restart(), which writes product.ini into this same folder and then reloads the
    // product settings.
    programfolder::setForTesting(m_folder.path());
    dataprotection::setKeyFolderForTesting(m_keys.filePath(QStringLiteral("zepo")));
    MessageBox::setTestMode(true);
    MessageBox::installAsUserMessageSink();
    urlopener::setTestMode(true);
    restart(serviceUrl, caFile);
}

ClientFixture::~ClientFixture()
{
    // Waits up to 10000 ms before m_data goes, because the request state callback set in restart()
    // points at it.
    xhttp::finishRunningRequests(10000);
    m_data.reset();
    Clock::setSource({});
    resetSharedStateForTesting();
    programfolder::setForTesting(QString());
    productsettings::reload();
}

QString ClientFixture::file(const QString &name) const
{
    return QDir(m_folder.path()).filePath(name);
}

void ClientFixture::restart(const QString &serviceUrl, const QString &caFile)
{
    m_data.reset();
    QFile ini(file(QStringLiteral("product.ini")));
    // Truncated on each restart, so a restart with an empty serviceUrl or caFile leaves no url or
    // cafile line from before.
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QByteArray text = "[product]\n";
        text += "website=https://zepo.example/\nchat=https://zepo.example/chat\n";
        if (!serviceUrl.isEmpty())
            text += "url=" + serviceUrl.toUtf8() + "\n";
        if (!caFile.isEmpty())
            text += "cafile=" + caFile.toUtf8() + "\n";
        ini.write(text);
    }
    ini.close();
    productsettings::reload();
    m_data = std::make_unique<Tf_data>();
    // Bound to the new module; the pointer stays valid until the next restart() or the destructor
    // resets m_data.
    setRequestStateCallback(HttpCallback(m_data.get(), HttpState));
}
