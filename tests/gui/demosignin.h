#pragma once

// Signs the demo account in the way the login dialog does, without the dialog:
// the session gets the token, names, rights and settings tree of the reply. For
// form tests that need a signed-in session against a ServiceFixture.

class QString;
class ServiceFixture;

// False when the login was refused or its reply lacked a member.
bool signInDemo(const ServiceFixture &service);

// Replaces the session's settings tree by `tree` (JSON text), as a login would.
void useJsonset(const QString &tree);
