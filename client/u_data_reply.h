#pragma once

// Unit u_data: the reply rule every handler applies first.

#include "platform/core/json.h"

// The reply rule, applied by the request layer (servicerequest.h) before a form's
// handler runs: "ret", then "data"."code", each read as text and compared with "200"
// (the number 200 and the text "200" both pass). On a failure the reply's "msg" or
// "data"."msg" is shown and false returned. A member the reply lacks throws
// ReplyError, which ends the handling without a message.
bool ReplyOk(const Json &reply);
// The template manager's reading: "data"."code" as a number, missing or not a number
// counting as not 200; "ret" as a number too when `retAsNumber`, else as text. A
// failing numeric "ret" shows "msg", or the network text when the reply has none;
// a failing code shows "data"."msg" (empty when missing).
bool ReplyOkNumeric(const Json &reply, bool retAsNumber);
