#ifndef VANDREL_SIGNING_TOKENSESSION_H
#define VANDREL_SIGNING_TOKENSESSION_H

#include "pkcs11api.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class Pkcs11Module;
struct PinSource;
struct Pkcs11Uri;

// A session with the one token that a URI's path names; logged out and
// closed when the object goes.
class TokenSession
{
public:
    enum Access { ReadOnly, ReadWrite };

    // The session, or null with problem set: no token matches (the message
    // lists those present), or several do, or the token refuses a session.
    static std::unique_ptr<TokenSession> open(const Pkcs11Module &module, const Pkcs11Uri &uri, Access access,
                                              QString *problem);

    ~TokenSession();
    TokenSession(const TokenSession &) = delete;
    TokenSession &operator=(const TokenSession &) = delete;

    // Logs the user in with the PIN from source (resolved). Returns an empty
    // text, or why not: the PIN cannot be read, or the token refuses it.
    QString logIn(const PinSource &source);

    // The objects that match every attribute of match (at most a few dozen).
    QVector<CK_OBJECT_HANDLE> find(const std::vector<CK_ATTRIBUTE> &match, QString *problem) const;

    // An attribute's bytes; false when the object lacks it or keeps it secret.
    bool read(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, QByteArray *value) const;
    bool readNumber(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, CK_ULONG *value) const;

    CK_FUNCTION_LIST *api() const { return m_api; }
    CK_SESSION_HANDLE handle() const { return m_session; }
    // How messages name the token: token "LABEL".
    QString name() const;
    QString label() const { return m_label; }

private:
    TokenSession(CK_FUNCTION_LIST *api, CK_SESSION_HANDLE session, const QString &label, CK_FLAGS flags)
        : m_api(api), m_session(session), m_label(label), m_flags(flags)
    {
    }

    CK_FUNCTION_LIST *m_api;
    CK_SESSION_HANDLE m_session;
    QString m_label;
    CK_FLAGS m_flags;
    bool m_loggedIn = false;
};

#endif
