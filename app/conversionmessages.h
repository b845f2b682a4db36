#ifndef VANDREL_APP_CONVERSIONMESSAGES_H
#define VANDREL_APP_CONVERSIONMESSAGES_H

#include "conversion.h"
#include "failure.h"

#include <QString>

// The window's fixed text for the outcome of a conversion: "转换成功！" for
// none, one line per failure kind otherwise (see WindowFailureTexts). The
// texts name neither the path nor the cause.
QString ConversionMessage(const Failure &failure);

// The fixed text of each failure kind, as one table: an output's kinds name
// the output by its label (".bin", ".S19"), where %1 stands.
struct WindowFailureText
{
    FailureKind kind;
    const char *text;  // UTF-8
    const char *cause; // UTF-8: what it means, said beneath the text; none for a success or a cancel
};
extern const WindowFailureText WindowFailureTexts[FailureKindCount];

// A failure in the window's language, shown beneath the fixed text: the
// file it concerns, what the kind means, and the system's own message.
// The engine's English line goes to the box's details.
QString FailureExplanation(const Failure &failure);

// What the fixed text leaves out, shown beneath it: after a success the
// files written, the image's size and its CRC; after a failure its
// explanation (FailureExplanation); "" after a cancel.
QString ConversionDetails(const ConversionResult &result);

#endif
