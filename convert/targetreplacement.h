#ifndef VANDREL_CONVERT_TARGETREPLACEMENT_H
#define VANDREL_CONVERT_TARGETREPLACEMENT_H

#include "conversionhooks.h"
#include "failure.h"
#include "interruptcleanup.h"

#include <QString>

#include <vector>

class OutputFile;

// Puts each output's temporary file in place of its target, in order: sets
// every existing target aside under a temporary name, places the new files,
// and when one cannot be placed rolls back, giving each target its previous
// file again. The renames go through rename (the system's when empty). A
// Placement's own step: it says what a failure means for the files.
class TargetReplacement
{
public:
    explicit TargetReplacement(const std::vector<OutputFile *> &outputs, RenameFunction rename = {});
    TargetReplacement(const TargetReplacement &) = delete;
    TargetReplacement &operator=(const TargetReplacement &) = delete;

    // None when every output is in place; otherwise the output that could not
    // be placed (OutputWriteFailed: "its name could not be put in place",
    // with the cause), every target holding its previous file again unless
    // notRestored() says otherwise.
    Failure run();
    // Where the undoing failed: what is on disk in place of each previous
    // file; empty when every target holds its previous file again.
    const QString &notRestored() const { return m_notRestored; }

private:
    struct Step
    {
        explicit Step(OutputFile *file) : output(file) {}
        OutputFile *output;
        QString backup; // the previous file, when there was one
        InterruptCleanup::Entry backupCleanup;
        bool movedAside = false;
        bool placed = false;
    };

    Failure closeAll();
    Failure setAside(Step &step);
    Failure place(Step &step);
    Failure failed(const Step &step, const QString &cause);
    QString rollBack();
    QString restore(Step &step);
    void finish();

    std::vector<Step> m_steps;
    RenameFunction m_rename;
    QString m_notRestored;
};

#endif
