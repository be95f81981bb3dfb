// The hue file: every group in memory, single hues written back in place.
#pragma once

#include "UHue.h"
#include "UMulProvider.h"

#include <memory>
#include <vector>

// Serves hues by ID (group * 8 + position). IDs wrap around the number of
// groups, as the client does. An empty file has no hues: GetData fails with
// EMulError and GetHue answers nullptr ("no hue"); negative IDs likewise.
class THueProvider : public TMulProvider
{
public:
    // Hue IDs are 16-bit numbers on map items; SetData accepts no more.
    static constexpr int MaxHueId = 0xFFFF;

    THueProvider(TStream *data, bool readOnly);
    THueProvider(const QString &path, bool readOnly);
    ~THueProvider() override;

    qint64 CalculateOffset(int id) override;
    // A copy of the hue (ID kept as given, events bound); the caller owns it.
    TMulBlock *GetData(int id, qint64 offset) override;
    // Stores a copy of `block` (a THue) and, unless read-only, writes it at
    // `offset`. An ID past the loaded groups first appends blank groups up to
    // the ID's own group, in memory and in the file alike.
    void SetData(int id, qint64 offset, TMulBlock *block) override;
    TMulBlock *GetBlock(int id) override;

    int HueCount() const { return int(m_groups.size()) * THueGroup::HueCount; }
    int GroupCount() const { return int(m_groups.size()); }
    THueGroup *Group(int index) const;
    // The loaded hue itself (not a copy, never to be freed) with ID set to
    // `id`; nullptr for an empty file or a negative ID.
    THue *GetHue(int id);

private:
    void LoadGroups();
    int wrappedGroup(int id) const;
    [[noreturn]] void rangeError(int id) const;

    std::vector<std::unique_ptr<THueGroup>> m_groups;
};
