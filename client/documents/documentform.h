#pragma once

// What the outbound and the inbound document forms share: the header of nine
// label-and-edit panels, the line dataset cds_list and its grid with the floating
// buttons, the key filter, amounts and totals, the save checks, the load and save
// requests, the print decision after a save and, where the side has it, the earlier
// purchase prices of a line. A form passes in its widgets (DocumentParts) and what
// makes its side different (DocumentSide).

#include "formscaffold.h"
#include "platform/core/json.h"
#include "u_data_handover.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ButtonEdit;
class CheckedReply;
class DataGrid;
class Dataset;
class QAbstractButton;
class QAction;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class SumList;

// The dialogs a document form opens, and the print road after a save. Each picker
// answers only when the user confirmed (mrOK). The defaults are the pickers' open
// functions; tests put their own answers here.
struct DocumentDialogs
{
    // The customer (kind "ck") or supplier ("rk") picker.
    std::function<std::optional<Tpeople>(QWidget *parent, const QString &kind)> pickParty;
    // The product picker for one counterpart and side; the chosen row as name=value lines.
    std::function<std::optional<QStringList>(QWidget *parent, const QString &customer, const QString &side)>
        pickProduct;
    // The category picker of a custom header field ("fother1".."fother3") under its caption.
    std::function<std::optional<QString>(QWidget *parent, const QString &kind, const QString &caption)>
        pickCategory;
    // The settings dialog on tab `page`; true when its settings were saved.
    std::function<bool(QWidget *parent, int page)> editFieldSettings;
    // Fills the print grids from `form` and opens the template manager for `module`.
    std::function<void(QWidget *form, const QString &module)> designTemplates;
    // Fills the print grids from `form` and shows the print engine's preview of `data`.
    std::function<void(QWidget *form, const QString &title, const QString &data)> previewPrint;
    // The earlier purchase prices of product number `spno` (of `supplier` when the user
    // asks for it); the chosen price as text.
    std::function<std::optional<QString>(QWidget *parent, const QString &spno, const QString &supplier)>
        pickHistoryPrice;
};
DocumentDialogs &documentDialogs();
// Puts the defaults back.
void resetDocumentDialogs();

// What differs between the outbound and the inbound document.
struct DocumentSide
{
    const char *kind;        // "ck" / "rk": ftype, the party kind and the print module
    const char *gridName;    // "dbg_chuku"
    const char *settings;    // section of the custom header fields: "chuku" / "ruku"
    const char *loadMethod;  // "Wfstock.getlistfno"
    const char *priceMember; // picker member of the line price: "k_price" / "b_cgprice"
    bool keepsCost;          // outbound lines carry the cost price; inbound ones 0
    bool needsCounterpart;   // the product picker needs the customer first
    const char *productHint; // shown before the picker when typing in a product column; null: none
    int settingsPage;        // JsonsetPage of the custom-field settings
    const char *listButton;  // main-window component that opens the document list
    const char *printTitle;  // title of the print preview: "出库单打印"
    bool priceHistory;       // the price cell of the current line offers the earlier purchase prices
};

// The widgets of a document form, from its .ui.
struct DocumentParts
{
    QWidget *Pnl_top;
    QWidget *panels[9]; // flow order: pnl_fcom, Pnl_fdate, pnl_fdh, pnl_fpeople, pnl_ftel, pnl_faddress,
                        // pnl_fother1..3
    QLabel *labels[9];  // pnl_fcom_lab .. pnl_fother3_lab
    ButtonEdit *pnl_fcom_edt;
    QDateEdit *pnl_fdate_edt;
    QLineEdit *pnl_fdh_edt;
    QLineEdit *pnl_fpeople_edt;
    QLineEdit *pnl_ftel_edt;
    QLineEdit *pnl_faddress_edt;
    ButtonEdit *pnl_fother_edt[3];
    QWidget *Pnl_bottom;
    QLineEdit *Edt_fmoney;
    QAbstractButton *SpeedButton1; // 保存
    QAbstractButton *btn_set;      // 设置
    QAbstractButton *SpeedButton3; // 保存并打印
    DataGrid *grid;
};

// The parts of a form whose .ui names its widgets as both document forms do.
template <class Ui> DocumentParts documentParts(Ui &ui, DataGrid *grid)
{
    return {ui.Pnl_top,
            {ui.pnl_fcom, ui.Pnl_fdate, ui.pnl_fdh, ui.pnl_fpeople, ui.pnl_ftel, ui.pnl_faddress,
             ui.pnl_fother1, ui.pnl_fother2, ui.pnl_fother3},
            {ui.pnl_fcom_lab, ui.pnl_fdate_lab, ui.pnl_fdh_lab, ui.pnl_fpeople_lab, ui.pnl_ftel_lab,
             ui.pnl_faddress_lab, ui.pnl_fother1_lab, ui.pnl_fother2_lab, ui.pnl_fother3_lab},
            ui.pnl_fcom_edt,
            ui.pnl_fdate_edt,
            ui.pnl_fdh_edt,
            ui.pnl_fpeople_edt,
            ui.pnl_ftel_edt,
            ui.pnl_faddress_edt,
            {ui.pnl_fother1_edt, ui.pnl_fother2_edt, ui.pnl_fother3_edt},
            ui.Pnl_bottom,
            ui.Edt_fmoney,
            ui.SpeedButton1,
            ui.btn_set,
            ui.SpeedButton3,
            grid};
}

class DocumentForm : public FormPage
{
    Q_OBJECT

public:
    ~DocumentForm() override;

    Dataset *cds_list() const { return m_lines; }
    SumList *sum_list() const { return m_sums; }
    DataGrid *grid() const { return m_parts.grid; }
    // The document number the form saves to; empty for a new document.
    QString documentNo() const { return m_fno; }

    void ApplyFieldSettings();
    void LoadDone(const CheckedReply &reply);
    void PickOption(const QString &name);
    void SaveDocument(bool print);
    void SaveDone(const CheckedReply &reply);

    // Handlers named after their components.
    void SpeedButton1Click() { SaveDocument(false); }
    void SpeedButton3Click() { SaveDocument(true); }
    void btn_setClick();
    void pnl_fcom_edtButtonClick();
    void pnl_fdate_labClick();
    void gridbtn1Click();
    void grid_delClick();
    void MenuItem1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    void MenuItem4Click();
    // The earlier purchase prices of the current line (the inbound form only).
    void gridbtndjClick();

protected:
    DocumentForm(const DocumentSide &side, QWidget *parent);
    // Wires the widgets; the form calls it once its .ui is set up, then FormCreate.
    void setParts(const DocumentParts &parts);
    void FormCreate();
    void FormShow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createLines();
    void createGrid();
    void createMenu();
    void createFloatingButtons();
    void cds_listCalcFields(Dataset &lines);
    void sum_listSumListChanged();
    bool gridKeyPress(QKeyEvent *event);
    void placeFloatingButtons();
    void layoutHeader();
    void appendBlankLines(int count);
    void appendLoadedLine(const Json &line);
    // Ends a cell edit in progress and posts the current line.
    void commitGridEdit();
    // Index of the first line that stops the save; -1 when every line may be saved.
    int firstBadLine();
    QStringList saveFields(bool print) const;
    void setSaving(bool saving);
    // The edit of header field `index` (the order of DocumentParts::panels) and its text.
    QLineEdit *fieldEdit(int index) const;
    QString fieldText(int index) const;

    const DocumentSide &m_side;
    DocumentParts m_parts{};
    Dataset *m_lines = nullptr;
    SumList *m_sums = nullptr;
    QMenu *Pop_set = nullptr;
    QToolButton *gridbtn1 = nullptr;
    QToolButton *grid_del = nullptr;
    QToolButton *gridbtndj = nullptr;
    QString m_fno;
    bool m_saveAllowed = true; // false while a load is out, after a failed load and after the save
    bool m_saving = false;
    bool m_closing = false;
    QSize m_arrangedSize; // the size the controls were last laid out for
};
