/*
 * Posts the demo account's login to the service fixture and copies the reply's token, names,
 * rights and settings tree into sysmain, as the login dialog would.
 */
#include "demosignin.h"

#include "servicefixture.h"
#include "u_data.h"

#include <QJsonDocument>
#include <QJsonObject>

bool signInDemo(const ServiceFixture &service)
{
    const QJsonObject reply = service.post({"s=wkuser.login", "ver=17", "u=demo01",
                                            "p=" + ServiceFixture::md5Hex(QStringLiteral("demo123")), "t=1"});
    const QJsonObject data = reply.value("data").toObject();
    // A reply lacking data or code gives 0 here, so it counts as refused.
    if (data.value("code").toInt() != 200)
        return false;
    sysmain.token = data.value("token").toString();
    sysmain.suser = data.value("suser").toString();
    sysmain.sname = data.value("sname").toString();
    sysmain.sauth = SplitRights(data.value("sauth").toString());
    useJsonset(QString::fromUtf8(QJsonDocument(data.value("jsonset").toObject()).toJson()));
    // Code 200 with an empty token still fails.
    return !sysmain.token.isEmpty();
}

void useJsonset(const QString &tree)
{
    LoadJsonset(json::parse(tree));
    SetDisplayFormats();
}
