/*
 * Keeps the settings tree sysmain.jsonset. The login loads the tree and reads the decimal places
 * from it. Readers look up sections and members by name. Writers change the tree in place and keep
 * its stored member order; a missing member of a known section is placed where that section's
 * table puts it. The table lists the four sections the client can add and the members each one
 * starts with. Every write goes through writableTree, so it finds an object even before a login.
 * JsonsetSaveFields then sends the whole tree as it stands.
 */
#include "u_data_jsonset.h"

#include "u_data.h"

namespace {

// One member that a newly added section starts with: its name and the title it gets.
struct TreeMember
{
    const char *name;
    const char *title;
};

struct TreeSection
{
    const char *name;
    std::vector<TreeMember> members;
};

// The sections the client adds when missing, members in the order they are added.
const TreeSection treeSections[] = {
    {"spbase", {{"b_spother1", ""}, {"b_spother2", ""}, {"b_spother3", ""}, {"b_spno", "货号"}}},
    {"ruku", {{"fother1", ""}, {"fother2", ""}, {"fother3", ""}}},
    {"chuku", {{"fother1", ""}, {"fother2", ""}, {"fother3", ""}}},
    {"money", {{"mother1", ""}, {"mother2", ""}, {"mother3", ""}, {"mother4", ""}}},
};

const TreeSection *knownSection(const QString &name)
{
    // Names are compared exactly; an unknown section gives null, and with null no placement rule
    // applies.
    for (const TreeSection &known : treeSections)
        if (name == QLatin1String(known.name))
            return &known;
    return nullptr;
}

// The member's place in its section's table; -1 for one the table lacks.
int tableRank(const TreeSection *known, const std::string &member)
{
    if (!known)
        return -1;
    for (size_t i = 0; i < known->members.size(); ++i)
        if (member == known->members[i].name)
            return int(i);
    return -1;
}

// The member `name` of the object `section`, added when missing where the section's
// table puts it: before the first member that the table lists after it, else at the end.
Json &sectionMember(Json &section, const TreeSection *known, const std::string &name)
{
    // A member that exists is returned as it is, whatever its type.
    if (const auto it = section.find(name); it != section.end())
        return *it;
    const int rank = tableRank(known, name);
    // Members keep their stored order, so the only way to put one in the middle is to copy the
    // section into a new object in order.
    Json placed = Json::object();
    for (auto it = section.begin(); it != section.end(); ++it) {
        // The new member goes in before the first existing member ranked after it. Example in
        // "spbase": the section holds b_spother1 and b_spno, and b_spother3 (rank 2) is added.
        // b_spother1 (rank 0) is copied as it is; b_spno (rank 3) is preceded by b_spother3. The
        // result is b_spother1, b_spother3, b_spno.
        if (rank >= 0 && tableRank(known, it.key()) > rank && !placed.contains(name))
            placed[name] = Json();
        placed[it.key()] = std::move(*it);
    }
    section = std::move(placed);
    // If no later-ranked member was found, or the name is not in the table (rank -1), operator[]
    // appends the member at the end as null.
    return section[name];
}

const Json *treeMember(const QString &section, const QString &member)
{
    const Json *sectionObject = json::find(&sysmain.jsonset, json::toStd(section).c_str());
    return json::find(sectionObject, json::toStd(member).c_str());
}

// Decimal places as a number member: a whole number, or a fraction rounded as Pascal's
// Round does; a text, a Boolean or anything else gives 2.
int decimalPlaces(const Json *mainset, const char *name)
{
    const Json *value = json::find(mainset, name);
    if (!value || !value->is_number())
        return 2;
    // A fraction is rounded to nearest with ties to even under the default rounding mode: 2.5
    // gives 2 and 3.5 gives 4. A whole number such as 4 is kept as it is.
    const double number =
        value->is_number_float() ? std::nearbyint(value->get<double>()) : value->get<double>();
    // A value outside the int range also gives 2, so the cast below never overflows.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 2;
    return int(number);
}

// The tree as an object, so that writes never meet a null or another type.
Json &writableTree()
{
    // A null tree (the state before login) or a tree of another type is replaced by an empty
    // object, and whatever it held is dropped.
    if (!sysmain.jsonset.is_object())
        sysmain.jsonset = Json::object();
    return sysmain.jsonset;
}

} // namespace

void LoadJsonset(const Json &tree)
{
    // The check throws before anything is assigned, so a bad tree leaves the previous tree and
    // decimal places as they were.
    if (!tree.is_object())
        throw ReplyError("jsonset is not an object");
    sysmain.jsonset = tree;
    const Json *mainset = json::find(&tree, "mainset");
    // Each of the three falls back to 2 on its own when its value is missing or not a number.
    sysmain.num_dj = decimalPlaces(mainset, "num_dj");
    sysmain.num_je = decimalPlaces(mainset, "num_je");
    sysmain.num_sl = decimalPlaces(mainset, "num_sl");
}

QString DisplayFormat(int decimals)
{
    // Example: 3 gives "#0.000"; 0 or a negative count gives "#0." with no zeros.
    return QStringLiteral("#0.") + QString(std::max(0, decimals), QLatin1Char('0'));
}

void SetDisplayFormats()
{
    // num_je gets no format; only prices and quantities have one.
    sysmain.djformat = DisplayFormat(sysmain.num_dj);
    sysmain.slformat = DisplayFormat(sysmain.num_sl);
}

bool JsonsetHasSection(const QString &section)
{
    return json::find(&sysmain.jsonset, json::toStd(section).c_str()) != nullptr;
}

bool JsonsetHasMember(const QString &section, const QString &member)
{
    // The member counts as present when it is found, whatever its type.
    return treeMember(section, member);
}

QStringList JsonsetMembers(const QString &section)
{
    QStringList names;
    const Json *sectionObject = json::find(&sysmain.jsonset, json::toStd(section).c_str());
    if (sectionObject && sectionObject->is_object())
        for (auto member = sectionObject->begin(); member != sectionObject->end(); ++member)
            names << QString::fromStdString(member.key());
    return names;
}

QString JsonsetTitle(const QString &section, const QString &member)
{
    const Json *m = treeMember(section, member);
    const Json *title = json::find(m, "title");
    return title && title->is_string() ? json::text(*title) : QString();
}

bool JsonsetVisible(const QString &section, const QString &member, bool fallback)
{
    const Json *m = treeMember(section, member);
    const Json *visible = json::find(m, "visible");
    return visible && visible->is_boolean() ? visible->get<bool>() : fallback;
}

void JsonsetAddMissing(const QString &section)
{
    const TreeSection *known = knownSection(section);
    // Nothing happens for a name outside the table. An existing section is left alone even if it
    // is not an object or lacks members.
    if (JsonsetHasSection(section) || !known)
        return;
    Json added = Json::object();
    for (const TreeMember &member : known->members)
        added[member.name] = Json{{"title", member.title}, {"visible", true}};
    writableTree()[known->name] = std::move(added);
}

void JsonsetWrite(const QString &section, const QString &member, const QString &title, bool visible)
{
    // A missing section is appended to the tree as null and then made an object. A section of
    // another type is replaced by an empty object, and its contents are lost.
    Json &sectionObject = writableTree()[json::toStd(section)];
    if (!sectionObject.is_object())
        sectionObject = Json::object();
    Json &memberObject = sectionMember(sectionObject, knownSection(section), json::toStd(member));
    // A member that is not an object is replaced the same way. A member that is an object keeps
    // its other fields; only "title" and "visible" are overwritten.
    if (!memberObject.is_object())
        memberObject = Json::object();
    memberObject["title"] = json::toStd(title);
    memberObject["visible"] = visible;
}

void JsonsetReplaceMainset()
{
    // The object is built fresh, so members of the old mainset other than these five are dropped.
    Json mainset = Json::object();
    mainset["num_dj"] = sysmain.num_dj;
    mainset["num_sl"] = sysmain.num_sl;
    mainset["num_je"] = sysmain.num_je;
    mainset["sys_djformat"] = json::toStd(sysmain.djformat);
    mainset["sys_slformat"] = json::toStd(sysmain.slformat);
    // Assigning through the existing key keeps the section where it stood.
    writableTree()["mainset"] = std::move(mainset);
}

QStringList JsonsetSaveFields()
{
    // The tree is dumped when this is called, so edits made afterwards are not in the returned
    // fields.
    return WithSession(
        {QStringLiteral("s=wkuser.jsonset"), QStringLiteral("jsonstr=") + json::dump(sysmain.jsonset)});
}
