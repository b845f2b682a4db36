/*
 * Finds the one initialised token that a PKCS#11 URI's path names and wraps a session with it,
 * together with the login, object search and attribute reads that the signing code runs through
 * that session. open walks the slot list, keeps every token whose slot and token fields match each
 * non-empty URI field, and succeeds only when exactly one remains. The TokenSession then owns the
 * session handle, logs out if its own logIn succeeded, and closes the session on destruction.
 * Every call goes through the module's function list, which must stay loaded while the session
 * lives.
 */
#include "tokensession.h"

#include "messagetext.h"
#include "pinsource.h"
#include "pkcs11module.h"
#include "pkcs11uri.h"

#include <QStringList>

#include <utility>

namespace {
// The most handles that find() returns from its single C_FindObjects call; further matches are not
// reported.
constexpr CK_ULONG MaxObjects = 64;

// A fixed-width field of the token or slot information, without the spaces
// that pad it.
QByteArray field(const unsigned char *text, std::size_t size)
{
    // Trailing spaces and NUL bytes are both stripped: a 32-byte label "Signer" followed by 26
    // spaces becomes "Signer", while leading and inner spaces stay.
    QByteArray value(reinterpret_cast<const char *>(text), int(size));
    while (value.endsWith(' ') || value.endsWith('\0'))
        value.chop(1);
    return value;
}

template<std::size_t Size>
QByteArray field(const unsigned char (&text)[Size])
{
    return field(text, Size);
}

bool matches(const QByteArray &wanted, const QByteArray &actual)
{
    // An empty URI field matches anything, so a URI with no token attributes matches every token.
    return wanted.isEmpty() || wanted == actual;
}

struct FoundToken
{
    CK_SLOT_ID slot;
    QString label;
    CK_FLAGS flags;
};

bool slotMatches(const Pkcs11Uri &uri, CK_SLOT_ID slot, const CK_SLOT_INFO &info)
{
    // slot-id compares as a number; description and manufacturer compare exactly, after padding is
    // stripped.
    return (!uri.slotId || *uri.slotId == quint64(slot)) && matches(uri.slotDescription, field(info.slotDescription))
           && matches(uri.slotManufacturer, field(info.manufacturerID));
}

bool tokenMatches(const Pkcs11Uri &uri, const CK_TOKEN_INFO &info)
{
    return matches(uri.token, field(info.label)) && matches(uri.manufacturer, field(info.manufacturerID))
           && matches(uri.serial, field(info.serialNumber)) && matches(uri.model, field(info.model));
}

QString quotedList(const QStringList &labels)
{
    QStringList quoted;
    for (const QString &label : labels)
        quoted << Quoted(label);
    return quoted.join(QStringLiteral(", "));
}

// The initialised tokens that uri's path names; present lists every
// initialised token's label.
QString findTokens(CK_FUNCTION_LIST *api, const Pkcs11Uri &uri, QVector<FoundToken> *found, QStringList *present)
{
    CK_ULONG count = 0;
    // Two calls: the first, with a null array, only counts slots that hold a token (CK_TRUE), and
    // the second fills the array; count is taken again from the second call and the array cut to
    // it.
    CK_RV result = api->C_GetSlotList(CK_TRUE, nullptr, &count);
    QVector<CK_SLOT_ID> slotIds(static_cast<int>(count));
    if (result == CKR_OK && count > 0)
        result = api->C_GetSlotList(CK_TRUE, slotIds.data(), &count);
    if (result != CKR_OK)
        return QStringLiteral("the list of tokens cannot be read: %1").arg(Pkcs11ResultText(result));
    slotIds.resize(int(count));
    for (const CK_SLOT_ID slot : std::as_const(slotIds)) {
        CK_SLOT_INFO slotInfo{};
        CK_TOKEN_INFO tokenInfo{};
        // A slot whose information cannot be read, or whose token is not initialised, is skipped
        // silently and appears neither in found nor in present.
        if (api->C_GetSlotInfo(slot, &slotInfo) != CKR_OK || api->C_GetTokenInfo(slot, &tokenInfo) != CKR_OK
            || !(tokenInfo.flags & CKF_TOKEN_INITIALIZED))
            continue;
        const QString label = QString::fromUtf8(field(tokenInfo.label));
        *present << label;
        if (slotMatches(uri, slot, slotInfo) && tokenMatches(uri, tokenInfo))
            *found << FoundToken{slot, label, tokenInfo.flags};
    }
    return QString();
}

QString noToken(const QString &moduleName, const QStringList &present)
{
    if (present.isEmpty())
        return QStringLiteral("%1 offers no token").arg(moduleName);
    return QStringLiteral("no token of %1 matches the URI (tokens present: %2)")
        .arg(moduleName, quotedList(present));
}
} // namespace

std::unique_ptr<TokenSession> TokenSession::open(const Pkcs11Module &module, const Pkcs11Uri &uri, Access access,
                                                 QString *problem)
{
    CK_FUNCTION_LIST *api = module.api();
    QVector<FoundToken> found;
    QStringList present;
    *problem = findTokens(api, uri, &found, &present);
    if (!problem->isEmpty())
        return nullptr;
    if (found.isEmpty()) {
        *problem = noToken(module.name(), present);
        return nullptr;
    }
    // Several matches are refused rather than picking one, for example two tokens with the same
    // label when the URI gives only token=.
    if (found.size() > 1) {
        QStringList labels;
        for (const FoundToken &token : std::as_const(found))
            labels << token.label;
        *problem = QStringLiteral("%1 tokens match the URI (%2): name one with token=, serial= or slot-id=")
                       .arg(found.size())
                       .arg(quotedList(labels));
        return nullptr;
    }
    const FoundToken &token = found.constFirst();
    // CKF_SERIAL_SESSION is always set, as PKCS#11 requires; ReadWrite adds CKF_RW_SESSION.
    CK_FLAGS flags = CKF_SERIAL_SESSION | (access == ReadWrite ? CKF_RW_SESSION : 0);
    CK_SESSION_HANDLE session = 0;
    const CK_RV result = api->C_OpenSession(token.slot, flags, nullptr, nullptr, &session);
    if (result != CKR_OK) {
        *problem = QStringLiteral("token %1 refuses a session: %2").arg(Quoted(token.label), Pkcs11ResultText(result));
        return nullptr;
    }
    // The token's flags are kept so that logIn can test CKF_PROTECTED_AUTHENTICATION_PATH.
    return std::unique_ptr<TokenSession>(new TokenSession(api, session, token.label, token.flags));
}

TokenSession::~TokenSession()
{
    // Logs out only after a login this object made succeeded; the session is closed in every case.
    if (m_loggedIn)
        m_api->C_Logout(m_session);
    m_api->C_CloseSession(m_session);
}

QString TokenSession::name() const
{
    return QStringLiteral("token %1").arg(Quoted(m_label));
}

QString TokenSession::logIn(const PinSource &source)
{
    CK_RV result = CKR_OK;
    // A token with its own PIN pad asks for the PIN itself, unless one was
    // given.
    if ((m_flags & CKF_PROTECTED_AUTHENTICATION_PATH) && source.kind == PinSource::Terminal) {
        // A null PIN of length 0 lets the token's own PIN pad take it.
        result = m_api->C_Login(m_session, CKU_USER, nullptr, 0);
    } else {
        QByteArray pin;
        const QString unread = ReadPin(source, m_label, &pin);
        if (!unread.isEmpty())
            return QStringLiteral("the PIN for %1 cannot be read: %2").arg(name(), unread);
        result = m_api->C_Login(m_session, CKU_USER, reinterpret_cast<CK_UTF8CHAR *>(pin.data()), CK_ULONG(pin.size()));
        // The PIN buffer is erased after C_Login, whatever its result.
        ErasePin(&pin);
    }
    // A session that is already logged in counts as success but leaves m_loggedIn false, so the
    // destructor does not log it out.
    if (result == CKR_USER_ALREADY_LOGGED_IN)
        return QString();
    if (result != CKR_OK)
        return QStringLiteral("%1 refuses the login: %2").arg(name(), Pkcs11ResultText(result));
    m_loggedIn = true;
    return QString();
}

QVector<CK_OBJECT_HANDLE> TokenSession::find(const std::vector<CK_ATTRIBUTE> &match, QString *problem) const
{
    std::vector<CK_ATTRIBUTE> attributes = match; // C_FindObjectsInit takes a non-const pointer
    // The search is initialised, read once with room for MaxObjects, and finalised whenever
    // initialisation worked, so the session is free for the next search even if C_FindObjects
    // fails.
    CK_RV result = m_api->C_FindObjectsInit(m_session, attributes.data(), CK_ULONG(attributes.size()));
    QVector<CK_OBJECT_HANDLE> objects(static_cast<int>(MaxObjects));
    CK_ULONG count = 0;
    if (result == CKR_OK) {
        result = m_api->C_FindObjects(m_session, objects.data(), MaxObjects, &count);
        m_api->C_FindObjectsFinal(m_session);
    }
    if (result != CKR_OK) {
        *problem = QStringLiteral("the objects of %1 cannot be searched: %2").arg(name(), Pkcs11ResultText(result));
        return {};
    }
    // count is at most MaxObjects; the array is cut to the handles actually returned, which may be
    // none.
    objects.resize(int(count));
    return objects;
}

bool TokenSession::read(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, QByteArray *value) const
{
    // The first call, with a null buffer, asks only for the length; CK_UNAVAILABLE_INFORMATION
    // there means the value is sensitive or absent.
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    if (m_api->C_GetAttributeValue(m_session, object, &attribute, 1) != CKR_OK
        || attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return false;
    value->resize(int(attribute.ulValueLen));
    attribute.pValue = value->data();
    // The second call fills the buffer; a length that differs from the first answer counts as
    // failure.
    return m_api->C_GetAttributeValue(m_session, object, &attribute, 1) == CKR_OK
           && attribute.ulValueLen == CK_ULONG(value->size());
}

bool TokenSession::readNumber(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type, CK_ULONG *value) const
{
    // Reads straight into value; only a result of exactly sizeof(CK_ULONG) bytes counts.
    CK_ATTRIBUTE attribute{type, value, sizeof(*value)};
    return m_api->C_GetAttributeValue(m_session, object, &attribute, 1) == CKR_OK
           && attribute.ulValueLen == sizeof(*value);
}
