/*
 * Runs the login dialog. The typed name and password go through the LoginChecks in order; input
 * that passes is sent with an MD5 hex digest of the password, and LoginDone fills sysmain and
 * HelpList from the reply, stores or clears the remembered login and accepts. A remembered
 * password is kept in HddSetIni in protected form. LoginPreparation, created before the dialog,
 * prepares the face picture at the dialog's size and starts opening the remembered password on a
 * worker thread. FormShow takes that result through a mutex-guarded slot when the stored value is
 * unchanged, and ShowLogin runs the dialog modally and reports whether it was accepted.
 */
#include "session/u_login.h"
#include "ui_u_login.h"

#include "accounts/u_sys_lost.h"
#include "accounts/u_sys_reg.h"
#include "platform/core/blanks.h"
#include "platform/core/clock.h"
#include "platform/core/dataprotection.h"
#include "platform/core/productsettings.h"
#include "platform/widgets/flatfieldstyle.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/picture.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"
#include "xhttp.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <future>
#include <mutex>
#include <optional>

namespace {

const QString LoginSection = QStringLiteral("login");
const QString FacePicture = QStringLiteral(":/zepo/login_bg.svg");
constexpr int DesignWidth = 880; // as the form is designed

double scaleRateOn(const QScreen *screen)
{
    // A 1280-wide primary screen gives 1280 / 1920 ≈ 0.667; with no screen the rate is 1.0.
    return screen ? screen->geometry().width() / 1920.0 : 1.0;
}

// Sign-up and password recovery, opened by Label2 and Label3.
using AccountDialogFactory = QDialog *(*)(QWidget *popupParent);
template <class Dialog> QDialog *makeAccountDialog(QWidget *popupParent)
{
    // The caller owns the new dialog; openAccountDialog deletes it after exec.
    return new Dialog(popupParent);
}
constexpr AccountDialogFactory AccountDialogs[] = {makeAccountDialog<TF_sys_reg>,
                                                   makeAccountDialog<TF_sys_lost>};

struct Check
{
    // This returns true when the input fails the check.
    bool (*fails)(const QString &name, const QString &password);
    const char *message;
    bool onName; // else the focus goes to the password
};

// The checks run in this order; the first that fails is shown and stops the login.
const Check LoginChecks[] = {
    {[](const QString &name, const QString &) { return trimBlanks(name).isEmpty(); }, "请输入用户名！", true},
    {[](const QString &, const QString &password) { return trimBlanks(password).isEmpty(); },
     "密码不能为空！", false},
    {[](const QString &name, const QString &) { return trimBlanks(name).size() < 6; },
     "用户名太短啦，至少要有6位！", true},
    {[](const QString &, const QString &password) { return trimBlanks(password).size() < 6; },
     "密码，太短啦，至少要有6位！", false},
};

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), colour);
    widget->setPalette(palette);
}

// The boxes lie on the face picture, which draws their fields: no fill of their own.
void putOnFace(QLineEdit *edit)
{
    // The placeholder uses the text colour at alpha 128, which makes it half-transparent.
    const QColor text(0x1F, 0x3B, 0x4D);
    QColor placeholder = text;
    placeholder.setAlpha(128);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    // A transparent base lets the face picture show through the box.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, QColor(0x9F, 0xD0, 0xE4));
    edit->setPalette(palette);
}

// Earlier versions stored Base64 of the plain password; such a value is read as it is. One protected
// under a key that has since been replaced is no password at all: it is asked again.
QString openRememberedPassword(const QString &stored)
{
    // The stored text is Base64. A value that unprotect opens gives the plain password.
    const QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
    if (const std::optional<QByteArray> plain = dataprotection::unprotect(bytes))
        return QString::fromUtf8(*plain);
    return dataprotection::isProtected(bytes) ? QString() : QString::fromUtf8(bytes);
}

// A remembered password being opened on a worker, with the stored value it was opened from.
struct PreparedPassword
{
    QString stored;
    // A future from std::async waits for its worker when it is destroyed, so dropping a
    // PreparedPassword blocks until the opening ends.
    std::future<QString> plain;
};

std::mutex &preparedPasswordMutex()
{
    // A function-local static is initialised on first use, and that initialisation is thread-safe.
    static std::mutex mutex;
    return mutex;
}

// Guarded by preparedPasswordMutex.
std::optional<PreparedPassword> &preparedPassword()
{
    static std::optional<PreparedPassword> prepared;
    return prepared;
}

// The password stored as `stored`, opened: taken from the worker when it opened that value.
QString takeRememberedPassword(const QString &stored)
{
    std::optional<PreparedPassword> prepared;
    {
        const std::lock_guard<std::mutex> lock(preparedPasswordMutex());
        // The swap empties the shared slot, so a prepared result is used at most once; any later
        // call opens the stored value itself.
        prepared.swap(preparedPassword());
    }
    // get() runs outside the lock and may wait for the worker. When the stored value has changed,
    // the prepared one is dropped, after its worker finishes, when `prepared` leaves scope.
    if (prepared && prepared->stored == stored)
        return prepared->plain.get();
    return openRememberedPassword(stored);
}

} // namespace

Tf_login::Tf_login(QWidget *parent) : FormDialog(parent, ScaledFonts), ui(std::make_unique<Ui::Tf_login>())
{
    ui->setupUi(this);
    putOnFace(ui->s_user);
    putOnFace(ui->s_pwd);
    setTextColour(ui->CheckBox1, QColor(0x4A, 0x5E, 0x6A));
    FlatFieldStyle::install(this, {ui->s_pwd, ui->CheckBox1});

    ui->Image1->setPicture(FacePicture);
    ui->btn_save->setHoverPictures(QStringLiteral(":/zepo/login_button_hot.svg"),
                                   QStringLiteral(":/zepo/login_button.svg"));
    ui->Image3->setPicture(QStringLiteral(":/zepo/chat_icon.svg"));
    const ProductSettings &product = productsettings::current();
    const QString chatPicture = productsettings::filePath(product.chatPicture);
    ui->Image2->setPicture(chatPicture.isEmpty() ? QStringLiteral(":/zepo/qr_chat.svg") : chatPicture);
    // The QR picture stays hidden until Image3 or lab_weixin toggles it.
    ui->Image2->hide();
    // A label keeps its designed caption when the product gives none.
    if (!product.websiteCaption.isEmpty())
        ui->lab_url->setText(product.websiteCaption);
    if (!product.chatCaption.isEmpty())
        ui->lab_qq->setText(product.chatCaption);
    ui->lab_url->setUrl(product.website);
    ui->lab_qq->setUrl(product.chat);
    ui->lab_weixin->setTextFormat(Qt::PlainText);

    addDragHandle(ui->Image1);
    // These labels have no click signal, so eventFilter turns a left-button release on them into
    // the matching handler.
    for (QWidget *clickable : {static_cast<QWidget *>(ui->Label1), static_cast<QWidget *>(ui->Label2),
                               static_cast<QWidget *>(ui->Label3), static_cast<QWidget *>(ui->lab_weixin)})
        clickable->installEventFilter(this);
    connect(ui->Image3, &PictureBox::clicked, this, &Tf_login::lab_weixinClick);
    connect(ui->Image2, &PictureBox::clicked, this, &Tf_login::Image2Click);
    connect(ui->btn_save, &QAbstractButton::clicked, this, &Tf_login::btn_saveClick);
    // Enter in the name box moves the focus to the password; Enter in the password box logs in.
    connect(ui->s_user, &QLineEdit::returnPressed, ui->s_pwd, qOverload<>(&QWidget::setFocus));
    connect(ui->s_pwd, &QLineEdit::returnPressed, this, &Tf_login::btn_saveClick);
    FormCreate();
}

Tf_login::~Tf_login() = default;

void Tf_login::FormCreate()
{
    setWindowTitle(QStringLiteral("Zepo销售出库单打印软件"));
    applySessionFont();
    for (QLabel *label :
         {static_cast<QLabel *>(ui->lab_url), static_cast<QLabel *>(ui->lab_qq), ui->lab_weixin})
        setTextColour(label, Qt::white);
    // The login sets the scale the whole session uses; its height keeps the face's proportions.
    ScaleRate = scaleRateOn(QGuiApplication::primaryScreen());
    // For a form 880 wide on a 1280-wide screen: 880 × 0.667 ≈ 586.67 rounds to 587, and 587 ×
    // 0.671 ≈ 393.88 rounds to 394.
    const int width = RoundHalfEven(this->width() * ScaleRate);
    scaleForm(QSize(width, RoundHalfEven(width * 0.671)));
}

void Tf_login::FormShow()
{
    // Nothing is filled in unless the last login asked to be remembered.
    if (!HddSetIni.readBool(LoginSection, QStringLiteral("ispwd"), false))
        return;
    // The name is stored as Base64 of its UTF-8 bytes, the form remember() writes.
    assignText(ui->s_user,
               QString::fromUtf8(QByteArray::fromBase64(
                   HddSetIni.readString(LoginSection, QStringLiteral("u"), QString()).toLatin1())));
    assignText(ui->s_pwd,
               takeRememberedPassword(HddSetIni.readString(LoginSection, QStringLiteral("p"), QString())));
    ui->CheckBox1->setChecked(true);
}

void Tf_login::btn_saveClick()
{
    // The service address is taken from the product settings before the checks run.
    sysmain.url = productsettings::current().url;
    const QString name = ui->s_user->text();
    const QString password = ui->s_pwd->text();
    // Trimming is applied only for these checks; the raw text is sent. A name of "  abc  " trims
    // to 3 characters and fails the length check. The empty checks come first, so empty input gets
    // the empty message rather than the too-short one.
    for (const Check &check : LoginChecks) {
        if (check.fails(name, password)) {
            MessageBox::show(QString::fromUtf8(check.message), this);
            (check.onName ? ui->s_user : ui->s_pwd)->setFocus();
            return;
        }
    }
    // The button stays disabled until the request's before-rule enables it again.
    ui->btn_save->setEnabled(false);
    // The login names its user and sends no session token.
    sendRequest(this,
                {QStringLiteral("s=wkuser.login"), QStringLiteral("ver=17"), QStringLiteral("u=") + name,
                 QStringLiteral("p=") + xhttp::md5Hex(password.toUtf8())},
                &Tf_login::LoginDone,
                RequestOptions().withoutToken().beforeRule([this] { ui->btn_save->setEnabled(true); }));
}

void Tf_login::LoginDone(const CheckedReply &reply)
{
    // A member missing ends here, before the dialog closes: it stays as it is.
    sysmain.sname = reply.text("sname");
    sysmain.suser = reply.text("suser");
    sysmain.token = reply.text("token");
    sysmain.upurl = reply.text("upurl");
    sysmain.svermsg = reply.text("svermsg");
    sysmain.xdate = reply.text("xdate");
    LoadJsonset(reply.object("jsonset"));
    sysmain.sauth = SplitRights(reply.text("sauth"));
    QStringList help;
    // The help list is replaced as a whole, one string per array entry.
    for (const Json &line : reply.array("help"))
        help.append(json::text(line));
    HelpList = help;
    SetDisplayFormats();
    // The local date, formatted as yyyy-MM-dd, is compared with xdate. A mismatch only warns, and
    // the login still completes.
    if (Clock::now().date().toString(QStringLiteral("yyyy-MM-dd")) != sysmain.xdate)
        MessageBox::show(QStringLiteral("您的电脑日期不准确，请尽快调整电脑日期！"), this);
    // The remembered login is stored only after a successful reply, and before the dialog closes.
    remember();
    accept();
}

void Tf_login::remember()
{
    if (!ui->CheckBox1->isChecked()) {
        // Unchecking clears the password, but the stored name stays.
        HddSetIni.writeBool(LoginSection, QStringLiteral("ispwd"), false);
        HddSetIni.writeString(LoginSection, QStringLiteral("p"), QString());
        return;
    }
    HddSetIni.writeBool(LoginSection, QStringLiteral("ispwd"), true);
    HddSetIni.writeString(LoginSection, QStringLiteral("u"),
                          QString::fromLatin1(ui->s_user->text().toUtf8().toBase64()));
    // Without a key nothing can be protected, and nothing is stored in the clear.
    const QByteArray sealed = dataprotection::protect(ui->s_pwd->text().toUtf8());
    // This is Base64 of the protected bytes, which openRememberedPassword decodes and opens.
    HddSetIni.writeString(LoginSection, QStringLiteral("p"), QString::fromLatin1(sealed.toBase64()));
}

void Tf_login::Label1Click()
{
    // reject() makes ShowLogin return false.
    reject();
}

void Tf_login::Label2Click()
{
    openAccountDialog(0);
}

void Tf_login::Label3Click()
{
    openAccountDialog(1);
}

void Tf_login::openAccountDialog(int which)
{
    // which is 0 or 1 here, and indexes AccountDialogs.
    if (const AccountDialogFactory make = AccountDialogs[which]) {
        // The unique_ptr deletes the dialog once exec returns.
        std::unique_ptr<QDialog> dialog(make(this));
        dialog->exec();
    }
}

void Tf_login::lab_weixinClick()
{
    ui->Image2->setVisible(!ui->Image2->isVisible());
}

void Tf_login::Image2Click()
{
    ui->Image2->hide();
}

bool Tf_login::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release counts as a click.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->Label1)
            Label1Click();
        else if (watched == ui->Label2)
            Label2Click();
        else if (watched == ui->Label3)
            Label3Click();
        else if (watched == ui->lab_weixin)
            lab_weixinClick();
    }
    // The event is always passed on, so the labels still receive it.
    return FormDialog::eventFilter(watched, event);
}

QSize Tf_login::SizeOn(const QScreen *screen)
{
    // This matches FormCreate when the form has its design width: on a 1920-wide screen it gives
    // 880 × 590, since 590.48 rounds to 590.
    const int width = RoundHalfEven(DesignWidth * scaleRateOn(screen));
    return {width, RoundHalfEven(width * 0.671)};
}

LoginPreparation::LoginPreparation()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The face is prepared at the dialog's size times the screen's device pixel ratio.
    m_face = std::make_unique<picture::Preparation>(FacePicture, Tf_login::SizeOn(screen),
                                                    screen ? screen->devicePixelRatio() : 1.0);
    // No worker is started when no password is remembered.
    if (!HddSetIni.readBool(LoginSection, QStringLiteral("ispwd"), false))
        return;
    const QString stored = HddSetIni.readString(LoginSection, QStringLiteral("p"), QString());
    const std::lock_guard<std::mutex> lock(preparedPasswordMutex());
    // The assignment replaces any earlier prepared value, and the replaced future waits for its
    // worker while the lock is held.
    preparedPassword() =
        PreparedPassword{stored, std::async(std::launch::async, openRememberedPassword, stored)};
}

LoginPreparation::~LoginPreparation()
{
    // A password that no dialog took is dropped; its worker is waited for.
    std::optional<PreparedPassword> unused;
    const std::lock_guard<std::mutex> lock(preparedPasswordMutex());
    unused.swap(preparedPassword());
}

std::unique_ptr<LoginPreparation> PrepareLogin()
{
    return std::make_unique<LoginPreparation>();
}

bool ShowLogin()
{
    // Only LoginDone accepts the dialog, so true means the service accepted the login.
    Tf_login login;
    return login.exec() == QDialog::Accepted;
}
