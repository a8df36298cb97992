/*
 * Edits a print template's HTML text beside a tree of the grids' fields and a live page preview.
 * Double-clicking a field inserts its placeholder at the cursor. Each edit or resize of the
 * preview pane restarts one single-shot timer, whose timeout fills the template from the grids and
 * redraws the page images. Save hands the text to the callback and clears the document's modified
 * flag, which the title's " *" follows; closing with unsaved changes asks first. The timer must
 * exist before the editor and preview panels are built, since both connect to it.
 */
#include "designerdialog.h"

#include "pagerenderer.h"
#include "printdialogs.h"
#include "printtemplate.h"
#include "text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zeposkin {

namespace {

// Field items keep the text to insert under this role; the grid headings carry none, so
// insertField ignores them.
constexpr int PlaceholderRole = Qt::UserRole;
// Each change restarts the timer, so typing or dragging the splitter redraws the preview only
// once, this long after the last change.
constexpr int PreviewDelayMs = 250;
// At most this many page images are drawn; the count shown in the heading comes back from the
// renderer separately.
constexpr int PreviewMaxPages = 10;
// Margin around the pages and gap between them; it is also taken twice from the viewport width
// when the page is fitted.
constexpr int PagePadding = 16;

const char *const SyntaxHint = "双击字段插入到光标处。{{表.列名}} 取值，{{表[列号]}} 按位置取值（从 0 起），"
                               "|标题 取列名，|大写 金额大写，|合计 明细列合计；"
                               "data-repeat=\"明细表\" 的 <tr> 每行数据重复一次。";

// Colours the tags and, more strongly, the placeholders of the template text.
class TemplateHighlighter : public QSyntaxHighlighter
{
public:
    explicit TemplateHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
    {
        m_tag.setForeground(QColor(0x1f, 0x5f, 0xa8));
        m_comment.setForeground(QColor(0x80, 0x80, 0x80));
        m_placeholder.setForeground(QColor(0xa0, 0x40, 0x0a));
        m_placeholder.setBackground(QColor(0xff, 0xf3, 0xe0));
        m_placeholder.setFontWeight(QFont::Bold);
    }

protected:
    // Later formats overwrite earlier ones, so a placeholder inside a tag keeps its own colour.
    // Blocks are lines and no state is kept, so a comment spread over lines is not coloured.
    void highlightBlock(const QString &text) override
    {
        apply(text, m_tagPattern, m_tag);
        apply(text, m_commentPattern, m_comment);
        apply(text, m_placeholderPattern, m_placeholder);
    }

private:
    void apply(const QString &text, const QRegularExpression &pattern, const QTextCharFormat &format)
    {
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), format);
        }
    }

    // A letter must follow "<" or "</", so "<!--" and "<!DOCTYPE" are not taken for tags.
    const QRegularExpression m_tagPattern{"</?[A-Za-z][^>]*>"_text};
    const QRegularExpression m_commentPattern{"<!--.*?-->"_text};
    // Lazy, so "{{a.b}} x {{c.d}}" gives two matches rather than one reaching across " x ".
    const QRegularExpression m_placeholderPattern{"\\{\\{.*?\\}\\}"_text};
    QTextCharFormat m_tag;
    QTextCharFormat m_comment;
    QTextCharFormat m_placeholder;
};

// Re-renders the pages when the preview pane changes width.
class PageView : public QScrollArea
{
public:
    // The timer belongs to the dialog; this view only restarts it.
    explicit PageView(QTimer *refresh) : m_refresh(refresh) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        m_refresh->start();
    }

private:
    QTimer *m_refresh;
};

// One pane of the splitter: a heading row with a bold title above its contents.
struct Pane
{
    QWidget *widget;
    QVBoxLayout *layout;
    QHBoxLayout *heading;
};

// The heading row is added to the pane's layout, which takes it over; the caller adds the contents
// below it.
Pane makePane(const QString &title, int leftMargin, int rightMargin)
{
    Pane pane{new QWidget, nullptr, new QHBoxLayout};
    pane.layout = new QVBoxLayout(pane.widget);
    pane.layout->setContentsMargins(leftMargin, 0, rightMargin, 0);
    auto *label = new QLabel(title);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    pane.heading->addWidget(label);
    pane.heading->addStretch();
    pane.layout->addLayout(pane.heading);
    return pane;
}

// The name form is used only when the trimmed caption is not empty, has no "|", and columnOf of
// the caption gives back this column; otherwise the position form. Example: grid "明细" whose
// columns 0 and 1 are both captioned "数量" gives "{{明细.数量}}" for column 0 if columnOf returns 0,
// and "{{明细[1]}}" for column 1.
QString fieldPlaceholder(const Grid &grid, int col)
{
    const QString caption = grid.caption(col).trimmed();
    if (caption.isEmpty() || grid.columnOf(grid.caption(col)) != col || caption.contains(QLatin1Char('|')))
        return "{{%1[%2]}}"_text.arg(grid.id()).arg(col);
    return "{{%1.%2}}"_text.arg(grid.id(), caption);
}

// One row with a cell for every column, each holding that column's placeholder, ready to repeat
// once per data row.
QString repeatRowSkeleton(const Grid &grid)
{
    QString row = "<tr data-repeat=\"%1\">"_text.arg(grid.id());
    for (int col = 0; col < grid.cols(); ++col)
        row += "<td>%1</td>"_text.arg(fieldPlaceholder(grid, col));
    return row + "</tr>"_text;
}

// The placeholder is both shown in column 1 and stored for insertion; the tooltips show it whole
// when the column is too narrow.
QTreeWidgetItem *fieldItem(QTreeWidgetItem *parent, const QString &name, const QString &placeholder)
{
    auto *item = new QTreeWidgetItem(parent, {name, placeholder});
    item->setData(0, PlaceholderRole, placeholder);
    item->setToolTip(0, placeholder);
    item->setToolTip(1, placeholder);
    return item;
}

} // namespace

DesignerDialog::DesignerDialog(QWidget *parent, const QString &title, const QString &templateText,
                               const GridList &grids, DesignCallback callback)
    : QDialog(parent), m_grids(grids), m_title(title.isEmpty() ? "模板设计"_text : title),
      m_callback(callback)
{
    setObjectName("designer"_text);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(PreviewDelayMs);
    connect(m_refresh, &QTimer::timeout, this, [this] { refreshPreview(); });

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(createFieldPanel());
    splitter->addWidget(createEditorPanel(templateText));
    splitter->addWidget(createPreviewPanel());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(splitter, 1);
    layout->addWidget(createButtonRow());

    // Without a screen a 1280×800 area is assumed. The dialog takes 90% of the area, at most
    // 1280×800: 1366×768 available gives 1229×691.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    resize(std::min(1280, available.width() * 9 / 10), std::min(800, available.height() * 9 / 10));
    // The field pane starts at 230 px and the other two at two fifths of the dialog width each;
    // the splitter scales these to the space it has.
    splitter->setSizes({230, width() * 2 / 5, width() * 2 / 5});

    // The loaded text counts as unchanged, so the title starts without " *".
    updateTitle(false);
    m_editor->setFocus();
}

void DesignerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first pages are drawn once the pane has its width, so that they fit it from the start.
    if (!event->spontaneous())
        refreshPreview();
}

QWidget *DesignerDialog::createFieldPanel()
{
    const Pane pane = makePane("插入字段"_text, 0, 4);
    m_fields = new QTreeWidget;
    m_fields->setObjectName("fields"_text);
    m_fields->setHeaderLabels({"字段"_text, "写法"_text});
    m_fields->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_fields->setMinimumWidth(200);
    fillFieldList();
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { insertField(item); });
    pane.layout->addWidget(m_fields, 1);
    return pane.widget;
}

QWidget *DesignerDialog::createEditorPanel(const QString &templateText)
{
    const Pane pane = makePane("模板（HTML）"_text, 4, 4);
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName("editor"_text);
    // The family list gives a monospaced face for CJK text as well.
    QFont mono("DejaVu Sans Mono"_text);
    mono.setFamilies({"DejaVu Sans Mono"_text, "WenQuanYi Micro Hei Mono"_text, "monospace"_text});
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    m_editor->setFont(mono);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A tab is two spaces wide.
    m_editor->setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' ')) * 2);
    // The highlighter is parented to the document and goes with it.
    new TemplateHighlighter(m_editor->document());
    m_editor->setPlainText(templateText);
    // Clears the flag so that closing asks nothing until the user edits.
    m_editor->document()->setModified(false);
    // Connected after the text is loaded, so loading does not start the timer; showEvent draws the
    // first pages.
    connect(m_editor, &QPlainTextEdit::textChanged, m_refresh, qOverload<>(&QTimer::start));
    connect(m_editor->document(), &QTextDocument::modificationChanged, this,
            [this](bool modified) { updateTitle(modified); });
    pane.layout->addWidget(m_editor, 1);
    // Plain text, so a field name that looks like markup is shown as written.
    m_unknown = new QLabel;
    m_unknown->setObjectName("unknownFields"_text);
    m_unknown->setTextFormat(Qt::PlainText);
    m_unknown->setWordWrap(true);
    m_unknown->setStyleSheet("color:#b00020"_text);
    m_unknown->hide();
    pane.layout->addWidget(m_unknown);
    return pane.widget;
}

QWidget *DesignerDialog::createPreviewPanel()
{
    const Pane pane = makePane("预览"_text, 4, 0);
    m_pageInfo = new QLabel;
    m_pageInfo->setObjectName("pageInfo"_text);
    m_pageInfo->setTextFormat(Qt::PlainText);
    m_pageInfo->setStyleSheet("color:#555555"_text);
    pane.heading->addWidget(m_pageInfo);

    m_pageView = new PageView(m_refresh);
    m_pageView->setObjectName("pageView"_text);
    // The pages widget follows the viewport's width, which refreshPreview reads to fit the page.
    m_pageView->setWidgetResizable(true);
    m_pageView->setMinimumWidth(260);
    auto *pages = new QWidget;
    pages->setObjectName("pages"_text);
    pages->setStyleSheet("#pages { background:#d9dce1; }"_text);
    m_pages = new QVBoxLayout(pages);
    m_pages->setContentsMargins(PagePadding, PagePadding, PagePadding, PagePadding);
    m_pages->setSpacing(PagePadding);
    m_pageView->setWidget(pages);
    pane.layout->addWidget(m_pageView, 1);
    return pane.widget;
}

QWidget *DesignerDialog::createButtonRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 0);
    auto *hint = new QLabel(QString::fromUtf8(SyntaxHint));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setStyleSheet("color:#555555"_text);
    layout->addWidget(hint, 1);

    auto *preview = new QPushButton("打印预览…"_text);
    preview->setObjectName("previewButton"_text);
    // Previews the editor's current text, saved or not.
    connect(preview, &QPushButton::clicked, this, [this] {
        const PrintTemplate filled(templateText(), m_grids);
        runPreview(this, m_title, filled, QString());
    });
    m_saveButton = new QPushButton("保存"_text);
    m_saveButton->setObjectName("saveButton"_text);
    m_saveButton->setShortcut(QKeySequence::Save);
    // With no callback there is nothing to save to: the button stays off and reject never asks.
    m_saveButton->setEnabled(m_callback != nullptr);
    if (!m_callback)
        m_saveButton->setToolTip("打开设计器的程序没有接收模板，无法保存"_text);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto *close = new QPushButton("关闭"_text);
    close->setObjectName("closeButton"_text);
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    // With auto-default off, no button becomes the default, so Enter presses none of them.
    for (QPushButton *button : {preview, m_saveButton, close}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(88);
        layout->addWidget(button);
    }
    return row;
}

void DesignerDialog::fillFieldList()
{
    for (const Grid &grid : m_grids) {
        auto *top = new QTreeWidgetItem(m_fields, {grid.id()});
        // Headings are enabled but not selectable, and double-clicking one inserts nothing.
        top->setFlags(Qt::ItemIsEnabled);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        for (int col = 0; col < grid.cols(); ++col) {
            const QString caption = grid.caption(col).trimmed();
            // A column with an empty caption is listed as "（第 n 列）" and inserted by position.
            fieldItem(top, caption.isEmpty() ? "（第 %1 列）"_text.arg(col) : caption,
                      fieldPlaceholder(grid, col));
        }
        fieldItem(top, "全部字段"_text, "{{%1|字段}}"_text.arg(grid.id()));
        fieldItem(top, "整张表格"_text, "{{%1|表格}}"_text.arg(grid.id()));
        QTreeWidgetItem *row = fieldItem(top, "重复行"_text, repeatRowSkeleton(grid));
        // Double-clicking still inserts the whole row; column 1 shows only its opening tag.
        row->setText(1, "<tr data-repeat=\"%1\">…"_text.arg(grid.id()));
        top->setExpanded(true);
    }
}

void DesignerDialog::insertField(const QTreeWidgetItem *item)
{
    // Empty for grid headings.
    const QString text = item->data(0, PlaceholderRole).toString();
    if (text.isEmpty())
        return;
    m_editor->insertPlainText(text);
    m_editor->setFocus();
}

QString DesignerDialog::templateText() const
{
    return m_editor->toPlainText();
}

void DesignerDialog::save()
{
    if (!m_callback)
        return;
    const QByteArray utf8 = templateText().toUtf8();
    // The pointer is valid only during the call, since the UTF-8 buffer is local; a callback that
    // keeps the text must copy it.
    m_callback(utf8.constData());
    // Clearing the flag drops the " *" from the title through modificationChanged.
    m_editor->document()->setModified(false);
}

// Esc and the window's close box also end here, as QDialog routes both to reject.
void DesignerDialog::reject()
{
    if (m_callback && m_editor->document()->isModified()) {
        QMessageBox box(QMessageBox::Question, m_title, "模板已修改，是否保存？"_text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box.button(QMessageBox::Save)->setText("保存"_text);
        box.button(QMessageBox::Discard)->setText("不保存"_text);
        box.button(QMessageBox::Cancel)->setText("取消"_text);
        box.setDefaultButton(QMessageBox::Save);
        const int answer = box.exec();
        // Cancel keeps the dialog open; Discard closes without saving.
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Save)
            save();
    }
    QDialog::reject();
}

void DesignerDialog::refreshPreview()
{
    const PrintTemplate filled(templateText(), m_grids);
    const qreal paperWidth = filled.pageSetup().paperSize().width() / 25.4; // inches
    // Fit the page to the pane's width, leaving room for the frame and a vertical scroll bar.
    const int scrollBar = m_pageView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pageView);
    // Example: a 700 px viewport with a 16 px scroll bar leaves 700 − 32 − 16 − 4 = 648 px.
    const int available = m_pageView->viewport()->width() - 2 * PagePadding - scrollBar - 4;
    const qreal ratio = devicePixelRatioF();
    // Example: 210 mm paper is 8.27 in, so 648 px gives about 78 dots per inch, within the 30–150
    // bounds. The images are drawn at device pixels and the pixmap's ratio brings them back to
    // this size on screen.
    const qreal dotsPerInch = std::clamp(available / paperWidth, 30.0, 150.0);
    int pageCount = 0;
    const QVector<QImage> images =
        PageRenderer::pageImages(filled, dotsPerInch * ratio, PreviewMaxPages, &pageCount);

    // Every item goes, the old stretch included; a stretch has no widget, and deleting null does
    // nothing.
    while (QLayoutItem *item = m_pages->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QImage &image : images) {
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        auto *page = new QLabel;
        page->setPixmap(pixmap);
        page->setStyleSheet("border:1px solid #a8adb4; background:white;"_text);
        m_pages->addWidget(page, 0, Qt::AlignHCenter);
    }
    // Keeps the pages at the top when they are shorter than the viewport.
    m_pages->addStretch();

    m_pageInfo->setText("%1，共 %2 页"_text.arg(filled.pageSetup().describe()).arg(pageCount));
    // The text is always set; the label shows only while some field is unknown.
    m_unknown->setText("未找到这些字段：%1"_text.arg(filled.unknownFields().join("、"_text)));
    m_unknown->setVisible(!filled.unknownFields().isEmpty());
}

void DesignerDialog::updateTitle(bool modified)
{
    setWindowTitle(modified ? m_title + " *"_text : m_title);
}

} // namespace zeposkin
