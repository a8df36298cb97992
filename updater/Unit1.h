#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

#include "productsettings.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

namespace Ui {
class Tf_update;
}

// The updater's one window: downloads the new client with one GET, straight to a file, and puts it
// in place of the client in the same folder.
class Tf_update : public QWidget
{
    Q_OBJECT

public:
    // `appDir` is the folder of the updater (and of the client); `arguments` leave out the program name.
    Tf_update(const QString &appDir, const QStringList &arguments, QWidget *parent = nullptr);
    ~Tf_update() override;

    // The last non-empty argument, else `defaultUrl`.
    static QString addressFromArguments(const QString &defaultUrl, const QStringList &arguments);

    QString downloadUrl() const { return DownloadUrl; }
    // How long a download may go without receiving a byte before it counts as a failed connection.
    void setStallTimeout(int milliseconds) { m_stallTimeout = milliseconds; }
    // A larger download is stopped and refused.
    void setMaximumDownloadSize(qint64 bytes) { m_maximumSize = bytes; }

signals:
    // Each press of the download button ends here once its messages are shown.
    void finished(bool replaced);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Button2Click();
    void DownloadFile(const QString &url, const QString &fileName);
    void downloadFailed();
    void IdHTTP1Work(qint64 received, qint64 total);
    // Writes what has arrived to the draft file, stopping a download that grows too large.
    void receive(QNetworkReply *reply);
    void stop(QNetworkReply *reply);
    void downloadEnded(QNetworkReply *reply, const QString &fileName);
    // Puts the complete draft in place under `fileName`.
    bool keepDownload(const QString &fileName);
    void resetProgress();
    void checkAndReplace(bool ok);
    // Runs one step of the download road; any exception ends the road silently.
    template <typename Step> void guarded(Step step);
    QString appFile(const char *name) const;
    // Pressing the mouse on these moves the window, as its caption would.
    std::array<QWidget *, 3> dragHandles() const;

    std::unique_ptr<Ui::Tf_update> ui;
    QNetworkAccessManager *IdHTTP1;
    QPointer<QNetworkReply> m_reply;
    // The download as it arrives, beside the client; removed unless it is kept.
    std::unique_ptr<QTemporaryFile> m_draft;
    qint64 m_received = 0;
    bool m_tooLarge = false;
    bool m_writeFailed = false;
    const QString AppDir;
    const ProductSettings m_product;
    QString DownloadUrl;
    int m_stallTimeout = 60000;
    qint64 m_maximumSize;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
