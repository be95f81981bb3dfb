// The hue file provider: loading, wrap-around lookup and in-place writes.
#include "UHueProvider.h"

#include "UMulError.h"
#include "UStream.h"

THueProvider::THueProvider(TStream *data, bool readOnly)
    : TMulProvider(data, readOnly)
{
    LoadGroups();
}

THueProvider::THueProvider(const QString &path, bool readOnly)
    : TMulProvider(path, readOnly)
{
    LoadGroups();
}

THueProvider::~THueProvider() = default;

void THueProvider::LoadGroups()
{
    // A trailing partial group cannot take its 708 bytes and fails the load.
    const qint64 size = m_data->size();
    m_groups.clear();
    m_groups.reserve(size_t(size / THueGroup::RecordSize));
    m_data->seek(0, TSeekOrigin::Begin);
    while (m_data->position() < size)
        m_groups.push_back(std::make_unique<THueGroup>(*m_data));
}

void THueProvider::rangeError(int id) const
{
    throw EMulError(QStringLiteral("%1: hue %2 is out of range (the file holds %3 hues)").arg(m_data->name()).arg(id).arg(HueCount()));
}

int THueProvider::wrappedGroup(int id) const
{
    if (id < 0 || m_groups.empty())
        rangeError(id);
    return (id / THueGroup::HueCount) % int(m_groups.size());
}

qint64 THueProvider::CalculateOffset(int id)
{
    if (id < 0)
        rangeError(id);
    return qint64(id / THueGroup::HueCount) * THueGroup::RecordSize + 4 + qint64(id % THueGroup::HueCount) * THue::RecordSize;
}

TMulBlock *THueProvider::GetData(int id, qint64)
{
    THue *hue = m_groups[size_t(wrappedGroup(id))]->Hues(id % THueGroup::HueCount)->Clone();
    hue->ID = id;
    BindEvents(hue);
    return hue;
}

TMulBlock *THueProvider::GetBlock(int id)
{
    return GetData(id, 0);
}

THue *THueProvider::GetHue(int id)
{
    if (id < 0 || m_groups.empty())
        return nullptr;
    THue *hue = m_groups[size_t(wrappedGroup(id))]->Hues(id % THueGroup::HueCount);
    hue->ID = id;
    return hue;
}

THueGroup *THueProvider::Group(int index) const
{
    if (index < 0 || index >= GroupCount())
        throw EMulError(QStringLiteral("%1: hue group %2 is out of range").arg(m_data->name()).arg(index));
    return m_groups[size_t(index)].get();
}

void THueProvider::SetData(int id, qint64 offset, TMulBlock *block)
{
    if (id < 0 || id > MaxHueId)
        rangeError(id);
    auto *hue = dynamic_cast<THue *>(block);
    if (!hue)
        throw EMulError(QStringLiteral("%1: hue %2: the entry given is not a hue").arg(m_data->name()).arg(id));

    // The hue goes to its own place, in memory and in the file alike: blank
    // groups fill the gap, and the file grows by whole groups, so that it
    // loads again and every ID reads back what was stored under it. `block`
    // may be the loaded hue itself, so its copy is what gets stored.
    const int group = id / THueGroup::HueCount;
    const int firstNew = GroupCount();
    std::unique_ptr<THue> copy(hue->Clone());
    copy->ID = id;
    if (!m_readOnly && group < firstNew) {
        m_data->seek(offset, TSeekOrigin::Begin);
        copy->Write(*m_data);
    }
    while (GroupCount() <= group)
        m_groups.push_back(std::make_unique<THueGroup>());
    m_groups[size_t(group)]->SetHue(id % THueGroup::HueCount, copy.release());
    if (m_readOnly || group < firstNew)
        return;
    m_data->seek(qint64(firstNew) * THueGroup::RecordSize, TSeekOrigin::Begin);
    for (int g = firstNew; g <= group; ++g)
        m_groups[size_t(g)]->Write(*m_data);
}
