#pragma once

// A reply that has passed the reply rule, as the request layer hands it to a form's
// handler. The readers take the members of "data"; each one throws ReplyError when
// the member is missing or of another type, which ends the handler without a message.

#include "platform/core/json.h"

#include <QString>

class CheckedReply
{
public:
    explicit CheckedReply(json::Reply reply);

    const Json &root() const { return m_reply.root(); }
    // The "data" object.
    const Json &data() const;

    // A member of "data" read as text: a string as it is, a number as its shortest text.
    QString text(const char *name) const;
    // A member of "data" that is a JSON number.
    double number(const char *name) const;
    // A member of "data" that is a whole JSON number.
    qint64 integer(const char *name) const;
    const Json &object(const char *name) const;
    const Json &array(const char *name) const;

    // "data"."items", left as the reply's text for JsonToDataset.
    const json::RowList &rows() const { return m_reply.rows(); }

    // The paged lists: "data"."page" (current page) and "data"."total" (number of
    // pages) as text, and the sum over the whole result ("xsum", or "qkmoney" for the
    // receivables and payables) as text, empty when the member is missing or null.
    QString page() const { return text("page"); }
    QString total() const { return text("total"); }
    QString sum(const char *name = "xsum") const;

private:
    json::Reply m_reply;
};
