#pragma once

#include <QLatin1String>
#include <QString>

#include <exception>
#include <string>
#include <utility>

namespace velbay {

// A cloud call's failure as its caller reads it: a status to branch on and a message fit to show.
// what() is "<kind>(<status>): <message>", `kind` naming the call's own exception.
class StatusException : public std::exception {
public:
    const QString& status() const { return m_status; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    StatusException(QLatin1String kind, QString status, QString message)
        : m_status(std::move(status)),
          m_message(std::move(message)),
          m_what(QStringLiteral("%1(%2): %3").arg(kind, m_status, m_message).toStdString())
    {
    }

private:
    QString m_status;
    QString m_message;
    std::string m_what;
};

}  // namespace velbay
