#pragma once
// The QObject that the page sees as its bridge. Private to plat_web.

#include <functional>
#include <string>

#include <QObject>
#include <QString>

namespace plat::detail {

class WebBridge : public QObject {
    Q_OBJECT
public:
    std::function<std::string(const std::string&, const std::string&)> handler;

    Q_INVOKABLE QString invoke(const QString& method, const QString& argsJson) {
        if (!handler) return QStringLiteral("null");
        return QString::fromStdString(handler(method.toStdString(), argsJson.toStdString()));
    }

signals:
    void message(const QString& event, const QString& json);
};

}  // namespace plat::detail
