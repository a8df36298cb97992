/*
 * Exercises the widget kit through Qt Test. Each private slot builds the widgets it needs and
 * drives them with keystrokes, clipboard pastes, synthetic events or picture resources. It then
 * checks the shown text, emitted signals, grabbed pixels or files in the picture cache. Each
 * `X_data` slot adds typed columns and rows, and the body of slot `X` QFETCHes them back by the
 * same names and types, once per row. initTestCase runs once before every other slot and switches
 * standard paths and the URL opener into test mode. The picture-cache slots share one cache folder
 * and each clears it first, so none depends on what an earlier slot left.
 */
#include "platform/core/numberformat.h"
#include "platform/widgets/borderlessdialog.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/findbyname.h"
#include "platform/widgets/flatfieldstyle.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/hotspotimage.h"
#include "platform/widgets/linklabel.h"
#include "platform/widgets/menustyle.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/pagehost.h"
#include "platform/widgets/picture.h"
#include "platform/widgets/picturebox.h"
#include "platform/widgets/urlopener.h"
#include "platform/widgets/wholetext.h"
#include "xhttp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// QTest runs the private slots in declaration order, and a slot named X_data supplies the rows for
// the slot X declared after it.
class TestWidgetKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void floatEditTakesDigitsAndOnePoint_data();
    void floatEditTakesDigitsAndOnePoint();
    void floatEditRefusesPastedText();
    void signedFloatEditTakesLeadingMinus_data();
    void signedFloatEditTakesLeadingMinus();
    void assignedTextStaysWhole_data();
    void assignedTextStaysWhole();
    void floatEditValueStaysWhole();
    void webAddressesOnly_data();
    void webAddressesOnly();
    void linkLabelOpensItsAddress();
    void pressByNameIgnoresCase_data();
    void pressByNameIgnoresCase();
    void menuItemsMeasuredAndDrawn();
    void hotSpotHighlightsWithPartner();
    void disabledHotSpotLooksDisabled();
    void flatCheckBoxIndicator_data();
    void flatCheckBoxIndicator();
    void flatPasswordShowsStars();
    void pageHostReplacesAndDropsLateReplies();
    void pageMayCloseItselfFromItsHandler();
    void dialogCentresOnOpenerAndDrawsFrame();
    void closeButtonRejects();
    void messageBoxWhoseParentGoes();
    void buttonEditButtonIsSquare();
    void sessionFontMapping_data();
    void sessionFontMapping();
    void preparedPictureLooksTheSame();
    void preparedPictureComesBackFromTheCache();
    void preparedPictureDropsOlderDrawings();
    void otherPicturesStayOffTheDisk();
    void svgNaturalSize_data();
    void svgNaturalSize();
    void svgDrawnAtDevicePixels();
};

void TestWidgetKit::initTestCase()
{
    // In test mode the writable locations point at test-only folders, so the picture cache found
    // under CacheLocation is a scratch one that the cache slots may delete freely.
    QStandardPaths::setTestModeEnabled(true);
    // Installed once before any slot, so sessionFontMapping can require fonts::cjkFamily() to be
    // non-empty.
    fonts::install();
    // In test mode accepted addresses can be read back through urlopener::opened();
    // webAddressesOnly expects 0 or 1 entries per row and calls setTestMode again, so each row
    // starts from an empty list.
    urlopener::setTestMode(true);
}

// Rows are typed one key at a time, and a refused key is dropped while later keys are still tried.
// For example, "1.2.3" loses only its second point and shows "1.23".
void TestWidgetKit::floatEditTakesDigitsAndOnePoint_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digits") << "1234"
                            << "1234";
    QTest::newRow("one point") << "12.50"
                               << "12.50";
    QTest::newRow("second point refused") << "1.2.3"
                                          << "1.23";
    QTest::newRow("letters refused") << "a1b2"
                                     << "12";
    QTest::newRow("minus refused") << "-5"
                                   << "5";
    QTest::newRow("leading point") << ".5"
                                   << ".5";
    QTest::newRow("plus refused") << "+5"
                                  << "5";
    // A double holds 15 significant digits exactly: the keystroke for a 16th is refused.
    QTest::newRow("15 significant digits") << "123456789012345"
                                           << "123456789012345";
    QTest::newRow("16th digit refused") << "1234567890123456"
                                        << "123456789012345";
    // The first 15 digits "100000000000000" are kept, and each of the remaining zeros is refused
    // as a 16th significant digit.
    QTest::newRow("10^20 refused") << "100000000000000000000"
                                   << "100000000000000";
    // Digits after the point count too: ten before it plus five after make 15, so the sixth
    // decimal "6" is refused.
    QTest::newRow("decimals counted") << "1234567890.123456"
                                      << "1234567890.12345";
    // Leading zeros are not significant, so three zeros plus 15 digits give 18 characters, all of
    // them kept.
    QTest::newRow("leading zeros not counted") << "000123456789012345"
                                               << "000123456789012345";
    // After "0.000" the count starts at the "1"; the fifteen digits through "5" are kept and the
    // final "6" is refused.
    QTest::newRow("zeros after the point not counted") << "0.0001234567890123456"
                                                       << "0.000123456789012345";
    // The point itself is still accepted after 15 digits, but the "0" after it would be a 16th
    // significant digit.
    QTest::newRow("point after 15 digits") << "123456789012345.0"
                                           << "123456789012345.";
}

void TestWidgetKit::floatEditTakesDigitsAndOnePoint()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    FloatEdit edit;
    // keyClicks sends each character as its own key event, so the edit judges every key against
    // the text built so far.
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), shown);
}

// A paste is taken or refused as a whole, by the same rules as typing, applied to the resulting
// text.
void TestWidgetKit::floatEditRefusesPastedText()
{
    FloatEdit edit;
    edit.setText(QStringLiteral("10"));
    // Moves the cursor to the end without selecting, so each paste appends to "10" instead of
    // replacing it.
    edit.end(false);
    QApplication::clipboard()->setText(QStringLiteral("x.5"));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("10"));
    // Appended to "10", this would make 18 significant digits, so nothing of it is inserted.
    QApplication::clipboard()->setText(QStringLiteral("1234567890123456"));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("10"));
    // "10" plus ".75" gives the valid "10.75", and value() parses that same text.
    QApplication::clipboard()->setText(QStringLiteral(".75"));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("10.75"));
    QCOMPARE(edit.value(), 10.75);
}

// With setSigned(true), one minus is allowed and only as the first character. A decimals value of
// -1 leaves setDecimals uncalled.
void TestWidgetKit::signedFloatEditTakesLeadingMinus_data()
{
    QTest::addColumn<int>("decimals"); // -1: as many as typed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("negative count") << -1 << "-12"
                                    << "-12";
    QTest::newRow("minus only in front") << -1 << "5-2"
                                         << "52";
    // The second minus is refused, leaving "-5".
    QTest::newRow("one minus") << -1 << "--5"
                               << "-5";
    // The minus is not a digit, so 15 digits follow it before the 16th is refused.
    QTest::newRow("digits counted after the minus") << -1 << "-1234567890123456"
                                                    << "-123456789012345";
    // With two decimals, the "5" after "1.25" is refused.
    QTest::newRow("decimals kept") << 2 << "-1.255"
                                   << "-1.25";
}

void TestWidgetKit::signedFloatEditTakesLeadingMinus()
{
    QFETCH(int, decimals);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    FloatEdit edit;
    edit.setSigned(true);
    // The sign survives a change of decimals, which replaces the validator.
    if (decimals >= 0)
        edit.setDecimals(decimals);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), shown);
    // Compares with exact equality: value() and strToFloat must turn the shown text into the same
    // double.
    QVERIFY(edit.value() == strToFloat(shown));
}

// The rows check that text assigned by the program is kept whole even past the 12-character
// maxLength, while typing and pasting by the user still stop at 12.
void TestWidgetKit::assignedTextStaysWhole_data()
{
    QTest::addColumn<QStringList>("assigned"); // what the program puts in, in turn
    QTest::addColumn<bool>("replace");         // the user selects all before typing or pasting
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    // Fourteen assigned characters are shown whole, two more than the limit.
    QTest::newRow("assigned text stays whole") << QStringList{"12345678901.50"} << false << ""
                                               << ""
                                               << "12345678901.50";
    // With nothing assigned, 13 typed digits are cut at 12.
    QTest::newRow("typing stops at the limit") << QStringList{""} << false << "1234567890123"
                                               << ""
                                               << "123456789012";
    // A text already over the limit takes no further keystroke: the typed "9" is dropped.
    QTest::newRow("a long text is not lengthened") << QStringList{"12345678901.50"} << false << "9"
                                                   << ""
                                                   << "12345678901.50";
    // "12" plus 13 pasted digits is cut to 12 characters in total.
    QTest::newRow("pasting stops at the limit") << QStringList{"12"} << false << ""
                                                << "3456789012345"
                                                << "123456789012";
    // Assigning "1" after the long text restores the 12-character limit; with all selected, typing
    // replaces it and stops at 12.
    QTest::newRow("a shorter text brings the limit back")
        << QStringList{"12345678901.50", "1"} << true << "98765432109876"
        << ""
        << "987654321098";
}

void TestWidgetKit::assignedTextStaysWhole()
{
    QFETCH(QStringList, assigned);
    QFETCH(bool, replace);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QLineEdit edit;
    // Every row runs against a 12-character limit.
    edit.setMaxLength(12);
    for (const QString &text : assigned)
        assignText(&edit, text);
    // Moves to the end so typed or pasted text appends, unless the row then selects everything.
    edit.end(false);
    if (replace)
        edit.selectAll();
    QTest::keyClicks(&edit, typed);
    if (!pasted.isEmpty()) {
        QApplication::clipboard()->setText(pasted);
        // Sends the platform paste shortcut, so the paste takes the same path as a user's.
        QTest::keySequence(&edit, QKeySequence::Paste);
    }
    QCOMPARE(edit.text(), shown);
}

// setValue keeps the whole text, as assignText does: "12345678901.5" is 13 characters against a
// limit of 12. It is written without a trailing zero and reads back as the exact value.
void TestWidgetKit::floatEditValueStaysWhole()
{
    FloatEdit edit;
    edit.setMaxLength(12);
    edit.setValue(12345678901.5);
    QCOMPARE(edit.text(), QStringLiteral("12345678901.5"));
    QCOMPARE(edit.value(), 12345678901.5);
}

// Only http and https addresses with a host are opened; the scheme is matched in any case and
// blanks around the address are ignored. Every other form is refused.
void TestWidgetKit::webAddressesOnly_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://www.example.com/help?id=3" << true;
    QTest::newRow("http upper case") << "HTTP://example.com" << true;
    QTest::newRow("blanks around") << "  https://example.com/a  " << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("local path") << "/usr/bin/xterm" << false;
    QTest::newRow("program name") << "calc.exe" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://example.com/x" << false;
    // A web scheme with no host after it is refused.
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWidgetKit::webAddressesOnly()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    urlopener::setTestMode(true);
    QCOMPARE(urlopener::open(address), opens);
    // opened() gains one entry per accepted address, so a refused row leaves it empty.
    QCOMPARE(urlopener::opened().size(), opens ? 1 : 0);
}

// Both clicks emit clicked, but only the web address reaches the opener; the file address is
// refused there.
void TestWidgetKit::linkLabelOpensItsAddress()
{
    urlopener::setTestMode(true);
    LinkLabel label(QStringLiteral("官方网站"));
    label.resize(80, 20);
    QSignalSpy clicks(&label, &LinkLabel::clicked);
    label.setUrl(QStringLiteral("https://zepo.example/"));
    // With no position given, mouseClick presses the centre of the 80×20 label.
    QTest::mouseClick(&label, Qt::LeftButton);
    label.setUrl(QStringLiteral("file:///bin/sh"));
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(urlopener::opened(), QStringList{"https://zepo.example/"});
    // Plain text format means the caption is shown as characters, and any markup in it is not
    // rendered.
    QCOMPARE(label.textFormat(), Qt::PlainText);
}

// press finds a child or action by object name regardless of case and triggers it. The "which"
// column names the object whose handler ran, or is empty when none did.
void TestWidgetKit::pressByNameIgnoresCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QString>("which");
    QTest::newRow("action, lower case") << "mchukulist" << true << "Mchukulist";
    QTest::newRow("action, exact") << "Mchukulist" << true << "Mchukulist";
    // A hidden push button is still found and pressed; visibility does not stop it.
    QTest::newRow("hidden button") << "CHUKU_ADDBTN" << true << "chuku_addbtn";
    // The disabled action matches by name but is not triggered, and press returns false.
    QTest::newRow("disabled action") << "mrukulist" << false << "";
    // Matches the plain QWidget "PnlMain", which has nothing to press, so press returns false.
    QTest::newRow("not a button") << "pnlmain" << false << "";
    QTest::newRow("missing") << "mnothing" << false << "";
}

void TestWidgetKit::pressByNameIgnoresCase()
{
    QFETCH(QString, name);
    QFETCH(bool, pressed);
    QFETCH(QString, which);
    QWidget window;
    QString ran;
    auto *menu = new QMenu(&window);
    auto *list = menu->addAction(QStringLiteral("出库单管理"));
    list->setObjectName(QStringLiteral("Mchukulist"));
    // Each handler writes its own object's name into ran, so the test can tell which one fired.
    connect(list, &QAction::triggered, &window, [&] { ran = list->objectName(); });
    auto *disabled = menu->addAction(QStringLiteral("入库单管理"));
    disabled->setObjectName(QStringLiteral("Mrukulist"));
    disabled->setEnabled(false);
    connect(disabled, &QAction::triggered, &window, [&] { ran = disabled->objectName(); });
    auto *hidden = new QPushButton(&window);
    hidden->setObjectName(QStringLiteral("chuku_addbtn"));
    hidden->hide();
    connect(hidden, &QPushButton::clicked, &window, [&] { ran = hidden->objectName(); });
    (new QWidget(&window))->setObjectName(QStringLiteral("PnlMain"));

    // Only the first match matters here, since every name in the rows matches at most one object.
    QCOMPARE(findbyname::press(&window, name), pressed);
    QCOMPARE(ran, which);
}

void TestWidgetKit::menuItemsMeasuredAndDrawn()
{
    QMenu menu;
    QAction *first = menu.addAction(QStringLiteral("入库开单"));
    QAction *second = menu.addAction(QStringLiteral("入库单管理"));
    // Installs the style with a size callback that returns 129×31 for every caption and a second
    // callback; every item is then laid out at exactly that size.
    MenuStyle::install(
        &menu, [](const QString &, const QSize &) { return QSize(129, 31); }, [] { return 12; });
    // Polishing and resizing first make the menu apply the style and lay out its items before
    // their geometries are read.
    menu.ensurePolished();
    menu.adjustSize();
    QCOMPARE(menu.actionGeometry(first).size(), QSize(129, 31));
    QCOMPARE(menu.actionGeometry(second).size(), QSize(129, 31));

    // The active item is drawn in the highlight colour and the other in the plain background; both
    // are sampled 2 pixels inside the item's top-left corner.
    menu.setActiveAction(second);
    const QImage face = menu.grab().toImage();
    const QRect firstRect = menu.actionGeometry(first);
    const QRect secondRect = menu.actionGeometry(second);
    QCOMPARE(face.pixelColor(firstRect.topLeft() + QPoint(2, 2)), QColor(253, 253, 244));
    QCOMPARE(face.pixelColor(secondRect.topLeft() + QPoint(2, 2)), QColor(100, 149, 237));
    QCOMPARE(menu.cursor().shape(), Qt::PointingHandCursor);

    // The caption starts 5 pixels in: nothing black in the first 5 columns and rows.
    bool inked = false;
    for (int x = secondRect.left(); x < secondRect.left() + 5; ++x)
        for (int y = secondRect.top(); y < secondRect.bottom(); ++y)
            inked = inked || face.pixelColor(x, y) == QColor(Qt::black);
    QVERIFY(!inked);
}

void TestWidgetKit::hotSpotHighlightsWithPartner()
{
    QWidget window;
    auto *close = new HotSpotImage(&window);
    auto *maximise = new HotSpotImage(&window);
    close->setGeometry(40, 0, 38, 28);
    maximise->setGeometry(0, 0, 38, 28);
    close->addHoverSource(maximise);
    // Enter and Leave are sent directly, so no real pointer or shown window is needed.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(maximise, &enter);
    // Entering the partner lights both hot spots, since close listens to maximise's hover.
    QVERIFY(close->isHighlighted());
    QVERIFY(maximise->isHighlighted());
    QApplication::sendEvent(maximise, &leave);
    QVERIFY(!close->isHighlighted());
    QCOMPARE(close->cursor().shape(), Qt::PointingHandCursor);
}

// Grabs three faces: enabled, disabled, and disabled after an Enter event. The last two must match
// pixel for pixel, so hovering changes nothing once disabled.
void TestWidgetKit::disabledHotSpotLooksDisabled()
{
    // The login button after a refused reply: disabled, and it must show it, pointer or not.
    HotSpotImage button;
    button.resize(120, 40);
    button.setHoverPictures(QStringLiteral(":/zepo/login_button_hot.svg"),
                            QStringLiteral(":/zepo/login_button.svg"));
    button.setText(QStringLiteral("登录"));
    const QImage enabled = button.grab().toImage();
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&button, &enter);
    const QImage disabledUnderPointer = button.grab().toImage();

    QVERIFY(disabled != enabled);
    QCOMPARE(disabledUnderPointer, disabled);
    // Faded: the middle of the face is lighter than when it can be pressed.
    const QPoint middle(10, 20);
    QVERIFY(disabled.pixelColor(middle).lightness() > enabled.pixelColor(middle).lightness());
}

// The border is grey only when the box is neither checked nor pointed at, and the fill is the
// active blue only when checked.
void TestWidgetKit::flatCheckBoxIndicator_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("pointed");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("fill");
    const QColor grey(FlatIndicatorBorderColor);
    const QColor blue(FlatIndicatorActiveColor);
    QTest::newRow("plain") << false << false << grey << QColor(Qt::white);
    QTest::newRow("under the pointer") << false << true << blue << QColor(Qt::white);
    QTest::newRow("checked") << true << false << blue << blue;
    QTest::newRow("checked under the pointer") << true << true << blue << blue;
}

void TestWidgetKit::flatCheckBoxIndicator()
{
    QFETCH(bool, checked);
    QFETCH(bool, pointed);
    QFETCH(QColor, border);
    QFETCH(QColor, fill);
    QWidget window;
    auto *box = new QCheckBox(QStringLiteral("记住管理密码"), &window);
    box->setGeometry(10, 10, 150, 26);
    // The style is installed for the window and applies to the listed widgets.
    FlatFieldStyle::install(&window, {box});
    window.show();
    // The window must be exposed before its state is changed and grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setChecked(checked);
    if (pointed) {
        // WA_UnderMouse plus a move to (8, 13), the indicator's centre, make the box count as
        // under the pointer without moving the real cursor.
        box->setAttribute(Qt::WA_UnderMouse);
        QMouseEvent move(QEvent::MouseMove, QPointF(8, 13), box->mapToGlobal(QPointF(8, 13)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
    }

    // A 17-pixel square at the left, centred with the odd pixel above it.
    const QImage face = box->grab().toImage();
    // Rows 5 to 21 of the 26-pixel box: the 9 spare rows split as 5 above and 4 below.
    const QRect indicator(0, 5, 17, 17);
    // Samples the middle of each of the four edges, (8,5), (8,21), (0,13) and (16,13), against the
    // expected border.
    for (const QPoint &edge : {QPoint(8, indicator.top()), QPoint(8, indicator.bottom()),
                               QPoint(indicator.left(), 13), QPoint(indicator.right(), 13)})
        QCOMPARE(face.pixelColor(edge), border);
    // (3, 8) lies inside the square, away from the check mark, so it shows the fill.
    QCOMPARE(face.pixelColor(3, 8), fill);
    QCOMPARE(face.pixelColor(12, 10), QColor(Qt::white)); // on the check mark when checked
    // The caption keeps 7 pixels clear of the indicator.
    const QColor background = face.pixelColor(20, 0);
    // Columns 17 to 23, the seven after the indicator's right edge at 16, must hold only
    // background in every row.
    for (int x = indicator.right() + 1; x < indicator.right() + 8; ++x)
        for (int y = 0; y < face.height(); ++y)
            QCOMPARE(face.pixelColor(x, y), background);
}

void TestWidgetKit::flatPasswordShowsStars()
{
    QWidget window;
    auto *password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    // Installing the style must leave the echo mode alone: seven characters show as seven stars.
    FlatFieldStyle::install(&window, {password});
    password->setText(QStringLiteral("demo123"));
    QCOMPARE(password->displayText(), QStringLiteral("*******"));
}

// setPage moves a page into the panel and makes it current. The page it replaces is hidden, marked
// closing and deleted later, and its request context turns null, so an HttpCallback bound to it
// drops further replies.
void TestWidgetKit::pageHostReplacesAndDropsLateReplies()
{
    QWidget panel;
    panel.resize(300, 200);
    PageHost host(&panel);
    // The QPointer turns null once the page is deleted, which shows when the deferred delete
    // happens.
    QPointer<QWidget> first = new QWidget;
    host.setPage(first);
    QCOMPARE(host.page(), first.data());
    QCOMPARE(first->parentWidget(), &panel);

    int replies = 0;
    // The callback runs its handler only while the page's request context still exists.
    const HttpCallback reply(PageHost::requestContext(first), [&](const QString &) { ++replies; });
    reply(QStringLiteral("{}"));
    QCOMPARE(replies, 1);

    auto *second = new QWidget(&panel); // pages are built inside the panel
    host.setPage(second);
    QVERIFY(!PageHost::isClosing(second));
    QVERIFY(first); // deleted later, not yet
    QVERIFY(first->isHidden());
    QVERIFY(PageHost::isClosing(first));
    // A closing page has no request context, which is why the reply just below is dropped.
    QVERIFY(!PageHost::requestContext(first));
    reply(QStringLiteral("{}")); // a reply queued for the closing page
    QCOMPARE(replies, 1);
    // Delivers the pending deleteLater, after which the first page is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QCOMPARE(host.page(), second);
    QVERIFY(second->isVisibleTo(&panel));
}

// A page's own button handler replaces the page. Deletion is deferred, so the page and its button
// are still alive while the handler runs.
void TestWidgetKit::pageMayCloseItselfFromItsHandler()
{
    QWidget panel;
    PageHost host(&panel);
    auto *page = new QWidget;
    auto *button = new QPushButton(page);
    button->setObjectName(QStringLiteral("btn_list"));
    bool afterwards = false;
    connect(button, &QPushButton::clicked, page, [&] {
        host.setPage(new QWidget);
        afterwards = true; // the page still exists while its handler runs
    });
    host.setPage(page);
    QPointer<QWidget> watch = page;
    button->click();
    QVERIFY(afterwards);
    // Only after deferred deletes are delivered is the old page destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watch);
}

// The dialog's frame is centred on its opener's frame, and it is frameless and modal. It draws its
// frame colour at the corners even when a child covers the whole face.
void TestWidgetKit::dialogCentresOnOpenerAndDrawsFrame()
{
    QWidget opener;
    opener.setGeometry(100, 100, 600, 400);
    opener.show();
    BorderlessDialog dialog(&opener);
    dialog.resize(200, 100);
    dialog.show();
    QCOMPARE(dialog.frameGeometry().center(), opener.frameGeometry().center());
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(dialog.isModal());

    auto *cover = new QWidget(&dialog); // a child over the whole face still shows the frame
    cover->setGeometry(dialog.rect());
    cover->setStyleSheet(QStringLiteral("background: white;"));
    cover->show();
    const QImage face = dialog.grab().toImage();
    // Samples the two opposite corners of the 200×100 dialog and its centre.
    QCOMPARE(face.pixelColor(0, 0), QColor(34, 124, 159));
    QCOMPARE(face.pixelColor(199, 99), QColor(34, 124, 159));
    QCOMPARE(face.pixelColor(100, 50), QColor(Qt::white));
}

void TestWidgetKit::closeButtonRejects()
{
    BorderlessDialog dialog;
    auto *close = new HotSpotImage(&dialog);
    // Only the close slot is given, and the first two are left null; clicking it rejects the
    // dialog and hides it.
    dialog.setupTitleStrip(nullptr, nullptr, close);
    dialog.show();
    close->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

// A form deleted while its message box is up (by code: a user cannot reach it) takes the
// box with it; the box must not be deleted a second time when it returns.
void TestWidgetKit::messageBoxWhoseParentGoes()
{
    auto *form = new QWidget;
    form->show();
    // A zero-delay timer fires inside the message box's own event loop. It deletes the form, and
    // the box goes with it.
    QTimer::singleShot(0, form, [form] { delete form; });
    // No button was pressed, so information() reports NoButton once the box is gone.
    QCOMPARE(MessageBox::information(form, QStringLiteral("标题"), QStringLiteral("正文")),
             MessageBox::Button(QMessageBox::NoButton));
}

void TestWidgetKit::buttonEditButtonIsSquare()
{
    ButtonEdit edit;
    QSignalSpy clicks(&edit, &ButtonEdit::buttonClicked);
    edit.resize(160, 26);
    // The button starts as wide as the edit is high: 26 for a 160×26 edit.
    QCOMPARE(edit.buttonWidth(), 26);
    edit.setButtonWidth(40);
    QCOMPARE(edit.buttonWidth(), 40);
    // The line edit takes the remaining width: 160 − 40 = 120.
    QCOMPARE(edit.lineEdit()->width(), 120);
    edit.button()->click();
    QCOMPARE(clicks.count(), 1);
}

// The CJK design names map to the installed CJK family alone; any other name keeps the
// application's first family, with the CJK family added.
void TestWidgetKit::sessionFontMapping_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cjk");
    QTest::newRow("宋体") << "宋体" << true;
    QTest::newRow("新宋体") << "新宋体" << true;
    QTest::newRow("黑体") << "黑体" << true;
    QTest::newRow("微软雅黑") << "微软雅黑" << true;
    QTest::newRow("default") << "default" << false;
}

void TestWidgetKit::sessionFontMapping()
{
    QFETCH(QString, name);
    QFETCH(bool, cjk);
    QFont design;
    design.setPointSize(11);
    // The point size of the design font is kept, 11 in every row.
    const QFont font = fonts::sessionFont(name, design);
    QCOMPARE(font.pointSize(), 11);
    if (cjk)
        QCOMPARE(font.families(), QStringList{fonts::cjkFamily()});
    else
        QCOMPARE(font.families().first(), QApplication::font().families().first());
    // Whatever the name, Chinese text is drawn with the installed CJK font.
    QVERIFY(font.families().contains(fonts::cjkFamily()));
    QVERIFY(!fonts::cjkFamily().isEmpty());
}

// A Preparation draws a picture ahead for a path, size and pixel ratio. A PictureBox of that size
// takes it once, so takePrepared afterwards returns null. A preparation of another size is left
// for a later taker.
void TestWidgetKit::preparedPictureLooksTheSame()
{
    const QString path = QStringLiteral(":/zepo/login_bg.svg");
    PictureBox drawnHere;
    drawnHere.setPicture(path);
    drawnHere.resize(440, 295);
    const QImage expected = drawnHere.grab().toImage();
    // The preparations use the box's own ratio, so their drawing matches the device pixels that
    // the box paints.
    const qreal ratio = drawnHere.devicePixelRatioF();

    const picture::Preparation ahead(path, drawnHere.size(), ratio);
    const picture::Preparation otherSize(QStringLiteral(":/zepo/topbar.svg"), QSize(100, 20), ratio);
    PictureBox box;
    box.setPicture(path);
    box.resize(drawnHere.size());
    QCOMPARE(box.grab().toImage(), expected);
    // The box took the drawing made ahead, once; one of another size stays unused.
    QVERIFY(picture::takePrepared(path, box.size(), ratio).isNull());
    PictureBox bar;
    bar.setPicture(QStringLiteral(":/zepo/topbar.svg"));
    // One pixel taller than the prepared 100×20, so the bar draws its own picture and leaves the
    // preparation unused.
    bar.resize(100, 21);
    bar.grab();
    QVERIFY(!picture::takePrepared(QStringLiteral(":/zepo/topbar.svg"), QSize(100, 20), ratio).isNull());
}

namespace {

// The folder "pictures" under the test-mode CacheLocation.
QDir pictureCache()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                QStringLiteral("/pictures"));
}

// Every file under the picture cache, by its path below it.
QStringList cachedFiles()
{
    const QDir cache = pictureCache();
    QStringList files;
    QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(cache.relativeFilePath(it.next()));
    return files;
}

// Starts a preparation and takes its drawing at ratio 1.0 while the Preparation object is still in
// scope.
QImage preparedAhead(const QString &path, const QSize &size)
{
    const picture::Preparation ahead(path, size, 1.0);
    return picture::takePrepared(path, size, 1.0);
}

} // namespace

// A drawing made ahead is kept for the next start and read back from there; a cache
// file that does not hold a whole picture (a start cut short while writing it) is drawn
// anew and replaced.
void TestWidgetKit::preparedPictureComesBackFromTheCache()
{
    const QString path = QStringLiteral(":/zepo/login_bg.svg");
    const QSize size(300, 201);
    QVERIFY(pictureCache().removeRecursively());
    // The reference is drawn directly, in the same premultiplied ARGB32 format and size that the
    // cache holds.
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        picture::draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), path);
    }

    QCOMPARE(preparedAhead(path, size), expected);
    const QStringList files = cachedFiles();
    // A single preparation leaves exactly one file.
    QCOMPARE(files.size(), 1);
    QFile kept(pictureCache().filePath(files.first()));
    // The file holds the bare pixels: 300 × 4 bytes × 201 lines = 241,200 bytes, the image's own
    // byte count.
    QCOMPARE(kept.size(), expected.sizeInBytes());

    // What the next start shows is what the file holds.
    QImage marked(size, QImage::Format_ARGB32_Premultiplied);
    marked.fill(QColor(0x20, 0x40, 0x60));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    // Overwrites the file's pixels with a flat colour. Getting that colour back proves the next
    // preparation reads the file instead of drawing.
    kept.write(reinterpret_cast<const char *>(marked.constBits()), marked.sizeInBytes());
    kept.close();
    QCOMPARE(preparedAhead(path, size), marked);

    // Halved to 120,600 bytes, the file no longer holds a whole picture. The next preparation
    // draws anew and writes it back at full size.
    QVERIFY(kept.resize(kept.size() / 2));
    QCOMPARE(preparedAhead(path, size), expected);
    QCOMPARE(kept.size(), expected.sizeInBytes());
}

// The cache holds the drawings of this build only, one per picture: what an earlier
// build, an earlier size or the cache's earlier layout left is removed.
void TestWidgetKit::preparedPictureDropsOlderDrawings()
{
    const QString path = QStringLiteral(":/zepo/login_bg.svg");
    QVERIFY(pictureCache().removeRecursively());
    // A stale subfolder and a stale top-level file stand in the cache before any preparation.
    QVERIFY(pictureCache().mkpath(QStringLiteral("0123456789abcdef")));
    for (const QString &name : {QStringLiteral("0123456789abcdef/face-300x201.argb32"),
                                QStringLiteral("f00d1e55c0ffee00.argb32")}) {
        QFile stale(pictureCache().filePath(name));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }

    // Preparing at 300×201 and then at 440×295 leaves only the latter's file, and all the stale
    // entries are removed.
    QVERIFY(!preparedAhead(path, QSize(300, 201)).isNull());
    QVERIFY(!preparedAhead(path, QSize(440, 295)).isNull());
    const QStringList files = cachedFiles();
    QCOMPARE(files.size(), 1);
    // QVERIFY2 prints the kept file's name if the check fails.
    QVERIFY2(files.first().endsWith(QLatin1String("-440x295.argb32")), qPrintable(files.first()));
    // Counts top-level entries too, so an emptied but remaining folder would also fail.
    QCOMPARE(pictureCache().entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

// Pictures drawn where they are shown are kept in memory only.
void TestWidgetKit::otherPicturesStayOffTheDisk()
{
    QVERIFY(pictureCache().removeRecursively());
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    // Drawing the same picture twice, fetching a pixmap and showing a PictureBox must each leave
    // the cache folder empty.
    picture::draw(painter, QRectF(0, 0, 400, 300), QStringLiteral(":/zepo/login_bg.svg"));
    picture::draw(painter, QRectF(0, 0, 400, 300), QStringLiteral(":/zepo/login_bg.svg"));
    painter.end();
    QVERIFY(!picture::pixmap(QStringLiteral(":/zepo/logo.svg"), QSize(64, 64)).isNull());
    PictureBox box;
    box.setPicture(QStringLiteral(":/zepo/topbar.svg"));
    box.resize(300, 40);
    box.grab();
    QCOMPARE(cachedFiles(), QStringList());
}

// The root column holds a whole file's bytes. Width and height win over viewBox, "px" and
// surrounding blanks are accepted, and viewBox alone gives its last two numbers, separated by
// commas or spaces.
void TestWidgetKit::svgNaturalSize_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QSizeF>("size");
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" )";
    const QByteArray square = R"(><rect width="10" height="10"/></svg>)";
    QTest::newRow("width and height")
        << svg + R"(width="38" height="28" viewBox="0 0 76 56")" + square << true << QSizeF(38, 28);
    QTest::newRow("pixels named") << svg + R"(width="38px" height=" 28.5px ")" + square << true
                                  << QSizeF(38, 28.5);
    QTest::newRow("view box only") << svg + R"(viewBox="0,0 200, 64")" + square << true << QSizeF(200, 64);
    // A file that is not SVG does not exist as a picture, and naturalSize gives an invalid QSizeF.
    QTest::newRow("not an svg") << QByteArray("<html><body/></html>") << false << QSizeF();
    QTest::newRow("not xml") << QByteArray("GIF89a") << false << QSizeF();
}

// The size a picture is laid out at is read from the file itself, without the SVG library.
void TestWidgetKit::svgNaturalSize()
{
    QFETCH(QByteArray, root);
    QFETCH(bool, exists);
    QFETCH(QSizeF, size);
    // The temporary folder and its file are removed when the folder object goes out of scope.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.svg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(root);
    file.close();
    QCOMPARE(picture::exists(path), exists);
    QCOMPARE(picture::naturalSize(path), size);
}

// On a screen of two device pixels per pixel a picture is drawn at the device's
// pixels, not drawn small and stretched.
void TestWidgetKit::svgDrawnAtDevicePixels()
{
    const QString path = QStringLiteral(":/zepo/logo.svg");
    // Paints a side×side logical square into an image of side×ratio device pixels. It then resets
    // the ratio to 1 so that images compare by their pixels alone.
    const auto drawn = [&path](int side, qreal ratio) {
        QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        picture::draw(painter, QRectF(0, 0, side, side), path);
        painter.end();
        image.setDevicePixelRatio(1);
        return image;
    };
    const QImage sharp = drawn(96, 1);
    // The centre pixel must not be transparent, so the comparison below is not between two empty
    // images.
    QVERIFY(sharp.pixelColor(48, 48).alpha() > 0);
    // 48 logical pixels at ratio 2 give 96×96 device pixels, and these must equal the logo drawn
    // directly at 96.
    QCOMPARE(drawn(48, 2), sharp);
}

// Creates the QApplication and runs every slot; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestWidgetKit)
#include "tst_widgetkit.moc"
