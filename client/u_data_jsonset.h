#pragma once

// Unit u_data: the settings tree.

#include "platform/core/json.h"

#include <QString>
#include <QStringList>

// The ledger's settings tree sysmain.jsonset: sections "mainset", "spbase", "ruku",
// "chuku" and "money", members kept in stored order; other members travel unchanged.

// Login: the tree is `tree` (ReplyError when it is not an object); num_dj, num_je and
// num_sl come from its "mainset", 2 when absent or not a number.
void LoadJsonset(const Json &tree);
// "#0." followed by one "0" per decimal place.
QString DisplayFormat(int decimals);
// djformat and slformat from num_dj and num_sl.
void SetDisplayFormats();

bool JsonsetHasSection(const QString &section);
bool JsonsetHasMember(const QString &section, const QString &member);
// The names of the section's members in stored order; none when it is not an object.
QStringList JsonsetMembers(const QString &section);
// The member's "title"; empty when it is absent or not a string.
QString JsonsetTitle(const QString &section, const QString &member);
// The member's "visible"; `fallback` when it is absent or not a Boolean.
bool JsonsetVisible(const QString &section, const QString &member, bool fallback = true);

// Adds a missing "spbase", "ruku", "chuku" or "money" at the end of the tree, every
// member visible, "b_spno" titled "货号". An existing section is left as it is.
void JsonsetAddMissing(const QString &section);
// Writes a member's title and visibility into the tree in place; a member that its
// section lacks is added where the section's table puts it.
void JsonsetWrite(const QString &section, const QString &member, const QString &title, bool visible);
// Puts a new "mainset" with exactly num_dj, num_sl, num_je and the two formats of the
// session in the place of the old one (at the end when there was none).
void JsonsetReplaceMainset();
// The save request: "s=wkuser.jsonset", "jsonstr=" + the whole tree as compact JSON,
// "token=", "t=". The text in the list is the text signed and sent.
QStringList JsonsetSaveFields();
