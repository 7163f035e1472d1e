#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

namespace halvreton::test {

// Keeps every diagnostic line of the program's own categories (halvreton.*) while it lives, and
// passes the others on. Lines may come from several threads at once (statements side by side).
class DiagnosticRecorder {
public:
    struct Line {
        QtMsgType type;
        QString text;
    };

    DiagnosticRecorder()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&DiagnosticRecorder::handle);
    }
    ~DiagnosticRecorder()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    DiagnosticRecorder(const DiagnosticRecorder&) = delete;
    DiagnosticRecorder& operator=(const DiagnosticRecorder&) = delete;

    QStringList texts(QtMsgType type) const
    {
        QStringList texts;
        for (const Line& line : lines) {
            if (line.type == type)
                texts.append(line.text);
        }
        return texts;
    }
    QStringList warnings() const { return texts(QtWarningMsg); }
    QStringList infos() const { return texts(QtInfoMsg); }
    // The info line of each login, which says where it went and whether it is encrypted.
    QStringList logins() const { return infos().filter(loginMark); }
    // Every other info line: a connection renewed, a password's source.
    QStringList infosBesideLogins() const
    {
        QStringList others = infos();
        others.removeIf([](const QString& line) { return line.contains(loginMark); });
        return others;
    }

    QList<Line> lines;

private:
    static inline const QString loginMark = QStringLiteral(": logged in (");

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (s_current && context.category && QByteArray(context.category).startsWith("halvreton.")) {
            static std::mutex linesMutex;
            const std::lock_guard lock(linesMutex);
            s_current->lines.append({ type, text });
            return;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, text);
    }

    static inline DiagnosticRecorder* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace halvreton::test
