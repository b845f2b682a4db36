/*
 * Chooses and loads the PKCS#11 module for a token. ChooseModule settles the library from the
 * module option and the URI, falling back to p11-kit's proxy. Pkcs11Module::load then loads that
 * library, resolves C_GetFunctionList, checks the major version and calls C_Initialize. At the
 * first step that fails it returns null with a message. The object keeps the function table and
 * finalizes the module on destruction only when its own C_Initialize call started it.
 */
#include "pkcs11module.h"

#include "messagetext.h"
#include "pkcs11uri.h"

#include <QDir>
#include <QFileInfo>

const char P11KitProxyName[] = "p11-kit-proxy";

namespace {
// PKCS#11 2.x, and 3.x whose C_GetFunctionList gives the same table.
constexpr int OldestMajorVersion = 2;
constexpr int NewestMajorVersion = 3;

bool isPath(const QString &library)
{
    // A separator, or a file of that name relative to the working directory, marks a path:
    // "libm.so" counts as a path only when it exists there. Anything else is a bare name left to
    // the system loader.
    return library.contains(QLatin1Char('/')) || library.contains(QLatin1Char('\\')) || QFileInfo::exists(library);
}

QString moduleName(const ModuleChoice &choice, const QString &library)
{
    if (choice.p11KitProxy)
        return QStringLiteral("p11-kit's proxy module (%1)").arg(QLatin1String(P11KitProxyName));
    return QStringLiteral("PKCS#11 module %1").arg(Quoted(QDir::toNativeSeparators(library)));
}

QString loadFailure(const ModuleChoice &choice, const QString &name, const QString &cause)
{
    if (choice.p11KitProxy)
        return QStringLiteral("no PKCS#11 module was named (module-path= in the URI, or the module option), and %1, "
                              "which offers the modules p11-kit is set up with, is not installed (on Debian: package "
                              "p11-kit-modules): %2")
            .arg(name, cause);
    return QStringLiteral("%1 cannot be loaded: %2").arg(name, cause);
}
} // namespace

QString ChooseModule(const QString &modulePath, const Pkcs11Uri &uri, ModuleChoice *choice)
{
    // Both given is no conflict when they resolve to the same absolute file, e.g. "./m.so" and its
    // full path; the option is then used.
    if (!modulePath.isEmpty() && !uri.modulePath.isEmpty()
        && QFileInfo(modulePath).absoluteFilePath() != QFileInfo(uri.modulePath).absoluteFilePath())
        return QStringLiteral("the URI's module-path %1 and the module option %2 name two modules")
            .arg(Quoted(uri.modulePath), Quoted(modulePath));
    if (!modulePath.isEmpty())
        *choice = ModuleChoice{modulePath, false};
    else if (!uri.modulePath.isEmpty())
        *choice = ModuleChoice{uri.modulePath, false};
    else if (!uri.moduleName.isEmpty())
        *choice = ModuleChoice{uri.moduleName, false};
    else
        *choice = ModuleChoice{QString::fromLatin1(P11KitProxyName), true};
    return QString();
}

std::unique_ptr<Pkcs11Module> Pkcs11Module::load(const ModuleChoice &choice, QString *problem)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Pkcs11Module> module(new Pkcs11Module);
    const bool path = isPath(choice.library);
    const QString library = path ? QFileInfo(choice.library).absoluteFilePath() : choice.library;
    module->m_name = moduleName(choice, library);
    // Only paths are checked for existence; a bare name that the loader cannot find shows up as a
    // load failure below.
    if (path && !QFileInfo::exists(library)) {
        *problem = QStringLiteral("%1 does not exist").arg(module->m_name);
        return nullptr;
    }
    // Kept loaded until the program ends: modules that start threads or
    // register exit handlers do not survive being unloaded.
    module->m_library.setFileName(library);
    module->m_library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module->m_library.load()) {
        *problem = loadFailure(choice, module->m_name, module->m_library.errorString());
        return nullptr;
    }
    const auto getFunctionList =
        reinterpret_cast<CK_C_GetFunctionList>(module->m_library.resolve("C_GetFunctionList"));
    if (!getFunctionList) {
        *problem = QStringLiteral("%1 is not a PKCS#11 module: it has no C_GetFunctionList")
                       .arg(choice.p11KitProxy ? module->m_name
                                               : QStringLiteral("library %1").arg(Quoted(QDir::toNativeSeparators(library))));
        return nullptr;
    }
    CK_RV result = getFunctionList(&module->m_api);
    // A null table is refused even with CKR_OK, since every later call goes through m_api.
    if (result != CKR_OK || !module->m_api) {
        *problem = QStringLiteral("%1 gives no PKCS#11 functions: %2").arg(module->m_name, Pkcs11ResultText(result));
        return nullptr;
    }
    const CK_VERSION version = module->m_api->version;
    // Only the major number matters: 3.1 or 2.40 pass, 1.x and 4.0 are refused.
    if (version.major < OldestMajorVersion || version.major > NewestMajorVersion) {
        *problem = QStringLiteral("%1 speaks PKCS#11 %2.%3, not 2 or 3")
                       .arg(module->m_name)
                       .arg(version.major)
                       .arg(version.minor);
        return nullptr;
    }
    result = module->m_api->C_Initialize(nullptr);
    // CKR_CRYPTOKI_ALREADY_INITIALIZED counts as started: the module is already usable in this
    // process.
    if (result != CKR_OK && result != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        *problem = QStringLiteral("%1 did not start: %2").arg(module->m_name, Pkcs11ResultText(result));
        return nullptr;
    }
    // Started by someone else in this process: theirs to finalize.
    module->m_finalize = result == CKR_OK;
    return module;
}

Pkcs11Module::~Pkcs11Module()
{
    // Each early return in load destroys the object while m_finalize is still false, so a module
    // whose C_Initialize failed or never ran is never finalized.
    if (m_finalize)
        m_api->C_Finalize(nullptr);
}
