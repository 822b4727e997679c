/*
 * Maps fault kinds to their names and to their default and largest values. It also keeps the
 * mutex-guarded list that add fills and take consumes for each request. add clamps a value into
 * its kind's range before storing it. take walks the list in insertion order: it sums every
 * matching Delay and picks the first matching other fault. It then uses up one count of each and
 * drops faults whose count reached zero.
 */
#include "station/Faults.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sorvane::station {

namespace {
// The array size must equal the number of entries. Both lookups scan it linearly, and
// faultKindName returns "?" for a kind missing from it.
constexpr std::array<std::pair<FaultKind, std::string_view>, 9> kNames { {
    { FaultKind::Delay, "delay" },
    { FaultKind::Status, "status" },
    { FaultKind::Drop, "drop" },
    { FaultKind::Truncate, "truncate" },
    { FaultKind::Garbage, "garbage" },
    { FaultKind::Bytes0xFF, "ff" },
    { FaultKind::LongTitle, "long-title" },
    { FaultKind::LongLyric, "long-lyric" },
    { FaultKind::Padded, "padded" },
} };
} // namespace

std::optional<FaultKind> faultKindFromName(std::string_view name)
{
    for (const auto &[kind, text] : kNames)
        if (text == name)
            return kind;
    return std::nullopt;
}

std::string_view faultKindName(FaultKind kind)
{
    for (const auto &[k, text] : kNames)
        if (k == kind)
            return text;
    return "?";
}

int defaultFaultValue(FaultKind kind)
{
    switch (kind) {
    case FaultKind::Status:
        return 500;
    case FaultKind::Garbage:
        return 512;
    case FaultKind::Bytes0xFF:
        return 1024 * 1024;
    case FaultKind::LongTitle:
    case FaultKind::LongLyric:
        return 1000 * 1000;
    case FaultKind::Padded:
        return 16 * 1024 * 1024;
    case FaultKind::Delay:
    case FaultKind::Drop:
    case FaultKind::Truncate: // half the body, worked out per reply
        break;
    }
    return 0;
}

int maxFaultValue(FaultKind kind)
{
    switch (kind) {
    case FaultKind::Delay:
        return kMaxDelayMs;
    case FaultKind::Status:
        return 599;
    default:
        return kMaxFaultBytes;
    }
}

bool FaultList::add(Fault fault)
{
    fault.value = std::clamp(fault.value, 0, maxFaultValue(fault.kind));
    std::lock_guard lock(m_mutex);
    if (m_faults.size() >= kMaxFaults)
        return false;
    m_faults.push_back(std::move(fault));
    return true;
}

void FaultList::clear()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

FaultPlan FaultList::take(std::string_view path)
{
    std::lock_guard lock(m_mutex);
    FaultPlan plan;
    for (auto &fault : m_faults) {
        if (fault.count == 0 || !path.starts_with(fault.pathPrefix))
            continue;
        if (fault.kind == FaultKind::Delay)
            plan.delayMs = std::min(plan.delayMs + fault.value, kMaxDelayMs); // both <= kMaxDelayMs
        else if (!plan.action)
            plan.action = fault;
        else
            continue;
        // A count of -1 is never decremented, so it lasts until cleared. A fault added with count
        // 0 is never applied and is erased by the next take.
        if (fault.count > 0)
            --fault.count;
    }
    std::erase_if(m_faults, [](const Fault &f) { return f.count == 0; });
    return plan;
}

} // namespace sorvane::station
