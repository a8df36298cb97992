/*
 * Turns a posted body into a reply: handle() checks the form in a fixed order and finds the
 * method, then dispatch() leases a connection, settles the caller and runs the handler in a
 * transaction committed only on a succeeding reply. Any exception there becomes a generic
 * server-error reply and a line on stderr. The method table is filled once in the constructor and
 * only read afterwards, so concurrent handle() calls share it.
 */
#include "dispatcher.h"

#include "accounts.h"

#include <cstdio>
#include <stdexcept>

namespace {

namespace text {
const char Malformed[] = "请求格式不正确";
const char MissingField[] = "请求缺少必要参数";
const char BadSign[] = "签名校验失败";
const char UnknownMethod[] = "接口不存在";
const char TooLong[] = "填写的内容太长，请删减后再试：每一项最多";
const char NoToken[] = "请先登录";
const char UnknownToken[] = "登录已失效，请重新登录";
const char WrongPassword[] = "用户名或密码错误";
const char ServerError[] = "服务器内部错误，请稍后再试";
} // namespace text

} // namespace

Dispatcher::Dispatcher(ConnectionPool &pool, ServiceConfig config, const std::vector<const Module *> &modules)
    : m_pool(pool), m_config(std::move(config))
{
    for (const Module *module : modules) {
        for (const Method &method : module->methods) {
            // The table points into the modules' own method lists, which must outlive the
            // dispatcher; a name registered twice stops construction.
            if (!m_methods.emplace(method.name, &method).second)
                throw std::logic_error(std::string("method listed twice: ") + method.name);
        }
    }
}

void Dispatcher::createSchema(Database &db, const std::vector<const Module *> &modules)
{
    Transaction transaction(db);
    // Read before any module's schema runs, so upgrades see the version the file had; a new file
    // reads 0.
    const int version = [&db] {
        Statement stored = db.query("PRAGMA user_version");
        return stored.next() ? int(stored.integer(0)) : 0;
    }();
    for (const Module *module : modules) {
        for (const Sql &statement : module->schema)
            db.exec(statement);
    }
    for (const Module *module : modules) {
        if (module->upgrade)
            module->upgrade(db, version);
    }
    // 1: document lines and stock log rows name their product by id; amounts are kept in cents.
    db.exec("PRAGMA user_version = 1");
    transaction.commit();
}

std::string Dispatcher::handle(std::string_view body)
{
    std::optional<Form> form = Form::decode(body);
    if (!form)
        return reply::refused(reply::BadRequest, text::Malformed);
    if (!form->has("s") || !form->has("t") || !form->has("sign"))
        return reply::refused(reply::BadRequest, text::MissingField);
    // The signature is checked before the method lookup and the length check, so a bad sign is
    // reported as such whatever method or lengths the request names.
    if (!form->signatureValid())
        return reply::refused(reply::BadSign, text::BadSign);
    auto method = m_methods.find(form->value("s"));
    if (method == m_methods.end())
        return reply::refused(reply::UnknownMethod, text::UnknownMethod);
    // The reply quotes the limit of the first overlong field: a jsonstr value is refused past
    // 262144 characters, and that number appears in the text.
    if (const Form::Field *field = form->overlongField()) {
        return reply::refused(reply::BadRequest, std::string(text::TooLong) +
                                                     std::to_string(Form::lengthLimit(field->first)) +
                                                     "个字");
    }
    try {
        return dispatch(*form, *method->second);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "localservice: %s: %s\n", method->second->name, error.what());
        return reply::refused(reply::ServerError, text::ServerError);
    }
}

std::string Dispatcher::dispatch(const Form &form, const Method &method)
{
    ConnectionPool::Lease db = m_pool.acquire();

    // Who calls is settled before the transaction, so the slow password check
    // does not hold the write lock.
    Caller caller;
    switch (method.access) {
    case Access::Open:
        break;
    case Access::Password: {
        std::optional<Caller> found = accounts::checkPassword(*db, form.value("u"), form.value("p"));
        // A wrong password is an accepted reply that reports failure, unlike a missing or unknown
        // token, which is refused.
        if (!found)
            return reply::accepted(reply::failed(text::WrongPassword));
        caller = std::move(*found);
        break;
    }
    case Access::Token: {
        const std::string &token = form.value("token");
        if (token.empty())
            return reply::refused(reply::NotSignedIn, text::NoToken);
        std::optional<Caller> found = accounts::findSession(*db, token);
        if (!found)
            return reply::refused(reply::NotSignedIn, text::UnknownToken);
        caller = std::move(*found);
        break;
    }
    }

    Transaction transaction(*db);
    Request request{form, caller, *db, m_config};
    // A reply that did not succeed returns before commit, so the transaction's destructor rolls
    // back whatever the handler wrote.
    Json data = method.handler(request);
    if (!reply::succeeded(data))
        return reply::accepted(std::move(data));
    transaction.commit();
    return reply::accepted(std::move(data), std::move(request.list));
}
