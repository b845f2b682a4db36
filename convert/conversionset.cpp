/*
 * Drives several conversions through one shared Placement. claim refuses conflicting sets and
 * registers the added and removed files. stage prepares and writes one member at a time into
 * m_staged. place or placeStreamed then hands all members to the placement together, each paired
 * with its label by index.
 */
#include "conversionset.h"

ConversionSet::ConversionSet(const ConversionSetFiles &files, const RenameFunction &rename)
    : m_files(files), m_placement(rename)
{
    // Reserving the full member count means later emplace_back calls never reallocate, so
    // references returned by staged(i) and pointers given to Placement stay valid.
    m_staged.reserve(m_files.members.size());
}

Failure ConversionSet::claim()
{
    Failure failure = SetCleanupRoom(m_files);
    if (!failure)
        failure = SetCollision(m_files);
    // Both loops stop at the first failure, and later files are not touched.
    for (auto file = m_files.added.cbegin(); !failure && file != m_files.added.cend(); ++file)
        failure = m_placement.add(*file);
    for (auto file = m_files.removed.cbegin(); !failure && file != m_files.removed.cend(); ++file)
        failure = m_placement.remove(*file);
    return failure;
}

Failure ConversionSet::stage(std::size_t member)
{
    const SetMember &set = m_files.members[member];
    // Members are appended in call order, so stage must be called for 0, 1, 2 and so on in turn.
    // placeStreamed pairs m_staged[i] with members[i].label.
    m_staged.emplace_back(set.request);
    StagedConversion &staged = m_staged.back();
    Failure failure = staged.prepare();
    if (!failure)
        failure = staged.write();
    // A failure is prefixed with the member's label, so the report names which conversion failed.
    return failure ? failure.inContext(set.label) : Failure();
}

Failure ConversionSet::place(const QList<QByteArray> &addedContents, std::size_t first)
{
    if (const Failure failure = m_placement.writeAdded(addedContents, first))
        return failure;
    return placeStreamed();
}

Failure ConversionSet::placeStreamed()
{
    std::vector<PlacedConversion> placed;
    for (std::size_t i = 0; i < m_staged.size(); ++i)
        placed.push_back({&m_staged[i], m_files.members[i].label});
    return m_placement.place(placed);
}
