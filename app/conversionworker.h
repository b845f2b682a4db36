#ifndef VANDREL_APP_CONVERSIONWORKER_H
#define VANDREL_APP_CONVERSIONWORKER_H

#include "conversion.h"
#include "conversionprogress.h"

#include <QThread>

#include <functional>

// One conversion on a thread of its own, so that the window keeps drawing
// and answering while it runs. finished() comes once the run has ended and
// cleaned up; result() holds its outcome from then on. A fault inside the
// run (an exception: no memory left, a library's error) ends that run as a
// failure, never the program.
class ConversionWorker : public QThread
{
    Q_OBJECT

public:
    // What runs the conversion: RunConversion unless another is given.
    using Runner = std::function<ConversionResult(const ConversionRequest &)>;

    explicit ConversionWorker(const ConversionRequest &request, QObject *parent = nullptr, Runner runner = Runner());
    // Cancels a run still going and waits for it: no temporary file outlives it.
    ~ConversionWorker() override;

    void cancel() { m_progress.cancel(); }
    const ConversionProgress &progress() const { return m_progress; }
    const ConversionResult &result() const { return m_result; }

protected:
    void run() override;

private:
    ConversionRequest m_request;
    Runner m_runner;
    ConversionProgress m_progress;
    ConversionResult m_result;
};

#endif
