#pragma once

// Every file dialog of the client goes through here, so that tests can read what a
// dialog was asked (title, filter, proposed name) and answer it with a file name or
// a cancel, without a real modal dialog.
//
// Filters come in the form the forms write them: "Excel文件|*.xlsx;*.xls", pairs of
// a caption and ';'-separated patterns, the pairs also separated by '|'.

#include <QList>
#include <QString>

class QWidget;

class FileDialog
{
public:
    enum class Kind
    {
        Open,
        Save
    };

    // What a dialog was asked to show.
    struct Request
    {
        Kind kind = Kind::Open;
        QString title;
        QString filter; // as the caller wrote it
        QString proposedName;
        QString defaultExtension;
    };

    // A save dialog proposing `proposedName`; a name typed without an extension gets
    // `defaultExtension` (".xls"). It never asks about replacing a file: writers refuse
    // existing files themselves. Returns the chosen path, empty when cancelled.
    static QString getSaveFileName(QWidget *parent, const QString &title, const QString &filter,
                                   const QString &proposedName, const QString &defaultExtension = QString());
    // An open dialog for an existing file; empty when cancelled.
    static QString getOpenFileName(QWidget *parent, const QString &title, const QString &filter);

    // "Excel文件|*.xlsx;*.xls;" -> "Excel文件 (*.xlsx *.xls)"; several pairs join with ";;".
    static QString qtFilter(const QString &filter);

    // Testing: no real dialog is shown; each dialog records its request and takes
    // the next queued answer, or is cancelled when none is queued. A queued save
    // name without an extension gets the default extension, as the real dialog does.
    static void setTestMode(bool on);
    static void queueFileName(const QString &path);
    static void queueCancel();
    static QList<Request> requests();
    static Request lastRequest();

private:
    static QString run(QWidget *parent, const Request &request);
};
