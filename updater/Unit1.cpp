#include "Unit1.h"
#include "ui_Unit1.h"

#include "clientreplacement.h"
#include "inireader.h"
#include "messagebox.h"
#include "updatefiles.h"

#include <QDir>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <unistd.h>

namespace {

namespace text {
const QString ready = QStringLiteral("就绪...");
const QString downloading = QStringLiteral("正在下载升级文件...");
const QString transferFailed = QStringLiteral("网络异常，请稍后再试");
const QString connectionFailed = QStringLiteral("网络连接错误，请稍后再试");
const QString refused = QStringLiteral("网络开小差了，数据下载异常，请重新下载升级");
const QString notReplaced = QStringLiteral("升级失败，无法替换旧版本程序文件，请稍后再试");
const QString replaced = QStringLiteral("升级成功");
} // namespace text

const QColor frameColour(34, 124, 159);

const char windowStyle[] = R"(
#Pnl_title { background-color: rgb(34, 124, 159); }
#l_title { color: white; font-weight: bold; }
#cySkinButton1 { color: white; border: none; padding: 0 6px; }
#cySkinButton1:hover { background-color: rgb(214, 72, 60); }
#cySkinButton1:pressed { background-color: rgb(176, 52, 44); }
#Label2, #Label3 { color: rgb(255, 0, 0); font-weight: bold; }
#StatusBar1 { border-top: 1px solid rgb(208, 214, 220); }
)";

// A download arrow in a ring, white on the title strip.
QPixmap titleIcon(qreal ratio)
{
    QPixmap pixmap(QSize(20, 20) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    QPainterPath arrow;
    arrow.moveTo(10, 5.5);
    arrow.lineTo(10, 14);
    arrow.moveTo(6.5, 10.5);
    arrow.lineTo(10, 14);
    arrow.lineTo(13.5, 10.5);
    painter.drawPath(arrow);
    return pixmap;
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

Tf_update::Tf_update(const QString &appDir, const QStringList &arguments, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::Tf_update>()), IdHTTP1(new QNetworkAccessManager(this)), AppDir(appDir),
      m_product(ProductSettings::read(appDir)), m_maximumSize(clientreplacement::maximumDownloadSize)
{
    ui->setupUi(this);
    // 宋体 where it is installed, else a CJK font that fontconfig has.
    QFont songti = font();
    songti.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    songti.setPointSize(9);
    setFont(songti);
    setStyleSheet(QLatin1String(windowStyle));
    ui->Pnl_title->setAttribute(Qt::WA_StyledBackground);
    ui->Image1->setPixmap(titleIcon(devicePixelRatio()));
    for (QWidget *handle : dragHandles())
        handle->installEventFilter(this);

    setFixedSize(size().expandedTo(sizeHint()));
    move(screen()->availableGeometry().center() - rect().center());

    connect(ui->Button2, &QPushButton::clicked, this, &Tf_update::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cySkinButton1, &QToolButton::clicked, this, &QWidget::close);

    DownloadUrl = addressFromArguments(m_product.downloadUrl, arguments);
    ui->StatusBar1->showMessage(text::ready);
}

Tf_update::~Tf_update()
{
    // A download cut short by closing the window reports nothing.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QString Tf_update::addressFromArguments(const QString &defaultUrl, const QStringList &arguments)
{
    QString url = defaultUrl;
    for (const QString &argument : arguments)
        if (!argument.isEmpty())
            url = argument;
    return url;
}

std::array<QWidget *, 3> Tf_update::dragHandles() const
{
    return {ui->Image1, ui->img_title, ui->l_title};
}

QString Tf_update::appFile(const char *name) const
{
    return QDir(AppDir).filePath(QString::fromUtf8(name));
}

template <typename Step> void Tf_update::guarded(Step step)
{
    try {
        step();
    } catch (...) {
        ui->Button2->setEnabled(true);
        emit finished(false);
    }
}

void Tf_update::Button2Click()
{
    guarded([this] {
        ui->StatusBar1->showMessage(text::downloading);
        ui->Button2->setEnabled(false);
        QString url = DownloadUrl;
        // Read at each press, so that a corrected file counts without a restart.
        if (const auto durl = IniReader(appFile(updatefiles::sysSettings)).value("sys", "durl"))
            url = *durl;
        DownloadFile(url, appFile(updatefiles::download));
    });
}

void Tf_update::DownloadFile(const QString &url, const QString &fileName)
{
    const QUrl address(url, QUrl::StrictMode);
    m_draft = std::make_unique<QTemporaryFile>(fileName + QLatin1String(".XXXXXX"));
    // The network access manager would read file: and other schemes as readily.
    if (!isWebAddress(address) || !m_draft->open()) {
        m_draft.reset();
        downloadFailed();
        checkAndReplace(false);
        return;
    }
    m_received = 0;
    m_tooLarge = false;
    m_writeFailed = false;

    QNetworkRequest request(address);
    // A redirect is a failed download: the file comes from the address given or not at all.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_stallTimeout);
    if (!m_product.caFile.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_product.caFile);
        request.setSslConfiguration(ssl);
    }
    ui->ProgressBar1->setValue(0);
    QNetworkReply *reply = IdHTTP1->get(request);
    m_reply = reply;
    // What has not been written yet waits in a small buffer, not in memory whole.
    reply->setReadBufferSize(1 << 20);
    connect(reply, &QNetworkReply::downloadProgress, this, &Tf_update::IdHTTP1Work);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_maximumSize) {
            m_tooLarge = true;
            stop(reply);
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receive(reply); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, fileName] { downloadEnded(reply, fileName); });
}

void Tf_update::IdHTTP1Work(qint64 received, qint64 total)
{
    // An unknown length leaves the bar's maximum at 0, which shows it busy.
    const auto clamp = [](qint64 bytes) {
        return int(std::clamp<qint64>(bytes, 0, std::numeric_limits<int>::max()));
    };
    ui->ProgressBar1->setMaximum(clamp(total));
    ui->ProgressBar1->setValue(clamp(received));
}

void Tf_update::receive(QNetworkReply *reply)
{
    if (m_tooLarge || m_writeFailed)
        return;
    const QByteArray chunk = reply->readAll();
    m_received += chunk.size();
    if (m_received > m_maximumSize)
        m_tooLarge = true;
    else if (m_draft->write(chunk) != chunk.size())
        m_writeFailed = true;
    if (m_tooLarge || m_writeFailed)
        stop(reply);
}

// Ends the transfer once the current signal has returned; finished() then follows.
void Tf_update::stop(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void Tf_update::downloadEnded(QNetworkReply *reply, const QString &fileName)
{
    reply->deleteLater();
    if (reply->bytesAvailable() > 0)
        receive(reply);
    guarded([&] {
        if (m_tooLarge) {
            m_draft.reset();
            resetProgress();
            MessageBox::show(this, text::refused);
            ui->Button2->setEnabled(true);
            emit finished(false);
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool transferred = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        // The file takes its name only once the whole of it is here.
        const bool ok = transferred && !m_writeFailed && keepDownload(fileName);
        m_draft.reset();
        if (!ok)
            downloadFailed();
        checkAndReplace(ok);
    });
}

bool Tf_update::keepDownload(const QString &fileName)
{
    if (!m_draft->flush() || ::fsync(m_draft->handle()) != 0)
        return false;
    // The file of an earlier try gives way; a folder under that name does not.
    QFile::remove(fileName);
    if (!m_draft->rename(fileName))
        return false;
    m_draft->setAutoRemove(false);
    return true;
}

void Tf_update::resetProgress()
{
    ui->ProgressBar1->setRange(0, 100);
    ui->ProgressBar1->setValue(0);
    ui->StatusBar1->clearMessage();
}

void Tf_update::downloadFailed()
{
    MessageBox::show(this, text::transferFailed);
    resetProgress();
    ui->Button2->setEnabled(true);
}

void Tf_update::checkAndReplace(bool ok)
{
    using clientreplacement::Result;
    bool replaced = false;
    if (!ok) {
        MessageBox::show(this, text::connectionFailed);
    } else {
        switch (clientreplacement::replaceClient(appFile(updatefiles::download),
                                                 appFile(updatefiles::clientProgram), m_product.updateKey)) {
        case Result::Replaced:
            replaced = true;
            MessageBox::show(this, text::replaced);
            break;
        case Result::Refused:
            MessageBox::show(this, text::refused);
            break;
        case Result::Failed:
            MessageBox::show(this, text::notReplaced);
            break;
        }
    }
    ui->Button2->setEnabled(true);
    emit finished(replaced);
}

void Tf_update::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(frameColour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool Tf_update::eventFilter(QObject *watched, QEvent *event)
{
    const auto handles = dragHandles();
    const bool dragHandle = std::find(handles.begin(), handles.end(), watched) != handles.end();
    const QEvent::Type type = event->type();
    if (!dragHandle ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);

    const auto *mouse = static_cast<const QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            break;
        // As a caption drag: the window manager moves the window where it can, else we do.
        if (windowHandle() && windowHandle()->startSystemMove())
            return true;
        m_dragging = true;
        m_dragOffset = mouse->globalPosition().toPoint() - pos();
        return true;
    case QEvent::MouseMove:
        if (!m_dragging)
            break;
        move(mouse->globalPosition().toPoint() - m_dragOffset);
        return true;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
