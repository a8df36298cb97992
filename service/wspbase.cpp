/*
 * Manages a ledger's product catalogue. Each handler first checks the caller's rights, then reads
 * and checks a product from request fields or from imported JSON rows through one readProduct
 * template, and refuses a product number the ledger already uses before writing the spbase table.
 * A new product with nonzero stock also gets a stock-log entry; customer prices in spbasekh follow
 * a product's number when it is renamed and are deleted with it. The list handlers share one
 * column order between LIST_ROWS and writeItems, while the picker has its own in pickerItems, and
 * module() registers the tables and handlers.
 */
#include "wspbase.h"

#include "jsonrows.h"
#include "wfenlei.h"
#include "wpeople.h"
#include "wspbaselog.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace wspbase {

namespace {

namespace text {
const char NoListRight[] = "您没有【商品管理】或【库存查询】权限，请联系账本管理员。";
const char NoManageRight[] = "您没有【商品管理权限】，请联系账本管理员。";
const char NotFound[] = "商品不存在或已被删除";
const char OwnRowsOnly[] = "子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账";
const char InUse[] = "该商品已有出入库单据使用，不能删除";
const char NothingToImport[] = "没有可导入的数据";
const char BadImport[] = "导入数据格式不正确，请参照标准模板";
} // namespace text

// The text members of a product with what the editor lets the user type.
struct TextMember
{
    const char *name;
    const char *caption;
    std::size_t limit; // characters
};

// The order here fixes the Product::texts indexes and the member names read from forms and
// imports: index 0 is the number, 1 the name, 3 the category.
const TextMember TextMembers[] = {
    {"b_spno", "货号", 40},       {"b_spname", "商品名称", 100}, {"b_spxh", "型号规格", 60},
    {"b_fenlei", "商品分类", 60}, {"b_spdw", "商品单位", 60},    {"b_sp2num", "商品条码", 100},
    {"b_spother1", "备用1", 100}, {"b_spother2", "备用2", 100},  {"b_spother3", "备用3", 100},
};

struct NumberMember
{
    const char *name;
    const char *caption;
};

// The order fixes Product::numbers: index 3 is the stock, which update leaves out and
// logInitialStock reads.
const NumberMember NumberMembers[] = {
    {"b_cbprice", "成本单价"},
    {"b_cgprice", "入库单价"},
    {"b_spprice", "销售单价"},
    {"b_kunum", "库存数量"},
};

// The Product arrays take their sizes from these tables, so adding a member to a table also grows
// the matching array.
constexpr std::size_t TextCount = std::size(TextMembers);
constexpr std::size_t NumberCount = std::size(NumberMembers);

// A product as sent, cleaned and checked; numbers as the text SQLite turns into REAL.
struct Product
{
    std::string texts[TextCount];
    std::string numbers[NumberCount];

    // The number is the first text member, b_spno. category() returns the fourth, b_fenlei, as a
    // writable reference so that readProduct can fill in a default.
    const std::string &number() const { return texts[0]; }
    std::string &category() { return texts[3]; }
};

// An optional sign, digits and at most one point, with at least one digit; blank is 0.
std::optional<std::string> numberText(std::string_view text)
{
    // Blanks around the value are dropped first, so " 12.5 " is stored as "12.5" and an all-blank
    // value as "0". Text that isDecimalText refuses, or that is longer than 20 characters after
    // trimming, gives nothing, and readProduct turns that into its must-be-a-number refusal.
    text = wfenlei::trimBlanks(text);
    if (text.empty())
        return std::string("0");
    if (!wfenlei::isDecimalText(text) || text.size() > 20)
        return std::nullopt;
    return std::string(text);
}

// The product whose member `name` reads as value(name), or the message that refuses it.
template <class Value> std::optional<Product> readProduct(const Value &value, std::string &refusal)
{
    // Checks run in a fixed order and stop at the first failure: each text length in TextMembers
    // order, then the name, then the number, then each number in NumberMembers order. refusal is
    // written only when nothing is returned. Texts are kept as cleaned, not trimmed, but the
    // emptiness checks use trimmed text, so a name made only of blanks is refused.
    Product product;
    for (std::size_t i = 0; i < TextCount; ++i) {
        const TextMember &member = TextMembers[i];
        product.texts[i] = reply::cleanText(value(member.name));
        // The limit is compared with wfenlei::characterCount, not with the byte size of the text.
        if (wfenlei::characterCount(product.texts[i]) > member.limit) {
            refusal = std::string(member.caption) + "不能超过" + std::to_string(member.limit) + "个字";
            return std::nullopt;
        }
    }
    if (wfenlei::trimBlanks(product.texts[1]).empty()) {
        refusal = "请输入商品名称";
        return std::nullopt;
    }
    if (wfenlei::trimBlanks(product.number()).empty()) {
        refusal = "请输入商品货号";
        return std::nullopt;
    }
    // As the editor saves it, whichever client sends the product.
    if (wfenlei::trimBlanks(product.category()).empty())
        product.category() = wfenlei::Unclassified;
    for (std::size_t i = 0; i < NumberCount; ++i) {
        std::optional<std::string> number = numberText(value(NumberMembers[i].name));
        if (!number) {
            refusal = std::string(NumberMembers[i].caption) + "必须是数字";
            return std::nullopt;
        }
        // A number with more significant digits than wfenlei::MaxSignificantDigits is refused here
        // even when its text fits in 20 characters.
        if (wfenlei::significantDigits(*number) > wfenlei::MaxSignificantDigits) {
            refusal = std::string(NumberMembers[i].caption) + "不能超过" +
                      std::to_string(wfenlei::MaxSignificantDigits) + "位有效数字";
            return std::nullopt;
        }
        product.numbers[i] = *number;
    }
    return product;
}

std::optional<Product> readProduct(const Request &request, std::string &refusal)
{
    return readProduct([&request](const char *name) -> const std::string & { return request.field(name); },
                       refusal);
}

bool mayManage(const Caller &caller)
{
    // update, remove and impexcel need one of these two rights. insert also accepts the three
    // rights that mayCreate adds, and getlist also accepts right "2".
    return caller.hasRight("99") || caller.hasRight("8");
}

// New products come from product management and from the forms that offer one on the
// spot: stock in, stock out and customer prices.
bool mayCreate(const Caller &caller)
{
    return mayManage(caller) || caller.hasRight("0") || caller.hasRight("1") || caller.hasRight("4");
}

// The main account may change every product, a sub-account only those it entered.
bool mayChange(const Caller &caller, const std::string &enteredBy)
{
    // update and remove call this after mayManage passes. A caller who holds right "8" but not
    // "99" must therefore also be the row's stored fuser.
    return caller.hasRight("99") || enteredBy == caller.login;
}

// Fifteen placeholders in column order. insert and impexcel both bind them through bindProduct, so
// the two paths store the same columns.
constexpr char InsertProductSql[] = R"(
INSERT INTO spbase (ledger, b_spno, b_spname, b_spxh, b_fenlei, b_spdw, b_sp2num, b_spother1, b_spother2,
                    b_spother3, b_cbprice, b_cgprice, b_spprice, b_kunum, fuser)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))";

void bindProduct(Statement &insert, std::int64_t ledger, const Product &p, const std::string &user)
{
    // Binds the texts in TextMembers order and then the numbers in NumberMembers order, matching
    // the column list of InsertProductSql. The numbers go in as text, and SQLite's REAL affinity
    // converts them.
    insert.bindAll(ledger, p.texts[0], p.texts[1], p.texts[2], p.texts[3], p.texts[4], p.texts[5], p.texts[6],
                   p.texts[7], p.texts[8], p.numbers[0], p.numbers[1], p.numbers[2], p.numbers[3], user);
}

// A new product's stock enters the stock log, so that the log adds up to the stock.
void logInitialStock(Database &db, std::int64_t ledger, std::int64_t id, const Product &p, const char *reason,
                     const std::string &user)
{
    // The stored text is read with strtod, so "0", "0.00" and "-0" all count as zero and log
    // nothing. A stock of "240" logs an entry carrying "0" and "240".
    if (std::strtod(p.numbers[3].c_str(), nullptr) == 0)
        return;
    wspbaselog::logChange(db, ledger, {id, p.texts[0], p.texts[1], p.texts[2], p.texts[4], "0", p.numbers[3]},
                          reason, user);
}

bool numberTaken(Database &db, std::int64_t ledger, const std::string &number, std::int64_t exceptId)
{
    // exceptId lets update skip the product's own row. insert passes 0, an id SQLite never assigns
    // by itself, so every row of the ledger counts. The check runs before any write so that the
    // client gets duplicateMessage instead of a UNIQUE (ledger, b_spno) failure.
    return db
        .query("SELECT 1 FROM spbase WHERE ledger = ? AND b_spno = ? AND id <> ?", ledger, number, exceptId)
        .next();
}

std::string duplicateMessage(const std::string &number)
{
    return "货号“" + number + "”已经存在，请换一个货号";
}

Json insert(Request &request)
{
    if (!mayCreate(request.caller))
        return reply::failed(text::NoManageRight);
    std::string refusal;
    std::optional<Product> p = readProduct(request, refusal);
    if (!p)
        return reply::failed(refusal);
    const std::int64_t ledger = request.caller.ledger;
    if (numberTaken(request.db, ledger, p->number(), 0))
        return reply::failed(duplicateMessage(p->number()));
    Statement row = request.db.query(InsertProductSql);
    bindProduct(row, ledger, *p, request.caller.login);
    // Stepping runs the insert. lastInsertId must be read right after it, before logInitialStock
    // writes a row of its own.
    row.next();
    const std::int64_t id = request.db.lastInsertId();
    logInitialStock(request.db, ledger, id, *p, "新增商品", request.caller.login);
    Json data = reply::done("保存成功");
    // The new id is sent back as text, together with the login that was stored as the row's fuser.
    data["id"] = std::to_string(id);
    data["fuser"] = request.caller.login;
    return data;
}

// The stock is left alone: it changes only through documents and stock corrections.
Json update(Request &request)
{
    // update needs mayManage, which is stricter than insert's mayCreate, and then mayChange on the
    // row's stored fuser.
    if (!mayManage(request.caller))
        return reply::failed(text::NoManageRight);
    const std::optional<std::int64_t> id = wfenlei::parseRowId(request.field("id"));
    const std::int64_t ledger = request.caller.ledger;
    // The query is bound with 0 when the id does not parse. The !id test runs first, so next() is
    // never reached for an unparsed id. A row that belongs to another ledger is reported as not
    // found.
    Statement current = request.db.query("SELECT b_spno, fuser FROM spbase WHERE id = ? AND ledger = ?",
                                         id.value_or(0), ledger);
    if (!id || !current.next())
        return reply::failed(text::NotFound);
    if (!mayChange(request.caller, current.text(1)))
        return reply::failed(text::OwnRowsOnly);
    const std::string oldNumber = current.text(0);
    std::string refusal;
    std::optional<Product> p = readProduct(request, refusal);
    if (!p)
        return reply::failed(refusal);
    // The duplicate check leaves out this row, so saving a product under its own unchanged number
    // passes.
    if (numberTaken(request.db, ledger, p->number(), *id))
        return reply::failed(duplicateMessage(p->number()));
    // b_kunum is not in the SET list, and neither is fuser, so the row keeps the login that
    // created it.
    request.db.run(R"(UPDATE spbase SET b_spno = ?, b_spname = ?, b_spxh = ?, b_fenlei = ?, b_spdw = ?,
                                        b_sp2num = ?, b_spother1 = ?, b_spother2 = ?, b_spother3 = ?,
                                        b_cbprice = ?, b_cgprice = ?, b_spprice = ?
                      WHERE id = ? AND ledger = ?)",
                   p->texts[0], p->texts[1], p->texts[2], p->texts[3], p->texts[4], p->texts[5], p->texts[6],
                   p->texts[7], p->texts[8], p->numbers[0], p->numbers[1], p->numbers[2], *id, ledger);
    // Customer prices are keyed by the product number: they follow it.
    if (oldNumber != p->number())
        request.db.run("UPDATE spbasekh SET b_spno = ? WHERE ledger = ? AND b_spno = ?", p->number(), ledger,
                       oldNumber);
    Json data = reply::done("保存成功");
    data["id"] = std::to_string(*id);
    return data;
}

// Converts the column's text with strtod; text that does not start with a number gives 0.
double number(const Statement &row, int column)
{
    return std::strtod(row.text(column).c_str(), nullptr);
}

// The picker's columns, in the order of PickerSearchSql and PickerCategorySql.
Json pickerItems(Statement &rows)
{
    // Columns 1 to 8 fill these members in this order. Column 0 is the id, 9 the barcode and 10 to
    // 14 the numbers, so 1 id, 8 texts, 1 barcode and 5 numbers make the 15 members reserved
    // below.
    static const char *const texts[] = {"b_fenlei",   "b_spno", "b_spname",   "b_spxh",
                                        "b_spother1", "b_spdw", "b_spother2", "b_spother3"};
    Json items = Json::array();
    while (rows.next()) {
        Json item = Json::object();
        // Room for the 15 members at once: growing the member list one by one costs as
        // much as the rest of the row.
        item.get_ptr<Json::object_t *>()->reserve(15);
        item["id"] = rows.text(0);
        for (int i = 0; i < int(std::size(texts)); ++i)
            item[texts[i]] = rows.text(i + 1);
        item["b_sp2num"] = rows.text(9);
        item["b_cbprice"] = number(rows, 10);
        item["b_spprice"] = number(rows, 11);
        item["b_kunum"] = number(rows, 12);
        item["b_cgprice"] = number(rows, 13);
        item["k_price"] = number(rows, 14);
        items.push_back(std::move(item));
    }
    return items;
}

// The product categories in their list order, then any other category the products use.
Json categories(Database &db, std::int64_t ledger)
{
    // Both queries add to one array of {fname} objects; the listed categories come first, in
    // fenlei id order.
    Json fenlei = Json::array();
    Statement listed =
        db.query("SELECT fname FROM fenlei WHERE ledger = ? AND ftype = 'spfl' ORDER BY id", ledger);
    while (listed.next())
        fenlei.push_back(Json{{"fname", listed.text(0)}});
    Statement used = db.query(UsedCategoriesSql, ledger);
    while (used.next())
        fenlei.push_back(Json{{"fname", used.text(0)}});
    return fenlei;
}

Json getlistsel(Request &request)
{
    const std::int64_t ledger = request.caller.ledger;
    const std::string &side = request.field("ftype");
    const std::string customer = request.field("kcom");
    const std::string key(wfenlei::trimBlanks(request.field("fkey")));
    const bool byCategory = request.field("isfenlei") == "yes";
    // Both picker queries take ledger, side and customer first. The category query then takes
    // whether fkey was sent and the trimmed key; the search query takes the key and its LIKE
    // pattern.
    Statement rows =
        byCategory
            ? request.db.query(PickerCategorySql, ledger, side, customer, request.form.has("fkey"), key)
            : request.db.query(PickerSearchSql, ledger, side, customer, key, wpeople::containsPattern(key));
    Json data = reply::done("");
    data["items"] = pickerItems(rows);
    if (request.field("isload") == "yes")
        data["fenlei"] = categories(request.db, ledger);
    return data;
}

// The management list and the stock query, every row: ?1 the ledger, ?2 the keyword (empty lists
// all) and ?3 its LIKE pattern; the category list takes its category as ?2, the low-stock list
// the category as ?4 and whether one is chosen as ?5.
#define LIST_ROWS                                                                                            \
    "SELECT id, b_fenlei, b_spno, b_spname, b_spxh, b_spother1, b_spdw, b_spother2, b_spother3, b_sp2num,"   \
    "       b_cbprice, b_spprice, b_kunum, b_cgprice, fuser"                                                 \
    " FROM spbase WHERE ledger = ?1"
// ?2 = '' turns the filter off, so an empty key lists every row. Otherwise the ?3 pattern from
// wpeople::containsPattern is matched against seven text columns, with backslash declared as the
// LIKE escape.
#define LIST_KEYWORD                                                                                         \
    " AND (?2 = '' OR b_spno LIKE ?3 ESCAPE '\\' OR b_spname LIKE ?3 ESCAPE '\\'"                            \
    "      OR b_spxh LIKE ?3 ESCAPE '\\' OR b_sp2num LIKE ?3 ESCAPE '\\' OR b_spother1 LIKE ?3 ESCAPE '\\'"  \
    "      OR b_spother2 LIKE ?3 ESCAPE '\\' OR b_spother3 LIKE ?3 ESCAPE '\\')"

// In the order of the (ledger, id) index, or of the category's: read as stored, no sort.
const Sql ListSql = LIST_ROWS LIST_KEYWORD " ORDER BY id";
// The category comes in as ?2 and is compared without LIKE, so b_fenlei must match it exactly;
// this query has no keyword filter.
const Sql CategoryListSql = LIST_ROWS " AND b_fenlei = ?2 ORDER BY id";
// ?5 is the bound oneCategory flag, and when it is 0 the category in ?4 is ignored. Sorting by
// b_kunum and then id keeps products with equal stock in a steady order.
const Sql LowStockListSql = LIST_ROWS " AND (?5 = 0 OR b_fenlei = ?4)" LIST_KEYWORD " ORDER BY b_kunum, id";

void writeItems(Statement &rows, reply::List &items)
{
    // The column order follows LIST_ROWS: 10 texts in columns 0 to 9, 4 numbers in columns 10 to
    // 13, then fuser in column 14. Reordering either side shifts every member after the change.
    static const char *const texts[] = {"id",         "b_fenlei", "b_spno",     "b_spname",   "b_spxh",
                                        "b_spother1", "b_spdw",   "b_spother2", "b_spother3", "b_sp2num"};
    static const char *const numbers[] = {"b_cbprice", "b_spprice", "b_kunum", "b_cgprice"};
    while (rows.next()) {
        items.beginItem();
        int column = 0;
        for (const char *name : texts)
            items.add(name, rows.text(column++));
        for (const char *name : numbers)
            items.add(name, number(rows, column++));
        items.add("fuser", rows.text(column));
        items.endItem();
    }
}

// Product management and the stock query ("getlist" and "getList"). "isorder=yes" is the
// low-stock list: the products the keyword finds, the lowest stock first. The list may hold
// every product of a large ledger: it is written as it is read.
Json getlist(Request &request)
{
    const Caller &caller = request.caller;
    if (!caller.hasRight("99") && !caller.hasRight("8") && !caller.hasRight("2"))
        return reply::failed(text::NoListRight);
    const bool byCategory = request.field("isfenlei") == "yes";
    // With isfenlei=yes, fkey is a category rather than a keyword. It is used untrimmed and must
    // match exactly, and when fkey is absent no category is chosen.
    const bool oneCategory = byCategory && request.form.has("fkey");
    const std::string key =
        byCategory ? std::string() : std::string(wfenlei::trimBlanks(request.field("fkey")));
    const std::string category = oneCategory ? request.field("fkey") : std::string();
    // Example: isfenlei=yes with no fkey and no isorder runs ListSql with an empty key, which
    // lists every row. isorder=yes with isfenlei=yes and fkey="饮料" runs LowStockListSql with an
    // empty key and ?5 true, listing that category by stock.
    Statement rows = request.field("isorder") == "yes"
                         ? request.db.query(LowStockListSql, caller.ledger, key,
                                            wpeople::containsPattern(key), category, oneCategory)
                     : oneCategory
                         ? request.db.query(CategoryListSql, caller.ledger, category)
                         : request.db.query(ListSql, caller.ledger, key, wpeople::containsPattern(key));
    Json data = reply::done("");
    if (request.field("isload") == "yes")
        data["fenlei"] = categories(request.db, caller.ledger);
    // The rows are written to request.list as they are stepped, not collected in data; data
    // carries the rest of the reply.
    writeItems(rows, request.list.start("items"));
    return data;
}

// A product that documents use stays: their lines moved its stock. Its stock log stays too,
// under the texts logged, and lets go of its id, which SQLite may give to the next product.
Json remove(Request &request)
{
    const Caller &caller = request.caller;
    if (!mayManage(caller))
        return reply::failed(text::NoManageRight);
    const std::optional<std::int64_t> id = wfenlei::parseRowId(request.field("id"));
    Statement row = request.db.query("SELECT b_spno, fuser FROM spbase WHERE ledger = ? AND id = ?",
                                     caller.ledger, id.value_or(0));
    if (!id || !row.next())
        return reply::failed(text::NotFound);
    const std::string spno = row.text(0);
    if (!mayChange(caller, row.text(1)))
        return reply::failed(text::OwnRowsOnly);
    // Any stock row with this spid blocks the deletion; LIMIT 1 stops the search at the first one.
    if (request.db.query("SELECT 1 FROM stock WHERE spid = ? LIMIT 1", *id).next())
        return reply::failed(text::InUse);
    request.db.run("UPDATE spbaselog SET spid = NULL WHERE spid = ?", *id);
    request.db.run("DELETE FROM spbase WHERE ledger = ? AND id = ?", caller.ledger, *id);
    // Customer prices are deleted by the number read before the product row was removed, because
    // spbasekh rows hold a product number, not a product id.
    request.db.run("DELETE FROM spbasekh WHERE ledger = ? AND b_spno = ?", caller.ledger, spno);
    return reply::done("del");
}

// "第3行：" before a refusal that names an imported row (counted from 1, as the preview shows them).
std::string rowPrefix(std::size_t row)
{
    return "第" + std::to_string(row + 1) + "行：";
}

// The rows of "binfo", each an object of texts, or the message that refuses them all.
std::optional<std::vector<Product>> importedProducts(const std::string &binfo, std::string &refusal)
{
    // The shape caps the rows at jsonrows::MaxImportRows and is built from the names in
    // TextMembers and NumberMembers. Imported objects therefore use the same member names as the
    // form.
    static const jsonrows::Shape shape{jsonrows::MaxImportRows, jsonrows::names(TextMembers, NumberMembers)};
    const jsonrows::Rows read = jsonrows::read(binfo, shape);
    const Json &rows = read.array;
    if (read.status == jsonrows::Status::TooManyRows) {
        refusal = jsonrows::TooManyImportRows;
        return std::nullopt;
    }
    // A failed read of an empty binfo is reported as nothing to import. Any other failed read, or
    // rows that reply::clientReadable refuses, are reported as a bad format.
    if (read.status != jsonrows::Status::Read || !reply::clientReadable(rows)) {
        refusal = binfo.empty() ? text::NothingToImport : text::BadImport;
        return std::nullopt;
    }
    // An empty array reads without error but still holds nothing, so it gets the same refusal as
    // an empty binfo.
    if (rows.empty()) {
        refusal = text::NothingToImport;
        return std::nullopt;
    }
    std::vector<Product> products;
    products.reserve(rows.size());
    std::unordered_map<std::string, std::size_t> numbers;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json &row = rows[i];
        if (!row.is_object()) {
            refusal = rowPrefix(i) + text::BadImport;
            return std::nullopt;
        }
        bool texts = true;
        const std::string none;
        // A missing member reads as the empty none and acts as a blank field: number members
        // become "0", while a blank name or number is refused. A member that is not a string also
        // reads as none, but it marks the row as badly formed.
        const auto value = [&](const char *name) -> const std::string & {
            const auto it = row.find(name);
            if (it == row.end())
                return none;
            if (!it->is_string()) {
                texts = false;
                return none;
            }
            return it->get_ref<const std::string &>();
        };
        std::optional<Product> product = readProduct(value, refusal);
        // This check comes before the product's own refusal. A row with a non-string member is
        // reported as a bad format even when readProduct refused it for another reason.
        if (!texts) {
            refusal = rowPrefix(i) + text::BadImport;
            return std::nullopt;
        }
        if (!product) {
            refusal = rowPrefix(i) + refusal;
            return std::nullopt;
        }
        // Each number is mapped to the first row that used it. Example: rows 0 and 3 with the
        // number X are refused with "第4行：货号“X”与第1行重复".
        const auto [seen, added] = numbers.emplace(product->number(), i);
        if (!added) {
            refusal = rowPrefix(i) + "货号“" + product->number() + "”与第" +
                      std::to_string(seen->second + 1) + "行重复";
            return std::nullopt;
        }
        products.push_back(std::move(*product));
    }
    return products;
}

// All rows or none: the request's one transaction rolls back on any refusal.
Json impexcel(Request &request)
{
    const Caller &caller = request.caller;
    if (!mayManage(caller))
        return reply::failed(text::NoManageRight);
    std::string refusal;
    const std::optional<std::vector<Product>> products = importedProducts(request.field("binfo"), refusal);
    if (!products)
        return reply::failed(refusal);
    // Both statements are prepared once and reused for every row; each is reset after stepping so
    // it can be bound again.
    Statement taken = request.db.query("SELECT 1 FROM spbase WHERE ledger = ? AND b_spno = ?");
    Statement insert = request.db.query(InsertProductSql);
    for (std::size_t i = 0; i < products->size(); ++i) {
        const Product &p = (*products)[i];
        // Only numbers already stored in the ledger are checked here, because repeats within the
        // file were refused by importedProducts.
        taken.bindAll(caller.ledger, p.number());
        const bool exists = taken.next();
        taken.reset();
        // When this refusal returns, the rows before this one have already been inserted.
        if (exists)
            return reply::failed(rowPrefix(i) + duplicateMessage(p.number()));
        bindProduct(insert, caller.ledger, p, caller.login);
        insert.next();
        insert.reset();
        // lastInsertId is read after insert.next() and before logInitialStock writes, so it is
        // this row's id.
        logInitialStock(request.db, caller.ledger, request.db.lastInsertId(), p, "Excel导入", caller.login);
    }
    Json data = reply::done("add");
    data["count"] = products->size();
    return data;
}

} // namespace

const Module &module()
{
    // Built on the first call and returned by reference after that. The schema statements use IF
    // NOT EXISTS, so running them again leaves existing tables as they are. UNIQUE (ledger,
    // b_spno) backs the duplicate checks, and Wspbase.getlist and Wspbase.getList both route to
    // getlist.
    static const Module wspbase{
        "Wspbase",
        {
            R"(CREATE TABLE IF NOT EXISTS spbase (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   b_spno TEXT NOT NULL,
                   b_spname TEXT NOT NULL,
                   b_spxh TEXT NOT NULL DEFAULT '',
                   b_fenlei TEXT NOT NULL DEFAULT '',
                   b_spdw TEXT NOT NULL DEFAULT '',
                   b_sp2num TEXT NOT NULL DEFAULT '',
                   b_spother1 TEXT NOT NULL DEFAULT '',
                   b_spother2 TEXT NOT NULL DEFAULT '',
                   b_spother3 TEXT NOT NULL DEFAULT '',
                   b_cbprice REAL NOT NULL DEFAULT 0,
                   b_cgprice REAL NOT NULL DEFAULT 0,
                   b_spprice REAL NOT NULL DEFAULT 0,
                   b_kunum REAL NOT NULL DEFAULT 0,
                   fuser TEXT NOT NULL,
                   UNIQUE (ledger, b_spno)))",
            R"(CREATE INDEX IF NOT EXISTS spbase_ledger ON spbase(ledger, id))",
            R"(CREATE INDEX IF NOT EXISTS spbase_fenlei ON spbase(ledger, b_fenlei))",
            // One customer's own price for one product, by customer name and product number.
            R"(CREATE TABLE IF NOT EXISTS spbasekh (
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   kcom TEXT NOT NULL,
                   b_spno TEXT NOT NULL,
                   price REAL NOT NULL,
                   PRIMARY KEY (ledger, kcom, b_spno)))",
        },
        {
            {"Wspbase.getlistsel", Access::Token, getlistsel},
            {"Wspbase.getlist", Access::Token, getlist},
            {"Wspbase.getList", Access::Token, getlist},
            {"Wspbase.delete", Access::Token, remove},
            {"Wspbase.impexcel", Access::Token, impexcel},
            {"wspbase.insert", Access::Token, insert},
            {"wspbase.update", Access::Token, update},
        },
    };
    return wspbase;
}

// INSERT OR IGNORE skips a sample whose number the ledger already has, through UNIQUE (ledger,
// b_spno), and a customer price whose key already exists, so running this twice adds nothing new.
void seedDemo(Database &db, std::int64_t ledger, const std::string &user)
{
    struct DemoProduct
    {
        const char *spno, *name, *spxh, *fenlei, *spdw, *sp2num;
        const char *cbprice, *cgprice, *spprice, *kunum;
    };
    // Each entry holds the six texts and four numbers in the column order of the insert below; the
    // three spother columns keep their defaults.
    static const DemoProduct products[] = {
        {"100001", "矿泉水", "550ml", "饮料", "瓶", "6901234500011", "0.9", "1", "2", "240"},
        {"100002", "绿茶", "500ml", "饮料", "瓶", "6901234500028", "2.1", "2.2", "3.5", "120"},
        {"100003", "苏打饼干", "200g", "零食", "袋", "6901234500035", "3.6", "3.8", "6.5", "60"},
        {"100004", "牛肉干", "100g 五香", "零食", "袋", "6901234500042", "12", "12.5", "19.9", "35"},
        {"100005", "抽纸", "3层 120抽", "日用品", "提", "6901234500059", "9.8", "10", "15.8", "48"},
        {"100006", "洗洁精", "1.29kg", "日用品", "瓶", "6901234500066", "7.5", "7.8", "12.9", "24"},
    };
    for (const DemoProduct &p : products) {
        db.run(R"(INSERT OR IGNORE INTO spbase (ledger, b_spno, b_spname, b_spxh, b_fenlei, b_spdw, b_sp2num,
                                                b_cbprice, b_cgprice, b_spprice, b_kunum, fuser)
                  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
               ledger, p.spno, p.name, p.spxh, p.fenlei, p.spdw, p.sp2num, p.cbprice, p.cgprice, p.spprice,
               p.kunum, user);
    }
    db.run("INSERT OR IGNORE INTO spbasekh (ledger, kcom, b_spno, price) VALUES (?, ?, ?, ?)", ledger,
           DemoCustomer, "100001", "1.8");
    db.run("INSERT OR IGNORE INTO spbasekh (ledger, kcom, b_spno, price) VALUES (?, ?, ?, ?)", ledger,
           DemoCustomer, "100004", "18.5");
}

} // namespace wspbase
