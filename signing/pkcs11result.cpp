/*
 * Turns a PKCS#11 return value into text for messages. A table built on first use pairs each
 * listed code with the spelling of its constant and a plain meaning. Pkcs11ResultText looks the
 * code up and writes "meaning (NAME)", or the bare name where the meaning is empty. A code the
 * table does not list is written as a hexadecimal number.
 */
#include "pkcs11api.h"

#include <map>

namespace {
// One table entry: name is the constant's spelling, and meaning is the phrase shown in front of
// it.
struct ResultText
{
    const char *name;
    const char *meaning; // empty where the name says enough
};

// Stringizes the code, so each entry's name is the constant's own spelling:
// VANDREL_RESULT(CKR_PIN_INCORRECT, "the PIN is wrong") gives the key CKR_PIN_INCORRECT with the
// name "CKR_PIN_INCORRECT".
#define VANDREL_RESULT(code, meaning) {code, ResultText{#code, meaning}}

const std::map<CK_RV, ResultText> &resultTexts()
{
    // A function-local static is built once, on the first call, and reused afterwards. It is keyed
    // by the numeric value a module returns, so two constants are looked up apart only if their
    // values differ.
    static const std::map<CK_RV, ResultText> texts = {
        VANDREL_RESULT(CKR_CANCEL, "cancelled"),
        VANDREL_RESULT(CKR_HOST_MEMORY, "out of memory"),
        VANDREL_RESULT(CKR_SLOT_ID_INVALID, "no such slot"),
        VANDREL_RESULT(CKR_GENERAL_ERROR, "the module failed"),
        VANDREL_RESULT(CKR_FUNCTION_FAILED, "the token could not do it"),
        VANDREL_RESULT(CKR_ARGUMENTS_BAD, ""),
        VANDREL_RESULT(CKR_ATTRIBUTE_SENSITIVE, "the token keeps that value secret"),
        VANDREL_RESULT(CKR_ATTRIBUTE_TYPE_INVALID, "the token does not know an attribute"),
        VANDREL_RESULT(CKR_ATTRIBUTE_VALUE_INVALID, "the token does not accept an attribute's value"),
        VANDREL_RESULT(CKR_DATA_LEN_RANGE, "the message is too long for the token"),
        VANDREL_RESULT(CKR_DEVICE_ERROR, "the token failed"),
        VANDREL_RESULT(CKR_DEVICE_MEMORY, "the token is full"),
        VANDREL_RESULT(CKR_DEVICE_REMOVED, "the token was removed"),
        VANDREL_RESULT(CKR_FUNCTION_CANCELED, "cancelled"),
        VANDREL_RESULT(CKR_FUNCTION_NOT_SUPPORTED, "the module does not offer this function"),
        VANDREL_RESULT(CKR_KEY_HANDLE_INVALID, ""),
        VANDREL_RESULT(CKR_KEY_TYPE_INCONSISTENT, "the key is not of the kind the mechanism needs"),
        VANDREL_RESULT(CKR_KEY_FUNCTION_NOT_PERMITTED, "the key may not be used to sign"),
        VANDREL_RESULT(CKR_MECHANISM_INVALID, "the token does not offer the mechanism"),
        VANDREL_RESULT(CKR_MECHANISM_PARAM_INVALID, ""),
        VANDREL_RESULT(CKR_OBJECT_HANDLE_INVALID, ""),
        VANDREL_RESULT(CKR_OPERATION_ACTIVE, ""),
        VANDREL_RESULT(CKR_PIN_INCORRECT, "the PIN is wrong"),
        VANDREL_RESULT(CKR_PIN_INVALID, "the PIN holds characters the token does not accept"),
        VANDREL_RESULT(CKR_PIN_LEN_RANGE, "the PIN is too short or too long for the token"),
        VANDREL_RESULT(CKR_PIN_EXPIRED, "the PIN has expired"),
        VANDREL_RESULT(CKR_PIN_LOCKED, "the PIN is locked after too many wrong tries"),
        VANDREL_RESULT(CKR_SESSION_COUNT, "the token has no free session"),
        VANDREL_RESULT(CKR_SESSION_HANDLE_INVALID, ""),
        VANDREL_RESULT(CKR_SESSION_READ_ONLY, "the session is read-only"),
        VANDREL_RESULT(CKR_TEMPLATE_INCOMPLETE, ""),
        VANDREL_RESULT(CKR_TEMPLATE_INCONSISTENT, "the token does not accept the key's attributes"),
        VANDREL_RESULT(CKR_TOKEN_NOT_PRESENT, "no token is present"),
        VANDREL_RESULT(CKR_TOKEN_NOT_RECOGNIZED, "the token is not recognised"),
        VANDREL_RESULT(CKR_TOKEN_WRITE_PROTECTED, "the token is write-protected"),
        VANDREL_RESULT(CKR_USER_NOT_LOGGED_IN, "not logged in"),
        VANDREL_RESULT(CKR_USER_PIN_NOT_INITIALIZED, "the token's user PIN has not been set"),
        VANDREL_RESULT(CKR_USER_ANOTHER_ALREADY_LOGGED_IN, "another user is logged in to the token"),
        VANDREL_RESULT(CKR_DOMAIN_PARAMS_INVALID, "the token does not accept the curve"),
        VANDREL_RESULT(CKR_CURVE_NOT_SUPPORTED, "the token does not offer the curve"),
        VANDREL_RESULT(CKR_BUFFER_TOO_SMALL, ""),
        VANDREL_RESULT(CKR_CRYPTOKI_NOT_INITIALIZED, ""),
        VANDREL_RESULT(CKR_FUNCTION_REJECTED, "the token refused"),
    };
    // Returns a reference to the static, so no call copies the table.
    return texts;
}

#undef VANDREL_RESULT
} // namespace

QString Pkcs11ResultText(CK_RV result)
{
    const auto found = resultTexts().find(result);
    // A code absent from the table is shown in lowercase hexadecimal, e.g. 0x1a0 reads "PKCS#11
    // error 0x1a0". It is widened to qulonglong for arg().
    if (found == resultTexts().end())
        return QStringLiteral("PKCS#11 error 0x%1").arg(qulonglong(result), 0, 16);
    const ResultText &text = found->second;
    // Only the first character is tested, because the table writes "" for codes whose name says
    // enough; those read as the bare name, e.g. "CKR_ARGUMENTS_BAD".
    if (*text.meaning == '\0')
        return QString::fromLatin1(text.name);
    // E.g. CKR_PIN_INCORRECT reads "the PIN is wrong (CKR_PIN_INCORRECT)".
    return QStringLiteral("%1 (%2)").arg(QLatin1String(text.meaning), QLatin1String(text.name));
}
