#ifndef VANDREL_SIGNING_PKCS11MODULE_H
#define VANDREL_SIGNING_PKCS11MODULE_H

#include "pkcs11api.h"

#include <QLibrary>
#include <QString>

#include <memory>

struct Pkcs11Uri;

// The library to load for a token: a path or a name that the system's
// loader finds (it adds "lib", ".so" or ".dll" as its system does).
struct ModuleChoice
{
    QString library;
    bool p11KitProxy = false; // nothing was named: p11-kit's configured modules
};

// p11-kit's proxy module, which offers the tokens of every module that
// p11-kit is configured with (/usr/share/p11-kit/modules/ and the user's).
extern const char P11KitProxyName[];

// The module for uri: modulePath (given by an option) when set, else the
// URI's module-path, else its module-name, else p11-kit's proxy. Returns an
// empty text, or why no choice can be made (an option and the URI naming
// two modules).
QString ChooseModule(const QString &modulePath, const Pkcs11Uri &uri, ModuleChoice *choice);

// A PKCS#11 module loaded and started through C_GetFunctionList and
// C_Initialize; finalized when the object goes.
class Pkcs11Module
{
public:
    // The loaded module, or null with problem set: a library that cannot be
    // loaded, one without C_GetFunctionList, or a module that fails to start.
    static std::unique_ptr<Pkcs11Module> load(const ModuleChoice &choice, QString *problem);

    ~Pkcs11Module();
    Pkcs11Module(const Pkcs11Module &) = delete;
    Pkcs11Module &operator=(const Pkcs11Module &) = delete;

    CK_FUNCTION_LIST *api() const { return m_api; }
    // How messages name it: its path, or p11-kit's proxy.
    QString name() const { return m_name; }

private:
    Pkcs11Module() = default;

    QLibrary m_library;
    QString m_name;
    CK_FUNCTION_LIST *m_api = nullptr;
    bool m_finalize = false;
};

#endif
