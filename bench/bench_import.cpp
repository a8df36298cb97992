// Product and party imports of 10,000 rows from .xlsx through the import dialogs and the
// stand-in, in two parts, each against a baseline of the same work in the same run:
// - the read into the preview (ExcelToDataset) against openpyxl reading the same file;
// - the send and store ("（2）确定导入以上数据": the preview's checks, the one
//   "Wspbase.impexcel" or "Wpeople.impexcel" and the stand-in's store) against the same body
//   posted through the same transport to a server of the same make that only answers, plus
//   the plain SQL store of the same rows inside SQLite on the stand-in's file.

#include "clientfixture.h"
#include "masterdatafixture.h"
#include "replyserver.h"
#include "requestrounds.h"

#include "database.h"
#include "demosession.h"
#include "masterdata/u_people_imp.h"
#include "masterdata/u_spbase_imp.h"
#include "platform/core/dataset.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "u_data_dataset.h"
#include "u_data_handover.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Rows written to each spreadsheet; the preview must hold exactly this many before the send is
// timed, and it ends each printed name, as in import_read_products_10000.
constexpr int kRows = 10000;
// Each round writes fresh files under its own prefix (B0, B1, B2), so one round's product numbers
// and party names never meet an earlier round's.
constexpr int kRounds = 3;
// These goals are passed to requestrounds::print with each median pair: the read goal for the
// preview read, the store goal for both send-and-store lines.
constexpr double kReadGoal = 0.1;
constexpr double kStoreGoal = 1.5;
// If this interpreter can't write the files, python() fails and main prints that the baseline was
// not measured, then exits 0.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Writes `rows` products numbered PREFIX-n, or parties named PREFIX-n, with openpyxl, as a
// user's spreadsheet program would.
const char *const kWrite = R"(
import sys, openpyxl
kind, prefix, rows, path = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Sheet1")
if kind == "products":
    ws.append(["货号", "商品名称", "型号规格", "商品单位", "入库单价", "成本单价", "销售单价", "初始库存",
               "所属分类", "商品条码", "备用1", "备用2", "备注"])
    for i in range(rows):
        ws.append(["%s-%05d" % (prefix, i), "导入商品%d号" % i, "规格%d" % (i % 40), "个", 1.5 + i % 7, 1.2,
                   3.8 + i % 5, i % 100, "分类%d" % (i % 12), 6900000000000 + i, "", "", "备注文字"])
else:
    ws.append(["名称", "联系人", "电话", "地址", "备注", "其它", "所属分类"])
    for i in range(rows):
        ws.append(["%s-%05d" % (prefix, i), "联系人%d" % (i % 90), "0571-%08d" % i, "文三路%d号" % i, "",
                   "", "分类%d" % (i % 12)])
wb.save(path)
)";

const char *const kRead = R"(
import sys, time, openpyxl
t = time.perf_counter()
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
rows = [[c for c in row] for row in ws.values]
print((time.perf_counter() - t) * 1000)
)";

// True only when the script, run with -c and the given arguments, finishes within 600 s with exit
// code 0; its trimmed stdout goes to out when one is given.
bool python(const char *script, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + args);
    // waitForFinished is also false when the process can't start, so a missing interpreter fails
    // the same way as a nonzero exit.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return true;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The preview's rows as texts, in its field order.
std::vector<std::vector<std::string>> rowsOf(Dataset &preview)
{
    // The store functions read r[0] to r[12] for products and r[0] to r[6] for parties, so each
    // preview row must hold at least that many fields, in that order.
    std::vector<std::vector<std::string>> rows(std::size_t(preview.recordCount()));
    for (int row = 0; row < preview.recordCount(); ++row) {
        for (int field = 0; field < preview.fieldCount(); ++field)
            rows[std::size_t(row)].push_back(preview.text(row, field).toStdString());
    }
    return rows;
}

// The products with their opening stock logged, numbered apart from ours' rows.
void storeProducts(Database &db, std::int64_t ledger, const std::vector<std::vector<std::string>> &rows)
{
    // One transaction around every row, so the baseline pays a single commit for all 10,000 rows.
    Transaction transaction(db);
    Statement product = db.query("INSERT INTO spbase (ledger, b_spno, b_spname, b_spxh, b_spdw, b_cgprice, "
                                 "b_cbprice, b_spprice, b_kunum,"
                                 " b_fenlei, b_sp2num, b_spother1, b_spother2, b_spother3, fuser)"
                                 " VALUES (?, 'plain' || ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'demo01')");
    // The log row records old stock 0 and new stock r[7], the opening stock column.
    Statement log =
        db.query("INSERT INTO spbaselog (ledger, pdatetime, pspno, pspname, pspxh, pspdw, poldstock,"
                 " pnewstock, pother, fuser) VALUES (?, datetime('now', 'localtime'), 'plain' || ?,"
                 " ?, ?, ?, 0, ?, 'Excel导入', 'demo01')");
    for (const std::vector<std::string> &r : rows) {
        product.bindAll(ledger, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11],
                        r[12]);
        product.next();
        product.reset();
        // strtod gives 0 for "0", empty or non-numeric text, so such rows get no log row; with the
        // generated stock i % 100, 9,900 of 10,000 rows are logged.
        if (std::strtod(r[7].c_str(), nullptr) != 0) {
            log.bindAll(ledger, r[0], r[1], r[2], r[3], r[7]);
            log.next();
            log.reset();
        }
    }
    transaction.commit();
}

// The parties, each name looked up first as the ledger keeps names apart, named apart from ours' rows.
void storeParties(Database &db, std::int64_t ledger, const std::vector<std::vector<std::string>> &rows)
{
    Transaction transaction(db);
    // The name is matched after trim and with the same 'plain' prefix the insert adds, within this
    // ledger and party type ck.
    Statement taken =
        db.query("SELECT 1 FROM people WHERE ledger = ? AND ptype = 'ck' AND trim(pname) = 'plain' || ?");
    Statement party =
        db.query("INSERT INTO people (ledger, ptype, pname, ppeople, ptel, paddress, pother1,"
                 " pother2, pclass, fuser) VALUES (?, 'ck', 'plain' || ?, ?, ?, ?, ?, ?, ?, 'demo01')");
    for (const std::vector<std::string> &r : rows) {
        taken.bindAll(ledger, r[0]);
        if (taken.next())
            return;
        taken.reset();
        // From the insert's column list: r[1] contact, r[2] phone, r[3] address, r[4] and r[5] the
        // two other columns, r[6] the class.
        party.bindAll(ledger, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
        party.next();
        party.reset();
    }
    transaction.commit();
}

// One import dialog's two parts.
struct Import
{
    // kind names the file and the messages; method and rowsField build the body posted to the bare
    // server, s=method and rowsField=<preview as JSON>.
    const char *kind;
    const char *method;
    const char *rowsField;
    // One time per round in each; print takes the median of each vector.
    std::vector<double> read, readBaseline, store, storeBaseline;
};

// Reads the file into `dialog`'s preview, then sends and stores it, and the baselines of both.
template <class Dialog>
bool measure(Import &import, Dialog &dialog, Dataset &preview, const QString &path, ReplyServer &bare,
             Database &db, std::int64_t ledger,
             void (*store)(Database &, std::int64_t, const std::vector<std::vector<std::string>> &))
{
    // openpyxl reads the file before the dialog does; its printed milliseconds are this round's
    // read baseline.
    QByteArray read;
    if (!python(kRead, {path}, &read)) {
        std::fprintf(stderr, "bench_import: openpyxl could not read the %s\n", import.kind);
        return false;
    }
    import.readBaseline.push_back(read.toDouble());
    // Clearing the last message means the lastText check below sees only this import's outcome.
    MessageBox::clearShown();
    FileDialog::queueFileName(path);
    QElapsedTimer clock;
    clock.start();
    // The timed read: from the click to the filled preview.
    dialog.btn_addClick();
    import.read.push_back(double(clock.nsecsElapsed()) / 1e6);
    // The count is checked after the time is taken, so a short preview fails the run rather than
    // posting a fast time.
    if (preview.recordCount() != kRows) {
        std::fprintf(stderr, "bench_import: %d %s previewed\n", preview.recordCount(), import.kind);
        return false;
    }

    // Rows and body are built from the preview before the send clock starts, outside both sides'
    // times.
    const std::vector<std::vector<std::string>> rows = rowsOf(preview);
    const QStringList fields = WithSession({QLatin1String("s=") + import.method,
                                            QLatin1String(import.rowsField) + '=' + DatasetToJson(&preview)});
    clock.restart();
    dialog.btn_add1Click();
    // Waits up to 600 s for running requests and requires the success message; the store time is
    // read after this, so it covers the reply and the dialog's handling of it.
    if (!MasterdataFixture::waitForRequests(600000) || MessageBox::lastText() != QStringLiteral("导入成功")) {
        std::fprintf(stderr, "bench_import: %s sent, then %s\n", import.kind,
                     qPrintable(MessageBox::lastText()));
        return false;
    }
    import.store.push_back(double(clock.nsecsElapsed()) / 1e6);

    // The client's pause before the post counts on both sides.
    const double transport = requestrounds::timedPost(
        bare.url(), fields, [](const QString &) { return true; }, 0);
    // The plain SQL store is timed alone and added to the transport time, making the baseline
    // send-and-answer plus store.
    const auto start = std::chrono::steady_clock::now();
    store(db, ledger, rows);
    import.storeBaseline.push_back(transport + msSince(start));
    // A negative transport means the bare server gave no answer; measure then returns false and
    // main exits 1.
    if (transport < 0)
        std::fprintf(stderr, "bench_import: the bare server did not answer\n");
    return transport >= 0;
}

// Each side's per-round times are reduced to medians and printed with the goal.
void print(const std::string &name, const std::vector<double> &ours, const std::vector<double> &baseline,
           double goal)
{
    requestrounds::print(name.c_str(), {requestrounds::median(ours), requestrounds::median(baseline)}, goal);
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the environment already names a platform, so the dialogs can be shown with
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MasterdataFixture fixture;
    if (!fixture.start() || !fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword)) {
        std::fprintf(stderr, "bench_import: %s\n", qPrintable(fixture.errorString()));
        return 1;
    }
    FileDialog::setTestMode(true);
    Database db(fixture.service().dbFile().toStdString());
    // The demo account's ledger, written to by both baseline stores.
    const std::int64_t ledger = demoLedger(db);
    // The stand-in's certificate lies beside its CA.
    const QDir certs = QFileInfo(fixture.service().caFile()).dir();
    ReplyServer bare(certs.filePath(QStringLiteral("server.pem")),
                     certs.filePath(QStringLiteral("server.key")));
    // The fixed reply carries msg add; the transport predicate accepts any reply anyway.
    bare.setReply(R"({"ret":200,"data":{"code":200,"msg":"add"},"msg":"add"})");

    QTemporaryDir dir;
    // Positional: kind, method, rowsField, then four empty time vectors.
    Import products{"products", "Wspbase.impexcel", "binfo", {}, {}, {}, {}};
    Import parties{"parties", "Wpeople.impexcel", "pinfo", {}, {}, {}, {}};
    // ck matches the ptype the party baseline writes and looks up.
    PeopleType = QStringLiteral("ck");
    for (int round = 0; round < kRounds; ++round) {
        // Round 1 gives prefix B1, files B1products.xlsx and B1parties.xlsx, and rows B1-00000 to
        // B1-09999.
        const QString prefix = QStringLiteral("B%1").arg(round);
        for (Import *import : {&products, &parties}) {
            const QString path = dir.filePath(prefix + import->kind + QStringLiteral(".xlsx"));
            if (!python(kWrite, {import->kind, prefix, QString::number(kRows), path})) {
                std::printf("import %d rows: baseline not measured (no openpyxl)\n", kRows);
                return 0;
            }
        }
        // New dialogs each round; their datasets cds_spbase and cds_people are passed to measure
        // as the previews.
        TF_spbase_imp productDialog;
        productDialog.show();
        TF_people_imp partyDialog;
        partyDialog.show();
        // Products go first; || stops at the first failure, so a failed product import skips the
        // parties and exits 1.
        if (!measure(products, productDialog, *productDialog.cds_spbase,
                     dir.filePath(prefix + QStringLiteral("products.xlsx")), bare, db, ledger,
                     storeProducts) ||
            !measure(parties, partyDialog, *partyDialog.cds_people,
                     dir.filePath(prefix + QStringLiteral("parties.xlsx")), bare, db, ledger, storeParties))
            return 1;
    }
    const std::string size = "_" + std::to_string(kRows);
    print("import_read_products" + size, products.read, products.readBaseline, kReadGoal);
    print("import_send_store_products" + size, products.store, products.storeBaseline, kStoreGoal);
    print("import_send_store_parties" + size, parties.store, parties.storeBaseline, kStoreGoal);
    return 0;
}
