/*
 * Builds a Failure and fills its optional parts through setters that return the object itself, so
 * that they chain; text() joins whichever parts are set into one line.
 */
#include "failure.h"

Failure::Failure(FailureKind kind, const QString &subject, const QString &cause)
    : m_kind(kind), m_subject(subject), m_cause(cause)
{
}

Failure &Failure::atPath(const QString &path)
{
    m_path = path;
    return *this;
}

Failure &Failure::ofOption(const QString &option)
{
    m_option = option;
    return *this;
}

Failure &Failure::inContext(const QString &context)
{
    m_context = context;
    return *this;
}

Failure &Failure::ofOutput(int output)
{
    m_output = output;
    return *this;
}

Failure Failure::as(FailureKind kind, const QString &subject) const
{
    // Only the path and the output carry over; the option and the context start empty.
    Failure said(kind, subject, m_cause);
    said.m_path = m_path;
    said.m_output = m_output;
    return said;
}

QString Failure::text() const
{
    QString line = m_subject;
    // With no subject the cause stands alone, without a leading colon.
    if (!m_cause.isEmpty())
        line = line.isEmpty() ? m_cause : line + QStringLiteral(": ") + m_cause;
    if (!m_context.isEmpty())
        line = m_context + QStringLiteral(": ") + line;
    return line;
}
