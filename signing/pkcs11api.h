#ifndef VANDREL_SIGNING_PKCS11API_H
#define VANDREL_SIGNING_PKCS11API_H

// The standard PKCS#11 interface, from p11-kit's header (the header only:
// modules are loaded at run time). On Windows the header packs the
// structures to one byte, as modules built there expect; elsewhere they
// keep their natural layout.
#include <p11-kit/pkcs11.h>

#include <QString>

#include <cstddef>

// CK_ATTRIBUTE is a CK_ULONG, a pointer and a CK_ULONG: with one-byte
// packing the pointer follows the type at once, as it does naturally where
// a long is as wide as a pointer. Anything else would hand modules
// misplaced fields.
static_assert(offsetof(CK_ATTRIBUTE, pValue) == sizeof(CK_ATTRIBUTE_TYPE),
              "PKCS#11 structures must be packed as the platform's modules expect");

// A module's return value for messages: what it means where that helps the
// user, and its name, e.g. "the PIN is wrong (CKR_PIN_INCORRECT)".
QString Pkcs11ResultText(CK_RV result);

#endif
