#include "conversionworker.h"

#include <exception>
#include <new>

ConversionWorker::ConversionWorker(const ConversionRequest &request, QObject *parent, Runner runner)
    : QThread(parent)
    , m_request(request)
    , m_runner(runner ? std::move(runner) : Runner(static_cast<ConversionResult (*)(const ConversionRequest &)>(RunConversion)))
{
    m_request.progress = &m_progress;
}

ConversionWorker::~ConversionWorker()
{
    cancel();
    wait();
}

// An exception leaving run() would end the whole program, the window and
// whatever it shows with it. The run's temporary and lock files are gone by
// the time it is caught: each is removed as the stack unwinds.
void ConversionWorker::run()
{
    const auto fault = [](const QString &cause) {
        ConversionResult result;
        result.failure = Failure(FailureKind::Fault, QStringLiteral("the conversion stopped on a fault"), cause);
        return result;
    };
    try {
        m_result = m_runner(m_request);
    } catch (const std::bad_alloc &) {
        m_result = fault(QStringLiteral("not enough memory"));
    } catch (const std::exception &error) {
        m_result = fault(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        m_result = fault(QStringLiteral("an unknown exception"));
    }
}
