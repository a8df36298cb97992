#pragma once

// From a posted form body to a reply body: decode, check "s", "t" and "sign",
// find the method, find out who calls, run the handler in one transaction.
// A request refused on the way changes nothing.

#include "database.h"
#include "method.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Dispatcher
{
public:
    Dispatcher(ConnectionPool &pool, ServiceConfig config, const std::vector<const Module *> &modules);

    // Thread-safe: each call takes its own connection.
    std::string handle(std::string_view body);

    // Creates the tables of every module that are missing and upgrades those of an older service.
    static void createSchema(Database &db, const std::vector<const Module *> &modules);

private:
    std::string dispatch(const Form &form, const Method &method);

    ConnectionPool &m_pool;
    ServiceConfig m_config;
    std::unordered_map<std::string, const Method *> m_methods;
};
