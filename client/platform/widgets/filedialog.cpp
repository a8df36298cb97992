/*
 * Runs open and save file dialogs through run(), which either shows a QFileDialog or, in test
 * mode, records the request and answers it from a queue. The test state and the last chosen folder
 * are function-local statics shared by every call. setTestMode must come before any answers are
 * queued, because it empties the queue. A real dialog opens where the last accepted file was,
 * starting in the documents folder. Its filter comes from qtFilter.
 */
#include "platform/widgets/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace {

// Answers are taken front first, one for each dialog shown while test mode is on.
struct TestState
{
    bool on = false;
    QList<std::optional<QString>> answers; // no value: cancel
    QList<FileDialog::Request> requests;
};

TestState &testState()
{
    static TestState state;
    return state;
}

// The folder the next dialog opens in: where the user last chose a file.
QString &lastFolder()
{
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

// ("report", "xls") and ("report", ".xls") both give "report.xls"; "report.txt" and an empty path
// come back unchanged.
QString withDefaultExtension(const QString &path, const QString &extension)
{
    if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return extension.startsWith(u'.') ? path + extension : path + u'.' + extension;
}

} // namespace

QString FileDialog::getSaveFileName(QWidget *parent, const QString &title, const QString &filter,
                                    const QString &proposedName, const QString &defaultExtension)
{
    return run(parent, {Kind::Save, title, filter, proposedName, defaultExtension});
}

QString FileDialog::getOpenFileName(QWidget *parent, const QString &title, const QString &filter)
{
    return run(parent, {Kind::Open, title, filter, QString(), QString()});
}

QString FileDialog::run(QWidget *parent, const Request &request)
{
    TestState &state = testState();
    if (state.on) {
        state.requests.append(request);
        // An empty queue counts as a cancel, but the request is still recorded.
        const std::optional<QString> answer =
            state.answers.isEmpty() ? std::nullopt : state.answers.takeFirst();
        if (!answer)
            return QString();
        return request.kind == Kind::Save ? withDefaultExtension(*answer, request.defaultExtension) : *answer;
    }

    QFileDialog dialog(parent, request.title, lastFolder());
    dialog.setNameFilter(qtFilter(request.filter));
    if (request.kind == Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QString suffix = request.defaultExtension;
        // QFileDialog takes the suffix without its dot: ".xls" becomes "xls".
        dialog.setDefaultSuffix(suffix.startsWith(u'.') ? suffix.mid(1) : suffix);
        dialog.selectFile(request.proposedName);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    // Only an accepted real dialog moves the next start folder; test answers never do.
    lastFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString FileDialog::qtFilter(const QString &filter)
{
    // Even indexes are captions and the next odd ones their patterns, so a trailing caption with
    // no patterns is dropped by the i + 1 bound. "Excel|*.xlsx; *.xls;" gives "Excel (*.xlsx
    // *.xls)".
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        // A pattern of only spaces is empty after trimming and is removed, so no double space
        // enters the list.
        patterns.removeAll(QString());
        filters.append(QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns.join(u' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

void FileDialog::setTestMode(bool on)
{
    // Turning the mode on or off also drops earlier answers and recorded requests.
    testState() = TestState();
    testState().on = on;
}

void FileDialog::queueFileName(const QString &path)
{
    testState().answers.append(path);
}

void FileDialog::queueCancel()
{
    testState().answers.append(std::nullopt);
}

QList<FileDialog::Request> FileDialog::requests()
{
    return testState().requests;
}

FileDialog::Request FileDialog::lastRequest()
{
    return testState().requests.isEmpty() ? Request() : testState().requests.constLast();
}
