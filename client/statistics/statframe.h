#pragma once

// The statistics frame: what the five statistics pages share. A date range, a
// grouping and one filter condition (a field and a value) go to the service as the
// expressions of their titles; the reply fills a grid with a total footer and one or
// two bar series. The chart is saved as a picture, the grid exported to a spreadsheet.
//
// A page describes itself in a StatView: its method and kind, its dataset and
// grid, its grouping and filter titles with their expressions, the custom fields
// of its settings section, its series and its export names.

#include "formscaffold.h"
#include "platform/core/fieldcolumn.h"
#include "statistics/barchart.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class CheckedReply;
class DataGrid;
class Dataset;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;

// A title the user picks and the expression sent for it.
struct StatLine
{
    QString title;
    QString expression;
};

// A custom field of the settings tree offered under its own title.
struct StatCustomField
{
    const char *member;     // the settings member ("fother1")
    const char *expression; // what the page sends for it
};

// A grid column: field, title and display format (empty: the field's own).
struct StatColumn
{
    const char *field;
    QString title;
    const char *format;
};

struct StatSeries
{
    BarSeriesSetup chart;
    const char *member; // the reply member that gives the bars' heights
};

// The day, month and year lines of a StatMap over the date field `dateField`, in
// that order, with the service's expressions for them.
QList<StatLine> dateLines(const QString &dateField);
// The titles of those lines.
QStringList dateTitles();

// The dataset of the two document pages (cds_tjchuku).
std::vector<FieldColumn> documentStatFields();
// The documents' custom header fields, each sent under its own name.
extern const std::vector<StatCustomField> DocumentCustomFields;

// The colours of the bars: the first series, and the second series of the outbound page.
inline constexpr QRgb FirstBarColour = 0x33CCFF;
inline constexpr QRgb SecondBarColour = 0xFF6633;
// What each list source shows before the first reply.
inline constexpr char Placeholder[] = "请点查询按钮生成";

struct StatView
{
    QString method;                  // "Wtjall.getfstocktj"
    QString kind;                    // sent as "ftype"; empty: not sent
    QString dataset;                 // "cds_tjchuku"
    QString grid;                    // "DBG_tjchuku"
    std::vector<FieldColumn> fields; // the dataset, the first field "xtitle"
    std::vector<StatColumn> columns; // the grid in design order
    QList<StatLine> lines;           // the fixed StatMap lines, in order
    QStringList groups;              // Com_group's fixed titles; none: the page has no grouping
    QString startGroup;              // the title selected at start
    QStringList keys;                // Com_key's fixed titles after "更多查询条件"
    QString section;                 // settings section of the custom fields; empty: none
    std::vector<StatCustomField> customFields;
    std::vector<StatSeries> series;
    QString sheetName;   // base name of the spreadsheet export
    QString pictureName; // base name of the chart picture
};

class StatFrame : public FormPage
{
    Q_OBJECT

public:
    ~StatFrame() override;

    void FormCreate();
    void FormShow() override;
    void btn_searchClick();
    void Com_groupChange();
    void btn_setClick();
    void MenuItem1Click();
    void MgridsetClick();
    void StatDone(const CheckedReply &reply);

    // The request the query sends now, without "token" and "t".
    QStringList queryFields() const;

    QComboBox *Com_group = nullptr; // null on a page without grouping
    QDateEdit *date_s;
    QDateEdit *date_e;
    QComboBox *Com_key;
    QLineEdit *Edt_key;
    QPushButton *btn_search;
    QPushButton *btn_set;
    QMenu *Pop_gridset;
    DataGrid *grid;
    Dataset *dataset;
    BarChart *Chart_tjchu;
    QList<StatLine> StatMap; // the page's titles and expressions, built on its first show

protected:
    StatFrame(StatView view, QWidget *parent);

    const StatView &view() const { return m_view; }

private:
    void createControls();
    void createGrid();
    void addCustomFields();
    QString expressionOf(const QString &title) const;
    void addItem(QComboBox *box, const QString &title);

    StatView m_view;
    QSplitter *m_splitter;
    int m_query = 0; // the latest query; only its reply fills the page
};
