#pragma once

#include "grid.h"
#include "zeposkin.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace zeposkin {

// The template designer: the template text on the left of a live preview of the filled pages,
// with a list of the grids' fields to insert. Each save hands the text to the design callback.
//
// No Q_OBJECT here, nor anywhere in this library: it is unloaded after every call, and a
// meta-object of ours must never reach Qt's process-wide type registry. Lambdas do the wiring.
class DesignerDialog : public QDialog
{
public:
    DesignerDialog(QWidget *parent, const QString &title, const QString &templateText, const GridList &grids,
                   DesignCallback callback);

    QString templateText() const;
    // Hands the current text to the callback and marks it saved.
    void save();

    // Closing with unsaved changes asks first.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *createFieldPanel();
    QWidget *createEditorPanel(const QString &templateText);
    QWidget *createPreviewPanel();
    QWidget *createButtonRow();
    void fillFieldList();
    void insertField(const QTreeWidgetItem *item);
    void refreshPreview();
    void updateTitle(bool modified);

    const GridList m_grids; // shared, not copied
    const QString m_title;
    const DesignCallback m_callback;
    QTreeWidget *m_fields = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_unknown = nullptr;
    QLabel *m_pageInfo = nullptr;
    QScrollArea *m_pageView = nullptr;
    QVBoxLayout *m_pages = nullptr;
    QPushButton *m_saveButton = nullptr;
    QTimer *m_refresh = nullptr;
};

} // namespace zeposkin
