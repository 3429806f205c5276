#pragma once
// The suite's command channel between applications: each application offers one item, its last sent
// command ("F_OUTCMD"), under the topic "<program>|OXLCMD"; other applications link to it and are told
// every new value. The channel is a local socket of the user's own: its name is made from the user and the
// program, it lies in the user's private runtime folder, only the user may open it, and a peer of another
// user is turned away. Plain local stream sockets watched by the event loop: the channel needs no more
// than Qt Core.
//
// On the socket a client sends one line "LINK <item>"; the server answers with lines "VALUE <text>", the
// current value first and then each new one. Texts are UTF-8 with "\" written "\\" and a line end "\n".
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "oxl_shr_export.h"

class QSocketNotifier;

namespace oxl::shr {

class CommandConnection;

// The socket of that program's command item for the user running this process.
OXL_SHR_EXPORT QString commandChannelPath(const QString& program);

class OXL_SHR_EXPORT CommandItemServer : public QObject {
    Q_OBJECT
public:
    CommandItemServer(QString program, QString item, QObject* parent = nullptr);
    ~CommandItemServer() override;

    // Offers the item; false when the socket cannot be made or another live process of this user already
    // offers the program's item (a second instance), which is then left alone.
    bool listen();
    bool isListening() const;

    QString value() const { return value_; }
    // A new value: every linked client gets it.
    void setValue(const QString& text);

private:
    void accept();
    void readRequest(CommandConnection* client);
    void drop(CommandConnection* client);

    QString program_, item_, value_, path_;
    int listener_ = -1;
    QSocketNotifier* accepting_ = nullptr;
    std::vector<CommandConnection*> pending_, linked_;
};

class OXL_SHR_EXPORT CommandItemLink : public QObject {
    Q_OBJECT
public:
    explicit CommandItemLink(QObject* parent = nullptr);
    ~CommandItemLink() override;

    // Links to the item of the topic "<program>|OXLCMD"; false when the topic is not of that form or the
    // program does not answer within the timeout. The value follows the item from then on.
    bool link(const QString& topic, const QString& item, int timeoutMs);
    bool isLinked() const;
    void unlink();
    QString value() const { return value_; }

signals:
    void changed(const QString& value);
    void unlinked();

private:
    void read();
    void lost();

    QString value_;
    CommandConnection* socket_ = nullptr;
};

}  // namespace oxl::shr
